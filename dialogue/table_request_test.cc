/*
 * Checks JobTitle against fixed titles: bounds truncated toward zero, each pitch number's label,
 * and the widest bounds that BoundIsUsable accepts.
 */
#include "dialogue/table_request.h"

#include <gtest/gtest.h>

namespace dialogue {
namespace {

// The bounds as the table takes them: truncated toward zero.
TEST(JobTitleTest, TheBoundsInWholeDegreesAndThePitch) {
  // -0.5 and 0.9 both truncate to 0, and an int zero prints with no sign, so the title reads "0 to
  // 0".
  const struct {
    float tmin, tmax;
    std::int32_t pitch_number;
    const char* title;
  } cases[] = {
      {0.0f, 100.0f, 2, "morvandelquistor 0 to 100 deg C, pitch 1.0"},
      {-10.5f, 50.3f, 1, "morvandelquistor -10 to 50 deg C, pitch 0.1"},
      {-0.5f, 0.9f, 3, "morvandelquistor 0 to 0 deg C, pitch 10.0"},
      {-2147483648.0f, 2147483520.0f, 1,
       "morvandelquistor -2147483648 to 2147483520 deg C, pitch 0.1"},
  };
  // Every case asks for the printer, the output whose job carries this title.
  for (const auto& c : cases) {
    EXPECT_EQ(
        JobTitle({c.tmin, c.tmax, table::PitchOf(c.pitch_number), TableRequest::Output::kPrinter}),
        c.title);
  }
}

}  // namespace
}  // namespace dialogue
