// The sheets that a byte stream makes on a page printer: lines, overprints,
// page ejects, overflow, blank sheets left out, and a printer's failure.
#include "platform/printed_sheets.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// A sheet as "line:text" for each strike, in the order struck.
using Sheet = std::vector<std::string>;

class RecordingPrinter final : public SheetPrinter {
 public:
  int PrintSheet(std::span<const Strike> strikes) override {
    Sheet sheet;
    for (const Strike& strike : strikes) {
      sheet.push_back(std::to_string(strike.line) + ":" + strike.text);
    }
    sheets.push_back(sheet);
    return sheets.size() == fail_at ? error : 0;
  }

  std::vector<Sheet> sheets;
  std::size_t fail_at = 0;  // the sheet (counted from 1) whose printing fails
  int error = 0;
};

// The bytes fed in the pieces given, then the end of the job.
std::vector<Sheet> Printed(std::vector<std::string_view> pieces, int lines_per_sheet = 60) {
  RecordingPrinter printer;
  PrintedSheets sheets(lines_per_sheet, printer);
  for (std::string_view piece : pieces) EXPECT_EQ(sheets.Take(piece), 0);
  EXPECT_EQ(sheets.Finish(), 0);
  return printer.sheets;
}

TEST(PrintedSheetsTest, LinesAndSheets) {
  struct Case {
    const char* label;
    std::vector<std::string_view> pieces;
    int lines_per_sheet;
    std::vector<Sheet> sheets;
  };
  const Case cases[] = {
      // The line structure of ASA records: a CR ends each, the LF or FF owed
      // to the next record comes with it.
      {"records", {"A\r", "\nB\r", "\n\nC\r"}, 60, {{"0:A", "1:B", "3:C"}}},
      {"page eject", {"A\r", "\fB\r", "\n"}, 60, {{"0:A"}, {"0:B"}}},
      {"overprint", {"AB\r", "__\r", "\nC"}, 60, {{"0:AB", "0:__", "1:C"}}},
      {"leading blanks kept", {"  7.5\r\n"}, 60, {{"0:  7.5"}}},
      {"LF alone starts the line at the edge", {"AB\nC"}, 60, {{"0:AB", "1:C"}}},
      {"tabs to multiples of 8",
       {"A\tB\t\tC\r\n\tD"},
       60,
       {{"0:A       B               C", "1:        D"}}},
      {"control bytes print nothing", {"A\aB\033\177C"}, 60, {{"0:ABC"}}},
      {"Shift-JIS bytes kept", {"\x95\x5c\x81\x40"}, 60, {{"0:\x95\x5c\x81\x40"}}},
      // A line feed past the last line goes on on the next sheet.
      {"overflow", {"A\r\nB\r\nC\r\nD\r"}, 2, {{"0:A", "1:B"}, {"0:C", "1:D"}}},
      // No blank sheet: not after the last page eject, not for a form feed
      // at the top of a sheet, not for blank lines alone.
      {"nothing after the last eject", {"A\r", "\f\r"}, 60, {{"0:A"}}},
      {"nothing", {}, 60, {}},
      {"form feeds alone", {"\f\f\r\n\f"}, 60, {}},
      {"blanks alone", {"A\f   \r\n\n\fB"}, 60, {{"0:A"}, {"0:B"}}},
      {"blank line kept within a sheet", {"\r\n\r\nA\r"}, 60, {{"2:A"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Printed(c.pieces, c.lines_per_sheet), c.sheets);
  }
}

TEST(PrintedSheetsTest, StrikesAreReusedFromSheetToSheet) {
  // A long strike on the first sheet leaves nothing of itself on the next.
  EXPECT_EQ(Printed({"ABCDEFGH\r\nIJ\r\fK\r\nL"}),
            (std::vector<Sheet>{{"0:ABCDEFGH", "1:IJ"}, {"0:K", "1:L"}}));
}

TEST(PrintedSheetsTest, FailedSheetEndsTheFeedWithItsError) {
  RecordingPrinter printer;
  printer.fail_at = 2;
  printer.error = 1234;
  PrintedSheets sheets(60, printer);
  EXPECT_EQ(sheets.Take("A\fB\fC"), 1234);  // the second sheet, at the second FF
  EXPECT_EQ(printer.sheets.size(), 2u);     // the rest not taken
}

TEST(PrintedSheetsTest, FinishReportsTheLastSheetsFailure) {
  RecordingPrinter printer;
  printer.fail_at = 1;
  printer.error = 5;
  PrintedSheets sheets(60, printer);
  EXPECT_EQ(sheets.Take("A\r"), 0);
  EXPECT_EQ(sheets.Finish(), 5);
}

// The largest em at which 80 columns and 60 lines fit, for a font whose
// advance is 0.6 em and line pitch 1.13 em (measured at an em of 1000).
TEST(FittingEmTest, LargestTypeThatFits) {
  const TypeMeasures mono{1000, 600, 1130};
  auto fits = [&](int em, int width, int height) {
    return std::int64_t{em} * mono.advance * kSheetColumns <= std::int64_t{width} * mono.em &&
           std::int64_t{em} * mono.line_pitch * kSheetLines <= std::int64_t{height} * mono.em;
  };
  struct Case {
    const char* paper;
    int width, height, em;
  };
  const Case cases[] = {
      {"A4, 300 dpi", 2329, 3208, 47},      // the height decides
      {"Letter, 300 dpi", 2400, 3000, 44},  // the height decides
      {"A4 landscape", 3208, 2329, 34},     // the height decides
      {"narrow strip", 480, 100000, 10},    // the width decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    const int em = FittingEm(c.width, c.height, mono);
    EXPECT_EQ(em, c.em);
    EXPECT_TRUE(fits(em, c.width, c.height));
    EXPECT_FALSE(fits(em + 1, c.width, c.height));
  }
}

TEST(FittingEmTest, NoRoomGivesTheSmallestType) {
  const TypeMeasures mono{1000, 600, 1130};
  EXPECT_EQ(FittingEm(0, 3000, mono), 1);
  EXPECT_EQ(FittingEm(2400, -5, mono), 1);
  EXPECT_EQ(FittingEm(10, 10, mono), 1);
}

// A measure of zero is what a measuring call that failed gives: it divides
// nothing, and the other direction decides (the room itself when neither
// is known).
TEST(FittingEmTest, AMeasureOfZeroLeavesTheOtherToDecide) {
  struct Case {
    TypeMeasures measured;
    int em;
  };
  const Case cases[] = {
      {{1000, 0, 1130}, 44},  // the height: 3000 * 1000 / (60 * 1130)
      {{1000, 600, 0}, 50},   // the width: 2400 * 1000 / (80 * 600)
      {{1000, 0, 0}, 2400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FittingEm(2400, 3000, c.measured), c.em)
        << c.measured.advance << " " << c.measured.line_pitch;
  }
}

}  // namespace
}  // namespace platform
