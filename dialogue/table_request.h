// A table asked for, by the dialogue's answers or by the command line: its
// bounds, its pitch and where it goes; the check that a bound can make a
// table, and the title of the table's print job.
#pragma once

#include <string>

#include "table/pitch.h"
#include "table/svg_chart.h"

namespace dialogue {

struct TableRequest {
  enum class Output {
    kScreen,   // the table's records on the standard output (the console)
    kPrinter,  // on the printer
    kCsv,      // its values as CSV on the standard output (table/csv_table.h)
    kSvg,      // its curve as an SVG picture on the standard output (table/svg_chart.h)
  };
  float tmin = 0;
  float tmax = 0;
  table::Pitch pitch = table::PitchOf(1);
  Output output = Output::kScreen;
  table::PressureScale scale = table::PressureScale::kAuto;  // the chart's pressure axis
};

// Whether a bound can make a table: finite, with a truncation toward zero
// that fits a 32-bit signed integer (from -2147483648 to 2147483520, the
// largest binary32 below 2^31).
bool BoundIsUsable(float bound);

// A usable bound in whole degrees as the table takes it (truncated toward
// zero): "-10" for -10.5.
std::string WholeDegrees(float bound);

// The title of a printed table's job: the program, the bounds in whole
// degrees as the table takes them (truncated toward zero) and the pitch,
// "morvandelquistor -10 to 50 deg C, pitch 0.1". The bounds are usable.
std::string JobTitle(const TableRequest& request);

}  // namespace dialogue
