#!/usr/bin/env python3
"""Writes what can be read of every member of a zip file, finished or cut
short, into a directory: member i goes to <directory>/<i>, and the line
"<i> <name>" is printed. The members are found by their local headers, one
after the other, so a half-written archive (no central directory, its last
member cut) is read as far as it goes.

Usage: zip-members.py <zip file> <directory>
"""
import os
import struct
import sys
import zlib

LOCAL_HEADER = b"PK\x03\x04"
DATA_DESCRIPTOR = b"PK\x07\x08"


def members(data):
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


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as archive:
        data = archive.read()
    for index, (name, content) in enumerate(members(data)):
        with open(os.path.join(sys.argv[2], str(index)), "wb") as out:
            out.write(content)
        print(index, name)


if __name__ == "__main__":
    main()
