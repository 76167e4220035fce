// The run-time frame over the in-memory OS: channels, the ends of
// the run and the reports, with the Linux mapping of
// the Windows notions to POSIX.
#include "runtime/frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "records/field_reader.h"
#include "records/layout.h"
#include "tests/fake_os.h"

namespace runtime {
namespace {

using platform::Handle;
using platform::kStderr;
using platform::kStdin;
using platform::kStdout;
using records::BN;
using records::Encode;
using records::I;
using records::Lit;
using records::NoAdvance;
using testing_support::FakeOs;
using testing_support::ProcessExit;
using testing_support::ThrowingExit;
using testing_support::WaitingForTheEnd;

constexpr std::uint32_t kStatus24 = 0xC0000018u;
constexpr std::uint32_t kStatus28 = 0xC000001Cu;
constexpr std::uint32_t kStatus29 = 0xC000001Du;
constexpr std::uint32_t kStatus38 = 0xC0000026u;
constexpr std::uint32_t kStatus39 = 0xC0000027u;
constexpr std::uint32_t kStatus47 = 0xC000002Fu;

// The first handle the fake hands out for an open.
constexpr Handle kFirstOpened = 10;

// ASA records of the table: "TABLE" after a blank control byte, a page eject,
// and a record left open ("$"). On channel 6 a prompt with no advance.
constexpr records::CodedLayout kAsaLine = Encode({Lit(" TABLE")});
constexpr records::CodedLayout kAsaSecond = Encode({Lit(" ROW")});
constexpr records::CodedLayout kAsaEject = Encode({Lit("1")});
constexpr records::CodedLayout kAsaOpenLine = Encode({Lit(" PAPER?"), NoAdvance()});
constexpr records::CodedLayout kScreenPrompt = Encode({Lit(" T="), NoAdvance()});
constexpr records::CodedLayout kAnswerInteger = Encode({BN(), I(4)});

// The fake OS with one-shot hooks that run before a read, write or close on
// a handle (to act from "another thread" in the middle of a statement), and
// a log of the order of writes, closes and seeks.
class HookedOs : public FakeOs {
 public:
  using Hook = std::function<void()>;

  void BeforeRead(Handle handle, Hook hook) { read_hooks_.emplace_back(handle, std::move(hook)); }
  void BeforeWrite(Handle handle, Hook hook) { write_hooks_.emplace_back(handle, std::move(hook)); }
  void BeforeClose(Handle handle, Hook hook) { close_hooks_.emplace_back(handle, std::move(hook)); }

  // "w<handle>:<bytes>", "c<handle>", "s<handle>:<bytes back>".
  std::vector<std::string> log;

  platform::ReadOutcome Read(Handle handle, char* buffer, std::size_t size) override {
    Run(read_hooks_, handle);
    return FakeOs::Read(handle, buffer, size);
  }
  int Write(Handle handle, const char* data, std::size_t size) override {
    Run(write_hooks_, handle);
    int error = FakeOs::Write(handle, data, size);
    if (error == 0) log.push_back("w" + std::to_string(handle) + ":" + std::string(data, size));
    return error;
  }
  int Close(Handle handle) override {
    Run(close_hooks_, handle);
    log.push_back("c" + std::to_string(handle));
    return FakeOs::Close(handle);
  }
  int SeekBack(Handle handle, std::size_t bytes) override {
    log.push_back("s" + std::to_string(handle) + ":" + std::to_string(bytes));
    return FakeOs::SeekBack(handle, bytes);
  }
  // A statement that would wait for a claimed channel forever fails the test
  // instead of hanging it.
  void Yield() override {
    FakeOs::Yield();
    if (yields > 1000) throw std::runtime_error("waiting for a busy channel forever");
  }

