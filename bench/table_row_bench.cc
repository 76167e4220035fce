// Micro-benchmarks of one table row: its ten pressures, and building and
// ending its record (the write itself goes to an OS that discards it).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

#include "records/laid_out_write.h"
#include "records/record_writer.h"
#include "table/layouts.h"
#include "table/saturation_pressure.h"

namespace {

// Writes that vanish: all that a record writer needs of the OS.
class DiscardingWrites final : public platform::Writes {
 public:
  int Write(platform::Handle, const char* data, std::size_t size) override {
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(size);
    return 0;
  }
  int WriteWithin(platform::Handle, const char*, std::size_t, int) override { return 0; }
};

std::array<records::Item, 11> RowItems(float base) {
  std::array<records::Item, 11> items;
  items[0] = records::Item::Integer(static_cast<std::int32_t>(base));
  for (int i = 0; i < 10; ++i) {
    float t = static_cast<float>(static_cast<double>(base) + static_cast<double>(i) / 10.0);
    items[1 + static_cast<std::size_t>(i)] = records::Item::Real(table::SaturationPressure(t));
  }
  return items;
}

void BM_RowPressures(benchmark::State& state) {
  float base = -100.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RowItems(base));
    base = base < 200.0f ? base + 1.0f : -100.0f;
  }
}
BENCHMARK(BM_RowPressures);

// The same ten pressures, computed together as the table does.
void BM_RowPressuresAtOnce(benchmark::State& state) {
  float base = -100.0f;
  for (auto _ : state) {
    std::array<float, 10> celsius;
    std::array<float, 10> pressures;
    for (int i = 0; i < 10; ++i) {
      celsius[static_cast<std::size_t>(i)] =
          static_cast<float>(static_cast<double>(base) + static_cast<double>(i) / 10.0);
    }
    table::SaturationPressures(celsius.data(), pressures.data(), celsius.size());
    benchmark::DoNotOptimize(pressures);
    base = base < 200.0f ? base + 1.0f : -100.0f;
  }
}
BENCHMARK(BM_RowPressuresAtOnce);

// The pressures of eight rows at once, as the table computes them, by each
// way the processor has (0: one by one, 1: AVX2, 2: AVX-512); per row.
void BM_EightRowsPressuresBy(benchmark::State& state) {
  const auto path = static_cast<table::PressurePath>(state.range(0));
  if (!table::Supports(path)) {
    state.SkipWithError("not on this processor");
    return;
  }
  float base = -100.0f;
  for (auto _ : state) {
    std::array<float, 80> celsius;
    std::array<float, 80> pressures;
    for (int i = 0; i < 80; ++i) {
      celsius[static_cast<std::size_t>(i)] =
          static_cast<float>(static_cast<double>(base) + static_cast<double>(i) / 10.0);
    }
    table::SaturationPressuresBy(path, celsius.data(), pressures.data(), celsius.size());
    benchmark::DoNotOptimize(pressures);
    base = base < 200.0f ? base + 8.0f : -100.0f;
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_EightRowsPressuresBy)->DenseRange(0, 2);

// Building and ending one RowUnits record from ready items.
void BM_RowRecord(benchmark::State& state) {
  DiscardingWrites os;
  records::DeviceLine line;
  records::RecordBuffer buffer;
  records::RecordWriter writer(os, platform::Handle{1}, records::CarriageControl::kAsa, line,
                               buffer);
  std::array<records::Item, 11> items = RowItems(150.0f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(records::LaidOutWrite(writer, table::RowUnits, items));
  }
}
BENCHMARK(BM_RowRecord);

// A whole row as the table makes it: pressures, then the record.
void BM_TableRow(benchmark::State& state) {
  DiscardingWrites os;
  records::DeviceLine line;
  records::RecordBuffer buffer;
  records::RecordWriter writer(os, platform::Handle{1}, records::CarriageControl::kAsa, line,
                               buffer);
  float base = -100.0f;
  for (auto _ : state) {
    std::array<records::Item, 11> items = RowItems(base);
    benchmark::DoNotOptimize(
        records::LaidOutWrite(writer, base < 30.0f ? table::RowTenths : table::RowUnits, items));
    base = base < 200.0f ? base + 1.0f : -100.0f;
  }
}
BENCHMARK(BM_TableRow);

}  // namespace
