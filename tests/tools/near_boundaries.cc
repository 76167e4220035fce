// Lists the binary32 temperatures whose pressure another C library could
// round differently: those where exp(a) lies within 4,096 binary64 ulps of a
// binary32 rounding boundary.
//
//   near_boundaries > tests/data/near_rounding_boundaries.txt
//
// Why these: SaturationPressure rounds the binary64 exp(a) once to binary32,
// and a library's exp (or log, inside a) differs from another's by an ulp or
// two of binary64. Such a difference can change the binary32 result only
// where exp(a) is that close to a boundary, the midpoint between two adjacent
// binary32 values (or the overflow threshold, half an ulp past FLT_MAX). The
// margin, 4,096 binary64 ulps, is far wider than any library's error, so the
// list holds every temperature where the builds could differ; everywhere else
// they cannot.
//
// Method: every binary32 bit pattern whose pressure is finite and not zero
// (2,289,873,836 of them), in two halves on two threads: a = the exponent as
// SaturationPressure computes it, e = exp(a) by this build's C library, f = e
// rounded to binary32; the midpoints between f and its two neighbours are
// exact in binary64; the distance from e to the nearer is counted in binary64
// ulps as the difference of the bit patterns. Prints one temperature a line,
// its bit pattern in hex ("0x43889333", the pressure tool's input), in
// increasing order of the pattern. About two minutes of one core.
//
// Regenerate it whenever the formula's code changes (table/), from an
// optimised build with the test tools:
//   cmake -S . -B build-tools -DBUILD_TESTING=ON
//   cmake --build build-tools --target near_boundaries
//   build-tools/near_boundaries > tests/data/near_rounding_boundaries.txt
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include "platform/os.h"
#include "table/saturation_pressure.h"

namespace {

constexpr std::uint64_t kMarginUlps = 4096;

std::uint64_t UlpsBetween(double x, double y) {  // both positive and finite
  const auto a = std::bit_cast<std::uint64_t>(x);
  const auto b = std::bit_cast<std::uint64_t>(y);
  return a > b ? a - b : b - a;
}

bool NearABoundary(float celsius) {
  const float pressure = table::SaturationPressure(celsius);
  if (!std::isfinite(pressure) || pressure == 0.0f) return false;
  const double e = std::exp(table::SaturationExponent(celsius));
  const double f = pressure;
  const double below = std::nextafterf(pressure, 0.0f);
  const double above = pressure == std::numeric_limits<float>::max()
                           ? f + (f - below)  // where binary32 overflows
                           : double{std::nextafterf(pressure, INFINITY)};
  const double low_midpoint = (f + below) / 2;  // exact: 25 bits at most
  const double high_midpoint = (f + above) / 2;
  return UlpsBetween(e, low_midpoint) <= kMarginUlps ||
         UlpsBetween(e, high_midpoint) <= kMarginUlps;
}

// The listed patterns of [first, last], in increasing order.
std::vector<std::uint32_t> Scan(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint32_t> found;
  for (std::uint64_t bits = first; bits <= last; ++bits) {
    const auto celsius = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (std::isfinite(celsius) && NearABoundary(celsius)) {
      found.push_back(static_cast<std::uint32_t>(bits));
    }
  }
  return found;
}

}  // namespace

int main() {
  platform::SetFloatingPointEnvironment();
  std::vector<std::uint32_t> low;
  std::thread worker([&low] {
    platform::SetFloatingPointEnvironment();
    low = Scan(0, 0x7fffffff);
  });
  const std::vector<std::uint32_t> high = Scan(0x80000000, 0xffffffff);
  worker.join();
  for (std::uint32_t bits : low) std::printf("0x%08" PRIx32 "\n", bits);
  for (std::uint32_t bits : high) std::printf("0x%08" PRIx32 "\n", bits);
  return 0;
}
