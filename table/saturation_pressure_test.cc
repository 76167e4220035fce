#include "table/saturation_pressure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace table {
namespace {

using testing_support::Bits;
using testing_support::FromBits;

float Up(float value) { return std::nextafter(value, std::numeric_limits<float>::infinity()); }
float Down(float value) { return std::nextafter(value, -std::numeric_limits<float>::infinity()); }

// Shortest decimal that reads back as `value`.
std::string Shortest(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();

// Thresholds observed for the formula's binary64 steps (and cross-checked by the
// exact reference in tests/saturation_reference_test.py):
// the largest temperature whose pressure is 0 (exp(a) = 0x1.fffca2474a96cp-151,
// just below half the smallest subnormal) ...
const float kLastZero = FromBits(0xc3636a52u);  // -227.415314 degrees
// ... and the smallest whose pressure is +inf (exp(a) = 0x1.00003adc265f7p+128).
const float kFirstInf = FromBits(0x4519495au);  // 2452.58447 degrees

TEST(SaturationPressureTest, KnownValuesAreTheBinary32NearestTheDecimals) {
  // The literal is the binary32 nearest the decimal; the bit patterns pin it,
  // and the decimal is the shortest one that reads back as the result.
  EXPECT_EQ(Bits(SaturationPressure(0.0f)), Bits(611.2127f));
  EXPECT_EQ(Bits(611.2127f), 0x4418cd9du);
  EXPECT_EQ(Shortest(SaturationPressure(0.0f)), "611.2127");

  EXPECT_EQ(Bits(SaturationPressure(20.0f)), Bits(2339.2488f));
  EXPECT_EQ(Bits(2339.2488f), 0x451233fbu);
  EXPECT_EQ(Shortest(SaturationPressure(20.0f)), "2339.2488");

  EXPECT_EQ(Bits(SaturationPressure(100.0f)), Bits(101419.03f));
  EXPECT_EQ(Bits(101419.03f), 0x47c61584u);
  EXPECT_EQ(Shortest(SaturationPressure(100.0f)), "101419.03");

  EXPECT_EQ(Bits(SaturationPressure(-0.0f)), Bits(611.2127f));
}

TEST(SaturationPressureTest, ResultIsExpOfTheExponentRoundedOnce) {
  for (const float celsius : {-100.0f, -40.0f, 0.01f, 25.0f, 99.9f, 374.0f, 1000.0f, 2400.0f}) {
    const double a = SaturationExponent(celsius);
    EXPECT_EQ(Bits(SaturationPressure(celsius)), Bits(static_cast<float>(std::exp(a)))) << celsius;
  }
}

// SaturationPressure takes a faster route to exp(a) than the library's log
// and exp, and must still give the very binary32 that rounding the library's
// exp(SaturationExponent(c)) gives.
float ByTheLibrary(float celsius) {
  return static_cast<float>(std::exp(SaturationExponent(celsius)));
}

// The ways of SaturationPressures this processor has.
std::vector<PressurePath> SupportedPaths() {
  std::vector<PressurePath> paths;
  for (PressurePath path : {PressurePath::kOneByOne, PressurePath::kAvx2, PressurePath::kAvx512}) {
    if (Supports(path)) paths.push_back(path);
  }
  return paths;
}

const char* Name(PressurePath path) {
  switch (path) {
    case PressurePath::kOneByOne: return "one by one";
    case PressurePath::kAvx2: return "AVX2";
    case PressurePath::kAvx512: return "AVX-512";
  }
  return "?";
}

TEST(SaturationPressureTest, SameBinary32AsTheLibraryWhereTheRoundingIsClose) {
  // Temperatures whose exp(a) lies so near the midpoint of two binary32 values
  // that the faster route alone would round it the other way.
  const std::array<float, 3> close = {-0x1.42c54ap-12f, -0x1.e70ff6p-7f, -0x1.f0c5ep-5f};
  for (const float celsius : close) {
    EXPECT_EQ(Bits(SaturationPressure(celsius)), Bits(ByTheLibrary(celsius))) << Shortest(celsius);
  }
  // The same by every way of SaturationPressures, among ordinary
  // temperatures: sixteen, a whole batch for AVX-512 and one and a third for
  // AVX2, with the close ones inside the first twelve.
  std::array<float, 16> batch = {20.0f, 21.0f,    22.0f,    23.0f,    24.0f, 25.0f, 26.0f, 27.0f,
                                 28.0f, close[0], close[1], close[2], 29.0f, 30.0f, 31.0f, 32.0f};
  for (PressurePath path : SupportedPaths()) {
    std::array<float, 16> pressures{};
    SaturationPressuresBy(path, batch.data(), pressures.data(), batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      EXPECT_EQ(Bits(pressures[i]), Bits(ByTheLibrary(batch[i])))
          << Shortest(batch[i]) << " by " << Name(path);
    }
  }
}

TEST(SaturationPressureTest, SameBinary32AsTheLibraryOverTheWholeRange) {
  // Every hundredth of a degree from -273.15 (with the range where the faster
  // route does not apply, below -209.15 and above 750.85) and seeded random
  // temperatures; with MORV_LONG_SWEEPS every binary32 from -273.15 to 800
  // (a minute or so optimised).
  long differ = 0;
  auto check = [&](float celsius) {
    if (Bits(SaturationPressure(celsius)) != Bits(ByTheLibrary(celsius))) {
      if (++differ <= 10) ADD_FAILURE() << "differs at " << Shortest(celsius);
    }
  };
  for (int i = -27315; i <= 80000; ++i) check(static_cast<float>(i / 100.0));
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 1000000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const float unit = static_cast<float>(state >> 40) * 0x1p-24f;  // [0, 1)
    check(-273.15f + unit * 1073.15f);
  }
#ifdef MORV_LONG_SWEEPS
  for (std::uint32_t bits = 0; bits <= Bits(800.0f); ++bits) check(FromBits(bits));
  for (std::uint32_t bits = Bits(-0.0f); bits <= Bits(-273.15f); ++bits) check(FromBits(bits));
#endif
  EXPECT_EQ(differ, 0);
}

TEST(SaturationPressureTest, SeveralAtOnceAreEachTheSingleResult) {
  // Every hundredth of a degree from -273.15 to 800, and the close cases,
  // taken in batches of 1 to 17 (whole groups and batches, and remainders),
  // by every way the processor has and by the one SaturationPressures takes.
  std::vector<float> all = {-0x1.42c54ap-12f,
                            -0x1.e70ff6p-7f,
                            -0x1.f0c5ep-5f,
                            kInf,
                            std::numeric_limits<float>::quiet_NaN(),
                            -274.0f};
  for (int i = -27315; i <= 80000; ++i) all.push_back(static_cast<float>(i / 100.0));
  auto check = [&](const char* name, auto compute) {
    std::vector<float> pressures(all.size());
    long differ = 0;
    std::size_t batch = 1;
    for (std::size_t at = 0; at < all.size(); at += batch, batch = batch % 17 + 1) {
      compute(all.data() + at, pressures.data() + at, std::min(batch, all.size() - at));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (Bits(pressures[i]) != Bits(SaturationPressure(all[i]))) {
        if (++differ <= 10) ADD_FAILURE() << "differs at " << Shortest(all[i]) << " by " << name;
      }
    }
    EXPECT_EQ(differ, 0) << name;
  };
  for (PressurePath path : SupportedPaths()) {
    check(Name(path), [path](const float* c, float* p, std::size_t n) {
      SaturationPressuresBy(path, c, p, n);
    });
  }
  check("the widest", SaturationPressures);
#ifdef MORV_LONG_SWEEPS
  // Every binary32 from -273.15 to 800 by every way, against one by one.
  for (PressurePath path : SupportedPaths()) {
    constexpr std::size_t kChunk = 4093;
    std::vector<float> c(kChunk);
    std::vector<float> p(kChunk);
    long differ = 0;
    auto sweep = [&](std::uint32_t from, std::uint32_t to) {
      for (std::uint64_t at = from; at <= to; at += kChunk) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to - at + 1));
        for (std::size_t i = 0; i < n; ++i) c[i] = FromBits(static_cast<std::uint32_t>(at + i));
        SaturationPressuresBy(path, c.data(), p.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
          if (Bits(p[i]) != Bits(SaturationPressure(c[i])) && ++differ <= 10) {
            ADD_FAILURE() << "differs at " << Shortest(c[i]) << " by " << Name(path);
          }
        }
      }
    };
    sweep(0, Bits(800.0f));
    sweep(Bits(-0.0f), Bits(-273.15f));
    EXPECT_EQ(differ, 0) << Name(path);
  }
