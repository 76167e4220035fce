#include "table/table_generator.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

#include "table/layouts.h"
#include "table/saturation_pressure.h"

namespace table {
namespace {

constexpr std::size_t kColumns = 10;
constexpr int kRowsPerGroup = 5;
constexpr int kRowsPerPage = 40;
constexpr std::int32_t kFirstUnitsLabel = 30;

using ColumnSteps = std::array<double, kColumns>;

// The steps i x pitch of the ten columns of a table whose rows lie
// `row_step` degrees apart (the pitch is a tenth of it), formed once: at
// pitch number 1 as i / 10, the same binary64 value the division gives at run
// time; the other steps are whole degrees.
constexpr ColumnSteps StepsFor(std::int64_t row_step) {
  ColumnSteps steps{};
  for (std::size_t i = 0; i < kColumns; ++i) {
    steps[i] = static_cast<double>(static_cast<std::int64_t>(i) * row_step) / 10.0;
  }
  return steps;
}
constexpr ColumnSteps kStepsPitch01 = StepsFor(1);
constexpr ColumnSteps kStepsPitch1 = StepsFor(10);
constexpr ColumnSteps kStepsPitch10 = StepsFor(100);

// One table kind. Rows lie `row_step` degrees apart, which is also the step
// of their labels and the divisor of the row count.
struct TableKind {
  std::int64_t row_step;
  const CodedLayout* header;
  const ColumnSteps* steps;
};

TableKind KindOf(std::int32_t pitch_number) {
  assert(pitch_number >= 1 && pitch_number <= 3);
  switch (pitch_number) {
    case 1: return {1, &HeaderPitch01, &kStepsPitch01};
    case 2: return {10, &HeaderPitch1, &kStepsPitch1};
    default: return {100, &HeaderPitch10, &kStepsPitch10};
  }
}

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

// The ten column temperatures of row m (from 0) of a table from `tmin`: the
// row's base, binary32(tmin + m x row step) formed in binary64, then each
// column's binary32(base + step), each rounded once.
[[gnu::always_inline]] inline void FormColumns(const TableKind& kind, float tmin, std::int64_t m,
                                               float* celsius) {
  const float base = static_cast<float>(
      static_cast<double>(tmin) + static_cast<double>(m) * static_cast<double>(kind.row_step));
  for (std::size_t i = 0; i < kColumns; ++i) {
    celsius[i] = static_cast<float>(static_cast<double>(base) + (*kind.steps)[i]);
  }
}

// Truncation toward zero; the caller has made sure the value fits.
std::int64_t WholeDegrees(float bound) {
  if (std::isnan(bound)) return INT32_MIN;
  return static_cast<std::int64_t>(std::trunc(bound));
}

}  // namespace

std::int64_t TableRowCount(float tmin, float tmax, std::int32_t pitch_number) {
  return (WholeDegrees(tmax) - WholeDegrees(tmin)) / KindOf(pitch_number).row_step + 1;
}

// Hot, and kept out of its caller: its loop is on the path of every table
// record, the dialogue around it is not (see the record path in
// docs/performance.md).
[[gnu::hot, gnu::noinline]] void TableGenerator(ReportSink& sink, float tmin, float tmax,
                                                std::int32_t pitch_number) {
  const TableKind kind = KindOf(pitch_number);
  sink.Write(*kind.header, {});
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
      FormColumns(kind, tmin, first + r, &celsius[static_cast<std::size_t>(r) * kColumns]);
    }
    ColumnPressures(celsius, static_cast<std::size_t>(block_rows) * kColumns, pressures);

    for (std::int64_t r = 0; r < block_rows; ++r, label += kind.row_step) {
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
        sink.Write(*kind.header, {});
        page = 0;
        group = 0;
      }
    }
  }
  sink.Write(PageEject, {});
}

void TableValues(ValueSink& sink, float tmin, float tmax, std::int32_t pitch_number) {
  const TableKind kind = KindOf(pitch_number);
  const std::int64_t rows = TableRowCount(tmin, tmax, pitch_number);
  BlockTemperatures celsius;
  BlockTemperatures pressures;
  for (std::int64_t first = 0; first < rows; first += kBlockRows) {
    const auto block_rows = static_cast<std::size_t>(std::min(kBlockRows, rows - first));
    for (std::size_t r = 0; r < block_rows; ++r) {
      FormColumns(kind, tmin, first + static_cast<std::int64_t>(r), &celsius[r * kColumns]);
    }
    SaturationPressures(celsius.data(), pressures.data(), block_rows * kColumns);
    for (std::size_t r = 0; r < block_rows; ++r) {
      sink.Row(std::span<const float>(&celsius[r * kColumns], kColumns),
               std::span<const float>(&pressures[r * kColumns], kColumns));
    }
  }
}

}  // namespace table
