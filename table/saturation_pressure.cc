#include "table/saturation_pressure.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace table {
namespace {

// Sonntag (1990) constants, each the binary32 nearest the published decimal.
// They are widened to binary64 (exactly) before any arithmetic.
constexpr float kOffset = 273.15f;          // 273.1499938964844
constexpr float kInverse = 6096.9385f;      // 6096.9384765625, coefficient of 1/x
constexpr float kConstant = 21.2409642f;    // 21.240964889526367
constexpr float kLinear = 0.02711193f;      // 0.027111930772662163, coefficient of x
constexpr float kQuadratic = 1.673952e-5f;  // 1.673951919656247e-05, coefficient of x^2
constexpr float kLogarithm = 2.433502f;     // 2.433501958847046, coefficient of ln x

constexpr double Wide(float value) { return static_cast<double>(value); }

// Steps 1 to 4 of the exponent: everything but the logarithm term.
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

// Double-double arithmetic for the tables, made at compile time.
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
constexpr Pair kLn2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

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

constexpr int kTableBits = 7;
constexpr int kTableSize = 1 << kTableBits;
constexpr int kPartShift = 52 - kTableBits;  // where a binary64's leading bits end

// ln x = k ln 2 + ln c_j + ln(1 + r), with c_j the middle of the j-th of 128
// equal parts of [1, 2) and r = (m - c_j) / c_j, |r| < 2^-8.
using Table = std::array<double, kTableSize>;

constexpr double Middle(int j) { return 1.0 + (2 * j + 1) / (2.0 * kTableSize); }

template <typename Entry>
constexpr Table MakeTable(Entry entry) {
  Table table{};
  for (int j = 0; j < kTableSize; ++j) table[static_cast<std::size_t>(j)] = entry(j);
  return table;
}

// 1 / c_j and ln c_j, rounded.
constexpr Table kInverseOfMiddle = MakeTable([](int j) { return 1.0 / Middle(j); });
constexpr Table kLogOfMiddle = MakeTable([](int j) { return LogOf(Middle(j)); });

// 2^(j/128), rounded.
constexpr Table kExp2Table = MakeTable([](int j) {
  return ExpOf(Multiply(kLn2, {static_cast<double>(j) / kTableSize, 0.0}));
});

// ln 2 in two parts: the first has 33 significant bits, so k ln 2 of it is
// exact for every exponent k of a binary64.
constexpr double kLn2High = 0x1.62e42fefp-1;
constexpr double kLn2Low = (kLn2.hi - kLn2High) + kLn2.lo;

// ln x for x in [64, 1024), within 1.1 ulps.
inline double FastLog(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int k = static_cast<int>(bits >> 52) - 1023;
  const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFF) | 0x3FF0000000000000);
  const std::size_t j = (bits >> kPartShift) & (kTableSize - 1);
  // c_j: m's leading bits with the rest set to one half of their unit.
  constexpr std::uint64_t kPart = std::uint64_t{1} << kPartShift;
  const double c =
      std::bit_cast<double>((std::bit_cast<std::uint64_t>(m) & ~(kPart - 1)) | (kPart >> 1));
  // m - c_j is exact (both lie in [1, 2) and differ by at most 2^-8).
  const double r = (m - c) * kInverseOfMiddle[j];
  // ln(1 + r) - r, to degree 6; the rest is below 2^-58.
  const double tail =
      (r * r) * (-0.5 + r * (1.0 / 3.0 + r * (-0.25 + r * (0.2 + r * (-1.0 / 6.0)))));
  const double kd = static_cast<double>(k);
  const double high = kd * kLn2High + kLogOfMiddle[j];
  return high + (r + (tail + kd * kLn2Low));
}

// (ln 2) / 128 in two parts: the first has 37 significant bits, so n times it
// is exact for |n| < 2^16.
constexpr double kLn2By128 = 0x1.62e42fefa39efp-8;
constexpr double kLn2By128High = 0x1.62e42fefa0p-8;
constexpr double kLn2By128Low = (kLn2.hi / kTableSize - kLn2By128High) + kLn2.lo / kTableSize;
constexpr double kRoundToInteger = 0x1.8p52;

// exp a for |a| < 80, within 2^-51 relative.
inline double FastExp(double a) {
  // a = n (ln 2) / 128 + t, |t| <= (ln 2) / 256.
  const double shifted = a * (1.0 / kLn2By128) + kRoundToInteger;
  const double nd = shifted - kRoundToInteger;
  const auto n = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(shifted) << 13) >> 13;
  const double t = (a - nd * kLn2By128High) - nd * kLn2By128Low;
  // exp t - 1, to degree 5; the rest is below 2^-60.
  const double p = t + (t * t) * (0.5 + t * (1.0 / 6.0 + t * (1.0 / 24.0 + t * (1.0 / 120.0))));
  const double s = kExp2Table[static_cast<std::size_t>(n & (kTableSize - 1))];
  const double scale =
      std::bit_cast<double>(static_cast<std::uint64_t>((n >> kTableBits) + 1023) << 52);
  return (s + s * p) * scale;
}

