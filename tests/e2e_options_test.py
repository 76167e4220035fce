"""End-to-end tests of the command line's options: one table without the
dialogue (on standard output as a printer file gets it, on the printer, as
CSV), each mistake with its one line and its status, and the help in English
and in Japanese.

Run from tests/: python3 -m unittest -v e2e_options_test
"""

import csv
import fractions
import io
import math
import os
import signal
import subprocess
import time
import unittest

import e2e_support as e
from e2e_support import PRN_NOT_FOUND, answers, report_line

MISTAKE_STATUS = 4
SEE_HELP = "; see morvandelquistor --help"
RANGE = ": a number of at most 10 characters, from -2147483648 to 2147483520"
# The help's and the mistakes' lines end as the platform's programs end theirs.
LINE_END = b"\r\n" if e.WINDOWS else b"\n"
# A table cut short by control-C: the shells' 128 + SIGINT on Linux; on
# Windows the console's status for control-C, 0xC000013A, of which a Linux
# parent of Wine sees the low byte.
INTERRUPTED = 0xC000013A & 0xFF if e.WINDOWS else 128 + signal.SIGINT


def table_options(tmin, tmax, pitch, *more):
    return ("--tmin", tmin, "--tmax", tmax, "--pitch", pitch, *more)


# The pitch as the options say it, by the dialogue's menu number.
PITCH_NUMBER = {"0.1": 1, "1": 2, "1.0": 2, "10": 3, "10.0": 3}


class OneTableTest(e.E2ECase):

    def test_a_table_on_standard_output_is_the_printer_files_table(self):
        for tmin, tmax, pitch in (("0", "100", "1"), ("-10.5", "120", "0.1"),
                                  ("-5", "300", "10.0"), ("0", "39", "1.0")):
            with self.subTest(tmin=tmin, tmax=tmax, pitch=pitch):
                # No dialogue: the keyboard is never read (an empty one would
                # end the run with report 24).
                result = e.run(b"", arguments=table_options(tmin, tmax, pitch))
                self.assertRun(result, e.table_bytes(float(tmin), float(tmax),
                                                     PITCH_NUMBER[pitch], self.notices))
        # The very bytes that answer 1 puts in a printer file.
        printer = self.tmp.join("printer")
        by_dialogue = e.run(answers("1", "-10.5", "120", "1", "", "2"),
                            env=e.base_env(QUA_PRINTER=printer))
        self.assertEqual(by_dialogue.status, 0)
        by_options = e.run(b"", arguments=table_options("-10.5", "120", "0.1"))
        self.assertEqual(by_options.stdout, self.read(printer))

    def test_print_sends_the_table_to_the_printer(self):
        printer = self.tmp.join("printer")
        result = e.run(b"", env=e.base_env(QUA_PRINTER=printer),
                       arguments=table_options("20", "30", "1", "--print"))
        self.assertRun(result, b"")  # no dialogue, no paper prompt, no end menu
        self.assertEqual(self.read(printer), e.table_bytes(20, 30, 2, self.notices))

    def test_a_failure_is_the_report_the_dialogues_table_gets(self):
        env = e.base_env(QUA_PRINTER="/nonexistent/dir/prn")
        result = e.run(b"", env=env, arguments=table_options("0", "1", "10", "--print"))
        self.assertRun(result, b"", e.system_line("path not found") + PRN_NOT_FOUND,
                       e.STATUS_NOT_FOUND)

    @e.posix_only("the spooler's lp stands for the printer on Linux only")
    def test_print_to_the_spooler_names_the_job_by_its_bounds(self):
        # A stand-in `lp` that keeps the job and its arguments.
        job = self.tmp.join("job")
        env = self.stand_in_lp(f'printf "%s\\n" "$@" > {job}.args\nexec cat > {job}')
        result = e.run(b"", env=env, arguments=table_options("-10.5", "50", "0.1", "--print"))
        self.assertRun(result, b"")
        self.assertEqual(self.read(job + ".args").decode(),
                         "-s\n-o\ncpi=11\n-t\nmorvandelquistor -10 to 50 deg C, pitch 0.1\n")
        self.assertEqual(self.read(job),
                         e.spooled_job(e.table_bytes(-10.5, 50, 1, self.notices)))

    @e.posix_only("/dev/stdout is Linux's")
    def test_settings_that_the_table_does_not_use_refuse_nothing(self):
        # The printer is not used without --print, nor QUAV5 and QUAV6 by a
        # table: none of them may refuse the CSV that standard output writes.
        expected = e.run(b"", arguments=table_options("0", "10", "1", "--csv")).stdout
        out = self.tmp.join("x.csv")
        for setting in ({"QUA_PRINTER": "/dev/stdout"}, {"QUAV6": out}, {"QUAV5": out}):
            with self.subTest(setting=setting):
                with open(out, "wb") as stdout:
                    result = e.run(b"", env=e.base_env(**setting), stdout=stdout,
                                   arguments=table_options("0", "10", "1", "--csv"))
                self.assertEqual((result.stderr, result.status), (b"", 0))
                self.assertEqual(self.read(out), expected)
        # With --print the standard output is not used: the printer may be
        # its file.
        with open(out, "wb") as stdout:
            result = e.run(b"", env=e.base_env(QUA_PRINTER="/dev/stdout"), stdout=stdout,
                           arguments=table_options("0", "10", "1", "--print"))
        self.assertEqual((result.stderr, result.status), (b"", 0))
        self.assertEqual(self.read(out), e.table_bytes(0, 10, 2, self.notices))

    @e.posix_only("/dev/full is Linux's")
    def test_a_table_that_cannot_be_written_is_report_38(self):
        for extra in ((), ("--csv",)):
            with self.subTest(extra=extra):
                with open("/dev/full", "wb") as full:
                    result = e.run(b"", stdout=full,
                                   arguments=table_options("0", "100", "1", *extra))
                self.assertEqual(result.stderr, report_line("No space left on device")
                                 + report_line("severe (38): error during write, unit 0, "
                                               "file CON"))
                self.assertEqual(result.status, e.STATUS_WRITE_ERROR)


