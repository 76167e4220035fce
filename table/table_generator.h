// Generation of one vapour-pressure table: a page header, rows of ten
// pressures grouped by blank lines in fives and paged every forty rows, and a
// final page eject.
#pragma once

#include <cstdint>
#include <span>

#include "records/item.h"
#include "records/layout.h"

namespace table {

// Where the table's records go: laid-out writes on the report channel. A
// failure to write is the sink's to handle (it ends the run); the table goes
// on only after a successful write.
class ReportSink {
 public:
  virtual void Write(records::Layout layout, std::span<const records::Item> items) = 0;

 protected:
  ~ReportSink() = default;
};

// The lowest temperature (179.726425 degrees) from which on every pressure is
// too wide for the row layouts' fields (999999.5 Pa or more, or +inf).
inline constexpr float kTooWideFrom = 0x1.6773eep+7f;

// Writes the whole table for the bounds and the pitch number (1: columns
// 0.1 degree apart, 2: 1 degree, 3: 10 degrees; no other: table/pitch.h).
// Requires tmin < tmax, or a NaN bound, and bounds whose truncations toward
// zero fit 32 bits; the row count and labels are formed in 64 bits so that
// nothing wraps around.
void TableGenerator(ReportSink& sink, float tmin, float tmax, std::int32_t pitch_number);

// A table's values, row by row: the ten column temperatures as the table
// forms them and their saturation pressures.
class ValueSink {
 public:
  virtual void Row(std::span<const float> celsius, std::span<const float> pascals) = 0;

 protected:
  ~ValueSink() = default;
};

// The values of the table that TableGenerator writes for these bounds and
// pitch number (same requirements), row by row in its order, each pressure
// SaturationPressure's, the last row whole. Unlike the table, which shows the
// pressures from kTooWideFrom on as asterisks without computing them, every
// pressure is computed.
void TableValues(ValueSink& sink, float tmin, float tmax, std::int32_t pitch_number);

// The temperature of the table's value k (from 0: row k / 10, column k % 10),
// as TableValues forms it, for a table from `tmin` at this pitch number.
float TableTemperature(float tmin, std::int32_t pitch_number, std::int64_t k);

// The number of rows TableGenerator writes for these bounds (same
// requirements): (imax - imin) / d + 1 with imin, imax the bounds truncated
// toward zero and d = 1, 10 or 100 by the pitch number, all in 64 bits; zero
// or less means a header and no rows. For example -2147483648 and 2147483520
// (the largest binary32 below 2^31) give 42949672 rows at pitch number 3,
// where 32-bit arithmetic would wrap around to none.
std::int64_t TableRowCount(float tmin, float tmax, std::int32_t pitch_number);

}  // namespace table
