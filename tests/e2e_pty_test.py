"""End-to-end tests through a real pseudo-terminal, as a user types: prompts
on the screen before the program waits, echoed answers on the prompt's line,
Ctrl-D as an input error, Ctrl-C, Ctrl-\\ and the hang-up, and a printer
command that the terminal's signals do not reach.

The terminal's output processing turns every LF into CR LF, so the program's
CR LF arrives as CR CR LF; `tty()` applies that to the expected bytes. A typed
answer is echoed by the terminal, its Enter as CR LF.

Run from tests/: python3 -m unittest -v e2e_pty_test
"""

import os
import signal
import time
import unittest

import pexpect

import e2e_support as e
from e2e_support import (CONTROL_BREAK, CONTROL_C, EOF_REPORT, PROMPT_DESTINATION, PROMPT_NEXT,
                         PROMPT_PAPER, PROMPT_PITCH, PROMPT_TMAX, PROMPT_TMIN, REENTER,
                         REENTER_NEXT, REENTER_PITCH, WINDOW_CLOSE, sj)


def tty(data):
    """Bytes as a terminal with ONLCR passes them (LF becomes CR LF), the
    program having homed the cursor with each screen erase."""
    return e.on_terminal(data).replace(b"\n", b"\r\n")


class PtyCase(e.E2ECase):
    def spawn(self, stty=None, **env):
        """The program on a terminal of 24 x 80, TERM=dumb and `env` added;
        `stty`: as e2e_support.spawn_on_pty."""
        child = e.spawn_on_pty(e.base_env(TERM="dumb", **env), stty=stty)
        self.addCleanup(self.finish, child)
        return child

    def spawn_at_first_prompt(self):
        """The program as `spawn` starts it, once it waits at the first
        question (the destination)."""
        child = self.spawn()
        child.expect_exact(sj(PROMPT_DESTINATION))
        return child

    @staticmethod
    def finish(child):
        if child.isalive():
            child.kill(signal.SIGKILL)
        child.close(force=True)

    def typed(self, child, prompt, answer):
        """Waits for the prompt, then types the answer and Enter."""
        child.expect_exact(sj(prompt))
        child.send(answer + b"\r")

    def answer_questions(self, child, destination, tmax, pitch):
        """Answers the questions of one table: `destination`, the lower bound
        0, the upper bound `tmax` and the pitch number `pitch`."""
        for prompt, answer in ((PROMPT_DESTINATION, destination), (PROMPT_TMIN, b"0"),
                               (PROMPT_TMAX, tmax), (PROMPT_PITCH, pitch)):
            self.typed(child, prompt, answer)

    def up_to_paper_prompt(self, child, tmax, pitch):
        """Answers the questions of a table on the printer (from 0 to `tmax`
        at `pitch`) and waits for the paper prompt."""
        self.answer_questions(child, b"1", tmax, pitch)
        child.expect_exact(sj(PROMPT_PAPER))

    def transcript(self, child):
        return child.logfile_read.getvalue()

    def wait_end(self, child):
        child.expect(pexpect.EOF)
        child.close()
        return child.exitstatus, child.signalstatus

    def assertEndsWithReport(self, child, control_echo, report, status):
        """After the control key: its echo (if the terminal shows one), the
        report line, the end of the process with `status`."""
        child.expect(pexpect.EOF)
        tail = child.before
        if tail.startswith(control_echo):
            tail = tail[len(control_echo):]
        self.assertEqual(tail, report + b"\r\r\n")
        child.close()
        self.assertEqual((child.exitstatus, child.signalstatus), (status, None))


