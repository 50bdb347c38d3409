#!/usr/bin/env python3
"""Buying in the real program on an X display: a saved slot of seed BADGER
in the store of level -5 with 12 diamonds, its bomb bag and compass already
owned, so the left stand offers a bomb pack for 10 and the middle one a life
for 2. The game resumes with the hero before the middle stand: its question
comes at once, and a yes buys the life. The items for sale hang in their
holders on the back wall, over the wall. With the 10 diamonds left the hero
is steered west to the left stand by its place in the pictures, and a yes
there buys the pack: four bombs for all ten. A slot with a single diamond is
refused at the left stand: "notEnough" sounds once, and while the hero
stands there again only about three seconds later (heard through our sound
layer's call log, HALVARON_SOUND_CALLS). The slot's clock stands a little
before noon: the hero is found by its cloak's colour, which the morning
light of a fresh clock tints past recognition. Where the game logs what
happened (an offer, a refusal, a pickup) the test reads the log, not the
picture. Keys go to the focused window through xdotool.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import base64
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import music_smoke_test as music  # noqa: E402
import run_start_smoke_test as run_start  # noqa: E402

QUESTION = '"Save", "Don\'t Save"'
OFFERED = re.compile(r"\] Offered (\w+) for (\d+) diamonds")
REFUSED = re.compile(r"\] Refused (\w+) for (\d+) diamonds: (\d+) held")
CURSOR = re.compile(r"Menu: the cursor is on (.+)")
PICKED_BOMB = re.compile(r"Picked up bomb: (\d+) held, (\d+) diamonds")
# The hero's refusal sound as our sound layer's call log names its start.
NOT_ENOUGH = re.compile(r"System::playSound VodNotEnough\.\w+ Once .*")
# How long a refusal keeps the next one quiet: both are read off the wall
# clock, the refusal's by the game and the sound's start by the layer.
REFUSAL_SECONDS = 3.0
# A loaded machine may take a minute and more to start, build the world and
# the store before the first stand answers (over 60 s at a load of 43).
FIRST_ANSWER_SECONDS = 240
# The left stand's middle on the screen: the store fills the window one
# world unit a pixel, its stands at x 120, 212 and 300.
LEFT_STAND = 120


# How near (screen pixels) the hero is brought to the place before a
# stand, and how far it steps down off the row to pass a creature.
NEAR = 3
DETOUR = 18
MISS_STEPS = (0, -4, 4, -8, 8)
# The store's floor on the screen: the rows between its back wall and its
# front edge.
FLOOR = (115, 210)
# Game seconds into the slot's clock: a day lasts 600 and starts at 0.0675
# of it, so this stands at 0.2175, a little before noon, and the daylight
# stays full for the minutes a run takes. A fresh clock's dawn turns the
# store yellow for half a minute, the cloak green in it.
BEFORE_NOON = 90


def hero_on_floor(rows):
    """The hero's place on the screen, found by its cloak on the floor's
    rows (the bomb pack on the back wall is as deep a blue), or None: the
    middle of the cloak across, and its hem's row. A stand's price panel
    covers the hero's upper half while it stands at the stands' row, but
    never the hem, so the hem's row says where it stands either way."""
    points = [(x, y) for y in range(FLOOR[0], FLOOR[1])
              for x, (r, g, b) in enumerate(rows[y][:run_start.AREA_WIDTH - 6])
              if run_start.deep_blue(r, g, b)]
    if not points:
        return None
    return (sum(p[0] for p in points) / len(points), max(p[1] for p in points))


def pack_on_wall(rows):
    """The middle (x, y) of the bomb pack's blue over the left stand on the
    screen, or None. The camera follows the hero a little over the store,
    which is larger than the window, so a place on the screen is measured
    against this fixed mark."""
    points = [(x, y) for y in range(30, 130) for x, (r, g, b) in enumerate(rows[y][70:170], 70) if b > r + 10]
    if not points:
        return None
    return (sum(p[0] for p in points) / len(points), sum(p[1] for p in points) / len(points))


def bluish(rows, x, y):
    """Pixels bluer than red in a box around (x, y) of the picture."""
    return sum(1 for row in rows[y - 15:y + 15] for (r, g, b) in row[x - 12:x + 12] if b > r + 10)


