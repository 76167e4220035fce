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
import unittest

import e2e_support as e
from e2e_support import PRN_NOT_FOUND, answers, report_line

MISTAKE_STATUS = 4
SEE_HELP = "; see morvandelquistor --help"
NO_TEMPERATURE = (" is no temperature: a number of at most 10 characters, "
                  "from -2147483648 to below 2147483648")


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


class MistakeTest(e.E2ECase):
    """Each mistake: one line on standard error that names it and points to
    the help, nothing on standard output, status 4."""

    CASES = (
        (("--bogus",), 'unknown option "--bogus"'),
        (("-x",), 'unknown option "-x"'),
        (("--tmin",), 'option "--tmin" needs a value'),
        (("--csv=yes",), 'option "--csv" takes no value'),
        (("--print", "--print"), 'option "--print" is given twice'),
        (("answers.txt",), 'unexpected argument "answers.txt"'),
        (("--tmin", "0", "--tmax", "100"),
         "--pitch is missing: a table needs --tmin, --tmax and --pitch"),
        (("--csv",), "--tmin is missing: a table needs --tmin, --tmax and --pitch"),
        (table_options("0", "1", "1", "--print", "--csv"), "--print and --csv do not go together"),
        # The values: read whole, never cut as the dialogue's field cuts them.
        (table_options("12345678901", "2e9", "1"), '--tmin "12345678901"' + NO_TEMPERATURE),
        (table_options("12abc", "20", "1"), '--tmin "12abc"' + NO_TEMPERATURE),
        (table_options("0", "2147483648", "1"), '--tmax "2147483648"' + NO_TEMPERATURE),
        (table_options("100", "0", "1"), '--tmin "100" is not below --tmax "0"'),
        (table_options("0", "100", "2"), '--pitch "2" is no pitch: 0.1, 1 or 10'),
    )

    def test_each_mistake_has_its_line_and_the_status(self):
        for arguments, what in self.CASES:
            with self.subTest(arguments=arguments):
                result = e.run(b"", arguments=arguments)
                self.assertRun(result, b"",
                               b"morvandelquistor: " + what.encode() + SEE_HELP.encode() + b"\n",
                               MISTAKE_STATUS)


class HelpTest(e.E2ECase):

    def help(self, **env):
        result = e.run(b"", env=e.base_env(**env), arguments=("--help",))
        self.assertEqual((result.stderr, result.status), (b"", 0))
        return result.stdout

    def test_help_in_english_lists_the_options_and_the_settings(self):
        text = self.help().decode("ascii")
        self.assertTrue(text.startswith("Usage: morvandelquistor\n"), text)
        for words in ("--tmin T, --tmax T", "--pitch P", "--print", "--csv", "status 4",
                      "QUA_PRINTER", "QUAV0", "QUAV5", "QUAV6", "QUA_CONSOLE_UTF8"):
            self.assertIn(words, text)

    def test_help_in_japanese_under_a_japanese_locale(self):
        # The locale of messages decides (LC_ALL, then LC_MESSAGES, then
        # LANG); Wine takes the interface language from the same variables.
        english = self.help()
        for env in ({"LC_ALL": None, "LANG": "ja_JP.UTF-8"},
                    {"LC_ALL": None, "LC_MESSAGES": "ja_JP.UTF-8", "LANG": "C"},
                    {"LC_ALL": "ja_JP.UTF-8"}):
            with self.subTest(env=env):
                # Through the dialogue's rendering: Shift-JIS on a pipe, as
                # Unicode where the setting asks for it.
                shift_jis = self.help(QUA_CONSOLE_UTF8="no", **env)
                unicode = self.help(QUA_CONSOLE_UTF8="yes", **env)
                text = shift_jis.decode("cp932")
                if e.WINDOWS:
                    self.assertEqual(unicode, shift_jis)  # Windows renders a console only
                else:
                    self.assertEqual(unicode.decode("utf-8"), text)
                self.assertTrue(text.startswith("使い方: morvandelquistor\n"), text[:80])
                for words in ("--tmin T, --tmax T", "--pitch P", "--print", "--csv",
                              "QUA_PRINTER", "QUAV6", "実行時エラーメッセージ", "バージョンを表示"):
                    self.assertIn(words, text)
                self.assertNotEqual(shift_jis, english)
        self.assertEqual(self.help(LC_ALL="C", LANG="ja_JP.UTF-8"), english)  # LC_ALL first


if __name__ == "__main__":
    unittest.main()
