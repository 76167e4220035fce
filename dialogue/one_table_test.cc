#include "dialogue/one_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/test_support.h"

namespace dialogue {
namespace {

using testing_support::Bits;

// The values are read as the dialogue reads its answers, each whole.
TEST(CheckTableOptionsTest, ValuesAsTheDialogueReadsThem) {
  const struct {
    const char* tmin;
    const char* tmax;
    const char* pitch;
    float want_tmin, want_tmax;
    std::int32_t pitch_number;
  } cases[] = {
      {"0", "100", "1", 0.0f, 100.0f, 2},
      {"-10.5", "120", "0.1", -10.5f, 120.0f, 1},
      {"1.5-1", "1E2", "10", 0.15f, 100.0f, 3},        // the field's exponent forms
      {"1 000", " 2000", "1.0", 1000.0f, 2000.0f, 2},  // blanks count for nothing
      {"-214748364", "2147483520", "10.0", -214748364.0f, 2147483520.0f, 3},
  };
  for (const auto& c : cases) {
    const auto checked = CheckTableOptions({c.tmin, c.tmax, c.pitch, true, false});
    ASSERT_TRUE(std::holds_alternative<TableRequest>(checked)) << std::get<std::string>(checked);
    const TableRequest& request = std::get<TableRequest>(checked);
    EXPECT_EQ(Bits(request.tmin), Bits(c.want_tmin)) << c.tmin;
    EXPECT_EQ(Bits(request.tmax), Bits(c.want_tmax)) << c.tmax;
    EXPECT_EQ(request.pitch_number, c.pitch_number) << c.pitch;
    EXPECT_TRUE(request.print);
    EXPECT_FALSE(request.csv);
  }
}

TEST(CheckTableOptionsTest, MistakesAreNamedNotCut) {
  const std::string no_temperature =
      " is no temperature: a number of at most 10 characters, from -2147483648 to below "
      "2147483648";
  const struct {
    const char* tmin;
    const char* tmax;
    const char* pitch;
    std::string what;
  } cases[] = {
      // The dialogue would cut these to 10 bytes (1234567890, -214748364).
      {"12345678901", "2e9", "1", "--tmin \"12345678901\"" + no_temperature},
      {"-2147483648", "0", "1", "--tmin \"-2147483648\"" + no_temperature},
      {"0", "        100", "1", "--tmax \"        100\"" + no_temperature},
      // Not a number as the field reads one; nothing left over is dropped.
      {"12abc", "20", "1", "--tmin \"12abc\"" + no_temperature},
      {"0", "1,5", "1", "--tmax \"1,5\"" + no_temperature},
      {"", "20", "1", "--tmin \"\"" + no_temperature},
      {"0", "NaN", "1", "--tmax \"NaN\"" + no_temperature},  // no usable bound
      {"0", "3e9", "1", "--tmax \"3e9\"" + no_temperature},  // its whole degrees overflow
      {"100", "0", "1", "--tmin \"100\" is not below --tmax \"0\""},
      {"5", "5.0", "1", "--tmin \"5\" is not below --tmax \"5.0\""},
      {"0", "1", "2", "--pitch \"2\" is no pitch: 0.1, 1 or 10"},  // the dialogue's menu number
      {"0", "1", ".1", "--pitch \".1\" is no pitch: 0.1, 1 or 10"},
      {"0", "1", "", "--pitch \"\" is no pitch: 0.1, 1 or 10"},
      {"0", "1", "0", "--pitch \"0\" is no pitch: 0.1, 1 or 10"},  // only a whole pitch drops ".0"
      {"0", "1", "1.00", "--pitch \"1.00\" is no pitch: 0.1, 1 or 10"},
  };
  for (const auto& c : cases) {
    const auto checked = CheckTableOptions({c.tmin, c.tmax, c.pitch, false, false});
    ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << c.what;
    EXPECT_EQ(std::get<std::string>(checked), runtime::MistakeLine(c.what));
  }
}

}  // namespace
}  // namespace dialogue
