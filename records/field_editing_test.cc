#include "records/field_editing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace records {
namespace {

std::string EditI(std::int32_t value, std::size_t width) {
  std::string field(width, '\x7f');
  EditInteger(value, width, field.data());
  return field;
}

// Surrounds the field with guard bytes to catch writes outside it.
std::string EditF(float value, std::size_t width, unsigned decimals) {
  std::string buffer(width + 8, '\x7f');
  EditReal(value, width, decimals, buffer.data() + 4);
  EXPECT_EQ(buffer.substr(0, 4), "\x7f\x7f\x7f\x7f");
  EXPECT_EQ(buffer.substr(width + 4), "\x7f\x7f\x7f\x7f");
  return buffer.substr(4, width);
}

using testing_support::Bits;
using testing_support::FromBits;

// ---------------------------------------------------------------------------
// Iw

TEST(EditIntegerTest, Table) {
  struct Case {
    std::int32_t value;
    std::size_t width;
    const char* expected;
  };
  const Case cases[] = {
      {0, 4, "   0"},
      {7, 4, "   7"},
      {-7, 4, "  -7"},
      {-999, 4, "-999"},
      {9999, 4, "9999"},
      {-1000, 4, "****"},
      {10000, 4, "****"},
      {123, 1, "*"},
      {5, 1, "5"},
      {-5, 1, "*"},
      {-5, 2, "-5"},
      {0, 0, ""},
      {42, 0, ""},
      {std::numeric_limits<std::int32_t>::max(), 10, "2147483647"},
      {std::numeric_limits<std::int32_t>::max(), 9, "*********"},
      {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
      {std::numeric_limits<std::int32_t>::min(), 12, " -2147483648"},
      {std::numeric_limits<std::int32_t>::min(), 10, "**********"},
      {1000000, 12, "     1000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditI(c.value, c.width), c.expected) << "I" << c.width << " of " << c.value;
  }
}

TEST(EditIntegerTest, AgainstToString) {
  std::mt19937_64 rng(20240611);
  std::vector<std::int32_t> values = {0,
                                      1,
                                      -1,
                                      9,
                                      10,
                                      -10,
                                      99,
                                      100,
                                      999999999,
                                      1000000000,
                                      std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()};
  for (int i = 0; i < 20000; ++i) {
    const auto bits = static_cast<std::uint32_t>(rng());
    const int shift = static_cast<int>(rng() % 32);
    values.push_back(static_cast<std::int32_t>(bits) >> shift);
  }
  for (std::int32_t v : values) {
    const std::string text = std::to_string(v);
    for (std::size_t w = 0; w <= 13; ++w) {
      const std::string expected =
          text.size() > w ? std::string(w, '*') : std::string(w - text.size(), ' ') + text;
      ASSERT_EQ(EditI(v, w), expected) << "I" << w << " of " << v;
    }
  }
}

// ---------------------------------------------------------------------------
// Fw.d: the table and edge cases of the rule

struct RealCase {
  float value;
  std::size_t width;
  unsigned decimals;
  const char* expected;
};

void CheckCases(const std::vector<RealCase>& cases) {
  for (const RealCase& c : cases) {
    EXPECT_EQ(EditF(c.value, c.width, c.decimals), c.expected)
        << "F" << c.width << "." << c.decimals << " of " << std::hexfloat << c.value;
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(EditRealTest, Table) {
  CheckCases({
      // 611.2127f = 611.21270751953125
      {0x1.319b3ap+9f, 7, 1, "  611.2"},
      {0x1.319b3ap+9f, 7, 0, "   611."},
      // 4246.44f = 4246.43994140625
      {0x1.09670ap+12f, 7, 1, " 4246.4"},
      {0x1.09670ap+12f, 7, 0, "  4246."},
      // 0.25 and 2.5 are exact halves: away from zero.
      {0x1p-2f, 7, 1, "    0.3"},
      {0x1p-2f, 7, 0, "     0."},
      {0x1.4p+1f, 7, 1, "    2.5"},
      {0x1.4p+1f, 7, 0, "     3."},
      // 0.04f = 0.039999999105930328369140625, and its negative.
      {0x1.47ae14p-5f, 7, 1, "    0.0"},
      {0x1.47ae14p-5f, 7, 0, "     0."},
      {-0x1.47ae14p-5f, 7, 1, "    0.0"},
      {-0x1.47ae14p-5f, 7, 0, "     0."},
      // -0.06f = -0.0599999986588954925537109375
      {-0x1.eb851ep-5f, 7, 1, "   -0.1"},
      {-0x1.eb851ep-5f, 7, 0, "     0."},
      // 99999.9f = 99999.8984375
      {0x1.869fe6p+16f, 7, 1, "99999.9"},
      {0x1.869fe6p+16f, 7, 0, "100000."},
      {kNaN, 7, 1, " NaN   "},
      {kNaN, 7, 0, "*******"},
      {kInf, 7, 1, "*******"},
      {kInf, 7, 0, "*******"},
      // 5e-39f = 4.999999675228201962...e-39, subnormal
      {0x1.b38fb8p-128f, 7, 1, "0.5E-38"},
      {0x1.b38fb8p-128f, 7, 0, "*******"},
  });
}

TEST(EditRealTest, EdgeCases) {
  CheckCases({
      // 99999.95f = 99999.953125 rounds to 100000.0: eight bytes.
      {0x1.869ff4p+16f, 7, 1, "*******"},
      {0x1.869ff4p+16f, 8, 1, "100000.0"},
      // 999999.4f = 999999.375, 999999.5f = 999999.5 (exact half, up).
      {0x1.e847ecp+19f, 7, 0, "999999."},
      {0x1.e847f0p+19f, 7, 0, "*******"},
      {0x1.e847f0p+19f, 8, 0, "1000000."},
      // The negatives: the sign takes a byte. -9999.96f = -9999.9599609375
      // rounds to -10000.0, -99999.5f is an exact half (away from zero).
      {-9999.9f, 7, 1, "-9999.9"},
      {-9999.96f, 7, 1, "*******"},
      {-99999.4f, 7, 0, "-99999."},
      {-99999.5f, 7, 0, "*******"},
      // Far too wide.
      {100000.0f, 7, 1, "*******"},
      {1e7f, 7, 0, "*******"},
      {1e30f, 7, 1, "*******"},
      {1e30f, 7, 0, "*******"},
      // F4.2 of +-0.5: the "0" only when the text is shorter than w.
      {0x1p-1f, 4, 2, "0.50"},
      {-0x1p-1f, 4, 2, "-.50"},
      {-0x1p-1f, 5, 2, "-0.50"},
      {-0x1p-1f, 3, 2, "***"},
      // Zeros.
      {0.0f, 7, 1, "    0.0"},
      {-0.0f, 7, 1, "    0.0"},
      {-0.0f, 7, 0, "     0."},
      {0.0f, 2, 1, ".0"},
      {0.0f, 1, 0, "."},
      {0.0f, 2, 0, "0."},
      {0.0f, 1, 1, "*"},
      {0.0f, 0, 1, ""},
      // 0.35f = 0.3499999940395355224609375 lies below the half.
      {0x1.666666p-2f, 7, 1, "    0.3"},
      {0x1.666666p-2f, 7, 2, "   0.35"},
      // 0.05 is not exact; 0.05f = 0.0500000007450580596923828125 goes up.
      {0x1.99999ap-5f, 7, 1, "    0.1"},
      {-0x1.99999ap-5f, 7, 1, "   -0.1"},
      // 0.5 at d = 0 goes up; -0.5 too, and keeps its sign.
      {0x1p-1f, 3, 0, " 1."},
      {-0x1p-1f, 3, 0, "-1."},
      {-0x1p-1f, 2, 0, "**"},
      // -0.25 at F3.1: "-.3"; F2.1 too narrow.
      {-0x1p-2f, 3, 1, "-.3"},
      {-0x1p-2f, 2, 1, "**"},
      // A value that rounds to zero at d = 0 in one byte.
      {-0x1.47ae14p-5f, 1, 0, "."},
  });
}

TEST(EditRealTest, SpecialValues) {
  CheckCases({
      {kNaN, 4, 1, " NaN"},
      {kNaN, 3, 1, "***"},
      {-kNaN, 5, 2, " NaN "},
      {kNaN, 1, 0, "*"},
      {kInf, 9, 1, " Infinity"},
      {kInf, 8, 1, "********"},
      {kInf, 12, 3, " Infinity   "},
      {-kInf, 10, 1, " -Infinity"},
      {-kInf, 9, 1, "*********"},
      {-kInf, 12, 0, "************"},
      {kNaN, 0, 1, ""},
  });
}

TEST(EditRealTest, Subnormals) {
  CheckCases({
      // -5e-39f: one byte too long with the "0", which is left out.
      {-0x1.b38fb8p-128f, 7, 1, "-.5E-38"},
      {-0x1.b38fb8p-128f, 8, 1, "-0.5E-38"},
      {-0x1.b38fb8p-128f, 6, 1, "******"},
      {0x1.b38fb8p-128f, 6, 1, ".5E-38"},
      {0x1.b38fb8p-128f, 5, 1, "*****"},
      {0x1.b38fb8p-128f, 9, 1, "  0.5E-38"},
      // 0.4999999675...E-38 at four digits: 0.5000E-38.
      {0x1.b38fb8p-128f, 12, 4, "  0.5000E-38"},
      // 2^-149 = 1.40129846432481707...e-45 = 0.14...E-44
      {0x1p-149f, 7, 1, "0.1E-44"},
      {0x1p-149f, 8, 2, "0.14E-44"},
      {-0x1p-149f, 10, 3, "-0.140E-44"},
      // 2^-126 - 2^-149 = 1.17549421069244107...e-38 = 0.117...E-37
      {0x1.fffffcp-127f, 7, 1, "0.1E-37"},
      {0x1.fffffcp-127f, 9, 3, "0.118E-37"},
      // 9.96e-39f = 9.96000068...e-39: 0.996E-38 rounds to 0.10E-37.
      {0x1.b1d1b8p-127f, 8, 2, "0.10E-37"},
      {0x1.b1d1b8p-127f, 7, 1, "0.1E-37"},
      {0x1.b1d1b8p-127f, 9, 3, "0.996E-38"},
      {0x1.b1d1b8p-127f, 10, 0, "**********"},
  });
}

TEST(EditRealTest, BigDecimalsAndWidths) {
  // 2^-126, the smallest normal, at F200.150: its 126 fraction digits are
  // exact (0.0..011754943508...5625), then zeros.
  {
    const std::string field = EditF(0x1p-126f, 200, 150);
    EXPECT_EQ(field.substr(0, 48), std::string(48, ' '));
    EXPECT_EQ(field.substr(48, 40), "0." + std::string(37, '0') + "1");
    EXPECT_EQ(field.substr(88 - 1, 30), "117549435082228750796873653722");
    // 2^-126 has exactly 126 fraction digits: 24 more zeros to d = 150.
    EXPECT_EQ(field.substr(200 - 24), std::string(24, '0'));
    EXPECT_NE(field[200 - 25], '0');
  }
  // Largest finite binary32: 2^128 - 2^104, 39 digits.
  EXPECT_EQ(EditF(0x1.fffffep+127f, 42, 1), " 340282346638528859811704183484516925440.0");
  EXPECT_EQ(EditF(-0x1.fffffep+127f, 41, 0), "-340282346638528859811704183484516925440.");
  EXPECT_EQ(EditF(-0x1.fffffep+127f, 40, 0), std::string(40, '*'));
  // d = 255 and a very large width.
  {
    const std::size_t w = 100000;
    const std::string field = EditF(0x1.4p+1f, w, 255);
    EXPECT_EQ(field.substr(0, w - 257), std::string(w - 257, ' '));
    EXPECT_EQ(field.substr(w - 257), "2.5" + std::string(254, '0'));
  }
  EXPECT_EQ(EditF(0x1p-1f, 257, 255), "0." + std::string(1, '5') + std::string(254, '0'));
  EXPECT_EQ(EditF(0x1p-1f, 256, 255), "." + std::string(1, '5') + std::string(254, '0'));
  // 2^-149 has 105 significant digits; the other 150 are zeros.
  EXPECT_EQ(EditF(0x1p-149f, 261, 255),
            "0.1401298464324817070923729583289916131280261941876515771757068283889791082685860601"
            "48663818836212158203125" +
                std::string(150, '0') + "E-44");
  EXPECT_EQ(EditF(-0x1p-149f, 261, 255).substr(0, 8), "-.140129");
}

// ---------------------------------------------------------------------------
// An independent exact reference, built on decimal digit strings.

// A nonnegative decimal integer, least significant digit first.
using Digits = std::vector<int>;

void MultiplySmall(Digits& n, std::uint64_t factor) {
  std::uint64_t carry = 0;
  for (int& digit : n) {
    const std::uint64_t t = static_cast<std::uint64_t>(digit) * factor + carry;
    digit = static_cast<int>(t % 10);
    carry = t / 10;
  }
  for (; carry != 0; carry /= 10) n.push_back(static_cast<int>(carry % 10));
}

// n *= base^count, a few factors at a time (digit * 5^13 + carry < 2^64).
void MultiplyByPower(Digits& n, std::uint64_t base, int count) {
  for (; count >= 13; count -= 13) {
    std::uint64_t factor = 1;
    for (int i = 0; i < 13; ++i) factor *= base;
    MultiplySmall(n, factor);
  }
  for (; count > 0; --count) MultiplySmall(n, base);
}

// The exact value of a finite float: negative, integer digits (no leading
// zeros, empty for zero) and all of its fraction digits.
struct Exact {
  bool negative;
  std::string int_part;
  std::string frac_part;
};

Exact Expand(float v) {
  Exact x;
  x.negative = std::signbit(v);
  int exp2 = 0;
  const double f = std::frexp(std::fabs(static_cast<double>(v)), &exp2);  // v = f * 2^exp2
  // f * 2^24 is an integer (below 2^24) for every binary32.
  auto m = static_cast<std::uint64_t>(std::ldexp(f, 24));
  EXPECT_EQ(std::ldexp(static_cast<double>(m), exp2 - 24), std::fabs(static_cast<double>(v)));
  int e = exp2 - 24;  // |v| = m * 2^e
  Digits n;
  for (; m != 0; m /= 10) n.push_back(static_cast<int>(m % 10));
  std::size_t frac_len = 0;
  if (e > 0) {
    MultiplyByPower(n, 2, e);
  } else if (e < 0) {
    // m / 2^s = m * 5^s / 10^s.
    MultiplyByPower(n, 5, -e);
    frac_len = static_cast<std::size_t>(-e);
  }
  while (n.size() < frac_len + 1) n.push_back(0);
  std::string all;
  for (auto it = n.rbegin(); it != n.rend(); ++it) all.push_back(static_cast<char>('0' + *it));
  x.int_part = all.substr(0, all.size() - frac_len);
  x.frac_part = all.substr(all.size() - frac_len);
  while (!x.int_part.empty() && x.int_part[0] == '0') x.int_part.erase(0, 1);
  while (!x.frac_part.empty() && x.frac_part.back() == '0') x.frac_part.pop_back();
  return x;
}

// Adds one to a string of decimal digits; returns true on a carry out.
bool Increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return false;
    }
  }
  return true;
}

std::string Fit(const std::string& text, std::size_t width) {
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

// The text before fitting (rules 2 to 4), and whether its integer part is zero.
struct FixedText {
  std::string text;
  bool zero_int;
};

FixedText ReferenceFixed(const Exact& x, unsigned d) {
  std::string frac = x.frac_part;
  if (frac.size() < d + 1) frac.append(d + 1 - frac.size(), '0');
  const bool up = frac[d] >= '5';
  std::string int_part = x.int_part;
  frac.resize(d);
  if (up) {
    std::string all = int_part + frac;
    if (Increment(all)) all.insert(0, "1");
    int_part = all.substr(0, all.size() - d);
    frac = all.substr(all.size() - d);
  }
  while (!int_part.empty() && int_part[0] == '0') int_part.erase(0, 1);
  const bool zero = int_part.empty() && frac.find_first_not_of('0') == std::string::npos;
  FixedText t;
  t.text = (x.negative && !zero ? "-" : "") + int_part + "." + frac;
  t.zero_int = int_part.empty();
  return t;
}

std::string FieldFromFixed(const FixedText& t, std::size_t w) {
  if (t.text.size() > w) return std::string(w, '*');
  std::string text = t.text;
  if (t.zero_int && text.size() < w) text.insert(text.find('.'), "0");
  return Fit(text, w);
}

// Exponent form of a subnormal, d >= 1: the text with its "0".
std::string ReferenceExponentText(const Exact& x, unsigned d) {
  const std::size_t z = x.frac_part.find_first_not_of('0');
  std::string sig = x.frac_part.substr(z);
  if (sig.size() < d + 1) sig.append(d + 1 - sig.size(), '0');
  long e = -static_cast<long>(z);
  const bool up = sig[d] >= '5';
  sig.resize(d);
  if (up && Increment(sig)) {
    sig = "1" + std::string(d - 1, '0');
    ++e;
  }
  const long a = e < 0 ? -e : e;
  std::string exp_text = std::to_string(a);
  if (exp_text.size() < 2) exp_text.insert(0, "0");
  return std::string(x.negative ? "-" : "") + "0." + sig + "E" + (e < 0 ? "-" : "+") + exp_text;
}

std::string FieldFromExponentText(const std::string& text, std::size_t w) {
  if (text.size() <= w) return Fit(text, w);
  if (text.size() == w + 1) {
    std::string t = text;
    t.erase(t.find("0."), 1);
    return t;
  }
  return std::string(w, '*');
}

std::string ReferenceField(float v, std::size_t w, unsigned d) {
  if (std::isnan(v))
    return d == 0 || w < 4 ? std::string(w, '*') : " NaN" + std::string(w - 4, ' ');
  if (std::isinf(v)) {
    const std::string text = v < 0 ? " -Infinity" : " Infinity";
    if (d == 0 || text.size() > w) return std::string(w, '*');
    return text + std::string(w - text.size(), ' ');
  }
  if (v != 0 && std::fabs(v) < std::numeric_limits<float>::min()) {
    if (d == 0) return std::string(w, '*');
    return FieldFromExponentText(ReferenceExponentText(Expand(v), d), w);
  }
  return FieldFromFixed(ReferenceFixed(Expand(v), d), w);
}

TEST(EditRealReferenceTest, ReferenceAgreesWithTheTable) {
  EXPECT_EQ(ReferenceField(0x1.319b3ap+9f, 7, 1), "  611.2");
  EXPECT_EQ(ReferenceField(0x1.869fe6p+16f, 7, 0), "100000.");
  EXPECT_EQ(ReferenceField(0x1p-2f, 7, 1), "    0.3");
  EXPECT_EQ(ReferenceField(-0x1.eb851ep-5f, 7, 0), "     0.");
  EXPECT_EQ(ReferenceField(-0x1p-1f, 4, 2), "-.50");
  EXPECT_EQ(ReferenceField(0x1.b38fb8p-128f, 7, 1), "0.5E-38");
  EXPECT_EQ(ReferenceField(-0x1.b38fb8p-128f, 7, 1), "-.5E-38");
  EXPECT_EQ(ReferenceField(0x1.869ff4p+16f, 7, 1), "*******");
  EXPECT_EQ(ReferenceField(kNaN, 7, 1), " NaN   ");
  EXPECT_EQ(Expand(0x1p-149f).frac_part.size(), 149u);
  EXPECT_EQ(Expand(0x1.fffffep+127f).int_part, "340282346638528859811704183484516925440");
}

// The field for a fixed text, into `field` (reused, to keep the comparisons
// below cheap under the sanitizers).
void FixedFieldInto(const FixedText& t, std::size_t w, std::string* field) {
  const std::size_t len = t.text.size();
  if (len > w) {
    field->assign(w, '*');
    return;
  }
  field->assign(w - len, ' ');
  if (t.zero_int && len < w) {
    // The "0" goes before the point, behind the sign: drop one blank.
    field->pop_back();
    const std::size_t point = t.text.find('.');
    field->append(t.text, 0, point);
    field->push_back('0');
    field->append(t.text, point, std::string::npos);
  } else {
    field->append(t.text);
  }
}

// Compares EditReal with the reference for each decimals in `ds`, at widths
// 0..12 and around the length of the reference text.
void CompareWithReference(float v, const std::vector<unsigned>& ds, int* failures) {
  const bool special = std::isnan(v) || std::isinf(v);
  const bool subnormal = v != 0 && std::fabs(v) < std::numeric_limits<float>::min();
  Exact x{};
  if (!special) x = Expand(v);
  std::vector<char> buffer;
  std::string expected;
  FixedText fixed;
  std::string exponent_text;
  for (unsigned d : ds) {
    std::size_t len = 12;
    if (!special && !subnormal) {
      fixed = ReferenceFixed(x, d);
      len = fixed.text.size();
    }
    if (!special && subnormal && d > 0) {
      exponent_text = ReferenceExponentText(x, d);
      len = exponent_text.size();
    }
    std::size_t widths[20];
    std::size_t n_widths = 0;
    for (std::size_t w = 0; w <= 12; ++w) widths[n_widths++] = w;
    for (std::size_t w = len > 2 ? len - 2 : 0; w <= len + 3; ++w) {
      if (w > 12) widths[n_widths++] = w;
    }
    for (std::size_t k = 0; k < n_widths; ++k) {
      const std::size_t w = widths[k];
      if (special || (subnormal && d == 0)) {
        expected = ReferenceField(v, w, d);
      } else if (subnormal) {
        expected = FieldFromExponentText(exponent_text, w);
      } else {
        FixedFieldInto(fixed, w, &expected);
      }
      buffer.assign(w + 2, '\x7f');
      EditReal(v, w, d, buffer.data() + 1);
      const bool same = std::memcmp(buffer.data() + 1, expected.data(), w) == 0;
      if (!same || buffer.front() != '\x7f' || buffer.back() != '\x7f') {
        if (++*failures <= 20) {
          ADD_FAILURE() << "F" << w << "." << d << " of " << std::hexfloat << v << " (bits 0x"
                        << std::hex << Bits(v) << "): got \"" << std::string(buffer.data(), w + 2)
                        << "\" (with guards), expected \"" << expected << "\"";
        }
      }
    }
  }
}

std::vector<unsigned> SmallDecimals() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }
std::vector<unsigned> AllDecimals() {
  return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 19, 40, 150, 200};
}

// Adds v and its `k` neighbours on each side (both signs).
void AddNeighbours(std::vector<float>& out, float v, int k) {
  float lo = v, hi = v;
  out.push_back(v);
  out.push_back(-v);
  for (int i = 0; i < k; ++i) {
    lo = std::nextafter(lo, -kInf);
    hi = std::nextafter(hi, kInf);
    out.push_back(lo);
    out.push_back(hi);
    out.push_back(-lo);
    out.push_back(-hi);
  }
}

TEST(EditRealReferenceTest, BoundaryValues) {
  std::vector<float> values;
  // Powers of ten, as the nearest binary32, with neighbours.
  for (int k = -45; k <= 38; ++k) {
    AddNeighbours(values, static_cast<float>(std::pow(10.0, k)), 2);
  }
  // Carries: 10^k - 0.5 x 10^-d, for the fixed form.
  for (int k = -3; k <= 9; ++k) {
    for (int d = 0; d <= 9; ++d) {
      AddNeighbours(values, static_cast<float>(std::pow(10.0, k) - 0.5 * std::pow(10.0, -d)), 2);
    }
  }
  // Near 99999.95 and 999999.5.
  AddNeighbours(values, 99999.95f, 6);
  AddNeighbours(values, 999999.5f, 6);
  AddNeighbours(values, 9999.95f, 3);
  AddNeighbours(values, 99999.5f, 3);
  // The largest finite binary32 (2^128 - 2^104) and its neighbours, 2^127.
  AddNeighbours(values, 0x1.fffffep+127f, 4);
  AddNeighbours(values, 0x1p+127f, 2);
  AddNeighbours(values, 0x1p+33f, 2);  // the fast path's limit
  AddNeighbours(values, 0x1p+24f, 2);
  // Subnormal edges: 2^-149, 2^-126 - 2^-149, 2^-126.
  AddNeighbours(values, 0x1p-149f, 3);
  AddNeighbours(values, 0x1.fffffcp-127f, 3);
  AddNeighbours(values, 0x1p-126f, 3);
  // Subnormals whose significant digits round up across a power of ten:
  // (1 - 0.5 x 10^-d) x 10^-k.
  for (int k = 37; k <= 45; ++k) {
    for (int d = 1; d <= 9; ++d) {
      const double t = (1.0 - 0.5 * std::pow(10.0, -d)) * std::pow(10.0, -k);
      AddNeighbours(values, static_cast<float>(t), 2);
    }
  }
  // Specials and zeros.
  values.push_back(0.0f);
  values.push_back(-0.0f);
  values.push_back(kInf);
  values.push_back(-kInf);
  values.push_back(kNaN);
  values.push_back(FromBits(0xFFC00001u));
  values.push_back(FromBits(0x7F800001u));  // signalling NaN pattern
  int failures = 0;
  for (float v : values) CompareWithReference(v, AllDecimals(), &failures);
  EXPECT_EQ(failures, 0);
}

TEST(EditRealReferenceTest, ExactHalves) {
  // x * 10^d is a half-integer exactly when x = odd / 2^(d+1); also k + 0.5.
  std::mt19937_64 rng(7);
  std::vector<float> values;
  for (unsigned d = 0; d <= 9; ++d) {
    for (int i = 0; i < 150; ++i) {
      const int bits = 1 + static_cast<int>(rng() % 24);
      const std::uint64_t odd = ((rng() & ((std::uint64_t{1} << bits) - 1)) | 1);
      const float v = std::ldexp(static_cast<float>(odd), -static_cast<int>(d) - 1);
      AddNeighbours(values, v, 1);
    }
  }
  for (int i = 0; i < 300; ++i) {
    const float v = static_cast<float>(rng() % (1u << 23)) + 0.5f;
    AddNeighbours(values, v, 1);
  }
  // k/10 + 0.05 that are exactly representable: k/10 + 0.05 = (2k + 1)/20,
  // binary only when 5 divides 2k + 1, i.e. odd/4 (x.25 and x.75).
  for (int i = 0; i < 300; ++i) {
    const float v = static_cast<float>(2 * (rng() % (1u << 21)) + 1) / 4.0f;
    AddNeighbours(values, v, 1);
  }
  int failures = 0;
  for (float v : values) CompareWithReference(v, SmallDecimals(), &failures);
  EXPECT_EQ(failures, 0);
}

TEST(EditRealReferenceTest, SeededRandomValues) {
  std::mt19937_64 rng(0x5eed);
  std::vector<float> values;
  // Pressures as the program sees them: 0 .. 1e6, uniformly and by magnitude.
  std::uniform_real_distribution<float> pressure(0.0f, 1.0e6f);
  for (int i = 0; i < 3000; ++i) values.push_back(pressure(rng));
  for (int i = 0; i < 3000; ++i) {
    const auto bits = static_cast<std::uint32_t>(rng());
    // Exponents for magnitudes 2^-20 .. 2^36: both paths, every digit count.
    const std::uint32_t biased = 107 + static_cast<std::uint32_t>(rng() % 57);
    values.push_back(FromBits((bits & 0x807FFFFFu) | (biased << 23)));
  }
  // Any bit pattern: huge, tiny, subnormal, specials.
  for (int i = 0; i < 1500; ++i) values.push_back(FromBits(static_cast<std::uint32_t>(rng())));
  // Subnormals.
  for (int i = 0; i < 500; ++i) {
    values.push_back(FromBits(static_cast<std::uint32_t>(rng()) & 0x807FFFFFu));
  }
  int failures = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Big decimals on a part only: they cost the most.
    CompareWithReference(values[i], i % 8 == 0 ? AllDecimals() : SmallDecimals(), &failures);
  }
  EXPECT_EQ(failures, 0);
}

