#!/usr/bin/env python3
"""The title screen heard: the built game, started as a tester starts it
("testRelease"), plays into a sound server of the test's own (PulseAudio
with a null sink); what reaches the sink's monitor while the title shows is
recorded with parec from the moment the sound layer says it mixes the
theme (its stems decode in the background first) and must not be silent,
and the log shows the title's bank loaded and no bank or sound failure.

Environment: as game_smoke_test.py; DISPLAY (run under scripts/with-xvfb.sh)."""
import array
import math
import os
import shutil
import signal
import subprocess
import time
import unittest

import game_smoke_test

SINK = "halvaron_test"
MUSIC = "Music starting event:/TitleTheme"
# The sound layer's own line (in its call file) when the theme is mixed.
HEARD = "Event heard event:/TitleTheme"
# Seconds of the theme judged from then; the longest wait for it after the
# game starts the music (its stems decode meanwhile).
RECORDED = 3
LISTEN_LIMIT = 60


class TitleSound(game_smoke_test.GameSmoke):
    # The game's own start and stop are game_smoke_test's; only the sound here.
    test_testing_release_checks_its_assets_and_ends_cleanly = None
    test_run_sh_hands_sigterm_to_the_game_before_stopping_x = None

    def setUp(self):
        super().setUp()
        for tool in ("pulseaudio", "parec", "pactl"):
            self.assertIsNotNone(shutil.which(tool), tool + " is missing (scripts/install-deps.sh)")
        # A server of the test's own, found through its socket only: the
        # runtime folder keeps it apart from any other server on the machine.
        self.runtime = os.path.join(self.root, "pulse")
        os.mkdir(self.runtime, 0o700)
        socket = os.path.join(self.runtime, "native")
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.env["PULSE_RUNTIME_PATH"] = self.runtime
        self.env["PULSE_SERVER"] = "unix:" + socket
        self.env["PULSE_SINK"] = SINK
        self.calls_file = os.path.join(self.root, "sound-calls.txt")
        self.env["HALVARON_SOUND_CALLS"] = self.calls_file
        self.server_log = open(os.path.join(self.root, "pulse.log"), "w")
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "--system=false", "-L", "module-native-protocol-unix socket=" + socket,
             "-L", "module-null-sink sink_name=" + SINK + " rate=48000 channels=2",
             "-L", "module-always-sink"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=self.server_log, start_new_session=True)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            ready = subprocess.run(["pactl", "info"], env=self.env, capture_output=True, text=True)
            if ready.returncode == 0:
                break
            self.assertIsNone(self.server.poll(), "the sound server ended: " + self.server_log_text())
            time.sleep(0.2)
        self.assertEqual(ready.returncode, 0, "no sound server: " + ready.stderr)

    def tearDown(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        self.server_log.close()
        super().tearDown()

    def server_log_text(self):
        with open(os.path.join(self.root, "pulse.log"), errors="replace") as f:
            return f.read()

    def said(self):
        """What the game wrote to its log and, last, to its stderr (where the
        sound layer says why it cannot play), for a failure's message."""
        with open(os.path.join(self.root, "stderr.txt"), errors="replace") as f:
            stderr = f.read()
        return self.log() + "\n--- stderr (last 40 lines) ---\n" + "\n".join(stderr.splitlines()[-40:])

    def decode_seconds(self):
        """Seconds between the theme's start and its first mix, from the
        layer's clock in the call file: how long its stems took to decode."""
        times = {}
        with open(self.calls_file, errors="replace") as f:
            for line in f.read().splitlines():
                stamp, _, call = line.partition(" ")
                times.setdefault(call, float(stamp))
        return (times[HEARD] - times["EventInstance::start event:/TitleTheme"]) / 1000.0

    def heard(self):
        """Whether the sound layer has begun mixing the title's theme: its
        stems are decoded in the background after the game starts it, which
        on a loaded machine takes seconds."""
        try:
            with open(self.calls_file, errors="replace") as f:
                return any(line.endswith(" " + HEARD) for line in f.read().splitlines())
        except FileNotFoundError:
            return False

    def test_the_title_theme_reaches_the_sound_server(self):
        self.become_tester()
        # Only this run's lines count (the file is appended to).
        if os.path.exists(self.calls_file):
            os.remove(self.calls_file)
        before = self.log_stamp()
        with open(os.path.join(self.root, "stderr.txt"), "w") as stderr:
            game = subprocess.Popen([self.program], env=self.env, cwd=self.root,
                                    stdout=subprocess.DEVNULL, stderr=stderr)
        try:
            self.wait_for_launch(game, before=before)
            # The title's music has started before anything is recorded.
            deadline = time.monotonic() + 60
            while MUSIC not in self.log():
                self.assertLess(time.monotonic(), deadline, "the title's music never starts:\n" + self.said())
                self.assertIsNone(game.poll(), "the game ended:\n" + self.said())
                time.sleep(0.1)
            # Recording begins when the theme is mixed, not when the game
            # asked for it: a fixed moment heard only the decode's silence.
            deadline = time.monotonic() + LISTEN_LIMIT
            while not self.heard():
                self.assertLess(time.monotonic(), deadline, "the title's music is never mixed:\n" + self.said())
                self.assertIsNone(game.poll(), "the game ended:\n" + self.said())
                time.sleep(0.05)
            # Printed, not judged: the decode's time on this machine's load.
            print("title theme mixed %.2f s after it was started" % self.decode_seconds(), flush=True)
            # Three seconds of what the server mixes, as 16-bit stereo.
            recording = subprocess.run(
                ["timeout", str(RECORDED), "parec", "-d", SINK + ".monitor", "--format=s16le", "--rate=48000",
                 "--channels=2", "--raw"],
                env=self.env, capture_output=True)
            samples = array.array("h")
            samples.frombytes(recording.stdout[:len(recording.stdout) // 2 * 2])
        finally:
            game.send_signal(signal.SIGTERM)
            self.assertEqual(game.wait(timeout=60), 0, self.said())
        text = self.log()

        self.assertGreater(len(samples), 48000 * 2, "parec recorded less than a second")
        # Every half second is heard, not the whole on average: the menu's
        # one-shot opening sound comes about three seconds in and alone
        # lifted the average of a title whose music was silent.
        slice_ = 48000  # half a second of 16-bit stereo
        quietest = min(math.sqrt(sum(s * s for s in samples[i:i + slice_]) / slice_) / 32768.0
                       for i in range(0, len(samples) - slice_ + 1, slice_))
        self.assertGreater(quietest, 0.01, "the title screen is silent at the sound server:\n" + self.said())
        self.assertLess(max(abs(s) for s in samples), 32767, "the mix reaches full scale")
        self.assertIn("FMOD loaded 'Master.bank'", text)
        self.assertIn("FMOD loaded 'Title.bank' with 1 events", text)
        self.assertIn(MUSIC, text)
        for line in text.splitlines():
            self.assertNotRegex(line, r"(?i)(bank|sound|fmod|event).*(fail|error|refused|not found)", text)


if __name__ == "__main__":
    unittest.main()
