"""The console output shown as UTF-8 on a UTF-8 terminal.

The program's texts are Shift-JIS; a console whose standard output is a
terminal under a UTF-8 locale receives them converted to UTF-8, record by
record; a pipe, a file, a non-UTF-8 terminal, and QUA_CONSOLE_UTF8=no get the
Shift-JIS bytes unchanged; QUA_CONSOLE_UTF8=yes converts even for a pipe.

The reference is a piped run under LC_ALL=C: the exact Shift-JIS bytes, which
the first test checks against the expected texts (e2e_support, texts
encoded by Python). The UTF-8 expected output is that reference decoded by
Python's cp932 codec, independently of the program's iconv.

Runs through a real pseudo-terminal (pexpect) and a private tmux server.
Environment: MORV_BINARY, the executable under test.
"""

import functools
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unicodedata
import unittest

import pexpect

import e2e_support as e

ANSWERS = ("2", "0", "100", "2", "2")  # screen, TMIN, TMAX, pitch 1.0, end
TIMEOUT = 10  # seconds for any one expected text

# The texts that must read as the program's Japanese on the screen.
JAPANESE_TEXTS = [e.ASK_DESTINATION, e.PROMPT_DESTINATION, e.PROMPT_TMIN, e.PROMPT_TMAX,
                  *e.PITCH_MENU, e.PROMPT_PITCH, *e.END_MENU, e.PROMPT_NEXT]


def environment(lang, **extra):
    """The run's environment: no QUA_ settings, no LC_ variables, LANG given
    and TERM=dumb; `extra` adds variables."""
    env = {k: v for k, v in os.environ.items()
           if not (k.startswith("QUA") or k.startswith("LC_") or k == "LANGUAGE")}
    env["LANG"] = lang
    env["TERM"] = "dumb"
    env.update(extra)
    return env


@functools.lru_cache(maxsize=None)
def reference():
    """Standard output of a piped run under LC_ALL=C: the Shift-JIS bytes."""
    result = e.run(e.answers(*ANSWERS), env=e.base_env())
    assert result.status == 0 and result.stderr == b"", result
    return result.stdout


def reference_utf8():
    return reference().decode("cp932").encode("utf-8")


def text_lines(data, encoding):
    """The lines of a console byte stream as a screen shows them: decoded
    strictly, CR removed (the pty adds one before each LF), split at LF and
    at FF (a terminal moves down a line for it)."""
    return data.decode(encoding).replace("\r", "").replace("\f", "\n").split("\n")


def table_section(lines):
    """The table's lines: from its title line up to the end menu's first line."""
    title = "***** Morvandelquistor(Ver.1.10) *****"
    start = next(i for i, line in enumerate(lines) if title in line)
    end = next(i for i in range(start, len(lines)) if lines[i] == " " + e.END_MENU[0])
    return lines[start:end]


ROW = re.compile(r"^ {0,3}-?\d{1,4} ")


def row_lines(lines):
    return [line for line in lines if ROW.match(line)]


def display_width(text):
    """Screen columns of a text: wide and full-width characters two, others one."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def spawn_through_pty(env, encoding, raw=False):
    """Runs the program on a pseudo-terminal, typing each answer (and the
    Enter key, CR) once its prompt has arrived in `encoding`. With `raw`,
    the terminal's output processing and echo are off, so that the bytes read
    are the program's own. Returns (bytes read, exit status)."""
    child = e.spawn_on_pty(env, stty="-opost -echo" if raw else None, dimensions=(60, 100),
                           timeout=TIMEOUT)
    log = child.logfile_read
    try:
        prompts = [e.PROMPT_DESTINATION, e.PROMPT_TMIN, e.PROMPT_TMAX, e.PROMPT_PITCH,
                   e.PROMPT_NEXT]
        for prompt, answer in zip(prompts, ANSWERS):
            child.expect_exact(prompt.encode(encoding))
            child.send(answer + "\r")
        child.expect(pexpect.EOF)
    except pexpect.ExceptionPexpect as error:
        child.close(force=True)
        raise AssertionError(f"{error.__class__.__name__}; output so far: "
                             f"{log.getvalue()!r}") from None
    child.close()
    return log.getvalue(), child.exitstatus


