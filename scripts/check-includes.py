#!/usr/bin/env python3
"""Checks the include rules of the source tree (./test.sh runs it).

1. Every quoted include in engine/ names its folder ("scene/GXNode.h") and
   stays inside the engine.
2. An engine folder includes another only where the table "Which engine folder
   may include which" in CONTRIBUTING.md allows it; the table is read from
   there, so changing a rule is one edit to the document.
3. Game files (src/, stand-ins/) do not include the engine's private machinery
   (the zip reader's unzip.h and ioapi*.h, the *-linux.h headers); only the
   archive file system (src/services/FileUtilsZip.*) builds on it.

Usage: check-includes.py [ROOT]   (ROOT defaults to the repository)
Prints one line per broken rule and exits 1 when there is any.
"""
import fnmatch
import os
import re
import sys

TABLE_HEADING = "Which engine folder may include which"
PRIVATE = ["platform/unzip.h", "platform/ioapi*.h", "*-linux.h"]
ARCHIVE_FILE_SYSTEM = ["src/services/FileUtilsZip.h", "src/services/FileUtilsZip.cpp"]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_table(root):
    """Folder -> set of folders it may include, from CONTRIBUTING.md."""
    path = os.path.join(root, "CONTRIBUTING.md")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.startswith("#") and TABLE_HEADING in line)
    except StopIteration:
        sys.exit(f"{path}: no heading '{TABLE_HEADING}'")
    allowed = {}
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 2 or not cells[0].startswith("`"):
            continue
        folder = cells[0].strip("`")
        allowed[folder] = {c.strip().strip("`") for c in cells[1].split(",") if c.strip().strip("`")}
    if not allowed:
        sys.exit(f"{path}: the table under '{TABLE_HEADING}' has no rows")
    return allowed


def sources(root, top):
    for folder, _, names in os.walk(os.path.join(root, top)):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def check(root):
    allowed = read_table(root)
    engine = os.path.join(root, "engine")
    problems = []
    for rel, path in sources(root, "engine"):
        folder = rel.split("/")[1]
        for number, name in includes(path):
            where = f"{rel}:{number}"
            target = name.split("/")[0] if "/" in name else None
            if target is None or not os.path.isfile(os.path.join(engine, name)):
                problems.append(f'{where}: "{name}" is not an engine header named with its folder '
                                f'(write "folder/File.h"; the engine includes only itself)')
                continue
            if target == folder:
                continue
            if folder not in allowed:
                problems.append(f"{where}: the folder engine/{folder} has no row in the table "
                                f"'{TABLE_HEADING}' in CONTRIBUTING.md")
            elif target not in allowed[folder]:
                may = ", ".join(sorted(allowed[folder])) or "no other folder"
                problems.append(f'{where}: {folder} may not include {target} ("{name}"); it may include {may}. '
                                f"A new edge is a design decision: add it to the table in CONTRIBUTING.md")
    for top in ("src", "stand-ins"):
        for rel, path in sources(root, top):
            if rel in ARCHIVE_FILE_SYSTEM:
                continue
            for number, name in includes(path):
                if any(fnmatch.fnmatch(name, pattern) for pattern in PRIVATE):
                    problems.append(f'{rel}:{number}: "{name}" is the engine\'s private machinery; '
                                    f"go through gx::FileUtils (or FileUtilsZip for the archive)")
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check(root)
    for line in problems:
        print(line)
    if problems:
        print(f"check-includes: {len(problems)} include rule(s) broken")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
