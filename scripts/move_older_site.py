#!/usr/bin/python3 -I
"""The kit's repair (installed as qor-repair), which also moves a site an
older kit left (directories 0777 and 1777, one shared "log" for every
user's programs, passwords in the shared settings) to the kit's layout. Run
as root, with the terminals' register programs stopped:

  qor-repair [--settings SETTINGS_DIR] PROFILE_ROOT TARGET...
  TARGET: USER=PARTNER/LOCATION/TERMINAL (a terminal and its user), or USER
          (only that user's log directory, PROFILE_ROOT/log/USER)
  qor-repair --settings /etc/qor /var/lib/qor register1=1/shop/1 register2=1/shop/2

Each argument may hold the escapes the kit prints names with (\\\\, \\n, \\r,
\\t, \\xNN): they are read back into the bytes they stand for.

- PROFILE_ROOT and each partner's and location's directory in it become
  root's, 0755; a missing one on a named terminal's way is made, and so is
  the terminal (its user's, 0700); a link or another entry at one of those
  names is set aside whole first.
- A terminal whose lock (this_profile_locked) a process holds is refused,
  that process named, and nothing in it changes.
- Each terminal named becomes its user's, 0700. Set aside whole (renamed,
  owner and mode kept) are: what stands at base, log, this_profile_locked
  and this_profile_locked.d and is another user's, a link, or not the kind
  the kit makes there (a lock file with other hard links too); every entry
  of another user's directly in base and log. Every other directory in it
  of root's or that user's is closed (0700), what root made in it (a
  directory, a regular file with one link) is handed to that user, and
  what else another user left there, or a run set aside, is named.
- The store (base/qor.db3 with its -journal, -wal and -shm) is set aside
  as a group under paired names (qor.db3.older-<date>, with -journal, -wal,
  -shm after it), so that SQLite reads every row on that name: when there
  is no qor.db3 beside its other files; when qor.db3 is not a regular file
  of root's or the user's, or any of the group has other hard links (then
  nothing is changed through them); when SQLite cannot read a checked copy
  of it whole (the kit then makes a fresh store). A file beside the store
  that is another user's or not a regular file is set aside alone, never
  played in. Otherwise a copy of the store and its journal or -wal is made
  in a directory of root's alone and checked (integrity_check): when any
  of the group is root's or open to group or others, that copy, the user's,
  0600, takes the store's name (no descriptor opened before reaches it) and
  the old group is set aside; else the copy is discarded. The copy is made
  only when the file system holds room for two.
- The shared "log" is renamed aside whole (log.older-<date>, then root's,
  0700), a fresh root's 0755 "log" takes its name. In it "log/root" and a
  "log/USER" for each user named are directories of their users', 0700
  (what else stands there is set aside whole and a new one made; root's is
  handed over), and into each go only the regular files with one link that
  user owns, from the top of the old "log" and from its "USER" directory
  when that is a real directory of the user's; each entry left in
  log.older-<date> is named, with why.
- With --settings: in SETTINGS_DIR, env_vars.xml, which every register
  user's kit reads, keeps only its declaration and the root element's attributes that the kit
  reads and shows (those of its table of known settings that are no
  password's or PIN's, but a KeyFilePath naming a file) and the empty ones
  of its passwords: every other attribute (ProxyPwd, NweGpkPin, KeyPasword)
  is taken out, name and all, with all else the kit does not read (comments,
  text, child elements); a copy of the file as it was is kept, root's, 0600,
  and it becomes root's, 0644; on a machine of one register user it is that
  user's, 0600, instead, and keeps them (the old file's other hard links,
  which keep its text, are a refusal, named); a .logconf naming the shared
  ${ProfilePath}log/ names ${UserLogPath} instead (its old text kept the
  same way); a tessik settings file that group or others may read is made
  0600 when it holds a value the kit never shows (one too large to read, or
  with other hard links, is refused with what closes it); any other file
  there that group or others may read and that holds one (a secret's
  attribute with a value or a password's element with text, in a comment
  too), key files and the .logconf and .conf files every kit reads aside,
  is refused, naming the file and what it holds by line, never the
  value, with "chmod go= FILE" for a copy no program reads. Without
  --settings, SETTINGS_DIR is not touched.

<date> is the date and time of the run (yyyymmddhhmmss); letters are added
to a name set aside when it is taken. Every move is said in a line naming
the old and the new name; names are printed as the kit prints them.

Exit status: 0 when everything was done, 1 when something was refused (each
refusal said on standard error with what puts it right, for a terminal the
command that repairs it once its cause is gone; the rest done) or it does
not run as root, 2 for wrong arguments or, with --settings, no table of the
kit's known settings. Nothing it would act on is passed over in silence:
what it leaves is named.

The older tree is open to every user, who may have planted links and
entries anywhere in it, and may hold descriptors of its directories opened
before the move. So nothing here follows a link, and nothing is acted on by
a path: every directory is opened from "/" name by name without following a
link, and closed to other users through its own descriptor before anything
inside it is looked at; what is inside is then judged and changed relative
to that descriptor, where no one but root can rename or make a name. No mode
or owner is changed through a name with other hard links: another's name
for it may be outside the site.
"""
import collections
import ctypes
import errno
import fcntl
import os
import pwd
import re
import secrets
import sqlite3
import stat
import string
import struct
import sys
import time
import xml.parsers.expat

PROGRAM = "qor-repair"
USAGE = """usage: qor-repair [--settings SETTINGS_DIR] PROFILE_ROOT TARGET...
  TARGET: USER=PARTNER/LOCATION/TERMINAL, or USER (only PROFILE_ROOT/log/USER)"""
# This program as it was run, for the command its refusals print.
SELF = os.path.abspath(__file__)
DIRECTORY = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC
# A FIFO or a device never blocks or takes a terminal: only regular files,
# judged first, are opened this way.
FILE = os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC
OPEN_TO_OTHERS = stat.S_IWGRP | stat.S_IWOTH
# The store and the files SQLite keeps beside it, in a terminal's "base":
# a journal or -wal it plays into the store, a -shm it makes anew.
STORE = "qor.db3"
PLAYED_IN = ("qor.db3-journal", "qor.db3-wal")
STORE_FILES = (STORE,) + PLAYED_IN + ("qor.db3-shm",)
# What a run set aside (the store's group under paired names), which the kit
# never uses: left as it is, named.
ASIDE = re.compile(r".+\.older-[0-9]{14}(-[a-z]{6})?(-journal|-wal|-shm)?", re.DOTALL)
# The kit's names in a terminal, and what it takes at each.
LOCK = "this_profile_locked"
KIT_ENTRIES = {"base": stat.S_ISDIR, "log": stat.S_ISDIR, LOCK: stat.S_ISREG, LOCK + ".d": stat.S_ISDIR}
# What every register user's kit reads must hold no one user's secrets: the
# key's path, and every value the kit never shows (is_secret).
PERSONAL_SETTINGS = ("KeyFilePath",)
# The settings the kit knows, from its one table (the kit shows no value of
# a name it does not know), read as the settings are moved: the move and the kit judge a name alike. Beside
# the sources, or where the kit installs its headers (sbin/qor-repair,
# include/qor/common; CMakeLists.txt keeps the two in this place).
KNOWN_SETTINGS_PLACES = tuple(os.path.normpath(os.path.join(os.path.dirname(SELF), *place, "secret_setting.h"))
                              for place in (("..", "common"), ("..", "include", "qor", "common")))
KNOWN_SETTINGS_SOURCE = next((place for place in KNOWN_SETTINGS_PLACES if os.path.exists(place)),
                             KNOWN_SETTINGS_PLACES[-1])
