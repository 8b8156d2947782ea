#!/usr/bin/env bash
# The site move in a settings directory an older kit and its site left open:
# env_vars.xml, which every register user's kit reads, keeps only the root
# element's attributes whose values the kit shows (the rest taken out, names
# and all), and no other file there that group or others may read holds a
# value the kit never shows, or the move exits 1 naming the file, what it
# holds and the command that closes it; that command, run by sh as printed,
# lets the next run end with 0. The user daemon stands for a register user,
# nobody for a second one and for the other users who read the directory.
#   move_settings_test.sh SOURCE_DIR REPAIR PRINTABLE_NAME_TOOL JUDGED_SETTINGS_TOOL [CASE]
set -euo pipefail
source "$(dirname "$0")/move_test_lib.sh" "$@"
# What a start reads of a file, as the user it runs as: judged_settings_tool
# KIND FILE prints the file's text, or the door's line with exit 1.
judge=$4
ask_case "${@:5}"
# Where a site's root may stand when it runs a printed command.
install -d -m 1777 "$work/open"
as_daemon() { setpriv --reuid=daemon --regid=daemon --clear-groups "$@"; }
# The move's own name, which begins each of its lines.
program=qor-repair
# Where the install's example settings lie, as seen from the repair's own
# directory: the build tree holds them as the install does.
examples=$(dirname "$(dirname "$script")")/share/qor/settings

