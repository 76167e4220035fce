"""End-to-end tests of the dialogue with the answers on a
pipe: the whole standard output, the standard error and the exit status are
compared byte for byte with what the rules give.

Run from tests/: python3 -m unittest -v e2e_dialogue_test
"""

import os
import unittest

import e2e_support as e
from e2e_support import (BOUNDS_REVERSED, EOF_REPORT, PROMPT_NEXT, PROMPT_PITCH, PROMPT_TMAX,
                         PROMPT_TMIN, REENTER, REENTER_NEXT, REENTER_PITCH, answers)

# Bounds and pitch that give a one-row table (labels 0, pitch number 3).
SHORT = ("0", "1", "3")


class DialogueCase(e.E2ECase):
    def short_rest(self, screen):
        """After the destination answer: SHORT answered, the table on the
        screen, the end menu."""
        return screen.lower().upper().pitch_menu().screen_table(0, 1, 3).end_menu()


class ScreenCycleTest(DialogueCase):

    def test_example_cycle_whole_stdout(self):
        # The road of one cycle: 2, 0, 100, pitch number 2, then end.
        result = e.run(answers("2", "0", "100", "2", "2"))
        expected = self.screen().screen_cycle(0, 100, 2).bytes()
        self.assertRun(result, expected)

    def test_example_cycle_structure_and_hand_checked_rows(self):
        result = e.run(answers("2", "0", "100", "2", "2"))
        out = result.stdout
        # The screen is erased twice: at the banner and before the table.
        self.assertEqual(out.count(e.ERASE), 2)
        self.assertTrue(out.startswith(e.ERASE))
        table_start = out.index(e.ERASE, 1) + len(e.ERASE)
        table_end = out.index(b"\f\r\n") + 3
        table = out[table_start:table_end]
        # First header record: T CR, no LF before it; every further record LF T CR.
        self.assertTrue(table.startswith(b" " * 21 + e.HEADER_TITLE + b" " * 11 + b"Unit: Pa\r\n"))
        # Split at the CRs that end the records: the first header record has
        # no LF before it, every later one has, the page eject is FF alone
        # (an owed LF is dropped), and the close's LF comes last.
        pieces = table.split(b"\r")
        self.assertEqual(pieces[-2:], [b"\f", b"\n"])
        records = [pieces[0]]
        for piece in pieces[1:-2]:
            self.assertTrue(piece.startswith(b"\n"), piece)
            records.append(piece[1:])
        self.assertEqual(len(records), 5 + 11 + 2)  # header, rows, two blank lines
        self.assertEqual(records[2], b"")
        self.assertEqual(records[4], b"")
        rows = records[5:10] + records[11:16] + records[17:]
        self.assertEqual([int(line[:4]) for line in rows], list(range(0, 101, 10)))
        self.assertEqual(records[10], b"")
        self.assertEqual(records[16], b"")
        # Values checked by hand: 0 C -> 611.2 Pa, 20 C -> 2339.2 Pa, 100 C -> 101419. Pa.
        self.assertTrue(records[5].startswith(b"   0     611.2"))
        self.assertTrue(records[7].startswith(b"  20    2339.2"))
        self.assertTrue(records[17].startswith(b" 100  101419."))
        # Rows 0-20 RowTenths (77 print columns), 30-100 RowUnits (76).
        for line in rows:
            self.assertEqual(len(line), 77 if int(line[:4]) < 30 else 76, line)
        # The close's LF, then the end menu at once.
        self.assertTrue(out[table_end - 3:].startswith(b"\f\r\n *****"))
        self.assertTrue(out.endswith(e.sj(PROMPT_NEXT)))

    def test_lower_bound_with_decimals_pitch_1(self):
        # TMIN 20.5, TMAX 21.0, pitch 1: rows 20 and 21 from 20.5 and 21.5.
        result = e.run(answers("2", "20.5", "21.0", "1", "2"))
        self.assertRun(result, self.screen().screen_cycle(20.5, 21.0, 1).bytes())

    def test_negative_bounds(self):
        result = e.run(answers("2", "-5.5", "5", "2", "2"))
        self.assertRun(result, self.screen().screen_cycle(-5.5, 5, 2).bytes())

    def test_forty_one_rows_page_eject_and_second_header(self):
        result = e.run(answers("2", "0", "40", "1", "2"))
        expected = self.screen().screen_cycle(0, 40, 1).bytes()
        self.assertRun(result, expected)
        # Row 40 stands alone under the second header.
        self.assertEqual(result.stdout.count(e.HEADER_TITLE), 2)
        self.assertEqual(result.stdout.count(b"\f\r"), 2)

    def test_end_menu_1_starts_again_then_2_stops(self):
        result = e.run(answers("2", *SHORT, "1", "2", "20", "30", "2", "2"))
        screen = self.screen().screen_cycle(0, 1, 3)
        screen.screen_cycle(20, 30, 2)
        self.assertRun(result, screen.bytes())

    def test_crlf_lines_and_text_behind_the_field(self):
        # A CR before the LF is dropped; bytes behind the field are ignored;
        # a comma ends the field.
        result = e.run(b"2   and more\r\n0,5\r\n1\r\n3   please\r\n2\r\n")
        self.assertRun(result, self.screen().screen_cycle(0, 1, 3).bytes())


