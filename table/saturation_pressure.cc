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
// reaches the same binary32 with its own, and falls back on the library
// where it cannot be sure. Both take steps 1 to 5 from pressure_kernel.h,
// the fast one a group of lanes at a time; here are the library's route, the
// batches of groups and the choice of instruction set.
#include "table/saturation_pressure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "table/pressure_kernel.h"
#include "table/pressure_lanes.h"

namespace table {
namespace {

#if MORV_X86_VECTORS
using detail::Avx2Lanes;
using detail::Avx512Lanes;
#endif
using detail::PressuresOfGroup;
using detail::ScalarLanes;

// The pressure by the C library's log and exp (the defining route).
float LibraryPressure(float celsius) {
  // 6. exp(-inf) = 0, exp(NaN) = NaN. exp(a) rounds to +inf in binary32 from
  // a = 88.72283... (ln of FLT_MAX + half an ulp) and to 0 below a = -103.97...
  // (ln 2^-150, half the smallest subnormal).
  return static_cast<float>(std::exp(SaturationExponent(celsius)));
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

#if MORV_X86_VECTORS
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
#endif  // MORV_X86_VECTORS

}  // namespace

double SaturationExponent(float celsius) {
  // The order of the operations is part of the formula as defined (the reference
  // test evaluates the same steps exactly); the build uses -ffp-contract=off,
  // so none of them is fused.
  detail::Exponent<ScalarLanes> exponent(detail::Wide(celsius));  // 1. to 4.
  // x < 0 or NaN: log gives NaN. x == 0: 0 - c / 0 = -inf and log 0 = -inf, so
  // a = -inf. x = +inf: -inf + inf = NaN.
  exponent.AddLogTerm(std::log(exponent.x));  // 5.
  return exponent.a;
}

float SaturationPressure(float celsius) {
  float pressure;
  if (PressuresOfGroup<ScalarLanes>(&celsius, &pressure) != 0) return pressure;
  return LibraryPressure(celsius);
}

// The vector ways where the build has them (records/vector_paths.h) and the
// processor too.
bool Supports(PressurePath path) {
  switch (path) {
    case PressurePath::kOneByOne: return true;
#if MORV_X86_VECTORS
    case PressurePath::kAvx2: return __builtin_cpu_supports("avx2");
    case PressurePath::kAvx512: return __builtin_cpu_supports("avx512f");
#else
    case PressurePath::kAvx2:
    case PressurePath::kAvx512: return false;
#endif
  }
  return false;
}

void SaturationPressuresBy(PressurePath path, const float* celsius, float* pressures,
                           std::size_t count) {
  switch (path) {
    case PressurePath::kOneByOne:
      for (std::size_t i = 0; i < count; ++i) pressures[i] = SaturationPressure(celsius[i]);
      return;
#if MORV_X86_VECTORS
    case PressurePath::kAvx2: return PressuresByAvx2(celsius, pressures, count);
    case PressurePath::kAvx512: return PressuresByAvx512(celsius, pressures, count);
#else
    case PressurePath::kAvx2:
    case PressurePath::kAvx512: break;  // not in this build: Supports says so
#endif
  }
}

void SaturationPressures(const float* celsius, float* pressures, std::size_t count) {
  static const PressurePath kBest = Supports(PressurePath::kAvx512) ? PressurePath::kAvx512
                                    : Supports(PressurePath::kAvx2) ? PressurePath::kAvx2
                                                                    : PressurePath::kOneByOne;
  SaturationPressuresBy(kBest, celsius, pressures, count);
}

}  // namespace table