# Root's directories nest no deeper in a terminal the kit made; a deeper one
# is left to root rather than hold a descriptor a level.
DEPTH_LIMIT = 16
# Lines naming what is left, each list's first ones; the rest counted.
NAMED_LIMIT = 50
SETTINGS_FILE_LIMIT = 1 << 20
# struct flock (l_type, l_whence, l_start, l_len, l_pid) of a build with
# 64-bit file offsets, as Python is built.
FLOCK = "hhqqi"

refusals = 0


def printable(text):
    """text as the kit prints a name (PrintableName): a backslash doubled, a
    newline, carriage return and tab as \\n, \\r, \\t, other control
    characters as the \\xNN of their UTF-8 bytes, and each byte that is not
    part of well-formed UTF-8 as \\xNN: a name another user gave cannot break
    a line or drive the terminal it is read on."""
    shown = []
    for character in text:
        code = ord(character)
        if character in "\\\n\r\t":
            shown.append(repr(character)[1:-1])
        elif 0xDC80 <= code <= 0xDCFF:
            shown.append(f"\\x{code - 0xDC00:02x}")
        elif code < 0x20 or 0x7F <= code < 0xA0:
            shown.append("".join(f"\\x{byte:02x}" for byte in character.encode()))
        else:
            shown.append(character)
    return "".join(shown)


PLAIN_WORD = re.compile(r"[A-Za-z0-9/._+,:@%=-]+")


def repair_word(text):
    """The command word for text as the kit prints it (RepairWord): plain when
    no shell treats it specially, else its printable form in POSIX single
    quotes, which dash and bash read alike; this program reads the escapes
    back (decoded)."""
    if PLAIN_WORD.fullmatch(text) and not text.startswith("-"):
        return text
    return "'" + printable(text).replace("'", "'\\''") + "'"


def decoded(word):
    """An argument with the escapes of printable read back into its bytes."""
    def byte(match):
        if match.group(1):
            return bytes([int(match.group(1), 16)])
        if match.group(2):
            return {b"\\": b"\\", b"n": b"\n", b"r": b"\r", b"t": b"\t"}[match.group(2)]
        raise Refused(f"{word}: a backslash starts none of \\\\, \\n, \\r, \\t, \\xNN")
    return os.fsdecode(re.sub(rb"\\(?:x([0-9a-fA-F]{2})|([\\nrt])|)", byte, os.fsencode(word)))


def say(text):
    print(printable(f"{PROGRAM}: {text}"), flush=True)


def refuse(text, command=None, lead=", then run: "):
    """A refusal on standard error; with command (printed as it is: its words
    are printable), after lead, what root runs once text's cause is put right
    (for a terminal, the run that repairs it)."""
    global refusals
    refusals += 1
    line = printable(f"{PROGRAM}: refused: {text}")
    print(line + (lead + command if command else ""), file=sys.stderr, flush=True)


class Refused(Exception):
    """What the line of a refusal says."""


class Unreadable(Exception):
    """Why SQLite cannot read a copy of the store whole."""


def user_name(uid):
    try:
        return pwd.getpwuid(uid).pw_name
    except KeyError:
        return str(uid)


def kind(mode):
    for test, name in ((stat.S_ISDIR, "directory"), (stat.S_ISREG, "file"), (stat.S_ISLNK, "symbolic link"),
                       (stat.S_ISFIFO, "FIFO"), (stat.S_ISSOCK, "socket")):
        if test(mode):
            return name
    return "device"


def described(st):
    """Whose entry it is, of what kind and mode: "nobody's directory, 0777"."""
    return f"{user_name(st.st_uid)}'s {kind(st.st_mode)}, {stat.S_IMODE(st.st_mode):04o}"


def lstat_at(fd, name):
    return os.stat(name, dir_fd=fd, follow_symlinks=False)


def open_judged(fd, name, st, flags, path):
    """The entry at name in the directory open on fd, which st says what it is:
    opened without following a link, and the very one st was taken of."""
    opened = os.open(name, flags, dir_fd=fd)
    held = os.fstat(opened)
    if (held.st_dev, held.st_ino) != (st.st_dev, st.st_ino):
        os.close(opened)
        raise OSError(errno.ESTALE, "replaced while looked at", path)
    return opened


def close_directory(fd, mode):
    """Root's, mode: the owner first, as a change of owner may clear mode bits.
    A descriptor another user opened before gives nothing then: every name
    made, renamed or looked up through it is judged by the mode it has now."""
    os.fchown(fd, 0, 0)
    os.fchmod(fd, mode)


_libc = ctypes.CDLL(None, use_errno=True)
RENAME_NOREPLACE = 1


def rename_unless_taken(source_fd, source, target_fd, target):
    """Renames source to target, never over an entry: False when target is
    taken. Both directories are closed to other users."""
    if _libc.renameat2(source_fd, os.fsencode(source), target_fd, os.fsencode(target), RENAME_NOREPLACE) == 0:
        return True
    error = ctypes.get_errno()
    if error == errno.EEXIST:
        return False
    if error not in (errno.EINVAL, errno.ENOSYS):
        raise OSError(error, os.strerror(error), source)
    # A file system without the flag: in directories no one else may write,
    # a name free now stays free until the rename.
    try:
        lstat_at(target_fd, target)
        return False
    except FileNotFoundError:
        os.rename(source, target, src_dir_fd=source_fd, dst_dir_fd=target_fd)
        return True


def letters(count):
    return "".join(secrets.choice(string.ascii_lowercase) for _ in range(count))


def free_name(fd, name):
    """name, or name with letters added when an entry stands there: a name
    free in the directory open on fd, which only root (and the terminal's
    user, in its own) may change, so that it stays free until root uses it."""
    candidate = name
    while True:
        try:
            lstat_at(fd, candidate)
        except FileNotFoundError:
            return candidate
        candidate = f"{name}-{letters(6)}"


def set_aside(fd, name, aside):
    """The entry at name renamed, whole, to aside or, when that is taken, to
    a free name made from it: the name it now has."""
    while True:
        target = free_name(fd, aside)
        if rename_unless_taken(fd, name, fd, target):
            return target


def set_aside_said(fd, directory, name, st, why, stamp):
    """The entry at name (st) set aside whole in its directory, and said: the
    name it now has."""
    aside = set_aside(fd, name, f"{name}.older-{stamp}")
    say(f"{directory}/{name} ({described(st)}): {why}: set aside whole: {directory}/{aside}")
    return aside


def shell_word(text):
    """text as one word of a command root pastes (ln, chmod), read the same by
    dash and bash and printed as it stands (the kit's ShellWord): its
    repair_word when printable leaves it as it is, else the whole word made
    by printf from octal escapes ($'...' is bash's alone). A name ending in a
    newline, which command substitution would drop, has none: Refused."""
    if printable(text) == text:
        return repair_word(text)
    raw = os.fsencode(text)
    if raw.endswith(b"\n"):
        raise Refused(f"{printable(text)}: its name ends in a newline, which no command can name; rename it, then run again")
    plain = bytes(range(0x20, 0x7F)).replace(b"'", b"").replace(b"\\", b"").replace(b"%", b"")
    escaped = "".join(chr(byte) if byte in plain else f"\\{byte:03o}" for byte in raw)
    return f"\"$(printf -- '{escaped}')\""


def set_aside_command(fd, directory, name, stamp):
    """What root runs to set the entry at name aside whole: a link at a free
    name (ln never replaces one), then its name removed."""
    entry, aside = f"{directory}/{name}", f"{directory}/{free_name(fd, f'{name}.older-{stamp}')}"
    return f"ln -T {shell_word(entry)} {shell_word(aside)} && unlink {shell_word(entry)}"


def components(path):
    names = [name for name in path.split("/") if name not in ("", ".")]
    if ".." in names:
        raise Refused(f"{path}: give a path without ..")
    return names


