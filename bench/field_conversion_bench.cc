// Conversion of typical answer fields. Aim: <= 100 ns for the conversion of
// one whole answer read (BM_ConvertAnswerRead: an I4 and two F10.0 fields).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "records/field_conversion.h"

namespace {

// DoNotOptimize on the field's pointer before each call hides the input from the compiler, so the
// conversion cannot be folded into a constant. On ok and value after the call, it marks both
// results as used, so the call is not dropped.
void BM_ConvertRealField(benchmark::State& state, std::string_view field) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(field.data());
    float value;
    const bool ok = records::ConvertRealField(field, &value);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(value);
  }
}
// Every real field is ten characters wide. The cases differ in where the blanks fall and in the
// number's form: trailing blanks, an exponent between blanks, ten digits with no blank, and blanks
// alone.
BENCHMARK_CAPTURE(BM_ConvertRealField, minus_12_5, std::string_view("-12.5     "));
BENCHMARK_CAPTURE(BM_ConvertRealField, plain_100, std::string_view("100       "));
BENCHMARK_CAPTURE(BM_ConvertRealField, exponent, std::string_view("  1.5E-3  "));
BENCHMARK_CAPTURE(BM_ConvertRealField, ten_digits, std::string_view("1234567890"));
BENCHMARK_CAPTURE(BM_ConvertRealField, blanks, std::string_view("          "));

void BM_ConvertIntegerField(benchmark::State& state, std::string_view field) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(field.data());
    std::int32_t value;
    const bool ok = records::ConvertIntegerField(field, &value);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(value);
  }
}
// Four characters wide, like the integer field of an answer read.
BENCHMARK_CAPTURE(BM_ConvertIntegerField, minus_5, std::string_view("  -5"));

// A whole answer read: an I4 and two F10.0 fields.
void BM_ConvertAnswerRead(benchmark::State& state) {
  std::string_view count("   3");
  std::string_view first("-12.5     ");
  std::string_view second("100       ");
  for (auto _ : state) {
    benchmark::DoNotOptimize(count.data());
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
    std::int32_t n;
    float a;
    float b;
    // The &= does not short-circuit, so all three conversions run even after one fails, and ok
    // ends false if any of them fails.
    bool ok = records::ConvertIntegerField(count, &n);
    ok &= records::ConvertRealField(first, &a);
    ok &= records::ConvertRealField(second, &b);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_ConvertAnswerRead);

}  // namespace