class ReferenceTest(unittest.TestCase):
    """The piped reference holds the exact Shift-JIS dialogue."""

    def test_reference_is_the_exact_shift_jis_dialogue(self):
        screen = e.Screen(e.notices())
        start = screen.questions().erase().bytes()
        end = e.Screen(e.notices()).end_menu().bytes()
        out = reference()
        self.assertTrue(out.startswith(start), out[:len(start) + 40])
        self.assertTrue(out.endswith(end), out[-len(end) - 40:])
        for text in JAPANESE_TEXTS:
            self.assertIn(e.sj(text), out)


class Utf8TerminalTest(unittest.TestCase):
    """LANG=C.UTF-8 on a real pseudo-terminal: the dialogue arrives as UTF-8."""

    @classmethod
    def setUpClass(cls):
        cls.out, cls.status = spawn_through_pty(environment("C.UTF-8"), "utf-8")

    def test_run_ends_normally(self):
        self.assertEqual(self.status, 0, self.out)

    def test_output_is_valid_utf8_with_the_japanese_texts(self):
        text = self.out.decode("utf-8")  # strict: raises on any bad byte
        for japanese in JAPANESE_TEXTS:
            self.assertIn(japanese, text)
        # None of the Shift-JIS texts came through unconverted.
        for japanese in JAPANESE_TEXTS:
            if not japanese.isascii():
                self.assertNotIn(e.sj(japanese), self.out)

    def test_dialogue_lines_with_the_typed_answers(self):
        lines = text_lines(self.out, "utf-8")
        expected = [
            " " + e.ASK_DESTINATION,
            e.PROMPT_DESTINATION + "2",
            e.PROMPT_TMIN + "0",
            e.PROMPT_TMAX + "100",
            *(" " + line for line in e.PITCH_MENU),
            e.PROMPT_PITCH + "2",
            *(" " + line for line in e.END_MENU),
            e.PROMPT_NEXT + "2",
        ]
        position = 0
        for line in expected:
            self.assertIn(line, lines[position:], f"{line!r} missing or out of order")
            position = lines.index(line, position) + 1

    def test_table_is_unchanged(self):
        got = table_section(text_lines(self.out, "utf-8"))
        want = table_section(text_lines(reference(), "cp932"))
        self.assertEqual(got, want)
        rows = row_lines(got)
        self.assertEqual([int(row[:5]) for row in rows], list(range(0, 101, 10)))
        for row in got:
            self.assertTrue(row.isascii(), row)

    def test_table_rows_equal_those_of_a_piped_run(self):
        piped = e.run(e.answers(*ANSWERS), env=environment("C.UTF-8"))
        self.assertEqual(piped.status, 0)
        self.assertEqual(row_lines(text_lines(self.out, "utf-8")),
                         row_lines(text_lines(piped.stdout, "cp932")))

    def test_program_bytes_are_the_reference_in_utf8(self):
        # Without the terminal's own output processing and echo: the whole
        # stream is the Shift-JIS reference with every record converted, CR,
        # LF, FF and ESC in place.
        out, status = spawn_through_pty(environment("C.UTF-8"), "utf-8", raw=True)
        self.assertEqual(status, 0)
        self.assertEqual(out, e.on_terminal(reference_utf8()))

class TypedAnswerTest(unittest.TestCase):
    """What the user types reaches the answer read unconverted."""

    def test_non_ascii_answer_is_refused_and_asked_again(self):
        # Typed answers are not converted: a full-width digit is refused the
        # same way in either encoding, with the re-entry text, the question
        # again, and then an ASCII answer works.
        for lang, encoding in (("C.UTF-8", "utf-8"), ("C", "cp932")):
            with self.subTest(lang=lang):
                child = e.spawn_on_pty(environment(lang), dimensions=None, timeout=TIMEOUT)
                log = child.logfile_read
                try:
                    child.expect_exact(e.PROMPT_DESTINATION.encode(encoding))
                    child.send("２".encode(encoding) + b"\r")
                    child.expect_exact(e.REENTER.encode(encoding))
                    child.expect_exact(e.ASK_DESTINATION.encode(encoding))
                    child.expect_exact(e.PROMPT_DESTINATION.encode(encoding))
                    child.send("2\r")
                    child.expect_exact(e.PROMPT_TMIN.encode(encoding))
                except pexpect.ExceptionPexpect as error:
                    self.fail(f"{error.__class__.__name__}; output: {log.getvalue()!r}")
                finally:
                    child.close(force=True)


