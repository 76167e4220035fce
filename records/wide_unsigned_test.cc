// TwoWordUnsigned, the two 64-bit words that stand in for unsigned __int128
// where the compiler has no 128-bit type: as the field conversion uses it (the
// exact product of q and P(k), its rounding to 53 bits) and as the field
// editing does (the fraction's limbs times ten, the integer part m x 2^e and
// its split into chunks below 10^19), and against the built-in type where
// there is one.
#include "records/wide_unsigned.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>

namespace records {
namespace {

using WordPair = std::pair<std::uint64_t, std::uint64_t>;

WordPair Words(TwoWordUnsigned x) { return {x.High(), x.Low()}; }

constexpr std::uint64_t kTenToNineteen = 10000000000000000000u;

// ---------------------------------------------------------------------------
// The field conversion's steps.

TEST(TwoWordUnsignedTest, Products) {
  // The largest product of the conversion, (2^64 - 1)(2^53 - 1) < 2^117.
  EXPECT_EQ(Words(TwoWordUnsigned::Product(~std::uint64_t{0}, (std::uint64_t{1} << 53) - 1)),
            WordPair(0x1FFFFFFFFFFFFE, 0xFFE0000000000001));
  // (10^19 - 1)(2^53 - 1), the largest with 19 digits: 117 bits.
  EXPECT_EQ(Words(TwoWordUnsigned::Product(9999999999999999999u, (std::uint64_t{1} << 53) - 1)),
            WordPair(0x1158E460913CFF, 0x7518DCFB76180001));
  EXPECT_EQ(Words(TwoWordUnsigned::Product(~std::uint64_t{0}, ~std::uint64_t{0})),
            WordPair(0xFFFFFFFFFFFFFFFE, 0x1));
  EXPECT_EQ(Words(TwoWordUnsigned::Product(0x123456789ABCDEF0, 0x1FEDCBA9876543)),
            WordPair(0x2453F683723A5, 0x2EC977B303F308D0));
  EXPECT_EQ(Words(TwoWordUnsigned::Product(0, ~std::uint64_t{0})), WordPair(0, 0));
  EXPECT_EQ(Words(TwoWordUnsigned::Product(std::uint64_t{1} << 32, std::uint64_t{1} << 32)),
            WordPair(1, 0));
  // As the conversion writes it: the widened q times the 53-bit mantissa.
  EXPECT_EQ(Words(TwoWordUnsigned(0x123456789ABCDEF0) * 0x1FEDCBA9876543),
            WordPair(0x2453F683723A5, 0x2EC977B303F308D0));
}

TEST(TwoWordUnsignedTest, Shifts) {
  const TwoWordUnsigned x(0xFEDCBA9876543210, 0x0123456789ABCDEF);
  const struct {
    int n;
    WordPair right;  // x >> n
    WordPair left;   // x << n
  } cases[] = {
      {0, Words(x), Words(x)},
      {1, {0x7F6E5D4C3B2A1908, 0x0091A2B3C4D5E6F7}, {0xFDB97530ECA86420, 0x02468ACF13579BDE}},
      {13, {0x7F6E5D4C3B2A1, 0x9080091A2B3C4D5E}, {0x97530ECA86420024, 0x68ACF13579BDE000}},
      {63, {0x1, 0xFDB97530ECA86420}, {0x0091A2B3C4D5E6F7, 0x8000000000000000}},
      {64, {0, 0xFEDCBA9876543210}, {0x0123456789ABCDEF, 0}},
      {65, {0, 0x7F6E5D4C3B2A1908}, {0x02468ACF13579BDE, 0}},
      {100, {0, 0xFEDCBA9}, {0x9ABCDEF000000000, 0}},
      {127, {0, 1}, {0x8000000000000000, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Words(x >> c.n), c.right) << c.n;
    EXPECT_EQ(Words(x << c.n), c.left) << c.n;
  }
  for (int n = 0; n < 128; ++n) {
    const TwoWordUnsigned one = TwoWordUnsigned(1) << n;
    EXPECT_EQ(Words(one), n < 64 ? WordPair(0, std::uint64_t{1} << n)
                                 : WordPair(std::uint64_t{1} << (n - 64), 0))
        << n;
    EXPECT_EQ(Words(one >> n), WordPair(0, 1)) << n;
    // The bits below n, as the conversion masks the rest of its product.
    EXPECT_EQ(Words(x & (one - 1)),
              n < 64 ? WordPair(0, x.Low() & ((std::uint64_t{1} << n) - 1))
                     : WordPair(x.High() & ((std::uint64_t{1} << (n - 64)) - 1), x.Low()))
        << n;
  }
#ifdef __SIZEOF_INT128__
  const unsigned __int128 builtin = (static_cast<unsigned __int128>(x.High()) << 64) | x.Low();
  for (int n = 0; n < 128; ++n) {
    const unsigned __int128 left = builtin << n;
    const unsigned __int128 right = builtin >> n;
    EXPECT_EQ(Words(x << n),
              WordPair(static_cast<std::uint64_t>(left >> 64), static_cast<std::uint64_t>(left)))
        << n;
    EXPECT_EQ(Words(x >> n),
              WordPair(static_cast<std::uint64_t>(right >> 64), static_cast<std::uint64_t>(right)))
        << n;
  }
#endif
}

TEST(TwoWordUnsignedTest, RoundingOfTheLargestProduct) {
  // The steps of the exact product for q = 2^64 - 1 and a mantissa of
  // 2^53 - 1: 117 bits, a shift of 64, the rest above the half.
  const TwoWordUnsigned product =
      TwoWordUnsigned(~std::uint64_t{0}) * ((std::uint64_t{1} << 53) - 1);
  const int shift = 64;
  EXPECT_EQ(static_cast<std::uint64_t>(product >> shift), 0x1FFFFFFFFFFFFEu);
  const TwoWordUnsigned rest = product & ((TwoWordUnsigned(1) << shift) - 1);
  const TwoWordUnsigned half = TwoWordUnsigned(1) << (shift - 1);
  EXPECT_EQ(Words(rest), WordPair(0, 0xFFE0000000000001));
  EXPECT_EQ(Words(half), WordPair(0, 0x8000000000000000));
  EXPECT_TRUE(rest > half);
  EXPECT_FALSE(rest == half);
  // The order is the numbers' order: the high word first.
  EXPECT_TRUE(TwoWordUnsigned(1, 0) > TwoWordUnsigned(0, ~std::uint64_t{0}));
  EXPECT_TRUE(TwoWordUnsigned(0, 5) < TwoWordUnsigned(0, 6));
  EXPECT_TRUE(TwoWordUnsigned(7, 5) < TwoWordUnsigned(8, 0));
  EXPECT_TRUE(TwoWordUnsigned(7, 5) == TwoWordUnsigned(7, 5));
  EXPECT_FALSE(TwoWordUnsigned(7, 5) == TwoWordUnsigned(5, 7));
  EXPECT_TRUE(TwoWordUnsigned(1, 0) != 0);
}

// ---------------------------------------------------------------------------
// The field editing's steps.

TEST(TwoWordUnsignedTest, TimesTenPlusCarry) {
  constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
  EXPECT_EQ(Words(TwoWordUnsigned(kAllOnes) * 10 + TwoWordUnsigned(9)), WordPair(9, kAllOnes));
  EXPECT_EQ(Words(TwoWordUnsigned(kAllOnes) * 10 + TwoWordUnsigned(10)), WordPair(10, 0));
  // (2^64 - 1) / 10 x 10 is 2^64 - 6: adding 7 carries into the high word.
  EXPECT_EQ(Words(TwoWordUnsigned(0x1999999999999999) * 10 + TwoWordUnsigned(7)), WordPair(1, 1));
  // Three limbs times ten, twice, as the fraction multiplies them.
  std::uint64_t limbs[3] = {kAllOnes, kAllOnes, 0x3};  // 2^130 - 1
  for (int step = 0; step < 2; ++step) {
    TwoWordUnsigned carry = 0;
    for (std::uint64_t& limb : limbs) {
      const TwoWordUnsigned t = TwoWordUnsigned(limb) * 10 + carry;
      limb = static_cast<std::uint64_t>(t);
      carry = t >> 64;
    }
    EXPECT_EQ(Words(carry), WordPair(0, 0));
  }
  // (2^130 - 1) x 100 = 100 x 2^130 - 100.
  EXPECT_EQ(limbs[0], 0xFFFFFFFFFFFFFF9Cu);
  EXPECT_EQ(limbs[1], kAllOnes);
  EXPECT_EQ(limbs[2], 0x18Fu);
}

TEST(TwoWordUnsignedTest, IntegerPartShifts) {
  // m x 2^e for the largest significand, e up to 104 (the largest float).
  const TwoWordUnsigned m(0xFFFFFF);
  const struct {
    int e;
    WordPair shifted;  // m << e
  } cases[] = {
      {0, {0, 0xFFFFFF}},
      {1, {0, 0x1FFFFFE}},
      {40, {0, 0xFFFFFF0000000000}},
      {41, {0x1, 0xFFFFFE0000000000}},
      {63, {0x7FFFFF, 0x8000000000000000}},
      {64, {0xFFFFFF, 0}},
      {65, {0x1FFFFFE, 0}},
      {104, {0xFFFFFF0000000000, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Words(m << c.e), c.shifted) << c.e;
  for (int e = 1; e < 64; ++e) {
    EXPECT_EQ(Words(TwoWordUnsigned(0x800001) << e),
              WordPair(std::uint64_t{0x800001} >> (64 - e), std::uint64_t{0x800001} << e))
        << e;
  }
}

TEST(TwoWordUnsignedTest, ChunksOfNineteenDigits) {
  struct Case {
    WordPair value;
    WordPair quotient;
    std::uint64_t remainder;
  };
  const Case cases[] = {
      // The largest float, (2^24 - 1) x 2^104.
      {{0xFFFFFF0000000000, 0}, {0x1, 0xD83C93233095C7DD}, 1704183484516925440u},
      {{1, 0}, {0, 1}, 8446744073709551616u},       // 2^64
      {{1, 0x3039}, {0, 1}, 8446744073709563961u},  // 2^64 + 12345
      {{0, kTenToNineteen}, {0, 1}, 0},             // 10^19
      {{0, kTenToNineteen - 1}, {0, 0}, kTenToNineteen - 1},
      // 10^38 + 10^19 - 1.
      {{0x4B3B4CA85A86C47A, 0x9451454489E7FFFF}, {0, kTenToNineteen}, kTenToNineteen - 1},
      // 10^19 x 2^64 - 1: a quotient of 2^64 - 1, every step with a carry.
      {{kTenToNineteen - 1, ~std::uint64_t{0}}, {0, ~std::uint64_t{0}}, kTenToNineteen - 1},
      // 2^128 - 1.
      {{~std::uint64_t{0}, ~std::uint64_t{0}}, {0x1, 0xD83C94FB6D2AC34A}, 3374607431768211455u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.value.first << " " << c.value.second);
    const TwoWordUnsigned value(c.value.first, c.value.second);
    const TwoWordUnsigned q = value / kTenToNineteen;
    EXPECT_EQ(Words(q), c.quotient);
    // The remainder as the editing takes it.
    EXPECT_EQ(static_cast<std::uint64_t>(value - q * kTenToNineteen), c.remainder);
    EXPECT_EQ(Words(q * kTenToNineteen + TwoWordUnsigned(c.remainder)), c.value);
    EXPECT_EQ(value >= kTenToNineteen, c.value.first != 0 || c.value.second >= kTenToNineteen);
  }
}

#ifdef __SIZEOF_INT128__
// Seeded values against the compiler's own 128-bit type.
TEST(TwoWordUnsignedTest, AgreesWithTheBuiltInType) {
  using Builtin = unsigned __int128;
  const auto words = [](Builtin x) {
    return WordPair(static_cast<std::uint64_t>(x >> 64), static_cast<std::uint64_t>(x));
  };
  std::mt19937_64 rng(0x128);
  for (int i = 0; i < 20000; ++i) {
    // Words of every size: shifted right by up to 63 bits.
    const std::uint64_t a_high = rng() >> (rng() % 64);
    const std::uint64_t a_low = rng() >> (rng() % 64);
    const std::uint64_t b_high = rng() >> (rng() % 64);
    const std::uint64_t b_low = rng() >> (rng() % 64);
    const std::uint64_t divisor = i % 4 == 0 ? kTenToNineteen : (rng() >> (rng() % 64)) | 1;
    const TwoWordUnsigned a(a_high, a_low);
    const TwoWordUnsigned b(b_high, b_low);
    const Builtin x = (static_cast<Builtin>(a_high) << 64) | a_low;
    const Builtin y = (static_cast<Builtin>(b_high) << 64) | b_low;
    SCOPED_TRACE(testing::Message() << std::hex << a_high << " " << a_low << " " << b_high << " "
                                    << b_low << " " << divisor);
    EXPECT_EQ(Words(TwoWordUnsigned::Product(a_low, b_low)),
              words(static_cast<Builtin>(a_low) * b_low));
    EXPECT_EQ(Words(a * b_low), words(x * b_low));
    EXPECT_EQ(Words(a + b), words(x + y));
    EXPECT_EQ(Words(a - b), words(x - y));
    EXPECT_EQ(Words(a & b), words(x & y));
    EXPECT_EQ(Words(a / divisor), words(x / divisor));
    const int n = static_cast<int>(rng() % 128);
    EXPECT_EQ(Words(a << n), words(x << n));
    EXPECT_EQ(Words(a >> n), words(x >> n));
    EXPECT_EQ(a < b, x < y);
    EXPECT_EQ(a == b, x == y);
    EXPECT_EQ(a >= divisor, x >= divisor);
  }
}
#endif

}  // namespace
}  // namespace records
