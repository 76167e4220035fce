// What a table's bytes put on the sheets of a page printer that the program
// drives itself (the Windows spooler, through GDI), as a line printer would
// print them:
//
//   text        struck on the current line, from its left edge on
//   CR          the carriage back to the left edge: text after it strikes
//               the same line again (an overprint)
//   LF          the next line, from its left edge
//   FF          the next sheet (a page eject)
//   TAB         blanks up to the next column that is a multiple of 8
//   other control bytes (0x00-0x1F, 0x7F): nothing
//
// A sheet holds `lines_per_sheet` lines; a line feed past its last line goes
// on at the top of the next sheet. A sheet with nothing but blanks on it is
// no sheet: the page eject after a table's last page leaves none behind, and
// neither does a form feed at the top of a sheet.
//
//   "A\r\nB\r\fC\r"   ->  sheet 1: "A" on line 0, "B" on line 1;
//                         sheet 2: "C" on line 0
//   "AB\r__\r\n"      ->  sheet 1: "AB" and "__" both on line 0
//   "\f\f"            ->  no sheet
//
// Plain logic, apart from the calls that draw the sheets, so that the tests
// of every platform run it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A run of text struck on a sheet: from the left edge of line `line`
// (counted from 0 at the top), in the bytes it came in (Shift-JIS), blanks
// for its tabs.
struct Strike {
  int line = 0;
  std::string text;
};

// Where each finished sheet goes: draws `strikes` (in the order they were
// struck) and returns 0, or an OS error number, which ends the feed.
class SheetPrinter {
 public:
  virtual int PrintSheet(std::span<const Strike> strikes) = 0;

 protected:
  ~SheetPrinter() = default;
};

// The type that a sheet is printed in: as large as it can be while
// kSheetColumns columns fit the printable width and kSheetLines lines its
// height. A table's page is 78 columns and 54 lines.
inline constexpr int kSheetColumns = 80;
inline constexpr int kSheetLines = 60;

// A fixed-pitch font's measures at an em height of `em` (device units): the
// advance from one character to the next, and from one line to the next.
struct TypeMeasures {
  int em = 0;
  int advance = 0;
  int line_pitch = 0;
};

// The largest em height at which a font of the proportions `measured` fits
// kSheetColumns by kSheetLines into `width` by `height` (device units); at
// least 1. For example 47 for A4 at 300 dpi (2329 by 3208 within the
// margins) and a font whose advance is 0.6 em and line pitch 1.13 em.
int FittingEm(int width, int height, const TypeMeasures& measured);

class PrintedSheets {
 public:
  // Requires lines_per_sheet >= 1.
  PrintedSheets(int lines_per_sheet, SheetPrinter& printer);

  // Takes the next bytes; each sheet they finish goes to the printer.
  // Returns 0, or the printer's error for the first sheet it did not print.
  int Take(std::string_view bytes);
  // The sheet begun, to the printer if anything is on it. Returns as Take.
  int Finish();

 private:
  int NextLine();
  int EndSheet();
  std::string& StrikeText();

  int lines_per_sheet_;
  SheetPrinter& printer_;
  std::vector<Strike> strikes_;  // reused from sheet to sheet
  std::size_t used_ = 0;         // strikes_[0, used_) are this sheet's
  int line_ = 0;
  bool striking_ = false;  // the carriage is within a strike of line_
  bool inked_ = false;     // something other than blanks is on the sheet
};

}  // namespace platform
