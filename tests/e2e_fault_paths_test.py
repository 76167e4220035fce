"""End-to-end tests of the run-time frame's fault paths with the real
executable: an interruption in the middle of a table, standard streams closed
at the start, two channels naming one file, piped answers arriving in pieces,
a line that never ends, a read error's system text, the spooler's chatter and
a processor fault while a printer command is running.

Run from tests/: python3 -m unittest -v e2e_fault_paths_test
"""

import os
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import e2e_support as e
from e2e_support import CONTROL_C, answers, report_line

CONTROL_C_LINE = CONTROL_C + b"\r\n"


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

    def status_after(self, proc, sig, timeout, hanging):
        """Sends `sig`; the status the program then ends with within
        `timeout` seconds, or the test fails saying `hanging`."""
        os.kill(proc.pid, sig)
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail(hanging)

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
                proc.stdin.write(answers("2", *e.LONG_TABLE))
                proc.stdin.flush()
                out = e.PipeReader(proc.stdout)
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
                proc.stdin.write(answers("1", *e.LONG_TABLE, ""))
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


class StuckStreamTest(FaultCase):

    @e.posix_only("a pipe write that Wine cannot cancel")
    def test_control_c_ends_the_run_when_nobody_reads_the_output(self):
        # Standard output and error on one pipe that nobody reads: the record
        # in flight, the report and the owed LF are each given up after about
        # a second, and the run ends with control-C's status.
        proc = self.start(e.base_env(), stderr=subprocess.STDOUT)
        proc.stdin.write(answers("2", *e.LONG_TABLE))
        proc.stdin.flush()
        time.sleep(1.5)  # the pipe fills and the table's write blocks
        status = self.status_after(proc, signal.SIGINT, 15,
                                   "the run did not end while nobody read its output")
        self.assertEqual(status, 0)


