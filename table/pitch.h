// The table's three pitches, by the pitch number that the dialogue's menu and
// the command line give (1: columns 0.1 degree apart, 2: 1 degree, 3: 10
// degrees): the step between rows, the pitch as a job title says it, the page
// header and the steps of the ten columns. The table, its values and the job
// title all take a pitch from here.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "table/layouts.h"

namespace table {

// The pitch numbers are 1 to kPitchCount.
inline constexpr std::int32_t kPitchCount = 3;

// The columns of a row.
inline constexpr std::size_t kColumns = 10;

// The steps i x pitch of a row's ten columns, in degrees.
using ColumnSteps = std::array<double, kColumns>;

namespace detail {

// The column steps of a table whose rows lie `row_step` degrees apart (the
// pitch is a tenth of it), formed once: at pitch number 1 as i / 10, the same
// binary64 value the division gives at run time; the other steps are whole
// degrees.
constexpr ColumnSteps StepsFor(std::int64_t row_step) {
  ColumnSteps steps{};
  for (std::size_t i = 0; i < kColumns; ++i) {
    steps[i] = static_cast<double>(static_cast<std::int64_t>(i) * row_step) / 10.0;
  }
  return steps;
}

inline constexpr ColumnSteps kStepsPitch01 = StepsFor(1);
inline constexpr ColumnSteps kStepsPitch1 = StepsFor(10);
inline constexpr ColumnSteps kStepsPitch10 = StepsFor(100);

}  // namespace detail

struct Pitch {
  std::int32_t number;  // 1 to kPitchCount
  // Rows lie `row_step` degrees apart, which is also the step of their labels
  // and the divisor of the row count.
  std::int64_t row_step;
  std::string_view label;  // "0.1", "1.0", "10.0"
  const CodedLayout* header;
  const ColumnSteps* column_steps;
};

// The pitch of a pitch number from 1 to kPitchCount.
constexpr Pitch PitchOf(std::int32_t pitch_number) {
  assert(pitch_number >= 1 && pitch_number <= kPitchCount);
  switch (pitch_number) {
    case 1: return {1, 1, "0.1", &HeaderPitch01, &detail::kStepsPitch01};
    case 2: return {2, 10, "1.0", &HeaderPitch1, &detail::kStepsPitch1};
    default: return {3, 100, "10.0", &HeaderPitch10, &detail::kStepsPitch10};
  }
}

}  // namespace table
