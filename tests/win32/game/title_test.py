#!/usr/bin/env python3
"""Halvaron.exe as a new user starts it under Wine: in a game root of its
own (the archive, the program one folder below it with its DLLs), it reaches
the title (its log line, a picture of the window that is not blank), and
closing the window ends it cleanly with exit code 0; it keeps the display
awake while it runs. A fault on its main
thread in play (the sound layer's build that faults when asked, in place of
its own) ends it with -1 and leaves the report in its log and the minidump's
record in its working folder, the program's own.

Environment: HALVARON_GAME_DIR (the built game root: Assets.zp and bin/),
HALVARON_WINE_RUN (scripts/wine-run.sh), HALVARON_FAULTING_SOUND (that
fmod.dll), HALVARON_ADDR2LINE (the cross toolchain's addr2line); DISPLAY
(scripts/with-xvfb.sh).
Exits 77 when Wine cannot run the program here."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import crash_report_test  # noqa: E402
import wine_game  # noqa: E402
from front_smoke_test import read_xwd  # noqa: E402

GAME_DIR = wine_game.GAME_DIR
WINE_RUN = wine_game.WINE_RUN
TITLE = "Title: first frame on screen"
CLEAN_EXIT = "Game exiting cleanly"
FAULTING_SOUND = os.environ.get("HALVARON_FAULTING_SOUND", "")


class TitleUnderWine(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.environ.get("DISPLAY"), "run under scripts/with-xvfb.sh")
        self._dir = tempfile.TemporaryDirectory(prefix="halvaron-win-")
        # Installed under a folder named in and outside Windows' western code
        # page, as many players' own folders are.
        self.root = os.path.join(self._dir.name, "Spiele Jörg Игры", "Halvaron")
        shutil.copytree(GAME_DIR, self.root)
        self.program = os.path.join(self.root, "bin", "Halvaron.exe")
        self.process = None
        self.win = None

    def tearDown(self):
        # Wine's own processes run under the launcher: the whole group goes.
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        if self.process is not None:
            self.errors.close()
        self._dir.cleanup()

    def log(self):
        try:
            with open(os.path.join(self.root, "Log.txt"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def focus(self):
        """Gives the program's window the keyboard focus, once it has one: the
        game pauses itself while its window is not the active one, and the
        bare X server has no window manager to activate it."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Halvaron"],
                               capture_output=True, text=True)
        for win in found.stdout.split()[:1]:
            subprocess.run(["xdotool", "windowfocus", win], capture_output=True)
            return win
        return None

    def wait_for(self, text, seconds, press=None):
        """Waits for the log line; with press, strikes that key every few
        seconds until it comes."""
        deadline = time.monotonic() + seconds
        struck = 0.0
        while time.monotonic() < deadline:
            if text in self.log():
                return
            if self.win is None:
                self.win = self.focus()
            if press and self.win is not None and time.monotonic() - struck > 3:
                subprocess.run(["xdotool", "keydown", press], capture_output=True)
                time.sleep(0.2)
                subprocess.run(["xdotool", "keyup", press], capture_output=True)
                struck = time.monotonic()
            if self.process.poll() is not None:
                self.fail("the program ended (status %d) before %r:\n%s" % (self.process.returncode, text, self.log()))
            time.sleep(0.5)
        self.fail("no %r within %d s:\n%s" % (text, seconds, self.log()))

    def window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Halvaron"],
                               capture_output=True, text=True)
        ids = found.stdout.split()
        self.assertTrue(ids, "no visible window named Halvaron")
        return ids[0]

    def start_to_the_title(self):
        # Started from another folder: the program makes its own folder the
        # working folder and finds the archive one folder above it.
        # Wine's system layer says, among its warnings, how the program set
        # the thread's execution state.
        env = dict(os.environ, WINEDEBUG="-all,warn+ntdll")
        self.errors = open(os.path.join(self._dir.name, "stderr.txt"), "w+")
        self.process = subprocess.Popen([WINE_RUN, self.program], cwd=self._dir.name, env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.errors, start_new_session=True)
        # A player skips the intro with Return; under Wine's software GL on
        # a loaded machine its own 26 s can take minutes of frames.
        self.wait_for("Intro: skipped, on to the title", 300, press="Return")
        self.wait_for(TITLE, 300)

    def test_reaches_the_title_and_closes_cleanly(self):
        self.start_to_the_title()
        log = self.log()
        self.assertIn("Halvaron v1.0.0", log, "the version texts come from the program's resource")
        self.assertIn("Loading archive", log)

        win = self.window()
        picture = os.path.join(self._dir.name, "title.xwd")
        subprocess.run(["xwd", "-silent", "-id", win, "-out", picture], check=True)
        width, height, rows = read_xwd(picture)
        colours = {pixel for row in rows[::4] for pixel in row[::4]}
        self.assertGreater(width * height, 0)
        self.assertGreater(len(colours), 16, "the title's picture is blank or nearly so")

        # Alt+F4 closes a Windows program's window, as a player closes it.
        subprocess.run(["xdotool", "windowfocus", win], check=False)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+F4"], check=True)
        try:
            status = self.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end after its window was closed:\n%s" % self.log())
        self.assertIn(CLEAN_EXIT, self.log())
        self.errors.seek(0)
        errors = self.errors.read()
        self.assertEqual(status, 0, errors[-2000:])
        # The display kept awake for the whole run: ES_CONTINUOUS | ES_DISPLAY_REQUIRED.
        self.assertRegex(errors, r"SetThreadExecutionState \(0x80000002\b")

    def test_a_fault_in_play_ends_with_minus_one_and_its_report(self):
        self.assertTrue(os.path.isfile(FAULTING_SOUND), "HALVARON_FAULTING_SOUND names no file")
        bin_dir = os.path.dirname(self.program)
        shutil.copy(FAULTING_SOUND, os.path.join(bin_dir, "fmod.dll"))
        self.start_to_the_title()
        # The sound layer's next update, on the main thread, writes through null.
        open(os.path.join(bin_dir, "Fault"), "w").close()
        try:
            status = self.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end after its fault:\n%s" % self.log())
        log = self.log()
        self.errors.seek(0)
        self.assertEqual(crash_report_test.EXIT_MINUS_ONE, status, self.errors.read()[-2000:])
        self.assertNotIn(CLEAN_EXIT, log)
        lines = log.rstrip("\n").split("\n")
        self.assertIn("Dumping...", lines, log)
        at = lines.index("Dumping...")
        self.assertEqual("", lines[at - 1], "an empty line before the report")
        report = lines[at + 1:]
        self.assertRegex(report[0], r"^EXCEPTION_ACCESS_VIOLATION at address 0x[0-9a-f]+$")
        self.assertEqual(["Invalid operation: write at address 0x0", ""], report[1:3], report)
        frames = crash_report_test.frames_of(self, report[3:])
        self.assertEqual(frames[0][1:], frames[1][1:], "lines 0 and 1 are one place")
        # The walk goes out through the game's own entry point (Wine loads the
        # program at its preferred address, so its file names the frames).
        addresses = [crash_report_test.address_of(f[2]) for f in frames]
        functions = [crash_report_test.function_at(a, self.program) for a in addresses if a is not None]
        self.assertTrue(any(name.startswith("wWinMain") for name in functions), functions)
        with open(os.path.join(bin_dir, "Minidumps.txt"), encoding="utf-8") as f:
            self.assertEqual("minidump\t0xc0000005\t0\t1\tHalvaron minidump:\\n\n", f.read())


if __name__ == "__main__":
    wine_game.main()
