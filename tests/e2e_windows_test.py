"""End-to-end tests of what only the Windows build does, run under Wine: the
default printer, drawn through GDI; the printer device "PRN" opened by name;
the console switch on a pipe, control-C at a prompt, and the console's mode
given back (under a terminal).

Wine prints to the default destination of the CUPS scheduler that CUPS_SERVER
names: here a private scheduler (e2e_cups_test.py) with a PDF printer, whose
PDFs poppler reads. The Wine prefix maps "PRN" through
$WINEPREFIX/dosdevices/prn, a symbolic link that reaches a file only if that
file exists.

Run from tests/ with the Windows build:
  MORV_RUNNER=wine MORV_BINARY=../build-win64/morvandelquistor.exe \\
  WINEPREFIX=... python3 -m unittest -v e2e_windows_test
"""

import html
import os
import re
import signal
import subprocess
import time
import unittest
import xml.etree.ElementTree

import pexpect

import e2e_cups_test as cups
import e2e_support as e
from e2e_support import PRN_NOT_FOUND, answers, report_line

NO_DEFAULT_PRINTER = report_line("No default printer: choose one in the printer settings of "
                                 "Windows, or name the printer device or a file in QUA_PRINTER.")



def pages_of(table):
    """The pages that a table's bytes make, each a list of lines from the top
    (LF ends a line, FF a page), each line its words with the column each
    starts in; none after the last page eject."""
    pages = []
    for page in table.split(b"\x0c")[:-1]:
        pages.append([[(m.start(), m.group().decode("ascii"))
                       for m in re.finditer(rb"[^ \r]+", line)]
                      for line in page.split(b"\n")])
    return pages


