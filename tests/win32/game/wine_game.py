"""Halvaron.exe under Wine for the tests that play it: a copy of the built
game root of its own (the archive, the program one folder below it with its
DLLs), the program started from another folder through scripts/wine-run.sh,
and the Linux smoke tests' keys, log waits and pictures on it.

Environment: HALVARON_GAME_DIR (the built game root: Assets.zp and bin/),
HALVARON_WINE_RUN (scripts/wine-run.sh); DISPLAY (scripts/with-xvfb.sh)."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "smoke"))
import run_flow_smoke_test as run_flow  # noqa: E402
import run_start_smoke_test as run_start  # noqa: E402

GAME_DIR = os.environ.get("HALVARON_GAME_DIR", "")
WINE_RUN = os.environ.get("HALVARON_WINE_RUN", "")
PROGRAM = os.path.join("bin", "Halvaron.exe")
CLEAN_EXIT = "Game exiting cleanly"
# The settings a Windows build reads: a small window keeps the pictures
# quick to read and the hero finder's geometry that of the Linux tests.
SETTINGS = "settings-windows\n\twindowSize  240p\n"


def wine_can_run(program):
    """The reason Wine cannot run the program here, or None."""
    check = subprocess.run(["bash", "-c", '. "$1/wine-env.sh"; wine_env_for "$2" || { echo "$wine_env_reason"; exit 1; }',
                            "check", os.path.dirname(WINE_RUN), program], capture_output=True, text=True)
    return None if check.returncode == 0 else check.stdout.strip()


def main():
    """Runs the module's tests; exits 77 when Wine cannot run the program."""
    if not os.path.isdir(GAME_DIR) or not WINE_RUN:
        print("HALVARON_GAME_DIR and HALVARON_WINE_RUN must be set", file=sys.stderr)
        sys.exit(2)
    reason = wine_can_run(os.path.join(GAME_DIR, PROGRAM))
    if reason:
        print("not run: %s" % reason)
        sys.exit(77)
    unittest.main()


class WineGame(run_flow.RunFlowSmoke):
    """The smoke harness with the Windows program in place of the Linux one."""
    settings = SETTINGS

    def setUp(self):
        self.assertTrue(os.environ.get("DISPLAY"), "run under scripts/with-xvfb.sh")
        self._dir = tempfile.TemporaryDirectory(prefix="halvaron-win-")
        self.root = os.path.join(self._dir.name, "Halvaron")
        shutil.copytree(GAME_DIR, self.root)
        with open(os.path.join(self.root, "Saves.txt"), "w") as out:
            out.write(self.settings)
        self.env = dict(os.environ)
        self.process = None

    def tearDown(self):
        # Wine's own processes run under the launcher: the whole group goes.
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self._dir.cleanup()

    def launch(self):
        """Starts the program from a folder that is not its own: it makes its
        own folder the working one and finds the archive above it."""
        with open(os.path.join(self.root, "stderr.txt"), "wb") as errors:
            self.process = subprocess.Popen([WINE_RUN, os.path.join(self.root, PROGRAM)], env=self.env,
                                            cwd=self._dir.name, stdout=subprocess.DEVNULL, stderr=errors,
                                            start_new_session=True)

    def close(self):
        """Closes the window as a player does; the program ends cleanly."""
        run_start.close_window(self.env["DISPLAY"], int(self.win))
        try:
            status = self.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end after its window was closed:\n" + self.exit_report())
        self.assertEqual(status, 0, self.exit_report())
        self.assertIn(CLEAN_EXIT, self.log())


# The Linux program's own cases run in their own files.
for _name in [n for n in dir(WineGame) if n.startswith("test_")]:
    setattr(WineGame, _name, None)
