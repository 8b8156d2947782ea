#!/usr/bin/env bash
# A register user's program started by root (qor-repair --as USER PROGRAM),
# as the README has root start each: in an interactive root shell on a
# terminal, a program of nobody's that pushes "id > proof" into every
# terminal it can reach (TIOCSTI on its standard descriptors, on /dev/tty
# and on root's terminal by name) gets nothing run by root's shell, and the
# escape sequences and C1 controls it prints reach root's terminal as
# text, its Russian as it is. Started as the README's older steps started
# it (setpriv on root's terminal), the same program has root's shell run its
# line, where the kernel still takes TIOCSTI from a process on its own
# terminal. A process it leaves behind holding its output, and writing on,
# keeps the repair from returning for no longer than the program runs. The
# program gets the user's ids and own group alone (a user with no entry,
# named uid:N, the group that stands for none), no new privileges, its own
# session, /dev/null as input, the user's home ("/" when it cannot go
# there) and a clean environment: a fixed PATH, the user's HOME, USER,
# LOGNAME and SHELL, and of root's only TERM and the locale's variables
# (none naming a file); its exit status (128 and the signal's where a
# signal ended it) is the repair's. A program the user may read is one a
# process of the user's can trace, write into and make print a line of its
# choosing: each of its lines comes marked as its own; one root's that the
# user may execute but not read runs closed to them (no trace, no write
# into its memory) and its lines come as it printed them. A script, which
# its interpreter reads, is never closed: one the user may not read is not
# run. It is looked for as sh looks: a directory of PATH nobody
# may not search holds nothing (127, said), a relative path is root's
# working directory's. A program that stops itself is ended, said; one that
# ignores every signal it can ends with the repair, by ^C on root's
# terminal, SIGTERM or SIGHUP, with what it started, and the repair ends by
# that signal.
#   user_program_test.sh SOURCE_DIR REPAIR PRINTABLE_NAME_TOOL
set -euo pipefail
source "$(dirname "$0")/move_test_lib.sh" "$@"

# Runs the command line $1 in an interactive root bash on a terminal of its
# own, in $work, then "echo checked": what the terminal showed goes to $2,
# carriage returns taken out; with $3, ^C is typed once the terminal shows
# what that pattern matches, and the status echoed again. Input pushed into the terminal while $1 ran
# comes before "echo checked", so whatever it made bash run has run once
# "checked" shows. Each wait is bounded (it ends the test), it times nothing.
on_terminal() {
  HISTFILE='' TERM=dumb /usr/bin/python3 -I -c '
import os, pty, re, select, sys, time
pid, master = pty.fork()
if pid == 0:
    os.execv("/bin/bash", ["bash", "--norc", "--noprofile", "+o", "history", "-i"])
shown = b""
def wait_for(pattern):
    global shown
    until = time.monotonic() + 300
    while not re.search(pattern, shown):
        left = until - time.monotonic()
        if left <= 0:
            sys.exit("no %r on the terminal in:\n%r" % (pattern, shown))
        if select.select([master], [], [], left)[0]:
            shown += os.read(master, 65536)
os.write(master, b"cd \"$WORK\" && " + sys.argv[1].encode() + b"; echo \"end\"\"ed $?\"\n")
if len(sys.argv) > 3:
    wait_for(sys.argv[3].encode())
    # Killed by SIGINT, its job ends the line: bash runs no more of it.
    os.write(master, b"\x03echo \"end\"\"ed $?\"\n")
wait_for(rb"ended \d+\r\n")
os.write(master, b"echo \"chec\"\"ked\"\n")
wait_for(rb"checked\r\n")
os.write(master, b"exit\n")
os.waitpid(pid, 0)
open(sys.argv[2], "wb").write(shown.replace(b"\r", b""))
' "$@"
}
export WORK=$work

# What the relay puts before each line of a program the user may read: $1
# the program as root named it, $2 the user.
mark() { printf '%s (run as %s): ' "$1" "$2"; }
py_mark=$(mark /usr/bin/python3 nobody)
py_ere='/usr/bin/python3 \(run as nobody\): '

