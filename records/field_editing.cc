// Editing of integer and real values into fixed-width output fields (Iw, Fw.d).
//
// Fw.d, the whole rule. `value` is a binary32, w = width, d = decimals.
//  1. Special values first:
//       NaN        d = 0: w asterisks.  d >= 1: " NaN" and blanks to the end of
//                  the field; w asterisks when w < 4.
//       +/-inf     d = 0: w asterisks.  d >= 1: " Infinity" or " -Infinity"
//                  and blanks to the end; w asterisks when that does not fit.
//       subnormal  (nonzero, magnitude below 2^-126)  d = 0: w asterisks.
//                  d >= 1: exponent form (below).
//  2. The EXACT binary32 value is rounded to d digits after the decimal point,
//     a half being rounded away from zero (0.25f -> 0.3, 2.5f -> 3., but 0.35f,
//     which lies just below 0.35, -> 0.3).
//  3. A value that rounds to zero, and a negative zero, get no sign.
//  4. Text: "-" for a negative rounded value; the digits of the integer part
//     without leading zeros (none when it is zero); "."; exactly d fraction
//     digits (d = 0: the text ends with the point).
//  5. Text longer than w: the field is w asterisks.
//  6. Integer part zero and text shorter than w: a "0" goes in front of the
//     point (behind the sign). The text is right-justified behind blanks.
// Exponent form (subnormals, d >= 1): the value is 0.f x 10^e, f its first d
// significant digits rounded a half away from zero (a carry to 10^d makes f =
// 10..0 and raises e by one). Text: ["-"] "0" "." f "E" "-" and the two digits
// of |e| (e lies in -44..-37 for every binary32 subnormal), right-justified.
// When it is one byte longer than w the "0" is left out; longer still, the
// field is w asterisks.
//
// Implementation. No allocation, no printf (glibc rounds ties to even). The
// value is m x 2^e with an integer significand m < 2^24.
//  - Fast path (d <= 9 and |value| < 2^33, which holds the program's F7.1 and
//    F7.0 of pressures): N = round(|value| x 10^d) is computed exactly in 64
//    bits as (m x 10^d + 2^(s-1)) >> s with s = -e (or m x 2^e x 10^d when
//    e >= 0), then N's digits are split into integer and fraction parts.
//  - Exact fallback (everything else): the integer part (< 2^128) is taken
//    whole as a 128-bit integer; the fraction r / 2^s (s <= 149) is expanded
//    digit by digit by multiplying r by ten in a 192-bit number on the stack,
//    up to digit d + 1. Since the expansion is exact, the value is rounded up
//    exactly when that next digit is 5 or more.
// Text is written straight into the field; fraction digits beyond the exact
// expansion (at most 149 of them) are zeros, so any d (up to UINT_MAX) and any
// width work, at a cost of O(w): the caller reserves w bytes at `out` and all
// of them are written.

#include "records/field_editing.h"

#include <array>
#include <cstring>

#include "records/packed_text.h"
#include "records/wide_unsigned.h"

