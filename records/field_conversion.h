// Conversion of one answer field (already cut from its line and padded with
// blanks to its width) into a value, with blanks counting for nothing.
//
// Both functions accept fields of any width; the dialogue uses I4 and F10.0.
// They never read past `field`, never allocate and do not depend on the locale.
#pragma once

#include <cstdint>
#include <string_view>

namespace records {

// I4 in blank mode null. Returns false when the field is not acceptable;
// `*value` is then unspecified (and not written).
//   Leading blanks are skipped; then an optional "+"/"-"; then only digits,
//   with blanks anywhere among them ignored. No digits gives 0 ("    ", "-").
//   Any other byte (tab, letter, second sign, ".", control byte, byte >= 0x80)
//   is an error, and so is a value outside int32 (possible only for w >= 10).
//   "  -5" -> -5, "1 00" -> 100, "-12." -> error, "\t25 " -> error.
bool ConvertIntegerField(std::string_view field, std::int32_t* value);

// F10.0 in blank mode null, no implied decimal places. Returns false when the
// field is not acceptable; on overflow `*value` holds an infinity of the
// field's sign, after any other error it is unspecified (and not written).
// The value is q x P(k) in binary64, P(k) the double nearest 10^k, then
// rounded to binary32 (see field_conversion.cc for the whole rule), which is
// not what strtof gives in rare cases. Examples (fields of width 10):
//   "-12.5     " -> -12.5, "1.5-1     " -> 0.15f, "1 000     " -> 1000,
//   "E5        " -> +0.0, "1E39      " -> error (+inf), "  Infinity" -> +inf,
//   "       NaN" -> NaN with bits 0x7FBFFFFF, "Infinity  " -> error.
bool ConvertRealField(std::string_view field, float* value);

// Exposed for the tests only.
namespace field_conversion_detail {

// The range of the P(k) table. F10.0 needs -55..38 (n <= 10 digits,
// -45 <= n + k <= 39); up to 19 kept significant digits in wider fields need
// k >= -45 - 19 = -64.
inline constexpr int kMinPowerOfTen = -64;
inline constexpr int kMaxPowerOfTen = 39;

// P(k): the double nearest 10^k, kMinPowerOfTen <= k <= kMaxPowerOfTen.
double NearestPowerOfTen(int k);

}  // namespace field_conversion_detail

}  // namespace records