constexpr double kFastLow = 64.0;
constexpr double kFastHigh = 1024.0;
constexpr double kFastExponent = 80.0;
constexpr std::uint64_t kRoundingMargin = 1 << 12;

// True when the binary64 `y` lies farther than kRoundingMargin ulps from the
// midpoint of the two binary32 values around it. Its last 29 bits are the part
// that rounding to binary32 drops; the midpoint has them 1 followed by zeros.
inline bool RoundsClearly(double y) {
  constexpr std::uint64_t kDropped = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t kMidpoint = std::uint64_t{1} << 28;
  const std::uint64_t dropped = std::bit_cast<std::uint64_t>(y) & kDropped;
  return dropped - (kMidpoint - kRoundingMargin) > 2 * kRoundingMargin;
}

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

float SaturationPressure(float celsius) {
  const double x = Wide(celsius) + Wide(kOffset);
  if (x >= kFastLow && x < kFastHigh) {
    const double a = Wide(kLogarithm) * FastLog(x) + ExponentBeforeLog(x);
    if (a > -kFastExponent && a < kFastExponent) {
      const double y = FastExp(a);
      if (RoundsClearly(y)) return static_cast<float>(y);
    }
  }
  return LibraryPressure(celsius);
}

namespace {

// Four entries of a table.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d Lookup(const Table& table,
                                                                  __m256i index) {
  return _mm256_i64gather_pd(table.data(), index, sizeof(double));
}

struct FourPressures {
  __m128 pressures;
  int fast;  // bit i: lane i took the fast path
};

// The same fast path for four temperatures at once, with AVX2: each lane does
// the very operations of the scalar path. Lanes that leave the fast path take
// the library's route.
[[gnu::target("avx2"), gnu::always_inline]] inline FourPressures PressuresOfFour(__m128 celsius) {
  const __m256d x = _mm256_add_pd(_mm256_cvtps_pd(celsius), _mm256_set1_pd(Wide(kOffset)));
  // Steps 2 to 4.
  __m256d a = _mm256_add_pd(
      _mm256_sub_pd(_mm256_setzero_pd(), _mm256_div_pd(_mm256_set1_pd(Wide(kInverse)), x)),
      _mm256_set1_pd(Wide(kConstant)));
  a = _mm256_sub_pd(a, _mm256_mul_pd(_mm256_set1_pd(Wide(kLinear)), x));
  a = _mm256_add_pd(a, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(Wide(kQuadratic)), x), x));

  // ln x.
  const __m256i bits = _mm256_castpd_si256(x);
  const __m256i mantissa = _mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFF));
  const __m256i one = _mm256_set1_epi64x(0x3FF0000000000000);
  const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(mantissa, one));
  constexpr long long kPart = 1LL << kPartShift;
  const __m256d c = _mm256_castsi256_pd(_mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(mantissa, _mm256_set1_epi64x(~(kPart - 1))), one),
      _mm256_set1_epi64x(kPart >> 1)));
  const __m256i j = _mm256_srli_epi64(mantissa, kPartShift);
  const __m256d inverse = Lookup(kInverseOfMiddle, j);
  const __m256d log_c = Lookup(kLogOfMiddle, j);
  // k as a double: the exponent field under 2^52, less 2^52 + 1023.
  const __m256d kd =
      _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(bits, 52),
                                                        _mm256_set1_epi64x(0x4330000000000000))),
                    _mm256_set1_pd(0x1p52 + 1023.0));
  const __m256d r = _mm256_mul_pd(_mm256_sub_pd(m, c), inverse);
  __m256d tail = _mm256_mul_pd(r, _mm256_set1_pd(-1.0 / 6.0));
  tail = _mm256_mul_pd(r, _mm256_add_pd(_mm256_set1_pd(0.2), tail));
  tail = _mm256_mul_pd(r, _mm256_add_pd(_mm256_set1_pd(-0.25), tail));
  tail = _mm256_mul_pd(r, _mm256_add_pd(_mm256_set1_pd(1.0 / 3.0), tail));
  tail = _mm256_mul_pd(_mm256_mul_pd(r, r), _mm256_add_pd(_mm256_set1_pd(-0.5), tail));
  const __m256d high = _mm256_add_pd(_mm256_mul_pd(kd, _mm256_set1_pd(kLn2High)), log_c);
  const __m256d log_x = _mm256_add_pd(
      high, _mm256_add_pd(r, _mm256_add_pd(tail, _mm256_mul_pd(kd, _mm256_set1_pd(kLn2Low)))));
  // Step 5.
  a = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(Wide(kLogarithm)), log_x), a);

  // exp a.
  const __m256d shifted = _mm256_add_pd(_mm256_mul_pd(a, _mm256_set1_pd(1.0 / kLn2By128)),
                                        _mm256_set1_pd(kRoundToInteger));
  const __m256d nd = _mm256_sub_pd(shifted, _mm256_set1_pd(kRoundToInteger));
  const __m256i n = _mm256_sub_epi64(_mm256_castpd_si256(shifted),
                                     _mm256_castpd_si256(_mm256_set1_pd(kRoundToInteger)));
  const __m256d t =
      _mm256_sub_pd(_mm256_sub_pd(a, _mm256_mul_pd(nd, _mm256_set1_pd(kLn2By128High))),
                    _mm256_mul_pd(nd, _mm256_set1_pd(kLn2By128Low)));
  __m256d p = _mm256_mul_pd(t, _mm256_set1_pd(1.0 / 120.0));
  p = _mm256_mul_pd(t, _mm256_add_pd(_mm256_set1_pd(1.0 / 24.0), p));
  p = _mm256_mul_pd(t, _mm256_add_pd(_mm256_set1_pd(1.0 / 6.0), p));
  p = _mm256_add_pd(t, _mm256_mul_pd(_mm256_mul_pd(t, t), _mm256_add_pd(_mm256_set1_pd(0.5), p)));
  const __m256d s = Lookup(kExp2Table, _mm256_and_si256(n, _mm256_set1_epi64x(kTableSize - 1)));
  // 2^(n / 128, rounded down), with the exponent bias added before the shift
  // so that it is a logical one.
  const __m256i scale_bits = _mm256_slli_epi64(
      _mm256_srli_epi64(_mm256_add_epi64(n, _mm256_set1_epi64x(1023 * kTableSize)), kTableBits),
      52);
  const __m256d y =
      _mm256_mul_pd(_mm256_add_pd(s, _mm256_mul_pd(s, p)), _mm256_castsi256_pd(scale_bits));

  // Lanes in the fast range whose rounding is certain.
  const __m256d in_range =
      _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(kFastLow), _CMP_GE_OQ),
                                  _mm256_cmp_pd(x, _mm256_set1_pd(kFastHigh), _CMP_LT_OQ)),
                    _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(-kFastExponent), _CMP_GT_OQ),
                                  _mm256_cmp_pd(a, _mm256_set1_pd(kFastExponent), _CMP_LT_OQ)));
  constexpr long long kDropped = (1LL << 29) - 1;
  constexpr long long kMidpoint = 1LL << 28;
  const __m256i from_low =
      _mm256_sub_epi64(_mm256_and_si256(_mm256_castpd_si256(y), _mm256_set1_epi64x(kDropped)),
                       _mm256_set1_epi64x(kMidpoint - static_cast<long long>(kRoundingMargin)));
  // Close: 0 <= from_low <= 2 x margin.
  const __m256i close = _mm256_andnot_si256(
      _mm256_cmpgt_epi64(_mm256_setzero_si256(), from_low),
      _mm256_cmpgt_epi64(_mm256_set1_epi64x(2 * static_cast<long long>(kRoundingMargin) + 1),
                         from_low));
  return {_mm256_cvtpd_ps(y),
          _mm256_movemask_pd(_mm256_andnot_pd(_mm256_castsi256_pd(close), in_range))};
}

