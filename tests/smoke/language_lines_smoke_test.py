#!/usr/bin/env python3
"""The game's first words in every shipped language, in the real program on an
X display, each language from a game root of its own: started in it, the
intro types its line in it, the two lines in the line's off-white about the
middle of the screen, each centred and as wide as its letters are laid out
in the language's fonts; and a saved game continued in it has the
companion's first line in its speech box, the line as the language's strings
file holds it and the box as wide as the line's glyphs need.

The widths come from the fonts of the built archive, laid out as the label
code lays them out (advances and kerning; a character without a glyph takes
no room), so a language drawn with fonts that lack its letters, or in
another language's words, shows lines and a box of other widths.

One start a language checks both: the intro, skipped once its line is
judged, then the saved slot continued from the title's menu. Pictures are
read back from xwd dumps.
Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import sys
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import front_smoke_test as front  # noqa: E402
import interface_smoke_test as interface  # noqa: E402
import language_smoke_test as language  # noqa: E402
import run_start_smoke_test as start  # noqa: E402
import story_smoke_test as story  # noqa: E402

# The fonts of each language's normal and shadowless text with the scale
# each is drawn at (the game's language map): the speech box writes in the
# normal font, the intro in the shadowless one. Russian's set differs from
# the default one only in its small text.
DEFAULT_SET = (("Font.fnt", 1.0), ("FontShadowless.fnt", 1.0))
IDEOGRAPHIC_SET = (("source_han_sans_32.fnt", 0.30625), ("source_han_sans_32.fnt", 0.30625))
FONT_SETS = {"jp": IDEOGRAPHIC_SET, "tw": IDEOGRAPHIC_SET}
# How far a measured width or middle may be from the laid-out one, in pixels:
# a glyph's bitmap may hold a column of no ink at its edge, and the ideographic
# glyphs are scaled to the nearest pixel (measured: at most 1 off).
SLACK = 2
# The speech box's text margins: 7 pixels left, 5 right (kMarginX).
BOX_MARGINS = 12
# The most characters a speech box's line holds, blanks between words not
# counted.
BOX_LINE = 18
# The colour of the intro's typed line.
LINE_WHITE = (249, 249, 237)
# The intro's log lines for its typed line's last letter and its going.
TYPED = "Intro: the line is typed in full"
GONE = "Intro: the line goes"
# The title's log line for a saved slot continued.
SAVED_START = "Title: starting the saved game of slot 0"


def cool(pixel):
    """The companion's speech box's dark teal as the hour's light leaves it
    over the sand (about 40, 60, 58 to 54, 76, 76): dark, its green and blue
    alike and above its red, unlike sand, grass, leaves and water."""
    r, g, b = pixel
    return max(pixel) < 120 and g >= r + 10 and b >= r + 10 and abs(g - b) <= 15


def speech_box(rows):
    """The companion's speech box in the picture, above the head-up display:
    its width, the longest run of its teal in a row (gaps of up to three
    pixels bridged, where a pillar shows through), and the near-white
    pixels of its words within the rows and columns where it runs that wide."""
    spans = []
    for row in rows[:story.HUD_TOP]:
        best, first, last = (0, 0, 0), None, None
        for x, pixel in enumerate(row):
            if cool(pixel):
                if first is None or x - last > 4:
                    first = x
                last = x
                if last - first + 1 > best[0]:
                    best = (last - first + 1, first, last)
        spans.append(best)
    width = max(span[0] for span in spans)
    wide = [y for y, span in enumerate(spans) if span[0] >= width - 2]
    left, right = spans[wide[0]][1], spans[wide[0]][2]
    words = sum(1 for row in rows[wide[0]:wide[-1] + 1] for (r, g, b) in row[left:right + 1]
                if r >= 235 and g >= 230 and b >= 215)
    return width, words


def font(name):
    """A baked font of the built archive: per character its x offset, width
    and advance, and the kerning of character pairs."""
    with zipfile.ZipFile(front.ARCHIVE) as archive:
        text = archive.read("Assets/Textures/" + name).decode("utf-8")
    chars, pairs = {}, {}
    for line in text.splitlines():
        fields = {key: int(value) for key, value in re.findall(r"(\w+)=(-?\d+)", line)}
        if line.startswith("char "):
            chars[chr(fields["id"])] = (fields["xoffset"], fields["width"], fields["xadvance"])
        elif line.startswith("kerning "):
            pairs[chr(fields["first"]), chr(fields["second"])] = fields["amount"]
    return chars, pairs


def laid_out(metrics, text):
    """Where a line's glyphs start and end, in font pixels from the pen's
    start, as the label code places them: each glyph at the pen plus its
    offset, the pen moved on by its advance and the kerning with the next
    character; a character without a glyph is skipped."""
    chars, pairs = metrics
    pen, left, right = 0, None, 0
    for i, c in enumerate(text):
        if c not in chars:
            continue
        offset, width, advance = chars[c]
        if left is None:
            left = pen + offset
        right = pen + offset + width
        pen += advance + (pairs.get((c, text[i + 1]), 0) if i + 1 < len(text) else 0)
    return (left or 0), right


def box_lines(text):
    """A speech line as the box wraps it: words at blanks, a line holding
    at most BOX_LINE characters not counting the blanks between its words."""
    lines, length = [], 0
    for word in re.split(r"[ \t\n\r|]", text):
        if not word:
            continue
        if lines and length + len(word) <= BOX_LINE:
            lines[-1] += " " + word
            length += len(word)
        else:
            lines.append(word)
            length = len(word)
    return lines


def typed_line(rows, y0, y1, middle):
    """The typed line within the rows y0..y1-1: its off-white pixels and its
    first and last column, found from the screen's middle outward over gaps
    no wider than a blank, so that a star of the background further off is
    not taken for a letter."""
    columns = {x: sum(1 for y in range(y0, y1) if interface.near(rows[y][x], LINE_WHITE, 20))
               for x in range(len(rows[0]))}
    inked = sorted(x for x, n in columns.items() if n)
    if not inked:
        return 0, middle, middle
    left = right = min(inked, key=lambda x: abs(x - middle))
    gap = 8
    while any(columns.get(x) for x in range(left - gap, left)):
        left = min(x for x in range(left - gap, left) if columns.get(x))
    while any(columns.get(x) for x in range(right + 1, right + gap + 1)):
        right = max(x for x in range(right + 1, right + gap + 1) if columns.get(x))
    return sum(columns[x] for x in range(left, right + 1)), left, right


class LanguageLinesSmoke(interface.InterfaceHarness):
    log = language.utf8_log

    def intro_types_its_line(self, code):
        """The intro's two lines, from the preview the launch shows."""
        texts = language.strings(code)
        name, scale = FONT_SETS.get(code, DEFAULT_SET)[1]
        metrics = font(name)
        wanted = [(right - left) * scale for left, right in
                  (laid_out(metrics, line) for line in texts["presents"].split("|"))]
        self.wait_for("GameScene creation took")
        self.press_until("Return", "Preview: a key, on to the intro")
        intro = self.wait_for("Music starting event:/TitleTheme")
        # The line is typed out over some 8.7 s and stays until 12.25 s of
        # the intro's clock; every 1.6 s it glitches into the alien glyphs,
        # whose widths differ, for a tenth of a second. Pictures are taken
        # from the moment the game logs its last letter until it logs the
        # line gone, until both lines are as wide as their letters and still
        # are 0.8 s later.
        self.wait_for(TYPED, 60)
        seen, since, steady = [], None, False
        while not steady and GONE not in self.log():
            width, height, rows = self.shot("intro-" + code)
            # Its two lines, the first above the middle of the screen, the
            # second below it.
            found = [typed_line(rows, y0, y1, width / 2)
                     for y0, y1 in ((height // 2 - 12, height // 2 - 1), (height // 2 + 1, height // 2 + 12))]
            now = time.monotonic()
            seen.append("%.1f s: %r" % (now - intro, found))
            if any(abs(right - left + 1 - want) > SLACK for (_, left, right), want in zip(found, wanted)):
                since = None
            elif since is None:
                since = now
            steady = since is not None and now - since >= 0.8
            time.sleep(0.1)
        self.assertNotIn("Intro: done", self.log())
        self.assertTrue(steady, "no picture showed the two lines as wide as their letters (%r) for 0.8 s before "
                        "the line went; (pixels, first and last column) of each:\n%s\n%s"
                        % (wanted, "\n".join(seen), self.log()))
        for line, (pixels, left, right) in enumerate(found):
            self.assertGreater(pixels, 30, "line %d: %r" % (line, found))
            self.assertLessEqual(abs((left + right + 1) / 2 - width / 2), SLACK,
                                 "line %d spans %d to %d, off the middle" % (line, left, right))

    def continue_the_slot(self):
        """From the intro, skipped, to the title's menu, whose cursor stands
        on the saved slot A: Return continues it. A tap is sent again only
        while the log shows no trace of the last (no cursor moved)."""
        self.press_until(front.UNBOUND_KEY, "Intro: skipped, on to the title")
        self.key("Return")
        self.wait_for("Title: the menu opens")
        self.wait_for("Menu: entries")
        for _ in range(10):
            moves = len(front.CURSOR_LINE.findall(self.log()))
            self.tap("Return", after=0)
            until = time.monotonic() + 4
            while time.monotonic() < until and SAVED_START not in self.log():
                self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
                time.sleep(0.1)
            if SAVED_START in self.log():
                return
            self.assertEqual(len(front.CURSOR_LINE.findall(self.log())), moves,
                             "Return moved the cursor:\n" + self.log())
        self.fail("the saved slot was not continued:\n" + self.log())

    def companion_speaks(self, code):
        """The continued slot's first morning: the companion's first line
        in its speech box."""
        first = language.strings(code)["story-wakeUp"].split("   ")[0]
        name, scale = FONT_SETS.get(code, DEFAULT_SET)[0]
        metrics = font(name)
        wanted = max(laid_out(metrics, line)[1] for line in box_lines(first.split(":", 1)[1])) * scale
        wanted += BOX_MARGINS
        self.wait_for("Flux open done", 90)
        self.wait_for(story.WAITS, 30)
        said = [text for kind, text in story.LINE.findall(self.log()) if kind == "dialogue"]
        self.assertTrue(said and said[0] == first, "%r\n%s" % (said, self.log()))
        # The box fades in over a few frames and its words one by one, and a
        # loaded machine draws slowly: pictures are taken until it shows
        # whole with words in it (or 10 s pass).
        deadline = time.monotonic() + 10
        width, words = speech_box(self.shot("dialogue-" + code)[2])
        while time.monotonic() < deadline and (abs(width - wanted) > SLACK or words <= story.WORDS):
            time.sleep(0.3)
            width, words = speech_box(self.shot("dialogue-" + code)[2])
        self.assertGreater(words, story.WORDS, "no words in the speech box:\n" + self.log())
        self.assertLessEqual(abs(width - wanted), SLACK,
                             "the box is %d pixels wide, its line's glyphs need %.1f" % (width, wanted))

    def speaks_in(self, code):
        """One start a language: the intro's line, then the saved slot
        continued from the title to the companion's first line. A start
        costs more than both checks' own waits, so they share one; the
        intro's faults are reported without ending the start."""
        # The start area visited: the title continues the slot rather
        # than opening a new game with its opening sequence.
        slot = "megaSeed  %s\npositions  7,0,0\nitems\n\tvoz  2\nhp  12\n" % start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w", encoding="utf-8") as out:
            out.write("settings-linux\n\twindowSize  240p\n\tnoFoes  1\n\tlanguage  %s\n%s0  %s\n"
                      % (code, front.BINDINGS, encoded))
        self.start()
        with self.subTest("the intro's line"):
            self.intro_types_its_line(code)
        self.continue_the_slot()
        self.companion_speaks(code)
        start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


class LanguageLinesFirst(LanguageLinesSmoke):
    pass


class LanguageLinesSecond(LanguageLinesSmoke):
    pass


# A case per shipped language. Eleven starts took up to 15 minutes beside
# other games on two cores: the languages run in two halves, an entry each.
for _i, _code in enumerate(language.STEPS):
    setattr(LanguageLinesFirst if _i < (len(language.STEPS) + 1) // 2 else LanguageLinesSecond,
            "test_the_intro_and_the_companion_speak_" + _code, lambda self, code=_code: self.speaks_in(code))


if __name__ == "__main__":
    unittest.main()