def open_closed_path(path):
    """The directory at the absolute path, opened from "/" name by name without
    following a link: root's, and writable by no one else. Every directory on
    the way is root's, and one that others may write is sticky and holds the
    next one as root's, so that no one else can put another entry at a name
    of the path."""
    fd = os.open("/", DIRECTORY)
    try:
        st = os.fstat(fd)
        walked = ""
        for name in components(path):
            shown = walked or "/"
            if st.st_uid != 0 or (st.st_mode & OPEN_TO_OTHERS and not st.st_mode & stat.S_ISVTX):
                raise Refused(f"{shown}: it must be root's directory that group and others cannot write")
            walked += "/" + name
            try:
                below = os.open(name, DIRECTORY, dir_fd=fd)
            except OSError as error:
                reason = "not a directory (a link is not followed)" if error.errno in (errno.ELOOP, errno.ENOTDIR) \
                    else error.strerror
                raise Refused(f"{walked}: {reason}")
            os.close(fd)
            fd, st = below, os.fstat(below)
        if st.st_uid != 0 or st.st_mode & OPEN_TO_OTHERS:
            raise Refused(f"{walked or '/'}: it must be root's directory that group and others cannot write")
        return fd
    except BaseException:
        os.close(fd)
        raise


class Names:
    """Names a list of entries left, its first ones one a line, then a count."""

    def __init__(self, heading):
        self.heading = heading
        self.count = 0

    def add(self, text):
        self.count += 1
        if self.count <= NAMED_LIMIT:
            say(f"{self.heading}: {text}")

    def end(self, more):
        if self.count > NAMED_LIMIT:
            say(f"{self.heading}: {self.count - NAMED_LIMIT} more ({more})")


# A terminal named (names: partner, location, terminal), at path, and the
# run that repairs it alone (command).
Terminal = collections.namedtuple("Terminal", "user uid names path command")


def usage():
    print(USAGE, file=sys.stderr)
    sys.exit(2)


def parse(arguments):
    """The settings directory (or None), the profile root, the terminals and
    the users named, each once, and the run as given, for a refusal of no one
    terminal."""
    settings = None
    if arguments[:1] == ["--settings"] and len(arguments) > 1:
        settings, arguments = decoded(arguments[1]), arguments[2:]
    if len(arguments) < 2 or arguments[0].startswith("-"):
        usage()
    root, targets = decoded(arguments[0]), [decoded(target) for target in arguments[1:]]
    for path in (settings, root):
        if path is not None and not path.startswith("/"):
            raise Refused(f"{path}: give an absolute path")
    root = root.rstrip("/") or "/"
    terminals, users = [], []
    for target in targets:
        user, named, terminal = target.partition("=")
        try:
            uid = pwd.getpwnam(user).pw_uid
        except (KeyError, ValueError):
            raise Refused(f"{target}: no user {user}")
        if (user, uid) not in users:
            users.append((user, uid))
        if not named:
            continue
        names = terminal.split("/")
        if len(names) != 3 or any(name in ("", ".", "..") for name in names) or \
                names[0] == "log" or names[0].startswith("log.older-"):
            raise Refused(f"{target}: give USER=PARTNER/LOCATION/TERMINAL or USER")
        if any(names == other.names for other in terminals):
            raise Refused(f"{target}: terminal {terminal} named twice")
        terminals.append(Terminal(user, uid, names, "/".join([root] + names),
                                  " ".join(map(repair_word, (SELF, root, target)))))
    run = " ".join(map(repair_word, [SELF] + (["--settings", settings] if settings is not None else []) + [root] +
                       targets))
    return settings, root, terminals, users, run


def close_partners(root_fd, root):
    """Each partner's and location's directory root's, 0755, a level at a time
    from the top, each listed only once closed."""
    for partner in sorted(os.listdir(root_fd)):
        if partner == "log" or partner.startswith("log.older-"):
            continue
        partner_fd = open_directory_or_say(root_fd, partner, f"{root}/{partner}")
        if partner_fd is None:
            continue
        try:
            close_directory(partner_fd, 0o755)
            for location in sorted(os.listdir(partner_fd)):
                location_fd = open_directory_or_say(partner_fd, location, f"{root}/{partner}/{location}")
                if location_fd is not None:
                    close_directory(location_fd, 0o755)
                    os.close(location_fd)
        finally:
            os.close(partner_fd)


def open_directory_or_say(fd, name, path):
    try:
        return os.open(name, DIRECTORY, dir_fd=fd)
    except FileNotFoundError:
        return None
    except OSError as error:
        if error.errno not in (errno.ELOOP, errno.ENOTDIR):
            raise
    say(f"left as it is: {path} (not a directory)")
    return None