# The move of a profile root with no terminals yet, for daemon and nobody
# (two register users) unless users are given after $1; its output in
# $output; its exit status must be $1.
output=
move() {
  local want=$1 status=0
  shift
  [ $# -gt 0 ] || set -- daemon=1/shop/1 nobody=1/shop/2
  output=$("$script" --settings "$here/etc" "$here/qor" "$@" 2>&1) || status=$?
  [ "$status" -eq "$want" ] || fail "the move exited $status, not $want:
$output"
}
# move, traced: each change of ids and capabilities of the move and what it
# starts, in $work/trace (a 32-bit repair's calls end in 32). LeakSanitizer,
# where the repair has it, cannot run under a trace.
traced_move() {
  local want=$1 status=0
  shift
  output=$(ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -e signal=none \
    -e 'trace=/^(setres[ug]id(32)?|capset)$' -o "$work/trace" "$script" --settings "$here/etc" "$here/qor" "$@" 2>&1) ||
    status=$?
  [ "$status" -eq "$want" ] || fail "the move exited $status, not $want:
$output"
}
# A site below $work/$1, in $here: a profile root and a settings directory
# of root's, as the move wants them.
here=
site() {
  here=$work/$1
  install -d -m 0755 "$here" "$here/etc" "$here/qor"
}
# Each file in $here/etc that nobody may read and that holds one of the
# words given: none may.
readable_marks() {
  local pattern=$1 found
  found=$(as_nobody grep -lE "$pattern" -r "$here/etc" 2>/dev/null || true)
  [ -z "$found" ] || fail "nobody reads a value in: $found"
}
# The part of the refusal line that starts with $1 up to "to close it, then
# run the move again: ",
# and the command after it, in $command: a line of printable characters
# with no $'…', which dash reads as bash does.
command=
refused_to_close() {
  local line
  line=$(grep -F "$program: refused: $1" <<<"$output") || true
  command=${line##*; to close it, then run the move again: }
  if [ -z "$line" ] || [ "$command" = "$line" ]; then
    fail "no refusal with a command: $1
in:
$output"
    return 1
  fi
  [ "${line%%; to close it, then run the move again: *}; to close it, then run the move again: " = "$program: refused: $1" ] ||
    fail "the line reads: $line"
  case $command in
    *"\$'"* | *[[:cntrl:]]*) fail "not a POSIX command: $command" ;;
  esac
}

# The copies an editor and root left beside env_vars.xml and tessik's
# settings, each 0644 with a password, and env_vars.xml with one in a
# comment: the move takes it out of env_vars.xml and refuses each copy,
# naming what it holds, with the chmod that closes it. The log settings
# every kit reads give no line. Each command run by sh as printed, the
# next run ends with 0 and nobody reads no value.
copies_case() {
  site copies
  local etc=$here/etc
  local declaration='<?xml version="1.0" encoding="windows-1251" standalone="yes" ?>'
  local kept='<EnvVars Version="1.4" Terminal="1" ConnectionString="https://127.0.0.1:8443/"'
  printf '%s\n<!-- old KeyPassword="mark1" -->\n%s KeyPassword="mark2"/>\n' "$declaration" "$kept" >"$etc/env_vars.xml"
  printf '%s\n<EnvVars Version="1.4" KeyPin="mark3">\n<!-- old KeyPassword="mark4" -->\n</EnvVars>\n' \
    "$declaration" >"$etc/env_vars.xml.bak"
  printf "<EnvVars ProxyUserPass='mark5' Terminal=\"1\"/>\n" >"$etc/env_vars.xml~"
  printf '<QOR>\n  <Init Terminal="1" KeyPassword="mark6"/>\n</QOR>\n' >"$etc/tessik.xml.orig"
  printf '<QOR>\n<KeyPassword>mark7</KeyPassword>\n</QOR>\n' >"$etc/tessik.xml (Ivan's -copy)"
  # Log settings as the install copies them, whose comments name files by
  # placeholders in angle brackets: no setting's value.
  printf '# ${UserLogPath}<yymmdd>.<user>.log\nlog4cplus.rootLogger=INFO\n' >"$etc/kit.logconf"
  chmod 0644 "$etc"/*

  move 1
  expect "$etc/env_vars.xml" "root 644 regular file"
  local written
  written=$(cat "$etc/env_vars.xml")
  [ "$written" = "$declaration
$kept/>" ] || fail "env_vars.xml: $written"
  local copies=("$etc"/env_vars.xml.older-*)
  said "$program: $etc/env_vars.xml: KeyPassword, its comments taken out: every register user's kit reads it (root's, 0644 now); the file as it was: ${copies[0]} (root's, 0600). Each program now sets its own: tessik in $etc/tessik.<user>.xml (the user's, 0600), a cash-register program with SetKeyFilePath, SetKeyPassword and SetProxyUserPassword"
  local held="holds values the kit never shows, which group or others may read"
  local file what commands=()
  while IFS='|' read -r file what; do
    refused_to_close "$(printf %s "$etc/$file" | word) (root's file, 0644) $held ($what): no program of the kit reads it; to close it, then run the move again: " &&
      commands+=("$command")
  done <<EOF
env_vars.xml.bak|the attribute KeyPin on line 2; a comment on line 3 holds KeyPassword
env_vars.xml~|the attribute ProxyUserPass on line 1
tessik.xml (Ivan's -copy)|the text of the element KeyPassword on line 2
tessik.xml.orig|the attribute KeyPassword on line 2
EOF
  [ "$(grep -c "refused" <<<"$output")" = 4 ] || fail "not four refusals:
$output"
  ! grep -q mark <<<"$output" || fail "a value is said:
$output"
  for command in "${commands[@]}"; do
    (cd "$work/open" && sh -c "$command") || fail "$command failed"
  done
  move 0
  expect "$etc/tessik.xml (Ivan's -copy)" "root 600 regular file"
  expect "$etc/kit.logconf" "root 644 regular file"
  readable_marks mark
}

# env_vars.xml with a value under each name the kit never shows (one it
# does not know, a password's, a PIN's; an older move's emptied mistyped
# name too) and the kit's own settings in every layout XML allows, with
# the things the kit does not read: a comment, a processing instruction,
# element text, CDATA, a child element. With two register users, only the
# kit's own settings stay, byte for byte (an empty password of its own
# too), and the line names what was taken out, never a value.
names_case() {
  site names
  local etc=$here/etc
  # Each attribute, as printf's %b reads it, and whether it stays.
  local kept all keep attribute
  kept=$(printf '<?xml version="1.0" encoding="windows-1251"?>\n<EnvVars')
  all=$kept
  while IFS='|' read -r keep attribute; do
    printf -v attribute '\t %b' "$attribute"
    all+=$attribute
    [ "$keep" = taken ] || kept+=$attribute
  done <<'EOF'
taken|ProxyPwd="mark0"
kept|Version="1.4"
taken|ProxyUserPwd="mark1"
kept|ConnectionString = 'https://127.0.0.1:8443/?a=1&amp;b=2'
taken|KeyPin="mark2"
kept|EchoURL="e"
taken|Passphrase="mark3"
kept|Terminal=\n "1"
taken|ProxyToken="mark4"
kept|Location="\xcc\xe0\xe3"
taken|NweGpkPin="mark5"
kept|PartnerID="1"
taken|KeyPassword="mark6"
kept|CertFilePath=""
taken|DbPass="mark7"
kept|ProxyUserId="u"
taken|keypassword="mark8"
kept|ProxyHost="h"
taken|ProxyUserPas="mark9"
taken|KeyPassword2=""
taken|Termnal="mark10"
taken|KeyFilePath="mark11"
kept|ProxyUserPass=""
taken|KeyPasword=""
EOF
  {
    printf '%s>\n<!-- KeyPassword="markc" -->\n<?keep markp?>\n<KeyPassword>markt</KeyPassword>' "$all"
    printf '<![CDATA[markd]]>\n<Child Pwd="markh" Terminal="1"/>markx\n</EnvVars>\n'
  } >"$etc/env_vars.xml"
  chmod 0644 "$etc/env_vars.xml"
  cp -p "$etc/env_vars.xml" "$here/original"

  move 0
  [ "$(cat "$etc/env_vars.xml")" = "$kept/>" ] || fail "env_vars.xml:
$(cat "$etc/env_vars.xml")
not:
$kept/>"
  local copies=("$etc"/env_vars.xml.older-*)
  said "$program: $etc/env_vars.xml: ProxyPwd, ProxyUserPwd, KeyPin, Passphrase, ProxyToken, NweGpkPin, KeyPassword, DbPass, keypassword, ProxyUserPas, KeyPassword2, Termnal, KeyFilePath, KeyPasword, its CDATA sections, its child elements, its comments, its processing instructions, its text taken out: every register user's kit reads it (root's, 0644 now); the file as it was: ${copies[0]} (root's, 0600). Each program now sets its own: tessik in $etc/tessik.<user>.xml (the user's, 0600), a cash-register program with SetKeyFilePath, SetKeyPassword and SetProxyUserPassword"
  ! grep -q mark <<<"$output" || fail "a value is said:
$output"
  expect "${copies[0]}" "root 600 regular file"
  cmp -s "${copies[0]}" "$here/original" || fail "${copies[0]} is not the file as it was"
  readable_marks mark
  # A second run finds nothing more to take out.
  move 0
  local files=("$etc"/*)
  [ ${#files[@]} = 2 ] || fail "a second copy: ${files[*]}"
}

# A password under a mistyped name: the move takes the name out of
# env_vars.xml, which every register user's kit reads, so that no start
# names it again, and closes the tessik settings that hold one.
mistyped_case() {
  site mistyped
  local etc=$here/etc
  printf '<?xml version="1.0" ?>\n<EnvVars Version="1.4" Terminal="1" KeyPasword="typo5"/>\n' >"$etc/env_vars.xml"
  printf '<QOR><Init Terminal="1" ProxyUserPas="typo5"/></QOR>\n' >"$etc/tessik.xml"
  chmod 0644 "$etc/env_vars.xml" "$etc/tessik.xml"

  move 0
  expect "$etc/env_vars.xml" "root 644 regular file"
  [ "$(cat "$etc/env_vars.xml")" = '<?xml version="1.0" ?>
<EnvVars Version="1.4" Terminal="1"/>' ] || fail "env_vars.xml: $(cat "$etc/env_vars.xml")"
  said "$program: $etc/env_vars.xml: KeyPasword taken out: every register user's kit reads it (root's, 0644 now); the file as it was: $(echo "$etc"/env_vars.xml.older-*) (root's, 0600). Each program now sets its own: tessik in $etc/tessik.<user>.xml (the user's, 0600), a cash-register program with SetKeyFilePath, SetKeyPassword and SetProxyUserPassword"
  said "$program: $etc/tessik.xml (root's file, 0644) holds values the kit never shows (the attribute ProxyUserPas on line 1): now 0600"
  readable_marks typo5
}

# The proxy's password in env_vars.xml again in the user and password of
# EchoURL (escaped as a URL writes them) and in another value: the move
# refuses the file, naming each attribute and what it holds (the other
# value's, the site's password, and where it comes from), never the
# password, and leaves it as it is; once root has taken it out of those
# values, the next run takes ProxyUserPass out and ends with 0, and nobody
# reads the password.
echo_password_case() {
  site echo
  local etc=$here/etc
  local start='<?xml version="1.0" ?>
<EnvVars Version="1.4" Terminal="1" ProxyHost="proxy" ProxyUserId="loyal" ProxyUserPass="pr@xy5"'
  printf '%s EchoURL="http://loyal:pr%%40xy5@proxy:3128/ping.html" Location="shop pr@xy5"/>\n' "$start" \
    >"$etc/env_vars.xml"
  chmod 0644 "$etc/env_vars.xml"
  local before
  before=$(stat -c '%i %U %a' "$etc/env_vars.xml" && md5sum <"$etc/env_vars.xml")

  move 1
  said "$program: refused: $etc/env_vars.xml: the attribute EchoURL holds a password in its URL's user:password@; the attribute Location holds the site's ProxyUserPass from $etc/env_vars.xml in its value, which every register user's kit would read there: left as it is; root takes the password out of them (a proxy's user and password go in ProxyUserId and ProxyUserPass, which each program sets for itself), then runs the move again"
  unsaid 'xy5|xy%'
  [ "$(stat -c '%i %U %a' "$etc/env_vars.xml" && md5sum <"$etc/env_vars.xml")" = "$before" ] ||
    fail "env_vars.xml changed: $(cat "$etc/env_vars.xml")"
  local copies=("$etc"/env_vars.xml.older-*)
  [ ! -e "${copies[0]}" ] || fail "a copy kept: ${copies[*]}"

  printf '%s EchoURL="http://proxy:3128/ping.html" Location="shop"/>\n' "$start" >"$etc/env_vars.xml"
  move 0
  [ "$(cat "$etc/env_vars.xml")" = '<?xml version="1.0" ?>
<EnvVars Version="1.4" Terminal="1" ProxyHost="proxy" ProxyUserId="loyal" EchoURL="http://proxy:3128/ping.html" Location="shop"/>' ] ||
    fail "env_vars.xml: $(cat "$etc/env_vars.xml")"
  readable_marks 'xy5|xy%'
}

# A register user's own tessik settings, open to others, whose KeyPassword
# is an ordinary word ("https", "log4cplus", "1"), beside root's settings as
# the install and the first start leave them: the user's file is closed
# for its own password, and no word of it is taken for the site's: root's
# env_vars.xml, whose addresses start with "https" and whose Version holds
# "1", and the install's tessik.logconf, all "log4cplus", give no line and
# stay as they are.
user_words_case() {
  local word
  for word in https log4cplus 1; do
    site "words-$word"
    local etc=$here/etc
    printf '<EnvVars Version="1.4" Terminal="1" ConnectionString="https://127.0.0.1:8443/" EchoURL="https://127.0.0.1:8443/ping.html"/>\n' \
      >"$etc/env_vars.xml"
    install -m 0644 "$src/tessik/tessik.logconf" "$etc/"
    printf '<QOR>\n<Init Terminal="1" KeyPassword="%s"/>\n</QOR>\n' "$word" >"$etc/tessik.daemon.xml"
    chown daemon:daemon "$etc/tessik.daemon.xml"
    chmod 0644 "$etc/env_vars.xml" "$etc/tessik.daemon.xml"
    cp -p "$etc/env_vars.xml" "$here/env_vars.xml"

    move 0
    said "$program: $etc/tessik.daemon.xml (daemon's file, 0644) holds values the kit never shows (the attribute KeyPassword on line 2): now 0600"
    ! grep -qE 'refused|env_vars|logconf' <<<"$output" || fail "$word: a line of root's settings:
$output"
    expect "$etc/tessik.daemon.xml" "daemon 600 regular file"
    expect "$etc/env_vars.xml" "root 644 regular file"
    cmp -s "$etc/env_vars.xml" "$here/env_vars.xml" || fail "$word: env_vars.xml changed"
    cmp -s "$etc/tessik.logconf" "$src/tessik/tessik.logconf" || fail "$word: tessik.logconf changed"
  done
}

# The site's passwords are what root's files hold: env_vars.xml (0640, as
# the first start writes it), root's tessik.xml, root's password file, and
# once the move has taken the key's password out, the copy it kept for
# root. Each found as a word in a file others may read is refused, said by
# its line with the file it comes from, never its value; a register user's
# own settings and password file, and the same words inside other words,
# give nothing. A password of root's shorter than 4 characters is said as
# not looked for.
site_sources_case() {
  site sources
  local etc=$here/etc
  printf '<EnvVars Version="1.4" Terminal="1" KeyPassword="Kx8-secret"/>\n' >"$etc/env_vars.xml"
  chmod 0640 "$etc/env_vars.xml"
  printf '<QOR><Init Terminal="1" KeyPassword="abc" ProxyUserPass="Pr9secret"/></QOR>\n' >"$etc/tessik.xml"
  printf 'Pw7secret\n' >"$etc/register1.pass"
  chmod 0600 "$etc/tessik.xml" "$etc/register1.pass"
  printf '<QOR><Init Terminal="2" KeyPassword="Dm6secret"/></QOR>\n' >"$etc/tessik.daemon.xml"
  printf 'Dm5secret\n' >"$etc/register2.pass"
  chown daemon:daemon "$etc/tessik.daemon.xml" "$etc/register2.pass"
  chmod 0600 "$etc/tessik.daemon.xml" "$etc/register2.pass"
  local notes=$etc/notes.txt
  {
    printf '# the key of register 1: Kx8-secret\n'
    printf 'proxy http://loyal:Pr9secret@proxy.example:3128/\n'
    printf 'openssl pkcs12 -passin pass:Pw7secret\n'
    printf 'register 2: Dm6secret Dm5secret\n'
    printf 'old-Kx8-secret /var/log/Pr9secret.log Pw7secret-2 Pw7secrets abc\n'
  } >"$notes"
  chmod 0644 "$notes"
  local held="holds values the kit never shows, which group or others may read"

  move 1
  said "$program: the site's KeyPassword from $etc/tessik.xml has fewer than 4 characters: not looked for in the files others may read (a word that short stands in any of them)"
  refused_to_close "$notes (root's file, 0644) $held (the site's KeyPassword from $etc/env_vars.xml on line 1; the site's ProxyUserPass from $etc/tessik.xml on line 2; the site's password from $etc/register1.pass on line 3): no program of the kit reads it; to close it, then run the move again: "
  [ "$(grep -c "refused" <<<"$output")" = 1 ] || fail "not one refusal:
$output"
  unsaid 'secret|abc'
  # The key's password is now in the copy kept for root alone.
  local copies=("$etc"/env_vars.xml.older-*)
  move 1
  refused_to_close "$notes (root's file, 0644) $held (the site's KeyPassword from ${copies[0]} on line 1; the site's ProxyUserPass from $etc/tessik.xml on line 2; the site's password from $etc/register1.pass on line 3): no program of the kit reads it; to close it, then run the move again: "
  run_commands "$command"
  move 0
  readable_marks secret
}

# A password in a URL the kit reads (EchoURL, ConnectionString) of root's
# env_vars.xml, 0640 as the first start writes it, known from no other
# setting: in its user:password@, or in its query under a name that says a
# password or a key (letter case aside, "%" escapes decoded). Each refuses
# the file, naming the attribute and where, never the value, and leaves it
# as it is; the same URLs without them pass, the file made root's, 0644. A
# register user's tessik settings, open to others, holding such a URL alone
# are closed.
url_password_case() {
  site url
  local etc=$here/etc attribute url where before
  local proxy=http://proxy.example:3128/ping.html
  while IFS='|' read -r attribute url where; do
    printf '<EnvVars Version="1.4" Terminal="1" %s="%s"/>\n' "$attribute" "$url" >"$etc/env_vars.xml"
    chmod 0640 "$etc/env_vars.xml"
    before=$(stat -c '%i %U %a' "$etc/env_vars.xml" && md5sum <"$etc/env_vars.xml")
    move 1
    said "$program: refused: $etc/env_vars.xml: the attribute $attribute holds a password in its URL's $where, which every register user's kit would read there: left as it is; root takes the password out of them (a proxy's user and password go in ProxyUserId and ProxyUserPass, which each program sets for itself), then runs the move again"
    unsaid Xq7
    [ "$(stat -c '%i %U %a' "$etc/env_vars.xml" && md5sum <"$etc/env_vars.xml")" = "$before" ] ||
      fail "env_vars.xml changed: $(cat "$etc/env_vars.xml")"
  done <<URLS
EchoURL|http://loyal:Xq7secret@proxy.example:3128/ping.html|user:password@
EchoURL|http://loyal:Xq7%40secret@proxy.example:3128/ping.html|user:password@
EchoURL|$proxy?user=loyal&amp;password=Xq7secret|query parameter password
ConnectionString|https://127.0.0.1:8443/?PWD=Xq7secret#top|query parameter PWD
ConnectionString|https://127.0.0.1:8443/?a=1;%70ass=Xq7secret|query parameter "%70ass"
ConnectionString|https://127.0.0.1:8443/?api_Key=Xq7secret|query parameter api_Key
URLS
  printf '<EnvVars Version="1.4" Terminal="1" EchoURL="http://loyal@proxy.example:3128/ping.html?user=loyal&amp;password=&amp;keys" ConnectionString="https://127.0.0.1:8443/?monkeys=1#password=x"/>\n' \
    >"$etc/env_vars.xml"
  chmod 0640 "$etc/env_vars.xml"
  printf '<QOR>\n<Init Terminal="1"\n ConnectionString="https://u:Xq7secret@127.0.0.1:8443/"/>\n</QOR>\n' >"$etc/tessik.daemon.xml"
  chown daemon:daemon "$etc/tessik.daemon.xml"
  chmod 0644 "$etc/tessik.daemon.xml"
  move 0
  said "$program: $etc/env_vars.xml: root's, 0644 now, for every register user's kit to read"
  said "$program: $etc/tessik.daemon.xml (daemon's file, 0644) holds values the kit never shows (a password in the URL of the attribute ConnectionString on line 3): now 0600"
  readable_marks Xq7
}

# A copy with a password that has another name outside the directory: not
# changed through either; the line says how root finds every name (the
# command walks the whole file system, so it is not run here).
linked_case() {
  site linked
  local etc=$here/etc
  printf '<EnvVars KeyPassword="mark"/>\n' >"$here/outside"
  chmod 0644 "$here/outside"
  ln "$here/outside" "$etc/env_vars.xml.bak"

  move 1
  local copy=$etc/env_vars.xml.bak
  said "$program: refused: $copy (root's file, 0644) holds values the kit never shows, which group or others may read (the attribute KeyPassword on line 1): it has 1 other names, which keep its text: not changed through them; root finds them, then removes each or makes it 0600, then runs the move again: find \"\$(stat -c %m $copy)\" -xdev -inum $(stat -c %i "$copy")"
  expect "$copy" "root 644 regular file"
}

# Each command refused_to_close found, run by sh as printed from a
# directory anyone may write.
run_commands() {
  local each
  for each in "$@"; do
    (cd "$work/open" && sh -c "$each") || fail "$each failed"
  done
}

# .logconf files naming the older shared log that the site gave a register
# user to read (root's, group daemon, 0640) or left that user's own (0600):
# the one root's is made to name every user's own log, keeps its owner,
# group and mode, and the register user still reads it; the one the user
# owns, which every kit refuses, is set aside whole, still the user's, and
# no command makes it root's: the install has no example of that name, so
# root writes it anew. Written by root, the next move moves it as root's.
logconf_owner_case() {
  site logconf
  local etc=$here/etc name copies
  for name in group own; do
    printf 'log4cplus.appender.FILE.File=${ProfilePath}log/kit.log\n' >"$etc/$name.logconf"
  done
  chown root:daemon "$etc/group.logconf"
  chmod 0640 "$etc/group.logconf"
  chown daemon:daemon "$etc/own.logconf"
  chmod 0600 "$etc/own.logconf"

  move 1
  copies=("$etc/own.logconf".older-*)
  said "$program: refused: $etc/own.logconf (daemon's file, 0600): every user's kit reads it: it must be root's, and neither group nor others may write it; every user's kit, root's too, would read what daemon wrote in it: set aside whole, as it was: ${copies[0]}; the install has no example $examples/own.logconf: root writes it anew, reading the aside for what the site needs, then runs the move again"
  ! grep -q chown <<<"$output" || fail "a chown is printed:
$output"
  [ ! -e "$etc/own.logconf" ] || fail "own.logconf: $(ls -l "$etc/own.logconf")"
  [ "$(stat -c '%U:%G %a' "${copies[0]}")" = "daemon:daemon 600" ] ||
    fail "own.logconf's aside: $(stat -c '%U:%G %a' "${copies[0]}")"
  [ "$(cat "${copies[0]}")" = 'log4cplus.appender.FILE.File=${ProfilePath}log/kit.log' ] ||
    fail "own.logconf changed: $(cat "${copies[0]}")"
  copies=("$etc/group.logconf".older-*)
  said "$program: $etc/group.logconf: \${ProfilePath}log/ is now \${UserLogPath} (each user's own log/<user>); the file as it was: ${copies[0]} (root's, 0600)"
  [ "$(as_daemon cat "$etc/group.logconf" 2>&1)" = 'log4cplus.appender.FILE.File=${UserLogPath}kit.log' ] ||
    fail "daemon reads in group.logconf: $(as_daemon cat "$etc/group.logconf" 2>&1)"
  [ "$(stat -c '%U:%G %a' "$etc/group.logconf")" = "root:daemon 640" ] ||
    fail "group.logconf: $(stat -c '%U:%G %a' "$etc/group.logconf")"
  printf 'log4cplus.appender.FILE.File=${ProfilePath}log/kit.log\n' >"$etc/own.logconf"
  chmod 0644 "$etc/own.logconf"
  move 0
  copies=("$etc/own.logconf".older-*)
  said "$program: $etc/own.logconf: \${ProfilePath}log/ is now \${UserLogPath} (each user's own log/<user>); the file as it was: ${copies[-1]} (root's, 0600)"
  [ "$(stat -c '%U:%G %a' "$etc/own.logconf")" = "root:root 644" ] ||
    fail "own.logconf: $(stat -c '%U:%G %a' "$etc/own.logconf")"
}

# Log settings judged as log4cplus reads them: each line of the table and
# each line of the kit's own examples, alone in a .logconf of root's, 0644,
# and the examples whole as the install copies them, pass, whatever a
# logger or appender is called and whatever a comment says: the move gives
# them no line and leaves them as they are. A password of the site's (the
# key's in env_vars.xml, the proxy's in root's tessik settings) standing as
# a word anywhere in such a file, and a property of the site's under a
# password's name, are refused by the line they stand on, never their
# values, each password said with the file it comes from; taken out, the
# next move ends with 0.
log_lines_case() {
  site log-lines
  local etc=$here/etc lines=() line n=0 example
  local examples=(kestrin_dll/libkestrin.so.1.logconf tessik/tessik.logconf linqor/linqor.logconf)
  while IFS= read -r line; do lines+=("$line"); done <<'TABLE'
log4cplus.logger.Factory=WAR
log4cplus.logger.Factor=WAR
log4cplus.logger.Fact=WAR
log4cplus.logger.Morvane=DEBUG
log4cplus.logger.KeyPassword=DEBUG, FILE
log4cplus.additivity.ProxyUserPas=false
log4cplus.rootLogger=TRACE, FILE, SYS
log4cplus.appender.SYS=log4cplus::SysLogAppender
log4cplus.appender.SYS.ident=KeyPasword
log4cplus.appender.Pass=log4cplus::ConsoleAppender
# log4cplus.logger.Factory=ENTER (KeyPasword=x
  # ProxyUserPass=old
ProxyHost=proxy.shop
TABLE
  for example in "${examples[@]}"; do
    install -m 0644 "$src/$example" "$etc/"
    while IFS= read -r line; do lines+=("$line"); done <"$src/$example"
  done
  for line in "${lines[@]}"; do
    n=$((n + 1))
    printf '%s\n' "$line" >"$etc/line$n.logconf"
  done
  printf '<EnvVars Version="1.4" Terminal="1" KeyPassword="site-key-5"/>\n' >"$etc/env_vars.xml"
  printf '<QOR><Init Terminal="1" ProxyUserPass="site-proxy-6"/></QOR>\n' >"$etc/tessik.xml"
  chmod 0600 "$etc/tessik.xml"
  printf 'log4cplus.rootLogger=INFO, FILE\n# the key of register 1: site-key-5\n' >"$etc/key.logconf"
  printf 'log4cplus.appender.SYS.ident=site-proxy-6\n' >"$etc/proxy.logconf"
  printf 'log4cplus.rootLogger=INFO\nSmtpPass = mark7\n' >"$etc/property.logconf"
  chmod 0644 "$etc"/*.logconf "$etc/env_vars.xml"

  move 1
  local held="(root's file, 0644) holds values the kit never shows, which group or others may read"
  local advice="every register user's kit reads it: take them out of it, then run the move again"
  said "$program: refused: $etc/key.logconf $held (the site's KeyPassword from $etc/env_vars.xml on line 2): $advice"
  said "$program: refused: $etc/proxy.logconf $held (the site's ProxyUserPass from $etc/tessik.xml on line 1): $advice"
  said "$program: refused: $etc/property.logconf $held (the setting SmtpPass on line 2): $advice"
  [ "$(grep -c "refused" <<<"$output")" = 3 ] || fail "not three refusals:
$output"
  ! grep -E 'logconf|site-|mark' <<<"$output" | grep -vqE '/(key|proxy|property)\.logconf ' ||
    fail "a line names the log settings or a value:
$output"
  for example in "${examples[@]}"; do
    cmp -s "$src/$example" "$etc/${example##*/}" || fail "${example##*/} changed"
    expect "$etc/${example##*/}" "root 644 regular file"
  done
  printf 'log4cplus.rootLogger=INFO, FILE\n' >"$etc/key.logconf"
  printf 'log4cplus.appender.SYS.ident=qor\n' >"$etc/proxy.logconf"
  printf 'log4cplus.rootLogger=INFO\n' >"$etc/property.logconf"
  move 0
  readable_marks 'site-|mark'
}

# A declaration that ends in ">", which the kit reads as one, and passwords
# that hold "?>": tessik's settings are closed, env_vars.xml keeps its
# declaration, and no password is left where others read it.
declaration_case() {
  site declaration
  local etc=$here/etc
  printf '<?xml version="1.0" encoding="UTF-8">\n<QOR>\n  <Init Terminal="1" KeyPassword="mark?>1"/>\n</QOR>\n' \
    >"$etc/tessik.xml"
  printf '<?xml version="1.0" encoding="windows-1251">\n<EnvVars Version="1.4" KeyPassword="mark?>2"/>\n' \
    >"$etc/env_vars.xml"
  chmod 0644 "$etc/tessik.xml" "$etc/env_vars.xml"

  move 0
  expect "$etc/tessik.xml" "root 600 regular file"
  said "$program: $etc/tessik.xml (root's file, 0644) holds values the kit never shows (the attribute KeyPassword on line 3): now 0600"
  [ "$(cat "$etc/env_vars.xml")" = '<?xml version="1.0" encoding="windows-1251">
<EnvVars Version="1.4"/>' ] || fail "env_vars.xml: $(cat "$etc/env_vars.xml")"
  readable_marks mark
}

# A password in a declaration, where the kit reads only version, encoding
# and standalone: env_vars.xml keeps the rest of its declaration, byte for
# byte, and tessik's settings are closed.
declared_case() {
  site declared
  local etc=$here/etc
  printf '<?xml version="1.0" KeyPassword="mark1"\tencoding="windows-1251" mark2 ?>\n<EnvVars Version="1.4"/>\n' \
    >"$etc/env_vars.xml"
  printf '<?xml version="1.0" KeyPassword="mark3"?>\n<QOR>\n  <Init Terminal="1"/>\n</QOR>\n' >"$etc/tessik.xml"
  chmod 0644 "$etc/tessik.xml" "$etc/env_vars.xml"

  move 0
  [ "$(cat "$etc/env_vars.xml")" = "$(printf '<?xml version="1.0"\tencoding="windows-1251" ?>\n<EnvVars Version="1.4"/>')" ] ||
    fail "env_vars.xml: $(cat "$etc/env_vars.xml")"
  said "$program: $etc/env_vars.xml: its declaration's KeyPassword, its declaration's text taken out: every register user's kit reads it (root's, 0644 now); the file as it was: $(echo "$etc"/env_vars.xml.older-*) (root's, 0600). Each program now sets its own: tessik in $etc/tessik.<user>.xml (the user's, 0600), a cash-register program with SetKeyFilePath, SetKeyPassword and SetProxyUserPassword"
  said "$program: $etc/tessik.xml (root's file, 0644) holds values the kit never shows (the attribute KeyPassword on line 1): now 0600"
  readable_marks mark
}

# A copy of env_vars.xml saved as UTF-16 with a byte order mark (Windows'
# "Unicode"), and one whose bytes are not the UTF-16 its mark says, each
# 0644: the first refused for the password it holds, the second as not
# read; each chmod, run as printed, closes its file.
utf16_case() {
  site utf16
  local etc=$here/etc commands=()
  {
    printf '\377\376'
    printf '<?xml version="1.0" encoding="UTF-16"?>\r\n<EnvVars Version="1.4" KeyPassword="mark"/>\r\n' |
      iconv -f UTF-8 -t UTF-16LE
  } >"$etc/env_vars (Unicode).xml"
  # A lone high surrogate after the mark.
  printf '\376\377\000<\330\000\000>' >"$etc/env_vars.xml.utf16"
  chmod 0644 "$etc"/*

  move 1
  refused_to_close "'$etc/env_vars (Unicode).xml' (root's file, 0644) holds values the kit never shows, which group or others may read (the attribute KeyPassword on line 2): no program of the kit reads it; to close it, then run the move again: " &&
    commands+=("$command")
  refused_to_close "$etc/env_vars.xml.utf16 (root's file, 0644): its byte order mark says UTF-16, which its text is not, not read: it may hold values the kit never shows, which group or others may read: no program of the kit reads it; to close it, then run the move again: " &&
    commands+=("$command")
  run_commands "${commands[@]}"
  move 0
  expect "$etc/env_vars (Unicode).xml" "root 600 regular file"
  expect "$etc/env_vars.xml.utf16" "root 600 regular file"
}

# Settings as text, one "Name=value" a line (a password's among them, and
# one in a comment), and a key's password file holding the password alone,
# each 0644: each refused for what it holds, never its value. A line's name
# is the one the kit's reader takes, a shell's export and blanks in it and
# all, and a line longer than that reader's buffer is read in its pieces.
text_case() {
  site text
  local etc=$here/etc commands=()
  {
    printf '# register 1\nKeyFilePath=/etc/qor/register1.p12\nTerminal = 1\nKeyPassword=mark1\n#ProxyUserPass=mark2\n'
    printf 'export QOR_KEY_PASS=mark3\nKey Password = mark4\nA=%s' "$(printf '%01021d' 0)"
    printf 'KeyPassword=mark5\n'
  } >"$etc/register1.txt"
  printf 'mark6' >"$etc/register1.pass"
  chmod 0644 "$etc"/*

  move 1
  local held="holds values the kit never shows, which group or others may read"
  refused_to_close "$etc/register1.pass (root's file, 0644) $held (the text of a password's file on line 1): no program of the kit reads it; to close it, then run the move again: " &&
    commands+=("$command")
  refused_to_close "$etc/register1.txt (root's file, 0644) $held (the setting KeyPassword on line 4; a comment on line 5 holds ProxyUserPass; the setting export QOR_KEY_PASS on line 6; the setting Key Password on line 7; the setting KeyPassword on line 8): no program of the kit reads it; to close it, then run the move again: " &&
    commands+=("$command")
  ! grep -q mark <<<"$output" || fail "a value is said:
$output"
  run_commands "${commands[@]}"
  move 0
  readable_marks mark
}

# Certificates by what they hold, whatever their names: a PEM certificate
# and a bundle of two give no line. A file is one of certificates only when
# it holds nothing else: a password beside a certificate (in tessik's
# settings, in a comment or CDATA section; in a password's file, before it)
# is read as any text is, and a file named as a key that holds a password
# is refused.
key_content_case() {
  site keys
  local etc=$here/etc commands=() certificate
  make_key "$here"
  cp "$here/key.crt" "$etc/register1.crt"
  certificate=$(cat "$here/key.crt")
  cat "$here/key.crt" "$here/key.crt" >"$etc/ca.pem"
  printf 'KeyPassword="mark"\n' >"$etc/register2.p12"
  printf '<QOR>\n<Init Terminal="1" KeyPassword="mark1"/>\n<!--\n%s\n-->\n</QOR>\n' "$certificate" \
    >"$etc/tessik.daemon.xml"
  printf '<QOR>\n<Init Terminal="2" KeyPassword="mark2"/>\n<Cert><![CDATA[\n%s\n]]></Cert>\n</QOR>\n' \
    "$certificate" >"$etc/tessik.nobody.xml"
  printf 'mark3\n%s\n' "$certificate" >"$etc/register3.pass"
  chmod 0644 "$etc"/*

  move 1
  local held="holds values the kit never shows, which group or others may read"
  refused_to_close "$etc/register2.p12 (root's file, 0644) $held (the attribute KeyPassword on line 1): no program of the kit reads it; to close it, then run the move again: " &&
    commands+=("$command")
  refused_to_close "$etc/register3.pass (root's file, 0644) $held (the text of a password's file on line 1): no program of the kit reads it; to close it, then run the move again: " &&
    commands+=("$command")
  [ "$(grep -c "refused" <<<"$output")" = 2 ] || fail "not two refusals:
$output"
  local name
  for name in daemon nobody; do
    said "$program: $etc/tessik.$name.xml (root's file, 0644) holds values the kit never shows (the attribute KeyPassword on line 2): now 0600"
  done
  run_commands "${commands[@]}"
  move 0
  expect "$etc/register1.crt" "root 644 regular file"
  expect "$etc/ca.pem" "root 644 regular file"
  readable_marks mark
}

# The CA file env_vars.xml's CertFilePath names, in the settings directory
# and outside it, as openssl writes it (Bag Attributes, subject= and
# issuer= lines: RFC 7468's explanatory text, which OpenSSL passes over):
# root's, 0644, the move ends with 0 and a register user reads it. Once
# others may write it (0666), the move refuses it, left as it is, with the
# chmod go-w that closes it to their writes, and no command that closes it
# to the register users; run as printed, the next move ends with 0. One
# that holds a private key beside its certificate is refused to have it
# taken out, with no command.
ca_file_case() {
  local place etc ca
  for place in settings outside; do
    site "ca-$place"
    etc=$here/etc
    ca=$etc/ca.pem
    if [ "$place" = outside ]; then
      install -d -m 0755 "$here/certs"
      ca=$here/certs/ca.pem
    fi
    make_key "$here"
    {
      printf 'Bag Attributes\n    friendlyName: Loyalty Test CA\n'
      openssl x509 -in "$here/key.crt" -subject -issuer
    } >"$ca"
    openssl verify -CAfile "$ca" "$here/key.crt" >/dev/null || fail "openssl does not read $ca"
    printf '<EnvVars Version="1.4" Terminal="1" CertFilePath="%s"/>\n' "$ca" >"$etc/env_vars.xml"
    chmod 0644 "$ca" "$etc/env_vars.xml"

    move 0
    as_nobody cat "$ca" >/dev/null || fail "nobody does not read $ca"
    chmod 0666 "$ca"
    move 1
    said "$program: refused: $ca (root's file, 0666): CertFilePath in $etc/env_vars.xml names it, which the kit trusts at every start, and group or others may write it: any of them could put a CA or key of their own there: left as it is; root reads it, closes it to their writes, then runs the move again: chmod go-w $ca"
    [ "$(grep -c "refused" <<<"$output")" = 1 ] || fail "not one refusal:
$output"
    expect "$ca" "root 666 regular file"
    run_commands "chmod go-w $ca"
    move 0
    expect "$ca" "root 644 regular file"
  done
  ca=$etc/ca.pem
  openssl x509 -in "$here/key.crt" >"$ca"
  local key_line=$(($(wc -l <"$ca") + 1))
  cat "$here/key.pem" >>"$ca"
  chmod 0644 "$ca"
  printf '<EnvVars Version="1.4" Terminal="1" CertFilePath="%s"/>\n' "$ca" >"$etc/env_vars.xml"
  move 1
  said "$program: refused: $ca (root's file, 0644) holds values the kit never shows, which group or others may read (a private key on line $key_line): CertFilePath in $etc/env_vars.xml names it for the kit to trust: take them out of it, then run the move again"
  expect "$ca" "root 644 regular file"
}

# A key pair below $1: key.pem, its unencrypted private key, key.crt, its
# certificate, and key.p12, both in PKCS#12 under a password.
make_key() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=register1 -days 1 \
    -keyout "$1/key.pem" -out "$1/key.crt" 2>/dev/null
  openssl pkcs12 -export -inkey "$1/key.pem" -in "$1/key.crt" -passout pass:secret -out "$1/key.p12"
}

# Deny by default: each file of the table, 0644 in the settings directory,
# holds something but what the kit reads as public settings (a value, a
# key, a text no program of the kit reads), whatever its name: each is
# refused by its line, exit 1, never its value, with the chmod that closes
# it; run as printed, the next move ends with 0 and nobody reads none of
# them. A directory others may open there is refused too, not walked.
shapes_case() {
  site shapes
  local etc=$here/etc commands=() rows=() name said make row
  make_key "$here"
  local held=" holds values the kit never shows, which group or others may read"
  local more=": group or others may read it, and it holds more than certificates (what else a file the kit does not read as its settings holds may be a key or a password)"
  # Each file's name, what its line says of it, and how it is made.
  while IFS='|' read -r name said make; do
    (cd "$here" && eval "$make") >"$etc/$name"
    chmod 0644 "$etc/$name"
    rows+=("$name|${said/held/$held}")
  done <<'TABLE'
daemon.pass.bak|more|printf 'mark1\n'
daemon.pass~|more|printf 'mark2\n'
daemon.pass.orig|more|printf 'mark3\n'
chain.pem|more|cat key.crt; echo mark4; cat key.crt
bundle.pem|more|printf 'subject=CN = register1\n'; cat key.crt
key.pem|held (a private key on line 1)|cat key.pem
backup.bin|held (a private key on line 1)|cat key.p12
notes.xml|more|printf '<Note Terminal="1"/>\n'
notes.txt|held (a comment on line 1 holds "(KeyPassword")|printf '# (KeyPassword=mark8)\n'
kit.logconf.orig|more|printf 'log4cplus.rootLogger=INFO\n'
empty|more|true
TABLE
  install -d -m 0755 "$etc/old"
  printf 'KeyPassword=mark5\n' >"$etc/old/register1.txt"
  # Every kit reads a .conf and a .logconf: passed while they hold no
  # password, refused to have one taken out, never closed.
  printf 'VAR=/var\n' >"$etc/qor.conf"
  printf 'VAR=/var\nKeyPassword=mark6\n' >"$etc/site.conf"
  chmod 0644 "$etc/qor.conf" "$etc/site.conf"

  move 1
  for row in "${rows[@]}"; do
    said=${row#*|}
    [ "$said" = more ] && said=$more
    refused_to_close "$(printf %s "$etc/${row%%|*}" | word) (root's file, 0644)$said: no program of the kit reads it; to close it, then run the move again: " &&
      commands+=("$command")
  done
  refused_to_close "$etc/old (root's directory, 0755): a directory group or others may open in the settings directory, which the move does not walk: no program of the kit reads it; to close it, then run the move again: " &&
    commands+=("$command")
  said "$program: refused: $etc/site.conf (root's file, 0644)$held (the setting KeyPassword on line 2): every register user's kit reads it: take them out of it, then run the move again"
  [ "$(grep -c "refused" <<<"$output")" = $((${#rows[@]} + 2)) ] || fail "not one refusal an entry:
$output"
  ! grep -qE 'mark|secret' <<<"$output" || fail "a value is said:
$output"
  run_commands "${commands[@]}"
  expect "$etc/site.conf" "root 644 regular file"
  printf 'VAR=/var\n' >"$etc/site.conf"
  move 0
  readable_marks 'mark|BEGIN'
  expect "$etc/qor.conf" "root 644 regular file"
  ! as_nobody cat "$etc/backup.bin" >/dev/null 2>&1 || fail "nobody reads backup.bin"
}

# env_vars.xml with one register user's key and passwords, and a value of
# a name tessik does not read, as root's first start and an older site left
# it: a move naming that user alone takes them out as one naming more does
# (root's, 0644, the file as it was kept for root); the values tessik
# reads go to the user's own tessik settings (root writes them, the
# user's, with its own group, 0600), made where there are none, else added
# to its Init where it lacks them, its own kept, every byte it held kept.
# A second move naming both users finds nothing to do.
one_user_case() {
  local settings
  for settings in none own; do
    site "one-$settings"
    local etc=$here/etc
    printf '<EnvVars Version="1.4" Terminal="1" KeyFilePath="/k1" KeyPassword="mark&amp;1" ProxyUserPass="mark2" NweGpkPin="mark3"/>\n' \
      >"$etc/env_vars.xml"
    chmod 0644 "$etc/env_vars.xml"
    local tool=$etc/tessik.daemon.xml own='<?xml version="1.0"?>
<!-- <Init KeyPassword="x"/> -->
<QOR>
  <Init Terminal="1"
        KeyPassword="own"/>
</QOR>'
    if [ "$settings" = own ]; then
      printf '%s\n' "$own" >"$tool"
      chown daemon:root "$tool"
      chmod 0600 "$tool"
    fi

    move 0 daemon=1/shop/1
    expect "$etc/env_vars.xml" "root 644 regular file"
    [ "$(as_nobody cat "$etc/env_vars.xml")" = '<EnvVars Version="1.4" Terminal="1"/>' ] ||
      fail "env_vars.xml: $(cat "$etc/env_vars.xml")"
    local copies=("$etc"/env_vars.xml.older-*)
    expect "${copies[0]}" "root 600 regular file"
    said "$program: $etc/env_vars.xml: KeyFilePath, KeyPassword, ProxyUserPass, NweGpkPin taken out: every register user's kit reads it (root's, 0644 now); the file as it was: ${copies[0]} (root's, 0600). Each program now sets its own: tessik in $etc/tessik.<user>.xml (the user's, 0600), a cash-register program with SetKeyFilePath, SetKeyPassword and SetProxyUserPassword"
    expect "$tool" "daemon 600 regular file"
    [ "$(stat -c %G "$tool")" = daemon ] || fail "$tool: group $(stat -c %G "$tool")"
    if [ "$settings" = none ]; then
      said "$program: $tool: made, daemon's, 0600, for its tessik: its Init holds KeyFilePath, KeyPassword, ProxyUserPass, taken out of env_vars.xml"
      [ "$(cat "$tool")" = '<QOR>
  <Init KeyFilePath="/k1" KeyPassword="mark&amp;1" ProxyUserPass="mark2"/>
</QOR>' ] || fail "$tool: $(cat "$tool")"
    else
      said "$program: $tool: KeyFilePath, ProxyUserPass, taken out of env_vars.xml, added to its Init: daemon's, 0600 now; its own KeyPassword kept, not those of ${copies[0]}"
      [ "$(cat "$tool")" = "${own/<Init Terminal/<Init KeyFilePath=\"/k1\" ProxyUserPass=\"mark2\" Terminal}" ] ||
        fail "$tool: $(cat "$tool")"
    fi
    move 0 daemon=1/shop/1 nobody=1/shop/2
    ! grep -qE 'env_vars|tessik' <<<"$output" || fail "a second move changed settings:
$output"
    readable_marks mark
  done
}

# An older site, where an earlier move handed env_vars.xml to its one
# register user (daemon's, 0600, whole) and kept its text for root: every
# move sets daemon's file aside whole by a rename, its inode, owner, mode
# and links as they were, and writes root's text, as the move kept it, at
# env_vars.xml (root's, 0644, the password out, to daemon's tessik settings
# on a move naming daemon alone). So whether daemon left it as it was or
# wrote in it (its own centre, echo, certificate and proxy), kept it
# private, opened it to all, or gave it a second name in a directory of its
# own: no other user's kit reads what daemon wrote, and no command the move
# prints changes daemon's file through a name. An aside others may read is
# refused as any such file is: by the chmod that closes it when it has one
# name, else by the command that finds its other names.
older_handover_case() {
  local state
  for state in unchanged 0600 0644 linked; do
    site "handed-$state"
    local etc=$here/etc text='<EnvVars Version="1.4" Terminal="1" KeyPassword="mark"/>' mode=0644 users
    printf '%s\n' "$text" >"$etc/env_vars.xml.older-20250101000000"
    chmod 0600 "$etc/env_vars.xml.older-20250101000000"
    printf '%s\n' "$text" >"$etc/env_vars.xml"
    chown daemon:daemon "$etc/env_vars.xml"
    chmod 0600 "$etc/env_vars.xml"
    users=daemon=1/shop/1
    if [ "$state" != unchanged ]; then
      as_daemon sh -c 'printf "%s\n" "$2" >"$1"' - "$etc/env_vars.xml" \
        '<EnvVars Version="1.4" Terminal="1" ConnectionString="https://daemon1/" EchoURL="https://daemon2/" CertFilePath="/daemon3" ProxyHost="daemon4" KeyPassword="mark"/>'
      users="daemon=1/shop/1 nobody=1/shop/2"
    fi
    case $state in unchanged | 0600) mode=0600 ;; esac
    as_daemon chmod "$mode" "$etc/env_vars.xml"
    if [ "$state" = linked ]; then
      install -d -o daemon -g daemon -m 0700 "$here/daemon-own"
      as_daemon ln "$etc/env_vars.xml" "$here/daemon-own/settings"
    fi
    local inode links
    inode=$(stat -c %i "$etc/env_vars.xml")
    links=$(stat -c %h "$etc/env_vars.xml")

    # shellcheck disable=SC2086
    output=$("$script" --settings "$etc" "$here/qor" $users 2>&1) || true
    local aside
    aside=$(stat -c '%i %n' "$etc"/env_vars.xml.older-* | sed -n "s|^$inode ||p")
    [ -n "$aside" ] || fail "$state: daemon's file is at no aside name:
$(ls -li "$etc")"
    [ "$(stat -c '%U:%G %a %h' "$aside" 2>&1)" = "daemon:daemon ${mode#0} $links" ] ||
      fail "$state: daemon's file changed: $(stat -c '%U:%G %a %h' "$aside" 2>&1)"
    said "$program: $etc/env_vars.xml (daemon's file, $mode): daemon's, not root's: every register user's kit would read what daemon wrote in it: set aside whole, as it was: $aside; written anew from root's text, as the move kept it: $etc/env_vars.xml.older-20250101000000"
    expect "$etc/env_vars.xml" "root 644 regular file"
    [ "$(cat "$etc/env_vars.xml")" = '<EnvVars Version="1.4" Terminal="1"/>' ] ||
      fail "$state: env_vars.xml: $(cat "$etc/env_vars.xml")"
    ! grep -E "(chown|chmod) [^ ]*${aside##*/}" <<<"$output" | grep -q "$program: refused" || [ "$links" = 1 ] ||
      fail "$state: a command changes daemon's file through a name with others:
$output"
    case $state in
      unchanged)
        said "$program: $etc/tessik.daemon.xml: made, daemon's, 0600, for its tessik: its Init holds KeyPassword, taken out of env_vars.xml"
        ;;
      0644)
        refused_to_close "$aside (daemon's file, 0644) holds values the kit never shows, which group or others may read (the attribute KeyPassword on line 1): no program of the kit reads it; to close it, then run the move again: " &&
          run_commands "$command"
        ;;
      linked)
        said "$program: refused: $aside (daemon's file, 0644) holds values the kit never shows, which group or others may read (the attribute KeyPassword on line 1): it has 1 other names, which keep its text: not changed through them; root finds them, then removes each or makes it 0600, then runs the move again: find \"\$(stat -c %m $aside)\" -xdev -inum $inode"
        as_daemon rm "$here/daemon-own/settings"
        run_commands "chmod go= $aside"
        ;;
    esac
    local read
    read=$(setpriv --reuid=www-data --regid=www-data --clear-groups cat "$etc/env_vars.xml")
    ! grep -qE 'daemon[0-9]|mark' <<<"$read" || fail "$state: www-data reads $read"
    move 0 daemon=1/shop/1 nobody=1/shop/2
    ! grep -q env_vars <<<"$output" || fail "$state: a second move changed env_vars.xml:
