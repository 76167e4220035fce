// Saturation vapour pressure of water over a plane water surface (Sonntag 1990).
#pragma once

namespace table {

// Returns the pressure in Pa for the temperature `celsius` in degrees Celsius.
//
// ln P = -6096.9385 / x + 21.2409642 - 0.02711193 x + 1.673952e-5 x^2 + 2.433502 ln x,
// x = celsius + 273.15. Each constant is the binary32 nearest its decimal; the
// formula is evaluated in binary64 in that order (see saturation_pressure.cc),
// and exp(a) is rounded once to binary32.
//
// Never fails, raises nothing and writes no message; floating-point flags and
// errno may be set and mean nothing. Special results:
// - below the binary32 value of -273.15 (x < 0), -inf and NaN: NaN;
// - exactly the binary32 value of -273.15 (x == 0): 0;
// - from there up to -227.39... degrees: 0 (the result underflows);
// - from 2452.57... degrees up to the largest finite float: +inf;
// - +inf itself: NaN (the x and x^2 terms give -inf + inf), as the formula has it.
// The exact binary32 thresholds are pinned in saturation_pressure_test.cc.
float SaturationPressure(float celsius);

// The binary64 exponent `a` (ln of the pressure in Pa) before exp, exactly as
// SaturationPressure computes it: SaturationPressure(c) is
// static_cast<float>(std::exp(SaturationExponent(c))). Exposed for the
// reference tests (tests/tools/pressure.cc).
double SaturationExponent(float celsius);

}  // namespace table
