// The run-time frame over the in-memory OS: the statements, writes and
// reads of records, and how their failures end the run.
#include <gtest/gtest.h>

#include "tests/frame_test_support.h"

namespace runtime {
namespace {

using namespace frame_testing;

// --- A failed write: report 38 ---

struct FailedWriteCase {
  const char* what;
  Step before = [](Bench&) {};  // the channels in use
  Step failure;                 // what is to fail
  Step statement;               // the write that fails
  std::string err;
  std::string out;
  std::vector<Handle> closed;  // by the closing after the report
  std::optional<std::string> printer = std::nullopt;
};

// The OS's text for the error (or the line for an error without one), then
// report 38 naming the channel and its file, and the end of the run; the
// closing after it closes the printer, paying the line the printer owes.
TEST_F(FrameTest, FailedWriteIsReport38NamingTheChannel) {
  const FailedWriteCase cases[] = {
      {.what = "channel 6, named CONOUT$, after a first record",
       .before = [](Bench& b) { b.Say(6, {"abc"}); },
       .failure = [](Bench& b) { b.os.FailWrites(kStdout, ENOSPC); },
       .statement = [](Bench& b) { b.Say(6, {"def"}); },
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n",
       .out = " abc\r\n",
       .closed = {}},
      {.what = "the first write of channel 6",
       .failure = [](Bench& b) { b.os.FailWrites(kStdout, EPIPE); },
       .statement = [](Bench& b) { b.Say(6, {"x"}); },
       .err = "quavex: Broken pipe\r\n"
              "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n",
       .out = "",
       .closed = {}},
      {.what = "an error without an OS description",
       // (The fake OS has no text for this number.)
       .failure = [](Bench& b) { b.os.FailWrites(kStdout, 1234); },
       .statement = [](Bench& b) { b.Write(6, kScreenPrompt); },
       .err = "quavex: FormatMessage failed for sysmem message number 1234\r\n"
              "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n",
       .out = "",
       .closed = {}},
      {.what = "the printer, named by its trimmed name",
       .before = [](Bench& b) { b.frame().OpenChannel(9, "  prn "); },
       .failure = [](Bench& b) { b.os.FailWrites(kFirstOpened, ENOSPC, /*sticky=*/false); },
       .statement = [](Bench& b) { b.Write(9, kAsaLine); },
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (38): error during write, unit 9, file prn\r\n",
       .out = "",
       .closed = {kFirstOpened},
       .printer = ""},
      // The closing writes the LF that the first record owes.
      {.what = "the printer, owing a line",
       .before = PrinterOwingALine,
       .failure = [](Bench& b) { b.os.FailWrites(kFirstOpened, ENOSPC, /*sticky=*/false); },
       .statement = [](Bench& b) { b.Write(9, kAsaSecond); },
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (38): error during write, unit 9, file PRN\r\n",
       .out = "",
       .closed = {kFirstOpened},
       .printer = "TABLE\r\n"},
  };
  for (const FailedWriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    c.before(b);
    c.failure(b);
    EXPECT_EQ(ExitOf([&] { c.statement(b); }), Status(kStatus38));
    EXPECT_EQ(b.err(), c.err);
    EXPECT_EQ(b.out(), c.out);
    EXPECT_EQ(b.os.closed, c.closed);
    if (c.printer) {
      EXPECT_EQ(b.printer(), *c.printer);
    }
  }
}

// --- The pause read and the answer reads, as the frame sees them ---

TEST_F(FrameTest, PauseReadTakesOneLine) {
  os.QueueRead(kStdin, "anything at all\n5\n");
  frame().PauseRead();
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
}

// The end of the input, or a line of control-Z: report 24.
TEST_F(FrameTest, PauseReadAtEndOfInputIsReport24) {
  for (const char* input : {"", "\x1a\r\n"}) {
    SCOPED_TRACE(*input == '\0' ? "nothing more" : "control-Z");
    Bench b;
    if (*input != '\0') b.os.QueueRead(kStdin, input);
    EXPECT_EQ(ExitOf([&] { b.frame().PauseRead(); }), Status(kStatus24));
    EXPECT_EQ(b.err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
    EXPECT_EQ(b.out(), "");
  }
}

// A line that a terminal does not deliver whole (a second short read) is
// report 22; from a pipe the pieces make one line.
TEST_F(FrameTest, PauseReadOfARefusedLineIsReport22) {
  os.SetTerminal(kStdin, true);
  os.QueueRead(kStdin, "abc");
  os.QueueRead(kStdin, "def");
  EXPECT_EQ(ExitOf([&] { frame().PauseRead(); }), Status(kStatus22));
  EXPECT_EQ(err(), "quavex: severe (22): input record too long, unit 5, file CONIN$\r\n");
}

TEST_F(FrameTest, PipedKeyboardLineInPiecesIsOneAnswer) {
  os.SetType(kStdin, platform::StreamType::kPipe);
  os.QueueRead(kStdin, "1");
  os.QueueRead(kStdin, "00");
  os.QueueRead(kStdin, "\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 100);
}

TEST_F(FrameTest, PauseReadErrorIsReport39AfterTheSystemErrorLine) {
  os.QueueReadError(kStdin, EIO);
  EXPECT_EQ(ExitOf([&] { frame().PauseRead(); }), Status(kStatus39));
  EXPECT_EQ(err(),
            ErrorLine(EIO) + "quavex: severe (39): error during read, unit 5, file CONIN$\r\n");
}

TEST_F(FrameTest, PauseReadInterruptedBySignalReadsOn) {
  os.QueueReadError(kStdin, platform::ErrorNumbers().interrupted);
  os.QueueRead(kStdin, "\n");
  frame().PauseRead();
  EXPECT_EQ(err(), "");
}

struct AnswerCase {
  const char* what;
  std::function<void(FakeOs&)> script;
  int status;
};

TEST(FrameAnswerReadTest, FailuresComeBackAsStatusesWithoutAReport) {
  const AnswerCase cases[] = {
      {"end of input", [](FakeOs&) {}, -1},
      {"control-Z line", [](FakeOs& os) { os.QueueRead(kStdin, "\x1a\n"); }, -1},
      {"read error", [](FakeOs& os) { os.QueueReadError(kStdin, EIO); }, 39},
      {"letters for a number", [](FakeOs& os) { os.QueueRead(kStdin, "abc\n"); }, 64},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    c.script(b.os);
    std::int32_t value = 0;
    std::optional<std::uint32_t> exit;
    int status = 0;
    exit = ExitOf([&] { status = b.ReadInteger(&value); });
    EXPECT_EQ(exit, std::nullopt);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(b.err(), "");
    EXPECT_EQ(b.out(), "");
    // The channel was released: the next read works.
    b.os.QueueRead(kStdin, "8\n");
    EXPECT_EQ(b.ReadInteger(&value), 0);
    EXPECT_EQ(value, 8);
  }
}

// The LF owed before the read fails: the answer read returns status 38,
// without a report.
TEST_F(FrameTest, AnswerReadWithFailedLfBeforeItIsStatus38) {
  os.SetTerminal(kStdin, true);
  os.QueueRead(kStdin, "1\n");
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  os.FailWrites(kStdout, ENOSPC, /*sticky=*/false);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 38);
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, RealAnswerRead) {
  os.QueueRead(kStdin, "12.5\n");
  constexpr records::CodedLayout kAnswerReal = Encode({BN(), records::F(10, 0)});
  float value = 0;
  EXPECT_EQ(frame().AnswerRead(kAnswerReal, &value).number, 0);
  EXPECT_EQ(value, 12.5f);
}

TEST_F(FrameTest, FailKeyboardReadEndsWithTheReport) {
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), -1);
  const records::Failure end_of_input{records::kEndOfInput, 0};
  EXPECT_EQ(ExitOf([&] { frame().FailKeyboardRead(end_of_input); }), Status(kStatus24));
  EXPECT_EQ(err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
}

// The OS's text for the read's error comes first, as for every failure with one.
TEST_F(FrameTest, FailKeyboardReadOfAReadErrorShowsTheOsText) {
  std::int32_t value = 0;
  os.QueueReadError(kStdin, kAccessDeniedError);
  records::Failure failure = frame().AnswerRead(kAnswerInteger, &value);
  EXPECT_EQ(failure.number, 39);
  EXPECT_EQ(ExitOf([&] { frame().FailKeyboardRead(failure); }), Status(kStatus39));
  EXPECT_EQ(err(),
            "quavex: Permission denied\r\n"
            "quavex: severe (39): error during read, unit 5, file CONIN$\r\n");
}

}  // namespace
}  // namespace runtime
