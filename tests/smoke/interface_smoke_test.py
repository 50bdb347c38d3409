#!/usr/bin/env python3
"""The interface art and texts as a player sees them, in the real program on
an X display, each from a game root of its own:
- after the preview and the intro, once the title's landscape has risen, a
  picture shows the hills and the logo's gold and ember in the upper half;
  a key opens the menu, and every
  entry of its screens has a text (the "Menu: entries" lines of the log);
- a testing release opens straight on the title, whose menu opens by itself
  with the slot entries, "New Game" among them;
- a saved slot with "skipMenu" and a few diamonds, cacti and bombs opens into
  play, and once the hero is up the head-up display shows full hearts and
  the three counters at their places in the colours of their pictures.
Pictures are read back from xwd dumps; SIGTERM ends the game.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import front_smoke_test as front  # noqa: E402

# The logo's gold and ember, and the sky's darkest blue (Logo.art,
# Landscape.gen).
GOLD = (0xf6, 0xc8, 0x6a)
EMBER = (0xc0, 0x60, 0x3a)
MENU_LINE = re.compile(r"Menu: entries (.*)")


def near(pixel, colour, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def count(rows, colour, x0, x1, y0, y1, tolerance=24):
    """Pixels of the box within the tolerance of the colour."""
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if near(rows[y][x], colour, tolerance))


def revision():
    """The build's revision, which "testRelease" must name: the program
    holds it as the text the community layer reports."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "services", "Steam.cpp")
    with open(source) as f:
        match = re.search(r"getProductRevision\(\)\s*\{\s*return \"(\w+)\";", f.read())
    return match.group(1)


