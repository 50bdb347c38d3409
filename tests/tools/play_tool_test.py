#!/usr/bin/env python3
"""The play tool in the real game (an X display of its own): a short walk is
recorded live and its recording replays, twice, to the same pinned end
(tick, the hero's place, the area's named creatures); a plan whose wait is never
met fails at its line, and one that starts inside a level (where a replay puts
the hero at the doorway) records from there and replays; a plan starting from a
playthrough segment's end save is steered through a dungeon and writes its own
end save, and one is steered past rows of pools and wall corners; a recording
whose first change of area was planted elsewhere is reported diverging at that
very step, with both areas; a recording that claims a bombed pillar still
standing fails at its end; walks by a mooring step on past a bank's corner and
leave by a door beside the map's way, and one goes on after a blow knocks the
hero back; a walk along a door's row goes out through the door without
swinging at the edge of its frame; a gate recording whose gate line or hat
throw is tampered with fails; a walk that opens the gear screen (which pauses
play), moves its cursor to the poison, lays it on a button and closes the
screen is recorded live and replays, at its own steps a frame and at one, and
a copy whose paused presses were tampered with (another button held, a cursor
move dropped) ends with other buttons and fails; a walk whose only way passes a
locked door the hero holds no key for fails at once, naming the door; a hero
who dies fails the record and the replay at the step of his death.

Environment: HALVARON_PLAY (the built tool), HALVARON_SOURCE_DIR; DISPLAY
(run under scripts/with-xvfb.sh)."""
import os
import re
import subprocess
import tempfile
import unittest

TOOL = os.environ.get("HALVARON_PLAY", "")
SOURCE = os.environ.get("HALVARON_SOURCE_DIR", "")
AREA = re.compile(r"(?<![,\w])(\d+),(-?\d+),(-?\d+),(-?\d+) ")


def run(*args):
    done = subprocess.run([TOOL] + list(args), capture_output=True, text=True, timeout=600)
    return done.returncode, done.stdout + done.stderr