class TypingTest(PtyCase):

    def test_prompt_is_shown_before_the_program_waits(self):
        child = self.spawn()
        expected = tty(self.screen().banner().destination().bytes())
        child.expect_exact(expected)  # before anything is typed
        self.assertEqual(child.before, b"")
        # The program now waits: nothing more comes until a line is typed.
        with self.assertRaises(pexpect.TIMEOUT):
            child.expect(b".", timeout=0.5)
        child.send(b"2\r")
        # The answer is echoed behind the prompt, on the same line.
        child.expect_exact(b"2\r\n" + tty(self.screen().lower().bytes()))
        self.assertEqual(child.before, b"")

    def test_example_cycle_whole_transcript(self):
        child = self.spawn()
        self.answer_questions(child, b"2", b"100", b"2")
        self.typed(child, PROMPT_NEXT, b"2")
        self.assertEqual(self.wait_end(child), (0, None))
        s = self.screen()
        s.banner().destination().raw(b"2\n").lower().raw(b"0\n").upper().raw(b"100\n")
        s.pitch_menu().raw(b"2\n").screen_table(0, 100, 2).end_menu().raw(b"2\n")
        self.assertEqual(self.transcript(child), tty(s.bytes()))

    def test_printer_cycle_paper_prompt_waits_for_a_line(self):
        printer = self.tmp.join("printer")
        child = self.spawn(QUA_PRINTER=printer)
        self.up_to_paper_prompt(child, b"1", b"3")
        with self.assertRaises(pexpect.TIMEOUT):
            child.expect(b".", timeout=0.5)
        self.assertEqual(os.path.getsize(printer), 0)
        child.send(b"\r")
        self.typed(child, PROMPT_NEXT, b"2")
        self.assertEqual(self.wait_end(child), (0, None))
        s = self.screen()
        s.banner().destination().raw(b"1\n").lower().raw(b"0\n").upper().raw(b"1\n")
        s.pitch_menu().raw(b"3\n").paper().raw(b"\n").end_menu().raw(b"2\n")
        self.assertEqual(self.transcript(child), tty(s.bytes()))
        with open(printer, "rb") as f:
            self.assertEqual(f.read(), e.table_bytes(0, 1, 3, self.notices))


class TerminalEndOfInputTest(PtyCase):
    """Ctrl-D at a terminal's prompt is an input error: the re-entry text and
    the question again. Ctrl-D is not echoed, so the text follows
    the prompt on its line."""

    def test_ctrl_d_at_every_question(self):
        child = self.spawn()
        s = self.screen().banner().destination()
        child.expect_exact(sj(PROMPT_DESTINATION))
        child.send(b"\x04")
        s.free(REENTER).destination()
        self.typed(child, PROMPT_DESTINATION, b"2")
        s.raw(b"2\n").lower()
        child.expect_exact(sj(PROMPT_TMIN))
        child.send(b"\x04")
        s.free(REENTER).prompt(PROMPT_TMIN)
        self.typed(child, PROMPT_TMIN, b"0")
        s.raw(b"0\n").upper()
        child.expect_exact(sj(PROMPT_TMAX))
        child.send(b"\x04")
        s.free(REENTER).prompt(PROMPT_TMAX)
        self.typed(child, PROMPT_TMAX, b"1")
        s.raw(b"1\n").pitch_menu()
        child.expect_exact(sj(PROMPT_PITCH))
        child.send(b"\x04")
        s.free(REENTER_PITCH).prompt(PROMPT_PITCH)
        self.typed(child, PROMPT_PITCH, b"3")
        s.raw(b"3\n").screen_table(0, 1, 3).end_menu()
        child.expect_exact(sj(PROMPT_NEXT))
        child.send(b"\x04")
        s.free(REENTER_NEXT).prompt(PROMPT_NEXT)
        self.typed(child, PROMPT_NEXT, b"2")
        s.raw(b"2\n")
        self.assertEqual(self.wait_end(child), (0, None))
        self.assertEqual(self.transcript(child), tty(s.bytes()))

    def test_control_z_line_is_an_input_error(self):
        # Byte 26 alone on a line (typed literally after Ctrl-V).
        child = self.spawn_at_first_prompt()
        child.send(b"\x16\x1a\r")
        child.expect_exact(b"^Z\r\n" + tty(self.screen().free(REENTER).destination().bytes()))
        child.send(b"\x03")
        self.assertEndsWithReport(child, b"^C", CONTROL_C, 0)

    def test_ctrl_d_at_paper_prompt_ends_with_report_24(self):
        # The pause read has no error branch: end of input is report 24.
        printer = self.tmp.join("printer")
        child = self.spawn(QUA_PRINTER=printer)
        self.up_to_paper_prompt(child, b"1", b"3")
        child.send(b"\x04")
        child.expect(pexpect.EOF)
        self.assertEqual(child.before, tty(EOF_REPORT))
        child.close()
        self.assertEqual((child.exitstatus, child.signalstatus), (e.STATUS_EOF, None))
        self.assertEqual(os.path.getsize(printer), 0)


