#!/usr/bin/env python3
"""Checks the include rules of the source tree (./test.sh runs it).

1. Every quoted include in engine/ names its folder ("scene/GXNode.h") and
   stays inside the engine.
2. An engine folder includes another only where the table "Which engine folder
   may include which" in CONTRIBUTING.md allows it.
3. Every quoted include in a game file (src/<room>/, stand-ins/<folder>/) names
   its folder and finds its header in a room, a stand-in or the engine; one
   game folder includes another only where the table "Which game folder may
   include which" allows it. Both tables are read from CONTRIBUTING.md, so
   changing a rule is one edit to the document.
4. Game files do not include the engine's private machinery (the zip reader's
   unzip.h and ioapi*.h, the system-font text's GXBitmapDC.h, the *-linux.h
   and *-win32.h headers); only the archive file system
   (src/services/FileUtilsZip.*) builds on it.
5. A private header Family_local.h is included only by its own family: the
   files Family.cpp, Family_*.cpp and Family_*.h in its folder. A test-only
   header Family_testing.h is included only by the family, tests/ and bench/.
6. A header whose opening comment maps its family's files (names at least one
   Family_x.cpp) names every Family_*.cpp of its folder, and no other.

The includes that broke rules 2, 3 or 5 when the rules came are listed by name
in scripts/include-exceptions.txt ("file -> header", one a line). Only a listed
include passes; a listed one that no longer breaks a rule (the include is gone,
or the rules now allow it) fails too, so the list can only shrink.

Usage: check-includes.py [ROOT]   (ROOT defaults to the repository)
Prints one line per broken rule and exits 1 when there is any.
"""
import fnmatch
import os
import re
import sys

ENGINE_TABLE = "Which engine folder may include which"
GAME_TABLE = "Which game folder may include which"
EXCEPTIONS = "scripts/include-exceptions.txt"
GAME_TOPS = ("src", "stand-ins")
PRIVATE = ["platform/unzip.h", "platform/ioapi*.h", "platform/GXBitmapDC.h", "*-linux.h", "*-win32.h"]
ARCHIVE_FILE_SYSTEM = ["src/services/FileUtilsZip.h", "src/services/FileUtilsZip.cpp"]
# GLSL, with its own includes resolved by the game's shader loader.
NOT_CPP = ["src/look/shaders/"]
# Where private and test-only headers are looked for.
ALL_TOPS = ("engine", "src", "stand-ins", "tests", "bench", "tools")
TEST_TOPS = ("tests", "bench")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
NONE_CELLS = {"", "-", "—", "nothing"}


def read_table(root, heading):
    """Folder -> set of folders it may include, from the table under heading."""
    path = os.path.join(root, "CONTRIBUTING.md")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.startswith("#") and heading in line)
    except StopIteration:
        sys.exit(f"{path}: no heading '{heading}'")
    allowed = {}
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 2 or not cells[0].startswith("`"):
            continue
        folder = cells[0].split()[0].strip("`")
        targets = (c.strip().strip("`") for c in cells[1].split(","))
        allowed[folder] = {t for t in targets if t not in NONE_CELLS}
    if not allowed:
        sys.exit(f"{path}: the table under '{heading}' has no rows")
    return allowed


def read_exceptions(root, problems):
    """(file, include) -> line number in the exceptions list."""
    path = os.path.join(root, EXCEPTIONS)
    listed = {}
    if not os.path.isfile(path):
        return listed
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            parts = [p.strip() for p in text.split("->")]
            if len(parts) != 2 or not all(parts) or " " in parts[0] or " " in parts[1]:
                problems.append(f'{EXCEPTIONS}:{number}: not "file -> header": {text}')
            elif tuple(parts) in listed:
                problems.append(f"{EXCEPTIONS}:{number}: listed twice (first on line {listed[tuple(parts)]})")
            else:
                listed[tuple(parts)] = number
    return listed


def sources(root, top):
    for folder, dirs, names in os.walk(os.path.join(root, top)):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if not any(rel.startswith(prefix) for prefix in NOT_CPP):
                    yield rel, path


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def folders(root, top):
    base = os.path.join(root, top)
    if not os.path.isdir(base):
        return set()
    return {name for name in os.listdir(base) if os.path.isdir(os.path.join(base, name))}