class ShopSmoke(run_start.RunStartSmoke):
    test_a_saved_slot_opens_into_play_and_the_hero_wakes_and_walks = None

    def setUp(self):
        super().setUp()
        self.write_slot(12)
        self.calls_file = os.path.join(self.root, "sound-calls.txt")
        self.env["HALVARON_SOUND_CALLS"] = self.calls_file

    def write_slot(self, diamonds):
        # No companion travels along: it follows a step behind the hero and
        # would stand in its way between the stands.
        slot = ("megaSeed  %s\npositions  ,\nitems\n\tdiamond  %d\n\tbombContainer13  1\n"
                "\tcompass12  1\nhp  12\np  0,0,-5\ntime  %d\n" % (run_start.SEED, diamonds, BEFORE_NOON))
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write("%s0  %s\n" % (run_start.SETTINGS, encoded))

    def matches(self, pattern):
        return pattern.findall(self.log())

    def bomb_refusals(self):
        return [r for r in self.matches(REFUSED) if r[0] == "bomb"]

    def hero_now(self):
        """The hero's place on the screen now, looked for on the floor only
        (the bomb pack on the back wall is as deep a blue as the cloak)."""
        return hero_on_floor(self.shot("steer")[2])

    def places_now(self):
        """The hero's place and the bomb pack's on the screen now."""
        rows = self.shot("steer")[2]
        return hero_on_floor(rows), pack_on_wall(rows)

    def places_seen(self, seconds=5):
        """The hero's place and the bomb pack's from the first picture that
        shows both: the first pictures after a stand answered may come
        before either is drawn again."""
        deadline = time.monotonic() + seconds
        at, mark = self.places_now()
        while (at is None or mark is None) and time.monotonic() < deadline:
            time.sleep(0.1)
            at, mark = self.places_now()
        self.assertIsNotNone(at, "the hero is not on the floor")
        self.assertIsNotNone(mark, "the bomb pack is not on the wall")
        return at, mark

    def tap(self, name, at, answer):
        """Holds the key until the hero has moved from at, or shows again
        when at is None (or 0.6 s pass: a press shorter than a slow frame is
        not seen); its place then. A hero held up against a creature stands
        still with the key down, so the stand may answer meanwhile: then the
        key is let go at once, before it can move the question's cursor. A
        hero walked up under a stand's price panel no longer shows: the key
        is let go at once too, before it walks on unseen."""
        def moved():
            deadline = time.monotonic() + 0.6
            while time.monotonic() < deadline:
                if answer.search(self.log()):
                    return None
                now = self.hero_now()
                if now is None and at is not None:
                    return None
                if now is not None and (at is None or abs(now[0] - at[0]) >= 1 or abs(now[1] - at[1]) >= 1):
                    return now
            return None
        return self.hold_while(name, moved)

    def to_left_stand(self, start, mark, answer, seconds=40):
        """Steers the hero by its place in the pictures from the middle
        stand, where it stood at start, to the left one, 90 units west on
        the same row, until the left stand answers; the answer's match. A
        stand answers a hero standing still against its item, so the hero
        is brought within a few pixels and then waits. The store's small
        creatures wander the row and may stand in the way: a hero that does
        not move steps down off the row for a while and comes back up past
        them. The hero's place at start and the bomb pack's (mark) are read from
        the same picture; where the pack has moved since, the camera has."""
        deadline = time.monotonic() + seconds
        detour_until = 0
        stuck = 0
        # Should the place reckoned miss the item by a little, the next
        # arrivals try a few pixels either side.
        misses = 0
        while time.monotonic() < deadline:
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            found = answer.search(self.log())
            if found:
                return found
            at, pack = self.places_now()
            if at is None:
                # Hidden whole under the panel: a step down shows its hem.
                self.tap("Down", None, answer)
                continue
            scroll = (0, 0) if pack is None or mark is None else (pack[0] - mark[0], pack[1] - mark[1])
            aside = MISS_STEPS[misses % len(MISS_STEPS)]
            target = (start[0] - 90 + scroll[0] + aside, start[1] + scroll[1])
            row = target[1] + (DETOUR if time.monotonic() < detour_until else 0)
            dx, dy = target[0] - at[0], row - at[1]
            if abs(dx) <= NEAR and abs(dy) <= NEAR:
                still = time.monotonic() + 1.5
                while time.monotonic() < still and not answer.search(self.log()):
                    time.sleep(0.05)
                if not answer.search(self.log()):
                    misses += 1
                continue
            if abs(dy) > NEAR:
                name = "Down" if dy > 0 else "Up"
            else:
                name = "Right" if dx > 0 else "Left"
            now = self.tap(name, at, answer)
            stuck = stuck + 1 if now is None else 0
            if stuck >= 3:
                detour_until = time.monotonic() + 4
                stuck = 0
        self.shot("unanswered")
        self.fail("the left stand never answered in %d s:\n%s" % (seconds, self.log()))

    def buy(self, count):
        """Says yes to the count-th purchase question once it shows (with
        its cursor on the yes: a steering key let go late may have moved
        it)."""
        self.wait_for_menu(QUESTION, count)
        time.sleep(0.5)
        for _ in range(4):
            cursor = CURSOR.findall(self.log())
            if not cursor or cursor[-1].strip() == "Save":
                break
            self.key("Left")
            time.sleep(0.3)
        self.key("Return")

    def test_standing_before_a_stand_asks_and_a_yes_buys(self):
        self.start()
        offered = self.wait_for_match(OFFERED, FIRST_ANSWER_SECONDS)
        self.assertEqual(offered.groups(), ("life", "2"), "the middle stand offers a life")
        # The bomb pack hangs in its holder on the back wall, 90 units over
        # its stand: its blue shows there over the wall's yellow.
        start = self.shot("start")[2]
        self.assertGreater(bluish(start, LEFT_STAND, 240 - 70 - 90), 20, "no bomb pack over the left stand")
        self.assertEqual(bluish(start, LEFT_STAND - 70, 240 - 70 - 90), 0, "the bare wall is not blue")
        self.buy(1)
        self.wait_for_match(re.compile(r"Picked up life"), 20)
        self.assertEqual(self.matches(OFFERED), [("life", "2")], "one question, for what the hero stands before")

        at, mark = self.places_seen()

        self.to_left_stand(at, mark, re.compile(r"\] Offered bomb for 10 diamonds"))
        self.buy(2)
        self.assertEqual(self.wait_for_match(PICKED_BOMB, 20).groups(), ("4", "0"),
                         "a pack of four for all ten diamonds")
        self.assertEqual(self.matches(OFFERED), [("life", "2"), ("bomb", "10")])

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())

    def test_too_few_diamonds_are_refused_once_every_three_seconds(self):
        self.write_slot(1)
        self.start()
        # The life before the hero costs 2: refused at once.
        self.assertEqual(self.wait_for_match(REFUSED, FIRST_ANSWER_SECONDS).groups(), ("life", "2", "1"))
        at, mark = self.places_seen()
        self.to_left_stand(at, mark, re.compile(r"\] Refused bomb for 10 diamonds: 1 held"))
        # Standing still before the stand, it is refused again and again.
        refused = len(self.bomb_refusals())
        deadline = time.monotonic() + 15
        while len(self.bomb_refusals()) < refused + 2 and time.monotonic() < deadline:
            self.assertIsNone(self.process.poll(), "the game ended:\n" + self.log())
            time.sleep(0.1)
        self.assertGreaterEqual(len(self.bomb_refusals()), refused + 2,
                                "not refused twice more in 15 s of standing still:\n" + self.log())
        self.assertEqual(self.matches(OFFERED), [], "nothing is offered to a hero who cannot pay")
        self.assertIsNone(PICKED_BOMB.search(self.log()), "bombs came without diamonds")

        run_start.close_window(self.env["DISPLAY"], int(self.win))
        self.assertEqual(self.process.wait(timeout=60), 0, self.exit_report())
        self.assertIn("Game exiting cleanly", self.log())
        # Each refusal sounded once, the next only after three seconds (less
        # 2 ms: the layer stamps a call a moment after the game read its
        # clock); standing still, the last two came each within a second more.
        sounds = [at for at, call in music.timed_calls_in(self.calls_file) if NOT_ENOUGH.fullmatch(call)]
        self.assertEqual(len(sounds), len(self.matches(REFUSED)), "one sound a refusal")
        gaps = [b - a for a, b in zip(sounds, sounds[1:])]
        self.assertTrue(all(gap > REFUSAL_SECONDS - 0.002 for gap in gaps),
                        "refused again sooner than %.1f s: %s" % (REFUSAL_SECONDS, gaps))
        self.assertTrue(all(gap < REFUSAL_SECONDS + 1 for gap in gaps[-2:]),
                        "standing still, refused only after %s s" % gaps[-2:])


if __name__ == "__main__":
    unittest.main()
