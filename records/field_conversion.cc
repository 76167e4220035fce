// Exact conversion of answer fields: I4 and F10.0, blank mode null.
//
// Real field (Fw.0), the whole rule. Scanning goes from left to right and
// stops at the first byte that does not fit at its place; a field with a
// byte left from there on is an error, otherwise the value is formed from
// what was read.
//  1. Blanks and the control bytes 9..13 before the first other byte are
//     skipped.
//  2. A "+" or "-" may follow: the sign of the value.
//  3. Special words: if the first byte after the optional sign (blanks aside)
//     is I/i, the rest of the field must be exactly the word "Infinity" in
//     any letter case (blanks behind it are not skipped, so the word must end
//     the field): +-infinity. N/n without a sign: likewise "NaN", giving the
//     NaN with bits 0x7FBFFFFF; after a sign "N" stops. A word cut short by
//     the end of the field ("       Inf") is an error as well.
//  4. From here on blanks are skipped wherever they stand (but see 3). The
//     mantissa: digits with at most one "." among them; a second "." stops.
//  5. The exponent starts at E e D d Q q (the letter is used up) or at a "+"
//     or "-" inside the mantissa (that sign is the exponent's: "1.5+2" is
//     150, "--1" is mantissa "" with exponent -1). It is at most one sign and
//     then decimal digits; a sign after an exponent digit or after the
//     exponent's sign stops. Leading zeros of the exponent are not counted as
//     its digits. An exponent without digits is 0 ("1E", "1+").
//  6. Any other byte stops: other letters, a tab or control byte after the
//     first other byte, "_", ",", bytes >= 0x80.
//  7. No significant digit (no digits, or only zeros): +0.0, whatever sign
//     and exponent were written.
//  8. q = the digits from the first non-zero one on (trailing zeros
//     included), n their number, a the number of digits after the point,
//     e the signed exponent, k = e - a.
//     More than 19 significant digits (only in fields wider than 19): the
//     digits after the 19th are dropped (truncation towards zero) and k grows
//     by their number, so q < 10^19 < 2^64 and n + k is unchanged.
//     - exponent of more than four digits: zero with the field's sign if the
//       exponent is negative, else overflow;
//     - n + k > 39: overflow; n + k < -45: zero with the field's sign;
//     - x = q * P(k) rounded to nearest binary64 (P(k) the double nearest
//       10^k, from the table below; the product is one IEEE multiplication
//       when q <= 2^53 and an exact 128-bit product rounded to nearest even
//       otherwise, with the same result as an exact multiply);
//     - |x| >= 2^128 - 2^103: overflow;
//     - |x| >= 2^-126 - 2^-150: x rounded to binary32, nearest, ties to even
//       (the plain cast; it rounds [2^-126 - 2^-150, 2^-126) up to 2^-126);
//     - |x| <= 2^-150: zero with the field's sign;
//     - else the nearest subnormal binary32, an exact halfway case rounding
//       AWAY from zero (not the cast: integer arithmetic on x's bits);
//     the result takes the field's sign. Overflow is an error, and the value
//     is then an infinity of the field's sign.
// strtof/strtod are not used: they round 10^k differently and depend on the
// locale.
#include "records/field_conversion.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "records/wide_unsigned.h"