TEST(EditRealReferenceTest, SmallestSubnormals) {
  int failures = 0;
  for (std::uint32_t m = 1; m < 1200; ++m) {
    CompareWithReference(FromBits(m), {1, 2, 3, 5}, &failures);
    CompareWithReference(FromBits(0x80000000u | (0x7FFFFFu - m)), {1, 2, 3, 5}, &failures);
  }
  EXPECT_EQ(failures, 0);
}

#ifdef MORV_LONG_SWEEPS
// Every binary32 in [2^-8, 2^21), both signs, at F7.0, F7.1, F12.3 and
// F20.8, against a second exact reference: |v| x 10^d is exact in binary64
// for d <= 8 (24 + 19 significant bits), and std::round rounds half away
// from zero. About 270 million values: minutes in a Release build.
void DoubleReferenceField(float v, std::size_t w, unsigned d, char* field) {
  static const double kP[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  const double scaled = std::fabs(static_cast<double>(v)) * kP[d];
  auto n = static_cast<std::uint64_t>(std::round(scaled));
  const bool negative = std::signbit(v) && n != 0;
  char text[40];
  char* p = text + sizeof text;
  for (unsigned i = 0; i < d; ++i, n /= 10) *--p = static_cast<char>('0' + n % 10);
  *--p = '.';
  const bool zero_int = n == 0;
  for (; n != 0; n /= 10) *--p = static_cast<char>('0' + n % 10);
  std::size_t len = static_cast<std::size_t>(text + sizeof text - p) + (negative ? 1 : 0);
  if (len > w) {
    std::memset(field, '*', w);
    return;
  }
  if (zero_int && len < w) {
    *--p = '0';
    ++len;
  }
  if (negative) *--p = '-';
  std::memset(field, ' ', w - len);
  std::memcpy(field + (w - len), p, len);
}

TEST(EditRealLongSweep, EveryFloatFrom2ToMinus8To2To21) {
  int failures = 0;
  char got[24];
  char expected[24];
  const struct {
    std::size_t w;
    unsigned d;
  } formats[] = {{7, 0}, {7, 1}, {12, 3}, {20, 8}};
  for (std::uint32_t bits = 0x3B800000u; bits < 0x4A000000u; ++bits) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      const float v = FromBits(bits | sign);
      for (const auto& f : formats) {
        EditReal(v, f.w, f.d, got);
        DoubleReferenceField(v, f.w, f.d, expected);
        if (std::memcmp(got, expected, f.w) != 0 && ++failures <= 20) {
          ADD_FAILURE() << "F" << f.w << "." << f.d << " of " << std::hexfloat << v << ": got \""
                        << std::string(got, f.w) << "\", expected \"" << std::string(expected, f.w)
                        << "\"";
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}
#endif

}  // namespace
}  // namespace records
