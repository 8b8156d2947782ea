#!/usr/bin/python3 -I
"""Moves a site an older kit left (directories 0777 and 1777, one shared "log"
for every user's programs, passwords in the shared settings) to the kit's
layout, as root, with every register program stopped:

  move-older-site.sh --settings SETTINGS_DIR PROFILE_ROOT USER=PARTNER/LOCATION/TERMINAL...
  move-older-site.sh --settings /etc/qor /var/lib/qor register1=1/shop/1 register2=1/shop/2

- PROFILE_ROOT and each partner's and location's directory in it become
  root's, 0755;
- each terminal named becomes its user's, 0700; every directory in it of
  root's or of that user's is closed (0700), what root made in it is handed
  to that user (a directory, a regular file with one link); a link or a
  non-directory at the terminal's partner, location or own name refuses that
  terminal and nothing behind it changes; what another user left inside stays
  theirs, named;
- a store others could read or write (base/qor.db3, or its -journal, -wal,
  -shm), which they may hold open, is replaced by a checked copy of every
  row, a new file of the terminal's user, 0600, that no descriptor opened
  before reaches; the old files are set aside whole (qor.db3.older-<date>
  and so on), named. One that SQLite cannot read whole, or any file at the
  store's names with other hard links, is refused with the command that sets
  it aside whole, and nothing at those names changes;
- the shared "log" is renamed aside whole (log.older-<date>, then root's,
  0700), a fresh root's 0755 "log" takes its name, with "log/root" and a
  "log/USER" for each user (0700, that user's), and into each go only the
  regular files with one link that user owns, from the top of the old "log"
  and from its "USER" directory when that is a real directory of the user's;
  each entry left in log.older-<date> is named, with why;
- in SETTINGS_DIR, env_vars.xml, which every register user's kit reads,
  keeps only its declaration and the root element's attributes that the kit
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
  attribute with a value or element with text, in a comment too), key files
  aside, is refused, naming the file and what it holds by line, never the
  value, with "chmod go= FILE" for a copy no program reads.

<date> is the date and time of the run (yyyymmddhhmmss); letters are added
to a name set aside when it is taken.

Exit status: 0 when everything was done, 1 when something was refused (each
refusal said on standard error, the rest done), 2 for wrong arguments.
Nothing it would act on is passed over in silence: what it leaves is named.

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
import ctypes
import errno
import os
import pwd
import re
import secrets
import shlex
import sqlite3
import stat
import string
import sys
import time
import xml.parsers.expat

PROGRAM = "move-older-site.sh"
USAGE = "usage: move-older-site.sh --settings SETTINGS_DIR PROFILE_ROOT USER=PARTNER/LOCATION/TERMINAL..."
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
# What a run set aside of the store's files, for root to look at.
STORE_ASIDE = re.compile(r"qor\.db3(-journal|-wal|-shm)?\.older-.+")
# What every register user's kit reads must hold no one user's secrets: the
# key's path, and every value the kit never shows (is_secret).
PERSONAL_SETTINGS = ("KeyFilePath",)
# The settings the kit knows, from its one table (the kit shows no value of
# a name it does not know), read as the script starts: the move and the kit
# judge a name alike.
KNOWN_SETTINGS_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common",
                                     "secret_setting.h")
# Root's directories nest no deeper in a terminal the kit made; a deeper one
# is left to root rather than hold a descriptor a level.
DEPTH_LIMIT = 16
# Lines naming what is left, each list's first ones; the rest counted.
NAMED_LIMIT = 50
SETTINGS_FILE_LIMIT = 1 << 20

refusals = 0


def printable(text):
    """text with its control characters escaped (a backslash doubled, a
    newline as \\n, others as the \\xNN of their UTF-8 bytes) and each byte
    that is not part of well-formed UTF-8 as \\xNN: a name another user gave
    cannot break a line or drive the terminal it is read on."""
    shown = []
    for character in text:
        code = ord(character)
        if character == "\\":
            shown.append("\\\\")
        elif character == "\n":
            shown.append("\\n")
        elif 0xDC80 <= code <= 0xDCFF:
            shown.append(f"\\x{code - 0xDC00:02x}")
        elif code < 0x20 or 0x7F <= code < 0xA0:
            shown.append("".join(f"\\x{byte:02x}" for byte in character.encode()))
        else:
            shown.append(character)
    return "".join(shown)


def say(text):
    print(printable(f"{PROGRAM}: {text}"), flush=True)


def refuse(text):
    global refusals
    refusals += 1
    print(printable(f"{PROGRAM}: refused: {text}"), file=sys.stderr, flush=True)


class Refused(Exception):
    """What the line of a refusal says."""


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


def shell_word(text):
    return shlex.quote(text)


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


def parse(arguments):
    settings = None
    if arguments[:1] == ["--settings"] and len(arguments) > 1:
        settings, arguments = arguments[1], arguments[2:]
    if settings is None or len(arguments) < 2:
        print(USAGE, file=sys.stderr)
        sys.exit(2)
    root, pairs = arguments[0], arguments[1:]
    for path in (settings, root):
        if not path.startswith("/"):
            raise Refused(f"{path}: give an absolute path")
    terminals = []
    for pair in pairs:
        user, _, terminal = pair.partition("=")
        try:
            uid = pwd.getpwnam(user).pw_uid
        except KeyError:
            raise Refused(f"{pair}: no user {user}")
        names = terminal.split("/")
        if len(names) != 3 or any(name in ("", ".", "..") for name in names) or \
                names[0] == "log" or names[0].startswith("log.older-"):
            raise Refused(f"{pair}: give USER=PARTNER/LOCATION/TERMINAL")
        if any(names == other[2] for other in terminals):
            raise Refused(f"{pair}: terminal {terminal} named twice")
        terminals.append((user, uid, names))
    return settings, root.rstrip("/") or "/", terminals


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


def open_terminal(root_fd, root, user, names):
    """The terminal's directory, walked to from the profile root through the
    partner's and location's directories, closed already; None, said, when
    there is none or a link or another entry stands on the way."""
    path = "/".join([root] + names)
    fd = os.dup(root_fd)
    try:
        for depth, name in enumerate(names):
            entry = "/".join([root] + names[:depth + 1])
            try:
                st = lstat_at(fd, name)
            except FileNotFoundError:
                say(f"no terminal directory {path}: nothing handed to {user} there")
                return None
            if not stat.S_ISDIR(st.st_mode):
                refuse(f"{path} for {user}: {entry} is a {kind(st.st_mode)} ({user_name(st.st_uid)}'s), "
                       f"not followed: nothing there changed; look at it, remove it and run again")
                return None
            below = os.open(name, DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = below
            st = os.fstat(fd)
            if depth < 2 and (st.st_uid != 0 or st.st_mode & OPEN_TO_OTHERS):
                raise OSError(errno.EPERM, "not closed to other users", entry)
        held, fd = fd, -1
        return held
    finally:
        if fd >= 0:
            os.close(fd)


def hand_over_terminal(terminal_fd, path, user, uid, stamp):
    """The terminal root's, 0700, while what is in it is handed over; then its
    user's."""
    close_directory(terminal_fd, 0o700)
    left = Names(f"left as it is in {path}")
    hand_over(terminal_fd, path, uid, stamp, os.fstat(terminal_fd).st_dev, 0, left)
    left.end(f"ls -laR {path}")
    os.fchown(terminal_fd, uid, -1)
    say(f"{path}: {user}'s, 0700")