namespace records {
namespace {

using field_conversion_detail::kMaxPowerOfTen;
using field_conversion_detail::kMinPowerOfTen;

// kPowersOfTen[k - kMinPowerOfTen] is the double nearest 10^k: exact for
// 0 <= k <= 22, correctly rounded otherwise (10^k for k < 0 is never a
// double; 10^23 lies exactly halfway between two doubles and the even one is
// taken). Generated with Python's float(Fraction(10) ** k) and checked against
// exact big-integer arithmetic in field_conversion_test.cc.
constexpr double kPowersOfTen[] = {
    0x1.50ffd44f4a73dp-213,  // 1e-64
    0x1.a53fc9631d10dp-210,  // 1e-63
    0x1.0747ddddf22a8p-206,  // 1e-62
    0x1.4919d5556eb52p-203,  // 1e-61
    0x1.9b604aaaca626p-200,  // 1e-60
    0x1.011c2eaabe7d8p-196,  // 1e-59
    0x1.41633a556e1cep-193,  // 1e-58
    0x1.91bc08eac9a41p-190,  // 1e-57
    0x1.f62b0b257c0d2p-187,  // 1e-56
    0x1.39dae6f76d883p-183,  // 1e-55
    0x1.8851a0b548ea4p-180,  // 1e-54
    0x1.ea6608e29b24dp-177,  // 1e-53
    0x1.327fc58da0f70p-173,  // 1e-52
    0x1.7f1fb6f10934cp-170,  // 1e-51
    0x1.dee7a4ad4b81fp-167,  // 1e-50
    0x1.2b50c6ec4f313p-163,  // 1e-49
    0x1.7624f8a762fd8p-160,  // 1e-48
    0x1.d3ae36d13bbcep-157,  // 1e-47
    0x1.244ce242c5561p-153,  // 1e-46
    0x1.6d601ad376ab9p-150,  // 1e-45
    0x1.c8b8218854567p-147,  // 1e-44
    0x1.1d7314f534b61p-143,  // 1e-43
    0x1.64cfda3281e39p-140,  // 1e-42
    0x1.be03d0bf225c7p-137,  // 1e-41
    0x1.16c262777579cp-133,  // 1e-40
    0x1.5c72fb1552d83p-130,  // 1e-39
    0x1.b38fb9daa78e4p-127,  // 1e-38
    0x1.1039d428a8b8fp-123,  // 1e-37
    0x1.54484932d2e72p-120,  // 1e-36
    0x1.a95a5b7f87a0fp-117,  // 1e-35
    0x1.09d8792fb4c49p-113,  // 1e-34
    0x1.4c4e977ba1f5cp-110,  // 1e-33
    0x1.9f623d5a8a733p-107,  // 1e-32
    0x1.039d665896880p-103,  // 1e-31
    0x1.4484bfeebc2a0p-100,  // 1e-30
    0x1.95a5efea6b347p-97,   // 1e-29
    0x1.fb0f6be506019p-94,   // 1e-28
    0x1.3ce9a36f23c10p-90,   // 1e-27
    0x1.8c240c4aecb14p-87,   // 1e-26
    0x1.ef2d0f5da7dd9p-84,   // 1e-25
    0x1.357c299a88ea7p-80,   // 1e-24
    0x1.82db34012b251p-77,   // 1e-23
    0x1.e392010175ee6p-74,   // 1e-22
    0x1.2e3b40a0e9b4fp-70,   // 1e-21
    0x1.79ca10c924223p-67,   // 1e-20
    0x1.d83c94fb6d2acp-64,   // 1e-19
    0x1.2725dd1d243acp-60,   // 1e-18
    0x1.70ef54646d497p-57,   // 1e-17
    0x1.cd2b297d889bcp-54,   // 1e-16
    0x1.203af9ee75616p-50,   // 1e-15
    0x1.6849b86a12b9bp-47,   // 1e-14
    0x1.c25c268497682p-44,   // 1e-13
    0x1.19799812dea11p-40,   // 1e-12
    0x1.5fd7fe1796495p-37,   // 1e-11
    0x1.b7cdfd9d7bdbbp-34,   // 1e-10
    0x1.12e0be826d695p-30,   // 1e-9
    0x1.5798ee2308c3ap-27,   // 1e-8
    0x1.ad7f29abcaf48p-24,   // 1e-7
    0x1.0c6f7a0b5ed8dp-20,   // 1e-6
    0x1.4f8b588e368f1p-17,   // 1e-5
    0x1.a36e2eb1c432dp-14,   // 1e-4
    0x1.0624dd2f1a9fcp-10,   // 1e-3
    0x1.47ae147ae147bp-7,    // 1e-2
    0x1.999999999999ap-4,    // 1e-1
    0x1.0000000000000p+0,    // 1e0
    0x1.4000000000000p+3,    // 1e1
    0x1.9000000000000p+6,    // 1e2
    0x1.f400000000000p+9,    // 1e3
    0x1.3880000000000p+13,   // 1e4
    0x1.86a0000000000p+16,   // 1e5
    0x1.e848000000000p+19,   // 1e6
    0x1.312d000000000p+23,   // 1e7
    0x1.7d78400000000p+26,   // 1e8
    0x1.dcd6500000000p+29,   // 1e9
    0x1.2a05f20000000p+33,   // 1e10
    0x1.74876e8000000p+36,   // 1e11
    0x1.d1a94a2000000p+39,   // 1e12
    0x1.2309ce5400000p+43,   // 1e13
    0x1.6bcc41e900000p+46,   // 1e14
    0x1.c6bf526340000p+49,   // 1e15
    0x1.1c37937e08000p+53,   // 1e16
    0x1.6345785d8a000p+56,   // 1e17
    0x1.bc16d674ec800p+59,   // 1e18
    0x1.158e460913d00p+63,   // 1e19
    0x1.5af1d78b58c40p+66,   // 1e20
    0x1.b1ae4d6e2ef50p+69,   // 1e21
    0x1.0f0cf064dd592p+73,   // 1e22
    0x1.52d02c7e14af6p+76,   // 1e23
    0x1.a784379d99db4p+79,   // 1e24
    0x1.08b2a2c280291p+83,   // 1e25
    0x1.4adf4b7320335p+86,   // 1e26
    0x1.9d971e4fe8402p+89,   // 1e27
    0x1.027e72f1f1281p+93,   // 1e28
    0x1.431e0fae6d721p+96,   // 1e29
    0x1.93e5939a08ceap+99,   // 1e30
    0x1.f8def8808b024p+102,  // 1e31
    0x1.3b8b5b5056e17p+106,  // 1e32
    0x1.8a6e32246c99cp+109,  // 1e33
    0x1.ed09bead87c03p+112,  // 1e34
    0x1.3426172c74d82p+116,  // 1e35
    0x1.812f9cf7920e3p+119,  // 1e36
    0x1.e17b84357691bp+122,  // 1e37
    0x1.2ced32a16a1b1p+126,  // 1e38
    0x1.78287f49c4a1dp+129,  // 1e39
};
static_assert(sizeof(kPowersOfTen) / sizeof(kPowersOfTen[0]) ==
              kMaxPowerOfTen - kMinPowerOfTen + 1);

constexpr int kMaxKeptDigits = 19;  // 10^19 - 1 < 2^64
constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;

constexpr double kOverflowThreshold = 0x1.ffffffp127;  // 2^128 - 2^103
constexpr double kNormalThreshold = 0x1.fffffep-127;   // 2^-126 - 2^-150
constexpr double kZeroThreshold = 0x1p-150;            // 2^-150
constexpr std::uint32_t kNaNBits = 0x7FBFFFFF;

inline bool IsAsciiDigit(unsigned c, unsigned* digit) {
  *digit = c - '0';
  return *digit < 10;
}

// True when `rest` (the field from the word's first letter to its end) is
// exactly `lower_word` in any letter case. `lower_word` holds lower-case
// letters only; for those, (c | 0x20) == letter holds exactly for the letter
// and its capital.
bool IsWord(const unsigned char* rest, std::size_t size, std::string_view lower_word) {
  if (size != lower_word.size()) return false;
  for (std::size_t j = 0; j < size; ++j) {
    if ((rest[j] | 0x20u) != static_cast<unsigned char>(lower_word[j])) return false;
  }
  return true;
}

// q * p rounded to nearest binary64 (ties to even) for q > 2^53 and p a
// positive normal double, when the result is a normal double (it lies within
// 10^-46..10^39 here).
double ExactProduct(std::uint64_t q, double p) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(p);
  const int p_exp = static_cast<int>(bits >> 52) - 1075;
  const std::uint64_t p_mant = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const WideUnsigned product = static_cast<WideUnsigned>(q) * p_mant;  // < 2^117
  const auto high = static_cast<std::uint64_t>(product >> 64);
  const int length = high != 0 ? 128 - std::countl_zero(high)
                               : 64 - std::countl_zero(static_cast<std::uint64_t>(product));
  int shift = length - 53;  // > 0: product > 2^53 * 2^52
  auto mant = static_cast<std::uint64_t>(product >> shift);
  const WideUnsigned rest = product & ((static_cast<WideUnsigned>(1) << shift) - 1);
  const WideUnsigned half = static_cast<WideUnsigned>(1) << (shift - 1);
  if (rest > half || (rest == half && (mant & 1) != 0)) {
    ++mant;
    if (mant == kTwoTo53) {
      mant >>= 1;
      ++shift;
    }
  }
  // mant * 2^(p_exp + shift), mant in [2^52, 2^53): build the bits directly.
  const int exponent = p_exp + shift + 52;  // of the leading bit
  const std::uint64_t result =
      (static_cast<std::uint64_t>(exponent + 1023) << 52) | (mant & ((std::uint64_t{1} << 52) - 1));
  return std::bit_cast<double>(result);
}

// Rounds 2^-150 < x < 2^-126 - 2^-150 to the nearest subnormal binary32,
// exact halfway cases away from zero. Returns the bits of the magnitude.
std::uint32_t RoundSubnormalAway(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);  // x is a normal double
  const std::uint64_t mant = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  // x = mant * 2^(biased - 1075); in units of 2^-149 that is
  // mant / 2^shift with shift = -149 - (biased - 1075) = 926 - biased.
  const int shift = 926 - static_cast<int>(bits >> 52);
  if (shift >= 64) return 0;  // not reached: x > 2^-150 gives shift <= 53
  if (shift <= 0) return static_cast<std::uint32_t>(mant << -shift);  // not reached either
  const std::uint64_t units = (mant + (std::uint64_t{1} << (shift - 1))) >> shift;
  return static_cast<std::uint32_t>(units);  // 1 .. 2^23 - 1
}

