#!/usr/bin/env python3
"""The built game's own complaints about its assets: started as
game_smoke_test.py starts it, once as a testing release (the title screen)
and once from a save with "skipMenu" (straight into play), its "Log.txt"
must hold none of the lines the game writes when data ask for something
that is not there: an invisible sprite, an unknown word or flag word, an
unknown behaviour, a missing world data file.

While the content is being authored, assets/known-log-gaps.txt lists the
complaints the set gives today, one a line; the test fails on any other, and
names the listed ones that no longer show so the list can shrink.

Environment: as game_smoke_test.py."""
import base64
import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_smoke_test as smoke  # noqa: E402

COMPLAINTS = [
    re.compile(r"Invisible RenderComponent.*"),
    re.compile(r"Unknown word .*"),
    re.compile(r"Unknown flag word .*"),
    re.compile(r"Behavior type .* unrecognized"),
    re.compile(r"Unrecognized behavior type .*"),
    re.compile(r"No mood function defined: .*"),
    re.compile(r"World: .*: missing or empty"),
]


def complaints(log):
    found = []
    for line in log.splitlines():
        for pattern in COMPLAINTS:
            match = pattern.search(line)
            if match:
                found.append(match.group(0).strip())
    return found


def known_gaps():
    path = os.path.join(smoke.SOURCE, "assets", "known-log-gaps.txt")
    with open(path) as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("//")]


class AssetLog(smoke.GameSmoke):
    # The smoke test's own cases run in their own file.
    test_testing_release_checks_its_assets_and_ends_cleanly = None
    test_run_sh_hands_sigterm_to_the_game_before_stopping_x = None

    def run_once(self, seconds=90):
        """Starts the game, lets its first screen stand a moment and ends
        it; a game that refuses to start ends by itself, and its refusal box
        counts as a complaint. The log and the boxes shown."""
        before = self.log_stamp()
        if os.path.exists(self.boxes):
            os.remove(self.boxes)
        process = subprocess.Popen([self.program], env=self.env, cwd=self.root,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and process.poll() is None:
            if self.log_stamp() != before and smoke.LAUNCHED in self.log():
                time.sleep(1.5)
                break
            time.sleep(0.1)
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fail("the game did not end on SIGTERM:\n" + self.log())
        boxes = []
        if os.path.exists(self.boxes):
            with open(self.boxes) as f:
                boxes = ["Refused: " + line.strip() for line in f if line.strip()]
        return self.log(), boxes

    def test_title_and_play_log_no_missing_assets(self):
        self.assertTrue(os.environ.get("DISPLAY"), "the game needs a display (run under scripts/with-xvfb.sh)")
        first, _ = self.run_once()
        revision = re.search(r"^Halvaron v\S+ r(\S+) ", first, re.M)
        self.assertIsNotNone(revision, first)
        saves = os.path.join(self.root, "Saves.txt")
        with open(saves, "w") as out:
            out.write("testRelease  %s\n" % revision.group(1))
        title, title_boxes = self.run_once()

        # A new game in slot 0, opened straight into play.
        slot = "megaSeed  LINTER\npositions  ,\nitems\n\tvoz  2\n"
        encoded = base64.b64encode(slot.encode()).decode().rstrip("=")
        with open(saves, "w") as out:
            out.write("settings-linux\n\tskipMenu  1\n0  %s\n" % encoded)
        play, play_boxes = self.run_once()
        # The save was opened into play, past the menu.
        self.assertIn("Mega seed: LINTER", play)
        self.assertNotIn("Mega seed: LINTER", title)

        seen = complaints(first) + complaints(title) + complaints(play) + title_boxes + play_boxes
        known = known_gaps()
        new = sorted(set(line for line in seen if line not in known))
        self.assertEqual(new, [], "asset complaints in Log.txt that assets/known-log-gaps.txt does not list")
        gone = [line for line in known if line not in seen]
        if gone:
            print("listed in assets/known-log-gaps.txt but no longer logged (remove them):", file=sys.stderr)
            for line in gone:
                print("  " + line, file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
