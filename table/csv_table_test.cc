// The CSV of a table: each value the shortest decimal that reads back to its
// binary32, the spreadsheets' values for NaN and infinities, the lines and
// their blocks.
#include "table/csv_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "table/table_generator.h"
#include "tests/test_support.h"

namespace table {
namespace {

using testing_support::Bits;
using testing_support::FromBits;

std::string Csv(float value) {
  char out[kCsvValueMax];
  return std::string(out, CsvValue(value, out));
}

TEST(CsvValueTest, ShortestDecimalsAndTheSpreadsheetsValues) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {611.2127f, "611.2127"},
      {-10.5f, "-10.5"},
      {0.1f, "0.1"},          // not 0.100000001
      {1000000.0f, "1e+06"},  // shorter than 1000000
      {0.0f, "0"},
      {-0.0f, "-0"},
      {FromBits(0x00000001), "1e-45"},  // the least subnormal
      {-std::numeric_limits<float>::min(), "-1.1754944e-38"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::infinity(), "#NUM!"},
      {-std::numeric_limits<float>::infinity(), "#NUM!"},
      {std::numeric_limits<float>::quiet_NaN(), "#N/A"},
      {FromBits(0x7FBFFFFF), "#N/A"},  // the answer field's NaN
  };
  for (const auto& c : cases) EXPECT_EQ(Csv(c.value), c.text) << Bits(c.value);
}

// Every finite value reads back to its own bits: a seeded sample of all of
// them, and the neighbours of the powers of ten where decimals are closest.
TEST(CsvValueTest, ReadsBackToTheSameBinary32) {
  std::vector<float> values;
  std::mt19937 random(20261214);
  for (int i = 0; i < 200000; ++i) values.push_back(FromBits(static_cast<std::uint32_t>(random())));
  for (float p = 1e-38f; p < 1e38f; p *= 10.0f) {
    values.insert(values.end(), {std::nextafter(p, 0.0f), p,
                                 std::nextafter(p, std::numeric_limits<float>::infinity())});
  }
  for (float value : values) {
    if (!std::isfinite(value)) continue;
    const std::string text = Csv(value);
    ASSERT_LE(text.size(), kCsvValueMax);
    float back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(error, std::errc()) << text;
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_EQ(Bits(back), Bits(value)) << text;
  }
}

class Blocks final : public LineSink {
 public:
  void WriteLines(std::string_view lines) override { blocks.emplace_back(lines); }
  std::vector<std::string> blocks;
};

class Values final : public ValueSink {
 public:
  void Row(std::span<const float> celsius, std::span<const float> pascals) override {
    for (std::size_t i = 0; i < celsius.size(); ++i) {
      lines += Csv(celsius[i]) + "," + Csv(pascals[i]) + "\r\n";
    }
  }
  std::string lines;
};

// The header, then a line for each column of each row, in blocks of whole
// lines of about 4 KiB.
TEST(CsvTableTest, HeaderThenEveryColumnOfEveryRow) {
  const std::tuple<float, float, std::int32_t> tables[] = {
      {-10.5f, 120.0f, 1}, {0.0f, 199.0f, 2}, {-40.0f, 2000.0f, 3}};
  for (const auto& [tmin, tmax, pitch] : tables) {
    SCOPED_TRACE(::testing::Message() << tmin << " to " << tmax << ", pitch " << pitch);
    Blocks csv;
    CsvTable(csv, tmin, tmax, pitch);
    Values values;
    TableValues(values, tmin, tmax, pitch);
    std::string all;
    for (const std::string& block : csv.blocks) {
      EXPECT_TRUE(block.ends_with("\r\n"));
      EXPECT_LT(block.size(), 4096u + 10 * (2 * kCsvValueMax + 3));
      all += block;
    }
    EXPECT_EQ(all, std::string(kCsvHeader) + values.lines);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1 + 10 * TableRowCount(tmin, tmax, pitch));
  }
}

}  // namespace
}  // namespace table