def open_terminal(root_fd, root, terminal, stamp):
    """The terminal's directory, walked to from the profile root through the
    partner's and location's directories (root's, 0755); each made where
    missing, after what else stands at its name (a link, a file) is set aside
    whole."""
    fd = os.dup(root_fd)
    try:
        for depth, name in enumerate(terminal.names):
            above = "/".join([root] + terminal.names[:depth])
            try:
                st = lstat_at(fd, name)
                if not stat.S_ISDIR(st.st_mode):
                    set_aside_said(fd, above, name, st, "not a directory, not followed", stamp)
                    raise FileNotFoundError
            except FileNotFoundError:
                os.mkdir(name, 0o700, dir_fd=fd)
                say(f"{above}/{name}: made")
            below = os.open(name, DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = below
            if depth < 2:
                close_directory(fd, 0o755)
        held, fd = fd, -1
        return held
    finally:
        if fd >= 0:
            os.close(fd)


def process_user(pid):
    """The effective user of process pid, by name."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("Uid:"):
                    return user_name(int(line.split()[2]))
    except OSError:
        pass
    return "its user unknown"


def take_lock(terminal_fd, terminal):
    """The terminal's lock, taken as the kit takes it (lockf) when
    this_profile_locked is the user's or root's regular file with one link:
    its descriptor, or None when there is none to take. Refused while a
    process holds it: a register program runs there."""
    try:
        st = lstat_at(terminal_fd, LOCK)
    except FileNotFoundError:
        return None
    if not is_kits(LOCK, st, terminal.uid):
        return None
    fd = open_judged(terminal_fd, LOCK, st, os.O_RDWR | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC,
                     f"{terminal.path}/{LOCK}")
    try:
        while True:
            try:
                fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return fd
            except OSError as error:
                if error.errno not in (errno.EACCES, errno.EAGAIN):
                    raise
            held = fcntl.fcntl(fd, fcntl.F_GETLK, struct.pack(FLOCK, fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0) + bytes(16))
            kind_held, _, _, _, pid = struct.unpack(FLOCK, held[:struct.calcsize(FLOCK)])
            if kind_held != fcntl.F_UNLCK:
                holder = f"process {pid} ({process_user(pid)})" if pid > 0 else "a process not named here"
                raise Refused(f"{terminal.path}/{LOCK} is in use by {holder}, nothing in {terminal.path} changed; "
                              f"stop it")
    except BaseException:
        os.close(fd)
        raise


def is_kits(name, st, uid):
    """Whether the entry at one of the kit's names in a terminal (st) is what
    the kit takes there: the user's or root's, of its kind, a file with one
    link."""
    return st.st_uid in (0, uid) and KIT_ENTRIES[name](st.st_mode) and \
        (stat.S_ISDIR(st.st_mode) or st.st_nlink == 1)


def unlike_kits(st, uid):
    """Why an entry at one of the kit's names is not what the kit takes."""
    if st.st_uid not in (0, uid):
        return "another user's"
    if stat.S_ISLNK(st.st_mode):
        return "a symbolic link, not followed"
    if stat.S_ISREG(st.st_mode) and st.st_nlink != 1:
        return f"{st.st_nlink} links: a hard link may be another's name for it"
    return "not of the kind the kit makes there"


def repair_terminal(root_fd, root, terminal, stamp):
    """The terminal made where missing, its lock taken, then closed (root's,
    0700) while what is in it is repaired and handed over; then its user's."""
    terminal_fd = open_terminal(root_fd, root, terminal, stamp)
    try:
        try:
            lock = take_lock(terminal_fd, terminal)
        except Refused as refusal:
            refuse(str(refusal), terminal.command)
            return
        try:
            close_directory(terminal_fd, 0o700)
            job = Job(terminal, stamp, os.fstat(terminal_fd).st_dev, Names(f"left as it is in {terminal.path}"))
            hand_over(terminal_fd, terminal.path, 0, job)
            job.left.end(f"ls -laR {terminal.path}")
            os.fchown(terminal_fd, terminal.uid, -1)
            say(f"{terminal.path}: {terminal.user}'s, 0700")
        finally:
            if lock is not None:
                os.close(lock)
    finally:
        os.close(terminal_fd)


# What a terminal's repair carries down its tree: the terminal, the run's
# date and time, its file system, and what is named as left.
Job = collections.namedtuple("Job", "terminal stamp device left")


def hand_over(fd, path, depth, job):
    """What is in the directory open on fd (closed already: root's or the
    user's, 0700), at path, depth levels below the terminal: set aside whole
    what stands at the kit's names in the terminal unlike what the kit takes
    there, and every entry of another user's directly in base and log; each
    other directory of root's or the user's closed, then walked, then root's
    handed over; root's regular files with one link handed over; the rest
    named in left. In the terminal's base, the store is judged first
    (move_store).

    Nothing here is acted on by a path: a name is judged and acted on relative
    to fd, in a directory no one but root may change, and a directory or file
    through the descriptor it was opened on.

    Root's files are handed over as the handover hands them over: what others
    could open before may still be open, and the kit's first start puts a new
    inode in its place before writing into it (a log others may read or write
    is set aside whole), so that nothing held from before sees what the kit
    writes. A root's file with more than one link stays root's: a hard link
    may be another's name for it."""
    terminal = job.terminal
    uid = terminal.uid
    kits = depth == 1 and path in (f"{terminal.path}/base", f"{terminal.path}/log")
    judged = move_store(fd, path, job) if path == f"{terminal.path}/base" else set()
    for name in sorted(os.listdir(fd)):
        if name in judged:
            continue
        entry = f"{path}/{name}"
        st = lstat_at(fd, name)
        if ASIDE.fullmatch(name):
            job.left.add(f"{entry} ({described(st)}): set aside by an earlier run; root looks at it, then removes it")
        elif depth == 0 and name in KIT_ENTRIES and not is_kits(name, st, uid):
            set_aside_said(fd, path, name, st, unlike_kits(st, uid), job.stamp)
        elif kits and st.st_uid not in (0, uid):
            set_aside_said(fd, path, name, st, "another user's, in the kit's directory", job.stamp)
        elif st.st_uid not in (0, uid):
            job.left.add(f"{entry} ({described(st)}): another user's; root looks at it, then removes or moves it")
        elif stat.S_ISDIR(st.st_mode):
            if st.st_dev != job.device:
                job.left.add(f"{entry} ({described(st)}): another file system, not entered")
            elif depth >= DEPTH_LIMIT:
                job.left.add(f"{entry} ({described(st)}): deeper than {DEPTH_LIMIT} levels, not entered")
            else:
                below = open_judged(fd, name, st, DIRECTORY, entry)
                try:
                    os.fchmod(below, 0o700)
                    hand_over(below, entry, depth + 1, job)
                    if st.st_uid == 0:
                        os.fchown(below, uid, -1)
                finally:
                    os.close(below)
        elif stat.S_ISREG(st.st_mode):
            if st.st_uid == 0 and st.st_nlink != 1:
                job.left.add(f"{entry} ({described(st)}, {st.st_nlink} links): root's; a hard link may be another's "
                             f"name for it")
            elif st.st_uid == 0:
                file_fd = open_judged(fd, name, st, FILE, entry)
                try:
                    os.fchown(file_fd, uid, -1)
                finally:
                    os.close(file_fd)
        elif st.st_uid == 0:
            job.left.add(f"{entry} ({described(st)}): root's")


def set_aside_store(base_fd, base, members, why, stamp):
    """The store's files members (their names and what lstat found) set aside
    together under paired names: a base name qor.db3.older-<stamp>[-letters]
    with every ending free, each file at it with its own ending, so that
    SQLite on the base name reads what they held together. Each move said;
    the names old and new."""
    while True:
        pair = f"{STORE}.older-{stamp}"
        while any(name_taken(base_fd, pair + name[len(STORE):]) for name in STORE_FILES):
            pair = f"{STORE}.older-{stamp}-{letters(6)}"
        moved = []
        for name in (name for name in STORE_FILES if name in members):
            if not rename_unless_taken(base_fd, name, base_fd, pair + name[len(STORE):]):
                break
            moved.append(name)
        else:
            for name in moved:
                say(f"{base}/{name} ({described(members[name])}): {why}: set aside whole: "
                    f"{base}/{pair}{name[len(STORE):]}")
            return set(members) | {pair + name[len(STORE):] for name in moved}
        # Taken meanwhile, by the only other one who may (the user): the
        # files go back, and another base name is sought.
        for name in moved:
            rename_unless_taken(base_fd, pair + name[len(STORE):], base_fd, name)


def name_taken(fd, name):
    try:
        lstat_at(fd, name)
        return True
    except FileNotFoundError:
        return False


def move_store(base_fd, base, job):
    """The store in the terminal's base, open on base_fd (closed already). What
    SQLite could not read as the user's own store, or would read with another
    user's file played in, is set aside (set_aside_store), never changed nor
    copied in: files beside no store; a store that is not a regular file of
    root's or the user's; the whole store when any of its files has other
    hard links (another's name for it may be outside the site, or another
    terminal's store); a file beside it that is another user's or not a
    regular file, alone. The user's or root's store is then copied with its
    journal or -wal, and the copy checked (copy_store): one SQLite cannot read
    whole is set aside, the kit then makes a fresh one; one that group or
    others could read or write, and may hold open from before, or root's, is
    replaced by the checked copy, the user's, 0600, that no descriptor opened
    before reaches, the old files set aside. The names judged here, which the
    handover leaves."""
    uid, stamp = job.terminal.uid, job.stamp
    found = {}
    for name in STORE_FILES:
        try:
            found[name] = lstat_at(base_fd, name)
        except FileNotFoundError:
            pass
    if not found:
        return set()
    if STORE not in found:
        return set_aside_store(base_fd, base, found, f"beside no {STORE}: never played into a new store", stamp)
    store = found[STORE]
    linked = [name for name, st in found.items() if stat.S_ISREG(st.st_mode) and st.st_nlink != 1]
    if store.st_uid not in (0, uid) or not stat.S_ISREG(store.st_mode) or linked:
        why = f"{linked[0]} has {found[linked[0]].st_nlink} names, nothing is changed through them" if linked \
            else "the store is another user's, never copied in" if store.st_uid not in (0, uid) \
            else "the store is not a regular file"
        return set_aside_store(base_fd, base, found, f"{why}: the store set aside whole, the kit makes its own", stamp)
    judged = set()
    strange = {name: st for name, st in found.items()
               if name != STORE and (st.st_uid not in (0, uid) or not stat.S_ISREG(st.st_mode))}
    if strange:
        judged = set_aside_store(base_fd, base, strange, "another user's or not a regular file: never played in",
                                 stamp)
        found = {name: st for name, st in found.items() if name not in strange}
    entry = f"{base}/{STORE}"
    try:
        copy, work = copy_store(base_fd, base, {name: found[name] for name in (STORE,) + PLAYED_IN if name in found})
    except Unreadable as reason:
        return judged | set_aside_store(base_fd, base, found, f"not a store SQLite can read whole ({reason}): the "
                                        f"kit makes a fresh store", stamp)
    except Refused as refusal:
        refuse(f"{entry} ({described(store)}): {refusal}", job.terminal.command)
        return judged | set(found)
    try:
        if not any(st.st_uid != uid or stat.S_IMODE(st.st_mode) & 0o077 for st in found.values()):
            return judged
        os.fchown(copy, uid, -1)
        os.fchmod(copy, 0o600)
        os.fsync(copy)
        judged |= set_aside_store(base_fd, base, found, "root's, or others could read or write it and may hold it "
                                  "open from before: a checked copy takes the store's name", stamp)
        if not rename_unless_taken(work[1], STORE, base_fd, STORE):
            raise OSError(errno.EEXIST, "made while the store was set aside", entry)
        os.fsync(base_fd)
        say(f"{entry}: now a checked copy of every row, {job.terminal.user}'s, 0600")
        return judged
    finally:
        os.close(copy)
        remove_work(base_fd, work)


def copy_store(base_fd, base, sources):
    """A copy of the store and the journal or -wal beside it, sources (their
    names and what lstat found), checked: a descriptor of the copy, made in a
    directory of root's alone in base, whose name and descriptor come with it.
    SQLite opens only the copy, where it plays the journal or -wal in, and
    the check (integrity_check) reads every page; the old files are only
    read, each up to the size it had as it was opened, and only when the
    file system holds room for two copies. Unreadable when SQLite cannot read
    the copy whole; Refused, with what puts it right, when the copy cannot
    be made; nothing of it is kept then."""
    opened = {}
    work = None
    done = False
    try:
        for name, st in sources.items():
            opened[name] = open_judged(base_fd, name, st, FILE, f"{base}/{name}")
        sizes = {name: os.fstat(fd).st_size for name, fd in opened.items()}
        # The copies, and the store's growth as the -wal goes into it.
        needed = 2 * sum(sizes.values())
        room = os.fstatvfs(base_fd)
        if needed > room.f_bavail * room.f_frsize:
            raise Refused(f"its copy needs {needed} bytes, the file system holds {room.f_bavail * room.f_frsize} "
                          f"free: nothing at the store's names changed; make room there")
        while work is None:
            name = f".qor-move-{letters(8)}"
            try:
                os.mkdir(name, 0o700, dir_fd=base_fd)
                work = (name, os.open(name, DIRECTORY, dir_fd=base_fd))
            except FileExistsError:
                pass
        for name, fd in opened.items():
            # An empty journal or -wal holds nothing to play in.
            if name == STORE or sizes[name]:
                copy_bytes(fd, sizes[name], work[1], name)
        check_copy(work[1])
        copy = os.open(STORE, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=work[1])
        done = True
        return copy, work
    except OSError as error:
        raise Refused(f"its copy was not made ({failure(error)}): nothing at the store's names changed; put that "
                      f"right")
    finally:
        if work is not None and not done:
            remove_work(base_fd, work)
        for fd in opened.values():
            os.close(fd)


def copy_bytes(source, size, work, name):
    target = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600, dir_fd=work)
    try:
        done = 0
        while done < size:
            chunk = os.pread(source, min(1 << 20, size - done), done)
            if not chunk:
                break
            view = memoryview(chunk)
            while view:
                view = view[os.write(target, view):]
            done += len(chunk)
    finally:
        os.close(target)


