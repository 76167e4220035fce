// Tests of records::ConvertIntegerField (I4) and ConvertRealField (F10.0).
// tests/field_conversion_reference_test.py checks many thousands more fields
// against an exact reference in Python.
#include "records/field_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace records {
namespace {

using field_conversion_detail::kMaxPowerOfTen;
using field_conversion_detail::kMinPowerOfTen;
using field_conversion_detail::NearestPowerOfTen;

constexpr std::uint32_t kInf = 0x7F800000;
constexpr std::uint32_t kNegInf = 0xFF800000;
constexpr std::uint32_t kNegZero = 0x80000000;
constexpr std::uint32_t kNaN = 0x7FBFFFFF;

using testing_support::Bits;

// The typed text as the program hands it over: cut to `width`, padded.
std::string Field(std::string_view typed, std::size_t width) {
  std::string field(typed.substr(0, std::min(typed.size(), width)));
  field.resize(width, ' ');
  return field;
}

std::string Printable(std::string_view text) {
  std::string out = "\"";
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "\"";
}

std::optional<std::int32_t> Integer(std::string_view field) {
  std::int32_t value = 0;
  if (!ConvertIntegerField(field, &value)) return std::nullopt;
  return value;
}

struct RealResult {
  bool ok;
  std::uint32_t bits;
};

RealResult Real(std::string_view field) {
  float value = 0.0f;
  const bool ok = ConvertRealField(field, &value);
  return {ok, Bits(value)};
}

// --- Typed answers and what each field makes of them -----------------------

struct Case {
  std::string_view typed;          // what was typed; I4 and F10.0 cut and pad it
  std::optional<std::int32_t> i4;  // nullopt: error
  bool f_ok;
  std::uint32_t f_bits;  // checked when f_ok, and for overflow errors
  const char* note;
};

constexpr std::uint32_t B(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr auto kErr = std::nullopt;

const Case kCases[] = {
    {"", 0, true, B(0x0p+0f), "empty field: 0"},
    {"2", 2, true, B(0x1p+1f), ""},
    {" 1 2", 12, true, B(0x1.8p+3f), "blanks count for nothing"},
    {"12345", 1234, true, B(0x1.81c8p+13f), "I4 sees \"1234\""},
    {"+", 0, true, B(0x0p+0f), "sign alone"},
    {"-", 0, true, B(0x0p+0f), "sign alone: +0.0, not -0.0"},
    {"-5", -5, true, B(-0x1.4p+2f), ""},
    {"-12.5", kErr, true, B(-0x1.9p+3f), "I: the point is an error"},
    {".5", kErr, true, B(0x1p-1f), ""},
    {"5.", kErr, true, B(0x1.4p+2f), ""},
    {"1e2", kErr, true, B(0x1.9p+6f), ""},
    {"1E+2", kErr, true, B(0x1.9p+6f), ""},
    {"1D2", kErr, true, B(0x1.9p+6f), ""},
    {"1q2", kErr, true, B(0x1.9p+6f), ""},
    {"1+2", kErr, true, B(0x1.9p+6f), "a sign in the mantissa starts the exponent"},
    {"1.5-1", kErr, true, B(0x1.333334p-3f), "15 * P(-2) to binary32: 0.15f"},
    {"1+", kErr, true, B(0x1p+0f), "exponent without digits is 0"},
    {"1E", kErr, true, B(0x1p+0f), "exponent without digits is 0"},
    {"1 000", 100, true, B(0x1.f4p+9f), "I4 sees \"1 00\""},
    {"E5", kErr, true, B(0x0p+0f), "exponent 5, no mantissa digit: +0.0"},
    {"--1", kErr, true, B(0x0p+0f), "2nd \"-\" is the exponent's sign: +0.0"},
    {"+-1", kErr, true, B(0x0p+0f), "likewise"},
    {"-0.0", kErr, true, B(0x0p+0f), "no significant digit: +0.0, not -0.0"},
    {"\t25", kErr, true, B(0x1.9p+4f), "leading tab: skipped by F, error in I"},
    {"a", kErr, false, 0, ""},
    {"1.2.3", kErr, false, 0, "a second point stops the scan"},
    {"1_000", kErr, false, 0, ""},
    {"12 C", kErr, false, 0, ""},
    {"\x82\x51", kErr, false, 0, "a full-width digit (Shift JIS)"},
    {"1E39", kErr, false, kInf, "n + k = 40 > 39: overflow, +inf stored"},
    {"3.4E38", kErr, true, B(0x1.ff933cp+127f), "34 * P(37) to binary32"},
    {"1E-46", kErr, true, B(0x0p+0f), "P(-46) < 2^-150: zero"},
    {"-1E-99", kErr, true, kNegZero, "n + k = -98 < -45: zero with the sign"},
    {"12345678901", 1234, true, B(0x1.26580cp+30f), "F10.0 sees 1234567890"},
    {"  Infinity", kErr, true, kInf, ""},
    {" -Infinity", kErr, true, kNegInf, ""},
    {"Infinity", kErr, false, 0, "blanks behind the word are not skipped"},
    {"       NaN", 0, true, kNaN, "I4 sees 4 blanks"},
    {"-NaN", kErr, false, 0, "NaN takes no sign"},
    {"5\x1a", kErr, false, 0, "SUB (0x1A) is not a skipped control byte"},
};

TEST(FieldConversionTest, TypedAnswersTable) {
  for (const Case& c : kCases) {
    const std::string i4 = Field(c.typed, 4);
    const std::string f10 = Field(c.typed, 10);
    SCOPED_TRACE(Printable(c.typed) + " " + c.note);
    EXPECT_EQ(Integer(i4), c.i4) << "I4 " << Printable(i4);
    const RealResult r = Real(f10);
    EXPECT_EQ(r.ok, c.f_ok) << "F10.0 " << Printable(f10);
    if (c.f_ok || c.f_bits != 0) {
      EXPECT_EQ(r.bits, c.f_bits) << std::hex << "F10.0 " << Printable(f10);
    }
  }
}

// --- Integer fields ---------------------------------------------------------

TEST(FieldConversionTest, IntegerFields) {
  EXPECT_EQ(Integer("    "), 0);
  EXPECT_EQ(Integer(""), 0);
  EXPECT_EQ(Integer("   -"), 0);
  EXPECT_EQ(Integer("- 5 "), -5);
  EXPECT_EQ(Integer("9999"), 9999);
  EXPECT_EQ(Integer("-999"), -999);
  EXPECT_EQ(Integer("0007"), 7);
  EXPECT_EQ(Integer("+ 0 "), 0);
  EXPECT_EQ(Integer("1\t  "), kErr) << "a tab anywhere";
  EXPECT_EQ(Integer("\t1  "), kErr);
  EXPECT_EQ(Integer("\n1  "), kErr) << "only blanks are skipped";
  EXPECT_EQ(Integer("--1 "), kErr) << "second sign";
  EXPECT_EQ(Integer("1-  "), kErr);
  EXPECT_EQ(Integer("1e2 "), kErr);
  EXPECT_EQ(Integer("\xff"
                    "1  "),
            kErr);
  EXPECT_EQ(Integer(std::string_view("1\0  ", 4)), kErr);
  // General widths: the int32 range.
  EXPECT_EQ(Integer("2147483647"), 2147483647);
  EXPECT_EQ(Integer("2147483648"), kErr);
  EXPECT_EQ(Integer("-2147483648"), INT32_MIN);
  EXPECT_EQ(Integer("-2147483649"), kErr);
  EXPECT_EQ(Integer("  00000000000000000000002147483647"), 2147483647);
  EXPECT_EQ(Integer("99999999999999999999999999999999"), kErr);
}

// --- Real fields: scanning --------------------------------------------------

TEST(FieldConversionTest, RealScanning) {
  struct {
    std::string_view field;
    bool ok;
    float value;
  } const cases[] = {
      {"          ", true, 0.0f},
      {"\n\r\v\f\t 7    ", true, 7.0f},  // control bytes 9..13 lead
      {"-\t7       ", false, 0.0f},      // a tab after the first other byte
      {"7\t        ", false, 0.0f},
      {"7\n        ", false, 0.0f},
      {"\x0e"
       "7        ",
       false, 0.0f},  // 14 is not among the skipped bytes
      {"\x7f"
       "7        ",
       false, 0.0f},
      {"- 7       ", true, -7.0f},
      {"1 E 2     ", true, 100.0f},
      {"1 + 2     ", true, 100.0f},
      {"1E - 2    ", true, 0.01f},
      {"1E+-2     ", false, 0.0f},  // a sign after the exponent's sign
      {"1+-2      ", false, 0.0f},
      {"1E2+      ", false, 0.0f},  // a sign after an exponent digit
      {"1E2.5     ", false, 0.0f},
      {"1E2E      ", false, 0.0f},
      {"1+E2      ", false, 0.0f},
      {"1E00000002", true, 100.0f},  // leading zeros of the exponent
      {"1Q-1      ", true, 0.1f},
      {"1d-1      ", true, 0.1f},
      {".         ", true, 0.0f},
      {"-.        ", true, 0.0f},
      {"+E-       ", true, 0.0f},
      {"0E99999   ", true, 0.0f},  // no significant digit beats the exponent
      {"-0E-99999 ", true, 0.0f},
      {"00001.2500", true, 1.25f},
      {"1,5       ", false, 0.0f},
      {"1F2       ", false, 0.0f},
      {"1e2 x     ", false, 0.0f},
      {"+ 1.5 E 1 ", true, 15.0f},
  };
  for (const auto& c : cases) {
    const RealResult r = Real(c.field);
    EXPECT_EQ(r.ok, c.ok) << Printable(c.field);
    if (c.ok) {
      EXPECT_EQ(r.bits, Bits(c.value)) << Printable(c.field);
    }
  }
  // Errors other than overflow leave the value alone.
  float untouched = 42.0f;
  EXPECT_FALSE(ConvertRealField("1.2.3     ", &untouched));
  EXPECT_EQ(untouched, 42.0f);
}

TEST(FieldConversionTest, RealSpecialWords) {
  EXPECT_EQ(Real("  INFINITY").bits, kInf);
  EXPECT_EQ(Real("  iNfInItY").bits, kInf);
  EXPECT_EQ(Real("+ Infinity").bits, kInf);  // blanks between sign and word
  EXPECT_EQ(Real("- infinity").bits, kNegInf);
  EXPECT_TRUE(Real("+ Infinity").ok);
  EXPECT_FALSE(Real("+Infinity ").ok);
  EXPECT_FALSE(Real("  Infinit ").ok);
  EXPECT_FALSE(Real("   Infinit").ok);  // cut short by the end of the field
  EXPECT_FALSE(Real("       Inf").ok);
  EXPECT_FALSE(Real("Inf       ").ok);
  EXPECT_FALSE(Real(" Infinity1").ok);
  EXPECT_FALSE(Real(" In finity").ok);
  EXPECT_FALSE(Real("1Infinity ").ok);
  const RealResult nan = Real("       nan");
  EXPECT_TRUE(nan.ok);
  EXPECT_EQ(nan.bits, kNaN);
  EXPECT_EQ(Real("\t      NAN").bits, kNaN);
  EXPECT_FALSE(Real("      +NaN").ok);
  EXPECT_FALSE(Real("      -NaN").ok);
  EXPECT_FALSE(Real("       NaN ").ok);
  EXPECT_FALSE(Real("      NaNa").ok);
  EXPECT_FALSE(Real("        Na").ok);
}

// --- Real fields: the value -------------------------------------------------

TEST(FieldConversionTest, RangeLimits) {
  // More than four exponent digits.
  EXPECT_EQ(Real("1E99999   ").bits, kInf);
  EXPECT_FALSE(Real("1E99999   ").ok);
  EXPECT_EQ(Real("-1E99999  ").bits, kNegInf);
  EXPECT_FALSE(Real("-1E99999  ").ok);
  EXPECT_TRUE(Real("-1E-99999 ").ok);
  EXPECT_EQ(Real("-1E-99999 ").bits, kNegZero);
  EXPECT_EQ(Real("1E-9999   ").bits, 0u);
  // n + k against 39 and -45.
  EXPECT_FALSE(Real("1E00039   ").ok);                // n + k = 40
  EXPECT_FALSE(Real("0.1E40    ").ok);                // n + k = 40
  EXPECT_EQ(Real("10E-47    ").bits, 0u);             // n + k = -45: computed, 1e-46
  EXPECT_EQ(Real("7.1E-46   ").bits, 1u);             // 7.1e-46 > 2^-150 = 7.006e-46
  EXPECT_EQ(Real("7E-46     ").bits, 0u);             // 7e-46 < 2^-150
  EXPECT_EQ(Real("-1.4E-45  ").bits, kNegZero | 1u);  // 2^-149 = 1.401e-45
  EXPECT_EQ(Real("1E-46     ").bits, 0u);
  EXPECT_EQ(Real("-1E-46    ").bits, kNegZero);
  EXPECT_EQ(Real("0.1E-45   ").bits, 0u);  // n + k = -45
  // Around FLT_MAX: 10-byte fields reach only 7 digits here.
  EXPECT_EQ(Real("3402823+32").bits, 0x7F7FFFFDu);  // below FLT_MAX = 3.40282347e38
  EXPECT_FALSE(Real("3402824+32").ok);              // above 2^128 - 2^103 = 3.40282357e38
  EXPECT_EQ(Real("3402824+32").bits, kInf);
  EXPECT_EQ(Real("-3402824E32").bits, kNegInf);  // 11 bytes: a wider field
  // Integer halfway cases: ties to even.
  EXPECT_EQ(Real("16777217  ").bits, Bits(16777216.0f));
  EXPECT_EQ(Real("16777219  ").bits, Bits(16777220.0f));
  EXPECT_EQ(Real("33554434  ").bits, Bits(33554432.0f));
  EXPECT_EQ(Real("33554438  ").bits, Bits(33554440.0f));
  EXPECT_EQ(Real("-999999999").bits, Bits(-1e9f));
}

// Fields wider than F10.0 (the functions take any width) whose q * P(k),
// rounded to binary64, is exactly a threshold or its neighbouring double.
// 16 digits: q <= 2^53, one binary64 multiplication; 17 and 19 digits: the
// exact 128-bit product. Found with the Python reference.
TEST(FieldConversionTest, Thresholds) {
  struct {
    std::string_view field;
    double x;  // q * P(k) in binary64, for the record
    bool ok;
    std::uint32_t bits;
  } const cases[] = {
      // 2^128 - 2^103 = 0x1.ffffffp127 (halfway between FLT_MAX and 2^128): overflow.
      {"3402823567797337E23", 0x1.ffffffp127, false, kInf},
      {"3402823567797336E23", 0x1.fffffefffffffp127, true, 0x7F7FFFFF},
      {"-3402823567797337E23", 0x1.ffffffp127, false, kNegInf},
      {"34028235677973366E22", 0x1.ffffffp127, false, kInf},
      {"34028235677973364E22", 0x1.fffffefffffffp127, true, 0x7F7FFFFF},
      {"3402823567797336616E20", 0x1.ffffffp127, false, kInf},
      {"3402823567797336427E20", 0x1.fffffefffffffp127, true, 0x7F7FFFFF},
      {"3402823567797336806E20", 0x1.ffffff0000001p127, false, kInf},
      // FLT_MAX itself.
      {"3402823466385289E23", 0x1.fffffep127, true, 0x7F7FFFFF},
      {"-3402823466385288598E20", 0x1.fffffep127, true, 0xFF7FFFFF},
      // 2^-126 - 2^-150 = 0x1.fffffep-127: the normal path, the cast rounds it up to 2^-126.
      {"11754942807573642E-54", 0x1.fffffep-127, true, 0x00800000},
      {"11754942807573641E-54", 0x1.fffffdfffffffp-127, true, 0x007FFFFF},
      {"1175494280757364291E-56", 0x1.fffffep-127, true, 0x00800000},
      {"1175494280757364179E-56", 0x1.fffffdfffffffp-127, true, 0x007FFFFF},
      {"1175494350822287507E-56", 0x1p-126, true, 0x00800000},
      // 2^-150: zero; the next double up: the least subnormal.
      {"7006492321624085E-61", 0x1p-150, true, 0},
      {"-7006492321624085E-61", 0x1p-150, true, kNegZero},
      {"7006492321624086E-61", 0x1.0000000000001p-150, true, 1},
      {"7006492321624085354E-64", 0x1p-150, true, 0},
      {"7006492321624086376E-64", 0x1.0000000000001p-150, true, 1},
      // Exact subnormal halfway cases round away from zero (ties to even would
      // give 2, 2 and 0x7FFFFE; a plain cast is wrong here).
      {"2101947696487225606E-63", 0x1.8p-149, true, 2},  // 1.5 units
      {"3503246160812043E-60", 0x1.4p-148, true, 3},     // 2.5 units
      {"-3503246160812043E-60", 0x1.4p-148, true, kNegZero | 3},
      {"3503246160812042E-60", 0x1.3ffffffffffffp-148, true, 2},  // just below
      {"35032461608120426E-61", 0x1.4p-148, true, 3},
      {"1175494140627517859E-56", 0x1.fffffap-127, true, 0x7FFFFF},  // 2^23 - 1.5 units
      {"1175494140627517747E-56", 0x1.fffff9fffffffp-127, true, 0x7FFFFE},
      // q > 2^53 exactly halfway between two doubles: ties to even in the
      // 128-bit product. h = 2^53 + 2^29 is halfway between two binary32
      // values; h + 1 lies between the doubles h and h + 2 and must give h,
      // which the cast then rounds to even, 2^53 (h + 2 would round up).
      {"9007199791611905", 0x1.0000002p53, true, 0x5A000000},
      {"9007199791611904", 0x1.0000002p53, true, 0x5A000000},
      {"9007199791611906", 0x1.0000002000001p53, true, 0x5A000001},
  };
  for (const auto& c : cases) {
    const RealResult r = Real(c.field);
    EXPECT_EQ(r.ok, c.ok) << c.field;
    EXPECT_EQ(r.bits, c.bits) << std::hex << c.field;
  }
  EXPECT_EQ(FLT_MAX, std::bit_cast<float>(0x7F7FFFFFu));
}

TEST(FieldConversionTest, MoreThanNineteenDigits) {
  // Digits after the 19th significant one are dropped: these equal the
  // 19-digit field with the exponent raised by the count of dropped digits.
  EXPECT_EQ(Real("12345678901234567890123E-3").bits, Real("1234567890123456789E1").bits);
  EXPECT_EQ(Real("0.000123456789012345678999999").bits, Real("1234567890123456789E-22").bits);
  EXPECT_EQ(Real("1" + std::string(60, '0') + "E-50").bits, Real("1E10").bits);
  EXPECT_EQ(Real("0." + std::string(60, '0') + "1E50").bits, Real("1E-11").bits);  // n + k = -10
  EXPECT_EQ(Real("0." + std::string(60, '0') + "1E50").ok, true);
  EXPECT_EQ(Real(std::string(80, '9')).ok, false);  // n + k = 80: overflow
}

// Every table entry against exact big-integer arithmetic: P(k) must be
// closer to 10^k than both its neighbouring doubles.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint64_t v) {
    while (v != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }
  void MulSmall(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * m + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  void Shl(int bits) {
    for (; bits >= 16; bits -= 16) MulSmall(1u << 16);
    if (bits > 0) MulSmall(1u << bits);
  }
  void Mul(const BigUnsigned& o) {
    std::vector<std::uint32_t> r(limbs_.size() + o.limbs_.size() + 1, 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < o.limbs_.size(); ++j) {
        const std::uint64_t t = std::uint64_t{limbs_[i]} * o.limbs_[j] + r[i + j] + carry;
        r[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      r[i + o.limbs_.size()] += static_cast<std::uint32_t>(carry);
    }
    limbs_ = std::move(r);
    Trim();
  }
  // |a - b|
  static BigUnsigned AbsDiff(const BigUnsigned& a, const BigUnsigned& b) {
    const bool a_ge = Compare(a, b) >= 0;
    const BigUnsigned& big = a_ge ? a : b;
    const BigUnsigned& small = a_ge ? b : a;
    BigUnsigned r = big;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < r.limbs_.size(); ++i) {
      std::int64_t t = std::int64_t{r.limbs_[i]} - borrow -
                       (i < small.limbs_.size() ? std::int64_t{small.limbs_[i]} : 0);
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      r.limbs_[i] = static_cast<std::uint32_t>(t);
    }
    r.Trim();
    return r;
  }
  static int Compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

BigUnsigned PowerOf10(int k) {
  BigUnsigned r(1);
  for (int j = 0; j < k; ++j) r.MulSmall(10);
  return r;
}

// |d - 10^k| scaled by 10^max(-k,0) * 2^shift (to whole numbers).
BigUnsigned ScaledDistance(double d, int k, int shift) {
  int exponent;
  const double fraction = std::frexp(d, &exponent);  // d = fraction * 2^exponent
  const auto mant = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;  // d = mant * 2^exponent
  BigUnsigned scaled_d(mant);
  scaled_d.Shl(exponent + shift);  // shift >= -exponent
  BigUnsigned scaled_ten(1);
  scaled_ten.Shl(shift);
  if (k >= 0) {
    scaled_ten.Mul(PowerOf10(k));
  } else {
    scaled_d.Mul(PowerOf10(-k));
  }
  return BigUnsigned::AbsDiff(scaled_d, scaled_ten);
}

TEST(FieldConversionTest, PowerOfTenTableIsCorrectlyRounded) {
  EXPECT_EQ(kMinPowerOfTen, -64);
  EXPECT_EQ(kMaxPowerOfTen, 39);
  for (int k = kMinPowerOfTen; k <= kMaxPowerOfTen; ++k) {
    SCOPED_TRACE(k);
    const double p = NearestPowerOfTen(k);
    ASSERT_TRUE(std::isnormal(p));
    const double below = std::nextafter(p, 0.0);
    const double above = std::nextafter(p, INFINITY);
    int exponent;
    std::frexp(below, &exponent);
    const int shift = std::max(0, 53 - (exponent - 1));  // makes every d whole
    const BigUnsigned own = ScaledDistance(p, k, shift);
    const bool even = (std::bit_cast<std::uint64_t>(p) & 1) == 0;
    // Nearer than either neighbour, or as near and even: 10^23 lies exactly
    // halfway between two doubles (5^23 needs 54 bits), and P(23) is the even one.
    const int vs_below = BigUnsigned::Compare(own, ScaledDistance(below, k, shift));
    const int vs_above = BigUnsigned::Compare(own, ScaledDistance(above, k, shift));
    EXPECT_TRUE(vs_below < 0 || (vs_below == 0 && even));
    EXPECT_TRUE(vs_above < 0 || (vs_above == 0 && even));
    EXPECT_EQ(vs_below == 0 || vs_above == 0, k == 23);
    if (k >= 0 && k <= 22) {  // exact
      EXPECT_EQ(BigUnsigned::Compare(own, BigUnsigned(0)), 0);
    }
  }
  // A few well-known entries.
  EXPECT_EQ(NearestPowerOfTen(-1), 0.1);
  EXPECT_EQ(NearestPowerOfTen(-1), 0x1.999999999999ap-4);
  EXPECT_EQ(NearestPowerOfTen(23), 1e23);  // 10^23 is not a double
  EXPECT_EQ(NearestPowerOfTen(-45), 1e-45);
  EXPECT_EQ(NearestPowerOfTen(39), 1e39);
}

}  // namespace
}  // namespace records
