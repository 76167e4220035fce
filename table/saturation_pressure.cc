#include "table/saturation_pressure.h"

#include <cmath>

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

}  // namespace

double SaturationExponent(float celsius) {
  // The order of the operations is part of the formula as defined (the reference
  // test evaluates the same steps exactly); the build uses -ffp-contract=off,
  // so none of them is fused.
  const double x = Wide(celsius) + Wide(kOffset);      // 1.
  double a = -(Wide(kInverse) / x) + Wide(kConstant);  // 2.
  a = a - Wide(kLinear) * x;                           // 3.
  a = a + (Wide(kQuadratic) * x) * x;                  // 4.
  a = Wide(kLogarithm) * std::log(x) + a;              // 5.
  // x < 0 or NaN: log gives NaN. x == 0: -(c / 0) = -inf and log 0 = -inf, so
  // a = -inf. x = +inf: -inf + inf = NaN.
  return a;
}

float SaturationPressure(float celsius) {
  // 6. exp(-inf) = 0, exp(NaN) = NaN. exp(a) rounds to +inf in binary32 from
  // a = 88.72283... (ln of FLT_MAX + half an ulp) and to 0 below a = -103.97...
  // (ln 2^-150, half the smallest subnormal).
  return static_cast<float>(std::exp(SaturationExponent(celsius)));
}

}  // namespace table
