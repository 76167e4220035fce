// Eight F7.1 or F7.0 fields at once: byte for byte what EditReal writes, for
// the values it takes and through the walk for any value.
#include "records/fields_at_once.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "records/field_editing.h"
#include "records/item.h"
#include "records/laid_out_write.h"
#include "records/layout.h"
#include "records/record_writer.h"
#include "tests/fake_os.h"
#include "tests/test_support.h"

namespace records {
namespace {

using testing_support::FromBits;

// The fields of `items` one by one, as EditField does: an integer item is
// converted.
std::string OneByOne(const std::vector<Item>& items, unsigned decimals) {
  std::string text(7 * items.size(), '?');
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float value =
        items[i].kind == Item::Kind::kReal ? items[i].real : static_cast<float>(items[i].integer);
    EditReal(value, 7, decimals, text.data() + 7 * i);
  }
  return text;
}

// Values at the edges of the common case and of the fields.
std::vector<Item> EdgeItems() {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<Item> items;
  for (float v : {0.0f,
                  -0.0f,
                  0.04f,
                  -0.04f,
                  0.05f,
                  -0.05f,
                  0.25f,
                  0.35f,
                  2.5f,
                  -2.5f,
                  99999.94f,
                  99999.95f,
                  999999.4f,
                  999999.5f,
                  -9999.95f,
                  -99999.4f,
                  -99999.5f,
                  0x1p-40f,
                  0x1.fffffep-41f,
                  0x1p23f,
                  0x1.fffffep22f,
                  1e8f,
                  1.5e-39f,
                  -5e-39f,
                  inf,
                  -inf,
                  std::numeric_limits<float>::quiet_NaN(),
                  611.2f,
                  -611.2f}) {
    items.push_back(Item::Real(v));
  }
  for (std::int32_t v : {0, -7, 123456, 1234567}) items.push_back(Item::Integer(v));
  while (items.size() % 8 != 0) items.push_back(Item::Real(1.0f));
  return items;
}

#if MORV_X86_VECTORS
// The fields that EditEightF7 edits of `items` (a multiple of eight) that
// differ from EditReal's; the first ten are reported.
long DifferingFields(const std::vector<Item>& items, unsigned decimals) {
  const std::string expected = OneByOne(items, decimals);
  long differ = 0;
  for (std::size_t at = 0; at < items.size(); at += 8) {
    char out[56];
    const unsigned left = EditEightF7(&items[at], decimals, out);
    for (std::size_t i = 0; i < 8; ++i) {
      if ((left >> i & 1) != 0) continue;
      if (std::memcmp(out + 7 * i, expected.data() + 7 * (at + i), 7) != 0 && ++differ <= 10) {
        ADD_FAILURE() << "F7." << decimals << " of " << std::hexfloat << items[at + i].real
                      << ": \"" << std::string(out + 7 * i, 7) << "\", not \""
                      << expected.substr(7 * (at + i), 7) << "\"";
      }
    }
  }
  return differ;
}

TEST(FieldsAtOnceTest, EightFieldsAreWhatEditRealWrites) {
  if (!CanEditEightAtOnce()) GTEST_SKIP() << "no AVX-512 with VBMI here";
  // Every 9,973rd binary32 (of each sign, every exponent) and the edges.
  std::vector<Item> items = EdgeItems();
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 9973) {
    items.push_back(Item::Real(FromBits(static_cast<std::uint32_t>(bits))));
  }
  items.resize(items.size() / 8 * 8);
  for (unsigned decimals : {0u, 1u}) EXPECT_EQ(DifferingFields(items, decimals), 0) << decimals;
}

#ifdef MORV_LONG_SWEEPS
// Every one of the 2^32 binary32 values, F7.1 and F7.0, a slice at a time.
TEST(FieldsAtOnceLongSweep, EveryBinary32IsWhatEditRealWrites) {
  if (!CanEditEightAtOnce()) GTEST_SKIP() << "no AVX-512 with VBMI here";
  constexpr std::uint64_t kSlice = std::uint64_t{1} << 22;
  std::vector<Item> items(kSlice);
  long differ[2] = {0, 0};
  for (std::uint64_t first = 0; first < (std::uint64_t{1} << 32); first += kSlice) {
    for (std::uint64_t i = 0; i < kSlice; ++i) {
      items[i] = Item::Real(FromBits(static_cast<std::uint32_t>(first + i)));
    }
    for (unsigned decimals : {0u, 1u}) differ[decimals] += DifferingFields(items, decimals);
  }
  EXPECT_EQ(differ[0], 0);
  EXPECT_EQ(differ[1], 0);
}
#endif