float SignedZero(bool negative) { return negative ? -0.0f : 0.0f; }

float SignedInfinity(bool negative) {
  return negative ? -std::numeric_limits<float>::infinity()
                  : std::numeric_limits<float>::infinity();
}

bool Overflow(bool negative, float* value) {
  *value = SignedInfinity(negative);
  return false;
}

// What the scan of a real field found (rules 1 to 6), for RealValue.
struct RealScan {
  enum class Kind { kNumber, kInfinity, kNaN };
  Kind kind = Kind::kNumber;
  bool negative = false;  // the field's sign
  // The mantissa. Counters are 64-bit: a field can be of any width.
  std::uint64_t q = 0;           // its first kMaxKeptDigits significant digits
  std::int64_t significant = 0;  // n
  std::int64_t dropped = 0;      // significant digits past the 19th
  std::int64_t after_point = 0;  // a
  // The exponent.
  bool exponent_negative = false;
  std::int64_t exponent = 0;  // of at most four significant digits
  int exponent_digits = 0;    // significant ones, counted up to 5
};

// 4. The mantissa from p[i] on, into `scan`; returns where it stops.
std::size_t ScanMantissa(const unsigned char* p, std::size_t size, std::size_t i, RealScan* scan) {
  std::uint64_t q = 0;
  std::int64_t significant = 0;
  std::int64_t dropped = 0;
  std::int64_t after_point = 0;
  bool seen_point = false;
  for (; i < size; ++i) {
    const unsigned c = p[i];
    unsigned digit;
    if (IsAsciiDigit(c, &digit)) {
      if (seen_point) ++after_point;
      if (significant == 0 && digit == 0) continue;  // leading zero
      if (significant < kMaxKeptDigits) {
        q = q * 10 + digit;
      } else {
        ++dropped;
      }
      ++significant;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else if (c != ' ') {
      break;
    }
  }
  scan->q = q;
  scan->significant = significant;
  scan->dropped = dropped;
  scan->after_point = after_point;
  return i;
}

// 5. The exponent from p[i], the byte the mantissa stopped at, to the end of
// the field, into `scan`. Returns false when a byte stops the scan (6.).
bool ScanExponent(const unsigned char* p, std::size_t size, std::size_t i, RealScan* scan) {
  if (i == size) return true;  // no exponent
  const unsigned c = p[i];
  const unsigned lower = c | 0x20u;
  bool negative = false;
  bool sign_allowed;
  if (lower == 'e' || lower == 'd' || lower == 'q') {
    sign_allowed = true;
  } else if (c == '+' || c == '-') {
    negative = c == '-';
    sign_allowed = false;
  } else {
    return false;  // 6. any other byte stops the scan, with bytes left
  }
  std::int64_t exponent = 0;
  int digits = 0;
  for (++i; i < size; ++i) {
    const unsigned e = p[i];
    unsigned digit;
    if (IsAsciiDigit(e, &digit)) {
      sign_allowed = false;
      if (digits == 0 && digit == 0) continue;  // leading zero
      if (digits < 4) exponent = exponent * 10 + digit;
      if (digits < 5) ++digits;
    } else if (sign_allowed && (e == '+' || e == '-')) {
      negative = e == '-';
      sign_allowed = false;
    } else if (e != ' ') {
      return false;  // 6.
    }
  }
  scan->exponent_negative = negative;
  scan->exponent = exponent;
  scan->exponent_digits = digits;
  return true;
}

// Scans the `size` bytes at `p` (rules 1 to 6) into `scan`; returns false when
// a byte stops the scan before the field's end.
bool ScanRealField(const unsigned char* p, std::size_t size, RealScan* scan) {
  std::size_t i = 0;

  // 1. Blanks and control bytes 9..13 before the first other byte.
  while (i < size && (p[i] == ' ' || (p[i] >= 9 && p[i] <= 13))) ++i;

  // 2. The sign of the value.
  bool has_sign = false;
  if (i < size && (p[i] == '+' || p[i] == '-')) {
    scan->negative = p[i] == '-';
    has_sign = true;
    ++i;
  }
  while (i < size && p[i] == ' ') ++i;

  // 3. Special words, up to the very end of the field.
  if (i < size && (p[i] | 0x20u) == 'i') {
    scan->kind = RealScan::Kind::kInfinity;
    return IsWord(p + i, size - i, "infinity");
  }
  if (i < size && (p[i] | 0x20u) == 'n') {
    scan->kind = RealScan::Kind::kNaN;
    return !has_sign && IsWord(p + i, size - i, "nan");
  }

  // 4. to 6. The mantissa and the exponent.
  return ScanExponent(p, size, ScanMantissa(p, size, i, scan), scan);
}

// The value of a scanned field: the special words' (3.), then rules 7 and
// 8. Returns false on overflow, with `*value` an infinity of the field's sign.
bool RealValue(const RealScan& scan, float* value) {
  const bool negative = scan.negative;
  if (scan.kind == RealScan::Kind::kInfinity) {
    *value = SignedInfinity(negative);
    return true;
  }
  if (scan.kind == RealScan::Kind::kNaN) {
    *value = std::bit_cast<float>(kNaNBits);
    return true;
  }

  // 7. No significant digit.
  if (scan.significant == 0) {
    *value = 0.0f;
    return true;
  }

  // 8. The value.
  if (scan.exponent_digits > 4) {
    if (!scan.exponent_negative) return Overflow(negative, value);
    *value = SignedZero(negative);
    return true;
  }
  const std::int64_t exponent = scan.exponent_negative ? -scan.exponent : scan.exponent;
  const std::int64_t magnitude = scan.significant + exponent - scan.after_point;  // n + k
  if (magnitude > 39) return Overflow(negative, value);
  if (magnitude < -45) {
    *value = SignedZero(negative);
    return true;
  }
  // Here -64 <= k <= 38, since 1 <= n - dropped <= 19.
  const auto k = static_cast<int>(exponent - scan.after_point + scan.dropped);
  const double power = kPowersOfTen[k - kMinPowerOfTen];
  const std::uint64_t q = scan.q;
  const double x = q <= kTwoTo53 ? static_cast<double>(q) * power : ExactProduct(q, power);

  if (x >= kOverflowThreshold) return Overflow(negative, value);
  float result;
  if (x >= kNormalThreshold) {
    result = static_cast<float>(x);
  } else if (x <= kZeroThreshold) {
    result = 0.0f;
  } else {
    result = std::bit_cast<float>(RoundSubnormalAway(x));
  }
  *value = negative ? -result : result;
  return true;
}

}  // namespace