def reads_back_to(text, value):
    """Whether the decimal `text` reads as the binary32 `value`: rounded to
    nearest, ties to even, exactly (no binary64 on the way); the spreadsheets'
    #N/A is NaN and #NUM! an infinity (only +inf occurs)."""
    if text == "#N/A":
        return math.isnan(value)
    if text == "#NUM!":
        return value == math.inf
    if not math.isfinite(value):
        return False
    decimal = fractions.Fraction(text)
    bits = e.f32_bits(value)
    if decimal == 0 or (decimal < 0) != (bits >> 31 == 1):
        return decimal == 0 and value == 0 and text.startswith("-") == (bits >> 31 == 1)
    magnitude = bits & 0x7FFFFFFF
    here = fractions.Fraction(abs(value))
    below = fractions.Fraction(e.f32_from_bits(magnitude - 1)) if magnitude > 0 else -here
    if magnitude + 1 == 0x7F800000:  # the largest: rounding up from here overflows
        above = 2 * here - below
    else:
        above = fractions.Fraction(e.f32_from_bits(magnitude + 1))
    low, high = (here + below) / 2, (here + above) / 2
    even = magnitude % 2 == 0
    return (low < abs(decimal) < high) or (even and abs(decimal) in (low, high))


class CsvTest(e.E2ECase):
    """The CSV reads in a spreadsheet-style reader (Python's csv), its lines
    end with CR LF, and every value reads back to the binary32 that the
    table computes: the column temperatures of the table's model and their
    pressures by the build's own `pressure` tool."""

    def test_every_value_reads_back_to_the_tables_binary32(self):
        for tmin, tmax, pitch in (("-10.5", "120", "0.1"), ("0", "199", "1"),
                                  ("-40", "2000", "10"), ("-0.5", "0.5", "0.1"),
                                  ("2000000000", "2000000100", "10")):
            with self.subTest(tmin=tmin, tmax=tmax, pitch=pitch):
                result = e.run(b"", arguments=table_options(tmin, tmax, pitch, "--csv"))
                self.assertEqual((result.stderr, result.status), (b"", 0))
                text = result.stdout.decode("ascii")
                self.assertTrue(text.endswith("\r\n"))
                self.assertNotIn("\n", text.replace("\r\n", ""))
                rows = list(csv.reader(io.StringIO(text, newline="")))
                self.assertEqual(rows[0], ["temperature_degC", "pressure_Pa"])
                columns = [t for _, _, ten in e.table_rows(float(tmin), float(tmax),
                                                           PITCH_NUMBER[pitch])
                           for t in ten]
                self.assertEqual(len(rows) - 1, len(columns))
                expected = e.pressures(columns)
                for (temperature, pressure), t, p in zip(rows[1:], columns, expected):
                    self.assertTrue(reads_back_to(temperature, t), (temperature, t))
                    self.assertTrue(reads_back_to(pressure, p), (pressure, p, t))

    def test_overflowing_pressures_are_the_spreadsheets_number_error(self):
        result = e.run(b"", arguments=table_options("2000000000", "2000000100", "10", "--csv"))
        self.assertIn(b"2e+09,#NUM!\r\n", result.stdout)

    def test_below_absolute_zero_the_pressure_is_not_available(self):
        # The formula has no value below -273.15 degrees: NaN, the
        # spreadsheets' #N/A; from there on a pressure, 0 where it underflows.
        result = e.run(b"", arguments=table_options("-300", "-270", "10", "--csv"))
        self.assertEqual((result.stderr, result.status), (b"", 0))
        lines = result.stdout.decode("ascii").split("\r\n")
        self.assertEqual(lines[1:6], ["-300,#N/A", "-290,#N/A", "-280,#N/A", "-270,0", "-260,0"])