class ShiftJisBytesTest(unittest.TestCase):
    """Everything but a UTF-8 terminal gets the exact Shift-JIS bytes (on a
    terminal, the screen erase also homes the cursor)."""

    def test_pty_with_lang_c(self):
        out, status = spawn_through_pty(environment("C"), "cp932", raw=True)
        self.assertEqual(status, 0)
        self.assertEqual(out, e.on_terminal(reference()))

    def test_pty_with_lang_c_and_echo(self):
        out, status = spawn_through_pty(environment("C"), "cp932")
        self.assertEqual(status, 0)
        for text in JAPANESE_TEXTS:
            self.assertIn(e.sj(text), out)
        self.assertEqual(table_section(text_lines(out, "cp932")),
                         table_section(text_lines(reference(), "cp932")))

    def test_switch_off_on_a_utf8_pty(self):
        for value in ("no", "0", "false"):
            with self.subTest(value=value):
                out, status = spawn_through_pty(
                    environment("C.UTF-8", QUA_CONSOLE_UTF8=value), "cp932", raw=True)
                self.assertEqual(status, 0)
                self.assertEqual(out, e.on_terminal(reference()))

    def test_pipe_with_utf8_locale(self):
        result = e.run(e.answers(*ANSWERS), env=environment("C.UTF-8"))
        self.assertEqual((result.status, result.stderr), (0, b""))
        self.assertEqual(result.stdout, reference())

    def test_file_with_utf8_locale(self):
        with tempfile.TemporaryFile() as output:
            result = e.run(e.answers(*ANSWERS), env=environment("C.UTF-8"), stdout=output)
            output.seek(0)
            self.assertEqual((result.status, result.stderr), (0, b""))
            self.assertEqual(output.read(), reference())


