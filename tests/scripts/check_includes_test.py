#!/usr/bin/env python3
"""The include-rule checker on a tiny tree made here: one allowed edge, one
forbidden edge, a bare engine include and a game file reaching into the zip
reader."""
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

## Next section
| `low` | `high` |
"""


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


class CheckIncludes(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        write(self.root, "CONTRIBUTING.md", TABLE)
        write(self.root, "engine/low/Low.h", '#pragma once\n#include <vector>\n#include "low/Other.h"\n')
        write(self.root, "engine/low/Other.h", "#pragma once\n")
        write(self.root, "engine/high/High.h", '#pragma once\n#include "low/Low.h"\n')
        write(self.root, "engine/platform/unzip.h", "#pragma once\n")
        write(self.root, "src/services/FileUtilsZip.cpp", '#include "platform/unzip.h"\n')

    def tearDown(self):
        self._dir.cleanup()

    def run_script(self):
        return subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)

    def test_an_allowed_edge_passes(self):
        self.assertEqual(check_includes.check(self.root), [])
        result = self.run_script()
        self.assertEqual((result.returncode, result.stdout), (0, ""))

    def test_a_forbidden_edge_fails_naming_the_file_line_and_rule(self):
        write(self.root, "engine/low/Low.h", '#pragma once\n#include "low/Other.h"\n\n#include "high/High.h"\n')
        self.assertEqual(check_includes.check(self.root),
                         ['engine/low/Low.h:4: low may not include high ("high/High.h"); it may include '
                          "no other folder. A new edge is a design decision: add it to the table in "
                          "CONTRIBUTING.md"])
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("1 include rule(s) broken", result.stdout)

    def test_other_broken_rules(self):
        cases = [
            ("a bare engine include", "engine/high/Bare.cpp", '#include "Low.h"\n',
             'engine/high/Bare.cpp:1: "Low.h" is not an engine header named with its folder'),
            ("an engine include of a game header", "engine/high/Game.cpp", '#include "low/Kit.h"\n',
             'engine/high/Game.cpp:1: "low/Kit.h" is not an engine header named with its folder'),
            ("a folder without a row", "engine/side/Side.cpp", '#include "low/Low.h"\n',
             "engine/side/Side.cpp:1: the folder engine/side has no row in the table"),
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


if __name__ == "__main__":
    unittest.main()