class DestinationTest(DialogueCase):

    def test_input_error_shows_text_then_empty_line_question_prompt(self):
        result = e.run(answers("a", "2", *SHORT, "2"))
        screen = self.screen().banner().destination().free(REENTER).destination()
        self.assertRun(result, self.short_rest(screen).bytes())

    def test_out_of_range_repeats_without_message(self):
        for wrong in ("0", "3", "-1", "9999"):
            with self.subTest(answer=wrong):
                result = e.run(answers(wrong, "2", *SHORT, "2"))
                screen = self.screen().banner().destination().destination()
                self.assertRun(result, self.short_rest(screen).bytes())

    def test_empty_line_reads_zero_and_is_asked_again(self):
        result = e.run(answers("", "", "2", *SHORT, "2"))
        screen = self.screen().banner().destination().destination().destination()
        self.assertRun(result, self.short_rest(screen).bytes())

    def test_errors_and_out_of_range_mixed(self):
        result = e.run(answers("x", "3", "1.0", "2", *SHORT, "2"))
        screen = (self.screen().banner().destination().free(REENTER).destination()
                  .destination().free(REENTER).destination())
        self.assertRun(result, self.short_rest(screen).bytes())


class BoundsTest(DialogueCase):

    def rest_after_bounds(self, screen, tmin, tmax):
        return screen.pitch_menu().screen_table(tmin, tmax, 3).end_menu()

    def test_lower_bound_input_error_prompt_only(self):
        result = e.run(answers("2", "x", "0", "1", "3", "2"))
        screen = self.screen().banner().destination().lower().free(REENTER).prompt(PROMPT_TMIN)
        self.assertRun(result, self.rest_after_bounds(screen.upper(), 0, 1).bytes())

    def test_upper_bound_input_error_prompt_only(self):
        result = e.run(answers("2", "0", "1.2.3", "1", "3", "2"))
        screen = (self.screen().banner().destination().lower().upper()
                  .free(REENTER).prompt(PROMPT_TMAX))
        self.assertRun(result, self.rest_after_bounds(screen, 0, 1).bytes())

    def test_empty_line_at_lower_bound_is_zero(self):
        result = e.run(answers("2", "", "1", "3", "2"))
        screen = self.screen().banner().destination().lower().upper()
        self.assertRun(result, self.rest_after_bounds(screen, 0, 1).bytes())

    def test_equal_bounds_refused_both_asked_again(self):
        result = e.run(answers("2", "20", "20", "0", "1", "3", "2"))
        screen = (self.screen().banner().destination().lower().upper()
                  .empty().free(BOUNDS_REVERSED).prompt(PROMPT_TMIN).upper())
        self.assertRun(result, self.rest_after_bounds(screen, 0, 1).bytes())

    def test_reversed_bounds_refused_twice(self):
        result = e.run(answers("2", "30", "20", "5", "-5", "0", "1", "3", "2"))
        screen = (self.screen().banner().destination().lower().upper()
                  .empty().free(BOUNDS_REVERSED).prompt(PROMPT_TMIN).upper()
                  .empty().free(BOUNDS_REVERSED).prompt(PROMPT_TMIN).upper())
        self.assertRun(result, self.rest_after_bounds(screen, 0, 1).bytes())

    def test_input_error_after_bounds_check(self):
        result = e.run(answers("2", "1", "1", "?", "0", "z", "1", "3", "2"))
        screen = (self.screen().banner().destination().lower().upper()
                  .empty().free(BOUNDS_REVERSED).prompt(PROMPT_TMIN)
                  .free(REENTER).prompt(PROMPT_TMIN)
                  .upper().free(REENTER).prompt(PROMPT_TMAX))
        self.assertRun(result, self.rest_after_bounds(screen, 0, 1).bytes())

    def test_close_bounds_accepted(self):
        result = e.run(answers("2", "20.5", "20.6", "2", "2"))
        screen = self.screen().banner().destination().lower().upper().pitch_menu()
        self.assertRun(result, screen.screen_table(20.5, 20.6, 2).end_menu().bytes())

    def test_not_a_number_refused_at_its_question(self):
        nan = "       NaN"  # seven blanks: the word reaches the end of the field
        result = e.run(answers("2", nan, "0", nan, "1", "3", "2"))
        screen = (self.screen().banner().destination().lower().free(REENTER).prompt(PROMPT_TMIN)
                  .upper().free(REENTER).prompt(PROMPT_TMAX))
        self.assertRun(result, self.rest_after_bounds(screen, 0, 1).bytes())

    def test_huge_and_infinite_bounds_refused(self):
        cases = [
            ("tmin", "1e10"), ("tmin", "  Infinity"), ("tmin", "2147483647"),
            ("tmin", "-3e9"), ("tmax", "-3e9"), ("tmax", " -Infinity"), ("tmax", "  infinity"),
            ("tmax", "3E38"),
        ]
        for which, answer in cases:
            with self.subTest(question=which, answer=answer):
                if which == "tmin":
                    result = e.run(answers("2", answer, "0", "1", "3", "2"))
                    screen = (self.screen().banner().destination().lower()
                              .free(REENTER).prompt(PROMPT_TMIN).upper())
                else:
                    result = e.run(answers("2", "0", answer, "1", "3", "2"))
                    screen = (self.screen().banner().destination().lower().upper()
                              .free(REENTER).prompt(PROMPT_TMAX))
                self.assertRun(result, self.rest_after_bounds(screen, 0, 1).bytes())

    def test_large_negative_bounds_accepted(self):
        # Of -2147483648 only the first ten bytes are read.
        # "-214748364" is the field: -214748364 rounds to -214748368.0 in
        # single precision; with TMAX -214748300 (-214748304.0) the table has
        # one row at pitch number 3.
        result = e.run(answers("2", "-2147483648", "-214748300", "3", "2"))
        screen = self.screen().banner().destination().lower().upper().pitch_menu()
        expected = screen.screen_table(-214748364.0, -214748300.0, 3).end_menu().bytes()
        self.assertRun(result, expected)


