#include "table/table_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "table/layouts.h"
#include "table/pitch.h"
#include "table/saturation_pressure.h"

namespace table {
namespace {

constexpr int kRowsPerGroup = 5;
constexpr int kRowsPerPage = 40;
constexpr std::int32_t kFirstUnitsLabel = 30;

// The rows whose pressures are computed together: with the columns of
// several rows at once, the processor overlaps the long chains of operations
// of one pressure with those of the others.
constexpr std::int64_t kBlockRows = 8;
using BlockTemperatures = std::array<float, kBlockRows * kColumns>;

// The pressures of a block's columns as their fields show them. From
// kTooWideFrom on every pressure is 999999.5 Pa or more (then +inf), too wide
// for F7.0 and F7.1 alike, so the field shows asterisks whatever the exact
// value. The rows that start there (the last ones: the rows ascend, and so do
// the columns of a row) are not computed at all: their columns take +inf. A
// row of NaN temperatures is computed (NaN pressures).
void ColumnPressures(const BlockTemperatures& celsius, std::size_t count,
                     BlockTemperatures& pressures) {
  std::size_t computed = 0;
  while (computed < count && !(celsius[computed] >= kTooWideFrom)) computed += kColumns;
  SaturationPressures(celsius.data(), pressures.data(), computed);
  std::fill(pressures.begin() + computed, pressures.begin() + count,
            std::numeric_limits<float>::infinity());
}

// The base of row m (from 0) of a table from `tmin`: binary32(tmin + m x row
// step), formed in binary64 and rounded once.
[[gnu::always_inline]] inline float RowBase(const Pitch& pitch, float tmin, std::int64_t m) {
  return static_cast<float>(static_cast<double>(tmin) +
                            static_cast<double>(m) * static_cast<double>(pitch.row_step));
}

// The ten column temperatures of row m: each column's binary32(base + step),
// rounded once.
[[gnu::always_inline]] inline void FormColumns(const Pitch& pitch, float tmin, std::int64_t m,
                                               float* celsius) {
  const float base = RowBase(pitch, tmin, m);
  for (std::size_t i = 0; i < kColumns; ++i) {
    celsius[i] = static_cast<float>(static_cast<double>(base) + (*pitch.column_steps)[i]);
  }
}

// Truncation toward zero; the caller has made sure the value fits.
std::int64_t WholeDegrees(float bound) {
  if (std::isnan(bound)) return INT32_MIN;
  return static_cast<std::int64_t>(std::trunc(bound));
}

}  // namespace

float TableTemperature(float tmin, std::int32_t pitch_number, std::int64_t k) {
  const Pitch pitch = PitchOf(pitch_number);
  const auto column = static_cast<std::size_t>(k % static_cast<std::int64_t>(kColumns));
  const float base = RowBase(pitch, tmin, k / static_cast<std::int64_t>(kColumns));
  return static_cast<float>(static_cast<double>(base) + (*pitch.column_steps)[column]);
}

std::int64_t TableRowCount(float tmin, float tmax, std::int32_t pitch_number) {
  return (WholeDegrees(tmax) - WholeDegrees(tmin)) / PitchOf(pitch_number).row_step + 1;
}

// Hot, and kept out of its caller: its loop is on the path of every table
// record, the dialogue around it is not (see the record path in
// docs/performance.md).
[[gnu::hot, gnu::noinline]] void TableGenerator(ReportSink& sink, float tmin, float tmax,
                                                std::int32_t pitch_number) {
  const Pitch pitch = PitchOf(pitch_number);
  sink.Write(*pitch.header, {});
  const std::int64_t imin = WholeDegrees(tmin);
  const std::int64_t rows = TableRowCount(tmin, tmax, pitch_number);

  std::array<records::Item, 1 + kColumns> items;
  BlockTemperatures celsius;
  BlockTemperatures pressures;
  int group = 0;
  int page = 0;
  std::int64_t label = imin;
  for (std::int64_t first = 0; first < rows; first += kBlockRows) {
    const std::int64_t block_rows = std::min(kBlockRows, rows - first);
    for (std::int64_t r = 0; r < block_rows; ++r) {
      FormColumns(pitch, tmin, first + r, &celsius[static_cast<std::size_t>(r) * kColumns]);
    }
    ColumnPressures(celsius, static_cast<std::size_t>(block_rows) * kColumns, pressures);

    for (std::int64_t r = 0; r < block_rows; ++r, label += pitch.row_step) {
      items[0] = records::Item::Integer(static_cast<std::int32_t>(label));
      for (std::size_t i = 0; i < kColumns; ++i) {
        items[1 + i] = records::Item::Real(pressures[static_cast<std::size_t>(r) * kColumns + i]);
      }
      sink.Write(label < kFirstUnitsLabel ? RowTenths : RowUnits, items);
      if (++group == kRowsPerGroup) {
        sink.Write(BlankRecord, {});
        group = 0;
      }
      if (++page == kRowsPerPage) {
        sink.Write(PageEject, {});
        sink.Write(*pitch.header, {});
        page = 0;
        group = 0;
      }
    }
  }
  sink.Write(PageEject, {});
}

void TableValues(ValueSink& sink, float tmin, float tmax, std::int32_t pitch_number) {
  const Pitch pitch = PitchOf(pitch_number);
  const std::int64_t rows = TableRowCount(tmin, tmax, pitch_number);
  BlockTemperatures celsius;
  BlockTemperatures pressures;
  for (std::int64_t first = 0; first < rows; first += kBlockRows) {
    const auto block_rows = static_cast<std::size_t>(std::min(kBlockRows, rows - first));
    for (std::size_t r = 0; r < block_rows; ++r) {
      FormColumns(pitch, tmin, first + static_cast<std::int64_t>(r), &celsius[r * kColumns]);
    }
    SaturationPressures(celsius.data(), pressures.data(), block_rows * kColumns);
    for (std::size_t r = 0; r < block_rows; ++r) {
      sink.Row(std::span<const float>(&celsius[r * kColumns], kColumns),
               std::span<const float>(&pressures[r * kColumns], kColumns));
    }
  }
}

}  // namespace table
