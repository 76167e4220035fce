// The run-time frame over the in-memory OS: the reports, where they go and
// what comes before them, and the ends of the run.
#include <gtest/gtest.h>

#include "tests/frame_test_support.h"

namespace runtime {
namespace {

using namespace frame_testing;

// --- The screen's owed line before a report ---

struct OwedLineCase {
  const char* what;
  Step before;
  Step failure = [](Bench&) {};
  Step statement;  // ends the run with a report
  std::uint32_t status;
  std::string out;
  std::string err;
  std::optional<Log> log = std::nullopt;  // the order of the writes
  std::optional<std::string> printer = std::nullopt;
};

// A line that the screen (channels 0 and 6) owes is paid with one LF before
// a severe report, so that the report starts a line of its own. Only the
// screen's: neither the printer's line nor a prompt's is settled, nor any
// line before report 200 of an interruption, whose closing settles it after.
TEST_F(FrameTest, OwedScreenLineIsPaidBeforeAReport) {
  const OwedLineCase cases[] = {
      {.what = "channels 0 and 6 used, a write on channel 0 fails",
       .before =
           [](Bench& b) {
             b.Say(6, {"x"});
             Channel0OwingALine(b);
           },
       .failure = [](Bench& b) { b.os.FailWrites(kStdout, ENOSPC, /*sticky=*/false); },
       .statement = [](Bench& b) { b.Write(0, kAsaSecond); },
       .status = kStatus38,
       .out = " x\r\nTABLE\r\n",
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (38): error during write, unit 0, file CON\r\n",
       .log = Log{"w1: x\r\n", "w1:TABLE\r", "w1:\n", "w2:quavex: No space left on device\r\n",
                  "w2:quavex: severe (38): error during write, unit 0, file CON\r\n"}},
      // Channel 0 without channel 6: channel 0 is the one looked at. The
      // failure is on another channel: the end of input in the pause read.
      {.what = "only channel 0 owes, the pause read fails",
       .before =
           [](Bench& b) {
             b.os.SetType(kStdin, platform::StreamType::kPipe);
             Channel0OwingALine(b);
           },
       .statement = [](Bench& b) { b.frame().PauseRead(); },
       .status = kStatus24,
       .out = "TABLE\r\n",
       .err = "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n",
       .log = Log{"w1:TABLE\r", "w1:\n",
                  "w2:quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n"}},
      // No LF to the standard output; the closing then pays the printer's LF.
      {.what = "the printer owes, not the screen",
       .before =
           [](Bench& b) {
             b.Say(6, {"x"});
             PrinterOwingALine(b);
           },
       .failure = [](Bench& b) { b.os.FailWrites(kStdout, ENOSPC); },
       .statement = [](Bench& b) { b.Say(6, {"y"}); },
       .status = kStatus38,
       .out = " x\r\n",
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n",
       .printer = "TABLE\r\n"},
      // A prompt on channel 6 leaves its line open without a debt: the
      // report follows the prompt on the same line of the terminal.
      {.what = "after a screen prompt",
       .before = [](Bench& b) { b.Write(6, kScreenPrompt); },
       .statement = [](Bench& b) { b.frame().PauseRead(); },
       .status = kStatus24,
       .out = " T=",
       .err = "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n"},
      // The LF fails: a system-error line for it; the line counts as
      // settled, so the closing does not try the LF again and the report's
      // own status stands.
      {.what = "the LF fails",
       .before =
           [](Bench& b) {
             b.os.SetType(kStdin, platform::StreamType::kPipe);
             Channel0OwingALine(b);
           },
       .failure = [](Bench& b) { b.os.FailWrites(kStdout, EPIPE); },
       .statement = [](Bench& b) { b.frame().PauseRead(); },
       .status = kStatus24,
       .out = "TABLE\r",
       .err = "quavex: Broken pipe\r\n"
              "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n"},
      // The table's write fails on a full disk, and so does the LF before
      // the report: the system's line once, not once for each.
      {.what = "the table's write and the LF fail alike",
       .before = Channel0OwingALine,
       .failure = [](Bench& b) { b.os.FailWrites(kStdout, ENOSPC); },
       .statement = [](Bench& b) { b.Write(0, kAsaSecond); },
       .status = kStatus38,
       .out = "TABLE\r",
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (38): error during write, unit 0, file CON\r\n"},
      // With a terminal keyboard the read pays the owed LF before it waits,
      // and that write fails: report 38 on channel 5. The screen's LF before
      // the report fails the same way: one system line, then the report; the
      // line counts as settled, so the closing adds nothing.
      {.what = "the pause read's own LF fails",
       .before =
           [](Bench& b) {
             b.os.SetTerminal(kStdin, true);
             b.os.QueueRead(kStdin, "\n");
             Channel0OwingALine(b);
           },
       .failure = [](Bench& b) { b.os.FailWrites(kStdout, ENOSPC); },
       .statement = [](Bench& b) { b.frame().PauseRead(); },
       .status = kStatus38,
       .out = "TABLE\r",
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (38): error during write, unit 5, file CONIN$\r\n"},
      {.what = "an interruption",
       .before = Channel0OwingALine,
       .statement =
           [](Bench& b) { b.frame().ConsoleInterrupt(platform::ControlEvent::kInterrupt); },
       .status = 0,
       .out = "TABLE\r\n",
       .err = "quavex: error (200): program aborting due to control-C event\r\n",
       .log = Log{"w1:TABLE\r",
                  "w2:quavex: error (200): program aborting due to control-C event\r\n", "w1:\n"}},
  };
  for (const OwedLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    c.before(b);
    c.failure(b);
    EXPECT_EQ(ExitOf([&] { c.statement(b); }), Status(c.status));
    EXPECT_EQ(b.out(), c.out);
    EXPECT_EQ(b.err(), c.err);
    if (c.log) {
      EXPECT_EQ(b.os.log, *c.log);
    }
    if (c.printer) {
      EXPECT_EQ(b.printer(), *c.printer);
    }
  }
}

// --- StopProgram ---
// (The closing fails: see FailedCloseIsReport28WithUnknownFile.)

TEST_F(FrameTest, StopProgramWritesNothingAndEndsWithZero) {
  os.QueueRead(kStdin, "2\n");
  Write(6, kScreenPrompt);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_EQ(out(), " T=");
  EXPECT_EQ(err(), "");
  EXPECT_TRUE(os.closed.empty());
}

TEST_F(FrameTest, StopProgramAgainEndsAtOnceWithZero) {
  frame().OpenChannel(9, "PRN");
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, StopProgramWithNoChannelUsed) {
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_TRUE(os.log.empty());
}

TEST_F(FrameTest, StopProgramClosesAnOpenReportChannel) {
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_EQ(printer(), "TABLE\r\n");
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

// --- Processor exceptions (plain reports 157, 168, 165) ---

// From signal context: the report, then the closing with the close alone (a
// printer command is not waited for); an owed line is still paid.
TEST_F(ProcessorExceptionTest, ReportAndClosingWithoutWaiting) {
  const std::pair<int, const char*> cases[] = {
      {kAccessViolation, "quavex: severe (157): Program Exception - access violation\r\n"},
      {kIllegalInstruction, "quavex: severe (168): Program Exception - illegal instruction\r\n"},
      {kArithmeticException, "quavex: severe (165): Program Exception - arithmetic exception\r\n"},
  };
  for (const auto& [number, line] : cases) {
    SCOPED_TRACE(number);
    Bench b;
    PrinterOwingALine(b);
    EXPECT_EQ(ExitOf([&] { b.frame().ProcessorExceptionReport(number); }),
              Status(SevereStatus(number)));
    EXPECT_EQ(b.err(), line);
    EXPECT_EQ(b.printer(), "TABLE\r\n");
    EXPECT_TRUE(b.os.closed.empty());
    EXPECT_EQ(b.os.closed_at_fault, std::vector<Handle>{kFirstOpened});
  }
}

// QUAV0's full path is made when the frame starts (no allocation is left for
// the fault); the file is opened at the first report, not before.
TEST_F(ProcessorExceptionTest, ReportFileNamedAtStartOpenedAtTheReport) {
  os.SetEnv("QUAV0", " faults.log ");
  frame();  // made now, with this QUAV0
  os.SetEnv("QUAV0", "changed.log");
  Say(6, {"x"});
  EXPECT_TRUE(os.opened.empty());
  EXPECT_EQ(ExitOf([&] { frame().ProcessorExceptionReport(kAccessViolation); }),
            Status(kStatus157));
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/faults.log"});
  EXPECT_EQ(os.written(kFirstOpened),
            "quavex: severe (157): Program Exception - access violation\r\n");
  EXPECT_EQ(err(), "");
}

TEST_F(PlainReportTest, NonSevereReportReturns) {
  EXPECT_EQ(ExitOf([&] { frame().PlainReport(kProgramAborting, kControlC); }), std::nullopt);
  EXPECT_EQ(err(), "quavex: error (200): program aborting due to control-C event\r\n");
}

// --- QUAV0: reports appended to a file (Destination) ---
// The frame takes QUAV0 when it is made: each test sets it before the
// frame's first use.

TEST_F(Quav0Test, ReportsGoToTheFileAndNotToStderr) {
  os.SetEnv("QUAV0", " errors.log ");
  os.FailOpens({kFileNotFoundError});
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_EQ(os.opened, (std::vector<std::string>{"PRN", "/cwd/errors.log"}));
  ASSERT_EQ(os.open_modes.size(), 2u);
  EXPECT_EQ(os.open_modes[1], platform::OpenMode::kWriteAppendCreate);
  EXPECT_EQ(os.written(kFirstOpened),
            "quavex: No such file or directory\r\n"
            "quavex: severe (29): file not found, unit 9, file PRN\r\n");
  EXPECT_EQ(err(), "");
  EXPECT_EQ(out(), "");
}

TEST_F(Quav0Test, FileIsOpenedOnceForTheRun) {
  os.SetEnv("QUAV0", "errors.log");
  frame().PlainReport(kProgramAborting, kControlC);
  frame().PlainReport(kProgramAborting, kControlBreak);
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/errors.log"});
  EXPECT_EQ(os.written(kFirstOpened),
            "quavex: error (200): program aborting due to control-C event\r\n"
            "quavex: error (200): program aborting due to control-BREAK event\r\n");
  EXPECT_EQ(err(), "");
}

TEST_F(Quav0Test, NotOpenedWithoutAReport) {
  os.SetEnv("QUAV0", "errors.log");
  Say(6, {"x"});
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_TRUE(os.opened.empty());
}

// The file cannot be opened: the reports stay on the standard error stream.
TEST_F(Quav0Test, UnopenableFileLeavesReportsOnStderr) {
  os.SetEnv("QUAV0", "nodir/errors.log");
  os.FailOpens({kFileNotFoundError, kFileNotFoundError});
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_EQ(err(),
            "quavex: No such file or directory\r\n"
            "quavex: severe (29): file not found, unit 9, file PRN\r\n");
}

}  // namespace
}  // namespace runtime
