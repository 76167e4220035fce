// Short decimal texts built in a 64-bit word: the digits of a number below
// 10^8 all at once, and the text of a field of up to eight bytes, stored
// straight from the register. Used by the field editing for its common cases.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace records::packed {

// A word's first byte sits at its lowest address.
static_assert(std::endian::native == std::endian::little);

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101;
inline constexpr std::uint64_t kBlanks = kEveryByte * ' ';
inline constexpr std::uint64_t kZeros = kEveryByte * '0';
inline constexpr std::uint64_t kStars = kEveryByte * '*';

// Fields up to this width (a word); numbers below this limit (eight digits).
inline constexpr std::size_t kMaxWidth = 8;
inline constexpr std::uint64_t kLimit = 100000000;
inline constexpr unsigned kDigits = 8;

// The common case of the field editing, one by one and eight at once: a
// normal binary32 is m x 2^(biased - kUnitExponentBias), m < 2^24 with its
// leading bit; with the biased exponent in [kCommonLowestExponent,
// kCommonHighestExponent] (a magnitude in [2^-40, 2^23)) the shift
// kUnitExponentBias - biased is 1 to 63.
inline constexpr std::uint32_t kUnitExponentBias = 150;
inline constexpr std::uint32_t kCommonLowestExponent = 87;    // 2^-40
inline constexpr std::uint32_t kCommonHighestExponent = 149;  // 2^22

// Division by a constant as a multiplication: x / divisor is
// x * multiplier >> shift for every x below `limit`. With multiplier =
// ceil(2^shift / divisor) and excess = multiplier * divisor - 2^shift, the
// quotient is exact when (limit - 1) * excess < 2^shift.
struct Reciprocal {
  std::uint64_t divisor;
  std::uint64_t multiplier;
  unsigned shift;
  std::uint64_t limit;

  constexpr bool Exact() const {
    const std::uint64_t power = std::uint64_t{1} << shift;
    return multiplier == (power + divisor - 1) / divisor &&
           (limit - 1) * (multiplier * divisor - power) < power;
  }
};
// The splits of the eight digits: into halves, quarters and single digits.
inline constexpr Reciprocal kByTenThousand = {10000, 109951163, 40, 100000000};
inline constexpr Reciprocal kByHundred = {100, 10486, 20, 10000};
inline constexpr Reciprocal kByTen = {10, 103, 10, 100};
static_assert(kByTenThousand.Exact() && kByHundred.Exact() && kByTen.Exact());

// 10^d for d <= 19, multiplied out where a record is built rather than read
// from a table: each write system call leaves the processor's caches and
// address translations cold, and the record path then pays for every page of
// memory it touches (see the record path in docs/performance.md).
constexpr std::uint64_t PowerOfTen(unsigned d) {
  std::uint64_t p = 1;
  for (; d > 0; --d) p *= 10;
  return p;
}

// round(m x 10^d / 2^s), halves up, for m < 2^24, d <= 9 and 1 <= s <= 63:
// m x 10^d < 2^54, so it is exact in 64 bits.
inline std::uint64_t ScaledAndRounded(std::uint64_t m, unsigned decimals, unsigned shift) {
  assert(m < (std::uint64_t{1} << 24) && decimals <= 9 && shift >= 1 && shift <= 63);
  return (m * PowerOfTen(decimals) + (std::uint64_t{1} << (shift - 1))) >> shift;
}

// The eight decimal digits of n < 10^8, leading zeros included, as the bytes
// of a word in text order (the first digit in the lowest byte), all in
// parallel: the word holds n / 10^4 and n % 10^4 in its two halves, each half
// is split into hundreds and the rest, each quarter into tens and units. The
// quotients are multiplications by scaled reciprocals (kByHundred, kByTen).
inline std::uint64_t Digits(std::uint64_t n) {
  assert(n < kLimit);
  const std::uint64_t halves = (n / 10000) | ((n % 10000) << 32);
  const std::uint64_t hundreds =
      ((halves * kByHundred.multiplier) >> kByHundred.shift) & 0x0000007F0000007F;
  const std::uint64_t quarters = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((quarters * kByTen.multiplier) >> kByTen.shift) & 0x000F000F000F000F;
  const std::uint64_t digits = tens | ((quarters - tens * 10) << 8);
  return digits | kZeros;
}

