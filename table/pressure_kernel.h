// The fast route to the saturation pressure: the formula's steps, written
// once over the lane operations of pressure_lanes.h, and the group of lanes
// that computes ln x and exp a with the tables of pressure_tables.h and
// checks that its binary32 is the library's. The steps are numbered as in
// saturation_pressure.cc.
#pragma once

#include <cstdint>

#include "table/pressure_lanes.h"
#include "table/pressure_tables.h"

namespace table::detail {

// GCC warns that the functions below, written without an instruction set,
// would pass vectors to the lane operations by another convention than
// theirs: they never do, as they exist only inlined into functions compiled
// for the lanes' set (flattened there, so that the lane operations are
// inlined too when optimising).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Sonntag (1990) constants, each the binary32 nearest the published decimal.
// They are widened to binary64 (exactly) before any arithmetic.
inline constexpr float kOffset = 273.15f;          // 273.1499938964844
inline constexpr float kInverse = 6096.9385f;      // 6096.9384765625, coefficient of 1/x
inline constexpr float kConstant = 21.2409642f;    // 21.240964889526367
inline constexpr float kLinear = 0.02711193f;      // 0.027111930772662163, coefficient of x
inline constexpr float kQuadratic = 1.673952e-5f;  // 1.673951919656247e-05, coefficient of x^2
inline constexpr float kLogarithm = 2.433502f;     // 2.433501958847046, coefficient of ln x

// A binary32 as the binary64 of the same value.
constexpr double Wide(float value) { return static_cast<double>(value); }

// Steps 1 to 5, the steps both routes take, over the lanes L: the library's
// route (SaturationExponent) over ScalarLanes, the group over the lanes of
// its instruction set. The constructor takes steps 1 to 4, everything but
// the logarithm term; AddLogTerm takes step 5 with ln x however it was
// worked out. Always inlined, and vectors are passed by reference only, so
// that no vector is ever passed by value out of code compiled for its
// instruction set.
template <typename L>
struct Exponent {
  using Doubles = typename L::Doubles;

  // Step 2 negates the quotient q as 0 - q, one operation in every lane set.
  // Of the values of q that is -q but for q = +0 (x = +inf), where both give
  // the same sum with the finite constant; a NaN q gives a NaN either way.
  [[gnu::always_inline]] explicit Exponent(const Doubles& celsius)
      : x(L::Add(celsius, L::Set(Wide(kOffset)))),  // 1.
        a(L::Add(L::Sub(L::Set(0.0), L::Div(L::Set(Wide(kInverse)), x)),
                 L::Set(Wide(kConstant)))) {                        // 2.
    a = L::Sub(a, L::Mul(L::Set(Wide(kLinear)), x));                // 3.
    a = L::Add(a, L::Mul(L::Mul(L::Set(Wide(kQuadratic)), x), x));  // 4.
  }

  [[gnu::always_inline]] void AddLogTerm(const Doubles& log_x) {
    a = L::Add(L::Mul(L::Set(Wide(kLogarithm)), log_x), a);  // 5.
  }

  Doubles x;  // celsius + 273.15 (made before a, as declared before it)
  Doubles a;  // the exponent: ln of the pressure in Pa after step 5
};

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

inline constexpr double kFastLow = 64.0;
inline constexpr double kFastHigh = 1024.0;
inline constexpr double kFastExponent = 80.0;
inline constexpr std::uint64_t kRoundingMargin = 1 << 12;

// ln x for x in [64, 1024), into `log_x`: k ln 2 + ln c_j + ln(1 + r), with
// x = m 2^k (m in [1, 2)), c_j the middle of the j-th of 128 equal parts of
// [1, 2) and r = (m - c_j) / c_j.
template <typename L>
[[gnu::always_inline]] inline void FastLog(const typename L::Doubles& x,
                                           typename L::Doubles* log_x) {
  using Doubles = typename L::Doubles;
  using Words = typename L::Words;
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
  *log_x = L::Add(high, L::Add(r, L::Add(tail, L::Mul(kd, L::Set(kLn2Low)))));
}

// exp a for |a| < 80, into `y`: 2^(n / 128) exp t, with a = n (ln 2) / 128 + t.
template <typename L>
[[gnu::always_inline]] inline void FastExp(const typename L::Doubles& a, typename L::Doubles* y) {
  using Doubles = typename L::Doubles;
  using Words = typename L::Words;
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
  *y = L::Mul(L::Add(s, L::Mul(s, p)), L::AsDoubles(scale));
}

// The lanes (bit i: lane i) whose x and a are in the fast range and whose
// binary64 y rounds to binary32 certainly: y lies farther than
// kRoundingMargin ulps from the midpoint of the two binary32 values around
// it. Its last 29 bits are the part that rounding to binary32 drops, and the
// midpoint has them 1 followed by zeros.
template <typename L>
[[gnu::always_inline]] inline unsigned CertainLanes(const typename L::Doubles& x,
                                                    const typename L::Doubles& a,
                                                    const typename L::Doubles& y) {
  using Words = typename L::Words;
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

// The pressures of L::kLanes temperatures at `celsius` into `pressures`;
// returns the lanes (bit i: lane i) that took the fast path and whose
// rounding is certain. The others hold nothing of use. Every lane set does
// the same operations in the same order, so every way gives the same
// binary32; the group is always inlined into the function of its set.
template <typename L>
[[gnu::always_inline]] inline unsigned PressuresOfGroup(const float* celsius, float* pressures) {
  using Doubles = typename L::Doubles;
  Exponent<L> exponent(L::Load(celsius));  // 1. to 4.
  Doubles log_x;
  FastLog<L>(exponent.x, &log_x);
  exponent.AddLogTerm(log_x);  // 5.
  Doubles y;
  FastExp<L>(exponent.a, &y);
  L::Store(pressures, y);  // 6.
  return CertainLanes<L>(exponent.x, exponent.a, y);
}

#pragma GCC diagnostic pop

}  // namespace table::detail