def check_copy(work):
    """SQLite opens the copy in work (through this process's descriptor of
    it), plays in what lies beside it, reads every page and writes the -wal
    into the store: afterwards the copy is one whole file."""
    try:
        connection = sqlite3.connect(f"file:/proc/self/fd/{work}/{STORE}?mode=rw", uri=True, isolation_level=None)
        try:
            found = [row[0] for row in connection.execute("PRAGMA integrity_check")]
            # A -wal goes into the store, and with a journal, leaves no file
            # beside it; the kit sets its own mode as it opens it.
            if found == ["ok"]:
                connection.execute("PRAGMA journal_mode=DELETE")
        finally:
            connection.close()
    except sqlite3.Error as error:
        found = [str(error)]
    beside = sorted(set(os.listdir(work)) - {STORE})
    if found == ["ok"] and beside:
        found = [f"its copy keeps {', '.join(beside)} beside it"]
    if found != ["ok"]:
        raise Unreadable("; ".join(found[:3]))


def remove_work(base_fd, work):
    """The directory copy_store made (its name and descriptor), with what is
    left of the copy in it: only copies, made and opened here alone."""
    name, fd = work
    try:
        for entry in os.listdir(fd):
            os.unlink(entry, dir_fd=fd)
    finally:
        os.close(fd)
    os.rmdir(name, dir_fd=base_fd)


def move_log(root_fd, root, users, stamp):
    """The shared log set aside whole, unless it is root's already and no one
    else may write it (a second run); a fresh one with a directory for root
    and each user; into those, each one's own files from the old one."""
    aside = None
    try:
        st = lstat_at(root_fd, "log")
    except FileNotFoundError:
        st = None
    if st is not None and (not stat.S_ISDIR(st.st_mode) or st.st_uid != 0 or st.st_mode & OPEN_TO_OTHERS):
        aside = set_aside(root_fd, "log", f"log.older-{stamp}")
        say(f"the older log is now {root}/{aside}")
    if st is None or aside is not None:
        os.mkdir("log", 0o700, dir_fd=root_fd)
    log_fd = os.open("log", DIRECTORY, dir_fd=root_fd)
    try:
        if st is None or aside is not None:
            close_directory(log_fd, 0o755)
        user_logs = {}
        everyone = list(dict.fromkeys([("root", 0)] + users))
        try:
            for user, uid in everyone:
                user_logs[user] = make_user_log(log_fd, f"{root}/log", user, uid, stamp)
            if aside is not None:
                move_older_log(root_fd, root, aside, everyone, user_logs)
        finally:
            for user_fd in user_logs.values():
                os.close(user_fd)
    finally:
        os.close(log_fd)


def make_user_log(log_fd, log, user, uid, stamp):
    """log/USER, a directory of the user's, 0700: what else stands there (a
    link, a file, another user's directory, which keeps its owner) set aside
    whole first, root's handed over, the user's own closed, a missing one
    made. Its descriptor."""
    path = f"{log}/{user}"
    made = False
    try:
        st = lstat_at(log_fd, user)
        if not stat.S_ISDIR(st.st_mode) or st.st_uid not in (0, uid):
            set_aside_said(log_fd, log, user, st, f"not {user}'s log directory", stamp)
            raise FileNotFoundError
    except FileNotFoundError:
        os.mkdir(user, 0o700, dir_fd=log_fd)
        st, made = lstat_at(log_fd, user), True
    fd = open_judged(log_fd, user, st, DIRECTORY, path)
    if st.st_uid != uid or stat.S_IMODE(st.st_mode) != 0o700:
        os.fchown(fd, uid, -1)
        os.fchmod(fd, 0o700)
        if not made:
            say(f"{path} ({described(st)}): now {user}'s, 0700")
    if made:
        say(f"{path}: made, {user}'s, 0700")
    return fd