$output"
    expect "$etc/env_vars.xml" "root 644 regular file"
    readable_marks 'daemon[1-4]|mark'
  done
  # With no copy kept for root, daemon's file is set aside all the same,
  # and the move refuses to write what it has not got: root writes it.
  site handed-none
  local etc=$here/etc
  printf '<EnvVars Version="1.4" ConnectionString="https://daemon1/"/>\n' >"$etc/env_vars.xml"
  chown daemon:daemon "$etc/env_vars.xml"
  chmod 0600 "$etc/env_vars.xml"
  move 1
  said "$program: refused: $etc/env_vars.xml (daemon's file, 0600): daemon's, not root's: every register user's kit would read what daemon wrote in it: set aside whole, as it was: $(echo "$etc"/env_vars.xml.older-*); no copy the move kept for root holds root's text: root writes env_vars.xml anew, reading the aside for what the site needs, then runs the move again"
  [ ! -e "$etc/env_vars.xml" ] || fail "env_vars.xml: $(ls -l "$etc/env_vars.xml")"
}

# root's env_vars.xml that others may write (an older site's 0666): any
# user may have written what every kit would read, so the move refuses it,
# left as it is, with the command that closes it to their writes; run
# once root has read it, the next move takes the password out. A copy of
# it beside it, as open, is read with the ids of no user, never root's nor
# a register user's, and with no capability: as a trace of the move shows
# each reading's change of ids.
writable_case() {
  site writable
  local etc=$here/etc
  printf '<EnvVars Version="1.4" Terminal="1" KeyPassword="mark"/>\n' >"$etc/env_vars.xml"
  chmod 0666 "$etc/env_vars.xml"
  as_nobody sh -c 'echo "<!-- by nobody -->" >>"$1"' - "$etc/env_vars.xml"
  cp -p "$etc/env_vars.xml" "$etc/env_vars.xml.bak"

  traced_move 1 daemon=1/shop/1
  local ids
  ids=$(sed -nE 's/^[0-9]+ +setresuid(32)?\(([0-9]+), \2, \2\) += 0$/\2/p' "$work/trace" | sort -u)
  if [ "$(wc -w <<<"$ids")" != 1 ] || ! no_user_id "$ids" ||
    ! grep -qE "^[0-9]+ +setresgid(32)?\($ids, $ids, $ids\) += 0$" "$work/trace" ||
    [ "$(grep -c 'capset(.*{effective=0, permitted=0, inheritable=0}) = 0$' "$work/trace")" != "$(grep -c setresuid "$work/trace")" ]; then
    fail "env_vars.xml.bak was not read with the ids of no user alone, without capabilities:
$(cat "$work/trace")"
  fi
  said "$program: refused: $etc/env_vars.xml (root's file, 0666): group or others may write it: every register user's kit would read what they wrote in it: left as it is; root reads it, closes it to their writes, then runs the move again: chmod go-w $etc/env_vars.xml"
  refused_to_close "$etc/env_vars.xml.bak (root's file, 0666) holds values the kit never shows, which group or others may read (the attribute KeyPassword on line 1): no program of the kit reads it; to close it, then run the move again: "
  expect "$etc/env_vars.xml" "root 666 regular file"
  run_commands "chmod go-w $etc/env_vars.xml" "$command"
  move 0 daemon=1/shop/1
  expect "$etc/env_vars.xml" "root 644 regular file"
  readable_marks mark
}