class SwitchOnTest(unittest.TestCase):
    """QUA_CONSOLE_UTF8=yes converts even when standard output is a pipe."""

    def test_pipe_with_switch_on(self):
        for lang in ("C.UTF-8", "C"):
            for value in ("yes", "1", "true"):
                with self.subTest(lang=lang, value=value):
                    result = e.run(e.answers(*ANSWERS),
                                   env=environment(lang, QUA_CONSOLE_UTF8=value))
                    self.assertEqual((result.status, result.stderr), (0, b""))
                    self.assertEqual(result.stdout, reference_utf8())

    def test_switch_on_on_a_utf8_pty(self):
        out, status = spawn_through_pty(environment("C.UTF-8", QUA_CONSOLE_UTF8="yes"), "utf-8",
                                        raw=True)
        self.assertEqual(status, 0)
        self.assertEqual(out, e.on_terminal(reference_utf8()))


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class TmuxScreenTest(unittest.TestCase):
    """A screenshot-like check: the program in a 100 x 60 tmux pane under
    LANG=C.UTF-8, answers typed with send-keys, the screen read back with
    capture-pane."""

    def setUp(self):
        self.socket = f"morv-utf8-{os.getpid()}-{time.monotonic_ns()}"
        self.config = tempfile.NamedTemporaryFile("w", suffix=".conf", delete=False)
        # Keep the pane after its command ends: the status line stays readable.
        self.config.write("set -g remain-on-exit on\n")
        self.config.close()
        self.env = environment("C.UTF-8")
        self.env.pop("TMUX", None)
        self.tmux("new-session", "-d", "-x", "100", "-y", "60", "-s", "t",
                  f"env LANG=C.UTF-8 {shlex.quote(e.BINARY)}; echo \"[exit $?]\"")

    def tearDown(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env,
                       capture_output=True, timeout=10)
        os.unlink(self.config.name)

    def tmux(self, *args):
        done = subprocess.run(["tmux", "-L", self.socket, "-f", self.config.name, *args],
                              env=self.env, capture_output=True, timeout=10)
        if done.returncode != 0:
            raise AssertionError(f"tmux {args}: {done.stderr!r}")
        return done.stdout.decode("utf-8")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t").split("\n")

    def cursor_x(self):
        return int(self.tmux("display-message", "-p", "-t", "t", "#{cursor_x}").strip())

    def wait_for_prompt(self, prompt):
        """Polls until the cursor stands right behind `prompt` on its line;
        returns the screen."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            lines = self.screen()
            row = int(self.tmux("display-message", "-p", "-t", "t", "#{cursor_y}").strip())
            if row < len(lines) and lines[row].endswith(prompt.rstrip()):
                return lines
            if time.monotonic() > deadline:
                self.fail(f"prompt {prompt!r} did not appear; screen:\n" + "\n".join(lines))
            time.sleep(0.05)

    def answer(self, text):
        self.tmux("send-keys", "-t", "t", text, "Enter")

    def test_japanese_prompts_and_aligned_table(self):
        # The destination question: readable Japanese, and the answer column
        # where it belongs (the prompt's byte count + 1): a
        # double-byte character takes two columns, ･ one.
        lines = self.wait_for_prompt(e.PROMPT_DESTINATION)
        self.assertIn(" " + e.ASK_DESTINATION, lines)
        self.assertIn(" Morvandelquistor (Ver.1.10)", lines)
        self.assertEqual(self.cursor_x(), 31)
        self.answer("2")

        lines = self.wait_for_prompt(e.PROMPT_TMIN)
        self.assertIn(e.PROMPT_DESTINATION + "2", lines)
        self.assertEqual(self.cursor_x(), 23)
        self.answer("0")

        lines = self.wait_for_prompt(e.PROMPT_TMAX)
        self.assertIn(e.PROMPT_TMIN + "0", lines)
        self.assertEqual(self.cursor_x(), 23)
        self.answer("100")

        lines = self.wait_for_prompt(e.PROMPT_PITCH)
        self.assertIn(e.PROMPT_TMAX + "100", lines)
        for menu_line in e.PITCH_MENU:
            self.assertIn(" " + menu_line, lines)
            # The box's right edge: 29 columns for every line of the menu.
            self.assertEqual(display_width(menu_line), 29, menu_line)
        self.assertEqual(self.cursor_x(), 27)
        self.answer("2")

        # The table is written after a screen erase; the end-menu prompt
        # comes after it.
        lines = self.wait_for_prompt(e.PROMPT_NEXT)
        self.assertEqual(self.cursor_x(), 30)
        # The erase homed the cursor: the table starts at the top of the
        # screen, below the erase's own line.
        self.assertEqual(lines[0], "")
        self.assertIn("***** Morvandelquistor(Ver.1.10) *****", lines[1])
        for menu_line in e.END_MENU:
            self.assertIn(" " + menu_line, lines)
            self.assertEqual(display_width(menu_line), 27, menu_line)

        headings = [line for line in lines if line.startswith("Temp")]
        self.assertEqual(len(headings), 1, lines)
        heading = headings[0]
        words = list(re.finditer(r"\S+", heading))
        self.assertEqual([w.group() for w in words],
                         ["Temp"] + [str(k) for k in range(10)], heading)
        heading_ends = [w.end() - 1 for w in words[1:]]
        # Heading k ends in print column 13 + 7k (0-based 12 + 7k).
        self.assertEqual(heading_ends, [12 + 7 * k for k in range(10)])

        rows = [line for line in lines[lines.index(heading):] if ROW.match(line)]
        self.assertEqual([int(row[:5]) for row in rows], list(range(0, 101, 10)), lines)
        for row in rows:
            self.assertTrue(row.isascii(), row)
            points = [i for i, c in enumerate(row) if c == "."]
            self.assertEqual(points, heading_ends, f"row {row!r} not under {heading!r}")
            # The label is right-justified under "Temp" (columns 0 to 3).
            self.assertTrue(row[3].isdigit() and row[4] == " ", row)
        # The rows are those of the piped Shift-JIS run.
        self.assertEqual(rows, row_lines(text_lines(reference(), "cp932")))

        # The answer 2 ends the run with status 0, which the pane's shell
        # writes behind the program's output.
        self.answer("2")
        deadline = time.monotonic() + TIMEOUT
        while True:
            lines = self.screen()
            ending = [line for line in lines if line.startswith("[exit ")]
            if ending:
                break
            if time.monotonic() > deadline:
                self.fail("the program did not end after the end-menu answer 2:\n"
                          + "\n".join(lines))
            time.sleep(0.05)
        self.assertEqual(ending, ["[exit 0]"])


if __name__ == "__main__":
    unittest.main()