class InterruptedTableTest(e.E2ECase):
    """A table cut short is a failure that a script can tell from a finished
    one; a signal that the program started with ignored stays ignored."""

    LONG_CSV = table_options("0", "2000000", "0.1", "--csv")

    def start(self, arguments, preexec_fn=None):
        proc = subprocess.Popen(e.command(*arguments), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=e.base_env(), preexec_fn=preexec_fn)
        self.addCleanup(self.stop, proc)
        return proc

    @staticmethod
    def stop(proc):
        if proc.poll() is None:
            proc.kill()
        proc.wait(timeout=30)
        proc.stdout.close()
        proc.stderr.close()

    def interrupted(self, sig):
        """The status and the report of a long CSV that `sig` cuts short."""
        proc = self.start(self.LONG_CSV)
        out = e.PipeReader(proc.stdout)
        self.assertTrue(out.until(b"\r\n10,", timeout=30), bytes(out.data[-200:]))
        os.kill(proc.pid, sig)
        self.assertTrue(out.to_end(timeout=30), "the output did not end")
        return proc.wait(timeout=30), proc.stderr.read()

    def test_control_c_ends_the_table_as_a_failure(self):
        status, err = self.interrupted(signal.SIGINT)
        self.assertEqual(status, INTERRUPTED)
        self.assertEqual(err, e.CONTROL_C + b"\r\n")

    @e.posix_only("the signals of a Linux terminal")
    def test_each_signal_has_the_shells_status(self):
        for sig, word in ((signal.SIGQUIT, b"control-BREAK"), (signal.SIGHUP, b"window-CLOSE")):
            with self.subTest(sig=sig):
                status, err = self.interrupted(sig)
                self.assertEqual(status, 128 + sig)
                self.assertEqual(err, b"quavex: error (200): program aborting due to "
                                 + word + b" event\r\n")

    @e.posix_only("nohup and background jobs ignore the signals as Linux does")
    def test_signals_ignored_at_the_start_stay_ignored(self):
        # As nohup and a shell's background job start it: SIGHUP, SIGINT and
        # SIGQUIT ignored. The signals come while the table waits for its
        # reader; the table is written whole all the same.
        arguments = table_options("0", "20000", "0.1", "--csv")
        whole = e.run(b"", arguments=arguments).stdout

        def ignore_signals():
            for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
                signal.signal(sig, signal.SIG_IGN)

        proc = self.start(arguments, preexec_fn=ignore_signals)
        out = e.PipeReader(proc.stdout)
        self.assertTrue(out.until(b"\r\n10,", timeout=30))
        for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            os.kill(proc.pid, sig)
        time.sleep(0.3)
        self.assertTrue(out.to_end(timeout=60), "the output did not end")
        self.assertEqual((proc.wait(timeout=30), proc.stderr.read()), (0, b""))
        self.assertEqual(bytes(out.data), whole)


