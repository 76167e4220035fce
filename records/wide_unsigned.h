// A 128-bit unsigned integer for the exact arithmetic of the field conversion
// (a 64 x 64-bit product rounded to 53 bits) and of the field editing (the
// integer part of a binary32, below 2^128, split into 19-digit chunks).
//
// WideUnsigned is the compiler's unsigned __int128 where it has one (x86-64),
// so that the code there is what the compiler makes of the built-in type.
// Elsewhere (the 32-bit builds) it is TwoWordUnsigned: two 64-bit words with
// just the operations those files use, wrapping modulo 2^128 like the
// built-in type. The i686 build runs the field code on it, and
// wide_unsigned_test.cc tests it against the built-in type on every build
// that has one.
#pragma once

#include <compare>
#include <cstdint>

namespace records {

class TwoWordUnsigned {
 public:
  constexpr TwoWordUnsigned() = default;
  // Implicit, as an integer widens to unsigned __int128.
  constexpr TwoWordUnsigned(std::uint64_t low) : low_(low) {}  // NOLINT: widening, like an integer
  constexpr TwoWordUnsigned(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  constexpr std::uint64_t High() const { return high_; }
  constexpr std::uint64_t Low() const { return low_; }
  // The low 64 bits, like the cast of unsigned __int128.
  constexpr explicit operator std::uint64_t() const { return low_; }

  // The whole product a x b.
  static constexpr TwoWordUnsigned Product(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kHalf = 0xFFFFFFFF;
    const std::uint64_t a_low = a & kHalf;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & kHalf;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    // Bits 32..95 of the product, below 3 x 2^32 before the carries out.
    const std::uint64_t middle = (low_low >> 32) + (low_high & kHalf) + (high_low & kHalf);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
            (middle << 32) | (low_low & kHalf)};
  }

  friend constexpr TwoWordUnsigned operator+(TwoWordUnsigned x, TwoWordUnsigned y) {
    const std::uint64_t low = x.low_ + y.low_;
    return {x.high_ + y.high_ + std::uint64_t{low < x.low_}, low};
  }
  friend constexpr TwoWordUnsigned operator-(TwoWordUnsigned x, TwoWordUnsigned y) {
    return {x.high_ - y.high_ - std::uint64_t{x.low_ < y.low_}, x.low_ - y.low_};
  }
  // x x y modulo 2^128.
  friend constexpr TwoWordUnsigned operator*(TwoWordUnsigned x, std::uint64_t y) {
    const TwoWordUnsigned low = Product(x.low_, y);
    return {low.high_ + x.high_ * y, low.low_};
  }
  // x / y for y != 0.
  friend constexpr TwoWordUnsigned operator/(TwoWordUnsigned x, std::uint64_t y) {
    // The high word's quotient, then the remainder and the low word (below
    // y x 2^64) bit by bit: the remainder stays below y, so shifted left it
    // is below 2^65, the 65th bit being `carry`.
    std::uint64_t remainder = x.high_ % y;
    std::uint64_t quotient = 0;
    for (int i = 63; i >= 0; --i) {
      const bool carry = (remainder >> 63) != 0;
      remainder = (remainder << 1) | ((x.low_ >> i) & 1);
      quotient <<= 1;
      if (carry || remainder >= y) {
        remainder -= y;
        quotient |= 1;
      }
    }
    return {x.high_ / y, quotient};
  }
  friend constexpr TwoWordUnsigned operator&(TwoWordUnsigned x, TwoWordUnsigned y) {
    return {x.high_ & y.high_, x.low_ & y.low_};
  }
  // Shifts by 0 to 127 bits.
  friend constexpr TwoWordUnsigned operator<<(TwoWordUnsigned x, int n) {
    if (n == 0) return x;
    if (n >= 64) return {x.low_ << (n - 64), 0};
    return {(x.high_ << n) | (x.low_ >> (64 - n)), x.low_ << n};
  }
  friend constexpr TwoWordUnsigned operator>>(TwoWordUnsigned x, int n) {
    if (n == 0) return x;
    if (n >= 64) return {0, x.high_ >> (n - 64)};
    return {x.high_ >> n, (x.low_ >> n) | (x.high_ << (64 - n))};
  }

  // The high word is compared first: the order of the numbers.
  friend constexpr bool operator==(const TwoWordUnsigned&, const TwoWordUnsigned&) = default;
  friend constexpr std::strong_ordering operator<=>(const TwoWordUnsigned&,
                                                    const TwoWordUnsigned&) = default;

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

#if defined(__SIZEOF_INT128__)
using WideUnsigned = unsigned __int128;
#else
using WideUnsigned = TwoWordUnsigned;
#endif

}  // namespace records
