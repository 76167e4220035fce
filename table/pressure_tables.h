// The tables and constants of the fast logarithm and exponential of the
// saturation pressure (pressure_kernel.h), made at compile time with
// double-double arithmetic, so that each entry is the binary64 nearest its
// exact value (within one double-double rounding).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace table::detail {

// Double-double arithmetic for the tables.
struct Pair {
  double hi;
  double lo;
};

constexpr Pair TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

constexpr Pair Split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

constexpr Pair TwoProduct(double a, double b) {
  const double p = a * b;
  const Pair x = Split(a);
  const Pair y = Split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr Pair Add(Pair a, Pair b) {
  const Pair s = TwoSum(a.hi, b.hi);
  return TwoSum(s.hi, s.lo + a.lo + b.lo);
}

constexpr Pair Multiply(Pair a, Pair b) {
  const Pair p = TwoProduct(a.hi, b.hi);
  return TwoSum(p.hi, p.lo + a.hi * b.lo + a.lo * b.hi);
}

constexpr Pair Divide(Pair a, Pair b) {
  const double q1 = a.hi / b.hi;
  const Pair r = Add(a, Multiply(b, {-q1, 0.0}));
  const double q2 = r.hi / b.hi;
  const Pair r2 = Add(r, Multiply(b, {-q2, 0.0}));
  return Add(TwoSum(q1, q2), {r2.hi / b.hi, 0.0});
}

// ln c for c in [1, 2], as 2 atanh((c - 1) / (c + 1)).
constexpr double LogOf(double c) {
  const Pair s = Divide({c - 1.0, 0.0}, {c + 1.0, 0.0});
  const Pair s2 = Multiply(s, s);
  Pair power = s;
  Pair sum = s;
  for (int k = 3; k < 200; k += 2) {
    power = Multiply(power, s2);
    const Pair term = Divide(power, {static_cast<double>(k), 0.0});
    if (term.hi == 0.0 || term.hi < sum.hi * 0x1p-110) break;
    sum = Add(sum, term);
  }
  return 2.0 * sum.hi + 2.0 * sum.lo;
}

// ln 2 to 106 bits.
inline constexpr Pair kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

// exp t for 0 <= t < 1, by its Taylor series.
constexpr double ExpOf(Pair t) {
  Pair sum = {1.0, 0.0};
  Pair term = {1.0, 0.0};
  for (int k = 1; k < 60; ++k) {
    term = Divide(Multiply(term, t), {static_cast<double>(k), 0.0});
    if (term.hi < 0x1p-110) break;
    sum = Add(sum, term);
  }
  return sum.hi + sum.lo;
}

inline constexpr int kTableBits = 7;
inline constexpr int kTableSize = 1 << kTableBits;
inline constexpr int kPartShift = 52 - kTableBits;  // where a binary64's leading bits end

// ln x = k ln 2 + ln c_j + ln(1 + r), with c_j the middle of the j-th of 128
// equal parts of [1, 2) and r = (m - c_j) / c_j, |r| < 2^-8: for x in
// [64, 1024), within 1.1 ulps (FastLog, pressure_kernel.h).
using Table = std::array<double, kTableSize>;

constexpr double Middle(int j) { return 1.0 + (2 * j + 1) / (2.0 * kTableSize); }

template <typename Entry>
constexpr Table MakeTable(Entry entry) {
  Table table{};
  for (int j = 0; j < kTableSize; ++j) table[static_cast<std::size_t>(j)] = entry(j);
  return table;
}

// 1 / c_j and ln c_j, rounded.
inline constexpr Table kInverseOfMiddle = MakeTable([](int j) { return 1.0 / Middle(j); });
inline constexpr Table kLogOfMiddle = MakeTable([](int j) { return LogOf(Middle(j)); });

// 2^(j/128), rounded.
inline constexpr Table kExp2Table = MakeTable([](int j) {
  return ExpOf(Multiply(kLn2, {static_cast<double>(j) / kTableSize, 0.0}));
});

// ln 2 in two parts: the first has 33 significant bits, so k ln 2 of it is
// exact for every exponent k of a binary64.
inline constexpr double kLn2High = 0x1.62e42fefp-1;
inline constexpr double kLn2Low = (kLn2.hi - kLn2High) + kLn2.lo;

// (ln 2) / 128 in two parts: the first has 37 significant bits, so n times it
// is exact for |n| < 2^16.
inline constexpr double kLn2By128 = 0x1.62e42fefa39efp-8;
inline constexpr double kLn2By128High = 0x1.62e42fefa0p-8;
inline constexpr double kLn2By128Low =
    (kLn2.hi / kTableSize - kLn2By128High) + kLn2.lo / kTableSize;
inline constexpr double kRoundToInteger = 0x1.8p52;

// exp a for |a| < 80, within 2^-51 relative, is worked as 2^(n / 128) exp t
// with a = n (ln 2) / 128 + t, |t| <= (ln 2) / 256 (FastExp).

}  // namespace table::detail
