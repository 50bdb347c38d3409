#!/usr/bin/env python3
"""The shipped languages as a player meets them, in the real program on an X
display: from the title's slots the settings hub's language row, which names
the language in its own words, steps from English through every other
shipped language; each step redraws the hub in
that language, whose texts the log's menu lines show as its strings file
holds them and whose letters the picture shows inside the screen (no blank
entry); leaving to the slots shows them in the language too. Stepping back
to English brings back the English hub as it first looked, so the default
fonts are in use again. A game started in Japanese has the companion's
first line in Japanese in its speech box.

Pictures are read back from xwd dumps; SIGTERM ends the game.
Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import front_smoke_test as front  # noqa: E402
import interface_smoke_test as interface  # noqa: E402
import run_start_smoke_test as start  # noqa: E402
import story_smoke_test as story  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "data")
# Every language the game knows, in the order the language row steps
# through them; the row offers those whose strings file ships.
ORDER = ["en", "de", "fr", "it", "es", "tw", "ru", "jp", "nl", "sv", "ro", "br"]
STEPS = [code for code in ORDER[1:] if os.path.exists(os.path.join(DATA, "Strings-%s.txt" % code))]


def strings(code):
    """The texts of a shipped strings file, by key."""
    texts = {}
    with open(os.path.join(DATA, "Strings-%s.txt" % code), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("//") and "  " in line:
                key, text = line.split("  ", 1)
                texts[key] = text
    return texts


def language_row(texts, code):
    """The language row as the hub shows it: the language by its own name."""
    return "%s < %s >" % (texts["menuSettingsLanguage"], texts["menuSettingsLanguage-" + code])


def entries_line(texts, keys):
    return "Menu: entries " + ", ".join('"%s"' % texts[key] for key in keys)


# The colour of the intro's typed line.
LINE_WHITE = (249, 249, 237)
SLOT_KEYS = ["menuEmpty", "menuEmpty", "menuEmpty", "menuSettings", "menuQuitDesktop"]
HUB_KEYS = ["menuGraphics", "menuSound", "menuInput", "menuAchievements", "menuLeaderboard"]


def ink(rows):
    """Where the menu's pale letters (about 167, 170, 154) are within its
    window: light and nearly grey, unlike the dark window and the hills
    showing through it, which move while the title runs."""
    return {(x, y) for y in range(15, 200) for x in range(45, 375)
            if min(rows[y][x]) > 130 and max(rows[y][x]) - min(rows[y][x]) < 40}


def teal(row):
    """Pixels of the companion's speech box's dark teal (about 40, 60, 58
    over the sand) in one row of the picture."""
    return sum(1 for (r, g, b) in row if 25 <= r <= 60 and 45 <= g <= 80 and 40 <= b <= 75 and g >= r + 10)


def box_width(rows):
    """The widest row of the companion's speech box."""
    return max(teal(row) for row in rows)


def box_words(rows):
    """Near-white pixels in the rows the speech box crosses. The ideographic
    set draws its glyphs without the default set's dark outline, by which
    the story test tells words from the shore's foam."""
    return sum(1 for row in rows if teal(row) > 80
               for (r, g, b) in row if r >= 235 and g >= 230 and b >= 215)