# One-user and two-user moves in several orders, on a site whose
# env_vars.xml root's first start wrote with daemon's key and password:
# daemon, before each move, writes what it can (env_vars.xml, which it may
# not; its own tessik settings), and after each www-data's kit reads no
# value daemon wrote or holds in env_vars.xml, root's, 0644.
move_orders_case() {
  local order
  while read -r order; do
    site "order-${order// /-}"
    local etc=$here/etc step read
    printf '<EnvVars Version="1.4" Terminal="1" KeyFilePath="/daemon0" KeyPassword="mark"/>\n' >"$etc/env_vars.xml"
    chmod 0644 "$etc/env_vars.xml"
    for step in $order; do
      ! as_daemon sh -c 'printf "%s\n" "$2" >"$1"' - "$etc/env_vars.xml" \
        '<EnvVars ConnectionString="https://daemon1/" ProxyHost="daemon4"/>' 2>/dev/null ||
        fail "$order: daemon wrote env_vars.xml"
      if [ -e "$etc/tessik.daemon.xml" ]; then
        as_daemon sh -c 'printf "%s\n" "$2" >"$1"' - "$etc/tessik.daemon.xml" \
          '<QOR><Init ConnectionString="https://daemon1/" ProxyHost="daemon4" KeyPassword="mark"/></QOR>' ||
          fail "$order: daemon cannot write its own tessik settings"
      fi
      case $step in
        one) move 0 daemon=1/shop/1 ;;
        two) move 0 daemon=1/shop/1 www-data=1/shop/2 ;;
      esac
      expect "$etc/env_vars.xml" "root 644 regular file"
      read=$(setpriv --reuid=www-data --regid=www-data --clear-groups cat "$etc/env_vars.xml")
      ! grep -qE 'daemon[0-9]|mark' <<<"$read" || fail "$order: www-data reads $read"
    done
  done <<'ORDERS'
