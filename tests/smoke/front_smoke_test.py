#!/usr/bin/env python3
"""The front end as a new user meets it, in the real program on an X display:
a fresh game root without a game pad shows the preview; a key leads to the
intro, another to the title, whose logo rises; the end of a key press opens
the menu, where the binding panel asks for twelve keys, held one by one;
slot A starts a new game through the generation screen, whose maze
grows, and which hands over to the game scene, where the opening sequence,
skipped by a held key, gives way to the doors opening on the first area,
where the hero lies until the companion's lines wake it, the hearts show, and
held right for a second it walks its pace. Keys go to the focused window through
xdotool; pictures are read back from xwd dumps of the screen.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

PROGRAM = os.environ.get("HALVARON_PROGRAM", "")
ARCHIVE = os.environ.get("HALVARON_ARCHIVE", "")
LAUNCHED = "GameScene creation took"
CURSOR_LINE = re.compile(r"Menu: the cursor is on (.+)")
ENTRIES_LINE = re.compile(r"Menu: entries (.*)")
# A story line waits for a confirm key, and the key has reached it.
STORY_WAITS = "Input lock count 1 (story dialogue)"
STORY_GOES_ON = "(story input)"
# Where the hero stands, as the game logs it when a transition ends and when
# a walk stops: its world x, y (north up) and z, and the area.
PLACE_LINE = re.compile(r"\] Hero at (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) in (-?\d+ -?\d+ -?\d+) (.+)")
# The seed grid's entries in order: seven a row, then "Del" and "OK".
GRID = [chr(ord("A") + i) for i in range(26)] + ["Del", "OK"]
# The keys a new user holds in the binding panel, in the order it asks for
# the buttons (the directions, a, b, x, y, l, r, select, start): the keys of
# the game's own defaults, with their words in the save file.
PANEL_KEYS = [("Up", "keyUpArrow"), ("Down", "keyDownArrow"), ("Left", "keyLeftArrow"),
              ("Right", "keyRightArrow"), ("Return", "keyEnter"), ("q", "keyQ"), ("z", "keyZ"),
              ("x", "keyX"), ("c", "keyC"), ("v", "keyV"), ("Tab", "keyTab"), ("Escape", "keyEscape")]
# A key bound to none of the buttons: the intro and the preview take any
# key, the menus only bound ones.
UNBOUND_KEY = "space"
BUTTON_WORDS = ["up", "down", "left", "right", "a", "b", "x", "y", "l", "r", "select", "start"]
# The same twelve bindings as "Saves.txt" holds them: a game root with them
# goes from the title straight to the slots.
BINDINGS = "bindings\n" + "".join("\t%s  %s,0\n" % (word, button)
                                  for (_, word), button in zip(PANEL_KEYS, BUTTON_WORDS))


def read_xwd(path):
    """(width, height, rows of (r, g, b) tuples) of a 24/32-bit xwd dump."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bits_per_pixel, bytes_per_line, byte_order = fields[11], fields[12], fields[7]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise ValueError("expected 32 bits per pixel, got %d" % bits_per_pixel)
    start = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    # Channels of a whole byte each (what Xvfb gives) are sliced out of
    # each line directly, a quarter of the time of unpacking pixel by pixel
    # (a 420 by 240 picture: 0.026 s against 0.113 on a loaded machine):
    # the tests that walk the hero to a mark read pictures while the key
    # is held, and the hero walks on while one is read.
    masks = (red_mask, green_mask, blue_mask)
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    if all(mask >> shift == 0xFF and shift % 8 == 0 for mask, shift in zip(masks, shifts)):
        offsets = [shift // 8 if byte_order == 0 else 3 - shift // 8 for shift in shifts]
        rows = []
        for y in range(height):
            line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
            rows.append(list(zip(*(line[offset::4] for offset in offsets))))
        return width, height, rows

    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        values = struct.unpack(order + "%dI" % width, line)
        rows.append([(channel(v, red_mask), channel(v, green_mask), channel(v, blue_mask)) for v in values])
    return width, height, rows


def hearts(rows):
    """Pixels of the hearts' red where the head-up display draws them: the
    picture's bottom right corner (from 340 of the frame's 420 game pixels
    across, in its two lowest rows of ten). Elsewhere red is the world's own:
    the start area's wrecked bike has a red hull."""
    height = len(rows)
    width = len(rows[0]) if rows else 0
    return sum(1 for row in rows[height * 4 // 5:] for (r, g, b) in row[width * 39 // 50:]
               if r > 180 and g < 90 and b < 110)


def hero_pace():
    """World units a second a hero that has no sword yet walks across at
    full speed: 0.85 of its profile's speed (its "move" section in the
    game's data)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "data", "profiles",
                        "Vod.txt")
    with open(path) as source:
        found = re.search(r"\n\tmove\n(?:\t\t[^\n]*\n)*?\t\tspeed\s+(\d+(?:\.\d+)?)", source.read())
    if not found:
        raise RuntimeError("no move speed in " + path)
    return 0.85 * float(found.group(1))


def fresh_hero_walk(seconds):
    """How far, in game pixels, a hero that has no sword yet walks holding a
    direction that many seconds: at its pace, which it reaches evenly over
    1.18 times its 0.3 s speed-up. One game pixel is one window pixel at
    240p."""
    speed = hero_pace()
    ramp = 1.18 * 0.3
    return speed * (seconds - ramp / 2) if seconds > ramp else speed * seconds * seconds / (2 * ramp)


# An area's tile is 20 game pixels wide.
TILE_WIDTH = 20


class FrontEndSmoke(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.environ.get("DISPLAY"), "run under scripts/with-xvfb.sh")
        self.assertTrue(os.path.isfile(PROGRAM), "HALVARON_PROGRAM must name the built program")
        self.assertTrue(os.path.isfile(ARCHIVE), "HALVARON_ARCHIVE must name the built archive")
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        shutil.copy2(PROGRAM, os.path.join(self.root, "halvaron"))
        shutil.copy2(ARCHIVE, os.path.join(self.root, "Assets.zp"))
        # A small window keeps the dumps quick to read.
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("settings-linux\n\twindowSize  240p\n")
        self.env = dict(os.environ)
        self.env["HOME"] = self.root
        self.env.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")
        self.process = None

    def tearDown(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._dir.cleanup()

    def log(self):
        try:
            with open(os.path.join(self.root, "Log.txt"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def launch(self):
        """Starts the copied program; what it writes to its error stream
        (a sanitizer's report at exit, say) is kept beside the log."""
        with open(os.path.join(self.root, "stderr.txt"), "wb") as errors:
            self.process = subprocess.Popen([os.path.join(self.root, "halvaron")], env=self.env, cwd=self.root,
                                            stdout=subprocess.DEVNULL, stderr=errors)

    def exit_report(self):
        """The log and the end of the error stream, for a failed exit."""
        try:
            with open(os.path.join(self.root, "stderr.txt"), errors="replace") as f:
                errors = f.read()[-6000:]
        except FileNotFoundError:
            errors = ""
        return self.log() + "\n--- error stream ---\n" + errors

    def wait_for(self, line, seconds=60):
        """Polls the log until it holds the line; the time it appeared."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if line in self.log():
                return time.monotonic()
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.05)
        self.fail("no %r after %d s:\n%s" % (line, seconds, self.log()))

    def key(self, name):
        """A press as a player makes it: held for a while, then let go. The
        screens read the key held at their frame, so the hold outlasts the
        slow frames of a sanitized build with software GL on a busy machine."""
        subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
        time.sleep(0.8)
        subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)

    def hold_until(self, name, line, seconds=30):
        """Holds the key until the log shows the line: the first frames of
        a sanitized build on a busy machine can outlast a short press, and
        the screens read the key held at their frame."""
        subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
        try:
            return self.wait_for(line, seconds)
        finally:
            subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)

    def tap(self, name, seconds=0.25, after=0.5):
        """A press for the menus, which move once on the release. Held a
        quarter of a second, within the key repeat's first 0.333 s: a longer
        hold moves on the repeat, and when the key's release comes late on a
        busy machine (past 0.533 s) it moves a second time. Then a pause of
        after seconds for the game to take the release; a caller that waits
        for the log line the release brings passes 0."""
        subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
        time.sleep(seconds)
        subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)
        time.sleep(after)

    def press_until(self, name, line, seconds=60):
        """Presses the key until the log shows the line, each press held
        until the line shows or 1.5 s pass. The preview and the intro
        swallow the keys of their first moments (1.618 s and 0.909 s), which
        a loaded machine may stretch: a press that came too early is
        followed by another, where a fixed wait past those moments would
        wait longer than most starts need. The time the line appeared (once
        more than before the first press)."""
        before = self.log().count(line)
        deadline = time.monotonic() + seconds
        while True:
            subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
            try:
                until = min(deadline, time.monotonic() + 1.5)
                while self.log().count(line) == before and time.monotonic() < until:
                    self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
                    time.sleep(0.05)
                if self.log().count(line) > before:
                    return time.monotonic()
            finally:
                subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)
            if time.monotonic() >= deadline:
                self.fail("no %r after %d s of presses:\n%s" % (line, seconds, self.log()))
            time.sleep(0.1)

    def open_title_menu(self):
        """From the launch through the preview and the skipped intro until
        the title's menu opens."""
        self.wait_for("GameScene creation took")
        self.press_until("Return", "Preview: a key, on to the intro")
        # The intro's keys are taken from 0.909 s after its music starts.
        intro = self.wait_for("Music starting event:/TitleTheme")
        self.at(1.0, intro)
        # Skipped by a key bound to no button: the title never takes its
        # release for one, so the menu opens on the next press's release,
        # where after a skip by Return it may open on that key's release or
        # not (open_menu_after_skip waits seconds to tell).
        self.press_until(UNBOUND_KEY, "Intro: skipped, on to the title")
        self.key("Return")
        self.wait_for("Title: the menu opens")

    def open_menu_after_skip(self):
        """The end of a key press opens the title's menu. The key that
        skipped the intro is still held when the title's first frames run,
        so its release may open it, as it does for a player who lets go
        late; a loaded machine may take seconds to say so, and a second key
        sent meanwhile would choose the menu's first entry. Otherwise a
        fresh press must."""
        deadline = time.monotonic() + 5.0
        while "Title: the menu opens" not in self.log() and time.monotonic() < deadline:
            time.sleep(0.1)
        if "Title: the menu opens" not in self.log():
            self.key("Return")
            self.wait_for("Title: the menu opens")

    def bind_twelve_keys(self):
        """Holds each of the twelve keys until the panel stores it, as a new
        user does when the title asks for the controls."""
        for (name, word), button in zip(PANEL_KEYS, BUTTON_WORDS):
            self.hold_until(name, "Saved bindings.%s: %s,0" % (word, button))
            time.sleep(0.3)

    def cursor(self):
        """Where the open menu's cursor stands, by the log."""
        found = CURSOR_LINE.findall(self.log())
        return found[-1] if found else None

    def choose(self, entry, confirm=True):
        """Steers the open menu's cursor to the entry by the log, then
        confirms it (unless confirm is false): a slow frame can turn one
        press into two moves, so the number of presses alone does not say
        where the cursor ends."""
        for _ in range(12):
            log = self.log()
            menus = ENTRIES_LINE.findall(log)
            entries = re.findall(r'"([^"]*)"', menus[-1]) if menus else []
            self.assertIn(entry, entries, "the open menu has no %r:\n%s" % (entry, log))
            at = self.cursor()
            if at == entry:
                if confirm:
                    self.tap("Return")
                return
            up = at in entries and entries.index(at) > entries.index(entry)
            moves = len(CURSOR_LINE.findall(log))
            self.tap("Up" if up else "Down", after=0)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and len(CURSOR_LINE.findall(self.log())) == moves:
                time.sleep(0.1)
        self.fail("the cursor did not reach %r:\n%s" % (entry, self.log()))

    def move_to(self, entry):
        """Walks the seed grid's cursor to the entry (a letter, "Del" or
        "OK"); a slow frame may turn a press into two moves, so the log
        tells where the cursor stands after each."""
        target = GRID.index(entry)
        for _ in range(30):
            at = self.cursor()
            index = GRID.index(at) if at in GRID else 0
            if index == target:
                return
            if index // 7 != target // 7:
                name = "Up" if index // 7 > target // 7 else "Down"
            else:
                name = "Left" if index > target else "Right"
            moves = len(CURSOR_LINE.findall(self.log()))
            self.tap(name, after=0)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and len(CURSOR_LINE.findall(self.log())) == moves:
                time.sleep(0.1)
        self.fail("the cursor did not reach %s:\n%s" % (entry, self.log()))

    def window(self):
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Halvaron"],
                               env=self.env, capture_output=True, text=True, check=True)
        return found.stdout.split()[0]

    def shot(self, name):
        path = os.path.join(self.root, name + ".xwd")
        subprocess.run(["xwd", "-silent", "-id", self.win, "-out", path], env=self.env, check=True)
        keep = os.environ.get("HALVARON_SHOTS")
        if keep:
            shutil.copy2(path, os.path.join(keep, name + ".xwd"))
        return read_xwd(path)

    def at(self, when, since):
        """Waits until when seconds have passed since the moment since."""
        left = since + when - time.monotonic()
        if left > 0:
            time.sleep(left)

    def places(self):
        """Every place of the hero the log has given: ((x, y), area, why)."""
        return [((float(x), float(y)), area, why) for x, y, _, area, why in PLACE_LINE.findall(self.log())]

    def place(self, seconds=30):
        """The hero's last logged place (x, y), waiting for a first one."""
        deadline = time.monotonic() + seconds
        while not self.places():
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            if time.monotonic() > deadline:
                self.fail("the game logged no place of the hero:\n" + self.log())
            time.sleep(0.05)
        return self.places()[-1][0]

    def next_place(self, count, seconds, why=None):
        """The first place logged after the first count ones (with why
        given, the first such one logged for that reason), or None when
        none comes in that many seconds."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = [(at, what) for at, _, what in self.places()[count:] if why in (None, what)]
            if found:
                return found[0][0]
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.05)
        return None

    def hold_for(self, name, seconds):
        """Holds the key for about that many seconds; the shortest and the
        longest time it can have been down, the key commands' own time
        counted out of the first and into the second."""
        before_down = time.monotonic()
        subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
        down = time.monotonic()
        time.sleep(seconds)
        before_up = time.monotonic()
        subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)
        return before_up - down, time.monotonic() - before_down

    def walk_right_its_pace(self, before):
        """Holds right for a second and asks that the hero walked its pace
        from the place `before`, within a tile, along its row: the game's
        clock keeps the wall clock's while frames stay under a quarter
        second, and a slow frame only moves when the press and the release
        are seen. Returns the place it reached and the hold's window with the
        walk's bounds: (shortest, longest, low, high)."""
        count = len(self.places())
        shortest, longest = self.hold_for("Right", 1.0)
        east = self.next_place(count, 5)
        self.assertIsNotNone(east, "holding right did not walk the hero:\n" + self.log())
        walked = east[0] - before[0]
        low, high = fresh_hero_walk(shortest) - TILE_WIDTH, fresh_hero_walk(longest) + TILE_WIDTH
        self.assertTrue(low <= walked <= high, "held right %.2f to %.2f s, the hero walked %.1f, not %.1f to %.1f:\n%s"
                        % (shortest, longest, walked, low, high, self.log()))
        self.assertAlmostEqual(east[1], before[1], delta=1)
        return east, (shortest, longest, low, high)

    def start_suggested_game(self):
        """From the slot list: slot A, the regular mode, and on the seed
        grid "OK" with no letters, which suggests a seed; again starts the
        game with it."""
        self.wait_for('Menu: entries "New Game"')
        time.sleep(1.5)
        self.key("Return")
        self.wait_for('Menu: entries "Regular"')
        time.sleep(1.0)
        self.key("Return")
        self.wait_for("Menu: the cursor is on A")
        time.sleep(1.0)
        self.move_to("OK")
        self.key("Return")
        self.wait_for("Menu: the seed suggested is")
        time.sleep(0.5)
        self.key("Return")

    def test_a_new_user_reaches_a_new_game(self):
        self.launch()
        launched = self.wait_for(LAUNCHED)
        self.win = self.window()
        # No window manager runs: the game gets the keyboard focus itself,
        # and the pointer rests over it.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.win], env=self.env, check=True)
        subprocess.run(["xdotool", "mousemove", "--window", self.win, "10", "10"], env=self.env, check=True)
        # The preview swallows keys for its first 1.618 s.
        self.key("Return")
        self.at(2.5, launched)
        self.assertNotIn("Preview: a key", self.log())
        focus = subprocess.run(["xdotool", "getwindowfocus"], env=self.env, capture_output=True, text=True)
        self.assertEqual(focus.stdout.strip(), self.win, "the game lost the keyboard focus")
        self.hold_until("Return", "Preview: a key, on to the intro")
        # The intro starts the title theme when it is built; keys in its
        # first 0.909 s are swallowed.
        intro = self.wait_for("Music starting event:/TitleTheme")
        self.at(2.0, intro)
        title = self.hold_until("Return", "Intro: skipped, on to the title")

        # The logo rises: its picture early and later differ.
        self.at(0.5, title)
        _, _, early = self.shot("title-early")
        self.at(5.0, title)
        _, _, later = self.shot("title-later")
        changed = sum(1 for a, b in zip(early, later) for p, q in zip(a, b) if p != q)
        self.assertGreater(changed, 500, "the title did not move")

        self.open_menu_after_skip()
        # A new user binds the controls first; the panel then hands over to
        # the slots. Return confirms slot A, then the regular mode; on the
        # seed grid "OK" with no letters suggests a seed, and again starts
        # the game with it.
        self.wait_for("Controls: hold a key for menuUp of player 1")
        self.bind_twelve_keys()
        self.start_suggested_game()
        self.wait_for("Title: starting the new game of slot 0")
        generation = self.wait_for("Generation: ", seconds=30)

        def lit(rows):
            # Cells are coloured; the backdrop and the caption are grey.
            return sum(1 for row in rows for (r, g, b) in row if max(r, g, b) - min(r, g, b) > 60)

        self.at(1.5, generation)
        _, _, first = self.shot("generation-early")
        self.at(3.0, generation)
        _, _, second = self.shot("generation-later")
        self.assertGreater(lit(second), lit(first), "the maze did not grow:\n" + self.log())

        self.wait_for("Generation: done, the game scene starts with the intro", seconds=60)
        # The opening sequence, skipped by holding a, hands over to the
        # doors, which open on the first area with the hero in it.
        self.wait_for("Flux intro, ", seconds=60)
        self.hold_until("Return", "Flux intro done", seconds=60)
        self.wait_for("Flux open done", seconds=60)
        opening = re.search(r"\] Flux open, \d+ phases, eid (\d+) ", self.log())
        self.assertIsNotNone(opening, self.log())
        self.assertNotEqual(opening.group(1), "0", "the opening is about the hero")
        # In play: the hero lies at its start and the head-up display waits
        # for it; in a new game the companion wakes it, its lines waiting
        # for a confirm key, and the hero stands up as the hearts show; held
        # right for a second it walks its pace, within a tile, as far as the
        # game logs where the walk stopped.
        self.wait_for(STORY_WAITS, 30)
        self.assertEqual(hearts(self.shot("lying")[2]), 0, "the hearts show before the hero is up")
        for _ in range(8):
            if STORY_GOES_ON in self.log():
                break
            self.tap("Return", 0.3)
            time.sleep(0.7)
        self.wait_for(STORY_GOES_ON, 10)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and hearts(self.shot("awake")[2]) == 0:
            time.sleep(0.2)
        self.assertGreater(hearts(self.shot("awake")[2]), 0, "no hearts after the companion's lines:\n" + self.log())
        time.sleep(1.5)  # the stand-up ends
        self.walk_right_its_pace(self.place())
        self.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())
        # The panel's twelve bindings are in the settings file, so the next
        # launch goes from the title straight to the slots.
        with open(os.path.join(self.root, "Saves.txt")) as f:
            saves = f.read()
        for (_, word), button in zip(PANEL_KEYS, BUTTON_WORDS):
            self.assertRegex(saves, r"(?m)^\s+%s\s+%s,0\s*$" % (word, button), saves)


if __name__ == "__main__":
    unittest.main()