class MistakeTest(e.E2ECase):
    """Each mistake: one line on standard error that names it and points to
    the help, nothing on standard output, status 4."""

    CASES = (
        (("--bogus",), 'unknown option "--bogus"'),
        (("-x",), 'unknown option "-x"'),
        (("--tm", "0"), 'option "--tm" is ambiguous: --tmin, --tmax'),
        (("--tmin",), 'option "--tmin" needs a value'),
        (("--tmin", "--tmax", "5", "--pitch", "1"), 'option "--tmin" needs a value'),
        (("--csv=yes",), 'option "--csv" takes no value'),
        (("--print", "--print"), 'option "--print" is given twice'),
        (("answers.txt",), 'unexpected argument "answers.txt"'),
        # Options after a plain argument are no options.
        (("table", "--help"), 'unexpected argument "table"'),
        (("--tmin", "0", "--tmax", "100"),
         "--pitch is missing: a table needs --tmin, --tmax and --pitch"),
        (("--csv",), "--tmin is missing: a table needs --tmin, --tmax and --pitch"),
        (table_options("0", "1", "1", "--print", "--csv"), "--print and --csv do not go together"),
        (table_options("0", "1", "1", "--csv", "--svg"), "--csv and --svg do not go together"),
        (table_options("0", "1", "1", "--scale", "log"), "--scale goes with --svg only"),
        (table_options("0", "1", "1", "--svg", "--scale", "ln"),
         '--scale "ln" is no scale: linear or log'),
        # The values: read whole, never cut as the dialogue's field cuts them.
        (table_options("12345678901", "2e9", "1"),
         '--tmin "12345678901" is no temperature (longer than 10 characters)' + RANGE),
        (table_options("12abc", "20", "1"),
         '--tmin "12abc" is no temperature (not a number)' + RANGE),
        (table_options("e5", "20", "1"), '--tmin "e5" is no temperature (no digit)' + RANGE),
        (table_options(" ", "20", "1"), '--tmin " " is no temperature (no digit)' + RANGE),
        (table_options("0", "2147483600", "1"),
         '--tmax "2147483600" is no temperature (rounds to 2147483648 in single precision)'
         + RANGE),
        (table_options("100", "0", "1"), '--tmin "100" is not below --tmax "0"'),
        (table_options("0", "100", "2"), '--pitch "2" is no pitch: 0.1, 1 or 10'),
        # The user's words can neither drive the terminal nor break the line.
        (table_options("\x1b]0;x\x07\x1b[2J", "1", "1"),
         '--tmin "\\x1b]0;x\\x07\\x1b[2J" is no temperature (no digit)' + RANGE),
        (table_options("0", "1", "1\n2"), '--pitch "1\\x0a2" is no pitch: 0.1, 1 or 10'),
        (("x" * 4000,), 'unexpected argument "' + "x" * 64 + '..."'),
    )

    def test_each_mistake_has_its_line_and_the_status(self):
        for arguments, what in self.CASES:
            with self.subTest(arguments=[a[:80] for a in arguments]):
                result = e.run(b"", arguments=arguments)
                self.assertRun(result, b"",
                               b"morvandelquistor: " + what.encode() + SEE_HELP.encode()
                               + LINE_END, MISTAKE_STATUS)

    @e.posix_only("/dev/stdout is Linux's")
    def test_a_mistake_is_told_whatever_the_settings(self):
        # Found before the settings are looked at: a printer that would be
        # refused does not hide it.
        out = self.tmp.join("out")
        with open(out, "wb") as stdout:
            result = e.run(b"", env=e.base_env(QUA_PRINTER="/dev/stdout", QUAV6="/dev/stdout"),
                           stdout=stdout, arguments=table_options("x", "1", "1", "--print"))
        self.assertEqual(result.status, MISTAKE_STATUS, result.stderr)
        self.assertEqual(self.read(out), b"")

    @e.posix_only("the locale's code set is Linux's")
    def test_a_mistake_in_japanese_under_a_japanese_locale(self):
        result = e.run(b"", env=e.base_env(LC_ALL=None, LANG="ja_JP.UTF-8"),
                       arguments=table_options("温", "1", "1"))
        self.assertEqual(result.status, MISTAKE_STATUS)
        self.assertEqual(result.stderr.decode("utf-8"),
                         'morvandelquistor: --tmin "温" は温度ではありません (数字がありません)。'
                         "温度は 10 文字以内の数で、-2147483648 から 2147483520 までです"
                         " (morvandelquistor --help を参照)\n")