class BoundedEndTest(FaultCase):
    """Every end of the run comes within its bounds: no wait without a limit,
    and an interruption ends the run whatever the limits on resources."""

    @e.posix_only("a limit on processes per user, set as Linux sets it")
    @unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0,
                         "needs root to run as another user")
    def test_control_c_ends_the_run_where_no_thread_can_be_had(self):
        # As a user already at its limit on processes, the control thread
        # cannot be started: the event is handled all the same, at a prompt
        # and in the middle of a table that nobody reads yet.
        def one_process_only():
            os.setgid(65534)
            os.setuid(65534)
            resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))

        # That user reaches the program wherever the clone is (a private
        # folder too): a copy in a folder that everyone may enter.
        shared = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, shared)
        os.chmod(shared, 0o755)
        program = shutil.copy2(e.BINARY, shared)
        for what, lines in (("at a prompt", answers("2")),
                            ("during a table", answers("2", *e.LONG_TABLE))):
            with self.subTest(what):
                proc = subprocess.Popen([program], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=e.base_env(), cwd=shared,
                                        preexec_fn=one_process_only)
                self.addCleanup(self.stop, proc)
                proc.stdin.write(lines)
                proc.stdin.flush()
                time.sleep(1)
                status = self.status_after(proc, signal.SIGINT, 15,
                                           "control-C was not handled without a thread")
                self.assertEqual(status, 0)
                err = e.PipeReader(proc.stderr)
                self.assertTrue(err.until(CONTROL_C_LINE, timeout=5), bytes(err.data))

    @e.posix_only("Windows has no FIFOs in its file system")
    def test_a_report_file_that_nobody_reads_is_not_waited_for(self):
        # QUAV0 names a FIFO without a reader: the report file cannot be
        # opened, and the report reaches the standard error stream.
        fifo = self.tmp.join("reports")
        os.mkfifo(fifo)
        result = e.run(b"", env=e.base_env(QUAV0=fifo), timeout=10)
        self.assertRun(result, self.screen().banner().destination().bytes(), e.EOF_REPORT,
                       0xC0000018 & 0xFF)

    @e.posix_only("a limit on the size of files, set as Linux sets it")
    def test_a_file_size_limit_is_a_failed_write(self):
        # A table past the limit (ulimit -f): the write fails with its
        # report, as on a full disk, and the system's line comes once.
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (20 * 1024, 20 * 1024))

        path = self.tmp.join("table")
        with open(path, "wb") as stdout:
            proc = subprocess.run(e.command(), input=answers("2", "0", "999", "1", "2"),
                                  stdout=stdout, stderr=subprocess.PIPE, env=e.base_env(),
                                  preexec_fn=limit_file_size, timeout=30)
        self.assertEqual(proc.stderr, report_line("File too large")
                         + report_line("severe (38): error during write, unit 0, file CON"))
        self.assertEqual(proc.returncode, 0xC0000026 & 0xFF)
        self.assertEqual(os.path.getsize(path), 20 * 1024)

    @e.posix_only("a Windows file name holds no control bytes")
    def test_a_name_cannot_drive_the_terminal(self):
        # The name's escape sequence is shown, not sent to the terminal.
        name = "a\x1b]0;x\x07"
        result = e.run(b"", env=e.base_env(QUAV5=name), timeout=10)
        shown = e.full_path(os.path.join(os.getcwd(), "a\\x1b]0;x\\x07"))
        self.assertRun(result, self.screen().banner().destination().bytes(),
                       e.ENOENT_LINE
                       + report_line(f"severe (29): file not found, unit 5, file {shown}"),
                       0xC000001D & 0xFF)

    @e.posix_only("a Windows file name holds no control bytes")
    def test_a_utf8_name_cannot_drive_the_terminal_with_c1_controls(self):
        # CSI as U+009B and as the lone byte 0x9B, where names are UTF-8; the
        # name's characters stay.
        name = "/nonexist/\u6e29\u009b2J\udc9b2J"
        result = e.run(b"", env=e.base_env(QUAV5=name, LC_ALL="C.UTF-8"), timeout=10)
        shown = "/nonexist/\u6e29\\xc2\\x9b2J\\x9b2J".encode()
        self.assertRun(result, self.screen().banner().destination().bytes(),
                       e.ENOENT_LINE + b"quavex: severe (29): file not found, unit 5, file "
                       + shown + b"\r\n", 0xC000001D & 0xFF)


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

    @e.posix_only("descriptor numbers and /proc are Linux's")
    def test_a_closed_standard_descriptor_stays_taken(self):
        # With 0 and 1 closed, the answers file, the screen's file and the
        # printer command's pipe take other numbers: 0 and 1 stay /dev/null,
        # and the command does not inherit the screen's file as its output.
        fds = self.tmp.join("fds")
        job = self.tmp.join("job")
        command = self.script("printer", f'ls -l /proc/$PPID/fd > "{fds}"\n'
                                         f'cat > "{job}"; echo MARK')
        answers_file = self.tmp.join("answers")
        with open(answers_file, "wb") as f:
            f.write(answers("1", "0", "1", "3", "", "2"))
        dialogue = self.tmp.join("dialogue")
        result = self.run_without("0<&- 1>&-", None, e.base_env(
            QUAV5=answers_file, QUAV6=dialogue, QUA_PRINTER=f"|{command}"))
        self.assertRun(result, b"")
        self.assertEqual(self.read(dialogue), self.screen().printer_cycle().bytes())
        self.assertEqual(self.read(job), e.table_bytes(0, 1, 3, self.notices))
        links = {}
        for line in self.read(fds).decode().splitlines():
            parts = line.split()
            if "->" in parts:
                links[parts[parts.index("->") - 1]] = parts[parts.index("->") + 1]
        self.assertEqual(links.get("0"), "/dev/null", links)
        self.assertEqual(links.get("1"), "/dev/null", links)

    def test_standard_input_closed_is_a_read_error(self):
        result = self.run_without("0<&-", None, e.base_env())
        self.assertRun(result, self.screen().banner().destination().bytes(),
                       e.system_line("closed input")
                       + report_line("severe (39): error during read, unit 5, file CONIN$"),
                       0xC0000027 & 0xFF)