def hand_over(fd, path, uid, stamp, device, depth, left):
    """What is in the directory open on fd (closed already: root's or the
    user's, 0700), at path, depth levels below the terminal: each directory of
    root's or the user's closed, then walked, then root's handed over; root's
    regular files with one link handed over; the rest named in left. In the
    terminal's base, the store is judged first (move_store).

    Nothing here is acted on by a path: a name is judged and acted on relative
    to fd, in a directory no one but root may change, and a directory or file
    through the descriptor it was opened on.

    Root's files are handed over as the handover hands them over: what others
    could open before may still be open, and the kit's first start puts a new
    inode in its place before writing into it (a log others may read or write
    is set aside whole), so that nothing held from before sees what the kit
    writes. The lock file is narrowed in place: it holds nothing. A root's
    file with more than one link stays root's: a hard link may be another's
    name for it."""
    judged = move_store(fd, path, uid, stamp) if depth == 1 and path.endswith("/base") else set()
    for name in sorted(os.listdir(fd)):
        if name in judged:
            continue
        entry = f"{path}/{name}"
        st = lstat_at(fd, name)
        if st.st_uid not in (0, uid):
            # Another user's: the kit's first start judges what stands at its
            # own names, with the command that puts it right.
            left.add(f"{entry} ({described(st)}): another user's; root looks at it, then removes or moves it")
        elif depth == 1 and path.endswith("/base") and STORE_ASIDE.fullmatch(name) and st.st_uid == 0:
            left.add(f"{entry} ({described(st)}): the store's, set aside by an earlier run; root looks at it, "
                     f"then removes it")
        elif stat.S_ISDIR(st.st_mode):
            if st.st_dev != device:
                left.add(f"{entry} ({described(st)}): another file system, not entered")
            elif depth >= DEPTH_LIMIT:
                left.add(f"{entry} ({described(st)}): deeper than {DEPTH_LIMIT} levels, not entered")
            else:
                below = open_judged(fd, name, st, DIRECTORY, entry)
                try:
                    os.fchmod(below, 0o700)
                    hand_over(below, entry, uid, stamp, device, depth + 1, left)
                    if st.st_uid == 0:
                        os.fchown(below, uid, -1)
                finally:
                    os.close(below)
        elif stat.S_ISREG(st.st_mode):
            if st.st_uid == 0 and st.st_nlink != 1:
                left.add(f"{entry} ({described(st)}, {st.st_nlink} links): root's; a hard link may be another's "
                         f"name for it")
            elif st.st_uid == 0:
                file_fd = open_judged(fd, name, st, FILE, entry)
                try:
                    os.fchown(file_fd, uid, -1)
                finally:
                    os.close(file_fd)
        elif st.st_uid == 0:
            left.add(f"{entry} ({described(st)}): root's")


