#!/usr/bin/env python3
"""The Windows crash handler under Wine: a cross-built program faults on
purpose (HALVARON_CRASHER, run through HALVARON_WINE_RUN) and what it leaves
behind is read: its exit status, the report in "Log.txt" and the community
library's minidump record. The trace's frame addresses are looked up in the
program file with the cross toolchain's addr2line (HALVARON_ADDR2LINE).
Exits 77 when Wine cannot run the program here."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CRASHER = os.environ.get("HALVARON_CRASHER", "")
ADDR2LINE = os.environ.get("HALVARON_ADDR2LINE", "")
WINE_RUN = os.environ.get("HALVARON_WINE_RUN", "")

# Wine hands the process's exit code -1 on as this status.
EXIT_MINUS_ONE = 255
MAX_FRAME_LINES = 22
PLACE = re.compile(r"\(([^()]*)\)$")


class Run:
    def __init__(self, kind, unavailable=None):
        self.folder = tempfile.mkdtemp(prefix="halvaron-crash-")
        proc = subprocess.run([WINE_RUN, CRASHER, kind] + ([unavailable] if unavailable else []), cwd=self.folder,
                              capture_output=True, text=True, errors="replace", timeout=180)
        self.status = proc.returncode
        self.stderr = proc.stderr
        self.log = self.read("Log.txt").split("\n")
        if self.log and self.log[-1] == "":
            self.log.pop()
        self.dumps = self.read("Minidumps.txt")
        shutil.rmtree(self.folder, ignore_errors=True)

    def read(self, name):
        try:
            with open(os.path.join(self.folder, name), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def report(self):
        """The lines from "Dumping..." on; fails when there is none."""
        if "Dumping..." not in self.log:
            raise AssertionError("no report in the log:\n%s\n%s" % ("\n".join(self.log), self.stderr))
        at = self.log.index("Dumping...")
        assert self.log[at - 1] == "", "an empty line before the report"
        return self.log[at + 1:]


def frame(line):
    """Number, name and place of one frame line; None for another line."""
    match = PLACE.search(line)
    if not match or not line[:7].strip().isdigit():
        return None
    return int(line[:7]), line[7:match.start()].rstrip(), match.group(1)


def address_of(place):
    """The frame's address when the line shows one (no line information)."""
    return int(place, 16) if re.fullmatch(r"(0x)?[0-9a-fA-F]+", place) else None


def function_at(address, program=None):
    out = subprocess.run([ADDR2LINE, "-f", "-C", "-e", program or CRASHER, "0x%x" % address],
                         capture_output=True, text=True, check=True).stdout
    return out.split("\n")[0]


def frames_of(test, lines):
    """The frames of a trace from its "Stacktrace:" line on, checked by the
    test case: at most 22, numbered in order, in their columns."""
    test.assertEqual("Stacktrace:", lines[0], lines)
    frames = [frame(line) for line in lines[1:]]
    test.assertNotIn(None, frames, lines)
    test.assertGreaterEqual(len(frames), 1, lines)
    test.assertLessEqual(len(frames), MAX_FRAME_LINES, lines)
    numbers = [f[0] for f in frames]
    test.assertEqual(sorted(numbers), numbers, lines)
    for f, line in zip(frames, lines[1:]):
        # The number in 7 columns, the name padded to 37.
        test.assertEqual("(", line[7 + max(37, len(f[1]))], line)
    return frames