namespace field_conversion_detail {

double NearestPowerOfTen(int k) { return kPowersOfTen[k - kMinPowerOfTen]; }

}  // namespace field_conversion_detail

bool ConvertIntegerField(std::string_view field, std::int32_t* value) {
  const auto* p = reinterpret_cast<const unsigned char*>(field.data());
  const std::size_t size = field.size();
  std::size_t i = 0;
  while (i < size && p[i] == ' ') ++i;  // only blanks: a tab stops below
  bool negative = false;
  if (i < size && (p[i] == '+' || p[i] == '-')) {
    negative = p[i] == '-';
    ++i;
  }
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  std::uint64_t magnitude = 0;
  for (; i < size; ++i) {
    unsigned digit;
    if (IsAsciiDigit(p[i], &digit)) {
      magnitude = magnitude * 10 + digit;
      if (magnitude > limit) return false;  // so magnitude stays < 2^35
    } else if (p[i] != ' ') {
      return false;  // tab, letter, sign, point, control byte, byte >= 0x80
    }
  }
  const auto signed_value = static_cast<std::int64_t>(magnitude);
  *value = static_cast<std::int32_t>(negative ? -signed_value : signed_value);
  return true;
}

bool ConvertRealField(std::string_view field, float* value) {
  RealScan scan;
  if (!ScanRealField(reinterpret_cast<const unsigned char*>(field.data()), field.size(), &scan)) {
    return false;
  }
  return RealValue(scan, value);
}

}  // namespace records