class HelpTest(e.E2ECase):

    def help(self, **env):
        result = e.run(b"", env=e.base_env(**env), arguments=("--help",))
        self.assertEqual((result.stderr, result.status), (b"", 0))
        return result.stdout

    def test_help_in_english_lists_the_options_and_the_settings(self):
        text = self.help().decode("ascii").replace("\r\n", "\n")
        self.assertTrue(text.startswith("Usage: morvandelquistor\n"), text)
        for words in ("--tmin T, --tmax T", "--pitch P", "--print", "--csv", "status 4",
                      "QUA_PRINTER", "QUAV0", "QUAV5", "QUAV6", "QUA_CONSOLE_UTF8"):
            self.assertIn(words, text)

    def test_help_in_japanese_under_a_japanese_locale(self):
        # The locale of messages decides (LC_ALL, then LC_MESSAGES, then
        # LANG); Wine takes the interface language from the same variables.
        # The help is in the locale's code set, on a pipe as on a terminal:
        # UTF-8 under a UTF-8 locale, Shift-JIS on Windows (whose console
        # shows it as Unicode).
        english = self.help()
        for env in ({"LC_ALL": None, "LANG": "ja_JP.UTF-8"},
                    {"LC_ALL": None, "LC_MESSAGES": "ja_JP.UTF-8", "LANG": "C.UTF-8"},
                    {"LC_ALL": "ja_JP.UTF-8"}):
            with self.subTest(env=env):
                data = self.help(**env)
                text = data.decode("cp932" if e.WINDOWS else "utf-8")
                if e.WINDOWS:
                    self.assertNotIn(b"\n", data.replace(b"\r\n", b""))
                    text = text.replace("\r\n", "\n")
                self.assertTrue(text.startswith("使い方: morvandelquistor\n"), text[:80])
                for words in ("--tmin T, --tmax T", "--pitch P", "--print", "--csv",
                              "QUA_PRINTER", "QUAV6", "実行時エラーメッセージ", "バージョンを表示"):
                    self.assertIn(words, text)
                self.assertNotEqual(data, english)
        self.assertEqual(self.help(LC_ALL="C", LANG="ja_JP.UTF-8"), english)  # LC_ALL first

    @e.posix_only("the locale's code set is Linux's")
    def test_help_in_shift_jis_under_a_shift_jis_locale(self):
        # A Shift-JIS locale, whether or not the system has it.
        data = self.help(LC_ALL="ja_JP.SJIS")
        self.assertTrue(data.decode("cp932").startswith("使い方: morvandelquistor\n"))

    @unittest.skipUnless(e.WINDOWS, "the Windows build's own behaviour")
    def test_slash_question_mark_is_the_help(self):
        result = e.run(b"", arguments=("/?",))
        self.assertEqual((result.stdout, result.stderr, result.status), (self.help(), b"", 0))


if __name__ == "__main__":
    unittest.main()