// Up to twelve temperatures, as three independent groups of four, so that
// the processor overlaps their long chains of operations.
[[gnu::target("avx2")]] void PressuresOfTwelve(const float* celsius, float* pressures,
                                               std::size_t count) {
  constexpr std::size_t kWhole = 12;
  alignas(16) float in[kWhole] = {};
  alignas(16) float out[kWhole];
  const float* from = celsius;
  if (count < kWhole) {
    std::memcpy(in, celsius, count * sizeof(float));
    from = in;
  }
  const FourPressures first = PressuresOfFour(_mm_loadu_ps(from));
  const FourPressures second = PressuresOfFour(_mm_loadu_ps(from + 4));
  const FourPressures third = PressuresOfFour(_mm_loadu_ps(from + 8));
  const int fast = first.fast | second.fast << 4 | third.fast << 8;
  if (count == kWhole && fast == (1 << kWhole) - 1) {  // the common case
    _mm_storeu_ps(pressures, first.pressures);
    _mm_storeu_ps(pressures + 4, second.pressures);
    _mm_storeu_ps(pressures + 8, third.pressures);
    return;
  }
  _mm_store_ps(out, first.pressures);
  _mm_store_ps(out + 4, second.pressures);
  _mm_store_ps(out + 8, third.pressures);
  for (std::size_t i = 0; i < count; ++i) {
    pressures[i] = (fast >> i & 1) != 0 ? out[i] : LibraryPressure(celsius[i]);
  }
}

}  // namespace

void SaturationPressures(const float* celsius, float* pressures, std::size_t count) {
  static const bool kHasAvx2 = __builtin_cpu_supports("avx2");
  std::size_t i = 0;
  if (kHasAvx2) {
    for (; i < count; i += 12) {
      PressuresOfTwelve(celsius + i, pressures + i, std::min<std::size_t>(count - i, 12));
    }
    return;
  }
  for (; i < count; ++i) pressures[i] = SaturationPressure(celsius[i]);
}

}  // namespace table
