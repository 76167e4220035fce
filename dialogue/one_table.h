// One table that the command line asks for (--tmin T --tmax T --pitch P),
// written in place of the dialogue: to the standard output as the printer
// file would get it, to the printer with --print, or as CSV with --csv
// (table/csv_table.h). Its values are checked as the dialogue checks its
// answers, but each is read whole: a bound is the dialogue's answer field
// (F10.0, at most 10 bytes, none cut off) and a usable bound, the lower below
// the upper; the pitch is said as people say it (0.1, 1 or 10; 1.0 and 10.0
// too).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "runtime/command_line.h"
#include "runtime/frame.h"

namespace dialogue {

struct TableRequest {
  float tmin = 0;
  float tmax = 0;
  std::int32_t pitch_number = 0;  // 1: 0.1 degree, 2: 1 degree, 3: 10 degrees
  bool print = false;
  bool csv = false;
};

// The table that `options` ask for, or the line that names their mistake
// (runtime::MistakeLine).
std::variant<TableRequest, std::string> CheckTableOptions(const runtime::TableOptions& options);

// Writes the table and ends the run: status 0, or the report of a failure
// as the dialogue's table would have it.
[[noreturn]] void OneTable(runtime::Frame& frame, const TableRequest& request);

}  // namespace dialogue
