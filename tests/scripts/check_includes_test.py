#!/usr/bin/env python3
"""The include-rule checker on a tiny tree made here: allowed and forbidden
edges between engine folders and between game rooms, listed and stale
exceptions, bare includes, family maps, private and test-only headers, and
game files reaching into the zip reader."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes.py")
spec = importlib.util.spec_from_file_location("check_includes", SCRIPT)
check_includes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_includes)

TABLE = """# Contributing

### Which engine folder may include which
| folder | may include |
|---|---|
| `low` | |
| `high` | `low` |

### Which game folder may include which
| folder | may include |
|---|---|
| `fmod` (stand-in) | — |
| `base` | — |
| `services` | `base`, `fmod` |
| `play` | `base`, `services` |

## Next section
| `low` | `high` |
| `base` | `play` |
"""

EXCEPTIONS = """# Includes against the rules, one a line.

# base -> play
src/base/Words.cpp -> play/Game.h
"""

GAME_H = """#pragma once
// The shell.
//
// Files: Game.cpp (the record), Game_a.cpp (one aspect), Game_b.cpp
// (another).

#include "base/Kit.h"

// Game_later.cpp is named after the opening comment and is no part of the map.
"""

TREE = {
    "CONTRIBUTING.md": TABLE,
    "scripts/include-exceptions.txt": EXCEPTIONS,
    "engine/low/Low.h": '#pragma once\n#include <vector>\n#include "low/Other.h"\n',
    "engine/low/Other.h": "#pragma once\n",
    "engine/high/High.h": '#pragma once\n#include "low/Low.h"\n',
    "engine/platform/unzip.h": "#pragma once\n",
    "stand-ins/fmod/Fmod.h": "#pragma once\n",
    "src/base/Kit.h": '#pragma once\n#include "low/Low.h"\n',
    "src/base/Words.cpp": '#include "base/Kit.h"\n#include "play/Game.h"\n',
    "src/services/FileUtilsZip.cpp": '#include "platform/unzip.h"\n#include "base/Kit.h"\n#include "fmod/Fmod.h"\n',
    "src/play/Game.h": GAME_H,
    "src/play/Game.cpp": '#include "play/Game_local.h"\n',
    "src/play/Game_a.cpp": '#include "play/Game_local.h"\n#include "services/FileUtilsZip.h"\n',
    "src/play/Game_b.cpp": '#include "play/Game_local.h"\n',
    "src/play/Game_local.h": '#pragma once\n#include "play/Game_testing.h"\n',
    "src/play/Game_testing.h": '#pragma once\n#include "play/Game.h"\n',
    "src/services/FileUtilsZip.h": "#pragma once\n",
    "tests/game/GameTest.cpp": '#include "play/Game_testing.h"\n',
    "bench/GameBench.cpp": '#include "play/Game_testing.h"\n',
}


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class CheckIncludes(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        for rel, text in TREE.items():
            write(self.root, rel, text)

    def tearDown(self):
        self._dir.cleanup()

    def run_script(self):
        return subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)

    def test_allowed_edges_and_a_listed_exception_pass(self):
        self.assertEqual(check_includes.check(self.root), [])
        result = self.run_script()
        self.assertEqual((result.returncode, result.stdout), (0, ""))

    def test_a_forbidden_engine_edge_fails_naming_the_file_line_and_rule(self):
        write(self.root, "engine/low/Low.h", '#pragma once\n#include "low/Other.h"\n\n#include "high/High.h"\n')
        self.assertEqual(check_includes.check(self.root),
                         ['engine/low/Low.h:4: low may not include high ("high/High.h"); it may include '
                          "no other folder. A new edge is a design decision: add it to the table in "
                          "CONTRIBUTING.md"])
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("1 include rule(s) broken", result.stdout)

    def test_a_forbidden_game_edge_fails_unless_listed(self):
        write(self.root, "src/services/Sound.cpp", '#include "base/Kit.h"\n#include "play/Game.h"\n')
        self.assertEqual(check_includes.check(self.root),
                         ['src/services/Sound.cpp:2: services may not include play ("play/Game.h"); it may '
                          "include base, fmod. Reach it through a room below, or change the table in "
                          "CONTRIBUTING.md as a design decision"])
        # The same include in the listed file passes; the list names file and header.
        write(self.root, "scripts/include-exceptions.txt",
              EXCEPTIONS + "src/services/Sound.cpp -> play/Game.h\n")
        self.assertEqual(check_includes.check(self.root), [])

    def test_a_stale_exception_fails(self):
        cases = [
            ("the include is gone", "src/base/Words.cpp", '#include "base/Kit.h"\n'),
            ("the table now allows it", "CONTRIBUTING.md", TABLE.replace("| `base` | — |", "| `base` | `play` |")),
            ("the file moved to a room that may", "src/base/Words.cpp", None),
        ]
        for name, rel, text in cases:
            with self.subTest(name):
                if text is None:
                    os.remove(os.path.join(self.root, rel))
                    write(self.root, "src/play/Words.cpp", TREE[rel])
                else:
                    write(self.root, rel, text)
                self.assertEqual(check_includes.check(self.root),
                                 ["scripts/include-exceptions.txt:4: src/base/Words.cpp -> play/Game.h no longer "
                                  "breaks a rule (mended, moved or now allowed): delete the line"])
                result = self.run_script()
                self.assertEqual(result.returncode, 1)
                if text is None:
                    os.remove(os.path.join(self.root, "src/play/Words.cpp"))
                write(self.root, rel, TREE[rel])

    def test_a_broken_exceptions_list_fails(self):
        write(self.root, "scripts/include-exceptions.txt",
              EXCEPTIONS + "src/base/Words.cpp -> play/Game.h\nsrc/base/Words.cpp play/Game.h\n")
        self.assertEqual(check_includes.check(self.root),
                         ["scripts/include-exceptions.txt:5: listed twice (first on line 4)",
                          'scripts/include-exceptions.txt:6: not "file -> header": src/base/Words.cpp play/Game.h'])

    def test_a_family_map_names_every_file_of_the_family_and_no_other(self):
        write(self.root, "src/play/Game_c.cpp", '#include "play/Game_local.h"\n')
        self.assertEqual(check_includes.check(self.root),
                         ["src/play/Game.h: its opening comment maps the Game files but not Game_c.cpp: "
                          "add a short line for each"])
        os.remove(os.path.join(self.root, "src/play/Game_c.cpp"))
        os.remove(os.path.join(self.root, "src/play/Game_b.cpp"))
        self.assertEqual(check_includes.check(self.root),
                         ["src/play/Game.h: its opening comment maps Game_b.cpp, which is not in src/play/"])

    def test_naming_one_family_file_in_the_opening_comment_makes_a_map(self):
        write(self.root, "src/play/Game.h", "#pragma once\n// The shell; its exit lives in Game_launch.cpp.\n")
        write(self.root, "src/play/Game_a.cpp", '#include "play/Game_local.h"\n')
        problems = check_includes.check(self.root)
        self.assertEqual(problems, ["src/play/Game.h: its opening comment maps the Game files but not "
                                    "Game_a.cpp, Game_b.cpp: add a short line for each",
                                    "src/play/Game.h: its opening comment maps Game_launch.cpp, which is not "
                                    "in src/play/"])
        write(self.root, "src/play/Game.h", "#pragma once\n// The shell.\n\n// Game_launch.cpp: the exit.\n")
        self.assertEqual(check_includes.check(self.root), [])

    def test_other_broken_rules(self):
        private = '"play/Game_local.h" is private to the Game files (Game.cpp, Game_*.cpp, Game_*.h in src/play/)'
        cases = [
            ("a bare engine include", "engine/high/Bare.cpp", '#include "Low.h"\n',
             'engine/high/Bare.cpp:1: "Low.h" is not an engine header named with its folder'),
            ("an engine include of a game header", "engine/high/Game.cpp", '#include "base/Kit.h"\n',
             'engine/high/Game.cpp:1: "base/Kit.h" is not an engine header named with its folder'),
            ("an engine folder without a row", "engine/side/Side.cpp", '#include "low/Low.h"\n',
             "engine/side/Side.cpp:1: the folder engine/side has no row in the table"),
            ("a bare game include", "src/play/Bare.cpp", '#include "Kit.h"\n',
             'src/play/Bare.cpp:1: "Kit.h" names no folder; write "room/Kit.h"'),
            ("a game include of a missing header", "src/play/Lost.cpp", '#include "base/Lost.h"\n',
             'src/play/Lost.cpp:1: "base/Lost.h" is no header of src/base'),
            ("a game include outside the rooms", "src/play/Out.cpp", '#include "support/TempDir.h"\n',
             'src/play/Out.cpp:1: "support/TempDir.h" is no header of a room, a stand-in or the engine'),
            ("a game source outside a room", "src/Loose.cpp", '#include "base/Kit.h"\n',
             "src/Loose.cpp: a game source lives in a folder of src/ (its room)"),
            ("a room without a row", "src/front/Title.cpp", '#include "base/Kit.h"\n',
             "src/front/Title.cpp:1: the folder front has no row in the table"),
            ("a stand-in reaching into a room", "stand-ins/fmod/Fmod.cpp", '#include "base/Kit.h"\n',
             'stand-ins/fmod/Fmod.cpp:1: fmod may not include base ("base/Kit.h")'),
            ("a private header outside its family", "src/play/Scene.cpp", '#include "play/Game_local.h"\n',
             "src/play/Scene.cpp:1: " + private),
            ("a private header in a family of a longer name", "src/play/GameScene.cpp",
             '#include "play/Game_local.h"\n', "src/play/GameScene.cpp:1: " + private),
            ("a private header in a test", "tests/game/SceneTest.cpp", '#include "play/Game_local.h"\n',
             f"tests/game/SceneTest.cpp:1: {private}; tests reach the family through Game_testing.h"),
            ("a testing header in the game", "src/play/Scene.cpp", '#include "play/Game_testing.h"\n',
             'src/play/Scene.cpp:1: "play/Game_testing.h" is private to the Game files, tests and benchmarks'),
            ("a game file reaching into the zip reader", "src/base/Kit_files.cpp", '#include "platform/unzip.h"\n',
             'src/base/Kit_files.cpp:1: "platform/unzip.h" is the engine\'s private machinery'),
            ("a stand-in reaching into a Linux header", "stand-ins/fmod/Fmod.cpp",
             '#include "platform/GXFileUtils-linux.h"\n',
             'stand-ins/fmod/Fmod.cpp:1: "platform/GXFileUtils-linux.h" is the engine\'s private machinery'),
        ]
        for name, rel, text, expected in cases:
            with self.subTest(name):
                write(self.root, rel, text)
                problems = check_includes.check(self.root)
                os.remove(os.path.join(self.root, rel))
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(expected), problems[0])

    def test_a_room_named_like_an_engine_folder_is_ambiguous(self):
        write(self.root, "src/low/Low.cpp", '#include "base/Kit.h"\n')
        problems = check_includes.check(self.root)
        self.assertIn('src/low: the include path already has a folder low; "low/X.h" would be ambiguous', problems)


if __name__ == "__main__":
    unittest.main()