#endif
}

TEST(SaturationPressureTest, AbsoluteZeroGivesExactlyZero) {
  const float absolute_zero = -273.15f;
  EXPECT_EQ(Bits(absolute_zero), 0xc3889333u);  // x = celsius + 273.15f == 0 exactly
  EXPECT_EQ(SaturationExponent(absolute_zero), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Bits(SaturationPressure(absolute_zero)), 0u);  // +0, not -0
  // Just above: still far below the smallest subnormal.
  EXPECT_EQ(Bits(SaturationPressure(Up(absolute_zero))), 0u);
}

TEST(SaturationPressureTest, BelowAbsoluteZeroIsNaN) {
  EXPECT_TRUE(std::isnan(SaturationPressure(Down(-273.15f))));
  EXPECT_TRUE(std::isnan(SaturationPressure(-274.0f)));
  EXPECT_TRUE(std::isnan(SaturationPressure(-1000.0f)));
  EXPECT_TRUE(std::isnan(SaturationPressure(-kMax)));
  EXPECT_TRUE(std::isnan(SaturationPressure(-kInf)));
}

TEST(SaturationPressureTest, NaNGivesNaN) {
  EXPECT_TRUE(std::isnan(SaturationPressure(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(SaturationPressure(-std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(SaturationPressure(FromBits(0x7f800001u))));  // signalling
}

TEST(SaturationPressureTest, HotIsInfinity) {
  EXPECT_EQ(SaturationPressure(2500.0f), kInf);
  EXPECT_EQ(SaturationPressure(1.0e6f), kInf);
  EXPECT_EQ(SaturationPressure(kMax), kInf);
}

TEST(SaturationPressureTest, PlusInfinityGivesNaNAsTheFormulaHasIt) {
  // x = +inf: a = 21.24 - 0.027 x = -inf, then -inf + 1.67e-5 x x = NaN.
  EXPECT_TRUE(std::isnan(SaturationPressure(kInf)));
}

TEST(SaturationPressureTest, UnderflowThreshold) {
  EXPECT_NEAR(kLastZero, -227.4153f, 1e-4f);
  EXPECT_EQ(Bits(SaturationPressure(kLastZero)), 0u);
  const float first_positive = Up(kLastZero);
  EXPECT_EQ(Bits(first_positive), 0xc3636a51u);
  EXPECT_EQ(SaturationPressure(first_positive), std::numeric_limits<float>::denorm_min());
  // Every binary32 from -273.15 up to the threshold gives +0 (about 2.4
  // million values), and the next 65536 above it give a positive result.
  long nonzero = 0;
  for (float t = -273.15f; t <= kLastZero; t = Up(t)) {
    if (Bits(SaturationPressure(t)) != 0u) ++nonzero;
  }
  EXPECT_EQ(nonzero, 0);
  long not_positive = 0;
  float t = first_positive;
  for (int i = 0; i < 65536; ++i, t = Up(t)) {
    if (!(SaturationPressure(t) > 0.0f)) ++not_positive;
  }
  EXPECT_EQ(not_positive, 0);
}

TEST(SaturationPressureTest, OverflowThreshold) {
  EXPECT_NEAR(kFirstInf, 2452.584f, 1e-3f);
  EXPECT_EQ(SaturationPressure(kFirstInf), kInf);
  const float last_finite = Down(kFirstInf);
  EXPECT_EQ(Bits(last_finite), 0x45194959u);
  const float largest = SaturationPressure(last_finite);
  EXPECT_TRUE(std::isfinite(largest));
  EXPECT_EQ(Bits(largest), Bits(0x1.fffe5ap+127f));  // 3.40278087e38, just below FLT_MAX
  // The 65536 binary32 below the threshold are finite; everything from the
  // threshold to FLT_MAX is +inf (every value with MORV_LONG_SWEEPS, otherwise
  // every 997th bit pattern plus the first 65536).
  long not_finite = 0;
  float t = last_finite;
  for (int i = 0; i < 65536; ++i, t = Down(t)) {
    if (!std::isfinite(SaturationPressure(t))) ++not_finite;
  }
  EXPECT_EQ(not_finite, 0);
#ifdef MORV_LONG_SWEEPS
  constexpr std::uint32_t kStride = 1;
#else
  constexpr std::uint32_t kStride = 997;
#endif
  long not_inf = 0;
  for (std::uint32_t bits = Bits(kFirstInf); bits < Bits(kFirstInf) + 65536u; ++bits) {
    if (SaturationPressure(FromBits(bits)) != kInf) ++not_inf;
  }
  for (std::uint32_t bits = Bits(kFirstInf); bits <= Bits(kMax); bits += kStride) {
    if (SaturationPressure(FromBits(bits)) != kInf) ++not_inf;
  }
  EXPECT_EQ(not_inf, 0);
  // Likewise everything below -273.15 down to -FLT_MAX is NaN.
  long not_nan = 0;
  for (std::uint32_t bits = Bits(Down(-273.15f)); bits <= Bits(-kMax); bits += kStride) {
    if (!std::isnan(SaturationPressure(FromBits(bits)))) ++not_nan;
  }
  EXPECT_EQ(not_nan, 0);
}

TEST(SaturationPressureTest, StrictlyIncreasingFromMinus100To200InTenths) {
  float previous_t = -100.0f;
  float previous_p = SaturationPressure(previous_t);
  for (int i = -999; i <= 2000; ++i) {
    const float t = static_cast<float>(i / 10.0);
    const float p = SaturationPressure(t);
    EXPECT_LT(previous_p, p) << previous_t << " -> " << t;
    previous_t = t;
    previous_p = p;
  }
  EXPECT_EQ(previous_t, 200.0f);
}

}  // namespace
}  // namespace table
