// Saturation vapour pressure of water over a plane water surface (Sonntag 1990).
#pragma once

#include <cstddef>

namespace table {

// Returns the pressure in Pa for the temperature `celsius` in degrees Celsius.
//
// ln P = -6096.9385 / x + 21.2409642 - 0.02711193 x + 1.673952e-5 x^2 + 2.433502 ln x,
// x = celsius + 273.15. Each constant is the binary32 nearest its decimal,
// widened to binary64; every step is a binary64 operation in a fixed order
// (see saturation_pressure.cc; no fused multiply-add) and only exp(a) is
// rounded, once, to binary32.
//
// Never fails, raises nothing and writes no message; floating-point flags and
// errno may be set and mean nothing. Special results:
// - below the binary32 value of -273.15 (x < 0), -inf and NaN: NaN;
// - exactly the binary32 value of -273.15 (x == 0): 0;
// - from there up to -227.41531 degrees (binary32 0xc3636a52): 0 (underflow);
// - from 2452.5845 degrees (binary32 0x4519495a) up to FLT_MAX: +inf;
// - +inf itself: NaN (the x and x^2 terms give -inf + inf), as the formula has it.
// The exact binary32 thresholds are pinned in saturation_pressure_test.cc.
float SaturationPressure(float celsius);

// SaturationPressure of each of `count` temperatures, several at once where
// the processor allows: pressures[i] = SaturationPressure(celsius[i]).
void SaturationPressures(const float* celsius, float* pressures, std::size_t count);

// The ways of SaturationPressures: one by one, or with the vector
// instructions of AVX2 (four at once) or AVX-512 (eight at once). It takes
// the widest the processor has; every way gives the same results.
enum class PressurePath { kOneByOne, kAvx2, kAvx512 };

// Whether this processor has the instructions of `path` and this build has
// that way (the vector ways are x86-64's: records/vector_paths.h).
bool Supports(PressurePath path);

// SaturationPressures by `path`, which the processor must support; for the
// tests and benchmarks that compare the ways.
void SaturationPressuresBy(PressurePath path, const float* celsius, float* pressures,
                           std::size_t count);

// The binary64 exponent `a` (ln of the pressure in Pa) before exp, exactly as
// SaturationPressure computes it: SaturationPressure(c) is
// static_cast<float>(std::exp(SaturationExponent(c))). Exposed for the
// reference tests (tests/tools/pressure.cc).
double SaturationExponent(float celsius);

}  // namespace table