@unittest.skipUnless(TOOL and SOURCE, "HALVARON_PLAY and HALVARON_SOURCE_DIR are not set")
class PlayTool(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def read(self, name):
        with open(self.path(name)) as source:
            return source.read()

    def write(self, name, text):
        with open(self.path(name), "w") as out:
            out.write(text)
        return self.path(name)

    def test_a_walk_recorded_live_replays_to_the_same_pinned_place_and_an_unmet_wait_fails_at_its_line(self):
        # COPPER's home on the morning the attract show starts from, the
        # hero already up: east for 2 s, then north for 1 s.
        with open(os.path.join(SOURCE, "assets", "recordings", "attract0.start")) as source:
            self.write("home.start", source.read())
        plan = self.write("walk.plan", "start home.start\nsteps 15\nwait 2\n"
                          "press right\nwait 0.3\nrelease right\nwait 1.2\n"
                          "press right\nwait 2\nrelease right\npress up\nwait 1\nrelease up\nwait 0.5\n")
        status, said = run("record", plan, self.path("walk.txt"))
        self.assertEqual(status, 0, said)
        with open(self.path("walk.txt")) as recorded:
            text = recorded.read()
        self.assertIn("playback  2,7,0,0 123,0,right 141,0,~right 213,0,right 333,0,~right 333,0,up 393,0,~up ",
                      text)
        # The live run's end, pinned: the tick, the hero's place, what the
        # area remembers of its named creatures and where they stand.
        self.assertIn("endTick  423\n", text)
        self.assertIn("hero  303.996,143.881,2.000\n", text)
        self.assertIn("foes  Rock=1; Rossupine=1; Rock@67.2,22.0; Rossupine@142.6,61.0\n", text)
        # Replayed twice, it meets that end both times.
        for _ in range(2):
            status, said = run("replay", self.path("walk.txt"))
            self.assertEqual(status, 0, said)
            self.assertIn("replayed", said)
            self.assertIn("hero 303.996,143.881,2.000, foes [Rock=1; Rossupine=1; Rock@67.2,22.0;", said)
        # Asked for its own steps a frame it replays as plainly; steps a
        # frame out of 1..15 are refused before any game starts.
        status, said = run("replay", self.path("walk.txt"), "--steps", "15")
        self.assertEqual(status, 0, said)
        self.assertIn("replayed %s to step 423: " % self.path("walk.txt"), said)
        for wrong in ("0", "16", "x"):
            status, said = run("replay", self.path("walk.txt"), "--steps", wrong)
            self.assertEqual(status, 2, said)
            self.assertIn("usage", said)
        # Drawn one frame in eight, the rest stepped unseen, it meets the
        # same end; a count of frames below one is refused.
        status, said = run("replay", self.path("walk.txt"), "--draw-every", "8")
        self.assertEqual(status, 0, said)
        self.assertIn("hero 303.996,143.881,2.000, foes [Rock=1; Rossupine=1; Rock@67.2,22.0;", said)
        for wrong in ("0", "x"):
            status, said = run("replay", self.path("walk.txt"), "--draw-every", wrong)
            self.assertEqual(status, 2, said)
            self.assertIn("usage", said)
        # A recording that claims another place for the hero fails at its
        # end, drawn or mostly unseen.
        moved = text.replace("hero  303.996,143.881,2.000", "hero  303.996,150.000,2.000")
        for drawn in ([], ["--draw-every", "8"]):
            status, said = run("replay", self.write("moved.txt", moved), *drawn)
            self.assertEqual(status, 1, said)
            self.assertIn("ended at step 423 with", said)
            self.assertIn("hero 303.996,143.881,2.000", said)

        never = self.write("never.plan", "seed BADGER\nwait 0.5\nuntil area 9,9,9 within 1.5\n")
        status, said = run("record", never, self.path("never.txt"))
        self.assertEqual(status, 1, said)
        self.assertIn(never + ":3: not met within 1.5 s", said)
        self.assertFalse(os.path.exists(self.path("never.txt")), "a failed plan writes no recording")

        # A start inside a level puts the hero at its doorway, 78 lower than
        # the area's usual place, in a replay: the recording starts there
        # too, as it is made in the replay's own mode, and replays.
        self.write("store.start", "megaSeed  BADGER\npositions  ,\np  0,0,-5\n")
        store = self.write("store.plan", "start store.start\nsteps 15\nwait 1\npress up\nwait 0.5\nrelease up\nwait 0.5\n")
        status, said = run("record", store, self.path("store.txt"))
        self.assertEqual(status, 0, said)
        self.assertIn("area 0,0,-5", said)
        status, said = run("replay", self.path("store.txt"))
        self.assertEqual(status, 0, said)

    def test_a_plan_from_a_segments_end_save_is_steered_through_a_dungeon_and_saves_its_own_end(self):
        # The playthrough's first segment ends in the first dungeon's first
        # room (1,1,1); its west side is an open wall into room 0,1,1. The
        # hero is steered there room by room, and the game saved at the end
        # stands in that room, with the seed and the rooms seen.
        with open(os.path.join(SOURCE, "assets", "recordings", "playthrough01.end")) as source:
            self.write("first.end", source.read())
        plan = self.write("west.plan", "start first.end\nsteps 15\nwait 2\nwalk to area 0,1,1 within 30\nwait 1\n")
        status, said = run("record", plan, self.path("west.txt"), "--end-save", self.path("west.end"))
        self.assertEqual(status, 0, said)
        self.assertIn("area 0,1,1, hp 12", said)
        with open(self.path("west.end")) as saved:
            end = saved.read()
        self.assertIn("megaSeed  FALCON\n", end)
        self.assertIn("\np  0,1,1\n", end)
        self.assertRegex(end, r"positions  [-0-9, ]*1,1,1 0,1,1\n")
        self.assertNotIn("playback", end)
        status, said = run("replay", self.path("west.txt"))
        self.assertEqual(status, 0, said)

    def test_a_fallen_pillar_claimed_standing_fails_the_bomb_replay_at_its_end(self):
        # The bomb's recording keeps each pillar's fall ("name@tile=hp/kept");
        # one that claims the middle pillar unhurt and unrecorded must not
        # meet the replay, which brings it down and keeps its record.
        with open(os.path.join(SOURCE, "assets", "recordings", "bomb.txt")) as source:
            text = source.read()
        self.assertIn("BombablePillar@10,14=0/0", text)
        standing = text.replace("BombablePillar@10,14=0/0", "BombablePillar@10,14=4/-")
        status, said = run("replay", self.write("standing.txt", standing))
        self.assertEqual(status, 1, said)
        self.assertRegex(said, r"ended at step \d+ with .*kept \[[^]]*BombablePillar@10,14=0/0[^]]*\], "
                         r"the hero on tile [0-9,]+; recorded ")
        self.assertIn("BombablePillar@10,14=4/-", said)

    def test_a_walk_passes_rows_of_pools_and_wall_corners_in_dungeon_rooms(self):
        # From the first dungeon's first room east to the room of its first
        # key: room 1,2,1 is strewn with pools a tile wide, whose collision
        # band lies half a tile north of the tile a hero's place rounds to,
        # and room 2,2,1 leads along walls whose corners a hero off the
        # middle of its row grazes. A hero steered to the rounded tile's
        # middle, or held against a corner with both arrows, stood still.
        with open(os.path.join(SOURCE, "assets", "recordings", "playthrough01.end")) as source:
            self.write("first.end", source.read())
        plan = self.write("east.plan", "start first.end\nsteps 15\nwait 1\nwalk to area 1,2,1 within 15\n"
                          "walk to area 2,2,1 within 15\nwalk to area 3,2,1 within 20\n")
        status, said = run("record", plan, self.path("east.txt"))
        self.assertEqual(status, 0, said)
        self.assertIn("area 3,2,1, hp 12", said)

    def test_a_walk_goes_on_after_a_blow_knocks_the_hero_back(self):
        # The key room under 3,2,1 with a second less in its west end: the
        # virlocke meets the hero on his way down the middle (tile 12,8) and
        # its knock-back clears his buttons. Held on regardless, the down
        # arrow was up for the game and the hero stood there until beaten
        # down; let go and pressed anew, he walks on up the stairs, hurt.
        with open(os.path.join(SOURCE, "assets", "recordings", "playthrough02.end")) as source:
            self.write("second.end", source.read())
        plan = self.write("struck.plan", "start second.end\nsteps 15\nwait 1\nwalk to tile 10,12 within 20\n"
                          "until area 0,0,17 within 10\nwalk to tile 10,6 within 15\nwait 2\npress a\n"
                          "wait 0.2\nrelease a\nwait 1\nwalk to tile 4,10 within 15\nwait 6\n"
                          "walk to tile 15,10 within 15\nwalk to tile 10,1 within 15\nwalk to tile 10,0 within 15\n"
                          "until area 3,2,1 within 10\n")
        status, said = run("record", plan, self.path("struck.txt"))
        self.assertEqual(status, 0, said)
        hp = re.search(r"area 3,2,1, hp (\d+),", said)
        self.assertIsNotNone(hp, said)
        self.assertLess(int(hp.group(1)), 12, "the walk no longer meets the blow it is about: " + said)

    def test_walks_by_badgers_mooring_step_on_past_a_banks_corner_and_leave_by_the_door(self):
        # From the mooring's start (4,5,0, tile 10,4) to the pond's west bank
        # (5,9): on tile 6,5 the hero stands east of the middle of the tile
        # north of it, with the wall of row 5 west of it; held only to the
        # west, to come back to the middle first, it stood there for good
        # while the pond's foe beat it down. From the start of the area north
        # of it (4,6,0) to the mooring: the way out is the south door (tiles
        # 8 to 12 of the south edge) and the map's way passes its east half;
        # steered to the tile nearest that half's middle by plain distance,
        # the hero stood three rows in from the edge, against the wall.
        cases = [("bank", "4,5,0", "walk to tile 5,9 within 6", "the hero on tile 5,9"),
                 ("door", "4,6,0", "walk to area 4,5,0 within 6", "area 4,5,0, hp 12")]
        for name, area, walk, reached in cases:
            with self.subTest(name):
                self.write(name + ".start", "megaSeed  BADGER\npositions  ,\ntime  109.5\nitems\n\ttophat  1\n"
                           "\tvoz  2\nA  tophat\nhp  12\nstory  wakeUp\np  %s\n" % area)
                plan = self.write(name + ".plan", "start %s.start\nsteps 15\nwait 2\n%s\n" % (name, walk))
                status, said = run("record", plan, self.path(name + ".txt"))
                self.assertEqual(status, 0, said)
                self.assertIn(reached, said)

    def test_walks_on_falcons_overworld_go_on_across_a_slide_off_a_raised_tile_and_across_an_areas_halves(self):
        # From the first dungeon's entrance's neighbours on FALCON's
        # overworld (the eleventh segment's end save, put there). Into
        # 9,3,0: on the step a slide east began, the hero's place was the
        # new area's while the world still named the old one, and the walk,
        # steered from that mix, found no way on and failed. Out of 10,3,0
        # by its east edge: the way runs over tile 16,8, raised above 15,8,
        # where the hero's box fits though the tile's kind is not an open
        # one; routed from a tile beside it instead, the hero was steered
        # back and forth between 15,8 and 16,9 until the walk ran out. From
        # 11,4,0 by 11,3,0 west through 10,3,0: the maze's way runs along
        # the area's south half, but the row the hero walks lies in its
        # north half by the tile count, where the maze's sub-square is
        # closed; the way asked from there alone was none, and the walk
        # failed halfway.
        with open(os.path.join(SOURCE, "assets", "recordings", "playthrough11.end")) as source:
            end = source.read()
        self.assertIn("\np  7,3,0\n", end)
        for name, area, goal in (("slide", "8,3,0", "9,3,0"), ("raised", "10,3,0", "11,3,0"),
                                 ("halves", "11,4,0", "9,3,0")):
            with self.subTest(name):
                self.write(name + ".start", end.replace("\np  7,3,0\n", "\np  %s\n" % area))
                plan = self.write(name + ".plan", "start %s.start\nsteps 15\nwait 1\n"
                                  "walk to area %s within 20\n" % (name, goal))
                status, said = run("record", plan, self.path(name + ".txt"))
                self.assertEqual(status, 0, said)
                self.assertIn("area %s, hp 12" % goal, said)

    def test_a_walk_along_a_doors_row_goes_through_the_door_without_swinging_at_its_frame(self):
        # The twenty-fifth segment's way back from FALCON's ring room 3,3,3
        # through 3,2,3 to its south door: the hero comes east along the
        # door's row. From the tile west of the door the search went first
        # south below the door's frame, from the door's own tile straight
        # down, two ways as short; the hero's middle lay on the tiles' edge,
        # and a press that reaches the game a step late swung it across that
        # edge and back every step, for 26 s, until the room's phant knocked
        # it through. Steered well, the room takes about 10 s.
        with open(os.path.join(SOURCE, "assets", "recordings", "playthrough24.end")) as source:
            self.write("playthrough24.end", source.read())
        with open(os.path.join(SOURCE, "assets", "recordings", "playthrough25.plan")) as source:
            plan = source.read()
        self.assertIn("walk to area 3,1,3 within 40\n", plan)
        plan = self.write("back.plan", plan.replace("walk to area 3,1,3 within 40\n", "walk to area 3,1,3 within 13\n"))
        status, said = run("record", plan, self.path("back.txt"))
        self.assertEqual(status, 0, said)
        self.assertIn("area 3,1,3, hp ", said)

    def test_a_gate_replay_fails_when_its_line_or_its_throw_is_tampered_with(self):
        # The gate's recording pins what its watch met; one that claims the
        # lane walked a step later, or whose hat is never thrown, must fail
        # on the gate, saying how.
        with open(os.path.join(SOURCE, "assets", "recordings", "gate.txt")) as source:
            text = source.read()
        line = re.search(r"gate  (opened \d+ .* through (\d+))\n", text)
        self.assertIsNotNone(line, "the recording keeps its gate line")
        later = line.group(1)[:line.start(2) - line.start(1)] + str(int(line.group(2)) + 1)
        throw = re.search(r"\d+,0,a \d+,0,~a ", text)
        self.assertIsNotNone(throw, "the recording throws the hat")
        cases = [
            ("later.txt", text.replace(line.group(1), later),
             'the gate: recorded "%s", met "%s"' % (later, line.group(1))),
            ("unthrown.txt", text.replace(throw.group(0), ""), "the gate: the gate was never opened"),
        ]
        for name, tampered, fault in cases:
            with self.subTest(name):
                status, said = run("replay", self.write(name, tampered))
                self.assertEqual(status, 1, said)
                self.assertIn(fault, said)

    def test_a_walk_through_the_paused_gear_screen_lays_the_poison_on_y_and_a_tampered_press_fails(self):
        # In the ship's smith's room with the poison, which no button holds:
        # select opens the gear screen, down, down and right take its cursor
        # from the bomb to the poison, Y held past the screen's hold time
        # lays the poison on Y, and select closes the screen again.
        with open(os.path.join(SOURCE, "assets", "recordings", "playthrough35.end")) as source:
            self.write("smith.start", source.read())
        presses = "".join("press %s\nwait %s\nrelease %s\nwait %s\n" % (button, held, button, after)
                          for button, held, after in (("select", 0.3, 2), ("down", 0.3, 0.5), ("down", 0.3, 0.5),
                                                      ("right", 0.3, 0.5), ("y", 0.8, 1), ("select", 0.3, 2)))
        plan = self.write("gear.plan", "start smith.start\nsteps 15\nwait 2\n" + presses)
        status, said = run("record", plan, self.path("gear.txt"))
        self.assertEqual(status, 0, said)
        self.assertIn("buttons [b=bomb y=poison r=blink]", said)
        with open(self.path("gear.txt")) as recorded:
            text = recorded.read()
        playback = re.search(r"^playback  (.*)$", text, re.M).group(1)
        # The gear screen's presses come after select opened it.
        held = re.search(r"(\d+),0,y (\d+),0,~y ", playback)
        moved = re.search(r"(\d+),0,right (\d+),0,~right ", playback)
        self.assertTrue(held and moved, playback)
        opened = int(re.match(r"\S+ (\d+),0,select ", playback).group(1))
        self.assertGreater(int(moved.group(1)), opened, playback)
        for steps in ([], ["--steps", "1"]):
            status, said = run("replay", self.path("gear.txt"), *steps)
            self.assertEqual(status, 0, said)
            self.assertIn("replayed", said)
        tampers = {
            "another button held": (held.group(0), held.group(0).replace("y ", "x "), "x=poison"),
            "a cursor move dropped": (moved.group(0), "", "buttons [b=bomb r=blink]"),
        }
        for what, (old, new, met) in tampers.items():
            with self.subTest(what):
                status, said = run("replay", self.write("tampered.txt", text.replace(old, new, 1)))
                self.assertEqual(status, 1, said)
                self.assertIn(met, said)

    def test_a_planted_area_is_reported_at_its_step(self):
        with open(os.path.join(SOURCE, "assets", "data", "Saves-attract0.txt")) as source:
            text = source.read()
        areas = list(AREA.finditer(text))
        self.assertGreaterEqual(len(areas), 2, "the recording leaves its first area")
        second = areas[1]
        tick, x, y, z = (int(v) for v in second.groups())
        planted = "%d,%d,%d,%d " % (tick, x + 7, y, z)
        tampered = text[:second.start()] + planted + text[second.end():]
        status, said = run("replay", self.write("tampered.txt", tampered))
        self.assertEqual(status, 1, said)
        self.assertIn("diverged at step %d: area expected %d,%d,%d, met %d,%d,%d" %
                      (tick, x + 7, y, z, x, y, z), said)

    def test_a_walk_through_a_locked_door_without_its_key_fails_at_once_naming_the_door(self):
        # The fifth dungeon's entrance segment ends in room 3,0,5 with no key;
        # the map's way west to room 1,0,5 passes the locked west door of
        # 2,0,5. Counted open, that door sent the hero into 2,0,5 to stand on
        # a tile cut off from it until the walk's limit ran out.
        with open(os.path.join(SOURCE, "assets", "recordings", "playthrough32.end")) as source:
            self.write("fifth.end", source.read())
        self.assertIn("\np  3,0,5\n", self.read("fifth.end"))
        plan = self.write("locked.plan", "start fifth.end\nsteps 15\nwait 1\nwalk to area 1,0,5 within 30\n")
        status, said = run("record", plan, self.path("locked.txt"))
        self.assertEqual(status, 1, said)
        self.assertRegex(said, r"locked.plan:4: the map has no way from area 3,0,5 to 1,0,5: the locked west door of "
                         r"area 2,0,5 \(key level 2\) stays shut, the hero holds no key that opens it \(step (\d+)\)")
        step = int(re.search(r"\(step (\d+)\)", said).group(1))
        self.assertLess(step, 15 * 60, "the walk failed only at its limit: " + said)

    def test_a_hero_who_dies_fails_the_record_and_the_replay_at_his_death(self):
        # In the key room under 3,2,1 the virlocke beats down a hero who
        # stands beside it. His death ends play and the title's attract game
        # takes over: its areas and items were reported as the run's end.
        with open(os.path.join(SOURCE, "assets", "recordings", "playthrough02.end")) as source:
            self.write("second.end", source.read())
        walk = "start second.end\nsteps 15\nwait 1\nwalk to tile 10,12 within 20\nuntil area 0,0,17 within 10\n" \
               "walk to tile 10,2 within 15\n"
        status, said = run("record", self.write("die.plan", walk + "wait 120\n"), self.path("die.txt"))
        self.assertEqual(status, 1, said)
        died = re.search(r"die.plan:7: the hero died at step (\d+) in area 0,0,17 on tile \d+,\d+\n", said)
        self.assertIsNotNone(died, said)
        self.assertFalse(os.path.exists(self.path("die.txt")), said)
        # A recording that ends while he lives, its end moved past his death.
        status, said = run("record", self.write("alive.plan", walk + "wait 2\n"), self.path("alive.txt"))
        self.assertEqual(status, 0, said)
        text = self.read("alive.txt")
        end = re.search(r"\n\tendTick  (\d+)\n", text)
        self.assertLess(int(end.group(1)), int(died.group(1)), text)
        late = text.replace(end.group(0), "\n\tendTick  %d\n" % (int(died.group(1)) + 600))
        status, said = run("replay", self.write("late.txt", late))
        self.assertEqual(status, 1, said)
        self.assertIn("the hero died at step %s in area 0,0,17" % died.group(1), said)


if __name__ == "__main__":
    unittest.main()
