#!/usr/bin/env python3
"""Runs a command with the build's settings directory (QOR_SYSCONFDIR) as a
copy of its own: in a mount namespace of the command's own, a tmpfs with the
directory's owner and mode is mounted at its name and everything the
directory held is copied into it (owners, modes and times kept). What the
command writes there no other test sees, and no other test's writes reach
it; the copy goes with the last process of the namespace.

The tests that write the build's "qor" settings run through it under
scripts/test.sh, so that they run beside each other and beside the tests
that read them (scripts/grouped-tests.py); without the right to make a
mount namespace (not root) they hold the settings alone instead.

usage: private-settings.py --check
           exits 0 when a private copy can be made here, else prints why
           and exits 1
       private-settings.py SETTINGS_DIR -- COMMAND [ARGS...]
           runs COMMAND (exec'd: its status is the command's own)"""
import ctypes
import errno
import os
import stat
import sys

CLONE_NEWNS = 0x00020000
MS_REC = 0x4000
MS_PRIVATE = 1 << 18

libc = ctypes.CDLL(None, use_errno=True)


def fail(what):
    code = ctypes.get_errno()
    raise OSError(code, "%s: %s" % (what, os.strerror(code)))


def private_mounts():
    """A mount namespace of this process's own, whose mounts reach no other."""
    if libc.unshare(CLONE_NEWNS) != 0:
        fail("unshare(CLONE_NEWNS)")
    if libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        fail("mount --make-rprivate /")


def copy_entry(source_dir, name, target):
    """Copies the entry name of the directory open at source_dir to the path
    target: a directory with what it holds, a file's bytes, a link as it
    is; anything else is left out. An entry gone meanwhile (a test's own
    directory removed as it ends) is left out too."""
    try:
        info = os.stat(name, dir_fd=source_dir, follow_symlinks=False)
        if stat.S_ISDIR(info.st_mode):
            fd = os.open(name, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW, dir_fd=source_dir)
            try:
                os.mkdir(target, 0o700)
                copy_contents(fd, target)
            finally:
                os.close(fd)
        elif stat.S_ISREG(info.st_mode):
            fd = os.open(name, os.O_RDONLY | os.O_NOFOLLOW, dir_fd=source_dir)
            try:
                out = os.open(target, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
                try:
                    while True:
                        block = os.read(fd, 1 << 16)
                        if not block:
                            break
                        os.write(out, block)
                finally:
                    os.close(out)
            finally:
                os.close(fd)
        elif stat.S_ISLNK(info.st_mode):
            os.symlink(os.readlink(name, dir_fd=source_dir), target)
        else:
            return
    except FileNotFoundError:
        return
    keep_attributes(target, info)


def keep_attributes(target, info):
    os.chown(target, info.st_uid, info.st_gid, follow_symlinks=False)
    if not stat.S_ISLNK(info.st_mode):
        os.chmod(target, stat.S_IMODE(info.st_mode))
    os.utime(target, ns=(info.st_atime_ns, info.st_mtime_ns), follow_symlinks=False)


def copy_contents(source_dir, target):
    for name in os.listdir(source_dir):
        copy_entry(source_dir, name, os.path.join(target, name))


def private_copy(directory):
    """Mounts a tmpfs at directory holding a copy of what it held."""
    info = os.stat(directory, follow_symlinks=False)
    if not stat.S_ISDIR(info.st_mode):
        raise OSError(errno.ENOTDIR, "%s is no directory" % directory)
    # The directory as it is below the mount, to copy from.
    source = os.open(directory, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW)
    try:
        options = "mode=%o,uid=%d,gid=%d" % (stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid)
        if libc.mount(b"tmpfs", os.fsencode(directory), b"tmpfs", 0, options.encode()) != 0:
            fail("mount tmpfs at %s" % directory)
        copy_contents(source, directory)
    finally:
        os.close(source)
    os.utime(directory, ns=(info.st_atime_ns, info.st_mtime_ns))


def check():
    """Whether a namespace and a tmpfs can be made here: tried in a child."""
    pid = os.fork()
    if pid == 0:
        try:
            private_mounts()
            if libc.mount(b"tmpfs", b"/tmp", b"tmpfs", 0, b"size=1m") != 0:
                fail("mount tmpfs")
        except OSError as e:
            print("private-settings: %s" % e.strerror)
            os._exit(1)
        os._exit(0)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


def main():
    if sys.argv[1:] == ["--check"]:
        sys.exit(check())
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit(__doc__)
    directory, command = sys.argv[1], sys.argv[3:]
    try:
        private_mounts()
        private_copy(directory)
    except OSError as e:
        sys.exit("private-settings: %s" % (e.strerror or e))
    os.execvp(command[0], command)


if __name__ == "__main__":
    main()