TEST(FieldsAtOnceTest, OnlyTheCommonCaseAndInfinitiesAreDone) {
  if (!CanEditEightAtOnce()) GTEST_SKIP() << "no AVX-512 with VBMI here";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Item items[8] = {Item::Real(611.2f), Item::Real(0.0f), Item::Real(nan),
                         Item::Real(inf),    Item::Real(-inf), Item::Real(1e-39f),
                         Item::Integer(5),   Item::Real(1e9f)};
  char out[56];
  // Done: 611.2, the two infinities (asterisks). Left: zero, NaN, the
  // subnormal, the integer item and 1e9 (ten digits).
  EXPECT_EQ(EditEightF7(items, 1, out), 0b11100110u);
  EXPECT_EQ(std::string(out, 7), "  611.2");
  EXPECT_EQ(std::string(out + 21, 14), "**************");
}

#endif  // MORV_X86_VECTORS

TEST(FieldsAtOnceTest, EightInfinitiesAreAsterisks) {
  // A row past the pressures' range: every field asterisks, by either sign,
  // and nothing beyond the 56 bytes.
  const float inf = std::numeric_limits<float>::infinity();
#if MORV_X86_VECTORS
  if (CanEditEightAtOnce()) {
    Item items[8];
    for (std::size_t i = 0; i < 8; ++i) items[i] = Item::Real(i % 3 == 1 ? -inf : inf);
    std::string out(64, '#');
    EXPECT_EQ(EditEightF7(items, 1, out.data()), 0u);
    EXPECT_EQ(out, std::string(56, '*') + std::string(8, '#'));
  }
#endif
  // Through the walk, whichever way the processor edits.
  const CodedLayout row = Encode({F(7, 0).Times(10)});
  const std::vector<Item> items(10, Item::Real(inf));
  testing_support::FakeOs os;
  DeviceLine line;
  RecordBuffer buffer;
  RecordWriter writer(os, testing_support::kStdout, CarriageControl::kList, line, buffer);
  ASSERT_FALSE(LaidOutWrite(writer, row, items));
  ASSERT_EQ(os.writes(testing_support::kStdout).size(), 1u);
  EXPECT_EQ(os.writes(testing_support::kStdout)[0], std::string(70, '*') + "\r\n");
}

TEST(FieldsAtOnceTest, TheWalkGivesTheFieldsOfEveryItem) {
  // Rows of ten F7.1 and of ten F7.0 fields, a second row of six: eight at
  // once where the processor allows, the rest and the undone one by one.
  const CodedLayout tenths = Encode({F(7, 1).Times(10), Slash(), F(7, 1).Times(6)});
  const CodedLayout units = Encode({F(7, 0).Times(10), Slash(), F(7, 0).Times(6)});
  // The edge values from the first, and from the first infinity on.
  const std::vector<Item> edges = EdgeItems();
  ASSERT_TRUE(std::isinf(edges[24].real));
  for (std::ptrdiff_t first : {0, 24}) {
    const std::vector<Item> items(edges.begin() + first, edges.begin() + first + 16);
    for (const auto& [layout, decimals] : {std::pair{&tenths, 1u}, std::pair{&units, 0u}}) {
      testing_support::FakeOs os;
      DeviceLine line;
      RecordBuffer buffer;
      RecordWriter writer(os, testing_support::kStdout, CarriageControl::kList, line, buffer);
      ASSERT_FALSE(LaidOutWrite(writer, *layout, items));
      const std::string expected = OneByOne(items, decimals);
      ASSERT_EQ(os.writes(testing_support::kStdout).size(), 2u);
      EXPECT_EQ(os.writes(testing_support::kStdout)[0], expected.substr(0, 70) + "\r\n")
          << "from item " << first;
      EXPECT_EQ(os.writes(testing_support::kStdout)[1], expected.substr(70) + "\r\n")
          << "from item " << first;
    }
  }
}

}  // namespace
}  // namespace records
