/*
 * Tests WriteEvery against a scripted system. Each case lists what successive calls take or fail
 * with, then checks the result, the bytes handed over and the number of calls made.
 */
#include "platform/write_every.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Distinct numbers, so a result shows whether it came from the stall or from a call's own error.
constexpr int kStalled = 1001;
constexpr int kBrokenPipe = 1002;

// A system whose calls take the scripted numbers of units, or fail.
struct ScriptedSystem {
  std::vector<WriteStep> steps;
  std::string written;
  std::size_t calls = 0;

  int Write(const std::string& record) {
    return WriteEvery(record.data(), record.size(), kStalled,
                      [this](const char* data, std::size_t size) {
                        if (calls >= steps.size()) return WriteStep{0, 0};  // a system that stalls
                        WriteStep step = steps[calls++];
                        // Clamped to what is offered, so a scripted step larger than the rest of
                        // the record never records bytes past its end.
                        if (step.taken > size) step.taken = size;
                        written.append(data, step.taken);
                        return step;
                      });
  }
};

// In the last case the third step is never used: the stall after 4 units ends the write, leaving
// calls at 2 and written at "0123".
TEST(WriteEveryTest, TheSystemTakesTheRecordInOneOrMoreCallsOrFails) {
  const struct {
    const char* what;
    std::vector<WriteStep> steps;
    int result;
    std::string written;
    std::size_t calls;
  } cases[] = {
      {"all at once", {{10, 0}}, 0, "0123456789", 1},
      {"in parts", {{4, 0}, {3, 0}, {3, 0}}, 0, "0123456789", 3},
      {"a part, then an error", {{4, 0}, {0, kBrokenPipe}}, kBrokenPipe, "0123", 2},
      {"nothing and no error", {{0, 0}}, kStalled, "", 1},
      {"a part, then nothing", {{4, 0}, {0, 0}, {6, 0}}, kStalled, "0123", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedSystem system;
    system.steps = c.steps;
    EXPECT_EQ(system.Write("0123456789"), c.result);
    EXPECT_EQ(system.written, c.written);
    EXPECT_EQ(system.calls, c.calls);
  }
}

// WriteEvery tests the size before any call, so nothing is called and 0 is returned.
TEST(WriteEveryTest, AnEmptyRecordCallsNothing) {
  ScriptedSystem system;
  EXPECT_EQ(system.Write(""), 0);
  EXPECT_EQ(system.calls, 0u);
}

}  // namespace
}  // namespace platform
