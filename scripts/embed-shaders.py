#!/usr/bin/env python3
"""Writes src/look/Shaders.cpp: the game's GLSL sources from src/look/shaders/, each
held as base64 text under its file name, so no shader file ships with the
assets. Run it after changing a source; a game test checks that the two
agree."""

import base64
import pathlib
import sys


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    sources = sorted((root / "src" / "look" / "shaders").iterdir(), key=lambda p: p.name)
    lines = [
        "// The game's GLSL sources, base64, by file name. Written by",
        "// scripts/embed-shaders.py from src/look/shaders/; edit those and run it.",
        '#include "play/Game.h"',
        "",
        "const std::map<std::string, std::string> Game::shaders = {",
    ]
    for path in sources:
        text = base64.b64encode(path.read_bytes()).decode("ascii")
        chunks = [text[i:i + 96] for i in range(0, len(text), 96)]
        lines.append('    {"%s",' % path.name)
        lines.extend('     "%s"' % chunk for chunk in chunks)
        lines[-1] += "},"
    lines.append("};")
    (root / "src" / "look" / "Shaders.cpp").write_text("\n".join(lines) + "\n")
    print("%d sources written" % len(sources))
    return 0


if __name__ == "__main__":
    sys.exit(main())
