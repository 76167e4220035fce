// Editing of integer and real values into fixed-width output fields (Iw, Fw.d).
#pragma once

#include <cstddef>
#include <cstdint>

namespace records {

// Iw: writes exactly `width` bytes at `out`: the decimal text of `value`
// ("-" before the digits of a negative value, "0" for zero) right-justified
// behind blanks, or `width` asterisks when the text is longer than `width`.
//   I4:  0 -> "   0", -999 -> "-999", 9999 -> "9999", 10000 -> "****".
void EditInteger(std::int32_t value, std::size_t width, char* out);

// Fw.d: writes exactly `width` bytes at `out` (see field_editing.cc for the
// whole rule). Rounds the exact binary32 value to `decimals` fraction digits,
// halfway cases away from zero:
//   F7.1:  0.25f -> "    0.3", 0.35f -> "    0.3" (0.35f lies below 0.35),
//          -0.04f -> "    0.0" (no sign on a value that rounds to zero)
//   F7.0:  2.5f -> "     3.", 999999.5f -> "*******"
//   F4.2:  0.5f -> "0.50", -0.5f -> "-.50" (the leading "0" only when it fits)
// Special values (d = 0: all of them `width` asterisks):
//   NaN " NaN   ", infinities " Infinity" / " -Infinity" left-justified
//   (asterisks when they do not fit), subnormals in exponent form:
//   F7.1: 5e-39f -> "0.5E-38", -5e-39f -> "-.5E-38".
// Any width and any number of decimals are exact (fraction digits past the
// binary32's own, at most 149, are zeros); the time taken grows with `width`
// and `decimals`. Allocates nothing, never fails.
void EditReal(float value, std::size_t width, unsigned decimals, char* out);

}  // namespace records