class CrashReportUnderWine(unittest.TestCase):
    def frames_of(self, lines):
        return frames_of(self, lines)

    def check_minidump(self, run, code):
        self.assertEqual("minidump\t0x%08x\t0\t1\tHalvaron minidump:\\n\n" % code, run.dumps)

    def test_faults_in_our_own_code(self):
        cases = [
            ("write-null", 0xC0000005, "EXCEPTION_ACCESS_VIOLATION",
             "Invalid operation: write at address 0x0", "writeThroughNull"),
            ("read-null", 0xC0000005, "EXCEPTION_ACCESS_VIOLATION",
             "Invalid operation: read at address 0x0", "readOfNull"),
            ("divide-zero", 0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO", None, "divideByZero"),
        ]
        for kind, code, name, operation, function in cases:
            with self.subTest(kind=kind):
                run = Run(kind)
                self.assertEqual(EXIT_MINUS_ONE, run.status, run.stderr)
                lines = run.report()
                match = re.fullmatch(name + r" at address 0x([0-9a-f]+)", lines[0])
                self.assertTrue(match, lines)
                faulted = int(match.group(1), 16)
                description = [operation, ""] if operation else [""]
                self.assertEqual(description, lines[1:1 + len(description)], lines)
                frames = self.frames_of(lines[1 + len(description):])
                self.assertEqual([0, 1], [frames[0][0], frames[1][0]], lines)
                self.assertEqual(frames[0][1:], frames[1][1:], "lines 0 and 1 are one place")
                addresses = [address_of(f[2]) for f in frames]
                self.assertEqual(faulted, addresses[0], lines)
                # Inner frames first: the faulting function, its caller, main.
                functions = [function_at(a) for a in addresses if a is not None]
                self.assertEqual([function, function, "fault", "main"], functions[:4], lines)
                self.check_minidump(run, code)

    def test_a_raised_exception_ends_the_trace_at_raise_exception(self):
        # The overflow's code takes the handler's way for an overflow: the
        # report comes from a thread of its own. The in-page error's record
        # holds a read at 0x5000 that failed with STATUS_DEVICE_DATA_ERROR.
        cases = [("raise", 0xE0001234, "UNKNOWN EXCEPTION", []),
                 ("raise-in-page", 0xC0000006, "EXCEPTION_IN_PAGE_ERROR",
                  ["Invalid operation: read at address 0x5000",
                   "Underlying NTSTATUS code that resulted in the exception -1073741668"]),
                 ("raise-overflow", 0xC00000FD, "EXCEPTION_STACK_OVERFLOW", [])]
        for kind, code, name, description in cases:
            with self.subTest(kind=kind):
                run = Run(kind)
                self.assertEqual(EXIT_MINUS_ONE, run.status, run.stderr)
                lines = run.report()
                self.assertRegex(lines[0], r"^%s at address 0x[0-9a-f]+$" % name)
                self.assertEqual(description + [""], lines[1:2 + len(description)], lines)
                frames = self.frames_of(lines[2 + len(description):])
                self.assertEqual("RaiseException", frames[-1][1], lines)
                self.check_minidump(run, code)

    def test_without_the_symbol_handler_modules_or_headers_the_description_alone(self):
        for step in ("symbol-handler", "module-list", "image-headers"):
            with self.subTest(step=step):
                run = Run("write-null", step)
                self.assertEqual(EXIT_MINUS_ONE, run.status, run.stderr)
                lines = run.report()
                self.assertEqual(3, len(lines), lines)
                self.assertRegex(lines[0], r"^EXCEPTION_ACCESS_VIOLATION at address 0x[0-9a-f]+$")
                self.assertEqual(["Invalid operation: write at address 0x0", ""], lines[1:], lines)
                self.check_minidump(run, 0xC0000005)

    def test_a_fault_before_the_log_opens_still_asks_for_the_minidump(self):
        run = Run("before-log")
        self.assertEqual(EXIT_MINUS_ONE, run.status, run.stderr)
        self.assertEqual([], run.log)
        self.check_minidump(run, 0xC0000005)

    def test_a_clean_run_leaves_no_report(self):
        run = Run("none")
        self.assertEqual(0, run.status, run.stderr)
        self.assertEqual(["Crasher: none"], run.log)
        self.assertEqual("", run.dumps)

    def test_stack_overflow(self):
        # The report comes from a thread of its own, over the exhausted
        # stack's frames: the recursion fills the whole trace.
        run = Run("recurse")
        self.assertEqual(EXIT_MINUS_ONE, run.status, run.stderr)
        lines = run.report()
        match = re.fullmatch(r"EXCEPTION_STACK_OVERFLOW at address 0x([0-9a-f]+)", lines[0])
        self.assertTrue(match, lines)
        self.assertEqual("", lines[1])
        frames = self.frames_of(lines[2:])
        self.assertEqual(MAX_FRAME_LINES, len(frames), lines)
        self.assertEqual(frames[0][1:], frames[1][1:], "lines 0 and 1 are one place")
        self.assertEqual(int(match.group(1), 16), address_of(frames[0][2]), lines)
        functions = {function_at(address_of(f[2])) for f in frames}
        self.assertEqual({"recurse"}, functions, lines)
        self.check_minidump(run, 0xC00000FD)

if __name__ == "__main__":
    for name, value in (("HALVARON_CRASHER", CRASHER), ("HALVARON_ADDR2LINE", ADDR2LINE),
                        ("HALVARON_WINE_RUN", WINE_RUN)):
        if not value:
            sys.exit("%s is not set" % name)
    # One Wine prefix for all the runs when the caller made none.
    own_prefix = None
    if not os.environ.get("WINEPREFIX"):
        own_prefix = tempfile.mkdtemp(prefix="halvaron-wine-")
        os.environ["WINEPREFIX"] = own_prefix
    try:
        probe_folder = tempfile.mkdtemp(prefix="halvaron-crash-")
        probe = subprocess.run([WINE_RUN, CRASHER, "none"], capture_output=True, text=True,
                               cwd=probe_folder, timeout=300)
        shutil.rmtree(probe_folder, ignore_errors=True)
        if probe.returncode == 77:
            print(probe.stderr.strip())
            sys.exit(77)
        unittest.main()
    finally:
        if own_prefix:
            shutil.rmtree(own_prefix, ignore_errors=True)
