#!/usr/bin/env python3
"""A run as a returning player starts it, in the real program on an X display:
a game root whose "Saves.txt" holds a fresh slot 0 and the setting "skipMenu"
opens straight into play. The doors part over the first area, the hero lies
at its start; a key stands it up and the head-up display's hearts show;
held right for a second it walks its speed; held arrow keys walk it south
and east (it faces the way it walked), and north off the area's open edge
into the slide to the neighbour; closing the window ends the game cleanly.
Keys go to the focused window through xdotool; pictures are read back from
xwd dumps.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import ctypes
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import front_smoke_test as front  # noqa: E402

SEED = "BADGER"
OPEN_LINE = re.compile(r"\[\d+\] Flux open, \d+ phases, eid (\d+) / \d+, \d+k, (-?\d+) (-?\d+) (-?\d+)")
SLIDE_LINE = re.compile(r"\[\d+\] Flux slide, \d+ phases, eid 1 / \d+, \d+k, (-?\d+ -?\d+ -?\d+) => (-?\d+ -?\d+ -?\d+)")
SLIDE_DONE = re.compile(r"\[\d+\] Flux slide done")
OPEN_DONE = re.compile(r"\[\d+\] Flux open done, now (\d+) entites")
MENU_LINE = re.compile(r"Menu: entries (.*)")
PLACE_LINE = front.PLACE_LINE
PAUSE_ENTRIES = '"Continue", "Settings", "Save and Quit", "Quit"'


def close_window(display, window):
    """Asks the window to close as a window manager's close button does: a
    WM_DELETE_WINDOW message of the WM_PROTOCOLS kind."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

    handle = x11.XOpenDisplay(display.encode())
    if not handle:
        raise RuntimeError("cannot open display " + display)
    try:
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x11.XInternAtom(handle, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(handle, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(handle, window, 0, 0, ctypes.byref(event))
        x11.XFlush(handle)
    finally:
        x11.XCloseDisplay(handle)


def black(rows, x0, x1):
    """Whether every pixel of the columns x0..x1-1 is black."""
    return all(max(row[x]) < 8 for row in rows for x in range(x0, x1))


def lit(rows, x0, x1):
    """How many pixels of the columns x0..x1-1 are not black."""
    return sum(1 for row in rows for x in range(x0, x1) if max(row[x]) >= 8)


# The start area fills the window, 420 pixels wide; the hero is looked for
# clear of its right edge, where a neighbour's water may show in a slide.
AREA_WIDTH = 420


def deep_blue(r, g, b):
    """Whether a pixel has the deep blue of the hero's cloak in daylight:
    blue at least twice the red, since rocks and cliffs tinted in an area's
    colour are bluish too, though never that deep; and blue at least twice
    the green, since water shows deep blue too, even in its darkest shade
    holding more green than the cloak."""
    return b > r + 50 and b > g + 30 and b >= 2 * r and b >= 2 * g


def hero(rows):
    """The middle (x, y) of the hero's blue cloak in the picture, or None."""
    points = [(x, y) for y, row in enumerate(rows) for x, (r, g, b) in enumerate(row[:AREA_WIDTH - 6])
              if deep_blue(r, g, b)]
    if not points:
        return None
    return (sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points))


def look_for_hero(shot, name, seconds=2.0):
    """The hero's place in a picture shot(name) takes, taken again for a
    while when the hero is not found: some frames of its walk show little
    of the cloak the finder looks for, and a speech box or a tree may hide
    it for a moment. None when no picture shows it."""
    deadline = time.monotonic() + seconds
    at = hero(shot(name)[2])
    while at is None and time.monotonic() < deadline:
        time.sleep(0.1)
        at = hero(shot(name)[2])
    return at


def hero_box(rows, around, half=24):
    """The pixels of a square of 2 * half around a point, as a tuple of rows,
    to tell two pictures of the hero apart."""
    x0, y0 = int(around[0]), int(around[1])
    return tuple(tuple(row[max(x0 - half, 0):x0 + half]) for row in rows[max(y0 - half, 0):y0 + half])


def row_means(rows):
    """Each row's mean brightness over the area left of the margin, above
    the head-up display."""
    return [sum(sum(p) for p in row[:300]) / 900.0 for row in rows[:190]]


def unlike(a, b, margin=3):
    """Whether two pictures differ clearly row by row (mean brightness left
    of the margin, above the head-up display), not only where the hero
    moved."""
    rows_a, rows_b = row_means(a), row_means(b)
    return sum(abs(p - q) for p, q in zip(rows_a, rows_b)) / len(rows_a) >= margin


hearts = front.hearts
hero_pace = front.hero_pace
fresh_hero_walk = front.fresh_hero_walk
TILE_WIDTH = front.TILE_WIDTH

# Where the hero's cloak shows in a window over the start area (the view at
# the origin, 240 pixels high) for a world place x, y: a pixel left of x,
# and 13 above the ground's row, y counted up from the window's bottom.
CLOAK_FROM_PLACE = (-0.7, -13.0)


def cloak_at(place, height=240):
    """The screen point where the hero's cloak shows for a logged place."""
    return (place[0] + CLOAK_FROM_PLACE[0], height - place[1] + CLOAK_FROM_PLACE[1])


# The settings of a prepared game root: a small window keeps the dumps quick
# to read, the menus are skipped, and no foes are made, so that a walk goes
# where it is steered (the start area's creatures may stand in the way or
# knock the hero back).
SETTINGS = "settings-linux\n\twindowSize  240p\n\tskipMenu  1\n\tnoFoes  1\n"


class RunStartSmoke(front.FrontEndSmoke):
    # The front end's own case runs in its own file.
    test_a_new_user_reaches_a_new_game = None
    # The settings of the prepared game root.
    settings = SETTINGS

    def setUp(self):
        super().setUp()
        # A fresh slot: its world's seed, and no place visited yet.
        slot = "megaSeed  %s\npositions  ,\n" % SEED
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (self.settings, encoded))

    def wait_for_match(self, pattern, seconds=90):
        """Polls the log until the regex matches; its match."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            match = pattern.search(self.log())
            if match:
                return match
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.05)
        self.fail("no %r after %d s:\n%s" % (pattern.pattern, seconds, self.log()))

    def wait_for_done(self, count, seconds=60):
        """Waits until the log shows that many slides done."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if len(SLIDE_DONE.findall(self.log())) >= count:
                return
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.05)
        self.fail("fewer than %d slides done after %d s:\n%s" % (count, seconds, self.log()))

    def start(self):
        self.launch()
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Halvaron"],
                               env=self.env, capture_output=True, text=True, check=True)
        self.win = found.stdout.split()[0]
        # No window manager runs: the game takes the keyboard focus itself,
        # and the pointer rests over it (the game pauses without focus).
        subprocess.run(["xdotool", "windowfocus", "--sync", self.win], env=self.env, check=True)
        subprocess.run(["xdotool", "mousemove", "--window", self.win, "10", "10"], env=self.env, check=True)

    def wait_for_hero(self, arrived, seconds):
        """Takes pictures until the hero's place on the screen satisfies
        arrived (or the time runs out)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            at = hero(self.shot("walking")[2])
            if at is not None and arrived(at):
                return

    def look_for_hero(self, name, seconds=2.0):
        return look_for_hero(self.shot, name, seconds)

    def walk(self, name, arrived, seconds=10):
        """Holds the key until the hero's place on the screen satisfies
        arrived (or the time runs out); its place after letting go."""
        self.hold_while(name, lambda: self.wait_for_hero(arrived, seconds))
        time.sleep(0.5)
        return self.look_for_hero(name.lower())

    def step(self, name, seconds):
        """Holds the key that long and waits for the line of where the walk
        stopped: the place after it, or None when the game logged no walk
        (the press fell between two slow frames, or a wall held the hero)."""
        count = len(self.places())
        self.hold_for(name, seconds)
        return self.next_place(count, 3)

    def walk_by(self, name, distance, seconds=0.5, tries=8):
        """Walks the hero that many world units or more the key's way, in
        steps of that many seconds, each ended by its logged stop; its
        place."""
        axis, sign = {"Right": (0, 1), "Left": (0, -1), "Up": (1, 1), "Down": (1, -1)}[name]
        start = self.place()
        at = start
        for _ in range(tries):
            if sign * (at[axis] - start[axis]) >= distance:
                break
            at = self.step(name, seconds) or at
        return at

    def walk_to(self, axis, low, high, approach=None, tries=60):
        """Brings the hero's world x (axis 0) or y (axis 1, north up) between
        low and high, steered by the places the game logs when each walk
        stops, never by pictures: every press is held for less than the
        distance takes at the hero's pace (a release seen a slow frame late
        carries it further), the last ones tapped. With approach (a key),
        the last walk is that key's, so the hero faces its way: a hero that
        went past is walked back beyond the span to come at it again. Its
        place."""
        keys = (("Left", "Right"), ("Down", "Up"))[axis]
        # World units a second: the hero's pace, across and (squashed for
        # the top-down view) up and down.
        pace = hero_pace() * (1.0, 0.707)[axis]
        last = None
        for _ in range(tries):
            at = self.place()
            inside = low <= at[axis] <= high
            if inside and approach in (None, last):
                return at
            target = (low + high) / 2
            if approach is not None and (inside or keys[at[axis] < target] != approach):
                # Back out beyond the span on the side the approach starts from.
                target = high + 6 if approach == keys[0] else low - 6
            gap = abs(target - at[axis])
            seconds = 0.05 if gap < 8 else min(1.5, 0.4 * gap / pace)
            key = keys[at[axis] < target]
            if self.step(key, seconds) is not None:
                last = key
        self.fail("the hero could not be brought to %s %.1f..%.1f: it stands at %s\n%s"
                  % ("xy"[axis], low, high, self.place(), self.log()))

    def hold_while(self, name, until):
        """Holds the key until until() returns something; what it returned."""
        subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
        try:
            return until()
        finally:
            subprocess.run(["xdotool", "keyup", name], env=self.env, check=True)

    def pause(self, count):
        """The start key pauses on its release: pressed until the pause
        menu has been shown count times."""
        for _ in range(10):
            self.key("Escape")
            try:
                self.wait_for_menu(PAUSE_ENTRIES, count, seconds=10)
                return
            except AssertionError:
                pass
        self.fail("the start key did not pause:\n" + self.log())

    def menus(self):
        return MENU_LINE.findall(self.log())

    def wait_for_menu(self, entries, count=1, seconds=30):
        """Waits until the menu with these entries has been shown count times."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if sum(1 for shown in self.menus() if shown.strip() == entries) >= count:
                return
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        self.fail("no menu %s after %d s:\n%s" % (entries, seconds, self.log()))

    def stand_up(self):
        """A wake key stands the sleeping hero up: waits until the hearts
        show and the stand-up has ended; where the hero stands then."""
        self.key("Right")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and hearts(self.shot("awake")[2]) == 0:
            time.sleep(0.2)
        time.sleep(1.5)  # the stand-up ends
        at = hero(self.shot("standing")[2])
        self.assertIsNotNone(at, "the hero is not on the screen")
        return at

    def walk_off_north(self):
        """Steers the hero into the start area's open valley (the
        window's middle column) and holds north until the slide to the
        northern neighbour starts: the slide's log line. The route follows
        this seed's start area; if the world's data changes that area, the
        hero stops at a wall and this fails until the route is walked anew."""
        self.walk_to(0, 208, 214)
        slide = self.hold_while("Up", lambda: self.wait_for_match(SLIDE_LINE, 20))
        self.assertEqual(slide.group(2), "7 1 0", "the slide goes to the northern neighbour")
        return slide

    def test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks(self):
        self.start()
        opening = self.wait_for_match(OPEN_LINE)
        self.assertNotEqual(int(opening.group(1)), 0, "the opening is about the hero")

        # The doors part: black at both edges and the area between them.
        # A software-drawn frame is slow, so the pictures are taken until the
        # doors stand half open or the opening is over.
        self.wait_for("PhaseOpen::begin, after update")
        half_open = None
        while half_open is None and not OPEN_DONE.search(self.log()):
            width, _, rows = self.shot("opening")
            if black(rows, 0, width // 10) and black(rows, width - width // 10, width) and \
                    lit(rows, width * 2 // 5, width * 3 // 5) > 0:
                half_open = rows
        done = self.wait_for_match(OPEN_DONE)
        self.assertGreater(int(done.group(1)), 0, "the area was built")
        self.assertIsNotNone(half_open, "no picture of the doors half open over the area:\n" + self.log())

        # The doors are gone: the area shows across the window. The hero
        # lies at its start, and the head-up display waits for it.
        time.sleep(1.0)
        width, _, rows = self.shot("opened")
        self.assertGreater(lit(rows, 0, width // 10), 0, "the left door is still shut")
        self.assertEqual(hearts(rows), 0, "the hearts show before the hero is up")

        # A wake key stands it up, and the hearts show.
        self.key("Right")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and hearts(self.shot("awake")[2]) == 0:
            time.sleep(0.2)
        self.assertGreater(hearts(self.shot("awake")[2]), 0, "no hearts after the wake key")

        # Standing, it walks where it is sent: south while down is held, then
        # east, as far as the game logs where each walk stopped. A sanitized
        # build on a busy machine may take a frame of a quarter second, and a
        # press and release within one frame move the hero one step only, so
        # the walk south goes on in half-second presses until it has come
        # 16 world units.
        time.sleep(1.5)  # the stand-up ends
        self.assertIsNotNone(hero(self.shot("standing")[2]), "the hero is not on the screen")
        before = self.place()
        south = self.walk_by("Down", 16)
        self.assertGreaterEqual(before[1] - south[1], 16, "holding down did not walk the hero south:\n" + self.log())
        self.assertAlmostEqual(south[0], before[0], delta=1)
        south_rows = self.shot("facing-south")[2]
        # Held right for a second, it walks its pace, within a tile.
        east, (shortest, longest, low, high) = self.walk_right_its_pace(south)
        # Standing, it faces the way it last walked: its front after walking
        # south, its side after walking east; and every frame it or anything
        # else of the start shows is found.
        east_rows = self.shot("facing-east")[2]
        self.assertNotEqual(hero_box(south_rows, cloak_at(south)), hero_box(east_rows, cloak_at(east)),
                            "the hero looks the same facing south and east")
        # And it is drawn where it walked: its cloak in the second picture
        # lies right of the first by that pace, within a tile.
        drawn = [hero(south_rows), hero(east_rows)]
        self.assertNotIn(None, drawn, "the hero is not on the screen")
        shifted = drawn[1][0] - drawn[0][0]
        self.assertTrue(low <= shifted <= high, "held right %.2f to %.2f s, the hero's picture moved %.1f pixels,"
                        " not %.1f to %.1f" % (shortest, longest, shifted, low, high))
        self.assertAlmostEqual(drawn[1][1], drawn[0][1], delta=TILE_WIDTH / 2)
        missing = [line for line in self.log().splitlines() if "Invisible RenderComponent" in line]
        self.assertEqual(missing, [], "sprites that found no frame")

        # Held north, it walks up the start area's open valley and off its
        # edge, which starts the slide to the neighbour.
        slide = self.walk_off_north()
        north_rows = self.shot("north")[2]
        self.assertEqual(slide.group(1), "7 0 0")

        # The neighbour scrolls in from the top and becomes the current
        # area; the hero stands just inside its southern edge, on screen.
        # Pictures are taken while it runs, to tell a slide from a cut to
        # the new area.
        mid = []
        while len(SLIDE_DONE.findall(self.log())) < 1:
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            mid.append(self.shot("mid-slide-%d" % len(mid))[2])
        self.assertIn("PhaseSlide: 7 1 0 is current, ", self.log())
        # A loaded machine draws the first frames after the slide slowly:
        # the pictures are taken until the hero shows (or 5 s pass).
        arrived = None
        deadline = time.monotonic() + 5
        while arrived is None and time.monotonic() < deadline:
            time.sleep(0.25)
            _, height, rows = self.shot("arrived-north")
            arrived = hero(rows)
        self.assertIsNotNone(arrived, "the hero is not on the screen after the slide:\n" + self.log())
        # Not a cut: some picture taken while the slide ran shows neither
        # the area left as it stood nor the new one as it ends up.
        between = [m for m in mid if unlike(m, north_rows) and unlike(m, rows)]
        self.assertTrue(between, "no picture mid-slide lies between the two areas (%d pictures)" % len(mid))
        self.assertGreater(arrived[1], height * 2 // 3,
                           "the hero does not stand at the new area's southern edge: %s" % (arrived,))

        # It walks on in the new area: north, away from the edge it came by.
        entered = self.next_place(0, 10, "after slide")
        self.assertIsNotNone(entered, "no place of the hero after the slide:\n" + self.log())
        onward = self.walk_by("Up", 16)
        self.assertGreaterEqual(onward[1] - entered[1], 16, "the hero does not walk on in the new area:\n" + self.log())
        self.assertEqual(len(SLIDE_LINE.findall(self.log())), 1, "the hero slid again")

        # Held south, it walks back off the edge and the start area scrolls
        # in again, the hero at its northern edge.
        self.hold_while("Down", lambda: self.wait_for_done(2, 30))
        back = SLIDE_LINE.findall(self.log())[1]
        self.assertEqual(back, ("7 1 0", "7 0 0"), "the way back leads to the start area")
        self.assertIn("PhaseSlide: 7 0 0 is current, ", self.log())
        # It stands inside the start area's northern edge, above what the
        # window shows of the area, and walks down into view.
        walked_in = re.search(r"PhaseSlide: 7 0 0 is current, the hero walks in to (-?\d+) (-?\d+)", self.log())
        self.assertIsNotNone(walked_in, self.log())
        home = self.walk("Down", lambda at: True)
        self.assertIsNotNone(home, "the hero does not walk into view in the start area:\n" + self.log())
        self.assertLess(home[1], height // 2, "the hero does not come from the start area's northern edge: %s"
                        % (home,))
        self.assertEqual(len(SLIDE_LINE.findall(self.log())), 2, "the hero slid again")

        close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())


if __name__ == "__main__":
    unittest.main()
