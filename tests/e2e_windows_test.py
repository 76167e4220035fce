"""End-to-end tests of what only the Windows build does, run under Wine: the
printer device "PRN" opened by name, the console switch on a pipe,
control-C at a prompt, and the console's mode given back (under a terminal).

The Wine prefix maps "PRN" through $WINEPREFIX/dosdevices/prn, a symbolic link
that reaches a file only if that file exists.

Run from tests/ with the Windows build:
  MORV_RUNNER=wine MORV_BINARY=../build-win64/morvandelquistor.exe \\
  WINEPREFIX=... python3 -m unittest -v e2e_windows_test
"""

import os
import signal
import subprocess
import unittest
import xml.etree.ElementTree

import pexpect

import e2e_support as e
from e2e_support import PRN_NOT_FOUND, answers, report_line


@unittest.skipUnless(e.WINDOWS, "the Windows build's own behaviour")
class PrinterDeviceTest(e.E2ECase):

    def setUp(self):
        super().setUp()
        self.link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "prn")
        self.remove_link()
        self.addCleanup(self.remove_link)

    def remove_link(self):
        if os.path.lexists(self.link):
            os.remove(self.link)

    def link_to(self, target):
        os.symlink(target, self.link)

    def test_no_printer_device(self):
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=e.base_env(QUA_PRINTER=None))
        self.assertRun(result, self.screen().questions().bytes(),
                       e.system_line("file not found") + PRN_NOT_FOUND, e.STATUS_NOT_FOUND)

    def test_a_link_to_a_missing_file_is_no_printer(self):
        self.link_to(self.tmp.join("missing"))
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=e.base_env(QUA_PRINTER=None))
        self.assertRun(result, self.screen().questions().bytes(),
                       e.system_line("file not found") + PRN_NOT_FOUND, e.STATUS_NOT_FOUND)
        self.assertFalse(os.path.exists(self.tmp.join("missing")))

    def test_tables_printed_on_the_device_follow_one_another(self):
        paper = self.tmp.join("paper")
        with open(paper, "wb"):
            pass
        self.link_to(paper)
        result = e.run(answers("1", "0", "1", "3", "", "1", "1", "20", "30", "2", "", "2"),
                       env=e.base_env(QUA_PRINTER=None))
        self.assertRun(result, self.screen().printer_cycle().printer_cycle().bytes())
        self.assertEqual(self.read(paper), e.table_bytes(0, 1, 3, self.notices)
                         + e.table_bytes(20, 30, 2, self.notices))


@unittest.skipUnless(e.WINDOWS, "the Windows build's own behaviour")
class ConsoleTest(e.E2ECase):

    def test_unicode_switch_leaves_a_pipe_in_shift_jis(self):
        # Only a console is written in UTF-16; files and pipes get the bytes.
        for value in ("yes", "no"):
            with self.subTest(value):
                result = e.run(answers("2", "0", "100", "2", "2"),
                               env=e.base_env(QUA_CONSOLE_UTF8=value))
                self.assertRun(result, self.screen().screen_cycle(0, 100, 2).bytes())

    def test_control_c_while_a_prompt_waits(self):
        # SIGINT reaches a Wine process as the console's control-C event. The
        # main thread waits for the lower bound; the report follows the
        # prompt, and the run ends with status 0.
        proc = subprocess.Popen(e.command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=e.base_env())
        self.addCleanup(proc.kill)
        proc.stdin.write(answers("2"))
        proc.stdin.flush()
        expected = self.screen().banner().destination().lower().bytes()
        self.assertEqual(e.read_until(proc.stdout, expected, timeout=30), expected)
        # The keyboard stays open, as a console's does: the answer never comes.
        os.kill(proc.pid, signal.SIGINT)
        self.assertEqual(proc.wait(timeout=30), 0)
        proc.stdin.close()
        self.assertEqual(proc.stdout.read(), b"")
        self.assertEqual(proc.stderr.read(), e.CONTROL_C + b"\r\n")


@unittest.skipUnless(e.WINDOWS, "the Windows build's own behaviour")
class UnderATerminalTest(e.E2ECase):
    """Wine gives a program started on a terminal a console of its own."""

    def test_the_console_is_left_as_it_was_found(self):
        # The unit test of the console's mode, which needs a console; its
        # outcome is read from GoogleTest's report (the console's own output
        # is drawn with cursor movements).
        unit_tests = os.path.join(os.path.dirname(e.BINARY), "unit_tests.exe")
        report = self.tmp.join("report.xml")
        child = pexpect.spawn(e.RUNNER[0], [*e.RUNNER[1:], unit_tests,
                                            "--gtest_filter=Win32ConsoleTest.*",
                                            "--gtest_output=xml:" + e.full_path(report)],
                              env=dict(os.environ), timeout=120)
        child.expect(pexpect.EOF)
        child.close()
        self.assertEqual(child.exitstatus, 0)
        cases = xml.etree.ElementTree.parse(report).getroot().findall(".//testcase")
        self.assertEqual([(case.get("name"), case.get("result"), [child.tag for child in case])
                          for case in cases],
                         [("TheConsoleIsLeftAsItWasFound", "completed", [])])

if __name__ == "__main__":
    unittest.main()
