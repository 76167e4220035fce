// Editing of integer and real values into fixed-width output fields (Iw, Fw.d).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "records/packed_text.h"

namespace records {

// Iw: writes exactly `width` bytes at `out`: the decimal text of `value`
// ("-" before the digits of a negative value, "0" for zero) right-justified
// behind blanks, or `width` asterisks when the text is longer than `width`.
//   I4:  0 -> "   0", -999 -> "-999", 9999 -> "9999", 10000 -> "****".
void EditInteger(std::int32_t value, std::size_t width, char* out);

// Fw.d for any value: EditReal below, without its inline common case.
void EditRealAnyValue(float value, std::size_t width, unsigned decimals, char* out);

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
inline void EditReal(float value, std::size_t width, unsigned decimals, char* out) {
  // The common case, worked inline: a normal value of magnitude in
  // [2^-40, 2^23) that rounds to at most eight digits, at most seven
  // decimals, a field of 1 to 8 bytes. The value is m x 2^-s with m < 2^24
  // and 1 <= s <= 63, so round(|value| x 10^d), halves up, is exact in 64 bits.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  const bool narrow = width - 1 < packed::kMaxWidth;
  if (biased - packed::kCommonLowestExponent <=
          packed::kCommonHighestExponent - packed::kCommonLowestExponent &&
      decimals < packed::kDigits && narrow) {
    const std::uint64_t m = (bits & 0x7FFFFF) | 0x800000;
    const unsigned shift = packed::kUnitExponentBias - biased;
    const std::uint64_t n = packed::ScaledAndRounded(m, decimals, shift);
    if (n < packed::kLimit) {
      packed::Fixed((bits >> 31) != 0 && n != 0, n, decimals, width, out);
      return;
    }
  }
  // An infinity in a field of up to eight bytes: asterisks, whatever the
  // decimals (" Infinity" takes nine); all of a table beyond the pressures'
  // range.
  if ((bits & 0x7FFFFFFF) == 0x7F800000 && narrow) {
    packed::Stars(width, out);
    return;
  }
  EditRealAnyValue(value, width, decimals, out);
}

}  // namespace records