namespace records {
namespace {

constexpr char kDigitPairs[201] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

// Writes the decimal digits of n so that they end just before `end`; returns
// the position of the first digit. Zero gives "0".
inline char* WriteDigitsBackward(std::uint64_t n, char* end) {
  while (n >= 100) {
    const std::uint64_t q = n / 100;
    const std::size_t r = static_cast<std::size_t>(n - q * 100);
    end -= 2;
    end[0] = kDigitPairs[2 * r];
    end[1] = kDigitPairs[2 * r + 1];
    n = q;
  }
  if (n >= 10) {
    end -= 2;
    end[0] = kDigitPairs[2 * n];
    end[1] = kDigitPairs[2 * n + 1];
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

// Adds one to the decimal digits [begin, end), carrying through nines;
// false when they were all nines (they are all zeros now).
inline bool AddOneToDigits(char* begin, char* end) {
  while (end > begin && end[-1] == '9') *--end = '0';
  if (end == begin) return false;
  ++end[-1];
  return true;
}

// The start of a field's text of `text` bytes: the blanks before it, its sign
// and, where it has room for one, the zero before the point. Returns where the
// digits go.
inline char* BeginText(char* out, std::size_t width, std::size_t text, bool negative, bool zero) {
  std::memset(out, ' ', width - text);
  char* p = out + (width - text);
  if (negative) *p++ = '-';
  if (zero) *p++ = '0';
  return p;
}

// Writes a fixed-point text into the field (rules 4 to 6): the sign, the
// integer digits int_digits[0, n_int) (none for a zero integer part), ".",
// the fraction digits frac_digits[0, n_frac) followed by decimals - n_frac
// zeros.
void EmitFixed(bool negative, const char* int_digits, std::size_t n_int, const char* frac_digits,
               std::size_t n_frac, unsigned decimals, std::size_t width, char* out) {
  const std::uint64_t length = std::uint64_t{negative} + n_int + 1 + std::uint64_t{decimals};
  if (length > width) {
    packed::Stars(width, out);
    return;
  }
  const bool lead_zero = n_int == 0 && length < width;
  const std::size_t text = static_cast<std::size_t>(length) + (lead_zero ? 1 : 0);
  char* p = BeginText(out, width, text, negative, lead_zero);
  std::memcpy(p, int_digits, n_int);
  p += n_int;
  *p++ = '.';
  std::memcpy(p, frac_digits, n_frac);
  p += n_frac;
  std::memset(p, '0', decimals - n_frac);
}

// Writes `text` (of `length` bytes) at the start of the field and blanks after
// it, or asterisks when it does not fit.
void EmitLeftJustified(const char* text, std::size_t length, std::size_t width, char* out) {
  if (length > width) {
    packed::Stars(width, out);
    return;
  }
  std::memcpy(out, text, length);
  std::memset(out + length, ' ', width - length);
}

// A nonnegative number below 2^192 (three 64-bit limbs, least significant
// first) that is kept below 2^s, s <= 149: the numerator of a binary fraction
// r / 2^s. NextDigit() multiplies the fraction by ten and takes off its
// integer part, which is the next decimal digit.
class BinaryFraction {
 public:
  BinaryFraction(std::uint32_t numerator, unsigned shift) : shift_(shift) { limb_[0] = numerator; }

  int NextDigit() {
    WideUnsigned carry = 0;
    for (std::uint64_t& limb : limb_) {
      const WideUnsigned t = static_cast<WideUnsigned>(limb) * 10 + carry;
      limb = static_cast<std::uint64_t>(t);
      carry = t >> 64;
    }
    // The product is below 10 x 2^s <= 2^153: the digit is in bits s..s+3.
    const unsigned word = shift_ / 64;
    const unsigned bit = shift_ % 64;
    std::uint64_t digit = limb_[word] >> bit;
    if (bit > 60 && word + 1 < 3) digit |= limb_[word + 1] << (64 - bit);
    digit &= 0xF;
    // Clear bits s and above.
    limb_[word] &= bit == 0 ? 0 : (~std::uint64_t{0} >> (64 - bit));
    for (unsigned i = word + 1; i < 3; ++i) limb_[i] = 0;
    return static_cast<int>(digit);
  }

 private:
  std::uint64_t limb_[3] = {0, 0, 0};
  unsigned shift_;
};

// The longest exact fraction of a binary32: 2^-149 has 149 fraction digits.
constexpr unsigned kMaxFractionDigits = 149;

// Exponent form of a nonzero subnormal m x 2^-149 (0 < m < 2^23), d >= 1.
[[gnu::noinline, gnu::cold]] void EditSubnormal(bool negative, std::uint32_t m, unsigned decimals,
                                                std::size_t width, char* out) {
  // Text: ["-"] "0" "." f(d digits) "E-" ee.
  const std::uint64_t length = std::uint64_t{negative} + 1 + 1 + std::uint64_t{decimals} + 4;
  if (length > std::uint64_t{width} + 1) {
    packed::Stars(width, out);
    return;
  }
  // Significant digits: d of them plus the rounding digit, or fewer when the
  // exact expansion (149 fraction digits) ends first.
  char sig[kMaxFractionDigits + 1];
  std::size_t n_sig = 0;
  unsigned leading_zeros = 0;
  BinaryFraction fraction(m, kMaxFractionDigits);
  const std::uint64_t wanted = std::uint64_t{decimals} + 1;
  for (unsigned i = 0; i < kMaxFractionDigits && n_sig < wanted; ++i) {
    const int digit = fraction.NextDigit();
    if (n_sig == 0 && digit == 0) {
      ++leading_zeros;
    } else {
      sig[n_sig++] = static_cast<char>('0' + digit);
    }
  }
  int exponent = -static_cast<int>(leading_zeros);
  if (n_sig == wanted) {
    const bool round_up = sig[decimals] >= '5';
    n_sig = decimals;
    if (round_up && !AddOneToDigits(sig, sig + n_sig)) {
      // 0.99..9 became 1.00..0: f = 10..0 and e + 1.
      sig[0] = '1';
      ++exponent;
    }
  }
  // |e| lies in 37..44 for binary32 subnormals: always "-" and two digits.
  const unsigned magnitude = static_cast<unsigned>(-exponent);
  const bool with_zero = length <= width;
  const std::size_t text = static_cast<std::size_t>(length) - (with_zero ? 0 : 1);
  char* p = BeginText(out, width, text, negative, with_zero);
  *p++ = '.';
  std::memcpy(p, sig, n_sig);
  p += n_sig;
  std::memset(p, '0', decimals - n_sig);
  p += decimals - n_sig;
  *p++ = 'E';
  *p++ = '-';
  *p++ = static_cast<char>('0' + magnitude / 10);
  *p++ = static_cast<char>('0' + magnitude % 10);
}

// Exact fallback for a finite value m x 2^e (m < 2^24, e in -149..104).
[[gnu::noinline]] void EditRealExact(bool negative, std::uint32_t m, int e, unsigned decimals,
                                     std::size_t width, char* out) {
  // Integer part, right-aligned in int_buf with one spare byte in front for
  // a carry out of the rounding. 2^128 has 39 digits.
  char int_buf[48];
  char* const int_end = int_buf + sizeof int_buf;
  char* int_begin = int_end;
  WideUnsigned integer = 0;
  std::uint32_t fraction_numerator = 0;
  unsigned shift = 0;  // the fraction is fraction_numerator / 2^shift
  if (e >= 0) {
    integer = static_cast<WideUnsigned>(m) << e;
  } else {
    shift = static_cast<unsigned>(-e);
    if (shift < 32) {
      integer = m >> shift;
      fraction_numerator = m & ((std::uint32_t{1} << shift) - 1);
    } else {
      fraction_numerator = m;
    }
  }
  if (integer != 0) {
    // Split into chunks of 19 digits below 10^19.
    const std::uint64_t chunk = packed::PowerOfTen(19);
    while (integer >= chunk) {
      const WideUnsigned q = integer / chunk;
      std::uint64_t r = static_cast<std::uint64_t>(integer - q * chunk);
      for (int i = 0; i < 19; ++i) {
        *--int_begin = static_cast<char>('0' + r % 10);
        r /= 10;
      }
      integer = q;
    }
    int_begin = WriteDigitsBackward(static_cast<std::uint64_t>(integer), int_begin);
  }

  // Fraction digits: at most min(shift, d + 1) of them are needed.
  char frac[kMaxFractionDigits + 1];
  std::size_t n_frac = 0;
  bool round_up = false;
  if (fraction_numerator != 0) {
    BinaryFraction fraction(fraction_numerator, shift);
    const std::uint64_t wanted = std::uint64_t{decimals} + 1;
    while (n_frac < shift && n_frac < wanted) {
      frac[n_frac++] = static_cast<char>('0' + fraction.NextDigit());
    }
    if (n_frac == wanted) {
      round_up = frac[decimals] >= '5';
      n_frac = decimals;
    }
  }
  // The carry of the rounding goes on into the integer digits, and past them
  // makes one more.
  if (round_up && !AddOneToDigits(frac, frac + n_frac) && !AddOneToDigits(int_begin, int_end)) {
    *--int_begin = '1';
  }
  const std::size_t n_int = static_cast<std::size_t>(int_end - int_begin);
  if (negative && n_int == 0) {
    // Rule 3: no sign on a value that rounds to zero.
    bool zero = true;
    for (std::size_t i = 0; i < n_frac; ++i) zero = zero && frac[i] == '0';
    negative = !zero;
  }
  EmitFixed(negative, int_begin, n_int, frac, n_frac, decimals, width, out);
}

// The special values of rule 1: NaN and the infinities.
void EditNonFinite(bool negative, std::uint32_t stored, unsigned decimals, std::size_t width,
                   char* out) {
  if (decimals == 0) {
    packed::Stars(width, out);
  } else if (stored != 0) {
    EmitLeftJustified(" NaN", 4, width, out);
  } else if (negative) {
    EmitLeftJustified(" -Infinity", 10, width, out);
  } else {
    EmitLeftJustified(" Infinity", 9, width, out);
  }
}

// The fast path's text for n = round(|value| x 10^d) when the packed text
// does not apply (a field wider than eight bytes, more than eight digits, or
// more than seven decimals).
[[gnu::noinline]] void EmitFixedDigits(bool negative, std::uint64_t n, unsigned decimals,
                                       std::size_t width, char* out) {
  // Digits of n, zero-padded on the left to at least d digits.
  char buf[32];
  char* const end = buf + sizeof buf;
  char* begin = WriteDigitsBackward(n, end);
  while (static_cast<std::size_t>(end - begin) < decimals) *--begin = '0';
  const std::size_t n_int = static_cast<std::size_t>(end - begin) - decimals;
  // n_int is 1 for a single "0" when d = 0 and n = 0: the integer part is then
  // zero and has no digits.
  const bool zero_int = n < packed::PowerOfTen(decimals);
  EmitFixed(negative, begin, zero_int ? 0 : n_int, end - decimals, decimals, decimals, width, out);
}

}  // namespace

// Hot: on the path of every table row (see the record path in
// docs/performance.md).
[[gnu::hot]] void EditInteger(std::int32_t value, std::size_t width, char* out) {
  if (width == 0) return;  // `out` may then be null
  const bool negative = value < 0;
  const std::uint32_t magnitude =
      negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  if (magnitude < packed::kLimit && width <= packed::kMaxWidth) {
    // The eight digits in a word, leading zeros but the last made blanks, the
    // sign in the last of them; stored from the register.
    const std::uint64_t digits = packed::Digits(magnitude);
    const unsigned blanked = packed::LeadingZeros(digits, packed::kDigits - 1);
    if (packed::kDigits - blanked + (negative ? 1 : 0) > width) {
      packed::Stars(width, out);
      return;
    }
    std::uint64_t text = packed::BlankFirst(digits, blanked);
    // blanked >= 1 here: the text with its sign fits eight bytes.
    if (negative) text = packed::WithByte(text, blanked - 1, '-');
    packed::StoreTail(text, width, out);
    return;
  }
  char buf[12];
  char* const end = buf + sizeof buf;
  char* begin = WriteDigitsBackward(magnitude, end);
  if (negative) *--begin = '-';
  const std::size_t length = static_cast<std::size_t>(end - begin);
  if (length > width) {
    packed::Stars(width, out);
    return;
  }
  std::memset(out, ' ', width - length);
  std::memcpy(out + (width - length), begin, length);
}

// Only the common case is worked here; the others are out of line, so that
// this function stays small and saves few registers.
void EditRealAnyValue(float value, std::size_t width, unsigned decimals, char* out) {
  if (width == 0) return;  // `out` may then be null
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  const std::uint32_t stored = bits & 0x7FFFFF;

  if (biased == 0xFF) {
    EditNonFinite(negative, stored, decimals, width, out);
    return;
  }
  if (biased == 0 && stored != 0) {
    if (decimals == 0) {
      packed::Stars(width, out);
    } else {
      EditSubnormal(negative, stored, decimals, width, out);
    }
    return;
  }

  // Finite, normal or zero: value = m x 2^e.
  const std::uint32_t m = biased == 0 ? 0 : (stored | 0x800000);
  const int e = static_cast<int>(biased) - 150;
  if (decimals > 9 || e > 9) {
    EditRealExact(negative, m, e, decimals, width, out);
    return;
  }

  // Fast path: m x 10^d < 2^54, so everything fits in 64 bits.
  std::uint64_t n;  // round(|value| x 10^d), half away from zero
  if (e >= 0) {
    n = (std::uint64_t{m} * packed::PowerOfTen(decimals)) << e;
  } else if (e > -64) {
    n = packed::ScaledAndRounded(m, decimals, static_cast<unsigned>(-e));
  } else {
    n = 0;  // |value| x 10^d < 2^54 x 2^-64: well below one half.
  }

  if (width <= packed::kMaxWidth && n < packed::kLimit && decimals < packed::kDigits) {
    packed::Fixed(negative && n != 0, n, decimals, width, out);
  } else {
    EmitFixedDigits(negative && n != 0, n, decimals, width, out);
  }
}

}  // namespace records
