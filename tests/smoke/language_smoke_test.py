#!/usr/bin/env python3
"""The shipped languages as a player meets them, in the real program on an X
display: from the title's slots the settings hub's language row, which names
the language in its own words, steps from English through every other
shipped language; each step redraws the hub in
that language, whose texts the log's menu lines show as its strings file
holds them and whose letters the picture shows inside the screen (no blank
entry); leaving to the slots shows them in the language too. Stepping back
to English brings back the English hub as it first looked, so the default
fonts are in use again. (The intro's line and a speech box in the other font
sets: language_lines_smoke_test.py.)

Pictures are read back from xwd dumps; SIGTERM ends the game.
Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import front_smoke_test as front  # noqa: E402
import interface_smoke_test as interface  # noqa: E402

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


SLOT_KEYS = ["menuEmpty", "menuEmpty", "menuEmpty", "menuSettings", "menuQuitDesktop"]
HUB_KEYS = ["menuGraphics", "menuSound", "menuInput", "menuAchievements", "menuLeaderboard"]


def ink(rows):
    """Where the menu's pale letters (about 167, 170, 154) are within its
    window: light and nearly grey, unlike the dark window and the hills
    showing through it, which move while the title runs."""
    return {(x, y) for y in range(15, 200) for x in range(45, 375)
            if min(rows[y][x]) > 130 and max(rows[y][x]) - min(rows[y][x]) < 40}


def utf8_log(self):
    """The log as the game writes it, in UTF-8 whatever the locale."""
    try:
        with open(os.path.join(self.root, "Log.txt"), encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class LanguageSmoke(interface.InterfaceHarness):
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

    def step(self, name, line, language, cursor):
        """Taps the key until the log shows the line once more and, after
        it, the cursor on the given entry, and returns then: a menu logs its
        entries before it builds them and its cursor only once they stand,
        which can take a while for a new font, so the next step's count of
        cursor moves starts from the finished menu. The menus can drop a whole tap on a busy machine: after a
        language change they read no button for 0.7 s of game time, which
        runs slower than the wall clock there, and within 0.333 s of wall
        time after a move made by the key repeat (a tap whose release
        came late) they take no release. A tap is sent again only while
        the log shows no trace of the last one (no menu rebuilt, no cursor
        moved) and the saved language is still the given one, so a retry
        never steps the row twice; any other trace fails at once."""
        deadline = time.monotonic() + 60
        while True:
            log = self.log()
            before = (log.count(line), log.count("Menu: entries"), len(front.CURSOR_LINE.findall(log)))
            self.tap(name, 0.2, after=0)
            until = time.monotonic() + 4
            while time.monotonic() < until and self.log().count(line) == before[0]:
                self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
                time.sleep(0.1)
            log = self.log()
            if log.count(line) > before[0]:
                self.wait_for_cursor_after(line, cursor)
                return
            traces = (log.count("Menu: entries"), len(front.CURSOR_LINE.findall(log)))
            self.assertEqual(traces, before[1:], "%s did not bring %r but changed the menu:\n%s" % (name, line, log))
            self.assertEqual(self.saved_language(), language, "%s changed the language but not the menu" % name)
            if time.monotonic() >= deadline:
                self.fail("no %r after 60 s of %s taps:\n%s" % (line, name, log))

    def wait_for_cursor_after(self, line, entry, seconds=20):
        cursor = "Menu: the cursor is on " + entry + "\n"
        deadline = time.monotonic() + seconds
        while True:
            log = self.log()
            if log.rfind(cursor) > log.rfind(line):
                return
            self.assertIsNone(self.process.poll(), "the game ended:\n" + log)
            if time.monotonic() >= deadline:
                self.fail("the cursor never came to %r after %r:\n%s" % (entry, line, log))
            time.sleep(0.1)

    def settled_shot(self, name):
        """A picture once the menu's entries have faded and slid into
        place: two pictures in a row with the same letters, and some
        letters (two pictures taken before a menu's first lit frame agree
        on none: a language's fonts loading make a slow frame)."""
        previous = self.shot(name)[2]
        for _ in range(20):
            time.sleep(0.3)
            rows = self.shot(name)[2]
            letters = ink(rows)
            if letters and letters == ink(previous):
                return rows
            previous = rows
        return previous

    def test_each_language_redraws_the_menus_and_english_comes_back(self):
        english = strings("en")
        self.start()
        self.open_title_menu()
        self.wait_for(entries_line(english, SLOT_KEYS))
        self.choose(english["menuSettings"])
        self.wait_for(entries_line(english, HUB_KEYS))
        english_hub = self.settled_shot("hub-en")
        english_ink = ink(english_hub)
        self.assertGreater(len(english_ink), 200, "no menu letters on the English hub")
        row = language_row(english, "en")
        self.assertIn(row, self.log())
        self.choose(row, confirm=False)

        self.assertLessEqual({"de", "tw", "ru", "jp"}, set(STEPS), "a language the row must offer does not ship")
        previous = "en"
        for code in STEPS:
            with self.subTest(language=code):
                texts = strings(code)
                row = language_row(texts, code)
                # The row steps to the next language and the hub is rebuilt.
                self.step("Right", entries_line(texts, HUB_KEYS) + ", \"%s\"" % row, previous, row)
                self.assertEqual(self.saved_language(), code)
                previous = code
                rows = self.settled_shot("hub-" + code)
                letters = ink(rows)
                self.assertGreater(len(letters ^ english_ink), 500, "the hub's letters are the English ones")
                self.assertGreater(len(letters), len(english_ink) // 3, "the %s hub shows few letters" % code)
                # Its slots too; the hub again, on the language row.
                self.step("q", entries_line(texts, SLOT_KEYS), code, texts[SLOT_KEYS[0]])
                slots = self.settled_shot("slots-" + code)
                self.assertGreater(len(ink(slots)), 150, "the %s slots show few letters" % code)
                self.choose(texts["menuSettings"])
                self.wait_for(entries_line(texts, HUB_KEYS), seconds=20)
                self.choose(row, confirm=False)

        # Back to English, a step left for each: the first picture again.
        back = list(reversed(["en"] + STEPS))
        for code, to in zip(back, back[1:]):
            texts = strings(to)
            self.step("Left", entries_line(texts, HUB_KEYS) + ", \"%s\"" % language_row(texts, to), code,
                      language_row(texts, to))
        self.assertIn(language_row(english, "en"), front.ENTRIES_LINE.findall(self.log())[-1])
        self.assertEqual(self.saved_language(), "en")
        rows = self.settled_shot("hub-en-again")
        # The cursor stands on another row now: only its arrow may differ.
        self.assertLess(len(ink(rows) ^ english_ink), 120, "the English hub's letters are not as they were")
        self.stop()


if __name__ == "__main__":
    unittest.main()
