// Micro-benchmarks of output field editing: F7.1, F7.0 and I4 of realistic
// pressures (the program's hot path). Target: <= 25 ns per edit.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "records/field_editing.h"
#include "records/fields_at_once.h"
#include "records/item.h"

namespace {

// Saturation pressures and other values of the kind the program prints,
// from a few hundred pascals to a megapascal, with both halves of the
// rounding represented.
constexpr float kPressures[] = {
    611.2127f, 872.47f,   1228.1f,   1705.8f,   2339.3f,   3169.9f,   4246.44f,  5628.2f,
    7384.9f,   9595.0f,   12352.0f,  15762.0f,  19946.0f,  25042.0f,  31201.0f,  38595.0f,
    47414.0f,  57867.0f,  70182.0f,  84608.0f,  101418.0f, 143376.0f, 198665.0f, 270280.0f,
    361538.0f, 476101.0f, 617660.0f, 790040.0f, 999999.4f, 0.25f,     2.5f,      99999.9f,
};
constexpr std::size_t kCount = sizeof kPressures / sizeof kPressures[0];

constexpr std::int32_t kIntegers[] = {0,    1,   7,   12,  99,   100,  273,  373,
                                      -40,  -1,  647, 999, 1000, 9999, 250,  -999,
                                      4096, 512, 42,  31,  8,    2020, 1500, 65};
constexpr std::size_t kIntCount = sizeof kIntegers / sizeof kIntegers[0];

void BM_EditF71(benchmark::State& state) {
  char field[8];
  std::size_t i = 0;
  for (auto _ : state) {
    records::EditReal(kPressures[i], 7, 1, field);
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
    if (++i == kCount) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditF71);

void BM_EditF70(benchmark::State& state) {
  char field[8];
  std::size_t i = 0;
  for (auto _ : state) {
    records::EditReal(kPressures[i], 7, 0, field);
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
    if (++i == kCount) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditF70);

// Eight F7.1 fields at once (AVX-512), as the table's rows are edited; per
// field.
void BM_EditF71EightAtOnce(benchmark::State& state) {
  if (!records::CanEditEightAtOnce()) {
    state.SkipWithError("not on this processor");
    return;
  }
  records::Item items[kCount];
  for (std::size_t i = 0; i < kCount; ++i) items[i] = records::Item::Real(kPressures[i]);
  char fields[56];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(records::EditEightF7(items + i, 1, fields));
    benchmark::ClobberMemory();
    i = (i + 8) % kCount;
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_EditF71EightAtOnce);

void BM_EditI4(benchmark::State& state) {
  char field[8];
  std::size_t i = 0;
  for (auto _ : state) {
    records::EditInteger(kIntegers[i], 4, field);
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
    if (++i == kIntCount) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditI4);

// The exact fallback, for scale: large d and large values.
void BM_EditF40_30Fallback(benchmark::State& state) {
  char field[40];
  std::size_t i = 0;
  for (auto _ : state) {
    records::EditReal(kPressures[i] * 1.0e-3f, 40, 30, field);
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
    if (++i == kCount) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditF40_30Fallback);

}  // namespace