class Checker:
    def __init__(self, root):
        self.root = root
        self.problems = []
        self.listed = read_exceptions(root, self.problems)
        self.used = set()

    def broken(self, rel, number, name, message):
        """A broken rule, unless the include is a listed exception (which is then in use)."""
        if (rel, name) in self.listed:
            self.used.add((rel, name))
        else:
            self.problems.append(f"{rel}:{number}: {message}")

    # ---- rules 1 and 2: the engine -------------------------------------------------
    def check_engine(self):
        allowed = read_table(self.root, ENGINE_TABLE)
        engine = os.path.join(self.root, "engine")
        self.check_rows(ENGINE_TABLE, allowed, folders(self.root, "engine"))
        for rel, path in sources(self.root, "engine"):
            folder = rel.split("/")[1]
            for number, name in includes(path):
                where = f"{rel}:{number}"
                target = name.split("/")[0] if "/" in name else None
                if target is None or not os.path.isfile(os.path.join(engine, name)):
                    self.problems.append(f'{where}: "{name}" is not an engine header named with its folder '
                                         f'(write "folder/File.h"; the engine includes only itself)')
                    continue
                self.check_edge(rel, number, name, folder, target, allowed, ENGINE_TABLE, f"engine/{folder}",
                                "A new edge is a design decision: add it to the table in CONTRIBUTING.md")

    def check_edge(self, rel, number, name, folder, target, allowed, heading, shown, advice):
        """An include of a header in folder target from a file in folder, by the table."""
        if target == folder:
            return
        if folder not in allowed:
            self.problems.append(f"{rel}:{number}: the folder {shown} has no row in the table "
                                 f"'{heading}' in CONTRIBUTING.md")
        elif target not in allowed[folder]:
            may = ", ".join(sorted(allowed[folder])) or "no other folder"
            self.broken(rel, number, name,
                        f'{folder} may not include {target} ("{name}"); it may include {may}. {advice}')

    def check_rows(self, heading, allowed, existing):
        for folder, targets in sorted(allowed.items()):
            for name in sorted({folder} | targets):
                if name not in existing:
                    self.problems.append(f"CONTRIBUTING.md: the table '{heading}' names {name}, "
                                         f"which is no folder here")

    # ---- rules 3 and 4: the game ---------------------------------------------------
    def check_game(self):
        allowed = read_table(self.root, GAME_TABLE)
        engine_folders = folders(self.root, "engine")
        game_folders = {}
        for top in GAME_TOPS:
            for folder in folders(self.root, top):
                if folder in engine_folders or folder in game_folders:
                    self.problems.append(f"{top}/{folder}: the include path already has a folder {folder}; "
                                         f'"{folder}/X.h" would be ambiguous')
                game_folders[folder] = top
        self.check_rows(GAME_TABLE, allowed, set(game_folders))
        for top in GAME_TOPS:
            for rel, path in sources(self.root, top):
                parts = rel.split("/")
                if len(parts) < 3:
                    self.problems.append(f"{rel}: a game source lives in a folder of {top}/ (its room)")
                    continue
                self.check_game_file(rel, path, parts[1], allowed, game_folders)

    def check_game_file(self, rel, path, room, allowed, game_folders):
        for number, name in includes(path):
            if rel not in ARCHIVE_FILE_SYSTEM and any(fnmatch.fnmatch(name, p) for p in PRIVATE):
                self.problems.append(f'{rel}:{number}: "{name}" is the engine\'s private machinery; '
                                     f"go through gx::FileUtils (or FileUtilsZip for the archive)")
                continue
            target = name.split("/")[0] if "/" in name else None
            if target is None:
                self.problems.append(f'{rel}:{number}: "{name}" names no folder; write "room/{name}"')
                continue
            if target in game_folders:
                if not os.path.isfile(os.path.join(self.root, game_folders[target], name)):
                    self.problems.append(f'{rel}:{number}: "{name}" is no header of {game_folders[target]}/{target}')
                    continue
            elif not os.path.isfile(os.path.join(self.root, "engine", name)):
                self.problems.append(f'{rel}:{number}: "{name}" is no header of a room, a stand-in or the engine')
                continue
            else:
                continue  # the engine: every game folder builds on it
            self.check_edge(rel, number, name, room, target, allowed, GAME_TABLE, room,
                            "Reach it through a room below, or change the table in CONTRIBUTING.md "
                            "as a design decision")

    # ---- rule 5: private and test-only headers --------------------------------------
    def check_private(self):
        for top in ALL_TOPS:
            for rel, path in sources(self.root, top):
                for number, name in includes(path):
                    base = name.rsplit("/", 1)[-1]
                    for suffix, tests_may in (("_local.h", False), ("_testing.h", True)):
                        if base.endswith(suffix):
                            self.check_private_include(rel, path, number, name, base[:-len(suffix)], tests_may)

    def check_private_include(self, rel, path, number, name, family, tests_may):
        header = self.find(path, name)
        if header is None:
            return  # a missing header is the compiler's to report
        if tests_may and rel.split("/")[0] in TEST_TOPS:
            return
        folder, base = os.path.split(rel)
        in_family = (folder == os.path.dirname(header)
                     and (base == family + ".cpp"
                          or (base.startswith(family + "_") and base.endswith((".cpp", ".h")))))
        if in_family:
            return
        who = f"the {family} files, tests and benchmarks" if tests_may else f"the {family} files"
        from_tests = rel.split("/")[0] in TEST_TOPS
        instead = f"; tests reach the family through {family}_testing.h" if from_tests and not tests_may else ""
        self.broken(rel, number, name,
                    f'"{name}" is private to {who} ({family}.cpp, {family}_*.cpp, {family}_*.h '
                    f"in {os.path.dirname(header)}/){instead}")

    def find(self, path, name):
        """The repository path of a quoted include, or None."""
        candidates = [os.path.join(os.path.dirname(path), name)]
        candidates += [os.path.join(self.root, top, name) for top in ALL_TOPS]
        for candidate in candidates:
            if os.path.isfile(candidate):
                return os.path.relpath(candidate, self.root).replace(os.sep, "/")
        return None

    # ---- rule 6: family maps --------------------------------------------------------
    def check_maps(self):
        for top in ("engine",) + GAME_TOPS:
            for rel, path in sources(self.root, top):
                if rel.endswith(".h"):
                    self.check_map(rel, path)

    def check_map(self, rel, path):
        family = re.sub(r"_(local|testing)$", "", os.path.basename(rel)[:-2])
        named = set(re.findall(r"\b" + re.escape(family) + r"_\w+\.cpp\b", opening_comment(path)))
        if not named:
            return
        folder = os.path.dirname(path)
        existing = {n for n in os.listdir(folder) if re.fullmatch(re.escape(family) + r"_\w+\.cpp", n)}
        missing = sorted(existing - named)
        stale = sorted(named - existing)
        if missing:
            self.problems.append(f"{rel}: its opening comment maps the {family} files but not "
                                 f"{', '.join(missing)}: add a short line for each")
        if stale:
            self.problems.append(f"{rel}: its opening comment maps {', '.join(stale)}, which "
                                 f"{'is' if len(stale) == 1 else 'are'} not in {os.path.dirname(rel)}/")

    # ---- the exceptions list ----------------------------------------------------------
    def check_stale(self):
        for entry, number in sorted(self.listed.items(), key=lambda item: item[1]):
            if entry not in self.used:
                self.problems.append(f"{EXCEPTIONS}:{number}: {entry[0]} -> {entry[1]} no longer breaks a rule "
                                     f"(mended, moved or now allowed): delete the line")

    def run(self):
        self.check_engine()
        self.check_game()
        self.check_private()
        self.check_maps()
        self.check_stale()
        return self.problems


def opening_comment(path):
    """The comment a file opens with (after #pragma once), as text."""
    lines = []
    in_block = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            text = line.strip()
            if in_block:
                lines.append(text)
                in_block = "*/" not in text
            elif text.startswith("//"):
                lines.append(text)
            elif text.startswith("/*"):
                lines.append(text)
                in_block = "*/" not in text
            elif lines or not (text == "" or text.startswith("#pragma")):
                break
    return "\n".join(lines)


def check(root):
    return Checker(root).run()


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
