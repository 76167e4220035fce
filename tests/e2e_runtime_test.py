"""End-to-end tests of the run-time frame with the
real executable: the printer device and its failures, failed writes on the
standard output, and the stream variables QUAV0, QUAV5 and QUAV6.

Run from tests/: python3 -m unittest -v e2e_runtime_test
"""

import os
import shutil
import subprocess
import time
import unittest

import e2e_support as e
from e2e_support import EOF_REPORT, ENOENT_LINE, PRN_NOT_FOUND, answers, report_line


class PrinterDeviceTest(e.E2ECase):

    def test_missing_printer_directory(self):
        env = e.base_env(QUA_PRINTER="/nonexistent/dir/prn")
        result = e.run(answers("1", "0", "100", "2", "", "2"), env=env)
        self.assertRun(result, self.screen().questions().bytes(),
                       e.system_line("path not found") + PRN_NOT_FOUND, e.STATUS_NOT_FOUND)

    @e.posix_only("the spooler's lp stands for the printer on Linux only")
    @e.commands_natively()
    def test_no_lp_on_path(self):
        # QUA_PRINTER unset: the spooler's `lp`, which an empty PATH cannot find.
        empty = self.tmp.join("empty-bin")
        os.mkdir(empty)
        env = e.base_env(QUA_PRINTER=None, PATH=empty)
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=env)
        self.assertRun(result, self.screen().questions().bytes(),
                       ENOENT_LINE + PRN_NOT_FOUND, e.STATUS_NOT_FOUND)

    @e.posix_only("the spooler's lp stands for the printer on Linux only")
    @e.commands_natively()
    def test_empty_setting_is_lp_too(self):
        empty = self.tmp.join("empty-bin")
        os.mkdir(empty)
        env = e.base_env(QUA_PRINTER="", PATH=empty)
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=env)
        self.assertRun(result, self.screen().questions().bytes(),
                       ENOENT_LINE + PRN_NOT_FOUND, e.STATUS_NOT_FOUND)

    @e.commands_natively()
    def test_printer_command_not_found(self):
        env = e.base_env(QUA_PRINTER="|/nonexistent/printer-command -x")
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=env)
        self.assertRun(result, self.screen().questions().bytes(),
                       ENOENT_LINE + PRN_NOT_FOUND, e.STATUS_NOT_FOUND)

    @e.posix_only("an immutable file (chattr +i) is a Linux file system's")
    def test_printer_file_refused_for_writing_is_read_only(self):
        # An immutable file refuses writing even to root (EPERM): the open is
        # retried for reading only, and the first write is report 47.
        printer = self.tmp.join("immutable")
        open(printer, "wb").close()
        chattr = shutil.which("chattr")
        if chattr is None or subprocess.run([chattr, "+i", printer],
                                            capture_output=True).returncode != 0:
            self.skipTest("no immutable files here (chattr +i)")
        self.addCleanup(subprocess.run, [chattr, "-i", printer], capture_output=True)
        env = e.base_env(QUA_PRINTER=printer)
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=env)
        self.assertRun(result, self.screen().questions().paper().bytes(),
                       report_line("severe (47): write to READONLY file, unit 9, file PRN"),
                       0xC000002F & 0xFF)
        self.assertEqual(self.read(printer), b"")

    @e.posix_only("the spooler's lp stands for the printer on Linux only")
    def test_lp_on_path_receives_each_table_as_one_job(self):
        # A stand-in `lp` that files every job it is given, with its arguments.
        jobs = self.tmp.join("jobs")
        os.mkdir(jobs)
        env = self.stand_in_lp(f'job="$(mktemp {jobs}/job.XXXXXX)"\n'
                               'printf "%s\\n" "$@" > "$job.args"\nexec cat > "$job"')
        result = e.run(answers("1", "0", "1", "3", "", "1", "1", "20", "30", "2", "", "2"),
                       env=env)
        self.assertRun(result, self.screen().printer_cycle().printer_cycle().bytes())
        names = [name for name in os.listdir(jobs) if not name.endswith(".args")]
        jobs_read = sorted((self.read(os.path.join(jobs, name)),
                            self.read(os.path.join(jobs, name + ".args")).decode())
                           for name in names)
        expected = sorted(
            (e.spooled_job(e.table_bytes(tmin, tmax, pitch, self.notices)),
             f"-s\n-o\ncpi=11\n-t\nmorvandelquistor {tmin} to {tmax} deg C, pitch {step}\n")
            for tmin, tmax, pitch, step in ((0, 1, 3, "10.0"), (20, 30, 2, "1.0")))
        self.assertEqual(jobs_read, expected)

    @e.commands_natively()
    def test_command_printer_receives_the_table(self):
        out = self.tmp.join("printed")
        env = e.base_env(QUA_PRINTER=f"|{e.PRINTER_STAND_IN} {out}")
        result = e.run(answers("1", "0", "100", "2", "", "2"), env=env)
        self.assertRun(result, self.screen().printer_cycle().bytes())
        self.assertEqual(self.read(out), e.table_bytes(0, 100, 2, self.notices))

    @e.commands_natively()
    def test_command_printer_gets_the_table_and_speaks_on_our_standard_error(self):
        # On Windows the command is started without the console, its
        # standard handles given: the table still reaches it, and its
        # messages still reach our standard error.
        out = self.tmp.join("printed")
        env = e.base_env(QUA_PRINTER=f"|{e.PRINTER_STAND_IN} {out} --say printed")
        result = e.run(answers("1", "0", "100", "2", "", "2"), env=env)
        self.assertRun(result, self.screen().printer_cycle().bytes(), b"printed\n")
        self.assertEqual(self.read(out), e.table_bytes(0, 100, 2, self.notices))

    @e.commands_natively()
    def test_cat_as_printer_writes_the_table_before_the_end_menu(self):
        # The command's output goes where ours goes; the close waits for it.
        env = e.base_env(QUA_PRINTER=f"|{e.PRINTER_STAND_IN} --echo")
        result = e.run(answers("1", "0", "100", "2", "", "2"), env=env)
        expected = (self.screen().questions().paper()
                    .raw(e.table_bytes(0, 100, 2, self.notices)).end_menu().bytes())
        self.assertRun(result, expected)

    @e.commands_natively()
    def test_printer_command_failing_is_a_close_error(self):
        env = e.base_env(QUA_PRINTER=f"|{e.PRINTER_STAND_IN} --exit 3")
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=env)
        self.assertRun(result, self.screen().questions().paper().bytes(),
                       report_line('severe (28): CLOSE error, unit 9, file "Unknown"'),
                       e.STATUS_CLOSE_ERROR)

    @e.commands_natively()
    def test_nothing_printed_before_the_paper_line(self):
        out = self.tmp.join("printed")
        env = e.base_env(QUA_PRINTER=f"|{e.PRINTER_STAND_IN} {out}")
        with subprocess.Popen(e.command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env) as proc:
            proc.stdin.write(answers("1", "0", "1", "3"))
            proc.stdin.flush()
            expected = self.screen().questions().paper().bytes()
            seen = e.read_until(proc.stdout, expected, timeout=20)
            self.assertEqual(seen, expected)
            time.sleep(0.3)
            self.assertFalse(os.path.exists(out) and os.path.getsize(out) > 0)
            out_rest, err = proc.communicate(answers("", "2"), timeout=30)
        self.assertEqual(out_rest, self.screen().end_menu().bytes())
        self.assertEqual(err, b"")
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.read(out), e.table_bytes(0, 1, 3, self.notices))