class PitchTest(DialogueCase):

    def test_out_of_range_prompt_only_menu_not_repeated(self):
        result = e.run(answers("2", "0", "1", "4", "0", "-3", "3", "2"))
        screen = (self.screen().banner().destination().lower().upper().pitch_menu()
                  .prompt(PROMPT_PITCH).prompt(PROMPT_PITCH).prompt(PROMPT_PITCH))
        self.assertRun(result, screen.screen_table(0, 1, 3).end_menu().bytes())

    def test_input_error_text_then_prompt(self):
        result = e.run(answers("2", "0", "1", "x", "1.", "3", "2"))
        screen = (self.screen().banner().destination().lower().upper().pitch_menu()
                  .free(REENTER_PITCH).prompt(PROMPT_PITCH)
                  .free(REENTER_PITCH).prompt(PROMPT_PITCH))
        self.assertRun(result, screen.screen_table(0, 1, 3).end_menu().bytes())


class EndMenuTest(DialogueCase):

    def test_out_of_range_and_input_error(self):
        result = e.run(answers("2", *SHORT, "3", "x", "0", "2"))
        screen = (self.screen().screen_cycle(0, 1, 3)
                  .prompt(PROMPT_NEXT).free(REENTER_NEXT).prompt(PROMPT_NEXT).prompt(PROMPT_NEXT))
        self.assertRun(result, screen.bytes())

    def test_answer_2_writes_nothing_more_and_ignores_further_input(self):
        result = e.run(answers("2", *SHORT, "2", "1", "2", "garbage"))
        self.assertRun(result, self.screen().screen_cycle(0, 1, 3).bytes())