def move_store(base_fd, base, uid, stamp):
    """The store in the terminal's base, open on base_fd (closed already),
    when group or others could read or write it or a file beside it: they
    may hold it open from before, and no change of mode takes a descriptor
    away. So it is replaced, here, with every register program stopped, by
    a checked copy of every row (copy_store), a new file of the user's, 0600,
    that no descriptor opened before reaches; the old files are set aside
    whole, never opened by SQLite nor changed, and named. Without a store of
    root's or the user's to play them into, the files beside it that others
    could write are set aside alone.

    A file at the store's names with other hard links is neither copied nor
    changed: another's name for it may be outside the site, or another
    terminal's store. The line says how many names it has and how root sets
    it aside whole, after which the kit makes its own; the store is left as
    it is until then. The names judged here, which the handover leaves."""
    found = {}
    for name in STORE_FILES:
        try:
            found[name] = lstat_at(base_fd, name)
        except FileNotFoundError:
            pass
    linked = [name for name, st in found.items() if stat.S_ISREG(st.st_mode) and st.st_nlink != 1]
    for name in linked:
        st = found[name]
        refuse(f"{base}/{name} ({described(st)}) has {st.st_nlink} names: a hard link may be another's name for it "
               f"(outside the site, or another terminal's store): not copied, and nothing at the store's names "
               f"changed; to set it aside whole, after which the kit makes its own: "
               f"{set_aside_command(base_fd, base, name, stamp)}")
    if linked:
        return set(found)
    ours = {name: st for name, st in found.items() if st.st_uid in (0, uid) and stat.S_ISREG(st.st_mode)}
    if not any(stat.S_IMODE(st.st_mode) & 0o077 for st in ours.values()):
        return set()
    if STORE not in ours:
        judged = set()
        for name, st in ours.items():
            if stat.S_IMODE(st.st_mode) & 0o077:
                aside = set_aside(base_fd, name, f"{name}.older-{stamp}")
                say(f"{base}/{name} ({described(st)}): others could read or write it, and no store of root's or "
                    f"{user_name(uid)}'s stands beside it to play it into: set aside whole: {base}/{aside}")
                judged |= {name, aside}
        return judged
    entry = f"{base}/{STORE}"
    try:
        copy, work = copy_store(base_fd, base, {name: ours[name] for name in (STORE,) + PLAYED_IN if name in ours},
                                stamp)
    except Refused as refusal:
        refuse(f"{entry} ({described(found[STORE])}): {refusal}")
        return set(found)
    try:
        os.fchown(copy, uid, -1)
        os.fchmod(copy, 0o600)
        os.fsync(copy)
        aside = set_aside(base_fd, STORE, f"{STORE}.older-{stamp}")
        judged = {STORE, aside}
        if not rename_unless_taken(work[1], STORE, base_fd, STORE):
            # Made meanwhile, by the only other one who may (the user): the
            # old store goes back, and the copy with the rest.
            rename_unless_taken(base_fd, aside, base_fd, STORE)
            raise OSError(errno.EEXIST, "made while the store was set aside", entry)
        os.fsync(base_fd)
        say(f"{entry} ({described(found[STORE])}): others could read or write the store or a file beside it, and "
            f"may hold it open from before: now a checked copy of every row, {user_name(uid)}'s, 0600; the old file "
            f"is set aside whole: {base}/{aside}")
        for name in STORE_FILES[1:]:
            if name in found:
                aside = set_aside(base_fd, name, f"{name}.older-{stamp}")
                judged |= {name, aside}
                why = "played into the copy" if name in ours and name in PLAYED_IN else \
                    "another user's, not played in" if found[name].st_uid not in (0, uid) else \
                    "SQLite makes it anew" if name in ours else "not a regular file, not played in"
                say(f"{base}/{name} ({described(found[name])}): {why}; set aside whole: {base}/{aside}")
        os.fsync(base_fd)
        return judged
    finally:
        os.close(copy)
        remove_work(base_fd, work)


