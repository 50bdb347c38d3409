#!/usr/bin/env python3
"""The start-up checksum worked out apart from the game: 32-bit FNV-1 over the
files of a generated checksum list, each read from the archive by Python's
zipfile. Content files (".txt", ".fnt", "...list") give a 262144-byte window
(their first bytes, then zeros) and then their length; others their length.

Usage: checksum_oracle.py ARCHIVE LIST_SOURCE
Prints the value as eight hex digits."""
import re
import sys
import zipfile

WINDOW = 262144


def fnv1(value, data):
    for byte in data:
        value = ((value * 16777619) & 0xFFFFFFFF) ^ byte
    return value


def main(archive_path, list_path):
    with open(list_path, encoding="utf-8") as f:
        paths = re.findall(r'^    "([^"\\]*)",$', f.read(), re.M)
    value = 0x811C9DC5
    with zipfile.ZipFile(archive_path) as archive:
        names = set(archive.namelist())
        for path in paths:
            data = archive.read(path) if path in names else b""
            if len(path) >= 4 and path.endswith((".txt", ".fnt", "list")):
                data = data[:WINDOW]
                value = fnv1(value, data + bytes(WINDOW - len(data)))
            value = fnv1(value, len(data).to_bytes(4, "little"))
    print(f"{value:08x}")


if __name__ == "__main__":
    main(*sys.argv[1:])