class FailedWriteTest(e.E2ECase):

    def test_standard_output_on_dev_full(self):
        with open("/dev/full", "wb") as full:
            result = e.run(answers("2", "0", "1", "3", "2"), stdout=full)
        self.assertEqual(result.stderr,
                         e.system_line("disk full")
                         + report_line("severe (38): error during write, unit 6, file CONOUT$"))
        self.assertEqual(result.status, e.STATUS_WRITE_ERROR)

    def test_reader_gone_during_the_dialogue(self):
        # The prompt is read, the reader goes away, the answer comes: the next
        # write (the empty line before the lower bound) fails with EPIPE.
        with subprocess.Popen(e.command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=e.base_env()) as proc:
            expected = self.screen().banner().destination().bytes()
            self.assertEqual(e.read_until(proc.stdout, expected, timeout=20), expected)
            proc.stdout.close()
            _, err = proc.communicate(answers("2", "0", "1", "3", "2"), timeout=30)
        self.assertEqual(err, e.system_line("broken pipe")
                         + report_line("severe (38): error during write, unit 6, file CONOUT$"))
        self.assertEqual(proc.returncode, e.STATUS_WRITE_ERROR)

    def test_reader_quits_early_during_a_long_table(self):
        # Like `| head -c 100` once the table has begun: the write of a table
        # record on channel 0 fails with EPIPE, the process is not killed by
        # SIGPIPE. The console's line state is owed (the last table record
        # ended with CR), so ReportFailure first tries the LF that settles it,
        # which fails as the record did: the system's line once, then report
        # 38 for unit 0 "CON". That LF attempt leaves the line state Fresh, so
        # the closing of the run owes nothing and the status is that of
        # report 38.
        with subprocess.Popen(e.command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=e.base_env()) as proc:
            proc.stdin.write(answers("2", "0", "99999", "1", "2"))
            proc.stdin.flush()
            start = self.screen().questions().erase().bytes() + b" " * 21 + e.HEADER_TITLE
            self.assertEqual(e.read_until(proc.stdout, start, timeout=20), start)
            proc.stdout.read(100)
            proc.stdout.close()
            _, err = proc.communicate(timeout=60)
        self.assertNotEqual(proc.returncode, -13, "killed by SIGPIPE")
        self.assertIn(report_line("severe (38): error during write, unit 0, file CON"), err)
        broken_pipe = e.system_line("broken pipe")
        self.assertTrue(err.startswith(broken_pipe), err)
        self.assertEqual(err, broken_pipe
                         + report_line("severe (38): error during write, unit 0, file CON"))
        self.assertEqual(proc.returncode, e.STATUS_WRITE_ERROR)