@unittest.skipUnless(e.WINDOWS, "the Windows build's own behaviour")
class DefaultPrinterTest(cups.PdfPrinterCase):
    """With QUA_PRINTER unset, each table is one job on the default printer,
    drawn by the program: each page of the table one sheet, each line of the
    page one printed line where the page has it, its columns in a fixed
    pitch, and the job titled after the table."""

    def print_run(self, stdin):
        return e.run(stdin, env=self.scheduler.env(), timeout=120)

    def sheets_of(self, pdf):
        """The lines of each sheet from the top: a line is the words at one
        height (its top), from the left, each with its left edge."""
        sheets = []
        listing = self.poppler("pdftotext", "-bbox", pdf, "-")
        for page in listing.split("<page ")[1:]:
            lines = {}
            for x, y, word in re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)<',
                                         page):
                # The PostScript glyph "hyphen" reads back as a soft hyphen.
                word = html.unescape(word).replace("\u00ad", "-")
                lines.setdefault(round(float(y), 1), []).append((float(x), word))
            sheets.append(sorted((y, sorted(words)) for y, words in lines.items()))
        return sheets

    def assertEvenlySpaced(self, placed):
        """Each (index, position) at first + (index - first index) * step."""
        (i0, p0), (i1, p1) = min(placed), max(placed)
        if i1 == i0:
            return
        step = (p1 - p0) / (i1 - i0)
        for index, position in placed:
            self.assertAlmostEqual(position, p0 + (index - i0) * step, delta=step / 4)

    def assertSheetsArePages(self, sheets, pages):
        self.assertEqual(len(sheets), len(pages))
        for number, (sheet, page) in enumerate(zip(sheets, pages), 1):
            with self.subTest(sheet=number):
                lines = [(index, line) for index, line in enumerate(page) if line]
                self.assertEqual([[word for _, word in words] for _, words in sheet],
                                 [[word for _, word in line] for _, line in lines])
                # Each line where the page has it, blank lines included; each
                # word in its column, one pitch for every character.
                self.assertEvenlySpaced([(index, y) for (index, _), (y, _) in zip(lines, sheet)])
                self.assertEvenlySpaced([(column, x) for (_, line), (_, words) in zip(lines, sheet)
                                         for (column, _), (x, _) in zip(line, words)])

    def test_each_page_is_one_sheet(self):
        tables = [("0", "100", "2", "0 to 100 deg C, pitch 1.0"),
                  ("-10.5", "120", "2", "-10 to 120 deg C, pitch 1.0"),
                  ("0", "199", "1", "0 to 199 deg C, pitch 0.1")]

        def check(tmin, tmax, pitch, pdf, pages, job):
            table = e.table_bytes(float(tmin), float(tmax), int(pitch), self.notices)
            self.assertSheetsArePages(self.sheets_of(pdf), pages_of(table))

        # The job goes to the default printer, whatever the queue's name.
        self.each_printed_table(tables, lambda stdin, queue: self.print_run(stdin), check,
                                default=True)

    def test_two_tables_are_two_jobs(self):
        queue, device = self.new_pdf_queue("A4", default=True)
        result = self.print_run(cups.TWO_TABLES)
        self.assertRun(result, self.screen().printer_cycle().printer_cycle().bytes())
        jobs = self.scheduler.job_ids(queue, "all")
        self.assertEqual(len(jobs), 2, jobs)
        self.wait_completed(queue, jobs, timeout=60)
        # The file: device keeps the second job's PDF.
        self.assertSheetsArePages(self.sheets_of(self.pdf_at(device)),
                                  pages_of(e.table_bytes(20, 30, 2, self.notices)))

    def test_no_default_printer(self):
        # The tests' own environment names a scheduler that is not there. The
        # line before the report says so, in words.
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=e.base_env())
        self.assertRun(result, self.screen().questions().bytes(),
                       NO_DEFAULT_PRINTER + PRN_NOT_FOUND, e.STATUS_NOT_FOUND)

    def test_a_job_the_printer_refuses_ends_the_run_with_its_report(self):
        # Wine asks the queue when the job starts or when it ends: a refusal
        # at the start is the open's report for the printer, before the
        # paper prompt; at the end it is report 28, after the table.
        queue, device = self.new_pdf_queue("A4", default=True)
        self.scheduler.checked("cupsreject", queue)
        self.addCleanup(self.scheduler.checked, "cupsaccept", queue)
        result = self.print_run(cups.ONE_TABLE)
        if result.stdout == self.screen().questions().bytes():
            match = re.fullmatch(rb"quavex: [^\r\n]+\r\n"
                                 rb"quavex: severe \((\d+)\): [^\r\n]+, unit 9, file PRN\r\n",
                                 result.stderr)
            self.assertIsNotNone(match, result.stderr)
            self.assertEqual(result.status, int(match.group(1)) & 0xFF)
        else:
            self.assertEqual(result.stdout, self.screen().questions().paper().bytes())
            self.assertRegex(result.stderr, rb"^quavex: [^\r\n]+\r\n"
                             + re.escape(cups.CLOSE_ERROR_REPORT) + rb"$")
            self.assertEqual(result.status, e.STATUS_CLOSE_ERROR)
        self.assertEqual(self.scheduler.job_ids(queue, "all"), [])

    def test_control_c_abandons_the_job(self):
        queue, device = self.new_pdf_queue("A4", default=True)
        proc = subprocess.Popen(e.command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.scheduler.env())
        self.addCleanup(proc.kill)
        proc.stdin.write(answers("1", *e.LONG_TABLE, ""))
        proc.stdin.flush()
        expected = self.screen().questions().paper().bytes()
        self.assertEqual(e.read_until(proc.stdout, expected, timeout=30), expected)
        time.sleep(2)  # sheets of the table drawn
        os.kill(proc.pid, signal.SIGINT)
        out, err = proc.communicate(timeout=30)
        self.assertEqual((out, err, proc.returncode), (b"", e.CONTROL_C + b"\r\n", 0))
        # Half a table is no print: the job never reaches the queue.
        time.sleep(2)
        self.assertEqual(self.scheduler.job_ids(queue, "all"), [])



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
        for setting in ("PRN", "prn", " Prn "):
            with self.subTest(setting=setting):
                result = e.run(answers("1", "0", "1", "3", "", "2"),
                               env=e.base_env(QUA_PRINTER=setting))
                self.assertRun(result, self.screen().questions().bytes(),
                               e.system_line("file not found") + PRN_NOT_FOUND,
                               e.STATUS_NOT_FOUND)

    def test_a_link_to_a_missing_file_is_no_printer(self):
        self.link_to(self.tmp.join("missing"))
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=e.base_env(QUA_PRINTER="PRN"))
        self.assertRun(result, self.screen().questions().bytes(),
                       e.system_line("file not found") + PRN_NOT_FOUND, e.STATUS_NOT_FOUND)
        self.assertFalse(os.path.exists(self.tmp.join("missing")))

    def test_a_printer_device_that_opens_is_the_printer(self):
        # QUA_PRINTER unset: PRN where it opens (a port, or one mapped to a
        # network printer), before the default printer; where it does not
        # open, the default printer, here none.
        cycle = answers("1", "0", "1", "3", "", "2")
        result = e.run(cycle, env=e.base_env())
        self.assertRun(result, self.screen().questions().bytes(),
                       NO_DEFAULT_PRINTER + PRN_NOT_FOUND, e.STATUS_NOT_FOUND)
        paper = self.tmp.join("paper")
        with open(paper, "wb"):
            pass
        self.link_to(paper)
        result = e.run(cycle, env=e.base_env())
        self.assertRun(result, self.screen().printer_cycle().bytes())
        self.assertEqual(self.read(paper), e.table_bytes(0, 1, 3, self.notices))

    def test_tables_printed_on_the_device_follow_one_another(self):
        paper = self.tmp.join("paper")
        with open(paper, "wb"):
            pass
        self.link_to(paper)
        result = e.run(answers("1", "0", "1", "3", "", "1", "1", "20", "30", "2", "", "2"),
                       env=e.base_env(QUA_PRINTER="prn"))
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