def move_older_log(root_fd, root, aside, everyone, user_logs):
    """Into each user's log directory, only what the user could have made
    alone: a regular file of its own with one link (a hard link may be
    another's name for it), never over a name already taken; from the top of
    the older log, closed first, and from the user's own directory there,
    closed too."""
    path = f"{root}/{aside}"
    try:
        aside_fd = os.open(aside, DIRECTORY, dir_fd=root_fd)
    except OSError as error:
        if error.errno not in (errno.ELOOP, errno.ENOTDIR):
            raise
        say(f"{path}: {described(lstat_at(root_fd, aside))}, for root to look at")
        return
    own_directories = {}
    try:
        close_directory(aside_fd, 0o700)
        left = Names(f"left in {path}")
        for user, uid in everyone:
            sources = [(aside_fd, path)]
            try:
                st = lstat_at(aside_fd, user)
                if stat.S_ISDIR(st.st_mode) and st.st_uid == uid:
                    own_fd = open_judged(aside_fd, user, st, DIRECTORY, f"{path}/{user}")
                    close_directory(own_fd, 0o700)
                    own_directories[user] = own_fd
                    sources.append((own_fd, f"{path}/{user}"))
            except FileNotFoundError:
                pass
            moved = 0
            target = user_logs[user]
            for source_fd, source in sources:
                for name in sorted(os.listdir(source_fd)):
                    st = lstat_at(source_fd, name)
                    if stat.S_ISREG(st.st_mode) and st.st_uid == uid and st.st_nlink == 1:
                        if rename_unless_taken(source_fd, name, target, name):
                            moved += 1
            say(f"{root}/log/{user}: {moved} files moved in")
        named = dict(everyone)
        for source_fd, source in [(aside_fd, path)] + [(fd, f"{path}/{user}") for user, fd in own_directories.items()]:
            for name in sorted(os.listdir(source_fd)):
                left.add(f"{source}/{name} ({left_because(lstat_at(source_fd, name), named)})")
        left.end(f"ls -laR {path}")
        say(f"left in {path} for root to look at: {left.count} entries (ls -laR {path}); then: rm -r {path}")
    finally:
        for fd in own_directories.values():
            os.close(fd)
        os.close(aside_fd)


def left_because(st, named):
    """Why an entry of the older log is left: its kind, owner and mode, and
    what kept it out of its user's directory."""
    why = described(st)
    if stat.S_ISLNK(st.st_mode):
        return why + ": not followed"
    if not stat.S_ISREG(st.st_mode):
        return why
    if st.st_nlink != 1:
        return f"{why}, {st.st_nlink} links: a hard link may be another's name for it"
    if st.st_uid not in named.values():
        return why + ": its user is not named in the move"
    return why + ": its name is taken in its user's log directory"


def read_file(fd):
    chunks, size = [], 0
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            return b"".join(chunks)
        size += len(chunk)
        if size > SETTINGS_FILE_LIMIT:
            raise Refused(f"larger than {SETTINGS_FILE_LIMIT} bytes")
        chunks.append(chunk)


def write_new(settings_fd, name, data, uid, gid, mode):
    """A new file at name (none may stand there), of uid's, mode, holding data,
    flushed: made 0600 and root's, and given its owner and mode only once
    written."""
    fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600,
                 dir_fd=settings_fd)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
        os.fchown(fd, uid, gid)
        os.fchmod(fd, mode)
    except BaseException:
        os.unlink(name, dir_fd=settings_fd)
        raise
    finally:
        os.close(fd)


def replace(settings_fd, name, data, uid, gid, mode):
    """The file at name replaced whole by a new one: written under a name of
    its own, flushed, then renamed over it. Never readable by others but for
    what data holds."""
    temporary = "." + name + "." + "".join(secrets.choice(string.ascii_lowercase) for _ in range(8))
    write_new(settings_fd, temporary, data, uid, gid, mode)
    os.rename(temporary, name, src_dir_fd=settings_fd, dst_dir_fd=settings_fd)
    os.fsync(settings_fd)


def keep_copy(settings_fd, settings, name, data, stamp):
    """The file's text as it was, for root alone, at a free name: its path."""
    while True:
        copy = free_name(settings_fd, f"{name}.older-{stamp}")
        try:
            write_new(settings_fd, copy, data, 0, 0, 0o600)
            return f"{settings}/{copy}"
        except FileExistsError:
            pass


ENV_VARS = "env_vars.xml"
TOOL_SETTINGS = re.compile(r"tessik(\..+)?\.xml")
# Read by every register user's kit as properties (log4cplus's, the
# profile's VAR), not as settings of the kit's table: closing one to others
# stops theirs, and its comments name files as "<yymmdd>", no element.
READ_BY_EVERY_KIT = re.compile(r".*\.(logconf|conf)")
# A key file, and a key's password file: the kit names one others may read
# itself, and they hold no setting.
KEY_FILE = re.compile(r".*\.(p12|pfx|pem|pass)")
# Between the parts of an XML file only its whitespace (" \t\r\n") may stand.
XML_DECLARATION = re.compile(r"(\xef\xbb\xbf)?<\?xml[ \t\r\n].*?\?>[ \t\r\n]*", re.DOTALL)
TAG_NAME = re.compile(r"<[^ \t\r\n/>]+")
TAG_ATTRIBUTE = re.compile(r"""[ \t\r\n]+[^ \t\r\n=/>]+[ \t\r\n]*=[ \t\r\n]*("[^"]*"|'[^']*')""")
TAG_END = re.compile(r"([ \t\r\n]*)/?>")
# Where a value may stand in any file, parsed or not: an attribute (its
# name, then its value), an element's text (its name, then the text's first
# character, in a CDATA section or not), a comment.
ATTRIBUTE_ANYWHERE = re.compile(rb"""([^\s<>="'/!?]+)\s*=\s*(?:"([^"]*)(?:"|\Z)|'([^']*)(?:'|\Z))""")
ELEMENT_TEXT_ANYWHERE = re.compile(rb"<([^\s<>=\"'/!?]+)[^<>]*(?<!/)>\s*(?:<!\[CDATA\[)?([^\s<\]])")
COMMENT_ANYWHERE = re.compile(rb"<!--.*?(?:-->|\Z)", re.DOTALL)
# What a refusal lists of one file, the rest counted.
HELD_LIMIT = 5


class Document:
    """What the kit reads of a settings file, the attributes of its root
    element, and what else it holds that could hold a value."""

    def __init__(self, data):
        """Refused when data does not parse."""
        parser = xml.parsers.expat.ParserCreate()
        parser.ordered_attributes = True
        self.root, self.at, self.attributes, self.others = None, 0, [], set()

        def start(name, attributes):
            if self.root is None:
                self.root, self.at = name, parser.CurrentByteIndex
                self.attributes = list(zip(attributes[::2], attributes[1::2]))
            else:
                self.others.add("child elements")

        def text(characters):
            if characters.strip(" \t\r\n"):
                self.others.add("text")

        parser.StartElementHandler = start
        parser.CharacterDataHandler = text
        parser.CommentHandler = lambda _: self.others.add("comments")
        parser.StartCdataSectionHandler = lambda: self.others.add("CDATA sections")
        parser.ProcessingInstructionHandler = lambda *_: self.others.add("processing instructions")
        parser.StartDoctypeDeclHandler = lambda *_: self.others.add("document type")
        try:
            parser.Parse(data, True)
        except xml.parsers.expat.ExpatError as error:
            raise Refused(f"does not parse ({error})")
        if self.root is None:
            raise Refused("holds no element")


