#include "records/fields_at_once.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

#if MORV_X86_VECTORS
// GCC 12 takes the undefined operand that its own AVX-512 intrinsics pass to
// the instructions for an uninitialized variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "records/packed_text.h"
#endif

namespace records {

#if !MORV_X86_VECTORS
bool CanEditEightAtOnce() { return false; }
#else
namespace {

// Every lane x.
[[gnu::target("avx512f")]] __m512i All(std::uint64_t x) {
  return _mm512_set1_epi64(static_cast<long long>(x));
}

// a ? b : c, bit by bit.
[[gnu::target("avx512f")]] __m512i Select(__m512i a, __m512i b, __m512i c) {
  return _mm512_ternarylogic_epi64(a, b, c, 0xCA);
}

}  // namespace

bool CanEditEightAtOnce() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vpopcntdq");
}

// Each 64-bit lane works one field by the rule of EditReal's common case and
// packed::Fixed, the same operations on the same bits (checked against
// EditReal for all 2^32 binary32 values, F7.1 and F7.0): the value m x 2^-s
// rounded to n = round(m x 10^d / 2^s), the eight digits of n in the lane's
// bytes, the leading zeros blanked but for the one before the point, the
// point and the sign put in, asterisks where it does not fit.
[[gnu::target("avx512f,avx512bw,avx512vbmi,avx512vpopcntdq")]] unsigned EditEightF7(
    const Item* items, unsigned decimals, char* out) {
  static_assert(sizeof(Item) == 8 && offsetof(Item, real) == 4);
  assert(decimals == 0 || decimals == 1);
  constexpr __mmask64 kFields = (__mmask64{1} << 56) - 1;  // the 56 bytes of the fields
  const __m512i item = _mm512_loadu_si512(items);
  const __m512i bits = _mm512_srli_epi64(item, 32);
  const __mmask8 real = _mm512_cmpeq_epi64_mask(_mm512_and_si512(item, All(0xFF)),
                                                All(static_cast<std::uint64_t>(Item::Kind::kReal)));
  const __mmask8 infinity =
      real & _mm512_cmpeq_epi64_mask(_mm512_and_si512(bits, All(0x7FFFFFFF)), All(0x7F800000));
  // Eight infinities (a row past the pressures' range): asterisks, no more.
  if (infinity == 0xFF) {
    _mm512_mask_storeu_epi8(out, kFields, All(packed::kStars));
    return 0;
  }

  // n, where the exponent is in EditReal's common range.
  const __m512i biased = _mm512_and_si512(_mm512_srli_epi64(bits, 23), All(0xFF));
  const __mmask8 in_range =
      _mm512_cmple_epu64_mask(_mm512_sub_epi64(biased, All(packed::kCommonLowestExponent)),
                              All(packed::kCommonHighestExponent - packed::kCommonLowestExponent));
  const __m512i m = _mm512_or_si512(_mm512_and_si512(bits, All(0x7FFFFF)), All(0x800000));
  const __m512i scaled =
      decimals == 1 ? _mm512_add_epi64(_mm512_slli_epi64(m, 3), _mm512_slli_epi64(m, 1)) : m;
  const __m512i shift = _mm512_sub_epi64(All(packed::kUnitExponentBias), biased);
  const __m512i half = _mm512_sllv_epi64(All(1), _mm512_sub_epi64(shift, All(1)));
  const __m512i n = _mm512_srlv_epi64(_mm512_add_epi64(scaled, half), shift);
  const __mmask8 common = real & in_range & _mm512_cmplt_epu64_mask(n, All(packed::kLimit));
  const __mmask8 negative =
      _mm512_test_epi64_mask(bits, All(0x80000000)) & _mm512_test_epi64_mask(n, n);
  // Seven bytes hold six digits, five with a sign ("99999.9", "-99999.").
  const __mmask8 fits =
      _mm512_cmplt_epu64_mask(n, _mm512_mask_blend_epi64(negative, All(1000000), All(100000)));

  // The eight digits: n / 10^4 and n % 10^4 in the two halves of the lane,
  // each half split into hundreds and the rest, each quarter into tens and
  // units, by multiplications by scaled reciprocals (exact in these ranges).
  using packed::kByHundred;
  using packed::kByTen;
  using packed::kByTenThousand;
  const __m512i high =
      _mm512_srli_epi64(_mm512_mul_epu32(n, All(kByTenThousand.multiplier)), kByTenThousand.shift);
  const __m512i halves = _mm512_or_si512(
      high, _mm512_slli_epi64(_mm512_sub_epi64(n, _mm512_mul_epu32(high, All(10000))), 32));
  const __m512i hundreds = _mm512_srli_epi32(
      _mm512_mullo_epi32(halves, _mm512_set1_epi32(static_cast<int>(kByHundred.multiplier))),
      kByHundred.shift);
  const __m512i quarters = _mm512_or_si512(
      hundreds,
      _mm512_slli_epi32(
          _mm512_sub_epi32(halves, _mm512_mullo_epi32(hundreds, _mm512_set1_epi32(100))), 16));
  const __m512i tens = _mm512_srli_epi16(
      _mm512_mullo_epi16(quarters, _mm512_set1_epi16(static_cast<short>(kByTen.multiplier))),
      kByTen.shift);
  const __m512i values = _mm512_or_si512(
      tens, _mm512_slli_epi16(
                _mm512_sub_epi16(quarters, _mm512_mullo_epi16(tens, _mm512_set1_epi16(10))), 8));
  const __m512i digits = _mm512_or_si512(values, All(packed::kZeros));

  // Leading zero digits (the trailing zero bits of the values, in bytes), at
  // most int_places - 1: a "0" before the point always fits seven bytes.
  const unsigned int_places = packed::kDigits - decimals;
  const __m512i lowest_bit =
      _mm512_and_si512(values, _mm512_sub_epi64(_mm512_setzero_si512(), values));
  const __m512i zeros = _mm512_min_epu64(
      _mm512_srli_epi64(_mm512_popcnt_epi64(_mm512_sub_epi64(lowest_bit, All(1))), 3),
      All(int_places - 1));
  // c[1..8]: the integer digits, ".", the fraction digits; then the first
  // zeros - 1 bytes blanked and the sign before the first digit.
  __m512i text = _mm512_or_si512(
      _mm512_and_si512(_mm512_srli_epi64(digits, 8), All(packed::FirstBytes(int_places - 1))),
      _mm512_or_si512(All(std::uint64_t{'.'} << (8 * (int_places - 1))),
                      _mm512_andnot_si512(All(packed::FirstBytes(int_places)), digits)));
  const __m512i blanked = _mm512_sub_epi64(
      _mm512_sllv_epi64(All(1), _mm512_slli_epi64(_mm512_sub_epi64(zeros, All(1)), 3)), All(1));
  text = Select(blanked, All(packed::kBlanks), text);
  const __m512i sign_at = _mm512_slli_epi64(_mm512_sub_epi64(zeros, All(2)), 3);
  text = _mm512_mask_mov_epi64(
      text, negative,
      Select(_mm512_sllv_epi64(All(0xFF), sign_at), _mm512_sllv_epi64(All('-'), sign_at), text));
  // Asterisks where the text does not fit, and for an infinity.
  text = _mm512_mask_mov_epi64(text, static_cast<__mmask8>((common & ~fits) | infinity),
                               All(packed::kStars));

  // The last seven bytes of each lane, side by side.
  alignas(64) static constexpr unsigned char kLastSeven[64] = {
      1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
      22, 23, 25, 26, 27, 28, 29, 30, 31, 33, 34, 35, 36, 37, 38, 39, 41, 42, 43,
      44, 45, 46, 47, 49, 50, 51, 52, 53, 54, 55, 57, 58, 59, 60, 61, 62, 63};
  _mm512_mask_storeu_epi8(out, kFields,
                          _mm512_permutexvar_epi8(_mm512_load_si512(kLastSeven), text));
  return static_cast<unsigned>(static_cast<__mmask8>(~(common | infinity)));
}
#endif  // MORV_X86_VECTORS

}  // namespace records