def utf8_log(self):
    """The log as the game writes it, in UTF-8 whatever the locale."""
    try:
        with open(os.path.join(self.root, "Log.txt"), encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class LanguageSmoke(interface.InterfaceSmoke):
    # The other cases run in their own files.
    test_the_title_shows_landscape_and_logo_then_a_menu_with_texts = None
    test_a_testing_release_opens_the_slot_menu_by_itself_with_texts = None
    test_the_head_up_display_shows_hearts_and_counters_in_play = None
    log = utf8_log

    def setUp(self):
        super().setUp()
        # A player with bound keys, in English.
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\n\tlanguage  en\n%s" % front.BINDINGS)

    def saved_language(self):
        with open(os.path.join(self.root, "Saves.txt"), encoding="utf-8") as f:
            match = re.search(r"\n\tlanguage  (\S+)\n", f.read())
        return match.group(1) if match else None

    def settled_shot(self, name):
        """A picture once the menu's entries have faded and slid into
        place: two pictures in a row with the same letters."""
        previous = self.shot(name)[2]
        for _ in range(20):
            time.sleep(0.3)
            rows = self.shot(name)[2]
            if ink(rows) == ink(previous):
                return rows
            previous = rows
        return previous

    def test_each_language_redraws_the_menus_and_english_comes_back(self):
        english = strings("en")
        self.start()
        self.open_title_menu()
        self.wait_for(entries_line(english, SLOT_KEYS))
        time.sleep(1.0)
        self.choose(english["menuSettings"])
        self.wait_for(entries_line(english, HUB_KEYS))
        english_hub = self.settled_shot("hub-en")
        english_ink = ink(english_hub)
        self.assertGreater(len(english_ink), 200, "no menu letters on the English hub")
        row = language_row(english, "en")
        self.assertIn(row, self.log())
        self.choose(row, confirm=False)

        self.assertLessEqual({"de", "tw", "ru", "jp"}, set(STEPS), "a language the row must offer does not ship")
        for code in STEPS:
            with self.subTest(language=code):
                texts = strings(code)
                row = language_row(texts, code)
                # The row steps to the next language and the hub is rebuilt.
                self.tap("Right", 0.2)
                self.wait_for(entries_line(texts, HUB_KEYS) + ", \"%s\"" % row)
                self.assertEqual(self.saved_language(), code)
                rows = self.settled_shot("hub-" + code)
                letters = ink(rows)
                self.assertGreater(len(letters ^ english_ink), 500, "the hub's letters are the English ones")
                self.assertGreater(len(letters), len(english_ink) // 3, "the %s hub shows few letters" % code)
                # Its slots too; the hub again, on the language row.
                self.tap("q", 0.2)
                self.wait_for(entries_line(texts, SLOT_KEYS))
                slots = self.settled_shot("slots-" + code)
                self.assertGreater(len(ink(slots)), 150, "the %s slots show few letters" % code)
                self.choose(texts["menuSettings"])
                self.wait_for(entries_line(texts, HUB_KEYS), seconds=20)
                self.choose(row, confirm=False)

        # Back to English, three steps left: the first picture again.
        for _ in STEPS:
            before = self.log().count("Menu: entries")
            self.tap("Left", 0.2)
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and self.log().count("Menu: entries") == before:
                time.sleep(0.1)
            time.sleep(1.0)
        self.assertIn(language_row(english, "en"), front.ENTRIES_LINE.findall(self.log())[-1])
        self.assertEqual(self.saved_language(), "en")
        rows = self.settled_shot("hub-en-again")
        # The cursor stands on another row now: only its arrow may differ.
        self.assertLess(len(ink(rows) ^ english_ink), 120, "the English hub's letters are not as they were")
        self.stop()

    def test_the_intro_types_its_line_in_japanese(self):
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\n\tlanguage  jp\n%s" % front.BINDINGS)
        self.start()
        self.wait_for("GameScene creation took")
        # The preview swallows a key held into its first 1.618 s for good.
        time.sleep(2.0)
        self.hold_until("Return", "Preview: a key, on to the intro", seconds=60)
        intro = self.wait_for("Music starting event:/TitleTheme")
        # The line is typed out over some 9 s and stays until 12.25 s.
        # Every 1.6 s it glitches into the alien glyphs for a tenth of a
        # second (which hold no kana): a picture in that tenth is taken again.
        self.at(10.0, intro)
        for _ in range(3):
            width, height, rows = self.shot("intro-jp")
            # Its two lines about the middle of the screen, in the line's
            # off-white; the second ("作り手たちより") is kana and kanji only.
            lines = [sum(1 for y in range(y0, y1) for x in range(width)
                         if interface.near(rows[y][x], LINE_WHITE, 20))
                     for y0, y1 in ((height // 2 - 24, height // 2), (height // 2, height // 2 + 24))]
            if min(lines) > 30:
                break
            time.sleep(0.25)
        self.assertNotIn("Intro: done", self.log())
        self.assertGreater(lines[0], 30, "no first line: %r" % lines)
        self.assertGreater(lines[1], 30, "no second line of kana and kanji: %r" % lines)
        self.stop()


class JapaneseStorySmoke(start.RunStartSmoke):
    # Only this file's own case runs here.
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None
    log = utf8_log

    def setUp(self):
        super().setUp()
        slot = "megaSeed  %s\npositions  ,\nitems\n\tvoz  2\nhp  12\n" % start.SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w", encoding="utf-8") as out:
            out.write("%s\tlanguage  jp\n0  %s\n" % (self.settings, encoded))

    def test_the_companion_wakes_the_hero_in_japanese(self):
        first = strings("jp")["story-wakeUp"].split("   ")[0]
        self.start()
        self.wait_for_match(start.OPEN_DONE)
        self.wait_for(story.WAITS, 30)
        said = [text for kind, text in story.LINE.findall(self.log()) if kind == "dialogue"]
        self.assertTrue(said and said[0] == first, "%r\n%s" % (said, self.log()))
        # The box is as wide as its line of kana and kanji, some thirteen
        # glyphs of about ten pixels (the default fonts, which lack them,
        # would leave only its ASCII "?" and a box as narrow).
        deadline = time.monotonic() + 10
        rows = self.shot("dialogue-jp")[2]
        while time.monotonic() < deadline and box_width(rows) <= 80:
            time.sleep(0.3)
            rows = self.shot("dialogue-jp")[2]
        self.assertGreater(box_words(rows), story.WORDS, "no speech box on the screen:\n" + self.log())
        self.assertGreater(box_width(rows), 80, "the box is too narrow for the line's glyphs")
        start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
