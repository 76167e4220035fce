"""End-to-end tests of the run-time frame's fault paths with the real
executable: an interruption in the middle of a table, standard streams closed
at the start, two channels naming one file, piped answers arriving in pieces,
a line that never ends, a read error's system text, the spooler's chatter and
a processor fault while a printer command is running.

Run from tests/: python3 -m unittest -v e2e_fault_paths_test
"""

import os
import select
import signal
import subprocess
import time
import unittest

import e2e_support as e
from e2e_support import CONTROL_C, answers, report_line

CONTROL_C_LINE = CONTROL_C + b"\r\n"
LONG_TABLE = ("0", "999999", "1")  # 1,000,000 rows at pitch 0.1


class PipeReader:
    """Collects what a pipe delivers; every wait is bounded."""

    def __init__(self, stream):
        self.fd = stream.fileno()
        self.data = bytearray()
        self.ended = False

    def _read_once(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], max(0.0, timeout))
        if ready:
            chunk = os.read(self.fd, 1 << 16)
            if chunk:
                self.data += chunk
            else:
                self.ended = True

    def until(self, marker, timeout):
        """Reads until `marker` has arrived; False if it did not in time."""
        deadline = time.monotonic() + timeout
        while marker not in self.data:
            if self.ended or time.monotonic() >= deadline:
                return False
            self._read_once(deadline - time.monotonic())
        return True

    def during(self, seconds):
        """Reads whatever arrives for `seconds`."""
        deadline = time.monotonic() + seconds
        while not self.ended and time.monotonic() < deadline:
            self._read_once(deadline - time.monotonic())

    def to_end(self, timeout):
        """Reads until the writers have gone; False if they did not in time."""
        deadline = time.monotonic() + timeout
        while not self.ended and time.monotonic() < deadline:
            self._read_once(deadline - time.monotonic())
        return self.ended


def without(*closed):
    """The command line that starts the program with standard streams closed
    (e.g. "2>&-"), as a parent that closed them would."""
    return ["sh", "-c", "".join(f"exec {redirection}; " for redirection in closed)
            + 'exec "$0" "$@"', *e.command()]


class FaultCase(e.E2ECase):
    def start(self, env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE):
        """Starts the program; the cleanup kills it if it is still running."""
        proc = subprocess.Popen(e.command(), stdin=stdin, stdout=stdout, stderr=stderr, env=env)
        self.addCleanup(self.stop, proc)
        return proc

    @staticmethod
    def stop(proc):
        if proc.poll() is None:
            proc.kill()
        proc.wait(timeout=30)
        for stream in (proc.stdin, proc.stdout, proc.stderr):
            if stream is not None:
                stream.close()


class InterruptionTest(FaultCase):
    """Control-C during a long table: the records already begun are written
    whole, the report follows, and no table record comes after it."""

    def test_screen_table_interrupted_between_records(self):
        # Standard output and error on one pipe show the order of the writes.
        # Half the cases keep reading while they wait, half let the pipe fill
        # so that the signal comes while a write is blocked.
        dialogue = self.screen().questions().erase().bytes()
        cases = [(0.05, True), (0.1, False), (0.15, True), (0.2, False),
                 (0.25, True), (0.3, False), (0.35, True), (0.4, False)]
        for delay, reading in cases:
            with self.subTest(delay=delay, reading=reading):
                proc = self.start(e.base_env(), stderr=subprocess.STDOUT)
                proc.stdin.write(answers("2", *LONG_TABLE))
                proc.stdin.flush()
                out = PipeReader(proc.stdout)
                self.assertTrue(out.until(b"\r\n   1   ", timeout=30), bytes(out.data[-200:]))
                if reading:
                    out.during(delay)
                else:
                    time.sleep(delay)
                os.kill(proc.pid, signal.SIGINT)
                self.assertTrue(out.to_end(timeout=30), "the output did not end")
                self.assertEqual(proc.wait(timeout=30), 0)
                data = bytes(out.data)
                self.assertEqual(data.count(CONTROL_C_LINE), 1, data[-300:])
                at = data.index(CONTROL_C_LINE)
                # The close of the console pays the LF the last record owes.
                self.assertEqual(data[at + len(CONTROL_C_LINE):], b"\n")
                before = data[:at]
                self.assertEqual(before[:len(dialogue)], dialogue)
                self.assertTrue(before.endswith(b"\r"), before[-200:])
                rows = e.long_table_cut(before[len(dialogue):], self.notices)
                self.assertGreater(rows, 1)

    def test_printer_file_interrupted_between_records(self):
        # The file ends with a whole record and the LF its close pays; the
        # report goes to standard error only.
        for grown in (1, 300_000):
            with self.subTest(grown=grown):
                printer = self.tmp.join(f"printer-{grown}")
                proc = self.start(e.base_env(QUA_PRINTER=printer))
                proc.stdin.write(answers("1", *LONG_TABLE, ""))
                proc.stdin.flush()
                self.assertTrue(e.wait_for(lambda: os.path.exists(printer)
                                         and os.path.getsize(printer) >= grown, timeout=30))
                os.kill(proc.pid, signal.SIGINT)
                out, err = proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(err, CONTROL_C_LINE)
                self.assertEqual(out, self.screen().questions().paper().bytes())
                printed = self.read(printer)
                self.assertNotIn(b"quavex", printed)
                self.assertTrue(printed.endswith(b"\r\n"), printed[-200:])
                self.assertGreater(e.long_table_cut(printed[:-1], self.notices), 0)