def root_element(data, document, taken):
    """data, which document is read from, with only its declaration and its
    root element's start tag, made an empty element, without the attributes
    whose places are in taken: every byte kept is as it was, so that the
    file keeps the declaration, encoding and layout the kit wrote it with.
    Refused when its bytes are not laid out as read."""
    refused = Refused("its attributes could not be taken out as they stand")
    # Latin-1 keeps one character a byte, whatever the file's encoding.
    text = data.decode("latin-1")
    declaration = XML_DECLARATION.match(text)
    name = TAG_NAME.match(text, document.at)
    if name is None:
        raise refused
    kept, at = [], name.end()
    for place in range(len(document.attributes)):
        attribute = TAG_ATTRIBUTE.match(text, at)
        if attribute is None:
            raise refused
        if place not in taken:
            kept.append(attribute.group(0))
        at = attribute.end()
    end = TAG_END.match(text, at)
    if end is None:
        raise refused
    line_end = "\r\n" if text.endswith("\r\n") else "\n" if text.endswith("\n") else ""
    result = (text[:declaration.end() if declaration else 0] + name.group(0) + "".join(kept) + end.group(1) + "/>" +
              line_end).encode("latin-1")
    try:
        written = Document(result)
    except Refused:
        raise refused
    if written.root != document.root or written.others or \
            written.attributes != [pair for place, pair in enumerate(document.attributes) if place not in taken]:
        raise refused
    return result


def known_settings():
    """The names of the kit's table of known settings (kKnownSettings)."""
    with open(KNOWN_SETTINGS_SOURCE, encoding="utf-8") as source:
        table = re.search(r"kKnownSettings\[\] = \{(.*?)\};", source.read(), re.DOTALL)
    names = re.findall(r'"([^"]+)"', table.group(1)) if table else []
    if not names:
        raise OSError(errno.ENOENT, "no table of known settings", KNOWN_SETTINGS_SOURCE)
    return frozenset(names)


def is_password_name(name):
    """A password's or a PIN's name, letter case aside: KeyPassword,
    ProxyUserPass, NweGpkPin."""
    return name.lower().endswith(("password", "pass", "pin"))


def is_secret(name, known):
    """The kit's rule (IsSecretSetting): a value is shown only for a setting
    of its table that is no password's or PIN's; a name it does not know may
    be anything, a program's own password or a mistyped one."""
    return name not in known or is_password_name(name)


def held_secrets(data, known):
    """What in data, parsed or not, holds a value the kit never shows: a
    secret's attribute with a value, anywhere, or a password's or PIN's
    element with text (another name in angle brackets is as likely a
    placeholder); in a comment, the comment. Each said by the line it starts on,
    never with its value, in the order they stand."""
    declaration = XML_DECLARATION.match(data.decode("latin-1"))
    skipped = declaration.end() if declaration else 0
    comments = [match.span() for match in COMMENT_ANYWHERE.finditer(data)]
    found = []
    for pattern, said, holds in (
            (ATTRIBUTE_ANYWHERE, "the attribute {name} on line {line}", lambda name: is_secret(name, known)),
            (ELEMENT_TEXT_ANYWHERE, "the text of the element {name} on line {line}", is_password_name)):
        for match in pattern.finditer(data, skipped):
            name = match.group(1).decode("utf-8", "surrogateescape")
            if not holds(name) or not b"".join(value or b"" for value in match.groups()[1:]):
                continue
            at, what = match.start(), said
            comment = next((start for start, end in comments if start <= at < end), None)
            if comment is not None:
                at, what = comment, "a comment on line {line} holds {name}"
            found.append((at, what.format(name=name, line=data.count(b"\n", 0, at) + 1)))
    listed = [text for _, text in sorted(found)]
    return listed[:HELD_LIMIT] + ([f"{len(listed) - HELD_LIMIT} more"] if len(listed) > HELD_LIMIT else [])


def other_names(path, st):
    """What a line says of a file with other hard links that keep what it
    holds (nothing is changed through them), and the command by which root
    finds them."""
    return f"has {st.st_nlink - 1} other names, which keep its text: not changed through them; root finds them, " \
           f"then removes each or makes it 0600", f"find \"$(stat -c %m {shell_word(path)})\" -xdev -inum {st.st_ino}"


def move_env_vars(settings_fd, settings, users, stamp, known):
    """env_vars.xml, which every register user's kit reads: root's, 0644,
    with only the root element's attributes the kit shows (but one user's
    key), the rest taken out, names and all; on a machine of one register
    user, that user's, 0600, whole. A new file either way: others may hold
    the old one open."""
    name, path = ENV_VARS, f"{settings}/{ENV_VARS}"
    try:
        st = lstat_at(settings_fd, name)
    except FileNotFoundError:
        say(f"no {path}: the first start writes it")
        return
    if not stat.S_ISREG(st.st_mode):
        refuse(f"{path}: {described(st)}, not followed: left as it is")
        return
    fd = open_judged(settings_fd, name, st, FILE, path)
    try:
        try:
            data = read_file(fd)
            document = Document(data)
        except Refused as refusal:
            refuse(f"{path}: {refusal}: left as it is")
            return
        # A value one user's, or one the kit never shows; and a name the kit
        # does not read, which each start names (an older move's emptied
        # KeyPasword).
        private = {place for place, (setting, value) in enumerate(document.attributes)
                   if value and (setting in PERSONAL_SETTINGS or is_secret(setting, known))}
        taken = private | {place for place, (setting, _) in enumerate(document.attributes) if setting not in known}
        others = [f"its {what}" for what in sorted(document.others)]

        def held(places):
            return ", ".join([document.attributes[place][0] for place in sorted(places)] + others)
        if st.st_uid != 0 and not stat.S_IMODE(st.st_mode) & 0o077:
            say(f"{path} ({described(st)}): only its user reads it: left as it is")
            return
        owners = {uid for _, uid in users}
        if (private or others) and len(owners) == 1:
            user, uid = users[0]
            replace(settings_fd, name, data, uid, pwd.getpwuid(uid).pw_gid, 0o600)
            say(f"{path}: holds {held(private)} of the one register user named: now {user}'s, 0600")
        elif taken or others:
            try:
                kept = root_element(data, document, taken)
            except Refused as refusal:
                refuse(f"{path}: {refusal}: left as it is")
                return
            copy = keep_copy(settings_fd, settings, name, data, stamp)
            replace(settings_fd, name, kept, 0, 0, 0o644)
            say(f"{path}: {held(taken)} taken out: every register user's kit reads it (root's, 0644 now); "
                f"the file as it was: {copy} (root's, 0600). Each program now sets its own: tessik in "
                f"{settings}/tessik.<user>.xml (the user's, 0600), a cash-register program with SetKeyFilePath, "
                f"SetKeyPassword and SetProxyUserPassword")
        elif st.st_uid != 0 or stat.S_IMODE(st.st_mode) != 0o644:
            replace(settings_fd, name, data, 0, 0, 0o644)
            say(f"{path}: root's, 0644 now, for every register user's kit to read")
        else:
            return
        # Another name of the old file keeps the old text; nothing is
        # changed through a name with others, which may be outside the site.
        if st.st_nlink > 1 and (private or others) and stat.S_IMODE(st.st_mode) & 0o077:
            said, command = other_names(path, st)
            refuse(f"{path}: the file as it was ({described(st)}) {said}", command, ": ")
    finally:
        os.close(fd)


def settings_files(settings_fd, settings, pattern):
    """The regular files whose names match; anything else there named, as it
    is not followed."""
    for name in sorted(os.listdir(settings_fd)):
        if pattern.fullmatch(name):
            st = lstat_at(settings_fd, name)
            if stat.S_ISREG(st.st_mode):
                yield name
            else:
                say(f"left as it is: {settings}/{name} ({described(st)}): not a regular file, not followed")