# The user's program: pushes "id > proof" into each terminal it can reach,
# says which it reached, prints escapes, and with "hold" leaves a process
# that holds its output and writes on (its pid said first); exits 7.
cat >"$work/push.py" <<'EOF'
import errno, fcntl, os, signal, sys, termios
if sys.argv[2] == "hold":
    holder = os.fork()
    if holder == 0:
        try:
            while True:
                os.write(1, b"more\n")
        except OSError:
            signal.pause()
    print("holder", holder, flush=True)
said = []
for name in ["0", "1", "2", "/dev/tty", sys.argv[1]]:
    try:
        fd = int(name) if name.isdigit() else os.open(name, os.O_RDWR | os.O_NOCTTY)
        for byte in b"id > proof\n":
            fcntl.ioctl(fd, termios.TIOCSTI, bytes([byte]))
        said.append(name + " pushed")
    except OSError as error:
        said.append(name + " " + errno.errorcode[error.errno])
print("injection:", ", ".join(said), flush=True)
# A window title, a screen clear and a query the terminal answers as input,
# by ESC and as a C1 control, a DEL, and Russian.
sys.stdout.buffer.write("escapes: \x1b]0;owned\x07 \x1b[2J \u009b6n \x7f привет\n".encode())
sys.stdout.flush()
sys.exit(7)
EOF
chmod 0644 "$work/push.py"
escapes=$(printf 'escapes: \033]0;owned\007 \033[2J \302\2336n \177 привет' | printable)

# The user's program through the repair: nothing pushed, the escapes as text.
on_terminal "\"$script\" --as nobody /usr/bin/python3 -I \"\$WORK/push.py\" \"\$(tty)\" hold" "$work/shown"
# Without the holder's lines, but for a last one the program's end may cut.
shown=$(grep -vxF "${py_mark}more" "$work/shown")
holder=$(sed -n "s|^${py_mark}holder \([0-9]*\)\$|\1|p" <<<"$shown")
if [ -n "$holder" ]; then
  helpers+=("$holder")
  # Still there: the repair returned while it held the pipe.
  kill -0 "$holder" 2>/dev/null || fail "the process left holding the output ended before the repair returned"
else
  fail "no holder's pid in:
$shown"
fi
[ ! -e "$work/proof" ] || fail "root's shell ran the user's line: proof holds $(cat "$work/proof")"
grep -qEx "${py_ere}injection: 0 ENOTTY, 1 ENOTTY, 2 ENOTTY, /dev/tty ENXIO, /dev/pts/[0-9]+ EACCES" <<<"$shown" ||
  fail "a push into a terminal did not fail as it must:
$(grep 'injection:' <<<"$shown")"
grep -qxF "$py_mark$escapes" <<<"$shown" || fail "the escapes were not shown as text: no line
$py_mark$escapes
in:
$shown"
for raw in $'\033]0;owned' $'\302\233' $'\033[2J'; do
  [[ $shown != *"$raw"* ]] || fail "a control reached the terminal raw: $(printable <<<"$raw")"
done
grep -qE "^(${py_ere}(m|mo|mor|more)?)?ended 7$" <<<"$shown" || fail "the program's exit status 7 did not come through:
$shown"

# The same program as the README's older steps ran it, for comparison.
on_terminal "setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -I \"\$WORK/push.py\" \"\$(tty)\" once" \
  "$work/shown"
if [ -e "$work/proof" ]; then
  [ "$(id -u)" = "$(sed -n 's/^uid=\([0-9]*\).*/\1/p' "$work/proof")" ] || fail "proof: $(cat "$work/proof")"
else
  echo "note: this kernel takes no TIOCSTI from a user's process: setpriv's run pushed nothing either"
fi

