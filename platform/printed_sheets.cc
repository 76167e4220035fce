/*
 * Turns a table's bytes into sheets of strikes and hands each sheet with ink on it to the
 * SheetPrinter. Take sends each byte to one case: CR leaves the current strike, LF goes through
 * NextLine, FF through EndSheet, and text and tabs go into the strike that StrikeText opens.
 * Strikes are reused from sheet to sheet, and used_ counts this sheet's. FittingEm sizes the type
 * separately.
 */
#include "platform/printed_sheets.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform {
namespace {

constexpr std::size_t kTabStop = 8;

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

int FittingEm(int width, int height, const TypeMeasures& measured) {
  // em * advance / measured.em per column, em * line_pitch / measured.em per line.
  auto largest = [&](int room, int count, int per_measured_em) -> std::int64_t {
    // A measure of zero leaves this direction unbounded, so the other direction decides.
    if (per_measured_em <= 0) return room;
    // For A4 at 300 dpi: height 3208*1000/(60*1130) = 47 and width 2329*1000/(80*600) = 48, so the
    // result is 47.
    return std::int64_t{room} * measured.em / (std::int64_t{count} * per_measured_em);
  };
  const std::int64_t em = std::min(largest(width, kSheetColumns, measured.advance),
                                   largest(height, kSheetLines, measured.line_pitch));
  // A room of zero or less gives 0 or less, which is raised to 1.
  return static_cast<int>(std::clamp<std::int64_t>(em, 1, std::numeric_limits<int>::max()));
}

PrintedSheets::PrintedSheets(int lines_per_sheet, SheetPrinter& printer)
    : lines_per_sheet_(lines_per_sheet), printer_(printer) {}

int PrintedSheets::Take(std::string_view bytes) {
  for (const char c : bytes) {
    int error = 0;
    switch (c) {
      case '\r': striking_ = false; break;
      case '\n': error = NextLine(); break;
      case '\f': error = EndSheet(); break;
      case '\t': {
        std::string& text = StrikeText();
        // Tab stops count within this strike, which starts at the left edge: "A" becomes 8
        // characters, and 8 characters become 16.
        text.append(kTabStop - text.size() % kTabStop, ' ');
        break;
      }
      default:
        if (IsControl(static_cast<unsigned char>(c))) break;
        StrikeText().push_back(c);
        if (c != ' ') inked_ = true;
        break;
    }
    // The bytes after a failed sheet are not taken.
    if (error != 0) return error;
  }
  return 0;
}

int PrintedSheets::Finish() { return EndSheet(); }

int PrintedSheets::NextLine() {
  striking_ = false;
  // A feed from the last line ends the sheet, and EndSheet resets line_ to 0.
  if (++line_ < lines_per_sheet_) return 0;
  return EndSheet();
}

int PrintedSheets::EndSheet() {
  // A sheet without ink is dropped, and the printer is not called.
  const int error =
      inked_ ? printer_.PrintSheet(std::span<const Strike>(strikes_.data(), used_)) : 0;
  used_ = 0;
  line_ = 0;
  striking_ = false;
  inked_ = false;
  return error;
}

// The text of the strike that the carriage is in, a new one at the left edge
// of the line if it is in none.
std::string& PrintedSheets::StrikeText() {
  if (!striking_) {
    if (used_ == strikes_.size()) strikes_.emplace_back();
    strikes_[used_].line = line_;
    // A reused strike may still hold a longer text from an earlier sheet.
    strikes_[used_].text.clear();
    ++used_;
    striking_ = true;
  }
  return strikes_[used_ - 1].text;
}

}  // namespace platform
