// The lane operations of the fast route to the saturation pressure
// (pressure_kernel.h), one set for each instruction set: one lane of plain
// binary64 and 64-bit integers for one temperature, four or eight for the
// vector instructions. Every set does the same operation on each of its
// lanes, so that the group written over them gives the same binary32 in
// every set. The vector sets are compiled for their instructions only: they
// are called only from code of their own set.
#pragma once

#include "records/vector_paths.h"

#if MORV_X86_VECTORS
#include <immintrin.h>
#endif

#include <bit>
#include <cstddef>
#include <cstdint>

#include "table/pressure_tables.h"

namespace table::detail {

// One lane: a temperature by itself.
struct ScalarLanes {
  static constexpr int kLanes = 1;
  using Doubles = double;
  using Words = std::uint64_t;
  using Mask = bool;

  static Doubles Load(const float* from) { return static_cast<double>(*from); }
  static void Store(float* to, Doubles y) { *to = static_cast<float>(y); }
  static Doubles Set(double x) { return x; }
  static Words SetWords(std::uint64_t x) { return x; }
  static Doubles Add(Doubles a, Doubles b) { return a + b; }
  static Doubles Sub(Doubles a, Doubles b) { return a - b; }
  static Doubles Mul(Doubles a, Doubles b) { return a * b; }
  static Doubles Div(Doubles a, Doubles b) { return a / b; }
  static Words AsWords(Doubles a) { return std::bit_cast<Words>(a); }
  static Doubles AsDoubles(Words a) { return std::bit_cast<Doubles>(a); }
  static Words And(Words a, Words b) { return a & b; }
  static Words Or(Words a, Words b) { return a | b; }
  static Words AddWords(Words a, Words b) { return a + b; }
  static Words SubWords(Words a, Words b) { return a - b; }
  static Words ShiftRight(Words a, int n) { return a >> n; }
  static Words ShiftLeft(Words a, int n) { return a << n; }
  static Doubles Lookup(const Table& table, Words index) {
    return table[static_cast<std::size_t>(index)];
  }
  static Mask AtLeast(Doubles a, Doubles b) { return a >= b; }
  static Mask Below(Doubles a, Doubles b) { return a < b; }
  static Mask Above(Doubles a, Doubles b) { return a > b; }
  static Mask WithinZeroTo(Words a, std::uint64_t limit) { return a <= limit; }
  static Mask Both(Mask a, Mask b) { return a && b; }
  static Mask ButNot(Mask a, Mask b) { return a && !b; }
  static unsigned Bits(Mask a) { return a ? 1u : 0u; }
};

#if MORV_X86_VECTORS
// AVX2: four binary64 lanes; a comparison gives a mask of lanes.
struct Avx2Lanes {
  static constexpr int kLanes = 4;
  using Doubles = __m256d;
  using Words = __m256i;
  using Mask = __m256d;

#define LANES [[gnu::target("avx2")]] static
  LANES Doubles Load(const float* from) { return _mm256_cvtps_pd(_mm_loadu_ps(from)); }
  LANES void Store(float* to, Doubles y) { _mm_storeu_ps(to, _mm256_cvtpd_ps(y)); }
  LANES Doubles Set(double x) { return _mm256_set1_pd(x); }
  LANES Words SetWords(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
  LANES Doubles Add(Doubles a, Doubles b) { return _mm256_add_pd(a, b); }
  LANES Doubles Sub(Doubles a, Doubles b) { return _mm256_sub_pd(a, b); }
  LANES Doubles Mul(Doubles a, Doubles b) { return _mm256_mul_pd(a, b); }
  LANES Doubles Div(Doubles a, Doubles b) { return _mm256_div_pd(a, b); }
  LANES Words AsWords(Doubles a) { return _mm256_castpd_si256(a); }
  LANES Doubles AsDoubles(Words a) { return _mm256_castsi256_pd(a); }
  LANES Words And(Words a, Words b) { return _mm256_and_si256(a, b); }
  LANES Words Or(Words a, Words b) { return _mm256_or_si256(a, b); }
  LANES Words AddWords(Words a, Words b) { return _mm256_add_epi64(a, b); }
  LANES Words SubWords(Words a, Words b) { return _mm256_sub_epi64(a, b); }
  LANES Words ShiftRight(Words a, int n) { return _mm256_srli_epi64(a, n); }
  LANES Words ShiftLeft(Words a, int n) { return _mm256_slli_epi64(a, n); }
  LANES Doubles Lookup(const Table& table, Words index) {
    return _mm256_i64gather_pd(table.data(), index, sizeof(double));
  }
  // a >= b, a < b, a > b: false for NaN.
  LANES Mask AtLeast(Doubles a, Doubles b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  LANES Mask Below(Doubles a, Doubles b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  LANES Mask Above(Doubles a, Doubles b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  // 0 <= a <= limit, for |a| < 2^62.
  LANES Mask WithinZeroTo(Words a, std::uint64_t limit) {
    const Words above = _mm256_cmpgt_epi64(a, SetWords(limit));
    const Words negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), a);
    return _mm256_castsi256_pd(
        _mm256_xor_si256(_mm256_or_si256(above, negative), _mm256_set1_epi64x(-1)));
  }
  LANES Mask Both(Mask a, Mask b) { return _mm256_and_pd(a, b); }
  LANES Mask ButNot(Mask a, Mask b) { return _mm256_andnot_pd(b, a); }
  LANES unsigned Bits(Mask a) { return static_cast<unsigned>(_mm256_movemask_pd(a)); }
#undef LANES
};

// AVX-512: eight binary64 lanes; a comparison gives a mask register.
struct Avx512Lanes {
  static constexpr int kLanes = 8;
  using Doubles = __m512d;
  using Words = __m512i;
  using Mask = __mmask8;

#define LANES [[gnu::target("avx512f")]] static
  LANES Doubles Load(const float* from) { return _mm512_cvtps_pd(_mm256_loadu_ps(from)); }
  LANES void Store(float* to, Doubles y) { _mm256_storeu_ps(to, _mm512_cvtpd_ps(y)); }
  LANES Doubles Set(double x) { return _mm512_set1_pd(x); }
  LANES Words SetWords(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
  LANES Doubles Add(Doubles a, Doubles b) { return _mm512_add_pd(a, b); }
  LANES Doubles Sub(Doubles a, Doubles b) { return _mm512_sub_pd(a, b); }
  LANES Doubles Mul(Doubles a, Doubles b) { return _mm512_mul_pd(a, b); }
  LANES Doubles Div(Doubles a, Doubles b) { return _mm512_div_pd(a, b); }
  LANES Words AsWords(Doubles a) { return _mm512_castpd_si512(a); }
  LANES Doubles AsDoubles(Words a) { return _mm512_castsi512_pd(a); }
  LANES Words And(Words a, Words b) { return _mm512_and_si512(a, b); }
  LANES Words Or(Words a, Words b) { return _mm512_or_si512(a, b); }
  LANES Words AddWords(Words a, Words b) { return _mm512_add_epi64(a, b); }
  LANES Words SubWords(Words a, Words b) { return _mm512_sub_epi64(a, b); }
  LANES Words ShiftRight(Words a, int n) { return _mm512_srli_epi64(a, static_cast<unsigned>(n)); }
  LANES Words ShiftLeft(Words a, int n) { return _mm512_slli_epi64(a, static_cast<unsigned>(n)); }
// (The gather's own macro passes its all-lanes mask as a char.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
  LANES Doubles Lookup(const Table& table, Words index) {
    return _mm512_i64gather_pd(index, table.data(), sizeof(double));
  }
#pragma GCC diagnostic pop
  LANES Mask AtLeast(Doubles a, Doubles b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  LANES Mask Below(Doubles a, Doubles b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  LANES Mask Above(Doubles a, Doubles b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  LANES Mask WithinZeroTo(Words a, std::uint64_t limit) {
    return _mm512_cmple_epu64_mask(a, SetWords(limit));
  }
  LANES Mask Both(Mask a, Mask b) { return static_cast<Mask>(a & b); }
  LANES Mask ButNot(Mask a, Mask b) { return static_cast<Mask>(a & ~b); }
  LANES unsigned Bits(Mask a) { return a; }
#undef LANES
};
#endif  // MORV_X86_VECTORS

}  // namespace table::detail