one two
two one
one one two
two one one
ORDERS
}

# A file whose name ends in a newline, which no command can name, sorted
# before one that holds a password others may read: each refused on its
# own, the second with the chmod that closes it.
newline_case() {
  site newline
  local etc=$here/etc
  printf 'KeyPassword=mark1\n' >"$etc/a.txt"$'\n'
  printf 'KeyPassword=mark2\n' >"$etc/b.txt"
  chmod 0644 "$etc"/*

  move 1
  said "$program: refused: '$etc/a.txt\\n': its name ends in a newline, which no command can name; rename it, then run the move again"
  refused_to_close "$etc/b.txt (root's file, 0644) holds values the kit never shows, which group or others may read (the setting KeyPassword on line 1): no program of the kit reads it; to close it, then run the move again: "
}

# daemon's process holding a write lease on its own file $1, as a program
# that keeps a file to itself may: every other open of it would wait. It
# leaves SIGIO at its default, so that it would end were it told to let go:
# the move looks for the lease first and never opens the file. It ends once
# stop_lease is called, or once this shell is gone (the end of its standard
# input, whose other end this shell holds).
to_lease=
hold_lease() {
  local ready=$work/leased go=$work/lease.go
  mkfifo -m 0600 "$ready" "$go"
  exec {to_lease}<>"$go"
  setpriv --reuid=daemon --regid=daemon --clear-groups /usr/bin/python3 -I -c '
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)
os.write(3, b"held\n")
os.close(3)
sys.stdin.read()
' "$1" 3>"$ready" <"$go" {to_lease}>&- >"$work/lease.out" 2>&1 &
  helpers+=($!)
  read -r -t 60 _ <"$ready" || fail "no lease held: $(cat "$work/lease.out")"
  rm -f "$ready" "$go"
}
stop_lease() {
  kill "${helpers[-1]}"
  wait "${helpers[-1]}" || true
  unset 'helpers[-1]'
  exec {to_lease}>&-
}

# A file the move cannot open (daemon's tessik settings, under its lease)
# is that file's refusal, with the command that closes it, and the move
# goes on: nobody's tessik settings after it are closed, and a copy others
# may read is refused; the lease gone, the next run closes daemon's too.
# (Each user reads its own file: the modes say who else may.)
lease_case() {
  site lease
  local etc=$here/etc
  printf '<QOR>\n<Init Terminal="1" KeyPassword="mark1"/>\n</QOR>\n' >"$etc/tessik.daemon.xml"
  printf '<QOR>\n<Init Terminal="2" KeyPassword="mark2"/>\n</QOR>\n' >"$etc/tessik.nobody.xml"
  printf 'KeyPassword=mark3\n' >"$etc/register2.txt"
  chmod 0644 "$etc"/*
  chown daemon:daemon "$etc/tessik.daemon.xml"
  chown nobody:nogroup "$etc/tessik.nobody.xml"
  hold_lease "$etc/tessik.daemon.xml"

  move 1
  # The lease's holder is named by its process, whose number varies.
  output=$(sed -E 's/in use by process [0-9]+ /in use by process N /' <<<"$output")
  said "$program: refused: $etc/tessik.daemon.xml (daemon's file, 0644): in use by process N (daemon), which holds a lease on it: an open would wait for it to let go, not read: it may hold a password group or others may read; to close it, then run the move again: chmod go= $etc/tessik.daemon.xml"
  said "$program: $etc/tessik.nobody.xml (nobody's file, 0644) holds values the kit never shows (the attribute KeyPassword on line 2): now 0600"
  refused_to_close "$etc/register2.txt (root's file, 0644) holds values the kit never shows, which group or others may read (the setting KeyPassword on line 1): no program of the kit reads it; to close it, then run the move again: "
  expect "$etc/tessik.daemon.xml" "daemon 644 regular file"
  expect "$etc/tessik.nobody.xml" "nobody 600 regular file"
  # Told to let go, the holder would have ended, its lease gone.
  grep -qE "^[0-9]+: LEASE +ACTIVE +WRITE +${helpers[-1]} " /proc/locks || fail "the lease was broken"
  stop_lease
  chmod go= "$etc/register2.txt"
  move 0
  expect "$etc/tessik.daemon.xml" "daemon 600 regular file"
}

# What every kit reads that another than root could have written: the
# install's tessik.logconf and qor.conf a register user owns (a
# SocketAppender, a VAR of its own), the CA file env_vars.xml names,
# another's; root's linqor.logconf, open to all. A register user's start
# refuses each (the kit's door, judged_settings_tool), no line giving a
# chown; the move sets aside whole, still its owner's, what another owns
# and puts root's own text at its name where it has it: the install's
# example of the .logconf, the VAR that gives the profile root; the CA file
# root writes anew. Root's open to all is refused with the chmod that closes
# it. Each command run as printed and the CA file written by root, the next
# move ends with 0, and a register user's start reads root's text at each
# name.
foreign_settings_case() {
  here=$work/foreign
  install -d -m 0755 "$here" "$here/etc" "$here/var" "$here/var/lib" "$here/var/lib/qor"
  local etc=$here/etc root=$here/var/lib/qor row kit aside commands=()
  printf 'log4cplus.rootLogger=INFO, FILE\n' >"$etc/linqor.logconf"
  chmod 0666 "$etc/linqor.logconf"
  printf 'log4cplus.rootLogger=INFO, S\nlog4cplus.appender.S=log4cplus::SocketAppender\n' >"$etc/tessik.logconf"
  printf 'VAR=/home/daemon\n' >"$etc/qor.conf"
  chown daemon:daemon "$etc/tessik.logconf" "$etc/qor.conf"
  chmod 0644 "$etc/tessik.logconf" "$etc/qor.conf"
  make_key "$here"
  openssl x509 -in "$here/key.crt" >"$etc/ca.pem"
  chown nobody:nogroup "$etc/ca.pem"
  chmod 0644 "$etc/ca.pem"
  printf '<EnvVars Version="1.4" Terminal="1" CertFilePath="%s"/>\n' "$etc/ca.pem" >"$etc/env_vars.xml"
  chmod 0644 "$etc/env_vars.xml"

  # A start refuses each, as the move does: what another owns with no
  # command, root's with the chmod.
  for row in tessik.logconf:shared:"администратор откладывает его целиком и ставит на его место текст root" \
    qor.conf:shared:"администратор откладывает его целиком и ставит на его место текст root" \
    ca.pem:ca:"администратор откладывает его целиком" \
    linqor.logconf:shared:"выполните: chmod go-w $etc/linqor.logconf"; do
    IFS=: read -r name kind words <<<"$row"
    kit=$(as_daemon "$judge" "$kind" "$etc/$name") && fail "daemon's start reads $name"
    grep -qF "$words" <<<"$kit" && ! grep -q chown <<<"$kit" || fail "daemon's start says of $name: $kit"
  done

  run_repair 1 --settings "$etc" "$root" daemon=1/shop/1 nobody=1/shop/2
  aside=("$etc"/qor.conf.older-*)
  said "$program: $etc/qor.conf (daemon's file, 0644): every user's kit reads it: it must be root's, and neither group nor others may write it; every user's kit, root's too, would read what daemon wrote in it: set aside whole, as it was: ${aside[0]}; written anew from root's text (root's, 0644): VAR=$here/var, which gives the profile root $root"
  expect "${aside[0]}" "daemon 644 regular file"
  [ "$(cat "${aside[0]}")" = "VAR=/home/daemon" ] || fail "qor.conf's aside: $(cat "${aside[0]}")"
  aside=("$etc"/tessik.logconf.older-*)
  said "$program: $etc/tessik.logconf (daemon's file, 0644): every user's kit reads it: it must be root's, and neither group nor others may write it; every user's kit, root's too, would read what daemon wrote in it: set aside whole, as it was: ${aside[0]}; written anew from root's text (root's, 0644): $examples/tessik.logconf"
  expect "${aside[0]}" "daemon 644 regular file"
  grep -q SocketAppender "${aside[0]}" || fail "tessik.logconf's aside: $(cat "${aside[0]}")"
  aside=("$etc"/ca.pem.older-*)
  said "$program: refused: $etc/ca.pem (nobody's file, 0644): CertFilePath in $etc/env_vars.xml names it, which the kit trusts at every start: every user's kit trusts the CA file, so it must be root's, and neither group nor others may write it; every user's kit would trust the CA nobody put in it: set aside whole, as it was: ${aside[0]}; root puts the centre's CA certificates there anew, root's, 0644, then runs the move again"
  expect "${aside[0]}" "nobody 644 regular file"
  [ ! -e "$etc/ca.pem" ] || fail "ca.pem: $(ls -l "$etc/ca.pem")"
  said "$program: refused: $etc/linqor.logconf (root's file, 0666): every user's kit reads it: it must be root's, and neither group nor others may write it; each start refuses it: left as it is; root reads what it holds, runs the command, then runs the move again: chmod go-w $etc/linqor.logconf"
  ! grep -q chown <<<"$output" || fail "a chown is printed:
$output"
  # The asides others may read are refused as any such file is.
  for name in qor.conf tessik.logconf; do
    aside=("$etc"/$name.older-*)
    refused_to_close "${aside[0]} (daemon's file, 0644): group or others may read it, and it holds more than certificates (what else a file the kit does not read as its settings holds may be a key or a password): no program of the kit reads it; to close it, then run the move again: " &&
      commands+=("$command")
  done
  [ "$(grep -c "refused" <<<"$output")" = 4 ] || fail "not four refusals:
$output"

  # Root's text at each name, and daemon's start reads it.
  expect "$etc/qor.conf" "root 644 regular file"
  expect "$etc/tessik.logconf" "root 644 regular file"
  [ "$(as_daemon "$judge" shared "$etc/qor.conf")" = "VAR=$here/var" ] ||
    fail "daemon's start reads in qor.conf: $(as_daemon "$judge" shared "$etc/qor.conf")"
  [ "$(as_daemon "$judge" shared "$etc/tessik.logconf")" = "$(cat "$src/tessik/tessik.logconf")" ] ||
    fail "daemon's start reads in tessik.logconf: $(as_daemon "$judge" shared "$etc/tessik.logconf")"
  run_commands "${commands[@]}" "chmod go-w $etc/linqor.logconf"
  openssl x509 -in "$here/key.crt" >"$etc/ca.pem"
  chmod 0644 "$etc/ca.pem"
  run_repair 0 --settings "$etc" "$root" daemon=1/shop/1 nobody=1/shop/2
  [ "$(as_daemon "$judge" ca "$etc/ca.pem")" = "$(cat "$etc/ca.pem")" ] ||
    fail "daemon's start reads in ca.pem: $(as_daemon "$judge" ca "$etc/ca.pem")"
  # A profile root no VAR gives (not VAR/lib/qor): root writes qor.conf.
  site foreign-var
  etc=$here/etc
  printf 'VAR=/home/daemon\n' >"$etc/qor.conf"
  chown daemon:daemon "$etc/qor.conf"
  chmod 0600 "$etc/qor.conf"
  move 1
  aside=("$etc"/qor.conf.older-*)
  said "$program: refused: $etc/qor.conf (daemon's file, 0600): every user's kit reads it: it must be root's, and neither group nor others may write it; every user's kit, root's too, would read what daemon wrote in it: set aside whole, as it was: ${aside[0]}; no VAR gives the profile root $here/qor (VAR/lib/qor): root writes it anew, reading the aside for what the site needs, then runs the move again"
  [ ! -e "$etc/qor.conf" ] || fail "qor.conf: $(ls -l "$etc/qor.conf")"
}

# A user's own settings (tessik.<user>.xml) are judged for that user, named
# by name or as uid:N (a user with no entry in the password file, as its
# kit names it): that user's own, 0600, pass the move and its start reads
# them; one another user owns is set aside whole, still that user's, for
# root to write anew as the README's step 6 does, the start and the move
# saying so, and no command makes it either user's.
user_settings_case() {
  site users
  local etc=$here/etc uid=23456 aside kit
  while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
  printf '<QOR>\n<Init Terminal="3"/>\n</QOR>\n' >"$etc/tessik.uid:$uid.xml"
  chown "$uid:$uid" "$etc/tessik.uid:$uid.xml"
  chmod 0600 "$etc/tessik.uid:$uid.xml"
  printf '<QOR>\n<Init Terminal="1"/>\n</QOR>\n' >"$etc/tessik.daemon.xml"
  chown nobody:nogroup "$etc/tessik.daemon.xml"
  chmod 0600 "$etc/tessik.daemon.xml"
  kit=$(setpriv --reuid="$uid" --regid="$uid" --clear-groups "$judge" user "$etc/tessik.uid:$uid.xml") ||
    fail "uid $uid's start does not read its own settings: $kit"
  kit=$(as_daemon "$judge" user "$etc/tessik.daemon.xml") && fail "daemon's start reads nobody's settings"
  grep -qF "он должен принадлежать root или пользователю daemon" <<<"$kit" &&
    grep -qF "администратор откладывает его целиком" <<<"$kit" && grep -qF "пишет заново, как шаг 6 README" <<<"$kit" &&
    ! grep -q "выполните" <<<"$kit" || fail "daemon's start says: $kit"

  move 1 daemon=1/shop/1 nobody=1/shop/2 "uid:$uid=1/shop/3"
  aside=("$etc"/tessik.daemon.xml.older-*)
  said "$program: refused: $etc/tessik.daemon.xml (nobody's file, 0600): it is daemon's settings: it must be root's or daemon's, and neither group nor others may write it; daemon's tessik would read what nobody wrote in it: set aside whole, as it was: ${aside[0]}; root writes it anew as the README's step 6 does, reading the aside for what the site needs, then runs the move again"
  [ "$(grep -c "refused" <<<"$output")" = 1 ] || fail "not one refusal:
$output"
  expect "${aside[0]}" "nobody 600 regular file"
  [ "$(stat -c '%u %a' "$etc/tessik.uid:$uid.xml")" = "$uid 600" ] ||
    fail "tessik.uid:$uid.xml: $(stat -c '%u %a' "$etc/tessik.uid:$uid.xml")"
  # Root writes daemon's anew, as steps 6 and 9 do.
  printf '<QOR>\n<Init Terminal="1"/>\n</QOR>\n' | install -m 0600 /dev/stdin "$etc/tessik.daemon.xml"
  chown daemon: "$etc/tessik.daemon.xml"
  move 0 daemon=1/shop/1 nobody=1/shop/2 "uid:$uid=1/shop/3"
  as_daemon "$judge" user "$etc/tessik.daemon.xml" >/dev/null || fail "daemon's start does not read root's"
}

# The CA and key files a user's own settings name (daemon's
# tessik.daemon.xml, a row each) are judged by the move as that user's
# start judges them: each line names the settings that name the file, and
# the move and the start give the same command or none. A CA file must be
# root's and closed to others' writes: root's open to a group's writes
# (any file of the system a user names) and nobody's get no command, the
# settings to name another. A key is daemon's or root's and closed to
# others: daemon's own open is closed with daemon's rights, its command run
# as printed letting the next move end with 0; nobody's is nobody's key;
# root's open gets no command. Each file stays as it was. A file of root's
# that daemon's settings name is root's to close all the same: what they
# say of it changes nothing root is told of it (a row's last field, a
# further refusal).
named_files_case() {
  site named
  local etc=$here/etc row name owner mode setting kind said_by_move said_by_kit also kit status refusals
  make_key "$here"
  local closes="left as it is; root reads it, closes it to group and others, then runs the move again"
  while IFS='|' read -r name owner mode setting kind said_by_move said_by_kit also; do
    local file=$etc/$name
    case $name in *.pem) openssl x509 -in "$here/key.crt" >"$file" ;; *) cp "$here/key.p12" "$file" ;; esac
    chown "$owner" "$file"
    chmod "$mode" "$file"
    printf '<QOR>\n<Init Terminal="1" %s="%s"/>\n</QOR>\n' "$setting" "$file" >"$etc/tessik.daemon.xml"
    chown daemon:daemon "$etc/tessik.daemon.xml"
    chmod 0600 "$etc/tessik.daemon.xml"
    local named="$file (${owner%%:*}'s file, ${mode}): $setting in $etc/tessik.daemon.xml names it, which daemon's kit trusts at every start"
    said_by_move=${said_by_move//NAMED/$named}
    said_by_move=${said_by_move//FILE/$file}
    said_by_move=${said_by_move//SETTING/$setting in $etc/tessik.daemon.xml}
    said_by_move=${said_by_move//CLOSES/$closes}
    said_by_move=${said_by_move//REPAIR/$script}
    said_by_kit=${said_by_kit//FILE/$file}
    said_by_kit=${said_by_kit//REPAIR/$script}
    also=${also//FILE/$file}

    move 1
    refusals=1
    [ -z "$said_by_move" ] || said "$program: refused: $said_by_move"
    [ -n "$said_by_move" ] || refusals=0
    if [ -n "$also" ]; then
      said "$program: refused: $also"
      refusals=$((refusals + 1))
    fi
    [ "$(grep -c "refused" <<<"$output")" = "$refusals" ] || fail "$name: not $refusals refusals:
$output"
    expect "$file" "${owner%%:*} ${mode#0} regular file"
    status=0
    kit=$(as_daemon "$judge" "$kind" "$file") || status=$?
    if [ "$said_by_kit" = reads ]; then
      [ "$status" = 0 ] || fail "$name: daemon's start does not read it: $kit"
    else
      [ "$status" = 1 ] && grep -qF "$said_by_kit" <<<"$kit" || fail "$name: daemon's start says: $kit"
      grep -q "выполните" <<<"$said_by_kit" || ! grep -q "выполните" <<<"$kit" ||
        fail "$name: daemon's start gives a command: $kit"
    fi
    if [[ $said_by_move == *": $script --as daemon "* ]]; then
      run_commands "$script --as daemon chmod go= $file"
      move 0
    fi
    rm -f "$file"
  done <<'TABLE'
ca.pem|root:root|0664|CertFilePath|users-ca|NAMED: group or others may write it: any of them could put a CA or key of their own there: left as it is; no command changes for a user's settings a file that is not that user's own: root names in them a CA file of root's that neither group nor others may write (SETTING), then runs the move again|укажите в настройках пользователя daemon файл сертификатов CA, принадлежащий root
theirs.pem|nobody:nogroup|0666|CertFilePath|users-ca|NAMED: a CA file must be root's, and neither group nor others may write it: left as it is; no command changes for a user's settings a file that is not that user's own: root names in them a CA file of root's that neither group nor others may write (SETTING), then runs the move again|укажите в настройках пользователя daemon файл сертификатов CA, принадлежащий root
daemon.p12|daemon:daemon|0660|KeyFilePath|users-key|NAMED, and group or others may write it: any of them could put a CA or key of their own there: CLOSES: REPAIR --as daemon chmod go= FILE|выполните: REPAIR --as daemon chmod go= FILE
daemon.p12|daemon:daemon|0644|KeyFilePath|users-key|NAMED, and group or others may read it: any of them could speak for the terminal with it: CLOSES: REPAIR --as daemon chmod go= FILE|reads
nobody.p12|nobody:nogroup|0600|KeyFilePath|users-key|NAMED: it is nobody's key: each user's settings name the key file issued to that user's own terminal: left as it is; root names daemon's own there, then runs the move again|это ключ пользователя nobody
system.p12|root:daemon|0664|KeyFilePath|users-key|NAMED: group or others may write it: any of them could put a CA or key of their own there: left as it is; no command changes for a user's settings a file of root's: root names in them the key file issued to daemon's terminal, daemon's or root's, that neither group nor others may open (SETTING), then runs the move again|укажите в настройках пользователя daemon файл ключа|FILE (root's file, 0664) holds values the kit never shows, which group or others may read (a private key on line 1): no program of the kit reads it; to close it, then run the move again: chmod go= FILE
roots.p12|root:root|0644|CertFilePath|users-ca||reads|FILE (root's file, 0644) holds values the kit never shows, which group or others may read (a private key on line 1): no program of the kit reads it; to close it, then run the move again: chmod go= FILE
TABLE
  # daemon's key, which env_vars.xml names as the CA file every kit trusts:
  # never set aside from under daemon, whose terminal speaks with it; root's
  # settings name another file.
  cp "$here/key.p12" "$etc/daemon.p12"
  chown daemon:daemon "$etc/daemon.p12"
  chmod 0600 "$etc/daemon.p12"
  printf '<QOR>\n<Init Terminal="1" KeyFilePath="%s"/>\n</QOR>\n' "$etc/daemon.p12" >"$etc/tessik.daemon.xml"
  printf '<EnvVars Version="1.4" CertFilePath="%s"/>\n' "$etc/daemon.p12" >"$etc/env_vars.xml"
  chmod 0644 "$etc/env_vars.xml"
  move 1
  said "$program: refused: $etc/daemon.p12 (daemon's file, 0600): CertFilePath in $etc/env_vars.xml names it, which the kit trusts at every start: every user's kit trusts the CA file, so it must be root's, and neither group nor others may write it; every user's kit would trust the CA daemon put in it: KeyFilePath in $etc/tessik.daemon.xml names it as a key too: left as it is; root names a CA file of root's there (CertFilePath in $etc/env_vars.xml), then runs the move again"
  [ "$(grep -c "refused" <<<"$output")" = 1 ] || fail "not one refusal:
$output"
  expect "$etc/daemon.p12" "daemon 600 regular file"
}

# qor.conf judged by the kit's own reading of its lines, pieces and all: a
# password the reader takes from the second piece of a long line is
# refused, though the line's first name is no password's; what a CR, a NUL
# or 1,012 blanks before it hide from the reader is no setting it takes.
config_pieces_case() {
  site pieces
  local etc=$here/etc
  {
    printf 'X=%s' "$(head -c 1021 /dev/zero | tr '\0' x)"
    printf 'KeyPassword=mark7\n'
    printf 'A=1\rKeyPassword=mark8\n'
    printf 'B=1\0KeyPassword=mark9\n'
    printf '%1012sProxyUserPass=markA\n' ''
  } >"$etc/qor.conf"
  chmod 0644 "$etc/qor.conf"

  move 1
  said "$program: refused: $etc/qor.conf (root's file, 0644) holds values the kit never shows, which group or others may read (the setting KeyPassword on line 1): every register user's kit reads it: take them out of it, then run the move again"
  [ "$(grep -c "refused" <<<"$output")" = 1 ] || fail "not one refusal:
$output"
  printf 'A=1\rKeyPassword=mark8\nB=1\0KeyPassword=mark9\n' >"$etc/qor.conf"
  move 0
}

a_case copies copies_case
a_case names names_case
a_case mistyped mistyped_case
a_case echo_password echo_password_case
a_case user_words user_words_case
a_case site_sources site_sources_case
a_case url_password url_password_case
a_case linked linked_case
a_case logconf_owner logconf_owner_case
a_case log_lines log_lines_case
a_case declaration declaration_case
a_case declared declared_case
a_case utf16 utf16_case
a_case text text_case
a_case key_content key_content_case
a_case ca_file ca_file_case
a_case shapes shapes_case
a_case one_user one_user_case
a_case older_handover older_handover_case
a_case writable writable_case
a_case move_orders move_orders_case
a_case foreign_settings foreign_settings_case
a_case user_settings user_settings_case
a_case named_files named_files_case
a_case config_pieces config_pieces_case
a_case newline newline_case
a_case lease lease_case
cases_end