 private:
  using Hooks = std::vector<std::pair<Handle, Hook>>;
  static void Run(Hooks& hooks, Handle handle) {
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
      if (it->first == handle) {
        Hook hook = std::move(it->second);
        hooks.erase(it);
        hook();
        return;
      }
    }
  }
  Hooks read_hooks_;
  Hooks write_hooks_;
  Hooks close_hooks_;
};

// The status the process ended with, or nothing when the call returned.
template <typename F>
std::optional<std::uint32_t> ExitOf(F&& f) {
  try {
    f();
  } catch (const ProcessExit& exit) {
    return exit.status;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> Status(std::uint32_t status) { return status; }

std::string ErrorLine(FakeOs& os, int error) {
  std::optional<std::string> text = os.ErrorText(error);
  if (text) return "quavex: " + *text + "\r\n";
  return "quavex: FormatMessage failed for sysmem message number " + std::to_string(error) +
         "\r\n";
}

class FrameTest : public ::testing::Test {
 protected:
  void Say(int channel, std::initializer_list<std::string_view> items) {
    frame_.FreeWrite(channel, std::span<const std::string_view>(items.begin(), items.size()));
  }
  void Write(int channel, records::Layout layout) { frame_.LaidOutWrite(channel, layout, {}); }
  int ReadInteger(std::int32_t* value) { return frame_.AnswerRead(kAnswerInteger, value).number; }

  std::string out() const { return os_.written(kStdout); }
  std::string err() const { return os_.written(kStderr); }
  std::string printer(Handle handle = kFirstOpened) const { return os_.written(handle); }

  HookedOs os_;
  Frame frame_{os_, ThrowingExit};
};

// --- Default connections (ConnectDefault) ---

TEST_F(FrameTest, Channel6ConnectsToStandardOutputOnFirstWrite) {
  Say(6, {"abc"});
  Say(6, {});
  EXPECT_EQ(out(), " abc\r\n\r\n");
  EXPECT_TRUE(os_.opened.empty());
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, Channel6IsNamedConoutInItsReports) {
  Say(6, {"abc"});
  os_.FailWrites(kStdout, ENOSPC);
  EXPECT_EQ(ExitOf([&] { Say(6, {"def"}); }), Status(kStatus38));
  EXPECT_EQ(out(), " abc\r\n");
  EXPECT_EQ(err(),
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n");
}

TEST_F(FrameTest, FailedFirstWriteOfChannel6) {
  os_.FailWrites(kStdout, EPIPE);
  EXPECT_EQ(ExitOf([&] { Say(6, {"x"}); }), Status(kStatus38));
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(),
            "quavex: Broken pipe\r\n"
            "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n");
}

TEST_F(FrameTest, FailedWriteWithoutOsDescription) {
  os_.FailWrites(kStdout, EIO);
  EXPECT_EQ(ExitOf([&] { Write(6, kScreenPrompt); }), Status(kStatus38));
  EXPECT_EQ(err(),
            "quavex: FormatMessage failed for sysmem message number " + std::to_string(EIO) +
                "\r\n"
                "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n");
}

TEST_F(FrameTest, Channel5ConnectsToStandardInputOnFirstRead) {
  os_.QueueRead(kStdin, "12\r\n  7\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(os_.opened.empty());
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
  // Its name in a report.
  EXPECT_EQ(ExitOf([&] { frame_.PauseRead(); }), Status(kStatus24));
  EXPECT_EQ(err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
}

TEST_F(FrameTest, KeyboardIsTerminalFollowsStandardInput) {
  os_.SetTerminal(kStdin, true);
  EXPECT_TRUE(frame_.KeyboardIsTerminal());
  HookedOs pipe_os;
  pipe_os.SetType(kStdin, platform::StreamType::kPipe);
  Frame pipe_frame(pipe_os, ThrowingExit);
  EXPECT_FALSE(pipe_frame.KeyboardIsTerminal());
}

// --- The console's line state shared by channels 0, 5 and 6 ---

// stdin a terminal: one link for 0, 5 and 6. An ASA line on channel 0 owes
// an LF that a read on channel 5 pays before it waits.
TEST_F(FrameTest, TerminalKeyboardSharesTheConsoleLineWithChannel0) {
  os_.SetTerminal(kStdin, true);
  os_.SetTerminal(kStdout, true);
  os_.QueueRead(kStdin, "3\n");
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  EXPECT_EQ(out(), "TABLE\r");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r\n");
  // Nothing is owed any more: the close and channel 6 add no LF.
  frame_.CloseChannel(0);
  Say(6, {"END"});
  EXPECT_EQ(out(), "TABLE\r\n END\r\n");
}

// The console is connected anew for every table; the OS is asked about the
// standard stream behind it only the first time.
TEST_F(FrameTest, StandardStreamIsDescribedOnce) {
  os_.SetTerminal(kStdout, true);
  for (int table = 0; table < 3; ++table) {
    frame_.OpenChannel(0, "CON");
    Write(0, kAsaLine);
    frame_.CloseChannel(0);
  }
  EXPECT_EQ(os_.type_queries, 1);
  EXPECT_EQ(out(), "TABLE\r\nTABLE\r\nTABLE\r\n");
}

// The dialogue's order: the close pays the LF, the read then finds nothing owed.
TEST_F(FrameTest, TerminalKeyboardCloseOfChannel0PaysTheLine) {
  os_.SetTerminal(kStdin, true);
  os_.QueueRead(kStdin, "3\n");
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  Write(0, kAsaEject);
  frame_.CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\f\r\n");
  Write(6, kScreenPrompt);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r\f\r\n T=");
}

// An ASA record left open ("$"): the read writes nothing, the answer follows
// the prompt, and the line is Fresh afterwards.
TEST_F(FrameTest, TerminalKeyboardAfterOpenAsaLineWritesNothing) {
  os_.SetTerminal(kStdin, true);
  os_.QueueRead(kStdin, "1\n");
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaOpenLine);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  frame_.CloseChannel(0);
  Say(6, {"x"});
  EXPECT_EQ(out(), "PAPER? x\r\n");
}

// stdin a pipe: channel 5 has its own link ("CONIN$"); a read neither looks
// at nor settles the console's line, which channel 6 then settles.
TEST_F(FrameTest, PipedKeyboardHasItsOwnLink) {
  os_.SetType(kStdin, platform::StreamType::kPipe);
  os_.QueueRead(kStdin, "3\n");
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r");
  Say(6, {"x"});
  EXPECT_EQ(out(), "TABLE\r\n x\r\n");
  frame_.CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\n x\r\n");
}

TEST_F(FrameTest, DiskFileKeyboardHasItsOwnLink) {
  os_.SetType(kStdin, platform::StreamType::kDiskFile);
  os_.QueueRead(kStdin, "3\n");
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r");
  frame_.CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\n");
}

// Channels 0 and 6 share the console whatever the keyboard is.
TEST_F(FrameTest, Channel6PaysTheLfOwedByChannel0) {
  Say(6, {"a"});
  frame_.OpenChannel(0, "con");
  Write(0, kAsaLine);
  Write(0, kAsaSecond);
  Say(6, {"b"});
  EXPECT_EQ(out(), " a\r\nTABLE\r\nROW\r\n b\r\n");
  frame_.CloseChannel(0);
  EXPECT_EQ(out(), " a\r\nTABLE\r\nROW\r\n b\r\n");
}

// --- OpenChannel ---

TEST(OpenChannelTest, PrinterInAnyCase) {
  for (const char* name : {"PRN", "prn", "Prn", "pRN", "  PRN  "}) {
    SCOPED_TRACE(name);
    HookedOs os;
    Frame frame(os, ThrowingExit);
    frame.OpenChannel(9, name);
    ASSERT_EQ(os.opened, std::vector<std::string>{"PRN"});
    // Opened for writing first (no read-only attempt).
    ASSERT_EQ(os.open_modes.size(), 1u);
    EXPECT_NE(os.open_modes[0], platform::OpenMode::kReadOnly);
    frame.LaidOutWrite(9, kAsaLine, {});
    frame.LaidOutWrite(9, kAsaSecond, {});
    frame.CloseChannel(9);
    EXPECT_EQ(os.written(kFirstOpened), "TABLE\r\nROW\r\n");
    EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
    EXPECT_EQ(os.written(kStdout), "");
    EXPECT_EQ(os.written(kStderr), "");
  }
}

TEST(OpenChannelTest, ConsoleInAnyCase) {
  for (const char* name : {"CON", "con", "Con", "cOn", " con  "}) {
    SCOPED_TRACE(name);
    HookedOs os;
    Frame frame(os, ThrowingExit);
    frame.OpenChannel(0, name);
    frame.LaidOutWrite(0, kAsaLine, {});
    frame.CloseChannel(0);
    EXPECT_TRUE(os.opened.empty());
    EXPECT_TRUE(os.closed.empty());  // the standard output stays open
    EXPECT_EQ(os.written(kStdout), "TABLE\r\n");
    EXPECT_EQ(os.written(kStderr), "");
  }
}

TEST(OpenChannelTest, PrinterNameInReportsIsTheTrimmedName) {
  HookedOs os;
  Frame frame(os, ThrowingExit);
  frame.OpenChannel(9, "  prn ");
  os.FailWrites(kFirstOpened, ENOSPC, /*sticky=*/false);
  EXPECT_EQ(ExitOf([&] { frame.LaidOutWrite(9, kAsaLine, {}); }), Status(kStatus38));
  EXPECT_EQ(os.written(kStderr),
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 9, file prn\r\n");
}

TEST(OpenChannelTest, NameTakenUpTo256Bytes) {
  HookedOs os;
  Frame frame(os, ThrowingExit);
  std::string name = std::string(256, 'a') + "bbbb";
  frame.OpenChannel(3, name);
  ASSERT_EQ(os.opened.size(), 1u);
  EXPECT_EQ(os.opened[0], std::string(256, 'a'));
}

struct OpenErrorCase {
  const char* what;
  int error;
  int report;
  const char* text;
};

// The mapping of open errors to reports: the
// system-error line, then the report naming channel 9 and "PRN", then the end
// of the process with the report code.
TEST(OpenChannelTest, EveryOpenErrorMapping) {
  const OpenErrorCase cases[] = {
      {"ENOENT", ENOENT, 29, "file not found"},
      {"ENOTDIR", ENOTDIR, 29, "file not found"},
      {"EMFILE", EMFILE, 30, "open failure"},
      {"ENFILE", ENFILE, 30, "open failure"},
      {"EACCES", EACCES, 9, "permission to access file denied"},
      {"EPERM", EPERM, 9, "permission to access file denied"},
      {"EROFS", EROFS, 9, "permission to access file denied"},
      {"ENXIO", ENXIO, 42, "no such device"},
      {"ENODEV", ENODEV, 42, "no such device"},
      {"EEXIST", EEXIST, 10, "cannot overwrite existing file"},
      {"ENAMETOOLONG", ENAMETOOLONG, 43, "file name specification error"},
      {"ELOOP", ELOOP, 43, "file name specification error"},
      {"EIO", EIO, 30, "open failure"},
      {"ENOSPC", ENOSPC, 30, "open failure"},
  };
  for (const OpenErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenErrorReport(c.error), c.report);
    bool refused = c.report == 9;
    HookedOs os;
    // A refused open is tried once more for reading only, and fails again.
    if (refused) {
      os.FailOpens({c.error, c.error});
    } else {
      os.FailOpens({c.error});
    }
    Frame frame(os, ThrowingExit);
    std::optional<std::uint32_t> status = ExitOf([&] { frame.OpenChannel(9, "PRN"); });
    EXPECT_EQ(status, Status(0xC0000000u | static_cast<std::uint32_t>(c.report)));
    EXPECT_EQ(os.written(kStderr), ErrorLine(os, c.error) + "quavex: severe (" +
                                       std::to_string(c.report) + "): " + c.text +
                                       ", unit 9, file PRN\r\n");
    std::vector<std::string> expected_opens = refused ? std::vector<std::string>{"PRN", "PRN"}
                                                      : std::vector<std::string>{"PRN"};
    EXPECT_EQ(os.opened, expected_opens);
    if (refused) {
      ASSERT_EQ(os.open_modes.size(), 2u);
      EXPECT_EQ(os.open_modes[1], platform::OpenMode::kReadOnly);
    }
    EXPECT_TRUE(os.closed.empty());
    EXPECT_EQ(os.written(kStdout), "");
  }
}

TEST(OpenChannelTest, FailedOpenNamesTheChannelNumber) {
  HookedOs os;
  os.FailOpens({ENOENT});
  Frame frame(os, ThrowingExit);
  EXPECT_EQ(ExitOf([&] { frame.OpenChannel(7, " data.txt "); }), Status(kStatus29));
  EXPECT_EQ(os.opened, std::vector<std::string>{"data.txt"});
  EXPECT_EQ(os.written(kStderr),
            "quavex: No such file or directory\r\n"
            "quavex: severe (29): file not found, unit 7, file data.txt\r\n");
}

// The failed open leaves nothing behind: the closing at the end of the run
// finds no channel 9.
TEST(OpenChannelTest, FailedOpenLeavesNoChannel) {
  HookedOs os;
  Frame frame(os, ThrowingExit);
  frame.FreeWrite(6, std::vector<std::string_view>{"x"});
  os.FailOpens({ENOENT});
  EXPECT_EQ(ExitOf([&] { frame.OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_TRUE(os.closed.empty());
  EXPECT_EQ(os.written(kStdout), " x\r\n");
}

TEST(OpenChannelTest, ReadOnlyRetrySucceedsThenFirstWriteIsReport47) {
  for (int error : {EACCES, EPERM, EROFS}) {
    SCOPED_TRACE(error);
    HookedOs os;
    os.FailOpens({error});
    Frame frame(os, ThrowingExit);
    frame.OpenChannel(9, "PRN");  // returns: connected read only
    EXPECT_EQ(os.opened, (std::vector<std::string>{"PRN", "PRN"}));
    ASSERT_EQ(os.open_modes.size(), 2u);
    EXPECT_EQ(os.open_modes[1], platform::OpenMode::kReadOnly);
    EXPECT_EQ(os.written(kStderr), "");
    EXPECT_EQ(ExitOf([&] { frame.LaidOutWrite(9, kAsaLine, {}); }), Status(kStatus47));
    EXPECT_EQ(os.written(kStderr),
              "quavex: severe (47): write to READONLY file, unit 9, file PRN\r\n");
    EXPECT_EQ(os.written(kFirstOpened), "");
    // The closing after the report still closes the handle.
    EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  }
}

// A second cycle opens its channel afresh: the printer's line state is new.
TEST_F(FrameTest, SecondCycleStartsAfresh) {
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame_.CloseChannel(0);
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame_.CloseChannel(9);
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame_.CloseChannel(9);
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame_.CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\nTABLE\r\n");
  EXPECT_EQ(printer(kFirstOpened), "TABLE\r\n");
  EXPECT_EQ(printer(kFirstOpened + 1), "TABLE\r\n");
  EXPECT_EQ(os_.closed, (std::vector<Handle>{kFirstOpened, kFirstOpened + 1}));
}

// --- CloseChannel ---

TEST_F(FrameTest, CloseAfterPrinterTableSendsExactlyOneLf) {
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  Write(9, kAsaSecond);
  Write(9, kAsaEject);
  frame_.CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r\nROW\r\f\r\n");
  EXPECT_EQ(os_.log, (std::vector<std::string>{"w10:TABLE\r", "w10:\nROW\r", "w10:\f\r",
                                                "w10:\n", "c10"}));
  // A second close is no error and writes nothing.
  frame_.CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r\nROW\r\f\r\n");
  EXPECT_EQ(os_.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, CloseAfterConsoleTableSendsExactlyOneLf) {
  Say(6, {"x"});
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  Write(0, kAsaEject);
  frame_.CloseChannel(0);
  EXPECT_EQ(out(), " x\r\nTABLE\r\f\r\n");
  EXPECT_TRUE(os_.closed.empty());
}

TEST_F(FrameTest, CloseWithNothingOwedWritesNothing) {
  frame_.OpenChannel(9, "PRN");
  frame_.CloseChannel(9);
  EXPECT_EQ(printer(), "");
  EXPECT_EQ(os_.closed, std::vector<Handle>{kFirstOpened});
}

TEST_F(FrameTest, CloseOfAnUnconnectedChannelIsNoError) {
  frame_.CloseChannel(9);
  frame_.CloseChannel(0);
  EXPECT_TRUE(os_.closed.empty());
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, FailedCloseIsReport28WithUnknownFile) {
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  os_.FailClose(kFirstOpened, ENOSPC);
  EXPECT_EQ(ExitOf([&] { frame_.CloseChannel(9); }), Status(kStatus28));
  EXPECT_EQ(printer(), "TABLE\r\n");
  EXPECT_EQ(err(),
            "quavex: No space left on device\r\n"
            "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n");
  // Closed once: the closing at the end does not find the channel again.
  EXPECT_EQ(os_.closed, std::vector<Handle>{kFirstOpened});
}

// A printer command that ended with a non-zero status: no OS error number, so
// no system-error line.
TEST_F(FrameTest, FailedCloseWithoutOsErrorHasNoSystemErrorLine) {
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  os_.FailClose(kFirstOpened, -1);
  EXPECT_EQ(ExitOf([&] { frame_.CloseChannel(9); }), Status(kStatus28));
  EXPECT_EQ(err(), "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n");
}

TEST_F(FrameTest, FailedLineFeedAtCloseIsReport28) {
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  os_.FailWrites(kFirstOpened, EIO);
  EXPECT_EQ(ExitOf([&] { frame_.CloseChannel(9); }), Status(kStatus28));
  EXPECT_EQ(printer(), "TABLE\r");
  EXPECT_EQ(err(), ErrorLine(os_, EIO) +
                       "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n");
  // The handle is closed all the same, once.
  EXPECT_EQ(os_.closed, std::vector<Handle>{kFirstOpened});
}

// --- Failed writes and the screen's owed line before a report ---

TEST_F(FrameTest, FailedPrinterWriteIsReport38ThenClosingPaysTheLine) {
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  os_.FailWrites(kFirstOpened, ENOSPC, /*sticky=*/false);
  EXPECT_EQ(ExitOf([&] { Write(9, kAsaSecond); }), Status(kStatus38));
  EXPECT_EQ(err(),
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 9, file PRN\r\n");
  // The closing wrote the owed LF and closed the printer.
  EXPECT_EQ(printer(), "TABLE\r\n");
  EXPECT_EQ(os_.closed, std::vector<Handle>{kFirstOpened});
}

TEST_F(FrameTest, FailedPrinterWriteThenFailedClosingLineIsReport28) {
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  os_.FailWrites(kFirstOpened, ENOSPC);
  EXPECT_EQ(ExitOf([&] { Write(9, kAsaSecond); }), Status(kStatus28));
  EXPECT_EQ(err(),
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 9, file PRN\r\n"
            "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n");
  EXPECT_EQ(printer(), "TABLE\r");
}

TEST_F(FrameTest, FailureWhileConsoleLineOwedWritesOneLfFirst) {
  Say(6, {"x"});
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  os_.FailWrites(kStdout, ENOSPC, /*sticky=*/false);
  EXPECT_EQ(ExitOf([&] { Write(0, kAsaSecond); }), Status(kStatus38));
  EXPECT_EQ(out(), " x\r\nTABLE\r\n");
  EXPECT_EQ(err(),
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 0, file CON\r\n");
  // The LF came before the report.
  EXPECT_EQ(os_.log, (std::vector<std::string>{
                         "w1: x\r\n", "w1:TABLE\r", "w1:\n",
                         "w2:quavex: No space left on device\r\n",
                         "w2:quavex: severe (38): error during write, unit 0, file CON\r\n"}));
}

// Channel 0 without channel 6: channel 0 is the one looked at.
TEST_F(FrameTest, FailureWhileOnlyChannel0OwesWritesOneLfFirst) {
  os_.SetType(kStdin, platform::StreamType::kPipe);
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  // A failure on another channel: the end of input in the pause read.
  EXPECT_EQ(ExitOf([&] { frame_.PauseRead(); }), Status(kStatus24));
  EXPECT_EQ(out(), "TABLE\r\n");
  EXPECT_EQ(err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
  EXPECT_EQ(os_.log, (std::vector<std::string>{
                         "w1:TABLE\r", "w1:\n",
                         "w2:quavex: severe (24): end-of-file during read, unit 5, file "
                         "CONIN$\r\n"}));
}

// The printer's owed line is not the screen's: no LF to the standard output.
TEST_F(FrameTest, PrinterOwedLineIsNotSettledBeforeAReport) {
  Say(6, {"x"});
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  os_.FailWrites(kStdout, ENOSPC);
  EXPECT_EQ(ExitOf([&] { Say(6, {"y"}); }), Status(kStatus38));
  EXPECT_EQ(out(), " x\r\n");
  EXPECT_EQ(err(),
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n");
  // The closing then pays the printer's LF.
  EXPECT_EQ(printer(), "TABLE\r\n");
}

// The screen's LF before a report fails: a system-error line for it; the
// line counts as settled, so the closing does not try the LF again and the
// report's own status stands.
TEST_F(FrameTest, FailedLfBeforeReportGivesASystemErrorLine) {
  os_.SetType(kStdin, platform::StreamType::kPipe);
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  os_.FailWrites(kStdout, EPIPE);
  EXPECT_EQ(ExitOf([&] { frame_.PauseRead(); }), Status(kStatus24));
  EXPECT_EQ(err(),
            "quavex: Broken pipe\r\n"
            "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
  EXPECT_EQ(out(), "TABLE\r");
}

// --- ExitClosing ---

TEST_F(FrameTest, ExitClosingClosesInAscendingOrderAndSettlesOwedLines) {
  frame_.OpenChannel(9, "PRN");        // handle 10
  frame_.OpenChannel(7, "seven.txt");  // handle 11
  frame_.OpenChannel(3, "three.txt");  // handle 12
  frame_.OpenChannel(0, "CON");
  Write(9, kAsaLine);
  Write(7, kAsaLine);
  Write(3, kAsaOpenLine);
  Write(0, kAsaLine);
  Say(6, {"x"});  // pays channel 0's LF
  Write(0, kAsaSecond);
  os_.log.clear();
  frame_.ExitClosing();
  EXPECT_EQ(os_.log, (std::vector<std::string>{"w1:\n", "w12:\n", "c12", "w11:\n", "c11",
                                                "w10:\n", "c10"}));
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, ExitClosingRunsOnlyOnce) {
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame_.ExitClosing();
  frame_.ExitClosing();
  EXPECT_EQ(os_.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(printer(), "TABLE\r\n");
}

// A closing that starts while another is under way (the interrupt thread's
// during the main thread's) does nothing.
TEST_F(FrameTest, ExitClosingDuringExitClosingDoesNothing) {
  frame_.OpenChannel(3, "three.txt");  // 10
  frame_.OpenChannel(9, "PRN");        // 11
  os_.BeforeClose(kFirstOpened, [&] { frame_.ExitClosing(); });
  frame_.ExitClosing();
  EXPECT_EQ(os_.closed, (std::vector<Handle>{kFirstOpened, kFirstOpened + 1}));
}

TEST_F(FrameTest, ExitClosingWithNoChannelUsedDoesNothing) {
  frame_.ExitClosing();
  EXPECT_TRUE(os_.log.empty());
  EXPECT_TRUE(os_.seeks.empty());
}

// A channel in the middle of a statement is skipped: here the printer, while
// its record is being written, when the closing starts.
TEST_F(FrameTest, ExitClosingSkipsABusyChannel) {
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame_.OpenChannel(9, "PRN");
  os_.BeforeWrite(kFirstOpened, [&] { frame_.ExitClosing(); });
  Write(9, kAsaLine);
  // Channel 0 closed (its LF paid); channel 9 neither closed nor settled.
  EXPECT_EQ(out(), "TABLE\r\n");
  EXPECT_TRUE(os_.closed.empty());
  EXPECT_EQ(printer(), "TABLE\r");
}

// --- The read-ahead given back at the close of channel 5 ---

TEST_F(FrameTest, ReadAheadGivenBackWhenStdinIsADiskFile) {
  os_.SetType(kStdin, platform::StreamType::kDiskFile);
  os_.QueueRead(kStdin, "12\n34\nrest");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(ExitOf([&] { frame_.StopProgram(); }), Status(0));
  EXPECT_EQ(os_.seeks, (std::vector<std::pair<Handle, std::size_t>>{{kStdin, 7}}));
  EXPECT_TRUE(os_.closed.empty());  // the standard input stays open
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, NoReadAheadNoSeek) {
  os_.SetType(kStdin, platform::StreamType::kDiskFile);
  os_.QueueRead(kStdin, "12\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(ExitOf([&] { frame_.StopProgram(); }), Status(0));
  EXPECT_TRUE(os_.seeks.empty());
}

// Deliberate: a pipe or a terminal cannot take bytes back; no seek, no report.
TEST(FrameReadAheadTest, NotGivenBackForAPipeOrATerminal) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    HookedOs os;
    if (terminal) {
      os.SetTerminal(kStdin, true);
      os.SetType(kStdin, platform::StreamType::kCharacterDevice);
    } else {
      os.SetType(kStdin, platform::StreamType::kPipe);
    }
    os.FailSeek(ESPIPE);
    os.QueueRead(kStdin, "12\n34\n");
    Frame frame(os, ThrowingExit);
    std::int32_t value = 0;
    EXPECT_EQ(frame.AnswerRead(kAnswerInteger, &value).number, 0);
    EXPECT_EQ(ExitOf([&] { frame.StopProgram(); }), Status(0));
    EXPECT_TRUE(os.seeks.empty());
    EXPECT_EQ(os.written(kStderr), "");
  }
}

TEST_F(FrameTest, FailedGivingBackAtTheEndIsReport28) {
  os_.SetType(kStdin, platform::StreamType::kDiskFile);
  os_.FailSeek(ESPIPE);
  os_.QueueRead(kStdin, "12\n34\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(ExitOf([&] { frame_.StopProgram(); }), Status(kStatus28));
  // The plain report of ExitClosing: no system-error line.
  EXPECT_EQ(err(), "quavex: severe (28): CLOSE error, unit 5, file \"Unknown\"\r\n");
  EXPECT_EQ(os_.seeks, (std::vector<std::pair<Handle, std::size_t>>{{kStdin, 3}}));
}

TEST_F(FrameTest, FailedGivingBackInCloseChannelIsReport28) {
  os_.SetType(kStdin, platform::StreamType::kDiskFile);
  os_.FailSeek(ESPIPE);
  os_.QueueRead(kStdin, "12\n34\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(ExitOf([&] { frame_.CloseChannel(5); }), Status(kStatus28));
  EXPECT_EQ(err(), ErrorLine(os_, ESPIPE) +
                       "quavex: severe (28): CLOSE error, unit 5, file \"Unknown\"\r\n");
}

// No memory for a link: report 41, whose text has no unit or file.
TEST_F(FrameTest, NoRoomForALinkIsReport41) {
  for (int number = 10; number < 10 + ChannelTable::kMaxLinks; ++number) {
    frame_.OpenChannel(number, "file" + std::to_string(number));
  }
  EXPECT_EQ(ExitOf([&] { frame_.OpenChannel(9, "PRN"); }), Status(0xC0000029u));
  EXPECT_EQ(err(), "quavex: severe (41): insufficient virtual memory\r\n");
  // The closing at the end closed the sixteen channels that were connected.
  EXPECT_EQ(os_.closed.size(), static_cast<std::size_t>(ChannelTable::kMaxLinks));
}

// --- StopProgram ---

TEST_F(FrameTest, StopProgramWritesNothingAndEndsWithZero) {
  os_.QueueRead(kStdin, "2\n");
  Write(6, kScreenPrompt);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(ExitOf([&] { frame_.StopProgram(); }), Status(0));
  EXPECT_EQ(out(), " T=");
  EXPECT_EQ(err(), "");
  EXPECT_TRUE(os_.closed.empty());
}

TEST_F(FrameTest, StopProgramAgainEndsAtOnceWithZero) {
  frame_.OpenChannel(9, "PRN");
  EXPECT_EQ(ExitOf([&] { frame_.StopProgram(); }), Status(0));
  EXPECT_EQ(ExitOf([&] { frame_.StopProgram(); }), Status(0));
  EXPECT_EQ(os_.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, StopProgramWithNoChannelUsed) {
  EXPECT_EQ(ExitOf([&] { frame_.StopProgram(); }), Status(0));
  EXPECT_TRUE(os_.log.empty());
}

TEST_F(FrameTest, StopProgramClosesAnOpenReportChannel) {
  frame_.OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  EXPECT_EQ(ExitOf([&] { frame_.StopProgram(); }), Status(0));
  EXPECT_EQ(printer(), "TABLE\r\n");
  EXPECT_EQ(os_.closed, std::vector<Handle>{kFirstOpened});
}

// A failure of the closing replaces the status of the stop.
TEST_F(FrameTest, StopProgramWithFailedClosingIsReport28) {
  frame_.OpenChannel(9, "PRN");
  os_.FailClose(kFirstOpened, EIO);
  EXPECT_EQ(ExitOf([&] { frame_.StopProgram(); }), Status(kStatus28));
  EXPECT_EQ(err(), "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n");
}

// --- ConsoleInterrupt ---

struct EventCase {
  platform::ControlEvent event;
  const char* word;
  std::uint32_t status;
};

const EventCase kEvents[] = {
    {platform::ControlEvent::kInterrupt, "control-C", 0},
    {platform::ControlEvent::kBreak, "control-BREAK", 1},
    {platform::ControlEvent::kClose, "window-CLOSE", 2},
};

TEST(ConsoleInterruptTest, ReportAndStatusOfEachEvent) {
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.word);
    HookedOs os;
    Frame frame(os, ThrowingExit);
    frame.FreeWrite(6, std::vector<std::string_view>{"x"});
    EXPECT_EQ(ExitOf([&] { frame.ConsoleInterrupt(c.event); }), Status(c.status));
    EXPECT_EQ(os.written(kStderr), std::string("quavex: error (200): program aborting due to ") +
                                       c.word + " event\r\n");
    EXPECT_EQ(os.written(kStdout), " x\r\n");
  }
}

TEST(ConsoleInterruptTest, WithNoChannelUsed) {
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.word);
    HookedOs os;
    Frame frame(os, ThrowingExit);
    EXPECT_EQ(ExitOf([&] { frame.ConsoleInterrupt(c.event); }), Status(c.status));
    EXPECT_EQ(os.written(kStderr), std::string("quavex: error (200): program aborting due to ") +
                                       c.word + " event\r\n");
  }
}

// The printer channel open at the time is closed, nothing written to it.
TEST(ConsoleInterruptTest, ClosesAnOpenPrinterChannelWritingNothing) {
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.word);
    HookedOs os;
    Frame frame(os, ThrowingExit);
    frame.OpenChannel(9, "PRN");
    EXPECT_EQ(ExitOf([&] { frame.ConsoleInterrupt(c.event); }), Status(c.status));
    EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
    EXPECT_EQ(os.written(kFirstOpened), "");
    EXPECT_EQ(os.written(kStdout), "");
  }
}

// At the paper prompt: the keyboard channel waits for a line (busy) when the
// interruption comes; the printer is closed, the keyboard skipped. With QUAV5
// the keyboard has a handle of its own, so skipping it is visible.
TEST(ConsoleInterruptTest, AtThePaperPromptSkipsTheBusyKeyboard) {
  HookedOs os;
  os.SetEnv("QUAV5", "answers.txt");
  Frame frame(os, ThrowingExit);
  frame.OpenChannel(9, "PRN");         // handle 10
  const Handle keyboard = kFirstOpened + 1;  // opened at the first read
  os.BeforeRead(keyboard, [&] { frame.ConsoleInterrupt(platform::ControlEvent::kInterrupt); });
  EXPECT_EQ(ExitOf([&] { frame.PauseRead(); }), Status(0));
  EXPECT_EQ(os.opened, (std::vector<std::string>{"PRN", "/cwd/answers.txt"}));
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(os.written(kFirstOpened), "");
  EXPECT_EQ(os.written(kStderr), "quavex: error (200): program aborting due to control-C event\r\n");
  EXPECT_EQ(os.sleeps, 0);  // a read waiting for the keyboard is not waited for
}

// The same with the keyboard on the standard input, a disk file with a byte
// read ahead while the read waits for the rest of its line: the busy
// keyboard is not given its byte back.
TEST(ConsoleInterruptTest, BusyKeyboardIsNotTouched) {
  HookedOs os;
  os.SetType(kStdin, platform::StreamType::kDiskFile);
  os.QueueRead(kStdin, "1\n2");
  Frame frame(os, ThrowingExit);
  std::int32_t value = 0;
  EXPECT_EQ(frame.AnswerRead(kAnswerInteger, &value).number, 0);
  frame.OpenChannel(9, "PRN");
  os.BeforeRead(kStdin, [&] { frame.ConsoleInterrupt(platform::ControlEvent::kBreak); });
  EXPECT_EQ(ExitOf([&] { frame.PauseRead(); }), Status(1));
  EXPECT_TRUE(os.seeks.empty());
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

// The fake OS for two real threads: its calls one at a time, Sleep a real
// pause, and a thread that waits for the end of the process blocked until
// the test lets it go.
class ThreadedOs : public HookedOs {
 public:
  int Write(Handle handle, const char* data, std::size_t size) override {
    std::lock_guard lock(mutex_);
    return HookedOs::Write(handle, data, size);
  }
  int Close(Handle handle) override {
    std::lock_guard lock(mutex_);
    return HookedOs::Close(handle);
  }
  void Sleep(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  void WaitForProcessEnd() override {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return ended_; });
    throw WaitingForTheEnd{};
  }
  bool waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  void EndProcess() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool ended_ = false;
};

// The interruption while the main thread writes a table to the printer: the
// record in flight is finished, no statement starts after it, and only then
// come the report and the closing, which pays the line and closes the printer
// as after any table. Nothing of the table follows the report.
TEST(ConsoleInterruptTest, WaitsForTheRecordInFlightAndStopsTheTable) {
  ThreadedOs os;
  Frame frame(os, ThrowingExit);
  frame.OpenChannel(9, "PRN");
  std::atomic<int> records{0};
  std::thread main_thread([&] {
    try {
      for (;;) {
        frame.LaidOutWrite(9, kAsaLine, {});
        ++records;
      }
    } catch (const WaitingForTheEnd&) {
    }
  });
  while (records.load() < 50) std::this_thread::yield();
  std::optional<std::uint32_t> status =
      ExitOf([&] { frame.ConsoleInterrupt(platform::ControlEvent::kInterrupt); });
  const bool stood_aside = os.waiting();
  os.EndProcess();
  main_thread.join();
  EXPECT_EQ(status, Status(0));
  EXPECT_TRUE(stood_aside);

  const std::vector<std::string> log = os.Log();
  const std::string report = "w2:quavex: error (200): program aborting due to control-C event\r\n";
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{report, "w10:\n", "c10"}));
  int table_records = 0;
  for (auto it = log.begin(); it != log.end() - 3; ++it) {
    ASSERT_TRUE(*it == "w10:TABLE\r" || *it == "w10:\nTABLE\r") << *it;
    ++table_records;
  }
  EXPECT_EQ(table_records, records.load());
}

// A write that does not end (a full pipe whose reader has stopped) holds the
// end back for about a second only; its channel, busy, is not closed.
TEST(ConsoleInterruptTest, WaitsForAStuckWriteAboutASecond) {
  HookedOs os;
  Frame frame(os, ThrowingExit);
  frame.OpenChannel(9, "PRN");
  os.BeforeWrite(kFirstOpened, [&] { frame.ConsoleInterrupt(platform::ControlEvent::kBreak); });
  EXPECT_EQ(ExitOf([&] { frame.LaidOutWrite(9, kAsaLine, {}); }), Status(1));
  EXPECT_EQ(os.sleeps, 1000);
  EXPECT_TRUE(os.closed.empty());
  EXPECT_EQ(os.written(kStderr),
            "quavex: error (200): program aborting due to control-BREAK event\r\n");
}

// A statement that the main thread begins once the interruption has started
// writes nothing: the channel is given back and the thread waits for the
// end, which lets the interruption go on at once.
TEST(ConsoleInterruptTest, NoStatementStartsOnceItHasBegun) {
  struct MainMovesOnOs : HookedOs {
    std::function<void()> during_wait;
    void Sleep(int milliseconds) override {
      HookedOs::Sleep(milliseconds);
      if (during_wait) std::exchange(during_wait, nullptr)();
    }
  } os;
  Frame frame(os, ThrowingExit);
  frame.OpenChannel(0, "CON");
  bool stood_aside = false;
  os.during_wait = [&] {
    try {
      frame.LaidOutWrite(0, kAsaLine, {});
    } catch (const WaitingForTheEnd&) {
      stood_aside = true;
    }
  };
  EXPECT_EQ(ExitOf([&] { frame.ConsoleInterrupt(platform::ControlEvent::kInterrupt); }),
            Status(0));
  EXPECT_TRUE(stood_aside);
  EXPECT_EQ(os.sleeps, 1);
  EXPECT_EQ(os.written(kStdout), "");  // no record, and so no line to pay
  EXPECT_EQ(os.written(kStderr), "quavex: error (200): program aborting due to control-C event\r\n");
}

// A failure of the closing after the interruption: report 28 and its status.
TEST(ConsoleInterruptTest, FailedClosingIsReport28) {
  HookedOs os;
  Frame frame(os, ThrowingExit);
  frame.OpenChannel(9, "PRN");
  os.FailClose(kFirstOpened, EIO);
  EXPECT_EQ(ExitOf([&] { frame.ConsoleInterrupt(platform::ControlEvent::kBreak); }),
            Status(kStatus28));
  EXPECT_EQ(os.written(kStderr),
            "quavex: error (200): program aborting due to control-BREAK event\r\n"
            "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n");
}

// An owed line is not settled before report 200; the closing settles it after.
TEST(ConsoleInterruptTest, OwedLineIsNotSettledBeforeTheReport) {
  HookedOs os;
  Frame frame(os, ThrowingExit);
  frame.OpenChannel(0, "CON");
  frame.LaidOutWrite(0, kAsaLine, {});
  EXPECT_EQ(ExitOf([&] { frame.ConsoleInterrupt(platform::ControlEvent::kInterrupt); }),
            Status(0));
  EXPECT_EQ(os.log, (std::vector<std::string>{
                        "w1:TABLE\r",
                        "w2:quavex: error (200): program aborting due to control-C event\r\n",
                        "w1:\n"}));
}

// --- A failure that a console control event caused gives way to the event ---

// The event has arrived (the terminal hung up, the read was woken with
// nothing): the failure makes no report; the main thread waits for the
// interrupt thread to end the run. (The fake's Yield throws after a while in
// place of waiting for ever.)
TEST_F(FrameTest, FailureAfterAControlEventMakesNoReport) {
  os_.control_event_arrived = true;
  EXPECT_THROW(frame_.PauseRead(), std::runtime_error);
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, FailedWriteAfterAControlEventMakesNoReport) {
  os_.control_event_arrived = true;
  os_.FailWrites(kStdout, EIO);
  EXPECT_THROW(Say(6, {"x"}), std::runtime_error);
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, FailureDuringTheInterruptionMakesNoReport) {
  frame_.OpenChannel(9, "PRN");
  os_.BeforeClose(kFirstOpened, [&] {
    // The interrupt thread is closing; now the main thread's write fails.
    os_.FailWrites(kStdout, EIO);
    EXPECT_THROW(Say(6, {"x"}), std::runtime_error);
  });
  EXPECT_EQ(ExitOf([&] { frame_.ConsoleInterrupt(platform::ControlEvent::kInterrupt); }),
            Status(0));
  EXPECT_EQ(err(), "quavex: error (200): program aborting due to control-C event\r\n");
}

TEST_F(FrameTest, AnswerReadAtEndOfInputAfterAControlEventWaits) {
  os_.control_event_arrived = true;
  std::int32_t value = 0;
  EXPECT_THROW(ReadInteger(&value), std::runtime_error);
  EXPECT_EQ(err(), "");
}

// A conversion error is the user's typing, not the event's doing.
TEST_F(FrameTest, AnswerReadConversionErrorAfterAControlEventReturns) {
  os_.control_event_arrived = true;
  os_.QueueRead(kStdin, "abc\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 64);
  os_.QueueRead(kStdin, "5\n");
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 5);
}

// --- Processor exceptions (plain reports 157, 168, 165) ---

// From signal context: the report, then the closing with the close alone (a
// printer command is not waited for); an owed line is still paid.
TEST(ProcessorExceptionTest, ReportAndClosingWithoutWaiting) {
  const std::pair<int, const char*> cases[] = {
      {kAccessViolation, "quavex: severe (157): Program Exception - access violation\r\n"},
      {kIllegalInstruction, "quavex: severe (168): Program Exception - illegal instruction\r\n"},
      {kArithmeticException, "quavex: severe (165): Program Exception - arithmetic exception\r\n"},
  };
  for (const auto& [number, line] : cases) {
    SCOPED_TRACE(number);
    HookedOs os;
    Frame frame(os, ThrowingExit);
    frame.OpenChannel(9, "PRN");
    frame.LaidOutWrite(9, kAsaLine, {});
    EXPECT_EQ(ExitOf([&] { frame.ProcessorExceptionReport(number); }),
              Status(0xC0000000u | static_cast<std::uint32_t>(number)));
    EXPECT_EQ(os.written(kStderr), line);
    EXPECT_EQ(os.written(kFirstOpened), "TABLE\r\n");
    EXPECT_TRUE(os.closed.empty());
    EXPECT_EQ(os.closed_at_fault, std::vector<Handle>{kFirstOpened});
  }
}

// QUAV0's full path is made when the frame starts (no allocation is left for
// the fault); the file is opened at the first report, not before.
TEST(ProcessorExceptionTest, ReportFileNamedAtStartOpenedAtTheReport) {
  HookedOs os;
  os.SetEnv("QUAV0", " faults.log ");
  Frame frame(os, ThrowingExit);
  os.SetEnv("QUAV0", "changed.log");
  frame.FreeWrite(6, std::vector<std::string_view>{"x"});
  EXPECT_TRUE(os.opened.empty());
  EXPECT_EQ(ExitOf([&] { frame.ProcessorExceptionReport(kAccessViolation); }),
            Status(0xC000009Du));
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/faults.log"});
  EXPECT_EQ(os.written(kFirstOpened),
            "quavex: severe (157): Program Exception - access violation\r\n");
  EXPECT_EQ(os.written(kStderr), "");
}

TEST(PlainReportTest, NonSevereReportReturns) {
  HookedOs os;
  Frame frame(os, ThrowingExit);
  EXPECT_EQ(ExitOf([&] { frame.PlainReport(kProgramAborting, kControlC); }), std::nullopt);
  EXPECT_EQ(os.written(kStderr), "quavex: error (200): program aborting due to control-C event\r\n");
}

// --- A process started without some of its standard streams ---

// Without a standard error stream the reports are lost, quietly: nothing is
// written anywhere else in their place.
TEST(ClosedStandardStreamTest, NoStandardErrorLosesTheReports) {
  HookedOs os;
  os.CloseStandardStream(platform::StandardStream::kError);
  os.FailOpens({ENOENT});
  Frame frame(os, ThrowingExit);
  EXPECT_EQ(ExitOf([&] { frame.OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_TRUE(os.log.empty());
}

TEST(ClosedStandardStreamTest, NoStandardErrorWithQuav0ReportsToTheFile) {
  HookedOs os;
  os.CloseStandardStream(platform::StandardStream::kError);
  os.SetEnv("QUAV0", "errors.log");
  Frame frame(os, ThrowingExit);
  frame.PlainReport(kProgramAborting, kControlC);
  EXPECT_EQ(os.written(kFirstOpened),
            "quavex: error (200): program aborting due to control-C event\r\n");
}

// Without a standard output the console is opened by its name for a table
// on the screen, and closed after it; the screen channel's writes fail.
TEST(ClosedStandardStreamTest, NoStandardOutputOpensTheConsoleByName) {
  HookedOs os;
  os.CloseStandardStream(platform::StandardStream::kOutput);
  Frame frame(os, ThrowingExit);
  frame.OpenChannel(0, "con");
  frame.LaidOutWrite(0, kAsaLine, {});
  frame.CloseChannel(0);
  EXPECT_EQ(os.opened, std::vector<std::string>{"CON"});
  EXPECT_EQ(os.written(kFirstOpened), "TABLE\r\n");
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(ExitOf([&] { frame.FreeWrite(6, std::vector<std::string_view>{"x"}); }),
            Status(kStatus38));
  EXPECT_EQ(os.written(kStderr), ErrorLine(os, EBADF) +
                                     "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n");
}

TEST(ClosedStandardStreamTest, NoStandardInputIsAReadError) {
  HookedOs os;
  os.CloseStandardStream(platform::StandardStream::kInput);
  Frame frame(os, ThrowingExit);
  std::int32_t value = 0;
  records::Failure failure = frame.AnswerRead(kAnswerInteger, &value);
  EXPECT_EQ(failure.number, 39);
  EXPECT_EQ(failure.os_error, EBADF);
}

// --- QUAV0: reports appended to a file (Destination) ---

TEST(Quav0Test, ReportsGoToTheFileAndNotToStderr) {
  HookedOs os;
  os.SetEnv("QUAV0", " errors.log ");
  os.FailOpens({ENOENT});
  Frame frame(os, ThrowingExit);
  EXPECT_EQ(ExitOf([&] { frame.OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_EQ(os.opened, (std::vector<std::string>{"PRN", "/cwd/errors.log"}));
  ASSERT_EQ(os.open_modes.size(), 2u);
  EXPECT_EQ(os.open_modes[1], platform::OpenMode::kWriteAppendCreate);
  EXPECT_EQ(os.written(kFirstOpened),
            "quavex: No such file or directory\r\n"
            "quavex: severe (29): file not found, unit 9, file PRN\r\n");
  EXPECT_EQ(os.written(kStderr), "");
  EXPECT_EQ(os.written(kStdout), "");
}

TEST(Quav0Test, FileIsOpenedOnceForTheRun) {
  HookedOs os;
  os.SetEnv("QUAV0", "errors.log");
  Frame frame(os, ThrowingExit);
  frame.PlainReport(kProgramAborting, kControlC);
  frame.PlainReport(kProgramAborting, kControlBreak);
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/errors.log"});
  EXPECT_EQ(os.written(kFirstOpened),
            "quavex: error (200): program aborting due to control-C event\r\n"
            "quavex: error (200): program aborting due to control-BREAK event\r\n");
  EXPECT_EQ(os.written(kStderr), "");
}

TEST(Quav0Test, NotOpenedWithoutAReport) {
  HookedOs os;
  os.SetEnv("QUAV0", "errors.log");
  Frame frame(os, ThrowingExit);
  frame.FreeWrite(6, std::vector<std::string_view>{"x"});
  EXPECT_EQ(ExitOf([&] { frame.StopProgram(); }), Status(0));
  EXPECT_TRUE(os.opened.empty());
}

// The file cannot be opened: the reports stay on the standard error stream.
TEST(Quav0Test, UnopenableFileLeavesReportsOnStderr) {
  HookedOs os;
  os.SetEnv("QUAV0", "nodir/errors.log");
  os.FailOpens({ENOENT, ENOENT});
  Frame frame(os, ThrowingExit);
  EXPECT_EQ(ExitOf([&] { frame.OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_EQ(os.written(kStderr),
            "quavex: No such file or directory\r\n"
            "quavex: severe (29): file not found, unit 9, file PRN\r\n");
}

// --- QUAV5 and QUAV6 (ConnectDefault step 1) ---

TEST(Quav6Test, ScreenWritesGoToTheFile) {
  HookedOs os;
  os.SetEnv("QUAV6", "  out.txt ");
  Frame frame(os, ThrowingExit);
  frame.FreeWrite(6, std::vector<std::string_view>{"abc"});
  frame.LaidOutWrite(6, kScreenPrompt, {});
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/out.txt"});
  ASSERT_EQ(os.open_modes.size(), 1u);
  EXPECT_EQ(os.open_modes[0], platform::OpenMode::kReadWriteCreate);  // status unknown
  EXPECT_EQ(os.written(kFirstOpened), " abc\r\n T=");
  EXPECT_EQ(os.written(kStdout), "");
  // Its name in a report is the full path.
  os.FailWrites(kFirstOpened, ENOSPC);
  EXPECT_EQ(ExitOf([&] { frame.FreeWrite(6, std::vector<std::string_view>{"d"}); }),
            Status(kStatus38));
  EXPECT_EQ(os.written(kStderr),
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 6, file /cwd/out.txt\r\n");
  // The closing at the end closes the file.
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

TEST(Quav6Test, DeviceNameIsNotMadeAPath) {
  HookedOs os;
  os.SetEnv("QUAV6", "CON");
  Frame frame(os, ThrowingExit);
  frame.FreeWrite(6, std::vector<std::string_view>{"abc"});
  EXPECT_TRUE(os.opened.empty());
  EXPECT_EQ(os.written(kStdout), " abc\r\n");
}

TEST(Quav6Test, FileThatCannotBeOpenedIsAReport) {
  HookedOs os;
  os.SetEnv("QUAV6", "out.txt");
  os.FailOpens({EISDIR});
  Frame frame(os, ThrowingExit);
  EXPECT_EQ(ExitOf([&] { frame.FreeWrite(6, std::vector<std::string_view>{"abc"}); }),
            Status(0xC000001Eu));
  EXPECT_EQ(os.written(kStderr), ErrorLine(os, EISDIR) +
                                     "quavex: severe (30): open failure, unit 6, file "
                                     "/cwd/out.txt\r\n");
}

TEST(Quav6Test, ReadOnlyFileIsReport47AtTheFirstWrite) {
  HookedOs os;
  os.SetEnv("QUAV6", "out.txt");
  os.FailOpens({EACCES});
  Frame frame(os, ThrowingExit);
  EXPECT_EQ(ExitOf([&] { frame.FreeWrite(6, std::vector<std::string_view>{"abc"}); }),
            Status(kStatus47));
  EXPECT_EQ(os.written(kStderr),
            "quavex: severe (47): write to READONLY file, unit 6, file /cwd/out.txt\r\n");
  EXPECT_EQ(os.written(kFirstOpened), "");
}

TEST(Quav5Test, AnswersAreReadFromTheFile) {
  HookedOs os;
  os.SetEnv("QUAV5", "answers.txt");
  os.QueueRead(kFirstOpened, "42\n");
  Frame frame(os, ThrowingExit);
  std::int32_t value = 0;
  EXPECT_EQ(frame.AnswerRead(kAnswerInteger, &value).number, 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/answers.txt"});
  ASSERT_EQ(os.open_modes.size(), 1u);
  EXPECT_EQ(os.open_modes[0], platform::OpenMode::kReadOnly);  // status old
  EXPECT_FALSE(frame.KeyboardIsTerminal());
  // The closing at the end closes the file.
  EXPECT_EQ(ExitOf([&] { frame.StopProgram(); }), Status(0));
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

TEST(Quav5Test, MissingFileIsReport29NamingTheFullPath) {
  HookedOs os;
  os.SetEnv("QUAV5", "missing.txt");
  os.FailOpens({ENOENT});
  Frame frame(os, ThrowingExit);
  std::int32_t value = 0;
  EXPECT_EQ(ExitOf([&] { frame.AnswerRead(kAnswerInteger, &value); }), Status(kStatus29));
  EXPECT_EQ(os.written(kStderr),
            "quavex: No such file or directory\r\n"
            "quavex: severe (29): file not found, unit 5, file /cwd/missing.txt\r\n");
  // Status old: the file is not created.
  ASSERT_EQ(os.open_modes.size(), 1u);
  EXPECT_NE(os.open_modes[0], platform::OpenMode::kReadWriteCreate);
  EXPECT_NE(os.open_modes[0], platform::OpenMode::kWriteAppendCreate);
}

// --- The pause read and the answer reads, as the frame sees them ---

TEST_F(FrameTest, PauseReadTakesOneLine) {
  os_.QueueRead(kStdin, "anything at all\n5\n");
  frame_.PauseRead();
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, PauseReadAtEndOfInputIsReport24) {
  EXPECT_EQ(ExitOf([&] { frame_.PauseRead(); }), Status(kStatus24));
  EXPECT_EQ(err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
  EXPECT_EQ(out(), "");
}

TEST_F(FrameTest, PauseReadOfControlZIsReport24) {
  os_.QueueRead(kStdin, "\x1a\r\n");
  EXPECT_EQ(ExitOf([&] { frame_.PauseRead(); }), Status(kStatus24));
  EXPECT_EQ(err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
}

// A line that a terminal does not deliver whole (a second short read) is
// report 22; from a pipe the pieces make one line.
TEST_F(FrameTest, PauseReadOfARefusedLineIsReport22) {
  os_.SetTerminal(kStdin, true);
  os_.QueueRead(kStdin, "abc");
  os_.QueueRead(kStdin, "def");
  EXPECT_EQ(ExitOf([&] { frame_.PauseRead(); }), Status(0xC0000016u));
  EXPECT_EQ(err(), "quavex: severe (22): input record too long, unit 5, file CONIN$\r\n");
}

TEST_F(FrameTest, PipedKeyboardLineInPiecesIsOneAnswer) {
  os_.SetType(kStdin, platform::StreamType::kPipe);
  os_.QueueRead(kStdin, "1");
  os_.QueueRead(kStdin, "00");
  os_.QueueRead(kStdin, "\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 100);
}

// A prompt on channel 6 leaves its line open without a debt: no LF before
// the report, which follows the prompt on the same line of the terminal.
TEST_F(FrameTest, ReportAfterAScreenPromptGetsNoLf) {
  Write(6, kScreenPrompt);
  EXPECT_EQ(ExitOf([&] { frame_.PauseRead(); }), Status(kStatus24));
  EXPECT_EQ(out(), " T=");
  EXPECT_EQ(err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
}

TEST_F(FrameTest, PauseReadErrorIsReport39AfterTheSystemErrorLine) {
  os_.QueueReadError(kStdin, EIO);
  EXPECT_EQ(ExitOf([&] { frame_.PauseRead(); }), Status(kStatus39));
  EXPECT_EQ(err(), ErrorLine(os_, EIO) +
                       "quavex: severe (39): error during read, unit 5, file CONIN$\r\n");
}

TEST_F(FrameTest, PauseReadInterruptedBySignalReadsOn) {
  os_.QueueReadError(kStdin, EINTR);
  os_.QueueRead(kStdin, "\n");
  frame_.PauseRead();
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, PauseReadWithFailedLfBeforeItIsReport38) {
  os_.SetTerminal(kStdin, true);
  os_.QueueRead(kStdin, "\n");
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  os_.FailWrites(kStdout, ENOSPC);
  EXPECT_EQ(ExitOf([&] { frame_.PauseRead(); }), Status(kStatus38));
  // The screen's LF before the report fails too (its line), then the
  // channel's own error and the report; the line counts as settled, so the
  // closing adds nothing.
  EXPECT_EQ(err(),
            "quavex: No space left on device\r\n"
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 5, file CONIN$\r\n");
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
    HookedOs os;
    c.script(os);
    Frame frame(os, ThrowingExit);
    std::int32_t value = 0;
    std::optional<std::uint32_t> exit;
    int status = 0;
    exit = ExitOf([&] { status = frame.AnswerRead(kAnswerInteger, &value).number; });
    EXPECT_EQ(exit, std::nullopt);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(os.written(kStderr), "");
    EXPECT_EQ(os.written(kStdout), "");
    // The channel was released: the next read works.
    os.QueueRead(kStdin, "8\n");
    EXPECT_EQ(frame.AnswerRead(kAnswerInteger, &value).number, 0);
    EXPECT_EQ(value, 8);
  }
}

TEST_F(FrameTest, AnswerReadWithFailedLfBeforeItIsStatus38) {
  os_.SetTerminal(kStdin, true);
  os_.QueueRead(kStdin, "1\n");
  frame_.OpenChannel(0, "CON");
  Write(0, kAsaLine);
  os_.FailWrites(kStdout, ENOSPC, /*sticky=*/false);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 38);
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, RealAnswerRead) {
  os_.QueueRead(kStdin, "12.5\n");
  constexpr records::CodedLayout kAnswerReal = Encode({BN(), records::F(10, 0)});
  float value = 0;
  EXPECT_EQ(frame_.AnswerRead(kAnswerReal, &value).number, 0);
  EXPECT_EQ(value, 12.5f);
}

TEST_F(FrameTest, FailKeyboardReadEndsWithTheReport) {
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), -1);
  EXPECT_EQ(ExitOf([&] { frame_.FailKeyboardRead({records::kEndOfInput, 0}); }), Status(kStatus24));
  EXPECT_EQ(err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
}

// The OS's text for the read's error comes first, as for every failure with one.
TEST_F(FrameTest, FailKeyboardReadOfAReadErrorShowsTheOsText) {
  std::int32_t value = 0;
  os_.QueueReadError(kStdin, EACCES);
  records::Failure failure = frame_.AnswerRead(kAnswerInteger, &value);
  EXPECT_EQ(failure.number, 39);
  EXPECT_EQ(ExitOf([&] { frame_.FailKeyboardRead(failure); }), Status(kStatus39));
  EXPECT_EQ(err(),
            "quavex: Permission denied\r\n"
            "quavex: severe (39): error during read, unit 5, file CONIN$\r\n");
}

}  // namespace
}  // namespace runtime