class InterruptTest(PtyCase):

    def test_ctrl_c_at_each_prompt(self):
        paths = [
            (PROMPT_DESTINATION, []),
            (PROMPT_TMIN, [(PROMPT_DESTINATION, b"2")]),
            (PROMPT_TMAX, [(PROMPT_DESTINATION, b"2"), (PROMPT_TMIN, b"0")]),
            (PROMPT_PITCH, [(PROMPT_DESTINATION, b"2"), (PROMPT_TMIN, b"0"),
                            (PROMPT_TMAX, b"1")]),
            (PROMPT_NEXT, [(PROMPT_DESTINATION, b"2"), (PROMPT_TMIN, b"0"),
                           (PROMPT_TMAX, b"1"), (PROMPT_PITCH, b"3")]),
        ]
        for last, steps in paths:
            with self.subTest(prompt=last):
                child = self.spawn()
                for prompt, answer in steps:
                    self.typed(child, prompt, answer)
                child.expect_exact(sj(last))
                child.send(b"\x03")
                self.assertEndsWithReport(child, b"^C", CONTROL_C, 0)

    def test_ctrl_c_with_a_half_typed_line(self):
        # The line being typed is lost; the report may follow it on its line.
        child = self.spawn_at_first_prompt()
        child.send(b"12")
        child.expect_exact(b"12")
        child.send(b"\x03")
        self.assertEndsWithReport(child, b"^C", CONTROL_C, 0)

    def test_ctrl_backslash_is_control_break(self):
        child = self.spawn_at_first_prompt()
        child.send(b"\x1c")
        self.assertEndsWithReport(child, b"^\\", CONTROL_BREAK, 1)

    def test_sighup_with_the_terminal_open(self):
        child = self.spawn()
        self.typed(child, PROMPT_DESTINATION, b"2")
        child.expect_exact(sj(PROMPT_TMIN))
        child.kill(signal.SIGHUP)
        self.assertEndsWithReport(child, b"", WINDOW_CLOSE, 2)

    def test_closing_the_terminal_is_window_close(self):
        # The kernel hangs the terminal up and sends SIGHUP: status 2. Tried a
        # few times: the hang-up also ends the waiting read, which must not
        # win over the interruption (a re-entry text written to the hung-up
        # terminal would end with report 38 instead).
        statuses = []
        for _ in range(6):
            child = self.spawn_at_first_prompt()
            child.ptyproc.fileobj.close()  # closes the master side only
            deadline = time.monotonic() + 20
            while child.ptyproc.isalive() and time.monotonic() < deadline:
                time.sleep(0.02)
            statuses.append((child.ptyproc.exitstatus, child.ptyproc.signalstatus))
        self.assertEqual(statuses, [(2, None)] * 6)

    def test_ctrl_c_in_the_middle_of_a_long_table(self):
        child = self.spawn()
        self.answer_questions(child, b"2", b"999999", b"1")
        child.expect_exact(b"\r\r\n  60  ", timeout=60)  # the table is being written
        child.send(b"\x03")
        child.expect_exact(CONTROL_C + b"\r\r\n", timeout=60)
        child.expect(pexpect.EOF, timeout=60)
        child.close()
        self.assertEqual((child.exitstatus, child.signalstatus), (0, None))
        # Far from the table's end: no end menu was shown.
        self.assertNotIn(sj(PROMPT_NEXT), self.transcript(child))

    def test_ctrl_c_at_paper_prompt_writes_nothing_to_the_printer(self):
        printer = self.tmp.join("printer")
        child = self.spawn(QUA_PRINTER=printer)
        self.up_to_paper_prompt(child, b"100", b"2")
        child.send(b"\x03")
        self.assertEndsWithReport(child, b"^C", CONTROL_C, 0)
        self.assertTrue(os.path.exists(printer))
        self.assertEqual(os.path.getsize(printer), 0)