def copy_store(base_fd, base, sources, stamp):
    """A copy of the store and the journal or -wal beside it, sources (their
    names and what lstat found), checked: a descriptor of the copy, made in a
    directory of root's alone in base, whose name and descriptor come with it.
    SQLite opens only the copy, where it plays the journal or -wal in, and
    the check (integrity_check) reads every page; the old files are only
    read, each up to the size it had as it was opened, and only when the
    file system holds room for two copies. Refused, with what puts it right,
    when the copy cannot be made or SQLite cannot read it, and then nothing
    of it is kept."""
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
                          f"free: nothing at the store's names changed; make room there and run again")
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
        check_copy(base_fd, base, work[1], stamp)
        copy = os.open(STORE, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=work[1])
        done = True
        return copy, work
    except OSError as error:
        raise Refused(f"its copy was not made ({failure(error)}): nothing at the store's names changed; "
                      f"run again once that is put right")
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


def check_copy(base_fd, base, work, stamp):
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
        raise Refused(f"not a store SQLite can read whole ({'; '.join(found[:3])}): nothing at the store's names "
                      f"changed; to set it aside whole, after which the kit makes a fresh store: "
                      f"{set_aside_command(base_fd, base, STORE, stamp)}")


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
        for user, uid in [("root", 0)] + users:
            user_logs[user] = make_user_log(log_fd, f"{root}/log/{user}", user, uid)
        try:
            if aside is not None:
                move_older_log(root_fd, root, aside, users, user_logs)
        finally:
            for user_fd in user_logs.values():
                if user_fd is not None:
                    os.close(user_fd)
    finally:
        os.close(log_fd)


def make_user_log(log_fd, path, user, uid):
    """log/USER, made 0700 and the user's when missing; its descriptor, or
    None, said, when something else stands there."""
    try:
        os.mkdir(user, 0o700, dir_fd=log_fd)
        made = True
    except FileExistsError:
        made = False
    try:
        fd = os.open(user, DIRECTORY, dir_fd=log_fd)
    except OSError as error:
        if error.errno not in (errno.ELOOP, errno.ENOTDIR):
            raise
        refuse(f"{path}: {described(lstat_at(log_fd, user))}, not {user}'s log directory: look at it, remove it "
               f"and run again")
        return None
    if made:
        os.fchown(fd, uid, -1)
        os.fchmod(fd, 0o700)
    return fd


def move_older_log(root_fd, root, aside, users, user_logs):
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
        for user, uid in [("root", 0)] + users:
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
                    if target is not None and stat.S_ISREG(st.st_mode) and st.st_uid == uid and st.st_nlink == 1:
                        if rename_unless_taken(source_fd, name, target, name):
                            moved += 1
            if target is not None:
                say(f"{root}/log/{user}: {moved} files moved in")
        named = dict((user, uid) for user, uid in [("root", 0)] + users)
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
# Read by every register user's kit: closing one to others stops theirs.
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
    secret's attribute with a value, anywhere, or a secret's element with
    text; in a comment, the comment. Each said by the line it starts on,
    never with its value, in the order they stand."""
    declaration = XML_DECLARATION.match(data.decode("latin-1"))
    skipped = declaration.end() if declaration else 0
    comments = [match.span() for match in COMMENT_ANYWHERE.finditer(data)]
    found = []
    for pattern, said in ((ATTRIBUTE_ANYWHERE, "the attribute {name} on line {line}"),
                          (ELEMENT_TEXT_ANYWHERE, "the text of the element {name} on line {line}")):
        for match in pattern.finditer(data, skipped):
            name = match.group(1).decode("utf-8", "surrogateescape")
            if not is_secret(name, known) or not b"".join(value or b"" for value in match.groups()[1:]):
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
    holds: nothing is changed through them, and how root finds them."""
    return f"has {st.st_nlink - 1} other names, which keep its text: not changed through them; root finds them " \
           f"(find \"$(stat -c %m {shell_word(path)})\" -xdev -inum {st.st_ino}), then removes each or makes it 0600"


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
            refuse(f"{path}: the file as it was ({described(st)}) {other_names(path, st)}")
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
                       f"read; {close_command(settings_fd, settings, name, st, stamp)}, then run again")
                continue
            held = held_secrets(data, known)
            if not held:
                continue
            if st.st_nlink != 1:
                refuse(f"{path} ({described(st)}) holds values the kit never shows ({'; '.join(held)}) and has "
                       f"{st.st_nlink} names: a hard link may be another's name for it: not changed; "
                       f"{close_command(settings_fd, settings, name, st, stamp)}")
                continue
            os.fchmod(fd, mode & 0o700)
            say(f"{path} ({described(st)}) holds values the kit never shows ({'; '.join(held)}): now "
                f"0{mode & 0o700:o}")
        finally:
            os.close(fd)


