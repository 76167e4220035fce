/*
 * Tests the start-up decisions of a run on a FakeOs. They check that the console-Unicode setting
 * wins over the terminal test, that the division check is silent on a correct processor, and that
 * the report it would make has the right text and exit status. ThrowingExit turns any exit into a
 * ProcessExit exception, so a test can catch it.
 */
#include "runtime/run_frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "tests/fake_os.h"

namespace runtime {
namespace {

using testing_support::FakeOs;
using testing_support::ProcessExit;
using testing_support::ThrowingExit;

// --- Shift-JIS shown as UTF-8 on the console ---

TEST(ConsoleWantsUnicodeTest, SettingDecides) {
  // SwitchIsTrue decides: 1, yes and T are true, and 0, no and a value that is set but empty are
  // false, which forces Unicode off even on a terminal.
  const std::pair<const char*, bool> cases[] = {
      {"1", true}, {"yes", true}, {"T", true}, {"0", false}, {"no", false}, {"", false},
  };
  for (const auto& [value, expected] : cases) {
    for (bool terminal : {false, true}) {
      SCOPED_TRACE(std::string(value) + (terminal ? " terminal" : " no terminal"));
      FakeOs os;
      os.SetTerminal(testing_support::kStdout, terminal);
      os.SetEnv("QUA_CONSOLE_UTF8", value);
      EXPECT_EQ(ConsoleWantsUnicode(os, ReadRunSettings(os).console_unicode), expected);
    }
  }
}

TEST(ConsoleWantsUnicodeTest, UnsetIsOffWhenStandardOutputIsNoTerminal) {
  FakeOs os;
  // With the variable unset and no terminal, the IsTerminal test alone already yields false.
  EXPECT_FALSE(ConsoleWantsUnicode(os, ReadRunSettings(os).console_unicode));
}

// --- The division check (StartRun step 5) ---

TEST(DivisionCheckTest, ResidueIsZeroOnThisMachine) { EXPECT_EQ(DivisionResidue(), 0.0); }

TEST(DivisionCheckTest, DoesNothingOnThisMachine) {
  FakeOs os;
  Frame frame(os, ThrowingExit, ReadRunSettings(os));
  EXPECT_NO_THROW(DivisionCheck(frame));
  EXPECT_EQ(os.written(testing_support::kStdout), "");
  EXPECT_EQ(os.written(testing_support::kStderr), "");
  EXPECT_TRUE(os.opened.empty());
}

// Whatever the switch says, a correct division gives no report.
TEST(DivisionCheckTest, SwitchDoesNotMatterOnThisMachine) {
  for (const char* value : {"yes", "0"}) {
    FakeOs os;
    os.SetEnv("QUA_RUN_FLAWED_PENTIUM", value);
    Frame frame(os, ThrowingExit, ReadRunSettings(os));
    EXPECT_NO_THROW(DivisionCheck(frame));
    EXPECT_EQ(os.written(testing_support::kStderr), "");
  }
}

// The report the check would make: report 201 as a plain report, status
// 0xC00000C9, nothing else written.
TEST(DivisionCheckTest, FlawReportFormAndStatus) {
  FakeOs os;
  Frame frame(os, ThrowingExit, ReadRunSettings(os));
  // PlainReport must exit, with status 0xC00000C9: severe (3 << 30) combined with 201 = 0xC9.
  try {
    frame.PlainReport(kDivisionFlaw);
    FAIL() << "report 201 returned";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.status, 0xC00000C9u);
  }
  EXPECT_EQ(os.written(testing_support::kStderr),
            "quavex: severe (201): Intel Pentium fdiv flaw detected, please update the "
            "processor\r\n");
  EXPECT_EQ(os.written(testing_support::kStdout), "");
}

}  // namespace
}  // namespace runtime
