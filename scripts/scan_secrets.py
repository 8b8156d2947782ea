#!/usr/bin/env python3
"""Looks for the tests' secrets and card data (tests/support/TestSecrets.def)
in everything the kit writes beside its logs, under the given directories:
every log file ("*.log*"), archive ("*.zip") and half-written archive
("*.zip.<pid>-<n>.tmp") wherever it lies, and every other file in a folder
named "log" or "logs". A zip file is read as it is and member by member,
finished or cut short: the members are found by their local headers, one
after the other, so a half-written archive (no central directory, its last
member cut) is read as far as it goes. Prints each find and fails when there
is one; a file it cannot read fails the scan too.

One process reads every file: the tests leave tens of thousands of them.

Usage: scan_secrets.py [--secret-file FILE]... DIRECTORY...
--secret-file FILE: the text of FILE is a secret too (a password file that
scripts/make-test-certs.sh wrote).
"""
import os
import re
import stat
import struct
import sys
import zlib

LOCAL_HEADER = b"PK\x03\x04"
DATA_DESCRIPTOR = b"PK\x07\x08"
DEFINITIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support", "TestSecrets.def")
DEFINITION = re.compile(r'^QOR_TEST_(?:SECRET|CARD)\([A-Za-z0-9]*, "(.*)"\)$')


def zip_members(data):
    """Yields (name, content) for each member that can be read."""
    offset = 0
    while data.startswith(LOCAL_HEADER, offset) and offset + 30 <= len(data):
        (flags, method, compressed, name_length, extra_length) = struct.unpack_from("<2xHH8xI4xHH", data, offset + 4)
        start = offset + 30 + name_length + extra_length
        name = data[offset + 30:offset + 30 + name_length].decode("utf-8", "replace")
        if method == 8:
            inflater = zlib.decompressobj(-15)
            try:
                content = inflater.decompress(data[start:])
            except zlib.error:
                content = b""
            end = len(data) - len(inflater.unused_data) if inflater.eof else None
        else:
            # Stored (or unknown): its bytes as they are.
            size = compressed if compressed and not flags & 8 else len(data) - start
            content = data[start:start + size]
            end = start + size if compressed else None
        yield name, content
        if end is None:
            return
        if flags & 8:
            end += 16 if data.startswith(DATA_DESCRIPTOR, end) else 12
        offset = end


def is_scanned(path, name):
    return (".log" in name or name.endswith(".zip") or re.search(r"\.zip\..*\.tmp$", name) is not None
            or "/log/" in path or "/logs/" in path)


def files_below(directory):
    """The regular files the scan reads, links not followed."""
    def unreadable(error):
        raise error

    for root, _, names in os.walk(directory, onerror=unreadable):
        for name in names:
            path = os.path.join(root, name)
            if is_scanned(path, name) and stat.S_ISREG(os.lstat(path).st_mode):
                yield path


def main(argv):
    values = []
    while argv[:1] == ["--secret-file"]:
        if len(argv) < 2:
            sys.exit("scan-secrets: --secret-file needs a file")
        with open(argv[1], "rb") as secret:
            value = secret.read().rstrip(b"\n")
        if not value:
            sys.exit("scan-secrets: %s holds no secret" % argv[1])
        values.append(value)
        argv = argv[2:]
    with open(DEFINITIONS, encoding="utf-8") as definitions:
        defined = [match.group(1).encode() for match in map(DEFINITION.match, definitions.read().splitlines()) if match]
    if not defined:
        print("scan-secrets: no values in TestSecrets.def", file=sys.stderr)
        return 2
    values += defined

    found = False

    def report(where, data):
        nonlocal found
        for value in sorted({value for value in values if value in data}):
            found = True
            print("SECRET FOUND in %s: %s" % (where, value.decode("utf-8", "replace")))

    scanned = 0
    for directory in argv:
        if not os.path.isdir(directory):
            continue
        try:
            for path in files_below(os.path.abspath(directory)):
                with open(path, "rb") as file:
                    data = file.read()
                scanned += 1
                report(path, data)
                if data.startswith(LOCAL_HEADER):
                    for name, content in zip_members(data):
                        report("%s:%s" % (path, name), content)
        except OSError as error:
            print("scan-secrets: cannot read %s: %s" % (error.filename, error.strerror), file=sys.stderr)
            return 2
    print("scan-secrets: %d files scanned" % scanned)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