class ClosedStandardStreamTest(FaultCase):
    """A standard stream closed by the parent stays closed: the files the
    program opens must not take its place. Started in a session of its own,
    without a controlling terminal."""

    def run_without(self, closed, stdin, env):
        done = subprocess.run(without(closed), input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env, start_new_session=True,
                              timeout=60)
        return e.Result(done.stdout, done.stderr, done.returncode)

    def test_standard_error_closed_keeps_reports_out_of_the_printer_file(self):
        # Two tables printed, then the answers end at the third paper prompt:
        # report 24 has nowhere to go and is lost quietly.
        printer = self.tmp.join("printer")
        cycles = answers("1", "0", "1", "3", "", "1", "1", "20", "30", "2", "", "1",
                         "1", "0", "1", "3")
        result = self.run_without("2>&-", cycles, e.base_env(QUA_PRINTER=printer))
        self.assertEqual(result.status, e.STATUS_EOF)
        self.assertEqual(result.stdout, self.screen().printer_cycle().printer_cycle()
                         .questions().paper().bytes())
        self.assertEqual(self.read(printer), e.table_bytes(0, 1, 3, self.notices)
                         + e.table_bytes(20, 30, 2, self.notices))

    def test_standard_output_closed_keeps_the_table_out_of_quav6(self):
        # The console device ("CON") then opens the terminal by name, which a
        # process without a controlling terminal does not have. Under Wine the
        # program is given a standard output handle, which refuses the
        # table's first write.
        dialogue = self.tmp.join("dialogue")
        result = self.run_without("1>&-", answers("2", "0", "100", "2"),
                                  e.base_env(QUAV6=dialogue))
        if e.WINDOWS:
            self.assertRun(result, b"",
                           report_line("Invalid handle.")
                           + report_line("severe (38): error during write, unit 0, file CON"),
                           e.STATUS_WRITE_ERROR)
            self.assertEqual(self.read(dialogue), self.screen().questions().erase().bytes())
        else:
            self.assertRun(result, b"",
                           report_line("No such device or address")
                           + report_line("severe (42): no such device, unit 0, file CON"),
                           0xC000002A & 0xFF)
            self.assertEqual(self.read(dialogue), self.screen().questions().bytes())

    def test_standard_input_closed_is_a_read_error(self):
        result = self.run_without("0<&-", None, e.base_env())
        self.assertRun(result, self.screen().banner().destination().bytes(),
                       e.system_line("closed input")
                       + report_line("severe (39): error during read, unit 5, file CONIN$"),
                       0xC0000027 & 0xFF)


class OneWriterPerFileTest(FaultCase):
    """A file written by one channel is refused to another channel."""

    def test_keyboard_and_screen_on_one_file(self):
        path = self.tmp.join("both")
        result = e.run(b"", env=e.base_env(QUAV5=path, QUAV6=path), timeout=20)
        self.assertRun(result, b"",
                       e.system_line("sharing violation")
                       + report_line(f"severe (30): open failure, unit 5, file {e.full_path(path)}"),
                       0xC000001E & 0xFF)
        self.assertEqual(self.read(path), self.screen().banner().destination().bytes())

    def test_screen_and_printer_on_one_file(self):
        path = self.tmp.join("both")
        result = e.run(answers("1", "0", "1", "3", "", "2"),
                       env=e.base_env(QUAV6=path, QUA_PRINTER=path), timeout=20)
        self.assertRun(result, b"",
                       e.system_line("sharing violation")
                       + report_line("severe (30): open failure, unit 9, file PRN"),
                       0xC000001E & 0xFF)
        self.assertEqual(self.read(path), self.screen().questions().bytes())