// The number of leading zero digits of Digits(n), at most `most`.
inline unsigned LeadingZeros(std::uint64_t digits, unsigned most) {
  const std::uint64_t values = digits - kZeros;
  const unsigned zeros =
      values == 0 ? kDigits : static_cast<unsigned>(std::countr_zero(values)) / 8;
  return zeros < most ? zeros : most;
}

// The first `count` bytes of a word set (count <= 8).
inline std::uint64_t FirstBytes(unsigned count) {
  return count >= kDigits ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

// `digits` with its first `count` bytes (count <= 8) turned into blanks.
inline std::uint64_t BlankFirst(std::uint64_t digits, unsigned count) {
  const std::uint64_t mask = FirstBytes(count);
  return (digits & ~mask) | (kBlanks & mask);
}

// `word` with its byte `index` (< 8) replaced by `c`.
inline std::uint64_t WithByte(std::uint64_t word, unsigned index, char c) {
  const unsigned at = 8 * index;
  return (word & ~(std::uint64_t{0xFF} << at)) |
         (std::uint64_t{static_cast<unsigned char>(c)} << at);
}

// Stores the last `width` bytes of `text` (width <= 8) at `out`, straight
// from the register: two overlapping stores, or byte by byte below four.
inline void StoreTail(std::uint64_t text, std::size_t width, char* out) {
  if (width >= 4) {
    const auto head = static_cast<std::uint32_t>(text >> (8 * (8 - width)));
    const auto tail = static_cast<std::uint32_t>(text >> 32);
    std::memcpy(out, &head, 4);
    std::memcpy(out + width - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < width; ++i) {
      out[i] = static_cast<char>(text >> (8 * (8 - width + i)));
    }
  }
}

// `width` asterisks at `out`; a field of up to eight bytes without a call.
inline void Stars(std::size_t width, char* out) {
  if (width <= kMaxWidth) {
    StoreTail(kStars, width, out);
  } else {
    std::memset(out, '*', width);
  }
}

// The Fw.d text of a value whose magnitude rounded to d decimals is n / 10^d
// (n < 10^8, d <= 7, 1 <= w <= 8): ["-"] the integer digits without leading
// zeros, ".", d fraction digits; a "0" before the point when the integer part
// is zero and there is room; right-justified behind blanks, or w asterisks
// when it does not fit. `negative` must be false when n is zero.
// The text is built in a register and stored from it rather than in a buffer
// that is read back (a load that spans several smaller stores waits for them
// to reach the cache). Before blanking it has nine bytes, c[0..8]: the 8 - d
// integer digits of n, ".", the d fraction digits. A field of at most eight
// bytes shows only c[1..8], held in a word as byte k = c[k + 1].
[[gnu::always_inline]] inline void Fixed(bool negative, std::uint64_t n, unsigned decimals,
                                         std::size_t width, char* out) {
  assert(n < kLimit && decimals < kDigits && width >= 1 && width <= kMaxWidth);
  assert(!(negative && n == 0));
  const std::uint64_t digits = Digits(n);
  const unsigned int_places = kDigits - decimals;  // 1..8
  // The text starts at c[zeros]: the leading zeros of the integer part go,
  // all of them when it is zero, but for a "0" before the point when there
  // is room for it.
  unsigned zeros = LeadingZeros(digits, int_places);
  std::size_t length = kDigits + 1 - zeros + (negative ? 1 : 0);
  if (zeros == int_places && length < width) {
    --zeros;
    ++length;
  }
  if (length > width) {
    Stars(width, out);
    return;
  }
  // Here zeros >= 1: the text, at most eight bytes, lies within c[1..8];
  // and zeros >= 2 when a sign goes before it at c[zeros - 1].
  const std::uint64_t integer_digits = (digits >> 8) & FirstBytes(int_places - 1);
  const std::uint64_t point = std::uint64_t{'.'} << (8 * (int_places - 1));
  const std::uint64_t fraction_digits = digits & ~FirstBytes(int_places);
  std::uint64_t text = BlankFirst(integer_digits | point | fraction_digits, zeros - 1);
  if (negative) text = WithByte(text, zeros - 2, '-');
  StoreTail(text, width, out);
}

}  // namespace records::packed