def move_logconfs(settings_fd, settings, stamp):
    """A .logconf naming the shared log of the older layout names each user's
    own instead; its old text kept for root."""
    older, newer = b"${ProfilePath}log/", b"${UserLogPath}"
    for name in settings_files(settings_fd, settings, re.compile(r"[^.].*\.logconf")):
        fd = os.open(name, FILE, dir_fd=settings_fd)
        try:
            st = os.fstat(fd)
            try:
                data = read_file(fd)
            except Refused as refusal:
                refuse(f"{settings}/{name}: {refusal}: left as it is")
                continue
            if older not in data:
                continue
            copy = keep_copy(settings_fd, settings, name, data, stamp)
            replace(settings_fd, name, data.replace(older, newer), 0, 0, stat.S_IMODE(st.st_mode) & 0o755)
            say(f"{settings}/{name}: ${{ProfilePath}}log/ is now ${{UserLogPath}} (each user's own log/<user>); "
                f"the file as it was: {copy} (root's, 0600)")
        finally:
            os.close(fd)


def close_tool_settings(settings_fd, settings, stamp, known):
    """tessik's settings files hold the key's password: one group or others
    may read that holds a value the kit never shows is closed to them, its
    owner kept. One too large to read, or with other hard links (another's
    name for it may be outside the site), is refused, and what puts it right
    said."""
    for name in settings_files(settings_fd, settings, TOOL_SETTINGS):
        path = f"{settings}/{name}"
        fd = os.open(name, FILE, dir_fd=settings_fd)
        try:
            st = os.fstat(fd)
            mode = stat.S_IMODE(st.st_mode)
            if not mode & 0o077:
                continue
            try:
                data = read_file(fd)
            except Refused as refusal:
                refuse(f"{path} ({described(st)}): {refusal}, not read: it may hold a password group or others may "
                       f"read; {close_words(st)}, then run again", close_command(settings_fd, settings, name, st, stamp),
                       ": ")
                continue
            held = held_secrets(data, known)
            if not held:
                continue
            if st.st_nlink != 1:
                refuse(f"{path} ({described(st)}) holds values the kit never shows ({'; '.join(held)}) and has "
                       f"{st.st_nlink} names: a hard link may be another's name for it: not changed; "
                       f"{close_words(st)}", close_command(settings_fd, settings, name, st, stamp), ": ")
                continue
            os.fchmod(fd, mode & 0o700)
            say(f"{path} ({described(st)}) holds values the kit never shows ({'; '.join(held)}): now "
                f"0{mode & 0o700:o}")
        finally:
            os.close(fd)


def close_words(st):
    """What close_command's command does, as a line says it before it."""
    return "to close it" if st.st_nlink == 1 else "to set it aside whole, then write it anew, 0600"


def close_command(settings_fd, settings, name, st, stamp):
    """What root runs to close a settings file to group and others: chmod,
    or for one with other hard links, setting it aside whole (then root
    writes tessik's settings anew)."""
    if st.st_nlink == 1:
        return f"chmod go= {shell_word(f'{settings}/{name}')}"
    return set_aside_command(settings_fd, settings, name, stamp)


def refuse_readable_secrets(settings_fd, settings, known):
    """Every other regular file there that group or others may read (a copy
    an editor or root left: env_vars.xml.bak, tessik.xml.orig), key files
    and the properties every kit reads aside, refused when it holds a value
    the kit never shows, with what it holds and what closes it: no program
    reads such a copy, so chmod; one with other hard links is not changed
    through them."""
    for name in sorted(os.listdir(settings_fd)):
        if name == ENV_VARS or TOOL_SETTINGS.fullmatch(name) or KEY_FILE.fullmatch(name) or \
                READ_BY_EVERY_KIT.fullmatch(name):
            continue
        st = lstat_at(settings_fd, name)
        if not stat.S_ISREG(st.st_mode) or not st.st_mode & (stat.S_IRGRP | stat.S_IROTH):
            continue
        path = f"{settings}/{name}"
        command = None
        if st.st_nlink != 1:
            advice, command = other_names(path, st)
            advice = "it " + advice
        else:
            advice, command = "no program of the kit reads it; to close it", f"chmod go= {shell_word(path)}"
        fd = open_judged(settings_fd, name, st, FILE, path)
        try:
            held = held_secrets(read_file(fd), known)
        except Refused as refusal:
            refuse(f"{path} ({described(st)}): {refusal}, not read: it may hold values the kit never shows, which "
                   f"group or others may read: {advice}", command, ": ")
            continue
        finally:
            os.close(fd)
        if held:
            refuse(f"{path} ({described(st)}) holds values the kit never shows, which group or others may read "
                   f"({'; '.join(held)}): {advice}", command, ": ")


def move_settings(settings, users, stamp, known):
    try:
        settings_fd = open_closed_path(settings)
    except Refused as refusal:
        refuse(f"{refusal}: nothing in it changed")
        return
    try:
        move_env_vars(settings_fd, settings, users, stamp, known)
        move_logconfs(settings_fd, settings, stamp)
        close_tool_settings(settings_fd, settings, stamp, known)
        refuse_readable_secrets(settings_fd, settings, known)
    except Refused as refusal:
        refuse(str(refusal))
    finally:
        os.close(settings_fd)


def main(arguments):
    os.umask(0o077)
    # Names are bytes, read and said as UTF-8, as the kit says them, whatever
    # the locale: one that is not UTF-8 runs the program again in UTF-8 mode.
    if sys.getfilesystemencoding() != "utf-8":
        os.execv(sys.executable, [sys.executable, "-I", "-X", "utf8", SELF] + list(map(os.fsencode, arguments)))
    sys.stdout.reconfigure(encoding="utf-8")
    sys.stderr.reconfigure(encoding="utf-8")
    try:
        settings, root, terminals, users, run = parse(arguments)
    except Refused as refusal:
        print(printable(f"{PROGRAM}: {refusal}"), file=sys.stderr)
        return 2
    known = None
    if settings is not None:
        try:
            known = known_settings()
        except OSError:
            print(printable(f"{PROGRAM}: the kit's table of known settings is neither at {KNOWN_SETTINGS_PLACES[0]} "
                            f"nor at {KNOWN_SETTINGS_PLACES[1]}: install the kit whole, or run this from its sources"),
                  file=sys.stderr)
            return 2
    if os.geteuid() != 0:
        print(f"{PROGRAM}: must run as root: {run}", file=sys.stderr)
        return 1
    # The clock read once: every name this run sets aside carries it.
    stamp = time.strftime("%Y%m%d%H%M%S")
    try:
        parent = root.rpartition("/")[0] or "/"
        parent_fd = open_closed_path(parent)
        try:
            root_fd = os.open(root.rpartition("/")[2], DIRECTORY, dir_fd=parent_fd)
        except OSError as error:
            raise Refused(f"{root}: not a directory (a link is not followed)" if error.errno in (
                errno.ELOOP, errno.ENOTDIR) else f"{root}: {error.strerror}")
        finally:
            os.close(parent_fd)
    except Refused as refusal:
        refuse(f"{refusal}: put that right", run)
        return 1
    try:
        close_directory(root_fd, 0o755)
        close_partners(root_fd, root)
        for terminal in terminals:
            # One terminal's failure stops neither the others nor the rest.
            try:
                repair_terminal(root_fd, root, terminal, stamp)
            except OSError as error:
                refuse(f"{terminal.path} for {terminal.user}: {failure(error)}: put that right", terminal.command)
        move_log(root_fd, root, users, stamp)
    except OSError as error:
        refuse(f"{failure(error)}: put that right", run)
    finally:
        os.close(root_fd)
    if settings is not None:
        try:
            move_settings(settings, users, stamp, known)
        except OSError as error:
            refuse(failure(error))
    return 1 if refusals else 0


def failure(error):
    return f"{error.filename}: {error.strerror}" if error.filename else error.strerror


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