class OneWriterPerFileTest(FaultCase):
    """A file that one channel or standard stream writes is refused to
    another channel, whatever the name that reaches it, and the refusal
    comes at the start, before anything of the run is written anywhere."""

    OPEN_FAILURE = 0xC000001E & 0xFF

    NOT_FOUND = 0xC000001D & 0xFF

    def run_with(self, env, stdin=b"", stdout=None, stderr=None, timeout=20, cwd=None):
        """Runs the program with the given files as its standard streams (a
        pipe for each output not given; bytes for the input are put in a file
        of their own); returns what the pipes received."""
        if isinstance(stdin, bytes):
            with open(self.put("input", stdin), "rb") as f:
                return self.run_with(env, f, stdout, stderr, timeout, cwd)
        proc = subprocess.run(e.command(), stdin=stdin,
                              stdout=stdout if stdout is not None else subprocess.PIPE,
                              stderr=stderr if stderr is not None else subprocess.PIPE,
                              env=env, timeout=timeout, cwd=cwd)
        return e.Result(proc.stdout or b"", proc.stderr or b"", proc.returncode)

    def refusal(self, unit, name):
        return (e.system_line("sharing violation")
                + report_line(f"severe (30): open failure, unit {unit}, file {name}"))

    def put(self, name, data):
        path = self.tmp.join(name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_the_answers_on_standard_input_are_not_the_screens_file(self):
        names = ["answers"] if e.WINDOWS else ["answers", "/proc/self/fd/0"]
        for name in names:
            with self.subTest(name):
                kept = answers("2", "0", "1", "3", "2")
                path = self.put("answers", kept)
                setting = path if name == "answers" else name
                with open(path, "rb") as stdin:
                    result = self.run_with(e.base_env(QUAV6=setting), stdin=stdin)
                self.assertRun(result, b"", self.refusal(6, e.full_path(setting)),
                               self.OPEN_FAILURE)
                self.assertEqual(self.read(path), kept)

    def test_standard_output_is_not_read_as_the_answers(self):
        path = self.tmp.join("out")
        with open(path, "wb") as stdout:
            result = self.run_with(e.base_env(QUAV5=path), stdout=stdout)
        self.assertRun(result, b"", self.refusal(5, e.full_path(path)), self.OPEN_FAILURE)
        self.assertEqual(self.read(path), b"")

    @e.posix_only("a Windows handle writes at its own position, even one opened for >>")
    def test_the_answers_are_not_standard_output_appended_to(self):
        # ">> answers" and "1<> answers": the answers are kept as they were.
        kept = answers("2", "0", "1", "3", "2")
        for mode in ("ab", "r+b"):
            with self.subTest(mode):
                path = self.put("answers", kept)
                with open(path, mode) as stdout:
                    result = self.run_with(e.base_env(QUAV5=path), stdout=stdout)
                self.assertRun(result, b"", self.refusal(5, e.full_path(path)),
                               self.OPEN_FAILURE)
                self.assertEqual(self.read(path), kept)

    def test_standard_output_is_not_the_screens_file(self):
        path = self.tmp.join("out")
        with open(path, "wb") as stdout:
            result = self.run_with(e.base_env(QUAV6=path), stdout=stdout)
        self.assertRun(result, b"", self.refusal(6, e.full_path(path)), self.OPEN_FAILURE)
        self.assertEqual(self.read(path), b"")

    @e.posix_only("/dev/stdout and /dev/stderr are names of Linux")
    def test_the_printer_is_not_a_standard_stream_that_overwrites(self):
        cycle = answers("1", "0", "1", "3", "", "2")
        # Standard output: the printer's open is refused after the questions.
        path = self.tmp.join("f1")
        with open(path, "wb") as stdout:
            result = self.run_with(e.base_env(QUA_PRINTER="/dev/stdout"), cycle, stdout=stdout)
        self.assertRun(result, b"", self.refusal(9, "PRN"), self.OPEN_FAILURE)
        self.assertEqual(self.read(path), b"")
        # Standard error: the reports stay whole in the file.
        path = self.tmp.join("f6")
        with open(path, "wb") as stderr:
            result = self.run_with(e.base_env(QUA_PRINTER="/dev/stderr"), cycle, stderr=stderr)
        self.assertRun(result, b"", b"", self.OPEN_FAILURE)
        self.assertEqual(self.read(path), self.refusal(9, "PRN"))

    @e.posix_only("a Windows handle writes at its own position, even one opened for >>")
    def test_appending_writers_share_a_file(self):
        # Standard output opened with >> and the printer file (appended to):
        # neither overwrites the other.
        path = self.put("shared", b"earlier\n")
        with open(path, "ab") as stdout:
            result = self.run_with(e.base_env(QUA_PRINTER=path),
                                   answers("1", "0", "1", "3", "", "2"), stdout=stdout)
        self.assertRun(result, b"")
        questions = self.screen().questions().paper().bytes()
        self.assertEqual(self.read(path),
                         b"earlier\n" + questions + e.table_bytes(0, 1, 3, self.notices)
                         + self.screen().printer_cycle().bytes()[len(questions):])

    @e.posix_only("/dev/stdout is a name of Linux")
    def test_writers_share_a_pipe(self):
        # Every write to a pipe goes after the others': the screen's file may
        # be the pipe that standard output is.
        result = e.run(answers("2", "0", "1", "3", "2"), env=e.base_env(QUAV6="/dev/stdout"),
                       timeout=20)
        self.assertRun(result, self.screen().screen_cycle(0, 1, 3).bytes())

    def test_keyboard_and_screen_on_one_file(self):
        # The keyboard, which the screen's first write comes before, is
        # refused: a file with answers in it is kept, and one that does not
        # exist yet is not made.
        path = self.tmp.join("both")
        result = e.run(b"", env=e.base_env(QUAV5=path, QUAV6=path), timeout=20)
        self.assertRun(result, b"", self.refusal(5, e.full_path(path)), self.OPEN_FAILURE)
        self.assertFalse(os.path.exists(path))
        kept = answers("2", "0", "1", "3", "2")
        self.put("both", kept)
        result = e.run(b"", env=e.base_env(QUAV5=path, QUAV6=path), timeout=20)
        self.assertRun(result, b"", self.refusal(5, e.full_path(path)), self.OPEN_FAILURE)
        self.assertEqual(self.read(path), kept)

    def test_screen_and_printer_on_one_file(self):
        # An earlier printout is kept; a file that is not there yet is one
        # file for both settings, and is not made.
        path = self.put("both", b"earlier printout\r\n")
        new = self.tmp.join("new")
        for setting, kept in ((path, b"earlier printout\r\n"), (new, None)):
            with self.subTest(setting):
                result = e.run(answers("1", "0", "1", "3", "", "2"),
                               env=e.base_env(QUAV6=setting, QUA_PRINTER=setting), timeout=20)
                self.assertRun(result, b"", self.refusal(9, "PRN"), self.OPEN_FAILURE)
                if kept is None:
                    self.assertFalse(os.path.exists(setting))
                else:
                    self.assertEqual(self.read(setting), kept)

    def test_the_report_file_is_held_to_the_rule(self):
        # The reports of earlier runs are kept, and this run's go to the
        # standard error stream.
        log = self.put("log", b"earlier report\r\n")
        result = e.run(answers("2", "0", "1", "3", "2"), env=e.base_env(QUAV0=log, QUAV6=log),
                       timeout=20)
        self.assertRun(result, b"", self.refusal(0, e.full_path(log)), self.OPEN_FAILURE)
        self.assertEqual(self.read(log), b"earlier report\r\n")
        with open(log, "wb") as stdout:
            result = self.run_with(e.base_env(QUAV0=log), stdout=stdout)
        self.assertRun(result, b"", self.refusal(0, e.full_path(log)), self.OPEN_FAILURE)
        self.assertEqual(self.read(log), b"")

    @e.posix_only("a pipe is named by /proc/self/fd on Linux")
    def test_a_piped_input_is_read_not_written(self):
        # The screen may not write into the pipe that the answers come from;
        # the keyboard may read it, as standard input does.
        cycle = answers("2", "0", "1", "3", "2")
        result = e.run(cycle, env=e.base_env(QUAV6="/proc/self/fd/0"), timeout=20)
        self.assertRun(result, b"", self.refusal(6, "/proc/self/fd/0"), self.OPEN_FAILURE)
        result = e.run(cycle, env=e.base_env(QUAV5="/proc/self/fd/0"), timeout=20)
        self.assertRun(result, self.screen().screen_cycle(0, 1, 3).bytes())

    @e.posix_only("device names are devices on Windows")
    def test_a_printer_file_with_a_device_name_is_a_file(self):
        # On Linux the printer's "Con" is a file in the current folder, and
        # the screen's full path to it names the same file: refused before
        # anything is written.
        for name in ("Con", "PRN", "prn", "CONOUT$", "CONIN$"):
            with self.subTest(name):
                path = self.put(name, b"EARLIER PRINTOUT\n")
                result = self.run_with(e.base_env(QUAV6=path, QUA_PRINTER=name),
                                       answers("1", "0", "10", "2", "", "2"), cwd=self.tmp.path)
                self.assertRun(result, b"", self.refusal(9, "PRN"), self.OPEN_FAILURE)
                self.assertEqual(self.read(path), b"EARLIER PRINTOUT\n")

    @e.posix_only("symbolic links are followed by the kernel on Linux")
    def test_names_mean_what_the_kernel_reaches(self):
        # lb is a link to the folder a/b: lb/.. is a, not the current folder.
        os.makedirs(self.tmp.join("a/b"))
        os.symlink("a/b", self.tmp.join("lb"))
        keep = self.put("keep.txt", b"keep\n")
        result = self.run_with(e.base_env(QUAV6="lb/../keep.txt"), answers("2", "0", "1", "3", "2"),
                               cwd=self.tmp.path)
        self.assertRun(result, e.table_bytes(0, 1, 3, self.notices))
        self.assertEqual(self.read(keep), b"keep\n")
        self.assertEqual(self.read(self.tmp.join("a/keep.txt")),
                         self.screen().questions().erase().end_menu().bytes())
        # One new file, two names: through the linked folder, and through a
        # link to a file not there yet. Refused before anything is written.
        os.symlink("a/b/new2", self.tmp.join("dangling"))
        for screen, printer in (("lb/new", "a/b/new"), ("dangling", "a/b/new2")):
            with self.subTest(screen=screen, printer=printer):
                result = self.run_with(e.base_env(QUAV6=screen, QUA_PRINTER=printer),
                                       answers("1", "0", "1", "3", "", "2"), cwd=self.tmp.path)
                self.assertRun(result, b"", self.refusal(9, "PRN"), self.OPEN_FAILURE)
                self.assertFalse(os.path.exists(self.tmp.join(printer)))

    @unittest.skipUnless(e.WINDOWS, "Windows compares names in any letter case")
    def test_one_new_file_in_two_letter_cases(self):
        result = e.run(answers("1", "0", "1", "3", "", "2"),
                       env=e.base_env(QUAV6=self.tmp.join("New.txt"),
                                      QUA_PRINTER=self.tmp.join("new.TXT")), timeout=20)
        self.assertRun(result, b"", self.refusal(9, "PRN"), self.OPEN_FAILURE)
        self.assertEqual(os.listdir(self.tmp.path), [])

    @e.posix_only("a Windows handle writes at its own position, even one opened for >>")
    def test_reports_leave_a_refused_file_alone(self):
        # The answers are appended to standard output, and the report file is
        # the answers' file: the keyboard is refused, and the report goes to
        # standard error, not into the answers.
        kept = answers("2", "0", "1", "3", "2")
        for extra in ({}, {"QUAV6": "ans"}):
            with self.subTest(**extra):
                path = self.put("ans", kept)
                with open(path, "ab") as stdout:
                    result = self.run_with(e.base_env(QUAV5="ans", QUAV0="ans", **extra),
                                           stdout=stdout, cwd=self.tmp.path)
                unit = 5 if not extra else 6
                self.assertRun(result, b"", self.refusal(unit, path), self.OPEN_FAILURE)
                self.assertEqual(self.read(path), kept)

    @e.posix_only("/dev/stderr is a name of Linux")
    def test_a_report_file_that_is_standard_errors_own_is_standard_error(self):
        # Nothing to refuse: the run goes on, and a report is written once.
        missing = self.tmp.join("missing")
        for setting in ("log", "/dev/stderr"):
            with self.subTest(setting):
                log = self.put("log", b"")
                with open(log, "wb") as stderr:
                    result = self.run_with(e.base_env(QUAV0=setting),
                                           answers("2", "0", "1", "3", "2"), stderr=stderr,
                                           cwd=self.tmp.path)
                self.assertRun(result, self.screen().screen_cycle(0, 1, 3).bytes())
                self.assertEqual(self.read(log), b"")
                with open(log, "wb") as stderr:
                    result = self.run_with(e.base_env(QUAV0=setting, QUAV5=missing),
                                           stderr=stderr, cwd=self.tmp.path)
                self.assertRun(result, self.screen().banner().destination().bytes(), b"",
                               self.NOT_FOUND)
                self.assertEqual(self.read(log), e.ENOENT_LINE + report_line(
                    f"severe (29): file not found, unit 5, file {missing}"))

    @e.posix_only("Windows has no FIFOs in its file system")
    def test_keyboard_and_screen_on_one_fifo(self):
        fifo = self.tmp.join("fifo")
        os.mkfifo(fifo)
        result = e.run(b"", env=e.base_env(QUAV5=fifo, QUAV6=fifo), timeout=20)
        self.assertRun(result, b"", self.refusal(5, fifo), self.OPEN_FAILURE)

    @e.posix_only("Windows has no FIFOs in its file system")
    def test_screen_and_printer_share_a_fifo(self):
        # Every writer of a FIFO appends: the dialogue and the table reach
        # the reader behind it, one after the other.
        fifo = self.tmp.join("fifo")
        os.mkfifo(fifo)
        reader = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE)
        self.addCleanup(self.stop, reader)
        result = e.run(answers("1", "0", "1", "3", "", "2"),
                       env=e.base_env(QUAV6=fifo, QUA_PRINTER=fifo), timeout=20)
        self.assertRun(result, b"")
        received = reader.communicate(timeout=20)[0]
        questions = self.screen().questions().paper().bytes()
        self.assertEqual(received, questions + e.table_bytes(0, 1, 3, self.notices)
                         + self.screen().printer_cycle().bytes()[len(questions):])