class StreamVariablesTest(e.E2ECase):

    def test_quav0_takes_the_reports(self):
        log = self.tmp.join("reports.log")
        with open(log, "wb") as f:
            f.write(b"before\n")
        result = e.run(b"", env=e.base_env(QUAV0=log))
        self.assertRun(result, self.screen().banner().destination().bytes(), b"", e.STATUS_EOF)
        self.assertEqual(self.read(log), b"before\n" + EOF_REPORT)

    def test_quav0_with_a_failed_open_takes_both_lines(self):
        log = self.tmp.join("reports.log")
        env = e.base_env(QUAV0=log, QUA_PRINTER="/nonexistent/dir/prn")
        result = e.run(answers("1", "0", "1", "3", ""), env=env)
        self.assertRun(result, self.screen().questions().bytes(), b"", e.STATUS_NOT_FOUND)
        self.assertEqual(self.read(log), e.system_line("path not found") + PRN_NOT_FOUND)

    def test_quav5_file_answers_the_dialogue(self):
        path = self.tmp.join("answers.txt")
        with open(path, "wb") as f:
            f.write(answers("2", "0", "100", "2", "2"))
        result = e.run(subprocess.DEVNULL, env=e.base_env(QUAV5=path))
        self.assertRun(result, self.screen().screen_cycle(0, 100, 2).bytes())

    def test_quav6_file_takes_the_dialogue(self):
        # Relative name, blanks around it: a full path against the current
        # directory. Channel 0 ("CON") still writes the table to the standard
        # output, on a link of its own.
        result = e.run(answers("2", "0", "100", "2", "2"),
                       env=e.base_env(QUAV6="  dialogue.txt "), cwd=self.tmp.path)
        self.assertRun(result, e.table_bytes(0, 100, 2, self.notices))
        expected = self.screen().questions().erase().end_menu().bytes()
        self.assertEqual(self.read(self.tmp.join("dialogue.txt")), expected)

    def test_quav6_with_printer_leaves_standard_output_empty(self):
        printer = self.tmp.join("printer")
        dialogue = self.tmp.join("dialogue.txt")
        result = e.run(answers("1", "0", "1", "3", "", "2"),
                       env=e.base_env(QUAV6=dialogue, QUA_PRINTER=printer))
        self.assertRun(result, b"")
        self.assertEqual(self.read(dialogue), self.screen().printer_cycle().bytes())
        self.assertEqual(self.read(printer), e.table_bytes(0, 1, 3, self.notices))


if __name__ == "__main__":
    unittest.main()
