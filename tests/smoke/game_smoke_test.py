#!/usr/bin/env python3
"""The built game as a player starts it, in a game root of its own (the
program and the built "Assets.zp"): it checks its assets, reaches its first
screen, and SIGTERM ends it through its exit list; ./run.sh without a display
hands the signal to the game before it stops its X server.

Environment: HALVARON_PROGRAM (the built program), HALVARON_ARCHIVE (the
built archive), HALVARON_SOURCE_DIR; DISPLAY for the direct run."""
import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

PROGRAM = os.environ.get("HALVARON_PROGRAM", "")
ARCHIVE = os.environ.get("HALVARON_ARCHIVE", "")
SOURCE = os.environ.get("HALVARON_SOURCE_DIR", "")
CLEAN_EXIT = "Game exiting cleanly"
LAUNCHED = "GameScene creation took"


def place(source, target):
    """A hard link when the file system allows it, else a copy."""
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def last_line(text):
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[-1] if lines else ""


class GameSmoke(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isfile(PROGRAM), "HALVARON_PROGRAM must name the built program")
        self.assertTrue(os.path.isfile(ARCHIVE), "HALVARON_ARCHIVE must name the built archive")
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        self.program = os.path.join(self.root, "halvaron")
        place(PROGRAM, self.program)
        place(ARCHIVE, os.path.join(self.root, "Assets.zp"))
        # Dialog programs that only record: a refusal box must show up here,
        # never wait for a click.
        self.bin = os.path.join(self.root, "bin")
        os.mkdir(self.bin)
        self.boxes = os.path.join(self.root, "boxes.txt")
        for name in ("zenity", "xmessage"):
            path = os.path.join(self.bin, name)
            with open(path, "w") as out:
                out.write('#!/bin/sh\necho "%s $*" >> "%s"\nexit 0\n' % (name, self.boxes))
            os.chmod(path, stat.S_IRWXU)
        self.env = dict(os.environ)
        self.env["PATH"] = self.bin + ":" + self.env.get("PATH", "")
        self.env["HOME"] = self.root  # the desktop entry goes here, not into the user's home
        self.env.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")

    def tearDown(self):
        self._dir.cleanup()

    def log(self):
        try:
            with open(os.path.join(self.root, "Log.txt"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def log_stamp(self):
        try:
            st = os.stat(os.path.join(self.root, "Log.txt"))
            return (st.st_ino, st.st_mtime_ns, st.st_size)
        except FileNotFoundError:
            return None

    def wait_for_launch(self, process, seconds=90, before=None):
        # A second run starts beside the first run's log, which already holds
        # the launch line: only a log the new run has written counts.
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.log_stamp() != before and LAUNCHED in self.log():
                return
            if process.poll() is not None:
                self.fail("the game ended before its first screen:\n" + self.log())
            time.sleep(0.1)
        process.kill()
        process.wait()
        self.fail("no first screen after %d s:\n%s" % (seconds, self.log()))

    def start_and_stop(self, screenshot=None):
        before = self.log_stamp()
        process = subprocess.Popen([self.program], env=self.env, cwd=self.root,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_for_launch(process, before=before)
        time.sleep(1.5)
        if screenshot:
            # The display is shared with other tests' windows; one that closes
            # during the dump fails it, so the dump is tried again.
            for _ in range(3):
                shot = subprocess.run(["xwd", "-root", "-silent", "-out", screenshot], env=self.env,
                                      stderr=subprocess.PIPE, text=True)
                if shot.returncode == 0:
                    break
                time.sleep(0.5)
            self.assertEqual(shot.returncode, 0, shot.stderr)
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=60), 0, self.log())
        return self.log()

    def become_tester(self):
        """Starts the game once and saves "testRelease" for its revision, as a
        tester does: the next start checks its assets."""
        self.assertTrue(os.environ.get("DISPLAY"), "the direct run needs a display (run under scripts/with-xvfb.sh)")
        first = self.start_and_stop()
        revision = re.search(r"^Halvaron v\S+ r(\S+) ", first, re.M)
        self.assertIsNotNone(revision, first)
        with open(os.path.join(self.root, "Saves.txt"), "a") as out:
            out.write("testRelease  %s\n" % revision.group(1))

    def test_testing_release_checks_its_assets_and_ends_cleanly(self):
        self.become_tester()
        shot = os.path.join(self.root, "shot.xwd")
        text = self.start_and_stop(screenshot=shot)
        self.assertRegex(text, r"Checksum [0-9a-f]+ == [0-9a-f]+ \(took \d+ms\)")
        self.assertIn("Loading archive " + os.path.join(self.root, "Assets.zp"), text)
        self.assertEqual(last_line(text), CLEAN_EXIT)
        self.assertFalse(os.path.exists(self.boxes), "a box was shown")
        # The sound starts with its banks; the title screen loads its own.
        self.assertIn("FMOD loaded 'Master.bank' with 11 events", text)
        self.assertIn("FMOD loaded 'Master.strings.bank' with 0 events", text)
        self.assertIn("FMOD loaded 'Title.bank' with 1 events", text)
        # The pads' input system starts on the game's window and is
        # described once; no pad is plugged into the display.
        self.assertEqual(text.count("OIS v1.3.0 Custom\n\tLinux\n\t0 joysticks\n"), 1, text)
        self.assertNotIn("Joystick 1\n", text)
        # An xwd dump of the 24-bit screen holds at least its pixels.
        self.assertGreater(os.path.getsize(shot), 640 * 480 * 3)

    def test_run_sh_hands_sigterm_to_the_game_before_stopping_x(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        env["HALVARON_RUN_PROGRAM"] = self.program
        process = subprocess.Popen([os.path.join(SOURCE, "run.sh")], env=env, cwd=self.root,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            self.wait_for_launch(process)
            process.send_signal(signal.SIGTERM)
            self.assertEqual(process.wait(timeout=60), 0, self.log())
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        text = self.log()
        self.assertEqual(last_line(text), CLEAN_EXIT, text)
        self.assertNotIn("X connection", text)
        # Nothing of the session is left running (the X server included).
        left = subprocess.run(["pgrep", "-s", str(process.pid)], capture_output=True, text=True)
        self.assertEqual(left.stdout.strip(), "")


if __name__ == "__main__":
    unittest.main()
