// The saturation pressure, step by step. Every step is one binary64
// operation or a fixed sequence of them, in this order (no fused
// multiply-add); the comments "// 2." and so on in the code name them:
//   1. x = celsius + 273.15                      (the two binary32s widened)
//   2. a = -(6096.9385 / x) + 21.2409642
//   3. a = a - 0.02711193 x
//   4. a = a + (1.673952e-5 x) x
//   5. a = 2.433502 ln x + a
//   6. P = exp(a), rounded once to binary32.
// The defining route takes ln and exp from the C library; the fast route
// below reaches the same binary32 with its own, and falls back on the
// library where it cannot be sure.
#include "table/saturation_pressure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "table/pressure_lanes.h"
#include "table/pressure_tables.h"

namespace table {
namespace {

using detail::Avx2Lanes;
using detail::Avx512Lanes;
using detail::kExp2Table;
using detail::kInverseOfMiddle;
using detail::kLn2By128;
using detail::kLn2By128High;
using detail::kLn2By128Low;
using detail::kLn2High;
using detail::kLn2Low;
using detail::kLogOfMiddle;
using detail::kPartShift;
using detail::kRoundToInteger;
using detail::kTableBits;
using detail::kTableSize;
using detail::ScalarLanes;

// Sonntag (1990) constants, each the binary32 nearest the published decimal.
// They are widened to binary64 (exactly) before any arithmetic.
constexpr float kOffset = 273.15f;          // 273.1499938964844
constexpr float kInverse = 6096.9385f;      // 6096.9384765625, coefficient of 1/x
constexpr float kConstant = 21.2409642f;    // 21.240964889526367
constexpr float kLinear = 0.02711193f;      // 0.027111930772662163, coefficient of x
constexpr float kQuadratic = 1.673952e-5f;  // 1.673951919656247e-05, coefficient of x^2
constexpr float kLogarithm = 2.433502f;     // 2.433501958847046, coefficient of ln x

constexpr double Wide(float value) { return static_cast<double>(value); }

// Steps 2 to 4 of the exponent: everything but the logarithm term.
inline double ExponentBeforeLog(double x) {
  double a = -(Wide(kInverse) / x) + Wide(kConstant);  // 2.
  a = a - Wide(kLinear) * x;                           // 3.
  a = a + (Wide(kQuadratic) * x) * x;                  // 4.
  return a;
}

// --- A fast exp(ln-formula) whose binary32 result is checked ---
//
// The table needs ten pressures a row, and the C library's log and exp are
// most of their cost. The fast path below computes ln x and exp(a) with
// tables and short polynomials, to an error of about an ulp each, and then
// rounds to binary32 only when that rounding cannot depend on the error:
//
//  - ln x (x in [64, 1024), ln x in [4.1, 7)) is within 1.1 binary64 ulps of
//    the exact value, the library's within 1; so the two exponents `a`
//    (|a| < 80) differ by at most 25 x 2^-50 < 2^-45.3 after the two
//    roundings of step 5 (ulp(c ln x) <= 2^-48, ulp(a) <= 2^-46);
//  - exp is within 2^-51 relative here, the library's within 2^-52;
//  - so the two binary64 values of exp(a) differ by less than 2^-45.2
//    relative, under 2^8 binary64 ulps.
// A binary64 farther than kRoundingMargin (2^12) ulps from every midpoint
// between two binary32 values therefore rounds to the same binary32 as the
// library's would. Closer ones (about 1 in 170,000 temperatures) and
// everything outside the fast range take the library's log and exp: the
// result is the same binary32 either way.

constexpr double kFastLow = 64.0;
constexpr double kFastHigh = 1024.0;
constexpr double kFastExponent = 80.0;
constexpr std::uint64_t kRoundingMargin = 1 << 12;

}  // namespace

double SaturationExponent(float celsius) {
  // The order of the operations is part of the formula as defined (the reference
  // test evaluates the same steps exactly); the build uses -ffp-contract=off,
  // so none of them is fused.
  const double x = Wide(celsius) + Wide(kOffset);  // 1.
  double a = ExponentBeforeLog(x);                 // 2. to 4.
  a = Wide(kLogarithm) * std::log(x) + a;          // 5.
  // x < 0 or NaN: log gives NaN. x == 0: -(c / 0) = -inf and log 0 = -inf, so
  // a = -inf. x = +inf: -inf + inf = NaN.
  return a;
}

namespace {

// The pressure by the C library's log and exp (the defining route).
float LibraryPressure(float celsius) {
  // 6. exp(-inf) = 0, exp(NaN) = NaN. exp(a) rounds to +inf in binary32 from
  // a = 88.72283... (ln of FLT_MAX + half an ulp) and to 0 below a = -103.97...
  // (ln 2^-150, half the smallest subnormal).
  return static_cast<float>(std::exp(SaturationExponent(celsius)));
}

}  // namespace

namespace {

// --- The fast route, for a group of lanes at once ---
//
// The group is written once, over the lane operations of an instruction set
// (pressure_lanes.h): one lane of plain binary64 and 64-bit integers for one
// temperature, four or eight for the vector instructions. Every lane does the
// same operations in the same order, so every way gives the same binary32.
// The group is always inlined into the function of its set, which is
// compiled for it; so the lane operations are only ever called from code of
// their own set (and inlined there too, flatten, when optimising).
//
// GCC warns that the group, written without the instruction set, would pass
// vectors to the lane operations by another convention than theirs: it never
// does, as it exists only inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

// The pressures of L::kLanes temperatures at `celsius` into `pressures`;
// returns the lanes (bit i: lane i) that took the fast path and whose
// rounding is certain. The others hold nothing of use.
//
// ln x (x in [64, 1024)) is k ln 2 + ln c_j + ln(1 + r), with c_j the middle
// of the j-th of 128 equal parts of [1, 2) and r = (m - c_j) / c_j; exp a
// (|a| < 80) is 2^(n / 128) exp t. The rounding is certain when the binary64
// y lies farther than kRoundingMargin ulps from the midpoint of the two
// binary32 values around it: its last 29 bits are the part that rounding to
// binary32 drops, and the midpoint has them 1 followed by zeros.
template <typename L>
[[gnu::always_inline]] inline unsigned PressuresOfGroup(const float* celsius, float* pressures) {
  using Doubles = typename L::Doubles;
  using Words = typename L::Words;
  const Doubles x = L::Add(L::Load(celsius), L::Set(Wide(kOffset)));  // 1.
  // Steps 2 to 4.
  Doubles a =
      L::Add(L::Sub(L::Set(0.0), L::Div(L::Set(Wide(kInverse)), x)), L::Set(Wide(kConstant)));
  a = L::Sub(a, L::Mul(L::Set(Wide(kLinear)), x));
  a = L::Add(a, L::Mul(L::Mul(L::Set(Wide(kQuadratic)), x), x));

  // ln x.
  const Words bits = L::AsWords(x);
  const Words mantissa = L::And(bits, L::SetWords(0x000FFFFFFFFFFFFF));
  const Words one = L::SetWords(0x3FF0000000000000);
  const Doubles m = L::AsDoubles(L::Or(mantissa, one));
  constexpr std::uint64_t kPart = std::uint64_t{1} << kPartShift;
  const Doubles c = L::AsDoubles(
      L::Or(L::Or(L::And(mantissa, L::SetWords(~(kPart - 1))), one), L::SetWords(kPart >> 1)));
  const Words j = L::ShiftRight(mantissa, kPartShift);
  // k as a double: the exponent field under 2^52, less 2^52 + 1023.
  const Doubles kd =
      L::Sub(L::AsDoubles(L::Or(L::ShiftRight(bits, 52), L::SetWords(0x4330000000000000))),
             L::Set(0x1p52 + 1023.0));
  const Doubles r = L::Mul(L::Sub(m, c), L::Lookup(kInverseOfMiddle, j));
  Doubles tail = L::Mul(r, L::Set(-1.0 / 6.0));
  tail = L::Mul(r, L::Add(L::Set(0.2), tail));
  tail = L::Mul(r, L::Add(L::Set(-0.25), tail));
  tail = L::Mul(r, L::Add(L::Set(1.0 / 3.0), tail));
  tail = L::Mul(L::Mul(r, r), L::Add(L::Set(-0.5), tail));
  const Doubles high = L::Add(L::Mul(kd, L::Set(kLn2High)), L::Lookup(kLogOfMiddle, j));
  const Doubles log_x = L::Add(high, L::Add(r, L::Add(tail, L::Mul(kd, L::Set(kLn2Low)))));
  // Step 5.
  a = L::Add(L::Mul(L::Set(Wide(kLogarithm)), log_x), a);

  // exp a.
  const Doubles shifted = L::Add(L::Mul(a, L::Set(1.0 / kLn2By128)), L::Set(kRoundToInteger));
  const Doubles nd = L::Sub(shifted, L::Set(kRoundToInteger));
  const Words n = L::SubWords(L::AsWords(shifted), L::AsWords(L::Set(kRoundToInteger)));
  const Doubles t =
      L::Sub(L::Sub(a, L::Mul(nd, L::Set(kLn2By128High))), L::Mul(nd, L::Set(kLn2By128Low)));
  Doubles p = L::Mul(t, L::Set(1.0 / 120.0));
  p = L::Mul(t, L::Add(L::Set(1.0 / 24.0), p));
  p = L::Mul(t, L::Add(L::Set(1.0 / 6.0), p));
  p = L::Add(t, L::Mul(L::Mul(t, t), L::Add(L::Set(0.5), p)));
  const Doubles s = L::Lookup(kExp2Table, L::And(n, L::SetWords(kTableSize - 1)));
  // 2^(n / 128, rounded down), with the exponent bias added before the shift
  // so that it is a logical one.
  const Words scale =
      L::ShiftLeft(L::ShiftRight(L::AddWords(n, L::SetWords(1023 * kTableSize)), kTableBits), 52);
  const Doubles y = L::Mul(L::Add(s, L::Mul(s, p)), L::AsDoubles(scale));
  L::Store(pressures, y);  // 6.

  // Lanes in the fast range whose rounding is certain.
  const auto in_range =
      L::Both(L::Both(L::AtLeast(x, L::Set(kFastLow)), L::Below(x, L::Set(kFastHigh))),
              L::Both(L::Above(a, L::Set(-kFastExponent)), L::Below(a, L::Set(kFastExponent))));
  constexpr std::uint64_t kDropped = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t kMidpoint = std::uint64_t{1} << 28;
  const Words from_low = L::SubWords(L::And(L::AsWords(y), L::SetWords(kDropped)),
                                     L::SetWords(kMidpoint - kRoundingMargin));
  const auto close = L::WithinZeroTo(from_low, 2 * kRoundingMargin);
  return L::Bits(L::ButNot(in_range, close));
}

// Up to kGroups x L::kLanes temperatures, as independent groups, so that the
// processor overlaps their long chains of operations. Lanes that leave the
// fast path take the library's route.
template <typename L, int kGroups>
[[gnu::always_inline]] inline void PressuresOfBatch(const float* celsius, float* pressures,
                                                    std::size_t count) {
  constexpr std::size_t kWhole = static_cast<std::size_t>(L::kLanes * kGroups);
  alignas(64) float in[kWhole];
  alignas(64) float out[kWhole];
  const float* from = celsius;
  if (count < kWhole) {  // a last, partial batch: zeros after the temperatures
    std::memcpy(in, celsius, count * sizeof(float));
    std::fill(in + count, in + kWhole, 0.0f);
    from = in;
  }
  unsigned fast = 0;
  for (int g = 0; g < kGroups; ++g) {
    fast |= PressuresOfGroup<L>(from + g * L::kLanes, out + g * L::kLanes) << (g * L::kLanes);
  }
  if (count == kWhole && fast == (1u << kWhole) - 1) {  // the common case
    std::memcpy(pressures, out, sizeof out);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    pressures[i] = (fast >> i & 1) != 0 ? out[i] : LibraryPressure(celsius[i]);
  }
}

// Any number of temperatures, batch by batch.
template <typename L, int kGroups>
[[gnu::always_inline]] inline void PressuresInBatches(const float* celsius, float* pressures,
                                                      std::size_t count) {
  constexpr std::size_t kBatch = static_cast<std::size_t>(L::kLanes * kGroups);
  for (std::size_t i = 0; i < count; i += kBatch) {
    PressuresOfBatch<L, kGroups>(celsius + i, pressures + i, std::min(count - i, kBatch));
  }
}

[[gnu::target("avx2"), gnu::flatten]] void PressuresByAvx2(const float* celsius, float* pressures,
                                                           std::size_t count) {
  PressuresInBatches<Avx2Lanes, 3>(celsius, pressures, count);
}

[[gnu::target("avx512f"), gnu::flatten]] void PressuresByAvx512(const float* celsius,
                                                                float* pressures,
                                                                std::size_t count) {
  PressuresInBatches<Avx512Lanes, 2>(celsius, pressures, count);
}

}  // namespace

float SaturationPressure(float celsius) {
  float pressure;
  if (PressuresOfGroup<ScalarLanes>(&celsius, &pressure) != 0) return pressure;
  return LibraryPressure(celsius);
}

// The 32-bit builds (i686) take the one-by-one way only: run under an
// emulator's AVX2 processor, their vector way gave wrong pressures for all but
// the first group of each batch, where the 64-bit build's was right, and no
// 32-bit processor with AVX2 was at hand to tell the emulator's fault from the
// code's. The one-by-one way is the same on every build by construction.
bool Supports(PressurePath path) {
#if defined(__i386__)
  constexpr bool kVectorWays = false;
#else
  constexpr bool kVectorWays = true;
#endif
  switch (path) {
    case PressurePath::kOneByOne: return true;
    case PressurePath::kAvx2: return kVectorWays && __builtin_cpu_supports("avx2");
    case PressurePath::kAvx512: return kVectorWays && __builtin_cpu_supports("avx512f");
  }
  return false;
}

void SaturationPressuresBy(PressurePath path, const float* celsius, float* pressures,
                           std::size_t count) {
  switch (path) {
    case PressurePath::kOneByOne:
      for (std::size_t i = 0; i < count; ++i) pressures[i] = SaturationPressure(celsius[i]);
      return;
    case PressurePath::kAvx2: return PressuresByAvx2(celsius, pressures, count);
    case PressurePath::kAvx512: return PressuresByAvx512(celsius, pressures, count);
  }
}

void SaturationPressures(const float* celsius, float* pressures, std::size_t count) {
  static const PressurePath kBest = Supports(PressurePath::kAvx512) ? PressurePath::kAvx512
                                    : Supports(PressurePath::kAvx2) ? PressurePath::kAvx2
                                                                    : PressurePath::kOneByOne;
  SaturationPressuresBy(kBest, celsius, pressures, count);
}

}  // namespace table