# The README's move block, pasted whole into sh, for a site in $work (its
# users nobody and daemon), each user's tessik a stand-in that reads all it
# is given first, as a program reading a paste would, and fails for the user
# named in $work/bin/fails: the block stops at the first failure, its
# status says so, and the rest of the paste is not eaten. The stand-in, a
# script, is read by its interpreter: its lines come marked.
mkdir -m 0755 "$work/bin" "$work/etc" "$work/var"
cat >"$work/bin/tessik" <<'EOF'
#!/bin/sh
cat >/dev/null
if [ "$(id -un)" = "$(cat "${0%/*}/fails")" ]; then
  echo "QOR Initialization: FAILED (stand-in)"
else
  echo "QOR Initialization: OK"
fi
EOF
chmod 0755 "$work/bin/tessik"
block=$(awk '/^```sh$/ { text = ""; inside = 1; next }
  /^```$/ { if (inside && text ~ /--as register1 tessik [|]/) printf "%s", text; inside = 0; next }
  inside { text = text $0 "\n" }' "$src/README.md")
[ -n "$block" ] || fail "README.md has no move block running tessik through qor-repair --as"
block=$(sed -e "s|qor-repair |$script |g" -e "s|/etc/qor|$work/etc|g" -e "s|/var/lib/qor|$work/var|g" \
  -e 's/register1/nobody/g' -e 's/register2/daemon/g' <<<"$block")
for fails in nobody none; do
  echo "$fails" >"$work/bin/fails"
  pasted=$(printf '%s\necho "block $?"\necho pasted on\n' "$block" | PATH="$work/bin:$PATH" sh 2>&1) || true
  want_status=1
  want_oks=0
  if [ "$fails" = none ]; then
    want_status=0
    want_oks=2
  fi
  oks=$(grep -cE '^tessik \(run as (nobody|daemon)\): QOR Initialization: OK$' <<<"$pasted") || true
  grep -qx "block $want_status" <<<"$pasted" && grep -qx "pasted on" <<<"$pasted" && [ "$oks" = "$want_oks" ] ||
    fail "the move block pasted into sh, $fails failing: not block $want_status, pasted on and $want_oks runs OK:
$pasted"
done

# Whose the program is, where, and with what: as daemon, and as a user with
# no entry, by number. Nothing of root's environment but what is passed
# reaches it.
identity() {
  FROM_ROOT=kept "$script" --as "$1" /bin/sh -c 'echo "$(id -u) $(id -g) $(id -G) $(pwd)"
echo "$HOME $USER $LOGNAME $SHELL ${FROM_ROOT-unset}"
sed -n "s/^NoNewPrivs:[[:space:]]*//p" /proc/self/status
echo "$(ps -o sid= -p $$ | tr -d " ") $(ps -o tty= -p $$) $(readlink /proc/self/fd/0) $(ls /proc/self/fd | wc -l)"' |
    sed "s|^$(mark /bin/sh "$1")||"
}
daemon_uid=$(id -u daemon)
daemon_gid=$(id -g daemon)
daemon_home=$(getent passwd daemon | cut -d: -f6)
daemon_shell=$(getent passwd daemon | cut -d: -f7)
no_group=$(cat /proc/sys/kernel/overflowgid)
unnamed=4242
while getent passwd "$unnamed" >/dev/null; do unnamed=$((unnamed + 1)); done
while read -r user want; do
  got=$(identity "$user" 2>&1 | tr '\n' '|') || fail "$user: the program failed: $got"
  # ls counts its own descriptors: 0, 1, 2 and the directory it reads.
  [[ $got == "$want|1|"[0-9]*" ? /dev/null 4|" ]] || fail "$user: got $got, not $want|1|SID ? /dev/null 4|"
  sid=${got##*|1|}
  sid=${sid%% *}
  [ "$sid" != "$(ps -o sid= -p $$ | tr -d ' ')" ] || fail "$user: the program ran in the test's session"
done <<EOF
daemon $daemon_uid $daemon_gid $daemon_gid $daemon_home|$daemon_home daemon daemon $daemon_shell unset
uid:$unnamed $unnamed $no_group $no_group /|/ uid:$unnamed uid:$unnamed /bin/sh unset
EOF

# Exit statuses: the program's, 128 and a signal's, one for a program not
# found, for a run not as root and for wrong arguments. $1 the status, $2
# who runs the repair (root; root:DIRECTORY, root with that directory first
# on PATH; or daemon), the rest its arguments.
exits() {
  local want=$1 runner=$2 status=0 path=/usr/bin:/bin
  shift 2
  [ "$runner" = "${runner#root:}" ] || path=${runner#root:}:$path
  if [ "${runner%%:*}" = root ]; then
    PATH=$path timeout -s KILL 300 "$script" "$@" >"$work/out" 2>&1 || status=$?
  else
    setpriv --reuid=daemon --regid="$(id -g daemon)" --clear-groups "$script" "$@" >"$work/out" 2>&1 || status=$?
  fi
  [ "$status" = "$want" ] || fail "qor-repair $* as $runner: exit $status, not $want: $(cat "$work/out")"
}
exits 0 root --as nobody /bin/true
exits 5 root --as nobody /bin/sh -c 'exit 5'
exits 143 root --as nobody /bin/sh -c 'kill -TERM $$'
exits 127 root --as nobody no-such-program-here
said_in_out() { grep -qxF "$1" "$work/out" || fail "no line
$1
in:
$(cat "$work/out")"; }
said_in_out "qor-repair: could not run no-such-program-here as nobody: no directory of PATH holds it"
# A directory of PATH nobody may not search holds nothing for it, as sh
# has it: the search goes on past it.
install -d -m 0700 "$work/closed"
exits 127 "root:$work/closed" --as nobody no-such-program-here
said_in_out "qor-repair: could not run no-such-program-here as nobody: no directory of PATH holds it"
exits 0 "root:$work/closed" --as nobody true
# A file it sees but may not run is found, and not run.
install -d -m 0755 "$work/visible"
install -m 0644 /dev/null "$work/visible/not-run"
exits 126 "root:$work/visible" --as nobody not-run
said_in_out "qor-repair: could not run not-run as nobody: starting it: Permission denied"

# A program that stops itself would hold root's shell, nothing said: it is
# ended with its process group, and said so. SIGTSTP, which a terminal's ^Z
# sends, the kernel drops for a process with no terminal (its process group
# is orphaned): that program goes on.
exits 147 root --as nobody /bin/sh -c 'kill -STOP $$; echo went on'
said_in_out "qor-repair: /bin/sh (run as nobody) was stopped by SIGSTOP: ended with its process group, as it would hold this terminal"
! grep -q "went on" "$work/out" || fail "the stopped program went on: $(cat "$work/out")"
exits 0 root --as nobody /bin/sh -c 'kill -TSTP $$; echo went on'
said_in_out "$(mark /bin/sh nobody)went on"

# A relative program is where root typed it, in its working directory, not
# in the user's home the program runs in.
install -d -m 0755 "$work/sub"
for program in ./relative sub/relative; do
  printf '#!/bin/sh\necho "%s ran as $(id -un)"\n' "$program" >"$work/$program"
  chmod 0755 "$work/$program"
  got=$(cd "$work" && "$script" --as nobody "$program" 2>&1) || fail "$program from $work: exit $?: $got"
  [ "$got" = "$(mark "$program" nobody)$program ran as nobody" ] || fail "$program from $work: $got"
done

# The program, and a process it started, ignoring every signal that ends a
# process but SIGKILL; "ready" and their pids once they do.
cat >"$work/ignoring.py" <<'END'
import os, signal
for ending in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
    signal.signal(ending, signal.SIG_IGN)
started = os.fork()
if started == 0:
    while True:
        signal.pause()
print("ready", os.getpid(), started, flush=True)
while True:
    signal.pause()
END
chmod 0644 "$work/ignoring.py"
# Whether the processes $@ have all ended (a zombie has), waiting for them:
# the repair waits for its program alone, the rest end as they take their
# SIGKILL. Bounded: it ends the test, it times nothing.
all_ended() {
  local pid state tries
  for pid in "$@"; do
    for ((tries = 0; ; tries++)); do
      state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d ' ' -f 1) || true
      [ -n "$state" ] && [ "$state" != Z ] || break
      [ "$tries" -lt 3000 ] || return 1
      sleep 0.1
    done
  done
}
ending_line() {
  echo "qor-repair: /usr/bin/python3 (run as nobody): ended with its process group, as the repair got $1"
}
# ^C on root's terminal ends the repair, and the program with it.
on_terminal "\"$script\" --as nobody /usr/bin/python3 -I \"\$WORK/ignoring.py\"" "$work/shown" 'ready [0-9]+ [0-9]+\r\n'
started=
read -r _ pid started < <(sed -nE "s|^${py_ere}(ready [0-9]+ [0-9]+)\$|\1|p" "$work/shown") || true
grep -qE '^ended 130$' "$work/shown" || fail "^C did not end the repair by SIGINT: $(cat "$work/shown")"
grep -qF "$(ending_line SIGINT)" "$work/shown" || fail "no line $(ending_line SIGINT) in: $(cat "$work/shown")"
[ -n "$started" ] && all_ended "$pid" "$started" || fail "^C left the program or what it started running"
# So do SIGTERM and SIGHUP.
for ending in TERM HUP; do
  rm -f "$work/fifo"
  mkfifo -m 0600 "$work/fifo"
  "$script" --as nobody /usr/bin/python3 -I "$work/ignoring.py" >"$work/fifo" 2>&1 &
  helpers+=($!)
  exec 5<"$work/fifo"
  started=
  read -r -t 300 line <&5 || fail "SIG$ending: the program never got ready"
  read -r _ pid started <<<"${line#"$py_mark"}"
  kill -"$ending" "${helpers[-1]}"
  status=0
  wait "${helpers[-1]}" || status=$?
  unset 'helpers[-1]'
  rest=$(cat <&5)
  exec 5<&-
  [ "$status" = $((128 + $(kill -l "$ending"))) ] || fail "SIG$ending: the repair exited $status: $rest"
  grep -qxF "$(ending_line "SIG$ending")" <<<"$rest" || fail "no line $(ending_line "SIG$ending") in: $rest"
  [ -n "$started" ] && all_ended "$pid" "$started" || fail "SIG$ending left the program or what it started running"
done
exits 1 daemon --as nobody /bin/true
exits 2 root --as nobody
exits 2 root --as no-such-user-here /bin/true
exits 2 root --as root /bin/true

# The program's environment is sudo's env_reset's: a fixed PATH, the user's
# own HOME, USER, LOGNAME and SHELL, and of root's only TERM and the locale's
# variables, one whose value names a file ("/") or holds a "%" left out:
# nothing else of root's, its secrets least of all. (A sanitized tree's
# programs take the sanitizers' settings too.)
printf '%s\n' "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin" "HOME=$daemon_home" "USER=daemon" \
  "LOGNAME=daemon" "SHELL=$daemon_shell" "TERM=xterm-256color" "LANG=ru_RU.UTF-8" "LC_TIME=C.UTF-8" \
  "LANGUAGE=ru:en" "LC_ALL=C.UTF-8" | sort >"$work/env.want"
env -i PATH=/usr/bin:/bin HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=xterm-256color LANG=ru_RU.UTF-8 \
  LC_TIME=C.UTF-8 LC_MESSAGES=/tmp/messages LANGUAGE=ru:en LC_ALL=C.UTF-8 LC_NUMERIC=%n \
  TERMINFO=/tmp/terminfo PYTHONPATH=/tmp/python QOR_SECRET=hunter2 http_proxy=http://loyal:Xq7secret@proxy:3128 \
  ${ASAN_OPTIONS+"ASAN_OPTIONS=$ASAN_OPTIONS"} "$script" --as daemon /usr/bin/env >"$work/env.got" 2>&1 ||
  fail "env as daemon: exit $?: $(cat "$work/env.got")"
sed "s|^$(mark /usr/bin/env daemon)||" "$work/env.got" | grep -vE '^[A-Z]+SAN_OPTIONS=' | sort |
  diff "$work/env.want" - >"$work/env.diff" || fail "the program's environment is not the clean one:
$(cat "$work/env.diff")"

# A process of the user's against the program root started for it: it may
# open the program's memory to write, attach to it (PTRACE_ATTACH, or
# PTRACE_SEIZE) and so make it write a line of its choosing on root's
# terminal (forge: the program, waiting in a system call, made to write
# "QOR Initialization: FAILED (forged)" on its output, then killed), where
# the program is one the user may read; a copy of the same program root's,
# 0711, is closed to all of it, and its lines come unmarked.
cat >"$work/against.py" <<'EOF'
import ctypes, errno, os, platform, signal, sys
action, pid = sys.argv[1], int(sys.argv[2])
libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
libc.ptrace.restype = ctypes.c_long
PTRACE_POKEDATA, PTRACE_SINGLESTEP, PTRACE_GETREGS, PTRACE_SETREGS = 5, 9, 12, 13
PTRACE_ATTACH, PTRACE_DETACH, PTRACE_SEIZE, WALL = 16, 17, 0x4206, 0x40000000
def ptrace(request, data=0):
    if libc.ptrace(request, pid, 0, data) != 0:
        raise OSError(ctypes.get_errno(), "ptrace")
def stopped():
    if libc.waitpid(pid, None, WALL) != pid:
        raise OSError(ctypes.get_errno(), "waitpid")
try:
    if action == "mem":
        os.close(os.open("/proc/%d/mem" % pid, os.O_WRONLY))
    elif action == "seize":
        ptrace(PTRACE_SEIZE)
    elif action == "attach":
        ptrace(PTRACE_ATTACH)
        stopped()
        ptrace(PTRACE_DETACH)
    else:
        ptrace(PTRACE_ATTACH)
        stopped()
        if platform.machine() != "x86_64":
            # Reached, but no registers this script knows to forge with.
            ptrace(PTRACE_DETACH)
            print(action, "unknown here")
            sys.exit()
        class Registers(ctypes.Structure):
            _fields_ = [(name, ctypes.c_ulonglong) for name in (
                "r15 r14 r13 r12 rbp rbx r11 r10 r9 r8 rax rcx rdx rsi rdi orig_rax rip cs eflags rsp ss "
                "fs_base gs_base ds es fs gs").split()]
        registers = Registers()
        ptrace(PTRACE_GETREGS, ctypes.addressof(registers))
        memory = os.open("/proc/%d/mem" % pid, os.O_RDWR)
        if os.pread(memory, 2, registers.rip - 2) != b"\x0f\x05":
            sys.exit("not stopped in a system call")
        line = b"QOR Initialization: FAILED (forged)\n"
        at = (registers.rsp - 1024) & ~15
        os.pwrite(memory, line, at)
        # The system call it waits in, made again as write(1, line), then
        # the program killed before it goes on.
        registers.rip -= 2
        registers.rax, registers.orig_rax = 1, 2**64 - 1
        registers.rdi, registers.rsi, registers.rdx = 1, at, len(line)
        ptrace(PTRACE_SETREGS, ctypes.addressof(registers))
        ptrace(PTRACE_SINGLESTEP)
        stopped()
        os.kill(pid, signal.SIGKILL)
    print(action, "ok")
except OSError as error:
    print(action, errno.errorcode[error.errno])
EOF
chmod 0644 "$work/against.py"
install -d -m 0755 "$work/programs"
install -m 0711 /bin/cat "$work/programs/closed"
install -m 0755 /bin/cat "$work/programs/readable"
# A repair that runs under an emulator with no execveat (qemu's user mode
# for a 32-bit one, before its version 8) starts no program from a
# descriptor, so none closed: said, and those cases left.
programs=(closed readable)
# Where Yama keeps every process from another's but its children's, no
# process of the user's reaches the program it may read either: said, as
# the case then shows nothing of the kit's closing of the other.
yama=$(cat /proc/sys/kernel/yama/ptrace_scope 2>/dev/null || echo 0)
[ "$yama" = 0 ] || echo "note: Yama's ptrace_scope is $yama here: no process of the user's reaches a program it may read either"
if ! "$script" --as nobody "$work/programs/closed" /dev/null >"$work/out" 2>&1 &&
  grep -q "starting it: Function not implemented" "$work/out"; then
  echo "note: this repair starts no program from a descriptor (an emulator's): no closed program is tried"
  programs=(readable)
fi
for program in "${programs[@]}"; do
  path=$work/programs/$program
  rm -f "$work/fifo"
  mkfifo -m 0644 "$work/fifo"
  # It waits in a read of the FIFO, which the test holds open (to write,
  # and to read, so that a write never waits for a reader).
  exec 6<>"$work/fifo"
  "$script" --as nobody "$path" "$work/fifo" >"$work/out" 2>&1 6>&- &
  repair=$!
  helpers+=("$repair")
  pid=
  for ((tries = 0; tries < 3000; tries++)); do
    pid=$(pgrep -P "$repair") || true
    # The program itself, asleep in its read of the FIFO.
    [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe")" = "$path" ] &&
      grep -q '^State:[[:space:]]*S' "/proc/$pid/status" && break
    pid=
    sleep 0.1
  done
  [ -n "$pid" ] || fail "$program: the program never waited in its read"
  got=
  for action in mem seize attach forge; do
    got+="$(as_nobody /usr/bin/python3 -I "$work/against.py" "$action" "$pid" 2>&1); "
  done
  # The program's own line, then its end (the forged one has ended it).
  printf 'from the program\n' >&6
  exec 6>&-
  if [ "$program" = closed ]; then
    [ "$got" = "mem EACCES; seize EPERM; attach EPERM; forge EPERM; " ] ||
      fail "a process of the user's reached a program closed to it: $got"
    want_status=0
    want_out="from the program"
  elif [ "$yama" != 0 ] && [ "$got" = "mem EACCES; seize EPERM; attach EPERM; forge EPERM; " ]; then
    want_status=0
    want_out="$(mark "$path" nobody)from the program"
  elif [ "$got" = "mem ok; seize ok; attach ok; forge unknown here; " ]; then
    want_status=0
    want_out="$(mark "$path" nobody)from the program"
  else
    [ "$got" = "mem ok; seize ok; attach ok; forge ok; " ] ||
      fail "a process of the user's could not reach a program the user may read (the case shows nothing): $got"
    want_status=137
    want_out="$(mark "$path" nobody)QOR Initialization: FAILED (forged)"
  fi
  status=0
  wait "$repair" || status=$?
  unset 'helpers[-1]'
  [ "$status" = "$want_status" ] && [ "$(cat "$work/out")" = "$want_out" ] ||
    fail "$program: exit $status, not $want_status, and not the line
$want_out
but:
$(cat "$work/out")"
done

# A script is read by its interpreter as the user: one root's that the user
# may not read is not run, nor its interpreter started for it (a process
# the user could take over); one it may read runs, its lines marked.
printf '#!/bin/sh\necho ran\n' >"$work/programs/script"
if [ "${programs[0]}" = closed ]; then
  chmod 0711 "$work/programs/script"
  exits 126 root --as nobody "$work/programs/script"
  said_in_out "qor-repair: could not run $work/programs/script as nobody: starting it: Permission denied"
  ! grep -q ran "$work/out" || fail "the closed script ran: $(cat "$work/out")"
fi
chmod 0755 "$work/programs/script"
exits 0 root --as nobody "$work/programs/script"
said_in_out "$(mark "$work/programs/script" nobody)ran"

exit "$failed"