class PrinterCommandGroupTest(PtyCase):
    """The printer command runs in a process group of its own: the keys that
    interrupt the program do not reach it. It sees the end of its input when
    the program ends, finishes normally, and the program reports no CLOSE
    error for it."""

    def test_control_keys_leave_the_printer_command_running(self):
        cases = [  # key, its echo, report, status, during the table
            (b"\x03", b"^C", CONTROL_C, 0, False),
            (b"\x1c", b"^\\", CONTROL_BREAK, 1, False),
            (b"\x03", b"^C", CONTROL_C, 0, True),
            (b"\x1c", b"^\\", CONTROL_BREAK, 1, True),
        ]
        for number, (key, echo, report, status, during_table) in enumerate(cases):
            with self.subTest(key=key, during_table=during_table):
                received = self.tmp.join(f"received-{number}")
                command = self.tmp.join(f"printer-{number}")
                with open(command, "w") as f:
                    f.write('#!/bin/sh\ncat > "$1"; echo finished > "$1.done"\n')
                os.chmod(command, 0o755)
                child = self.spawn(QUA_PRINTER=f"|{command} {received}")
                tmax = b"999999" if during_table else b"1"
                self.up_to_paper_prompt(child, tmax, b"1")
                if during_table:
                    child.send(b"\r")
                    child.expect_exact(b"\r\n")  # the Enter's echo
                    self.assertTrue(e.wait_for(lambda: os.path.exists(received)
                                             and os.path.getsize(received) > 100_000,
                                             timeout=30), "the table did not reach the command")
                child.send(key)
                self.assertEndsWithReport(child, echo, report, status)
                self.assertNotIn(b"(28)", self.transcript(child))
                self.assertTrue(e.wait_for(lambda: os.path.exists(received + ".done"),
                                           timeout=10), "the printer command did not finish")
                with open(received, "rb") as f:
                    printed = f.read()
                if during_table:
                    # The last record whole, and the LF the close pays.
                    self.assertTrue(printed.endswith(b"\r\n"), printed[-200:])
                    self.assertGreater(e.long_table_cut(printed[:-1], self.notices), 0)
                else:
                    self.assertEqual(printed, b"")

    def test_a_command_that_talks_where_background_writers_are_stopped(self):
        # With `stty tostop` the terminal stops a background process group at
        # its first write to it. The command starts with that stop ignored: its
        # message shows, it gets its table, and the run ends as usual (without
        # that, the close would wait for a stopped command for ever).
        received = self.tmp.join("received")
        command = self.tmp.join("talking-printer")
        with open(command, "w") as f:
            f.write('#!/bin/sh\necho "printer: job accepted" >&2\ncat > "$1"\n')
        os.chmod(command, 0o755)
        child = self.spawn(stty="tostop", QUA_PRINTER=f"|{command} {received}")
        self.up_to_paper_prompt(child, b"1", b"3")
        child.send(b"\r")
        self.typed(child, PROMPT_NEXT, b"2")
        self.assertEqual(self.wait_end(child), (0, None))
        self.assertIn(b"printer: job accepted", self.transcript(child))
        with open(received, "rb") as f:
            self.assertEqual(f.read(), e.table_bytes(0, 1, 3, self.notices))


if __name__ == "__main__":
    unittest.main()
