#!/usr/bin/env python3
"""The interface art and texts as a player sees them, in the real program on
an X display, each from a game root of its own:
- after the preview and the intro, once the title's landscape has risen, a
  picture shows the hills, the logo's gold and ember in the upper half and
  the version label at the bottom right; a key opens the menu, and every
  entry of its screens has a text (the "Menu: entries" lines of the log);
- a testing release opens straight on the title, whose menu opens by itself
  with the slot entries, "New Game" among them; slot A leads through the
  mode screen to the seed grid, and the back key back through the mode
  screen to the slots, every entry with a text; the menu stands over the
  landscape, with the version label at the bottom right;
- a saved slot with "skipMenu" and a few diamonds, cacti and bombs opens into
  play, and once the hero is up the head-up display shows its three hearts
  as the full heart's picture, pixel for pixel, the three counters at their
  places in the colours of their pictures, and the item slots' key caps,
  each with its key's letter as the small font draws it;
- a slot saved in the first dungeon with two of its keys shows the key
  counter where the cactus stands outside: the key's shape in one colour,
  its level's tint.
Pictures are read back from xwd dumps; SIGTERM ends the game.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import plistlib
import re
import signal
import struct
import subprocess
import sys
import time
import unittest
import zipfile
import zlib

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


def version_pixels(rows, x0, x1):
    """Pixels of the version label in the columns x0 to x1 of the bottom 40
    rows. The label is white at half opacity added over the dark hills, so
    its glyphs are light and grey where the ground there is dark and blue."""
    return sum(1 for row in rows[-40:] for (r, g, b) in row[x0:x1]
               if min(r, g, b) > 100 and max(r, g, b) - min(r, g, b) < 40)


def read_png(data):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA PNG."""
    width, height, depth, kind = struct.unpack(">IIBB", data[16:26])
    if (depth, kind) != (8, 6):
        raise ValueError("expected an 8-bit RGBA picture, got depth %d type %d" % (depth, kind))
    packed, at = b"", 8
    while at < len(data):
        length, name = struct.unpack(">I4s", data[at:at + 8])
        if name == b"IDAT":
            packed += data[at + 8:at + 8 + length]
        at += 12 + length
    raw, stride, rows, above = zlib.decompress(packed), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = above[i], above[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        above = line
    return width, height, rows


def glyph(font, letter):
    """The pixels a letter of a baked font of the built archive covers, as
    (x, y) from its top left."""
    with zipfile.ZipFile(front.ARCHIVE) as archive:
        text = archive.read("Assets/Textures/%s.fnt" % font).decode("utf-8")
        _, _, page = read_png(archive.read("Assets/Textures/%s.png" % font))
    fields = re.search(r"char id=%d\s+x=(\d+)\s+y=(\d+)\s+width=(\d+)\s+height=(\d+)" % ord(letter), text)
    x0, y0, w, h = (int(value) for value in fields.groups())
    return shape({(x, y) for y in range(h) for x in range(w) if page[y0 + y][x0 + x][3] >= 128})


def shape(pixels):
    """The pixels moved so that their box starts at 0, 0."""
    if not pixels:
        return frozenset()
    left, top = min(x for x, _ in pixels), min(y for _, y in pixels)
    return frozenset((x - left, y - top) for x, y in pixels)


def cap_letter(rows, slot):
    """The pixels of the letter written on the key cap of the item slot
    (0 to 5), from the cap's face: the slots stand 30 pixels apart, the
    first cap's face at columns 156 to 167, rows 24 to 15 from the bottom.
    The cap and its letter are drawn at half opacity over the scene, so the
    letter is told by its brightness over the face's own (its middle
    colour): a half-white letter is at least 40 above it in every channel."""
    x0, height = 156 + 30 * slot, len(rows)
    face = [(x, y) for y in range(height - 24, height - 14) for x in range(x0, x0 + 12)]
    middle = [sorted(rows[y][x][c] for x, y in face)[len(face) // 2] for c in range(3)]
    return shape({(x, y) for x, y in face if all(rows[y][x][c] - middle[c] >= 40 for c in range(3))})


def hud_frame(name):
    """The opaque pixels of a frame of the built archive's "Hud" sheet, as
    {(x, y): (r, g, b)} from the top left of its untrimmed picture."""
    with zipfile.ZipFile(front.ARCHIVE) as archive:
        sheet = plistlib.loads(archive.read("Assets/Textures/Hud.plist"))
        _, _, page = read_png(archive.read("Assets/Textures/Hud.png"))
    record = sheet["frames"][name]
    if record.get("rotated"):
        raise ValueError("%s is packed turned" % name)
    x0, y0, w, h = (int(n) for n in re.findall(r"-?\d+", record["frame"]))
    dx, dy = (int(n) for n in re.findall(r"-?\d+", record["offset"]))
    sw, sh = (int(n) for n in re.findall(r"-?\d+", record["sourceSize"]))
    # The trimmed picture stands centred in the untrimmed one, moved by the
    # offset (its y counted upwards).
    left, top = (sw - w) // 2 + dx, (sh - h) // 2 - dy
    return {(left + x, top + y): page[y0 + y][x0 + x][:3] for y in range(h) for x in range(w)
            if page[y0 + y][x0 + x][3] == 255}


def full_hearts(rows, count):
    """Whether the first count hearts of the display's bottom right (10
    pixels apart from column 340, 2 pixels above the bottom; 9 by 8 each)
    are drawn as the full heart's picture, pixel for pixel."""
    full, height = hud_frame("HudLifeFull.png"), len(rows)
    return all(near(rows[height - 10 + y][340 + 10 * j + x], colour, 8)
               for j in range(count) for (x, y), colour in full.items())


def tinted(rows, frame, x0, x1, y0, y1):
    """Whether the box shows the frame's shape in one colour of its own, as
    a tinted white picture is drawn over the scene: all of its pixels
    within 12 of one colour, from which at least half of the rest of its
    box lies further."""
    shape_pixels = list(frame)
    width = max(x for x, _ in shape_pixels) + 1
    height = max(y for _, y in shape_pixels) + 1
    rest = [(x, y) for y in range(height) for x in range(width) if (x, y) not in frame]
    for top in range(y0, y1 - height + 1):
        for left in range(x0, x1 - width + 1):
            colour = rows[top + shape_pixels[0][1]][left + shape_pixels[0][0]]
            if all(near(rows[top + y][left + x], colour, 12) for x, y in shape_pixels) and \
                    2 * sum(1 for x, y in rest if not near(rows[top + y][left + x], colour, 12)) >= len(rest):
                return True
    return False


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
        # The version label has settled at the bottom right; the same strip
        # at the bottom left, where no label is, shows none of its pixels.
        label = {"right": version_pixels(rows, width - width // 4, width),
                 "left": version_pixels(rows, 0, width // 4)}
        self.assertGreater(label["right"], 20, "no version label at the bottom right: %r" % label)
        self.assertEqual(label["left"], 0, "label-like pixels where no label is: %r" % label)

        # A key opens the menu; every entry of every screen has a text.
        self.key("Return")
        self.wait_for_slots()
        self.stop()

    def screens_with(self, entry):
        """How many menu screens shown so far listed the entry."""
        return sum(1 for entries in self.menu_entries() if entry in entries)

    def back_to(self, entry):
        """The back key leaves the open screen for the one listing the entry;
        a slow frame may miss a short press, so it is pressed again until
        that screen has been shown once more."""
        shown = self.screens_with(entry)
        for _ in range(5):
            self.tap("q")
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and self.screens_with(entry) == shown:
                time.sleep(0.1)
            if self.screens_with(entry) > shown:
                return
        self.fail("the back key did not lead to the screen with %r:\n%s" % (entry, self.log()))

    def test_a_testing_release_opens_the_slot_menu_by_itself_and_backs_out_of_a_new_game(self):
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\ntestRelease  %s\n%s" % (revision(), front.BINDINGS))
        self.start()
        # Straight to the title, whose menu opens after 3 s untouched.
        self.wait_for("Title: the menu opens", seconds=60)
        self.wait_for_slots()
        # Within the testing release's 6.18 s idle limit: slot A leads to the
        # mode screen and on to the seed grid; the back key ("q", the b
        # button) leads back through the mode screen to the slots.
        self.choose("New Game")
        self.wait_for('Menu: entries "Regular"')
        self.choose("Regular")
        self.wait_for("Menu: the cursor is on A")
        self.back_to("Regular")
        self.back_to("New Game")
        for entries in self.menu_entries():
            self.assertNotIn("", entries, "a menu entry has no text:\n" + self.log())
        # The screens by their first entries: slots, mode, seed grid, and back.
        shown = [entries[0] for entries in self.menu_entries()]
        self.assertEqual(shown[-5:], ["New Game", "Regular", "A", "Regular", "New Game"], self.log())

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
        # The version label under the menu: the thanks strip, drawn over it
        # while a top-tier backer is thanked, spans the menu's width, so the
        # label's end right of it shows whichever name is thanked.
        width = len(rows[0])
        self.assertGreater(version_pixels(rows, width - width // 10, width), 10,
                           "no version label at the bottom right, beside the thanks strip")
        self.stop()

    def read_hud(self, slot, places, bindings=front.BINDINGS, also=None):
        """Opens a saved slot straight into play, stands the hero up, and
        reads the head-up display from pictures until each of its parts
        has shown: the three full hearts, the counters' pictures of places
        ({name: (test of a pixel's r, g, b, rows above the bottom)}, each
        told in the columns 98 to 112 within 6 rows of its place), and what
        also (a function of the picture's rows giving {name: count}) finds.
        What the last picture showed, by part."""
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            # No foes: none hurts the hero while the display is read.
            out.write("settings-linux\n\twindowSize  240p\n\tskipMenu  1\n\tnoFoes  1\n0  %s\n%s"
                      % (encoded, bindings))
        self.start()
        self.wait_for("Flux open done", seconds=120)
        # A wake key stands the hero up and the display fades in.
        self.key("Right")
        # The display fades in at the wake and out again a few seconds
        # later: each part counts as shown once any picture showed it.
        deadline = time.monotonic() + 30
        found = {}
        while time.monotonic() < deadline:
            width, height, rows = self.shot("hud")
            now = {name: sum(1 for y in range(height - at - 6, height - at + 6) for x in range(98, 113)
                             if test(*rows[y][x]))
                   for name, (test, at) in places.items()}
            # A hero of 12 hit points and no containers: three full hearts.
            now["full hearts"] = int(full_hearts(rows, 3))
            now.update(also(rows) if also else {})
            found = {name: max(found.get(name, 0), pixels) for name, pixels in now.items()}
            if all(found.values()):
                break
            time.sleep(0.1)
        for name, pixels in found.items():
            self.assertGreater(pixels, 0, "no %s on the head-up display: %r\n%s" % (name, found, self.log()))
        self.stop()

    def test_the_head_up_display_shows_hearts_counters_and_key_caps_in_play(self):
        # Bombs and cacti need their containers to be held at all.
        slot = ("megaSeed  BADGER\npositions  ,\nitems\n\tdiamond  12\n\tcactus  2\n\tbomb  3\n"
                "\tcactusContainer1  1\n\tbombContainer1  1\n")
        # The six item buttons (a, b, x, y, l, r) bound to keys of one
        # letter each, which their caps show by name.
        letters = "EQZXCV"
        glyphs = [glyph("SmallFont", letter) for letter in letters]

        def caps(rows):
            # Each item slot's key cap with its key's name, the letter's
            # pixels as the small font draws it.
            return {"cap " + letter: int(cap_letter(rows, slot) == glyphs[slot])
                    for slot, letter in enumerate(letters)}

        # The counters' pictures at their places, left of their numbers: the
        # diamond's cyan, the cactus's green and the bomb's near-black. The
        # display is drawn over the lit scene, so the colours are told by
        # their hue rather than matched exactly.
        self.read_hud(slot, {"diamond": (lambda r, g, b: g - r > 20 and b - r > 20, 26),
                             "cactus": (lambda r, g, b: g - r > 30 and g - b > 40, 17),
                             "bomb": (lambda r, g, b: max(r, g, b) < 0x50, 6)},
                      front.BINDINGS.replace("keyEnter", "keyE"), caps)

    def test_in_a_dungeon_the_key_counter_takes_the_cactus_place(self):
        # Saved somewhere on level 1 (the game resumes at its start) with two
        # of its keys: the key's picture, white tinted in the level's key
        # colour, stands where the cactus does outside.
        slot = ("megaSeed  BADGER\npositions  ,\np  0,0,1\nitems\n\tdiamond  12\n\tbomb  3\n"
                "\tbombContainer1  1\n\tkey11  2\n\tkey12  2\n")
        key = hud_frame("HudKey.png")

        def key_counter(rows):
            height = len(rows)
            return {"key": int(tinted(rows, key, 98, 113, height - 17 - 8, height - 17 + 8))}

        self.read_hud(slot, {"diamond": (lambda r, g, b: g - r > 20 and b - r > 20, 26),
                             "bomb": (lambda r, g, b: max(r, g, b) < 0x50, 6)}, also=key_counter)


class InterfaceHarness(InterfaceSmoke):
    """The interface cases' game root and helpers without their cases, for
    files that run cases of their own."""
    test_the_title_shows_landscape_and_logo_then_a_menu_with_texts = None
    test_a_testing_release_opens_the_slot_menu_by_itself_and_backs_out_of_a_new_game = None
    test_the_head_up_display_shows_hearts_counters_and_key_caps_in_play = None
    test_in_a_dungeon_the_key_counter_takes_the_cactus_place = None


if __name__ == "__main__":
    unittest.main()
