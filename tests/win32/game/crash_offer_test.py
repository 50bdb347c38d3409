#!/usr/bin/env python3
"""The crash-report offer of Halvaron.exe under Wine: a program linked as the
game is faults in the game root (HALVARON_CRASHER, writing through null), so
the log there ends without the clean-exit line; the next start of the game
asks "Send Report?" before its window opens. The box is answered through its
own buttons with the keyboard, as a player can. "No" sends nothing to the
loopback report service the settings name; "Yes" sends it the crash's log
and the save file, and no credential, since the service is not reached over
https. Exits 77 when Wine cannot run the programs here.

Environment: as tests/win32/game/wine_game.py says, and HALVARON_CRASHER."""
import base64
import http.server
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_game  # noqa: E402

CRASHER = os.environ.get("HALVARON_CRASHER", "")
CREDENTIAL = "cmVwb3J0ZXI6c2VjcmV0"
# Wine hands the process's exit code -1 on as this status.
EXIT_MINUS_ONE = 255
LAUNCHED = "GameScene creation took"


class ReportService(http.server.ThreadingHTTPServer):
    """A loopback web service that keeps every request it is sent."""

    def __init__(self):
        self.requests = []
        self.arrived = threading.Event()
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                service.requests.append((self.path, dict(self.headers), body))
                service.arrived.set()
                self.send_response(200)
                self.send_header("Content-Length", "2")
                self.end_headers()
                self.wfile.write(b"ok")

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)


class CrashOfferUnderWine(wine_game.WineGame):
    def setUp(self):
        self.service = ReportService()
        threading.Thread(target=self.service.serve_forever, daemon=True).start()
        # The save file keeps the service's address in base64.
        endpoint = base64.b64encode(b"http://127.0.0.1:%d/report" % self.service.server_address[1]).decode()
        self.settings = wine_game.SETTINGS + "\treportEndpoint  %s\n\treportCredential  %s\n" % (endpoint, CREDENTIAL)
        super().setUp()
        crash = subprocess.run([wine_game.WINE_RUN, CRASHER, "write-null"], cwd=self.root, capture_output=True,
                               text=True, errors="replace", timeout=180)
        self.assertEqual(EXIT_MINUS_ONE, crash.returncode, crash.stderr)
        self.assertIn("Dumping...", self.log(), "the crasher left no report in the game root")

    def tearDown(self):
        super().tearDown()
        self.service.shutdown()
        self.service.server_close()

    def answer(self, *keys):
        """Waits for the offer's box and presses its buttons' keys in it."""
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Send Report\\?$"],
                               env=self.env, capture_output=True, text=True, timeout=120, check=True)
        box = found.stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", box], env=self.env, check=True)
        for key in keys:
            time.sleep(0.5)
            subprocess.run(["xdotool", "key", "--window", box, key], env=self.env, check=True)

    def test_no_sends_nothing(self):
        self.launch()
        # Tab moves from "Yes" past "Yes, Always" to "No"; space presses it.
        self.answer("Tab", "Tab", "space")
        # Once answered the start goes on: an upload would have been said
        # in the log before the game scene was made.
        self.wait_for(LAUNCHED, 300)
        self.assertNotIn("Sending error report", self.log())
        self.win = self.window()
        self.close()
        self.assertEqual([], self.service.requests)

    def test_yes_sends_the_report_without_the_credential(self):
        self.launch()
        self.answer("space")
        self.wait_for("Sending error report...", 300)
        self.assertNotIn("Sending error report (always", self.log())
        self.assertTrue(self.service.arrived.wait(120), "the report service received nothing:\n" + self.log())
        self.wait_for(LAUNCHED, 300)
        self.win = self.window()
        self.close()
        self.assertEqual(1, len(self.service.requests), [r[:2] for r in self.service.requests])
        path, headers, body = self.service.requests[0]
        self.assertEqual("/report", path)
        self.assertNotIn("authorization", {name.lower() for name in headers}, headers)
        self.assertNotIn(CREDENTIAL.encode(), "".join(headers.values()).encode())
        # The crash's log and the save file travel as the form's parts.
        self.assertIn(b"EXCEPTION_ACCESS_VIOLATION at address 0x", body)
        self.assertIn(b"Invalid operation: write at address 0x0", body)
        self.assertIn(b"settings-windows", body)


if __name__ == "__main__":
    if not CRASHER:
        sys.exit("HALVARON_CRASHER is not set")
    wine_game.main()