def close_command(settings_fd, settings, name, st, stamp):
    """What root runs to close a settings file to group and others: chmod,
    or for one with other hard links, setting it aside whole and writing
    tessik's settings anew."""
    path = f"{settings}/{name}"
    if st.st_nlink == 1:
        return f"chmod go= {shell_word(path)}"
    return f"to set it aside whole: {set_aside_command(settings_fd, settings, name, stamp)}; then write {path} " \
           f"anew, 0600"


def refuse_readable_secrets(settings_fd, settings, known):
    """Every other regular file there that group or others may read (a copy
    an editor or root left: env_vars.xml.bak, tessik.xml.orig), key files
    aside, refused when it holds a value the kit never shows, with what it
    holds and what closes it: no program reads such a copy, so chmod; a file
    every register user's kit reads stays open, and root takes the values
    out; one with other hard links is not changed through them."""
    for name in sorted(os.listdir(settings_fd)):
        if name == ENV_VARS or TOOL_SETTINGS.fullmatch(name) or KEY_FILE.fullmatch(name):
            continue
        st = lstat_at(settings_fd, name)
        if not stat.S_ISREG(st.st_mode) or not st.st_mode & (stat.S_IRGRP | stat.S_IROTH):
            continue
        path = f"{settings}/{name}"
        if st.st_nlink != 1:
            advice = f"it {other_names(path, st)}"
        elif READ_BY_EVERY_KIT.fullmatch(name):
            advice = "every register user's kit reads it: take them out of it, then run again"
        else:
            advice = f"no program of the kit reads it; to close it: chmod go= {shell_word(path)}"
        fd = open_judged(settings_fd, name, st, FILE, path)
        try:
            held = held_secrets(read_file(fd), known)
        except Refused as refusal:
            refuse(f"{path} ({described(st)}): {refusal}, not read: it may hold values the kit never shows, which "
                   f"group or others may read: {advice}")
            continue
        finally:
            os.close(fd)
        if held:
            refuse(f"{path} ({described(st)}) holds values the kit never shows, which group or others may read "
                   f"({'; '.join(held)}): {advice}")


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
    # Names are said in UTF-8, as the kit says them, whatever the locale.
    sys.stdout.reconfigure(encoding="utf-8")
    sys.stderr.reconfigure(encoding="utf-8")
    try:
        settings, root, terminals = parse(arguments)
    except Refused as refusal:
        print(f"{PROGRAM}: {refusal}", file=sys.stderr)
        return 2
    if os.geteuid() != 0:
        print(f"{PROGRAM}: must run as root", file=sys.stderr)
        return 1
    try:
        known = known_settings()
    except OSError as error:
        print(f"{PROGRAM}: {failure(error)}: run it from the kit's sources, as they are", file=sys.stderr)
        return 2
    # The clock read once: every name this run sets aside carries it.
    stamp = time.strftime("%Y%m%d%H%M%S")
    users = []
    for user, uid, _ in terminals:
        if (user, uid) not in users:
            users.append((user, uid))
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
        refuse(str(refusal))
        return 1
    try:
        close_directory(root_fd, 0o755)
        close_partners(root_fd, root)
        for user, uid, names in terminals:
            # One terminal's failure stops neither the others nor the rest.
            try:
                terminal_fd = open_terminal(root_fd, root, user, names)
                if terminal_fd is not None:
                    try:
                        hand_over_terminal(terminal_fd, "/".join([root] + names), user, uid, stamp)
                    finally:
                        os.close(terminal_fd)
            except OSError as error:
                refuse(f"{'/'.join([root] + names)} for {user}: {failure(error)}")
        move_log(root_fd, root, users, stamp)
    except OSError as error:
        refuse(failure(error))
    finally:
        os.close(root_fd)
    try:
        move_settings(settings, users, stamp, known)
    except OSError as error:
        refuse(failure(error))
    return 1 if refusals else 0


def failure(error):
    return f"{error.filename}: {error.strerror}" if error.filename else error.strerror


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