class InterfaceSmoke(front.FrontEndSmoke):
    # The front end's own case runs in its own file.
    test_a_new_user_reaches_a_new_game = None

    def setUp(self):
        super().setUp()
        # A player whose controls are bound: the title's menu opens on the
        # slots, not on the binding panel.
        with open(os.path.join(self.root, "Saves.txt"), "a") as out:
            out.write(front.BINDINGS)

    def start(self):
        self.launch()
        self.win = self.window()
        # No window manager runs: the game takes the keyboard focus itself,
        # and the pointer rests over it (the game pauses without focus).
        subprocess.run(["xdotool", "windowfocus", "--sync", self.win], env=self.env, check=True)
        subprocess.run(["xdotool", "mousemove", "--window", self.win, "10", "10"], env=self.env, check=True)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())

    def menu_entries(self):
        """The texts of every menu screen shown so far, screen by screen."""
        return [re.findall(r'"([^"]*)"', line) for line in MENU_LINE.findall(self.log())]

    def wait_for_slots(self, seconds=30):
        """Waits for the save slots; every entry shown must have a text."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            screens = self.menu_entries()
            for entries in screens:
                self.assertNotIn("", entries, "a menu entry has no text:\n" + self.log())
            if any("New Game" in entries for entries in screens):
                return
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        self.fail("no slot menu after %d s:\n%s" % (seconds, self.log()))

    def test_the_title_shows_landscape_and_logo_then_a_menu_with_texts(self):
        # Through the preview and the whole intro, with no key held when the
        # title comes: its menu then waits for a key, and the logo stays.
        self.start()
        self.wait_for("GameScene creation took")
        # The preview swallows a key held into its first 1.618 s for good.
        time.sleep(2.0)
        self.hold_until("Return", "Preview: a key, on to the intro", seconds=60)
        title = self.wait_for("Intro: done, on to the title", seconds=90)
        # The landscape and the logo rise over 9.8 s.
        self.at(11.0, title)
        self.assertNotIn("Title: the menu opens", self.log())
        width, height, rows = self.shot("title")
        top, bottom = rows[:height // 2], rows[height // 2:]
        found = {
            "gold above": count(top, GOLD, 0, width, 0, len(top)),
            "ember above": count(top, EMBER, 0, width, 0, len(top)),
            "gold below": count(bottom, GOLD, 0, width, 0, len(bottom), 8),
            # The hills: the lower half in many shades.
            "shades below": len({pixel for row in bottom for pixel in row}),
        }
        self.assertGreater(found["gold above"], 40, "no logo gold in the upper half: %r" % found)
        self.assertGreater(found["ember above"], 40, "no logo ember in the upper half: %r" % found)
        self.assertEqual(found["gold below"], 0, "the logo is not settled in the upper half: %r" % found)
        self.assertGreater(found["shades below"], 40, "the lower half is flat, no landscape: %r" % found)

        # A key opens the menu; every entry of every screen has a text.
        self.key("Return")
        self.wait_for_slots()
        self.stop()

    def test_a_testing_release_opens_the_slot_menu_by_itself_with_texts(self):
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\ntestRelease  %s\n%s" % (revision(), front.BINDINGS))
        self.start()
        # Straight to the title, whose menu opens after 3 s untouched.
        self.wait_for("Title: the menu opens", seconds=60)
        self.wait_for_slots()
        # The landscape rises and the title's fade clears on the game's
        # clock, which a loaded machine's slow frames hold back: pictures
        # are taken until the hills show (or 30 s pass).
        shades = lambda rows: len({pixel for row in rows[len(rows) // 2:] for pixel in row})  # noqa: E731
        deadline = time.monotonic() + 30
        rows = self.shot("release-menu")[2]
        while time.monotonic() < deadline and shades(rows) <= 40:
            time.sleep(0.5)
            rows = self.shot("release-menu")[2]
        self.assertGreater(shades(rows), 40, "no landscape under the menu")
        self.stop()

    def test_the_head_up_display_shows_hearts_and_counters_in_play(self):
        # Bombs and cacti need their containers to be held at all.
        slot = ("megaSeed  BADGER\npositions  ,\nitems\n\tdiamond  12\n\tcactus  2\n\tbomb  3\n"
                "\tcactusContainer1  1\n\tbombContainer1  1\n")
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\n\tskipMenu  1\n0  %s\n" % encoded)
        self.start()
        self.wait_for("Flux open done", seconds=120)
        # A wake key stands the hero up and the display fades in.
        self.key("Right")
        # The counters' pictures at their places, left of their numbers: the
        # diamond's cyan, the cactus's green and the bomb's near-black. The
        # display is drawn over the lit scene, so the colours are told by
        # their hue rather than matched exactly. The hearts' red at the
        # bottom right.
        places = {"diamond": (lambda r, g, b: g - r > 20 and b - r > 20, 26),
                  "cactus": (lambda r, g, b: g - r > 30 and g - b > 40, 17),
                  "bomb": (lambda r, g, b: max(r, g, b) < 0x50, 6)}
        # The display fades in at the wake and out again a few seconds
        # later: each part counts as shown once any picture showed it.
        deadline = time.monotonic() + 30
        found = {}
        while time.monotonic() < deadline:
            width, height, rows = self.shot("hud")
            now = {name: sum(1 for y in range(height - at - 6, height - at + 6) for x in range(98, 113)
                             if test(*rows[y][x]))
                   for name, (test, at) in places.items()}
            now["hearts"] = sum(1 for row in rows[height - 24:] for (r, g, b) in row[330:]
                                if r > 180 and g < 90 and b < 110)
            found = {name: max(found.get(name, 0), pixels) for name, pixels in now.items()}
            if all(found.values()):
                break
            time.sleep(0.1)
        for name, pixels in found.items():
            self.assertGreater(pixels, 0, "no %s on the head-up display: %r\n%s" % (name, found, self.log()))
        self.stop()


class InterfaceHarness(InterfaceSmoke):
    """The interface cases' game root and helpers without their cases, for
    files that run cases of their own."""
    test_the_title_shows_landscape_and_logo_then_a_menu_with_texts = None
    test_a_testing_release_opens_the_slot_menu_by_itself_with_texts = None
    test_the_head_up_display_shows_hearts_and_counters_in_play = None


if __name__ == "__main__":
    unittest.main()