class SettingNameTest(FaultCase):
    """Names in the settings mean the same on both platforms."""

    def test_a_blank_name_is_not_found(self):
        for variable, unit in (("QUAV5", 5), ("QUAV6", 6)):
            with self.subTest(variable):
                result = e.run(answers("2", "0", "1", "3", "2"),
                               env=e.base_env(**{variable: " "}), timeout=20)
                self.assertEqual(result.status, 0xC000001D & 0xFF)
                self.assertTrue(result.stderr.endswith(report_line(
                    f"severe (29): file not found, unit {unit}, file ")), result.stderr)

    def test_the_printer_setting_loses_its_outer_blanks(self):
        job = self.tmp.join("job")
        printout = self.tmp.join("printout")
        for setting, where in ((f" |{e.PRINTER_STAND_IN} {job} ", job),
                               (f" {printout} ", printout)):
            with self.subTest(setting):
                result = e.run(answers("1", "0", "1", "3", "", "2"),
                               env=e.base_env(QUA_PRINTER=setting), timeout=30)
                self.assertRun(result, self.screen().printer_cycle().bytes())
                self.assertEqual(self.read(where), e.table_bytes(0, 1, 3, self.notices))

    @e.posix_only("a file system that refuses to create, as Linux's /sys")
    def test_the_read_only_retry_still_creates(self):
        # Refused for writing, and then for reading only: "denied", not "not
        # found" (the retry does not stop creating).
        result = e.run(answers("2"), env=e.base_env(QUAV6="/sys/probe"), timeout=20)
        self.assertEqual(result.status, 0xC0000009 & 0xFF)
        self.assertTrue(result.stderr.endswith(report_line(
            "severe (9): permission to access file denied, unit 6, file /sys/probe")),
            result.stderr)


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
        job = self.tmp.join("job")
        env = self.stand_in_lp(
            'if [ "$1" != "-s" ]; then echo "request id is q-1 (1 file(s))"; fi\n'
            f'exec cat > "{job}"')
        result = e.run(answers("1", "0", "100", "2", "", "2"), env=env, timeout=30)
        self.assertRun(result, self.screen().printer_cycle().bytes())
        self.assertEqual(self.read(job), e.spooled_job(e.table_bytes(0, 100, 2, self.notices)))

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
        out = e.PipeReader(proc.stdout)
        expected = self.screen().questions().paper().bytes()
        self.assertTrue(out.until(expected, timeout=30), bytes(out.data))
        self.assertTrue(e.wait_for(lambda: os.path.exists(pid_file)
                                 and os.path.getsize(pid_file) > 0, timeout=10))
        status = self.status_after(proc, signal.SIGSEGV, 10,
                                   "the program waited for the printer command")
        self.assertEqual(status, 157)
        # The command holds the other ends of the pipes while it lingers: read
        # what has come, without waiting for the pipes to end.
        err = e.PipeReader(proc.stderr)
        err.during(0.5)
        out.during(0.5)
        self.assertEqual(bytes(err.data),
                         report_line("severe (157): Program Exception - access violation"))
        self.assertEqual(bytes(out.data), expected)

    def test_control_c_leaves_a_printer_command_that_does_not_end(self):
        # The command lingers for 10 s after the end of its input: at the
        # interruption it is waited for about a second, then left to end
        # by itself (in its own process group).
        proc = self.start(e.base_env(QUA_PRINTER=f"|{e.PRINTER_STAND_IN} --linger 10"))
        proc.stdin.write(answers("1", "0", "1", "3"))
        proc.stdin.flush()
        out = e.PipeReader(proc.stdout)
        self.assertTrue(out.until(self.screen().questions().paper().bytes(), timeout=30),
                        bytes(out.data))
        started = time.monotonic()
        status = self.status_after(proc, signal.SIGINT, 10,
                                   "the program waited for the printer command")
        self.assertLess(time.monotonic() - started, 5)
        self.assertEqual(status, 0)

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
