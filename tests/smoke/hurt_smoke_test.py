#!/usr/bin/env python3
"""A blow as a player sees it, in the real game on an X display: the play
tool records a plan in which FALCON's hero, loaded into dungeon one's first
room with its foes about, walks west and down into its blob and waits; then it replays the
recording and writes the frames around the hero's first blow (the frame
before it, the frame drawn after it and the frame 0.3 s later). The frame
after the blow reads red in the window's four corners; 0.3 s later the
corners read as they did before the blow.

Environment: HALVARON_PLAY (the built play tool), HALVARON_ARCHIVE (the
built archive); DISPLAY (run under scripts/with-xvfb.sh)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PLAY = os.environ.get("HALVARON_PLAY", "")
ARCHIVE = os.environ.get("HALVARON_ARCHIVE", "")

START = "megaSeed  FALCON\npositions  ,\np  1,1,1\nhp  12\n"
PLAN = """# The hero gets up, walks west and down into the room's blob, then stands
# among the foes.
start blow.start
wait 1
press left
wait 3
release left
press down
wait 1.5
release down
wait 8
"""
# The colour the corners are tinted with.
HURT_RED = (32, 0, 0)
# The square at each corner that is read, in pixels.
CORNER = 8


def read_ppm(path):
    """(width, height, bytes of rgb triples, top row first) of a binary PPM."""
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(None, 4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("%s is no 8-bit binary PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][:width * height * 3]


def corners(picture):
    """The mean (r, g, b) of the square at each corner: top left, top right,
    bottom left, bottom right."""
    width, height, rgb = picture
    means = []
    for (x0, y0) in [(0, 0), (width - CORNER, 0), (0, height - CORNER), (width - CORNER, height - CORNER)]:
        total = [0, 0, 0]
        for y in range(y0, y0 + CORNER):
            for x in range(x0, x0 + CORNER):
                i = 3 * (y * width + x)
                for c in range(3):
                    total[c] += rgb[i + c]
        means.append(tuple(t / (CORNER * CORNER) for t in total))
    return means


def red_share(rgb):
    return rgb[0] / (sum(rgb) + 1.0)


def reads_red(was, now):
    """The corner went a good part of the way to the overlay's dark red (it
    lies at half opacity over the scene) and its share of red grew: a red
    vignette over the pale floor and over the black walls alike."""
    def distance(rgb):
        return sum((a - b) ** 2 for a, b in zip(rgb, HURT_RED)) ** 0.5
    return distance(now) < 0.7 * distance(was) and red_share(now) > red_share(was) + 0.02


class HurtSmoke(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.environ.get("DISPLAY"), "run under scripts/with-xvfb.sh")
        self.assertTrue(os.path.isfile(PLAY), "HALVARON_PLAY must name the built play tool")
        self.assertTrue(os.path.isfile(ARCHIVE), "HALVARON_ARCHIVE must name the built archive")
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        self.env = dict(os.environ)
        self.env.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")

    def tearDown(self):
        self._dir.cleanup()

    def play(self, *args):
        run = subprocess.run([PLAY] + list(args) + ["--archive", ARCHIVE], env=self.env, cwd=self.root,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        report = run.stdout.decode(errors="replace")
        self.assertEqual(run.returncode, 0, report)
        return report

    def test_a_blow_reddens_the_four_corners_for_a_moment(self):
        with open(os.path.join(self.root, "blow.start"), "w") as out:
            out.write(START)
        plan = os.path.join(self.root, "blow.plan")
        with open(plan, "w") as out:
            out.write(PLAN)
        recording = os.path.join(self.root, "blow.txt")
        recorded = self.play("record", plan, recording)
        self.assertRegex(recorded, r"hp (\d|1[01]),", "the hero took no blow while recording")
        pictures = os.path.join(self.root, "pictures")
        os.mkdir(pictures)
        self.play("replay", recording, "--blow-pictures", pictures)
        keep = os.environ.get("HALVARON_SHOTS")
        if keep:
            for name in ("before", "hit", "after"):
                shutil.copy2(os.path.join(pictures, name + ".ppm"), os.path.join(keep, "blow-" + name + ".ppm"))
        before, hit, after = (corners(read_ppm(os.path.join(pictures, name + ".ppm")))
                              for name in ("before", "hit", "after"))
        names = ["top left", "top right", "bottom left", "bottom right"]
        report = "\n".join("%s: before %s, after the blow %s, 0.3 s later %s" % row
                            for row in zip(names, before, hit, after))
        for name, was, red, back in zip(names, before, hit, after):
            self.assertTrue(reads_red(was, red), "%s does not read red:\n%s" % (name, report))
            for c in range(3):
                self.assertLess(abs(back[c] - was[c]), 6, "%s not as before:\n%s" % (name, report))


if __name__ == "__main__":
    unittest.main(verbosity=2)