class PrinterTest(DialogueCase):
    def setUp(self):
        super().setUp()
        self.printer = self.tmp.join("printer.out")
        self.env = e.base_env(QUA_PRINTER=self.printer)

    def read_printer(self):
        with open(self.printer, "rb") as f:
            return f.read()

    def test_printer_cycle(self):
        # The pause line's content is ignored; the next line answers the end menu.
        result = e.run(answers("1", "0", "100", "2", "any text at all, 1 2 3", "2"), env=self.env)
        self.assertRun(result, self.screen().printer_cycle().bytes())
        self.assertEqual(self.read_printer(), e.table_bytes(0, 100, 2, self.notices))
        self.assertNotIn(e.HEADER_TITLE, result.stdout)

    def test_printer_file_is_appended_to(self):
        with open(self.printer, "wb") as f:
            f.write(b"earlier job\n")
        result = e.run(answers("1", "0", "1", "3", "", "2"), env=self.env)
        self.assertRun(result, self.screen().printer_cycle().bytes())
        self.assertEqual(self.read_printer(),
                         b"earlier job\n" + e.table_bytes(0, 1, 3, self.notices))

    def test_cycles_mixing_printer_and_screen(self):
        result = e.run(answers("1", "0", "45", "1", "", "1",
                               "2", "10", "30", "2", "1",
                               "1", "-10", "50", "3", "ok", "2"), env=self.env)
        screen = self.screen().printer_cycle().screen_cycle(10, 30, 2).printer_cycle()
        self.assertRun(result, screen.bytes())
        self.assertEqual(self.read_printer(),
                         e.table_bytes(0, 45, 1, self.notices)
                         + e.table_bytes(-10, 50, 3, self.notices))

    def test_end_of_input_at_paper_prompt(self):
        result = e.run(answers("1", "0", "100", "2"), env=self.env)
        screen = self.screen().questions().paper()
        self.assertRun(result, screen.bytes(), EOF_REPORT, e.STATUS_EOF)
        # The printer was opened before the prompt; nothing was written to it.
        self.assertTrue(os.path.exists(self.printer))
        self.assertEqual(self.read_printer(), b"")


class EndOfInputTest(DialogueCase):
    """A pipe that has ended: report 24, status 24, no re-entry text, nothing
    after."""

    def check(self, stdin, screen):
        result = e.run(stdin)
        self.assertRun(result, screen.bytes(), EOF_REPORT, e.STATUS_EOF)

    def test_at_destination(self):
        self.check(b"", self.screen().banner().destination())

    def test_at_destination_after_a_wrong_answer(self):
        self.check(answers("3"), self.screen().banner().destination().destination())
        self.check(answers("b"),
                   self.screen().banner().destination().free(REENTER).destination())

    def test_at_lower_bound(self):
        self.check(answers("2"), self.screen().banner().destination().lower())

    def test_at_lower_bound_after_input_error(self):
        self.check(answers("2", "x"),
                   self.screen().banner().destination().lower().free(REENTER).prompt(PROMPT_TMIN))

    def test_at_upper_bound(self):
        self.check(answers("2", "0"), self.screen().banner().destination().lower().upper())

    def test_at_lower_bound_after_bounds_check(self):
        self.check(answers("2", "5", "5"),
                   self.screen().banner().destination().lower().upper()
                   .empty().free(BOUNDS_REVERSED).prompt(PROMPT_TMIN))

    def test_at_pitch(self):
        self.check(answers("2", "0", "1"), self.screen().questions())

    def test_at_pitch_after_out_of_range(self):
        self.check(answers("2", "0", "1", "7"), self.screen().questions().prompt(PROMPT_PITCH))

    def test_last_line_without_line_feed_is_not_delivered(self):
        self.check(b"2\n0\n1\n3", self.screen().questions())

    def test_at_end_menu(self):
        self.check(answers("2", *SHORT), self.screen().screen_cycle(0, 1, 3))

    def test_at_end_menu_after_input_error(self):
        self.check(answers("2", *SHORT, "q"),
                   self.screen().screen_cycle(0, 1, 3).free(REENTER_NEXT).prompt(PROMPT_NEXT))

    def test_at_destination_of_second_cycle(self):
        self.check(answers("2", *SHORT, "1"),
                   self.screen().screen_cycle(0, 1, 3).banner().destination())


if __name__ == "__main__":
    unittest.main()