class PipedInputTest(FaultCase):

    def test_a_line_in_pieces_is_one_answer(self):
        # The writer's pieces arrive as separate reads; only the LF ends the
        # line. At the paper prompt "o", "k" would otherwise be taken as the
        # paper line and "k" as the end menu's answer.
        printer = self.tmp.join("printer")
        cases = [
            ("upper bound", e.base_env(),
             [b"2\n0\n", b"1", b"00\n", b"2\n", b"2\n"],
             self.screen().screen_cycle(0, 100, 2).bytes()),
            ("paper line", e.base_env(QUA_PRINTER=printer),
             [answers("1", "0", "1", "3"), b"o", b"k", b"\n", b"2\n"],
             self.screen().printer_cycle().bytes()),
        ]
        for name, env, pieces, expected in cases:
            with self.subTest(name):
                proc = self.start(env)
                for piece in pieces:
                    proc.stdin.write(piece)
                    proc.stdin.flush()
                    time.sleep(0.2)
                out, err = proc.communicate(timeout=30)
                self.assertEqual(out, expected)
                self.assertEqual(err, b"")
                self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.read(printer), e.table_bytes(0, 1, 3, self.notices))

    def test_a_line_without_end_keeps_memory_bounded(self):
        # /dev/zero never sends a LF: the line is capped, not grown without end.
        with open("/dev/zero", "rb") as zero:
            proc = self.start(e.base_env(), stdin=zero, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        time.sleep(2)
        self.assertIsNone(proc.poll(), "the program should still be reading")
        with open(f"/proc/{proc.pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        high_water_kib = int(fields["VmHWM"].split()[0])
        self.assertLess(high_water_kib, 64 * 1024)

    def test_directory_as_standard_input_names_the_system_error(self):
        directory = os.open(self.tmp.path, os.O_RDONLY)
        self.addCleanup(os.close, directory)
        result = e.run(directory, timeout=20)
        self.assertRun(result, self.screen().banner().destination().bytes(),
                       e.system_line("is a directory")
                       + report_line("severe (39): error during read, unit 5, file CONIN$"),
                       0xC0000027 & 0xFF)


class PrinterCommandTest(FaultCase):

    @e.posix_only("the spooler's lp stands for the printer on Linux only")
    def test_spooler_acknowledgement_is_kept_off_the_screen(self):
        # A stand-in `lp` that acknowledges each job on its standard output,
        # as the spooler does unless asked to be silent (-s).
        bindir = self.tmp.join("bin")
        os.mkdir(bindir)
        job = self.tmp.join("job")
        lp = os.path.join(bindir, "lp")
        with open(lp, "w") as f:
            f.write('#!/bin/sh\n'
                    'if [ "$1" != "-s" ]; then echo "request id is q-1 (1 file(s))"; fi\n'
                    f'exec cat > "{job}"\n')
        os.chmod(lp, 0o755)
        result = e.run(answers("1", "0", "100", "2", "", "2"),
                       env=e.base_env(QUA_PRINTER=None, PATH=bindir + ":/usr/bin:/bin"),
                       timeout=30)
        self.assertRun(result, self.screen().printer_cycle().bytes())
        self.assertEqual(self.read(job), e.table_bytes(0, 100, 2, self.notices))

    @e.posix_only("Wine turns a SIGSEGV sent from outside into a failed call, not an exception")
    def test_processor_fault_does_not_wait_for_the_printer_command(self):
        # The command reads the table, then lingers for 30 s; the fault's
        # report and the end of the program must not wait for it.
        pid_file = self.tmp.join("command.pid")
        command = self.script("lingering", f'echo $$ > "{pid_file}"\n'
                                           "cat > /dev/null; exec sleep 30")
        self.addCleanup(self.kill_command, pid_file)
        proc = self.start(e.base_env(QUA_PRINTER=f"|{command}"))
        proc.stdin.write(answers("1", "0", "1", "3"))
        proc.stdin.flush()
        out = PipeReader(proc.stdout)
        expected = self.screen().questions().paper().bytes()
        self.assertTrue(out.until(expected, timeout=30), bytes(out.data))
        self.assertTrue(e.wait_for(lambda: os.path.exists(pid_file)
                                 and os.path.getsize(pid_file) > 0, timeout=10))
        os.kill(proc.pid, signal.SIGSEGV)
        try:
            status = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the program waited for the printer command")
        self.assertEqual(status, 157)
        # The command holds the other ends of the pipes while it lingers: read
        # what has come, without waiting for the pipes to end.
        err = PipeReader(proc.stderr)
        err.during(0.5)
        out.during(0.5)
        self.assertEqual(bytes(err.data),
                         report_line("severe (157): Program Exception - access violation"))
        self.assertEqual(bytes(out.data), expected)

    @staticmethod
    def kill_command(pid_file):
        """Ends the lingering command (its own process group, never ours)."""
        try:
            with open(pid_file) as f:
                pid = int(f.read())
        except (OSError, ValueError):
            return
        try:
            group = os.getpgid(pid)
            if group != os.getpgrp():
                os.killpg(group, signal.SIGKILL)
            else:
                os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


if __name__ == "__main__":
    unittest.main()
