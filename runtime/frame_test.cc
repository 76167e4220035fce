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
using records::BN;
using records::Encode;
using records::I;
using records::Lit;
using records::NoAdvance;
using testing_support::FakeOs;
using testing_support::kAccessDeniedError;
using testing_support::kFileNotFoundError;
using testing_support::kFirstOpened;
using testing_support::kOtherOpenError;
using testing_support::kStderr;
using testing_support::kStdin;
using testing_support::kStdout;
using testing_support::kWriteProtectError;
using testing_support::OpenedHandle;
using testing_support::ProcessExit;
using testing_support::ThrowingExit;
using testing_support::WaitingForTheEnd;

// The status the process ends with after a severe report: the report's
// number under 0xC0000000. For a number that comes from a table of cases;
// the ones the tests name are spelled out below.
constexpr std::uint32_t SevereStatus(int number) {
  return 0xC0000000u | static_cast<std::uint32_t>(number);
}

constexpr std::uint32_t kStatus22 = 0xC0000016u;
constexpr std::uint32_t kStatus24 = 0xC0000018u;
constexpr std::uint32_t kStatus28 = 0xC000001Cu;
constexpr std::uint32_t kStatus29 = 0xC000001Du;
constexpr std::uint32_t kStatus30 = 0xC000001Eu;
constexpr std::uint32_t kStatus38 = 0xC0000026u;
constexpr std::uint32_t kStatus39 = 0xC0000027u;
constexpr std::uint32_t kStatus41 = 0xC0000029u;
constexpr std::uint32_t kStatus47 = 0xC000002Fu;
constexpr std::uint32_t kStatus157 = 0xC000009Du;

// The first handle the fake hands out for an open.

// ASA records of the table: "TABLE" after a blank control byte, a page eject,
// and a record left open ("$"). On channel 6 a prompt with no advance.
constexpr records::CodedLayout kAsaLine = Encode({Lit(" TABLE")});
constexpr records::CodedLayout kAsaSecond = Encode({Lit(" ROW")});
constexpr records::CodedLayout kAsaEject = Encode({Lit("1")});
constexpr records::CodedLayout kAsaOpenLine = Encode({Lit(" PAPER?"), NoAdvance()});
constexpr records::CodedLayout kScreenPrompt = Encode({Lit(" T="), NoAdvance()});
constexpr records::CodedLayout kAnswerInteger = Encode({BN(), I(4)});

// The fake OS with one-shot hooks that run before a read, write or close on
// a handle, or in the first pause asked for (to act from "another thread" in
// the middle of a statement), and a log of the order of writes, closes and
// seeks.
class HookedOs : public FakeOs {
 public:
  using Hook = std::function<void()>;

  void BeforeRead(Handle handle, Hook hook) { read_hooks_.emplace_back(handle, std::move(hook)); }
  void BeforeWrite(Handle handle, Hook hook) { write_hooks_.emplace_back(handle, std::move(hook)); }
  void BeforeClose(Handle handle, Hook hook) { close_hooks_.emplace_back(handle, std::move(hook)); }
  void DuringSleep(Hook hook) { sleep_hook_ = std::move(hook); }

  // "w<handle>:<bytes>", "c<handle>", "s<handle>:<bytes back>".
  std::vector<std::string> log;

  platform::ReadOutcome Read(Handle handle, char* buffer, std::size_t size) override {
    Run(read_hooks_, handle);
    return FakeOs::Read(handle, buffer, size);
  }
  int Write(Handle handle, const char* data, std::size_t size) override {
    Run(write_hooks_, handle);
    int error = FakeOs::Write(handle, data, size);
    if (error == 0)
      log.push_back("w" + std::to_string(static_cast<std::intptr_t>(handle)) + ":" +
                    std::string(data, size));
    return error;
  }
  int Close(Handle handle) override {
    Run(close_hooks_, handle);
    log.push_back("c" + std::to_string(static_cast<std::intptr_t>(handle)));
    return FakeOs::Close(handle);
  }
  int SeekBack(Handle handle, std::size_t bytes) override {
    log.push_back("s" + std::to_string(static_cast<std::intptr_t>(handle)) + ":" +
                  std::to_string(bytes));
    return FakeOs::SeekBack(handle, bytes);
  }
  void Sleep(int milliseconds) override {
    FakeOs::Sleep(milliseconds);
    if (sleep_hook_) std::exchange(sleep_hook_, nullptr)();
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
  Hook sleep_hook_;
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

// The system-error line before a report: the OS's text for `error`, or the
// line for an error that has none.
std::string ErrorLine(int error) {
  std::optional<std::string> text = FakeOs().ErrorText(error);
  if (text) return "quavex: " + *text + "\r\n";
  return "quavex: FormatMessage failed for sysmem message number " + std::to_string(error) + "\r\n";
}

// The fake OS and a frame over it, with shorthands for the statements. The
// frame is made at its first use, so that a test can first set up on `os`
// what the frame takes from the process when it is made: the standard
// streams the process has, and QUAV0.
class Bench {
 public:
  Frame& frame() {
    if (!frame_) frame_.emplace(os, ThrowingExit);
    return *frame_;
  }

  void Say(int channel, std::initializer_list<std::string_view> items) {
    frame().FreeWrite(channel, std::span<const std::string_view>(items.begin(), items.size()));
  }
  void Write(int channel, records::Layout layout) { frame().LaidOutWrite(channel, layout, {}); }
  int ReadInteger(std::int32_t* value) { return frame().AnswerRead(kAnswerInteger, value).number; }

  std::string out() const { return os.written(kStdout); }
  std::string err() const { return os.written(kStderr); }
  std::string printer(Handle handle = kFirstOpened) const { return os.written(handle); }

  HookedOs os;

 private:
  std::optional<Frame> frame_;
};

// One bench for the test. A table of cases makes a bench of its own for each
// case instead, so that no case sees what another left behind.
class FrameTest : public ::testing::Test, public Bench {};

// The other groups of tests, on the same fixture.
using OpenChannelTest = FrameTest;
using ConsoleInterruptTest = FrameTest;
using ProcessorExceptionTest = FrameTest;
using PlainReportTest = FrameTest;
using ClosedStandardStreamTest = FrameTest;
using Quav0Test = FrameTest;
using Quav5And6Test = FrameTest;

// What a case of a table does on its bench.
using Step = std::function<void(Bench&)>;
using Seeks = std::vector<std::pair<Handle, std::size_t>>;
using Log = std::vector<std::string>;

// Beginnings that several cases share.
void OpenPrinter(Bench& b) { b.frame().OpenChannel(9, "PRN"); }
void PrinterOwingALine(Bench& b) {
  b.frame().OpenChannel(9, "PRN");
  b.Write(9, kAsaLine);
}
void Channel0OwingALine(Bench& b) {
  b.frame().OpenChannel(0, "CON");
  b.Write(0, kAsaLine);
}
// The standard input a disk file, with "34\n" read ahead of the answer.
void ReadAheadOfADiskFile(Bench& b) {
  b.os.SetType(kStdin, platform::StreamType::kDiskFile);
  b.os.QueueRead(kStdin, "12\n34\n");
  std::int32_t value = 0;
  EXPECT_EQ(b.ReadInteger(&value), 0);
}

// --- Default connections (ConnectDefault) ---

TEST_F(FrameTest, Channel6ConnectsToStandardOutputOnFirstWrite) {
  Say(6, {"abc"});
  Say(6, {});
  EXPECT_EQ(out(), " abc\r\n\r\n");
  EXPECT_TRUE(os.opened.empty());
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, Channel5ConnectsToStandardInputOnFirstRead) {
  os.QueueRead(kStdin, "12\r\n  7\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(os.opened.empty());
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
  // Its name in a report.
  EXPECT_EQ(ExitOf([&] { frame().PauseRead(); }), Status(kStatus24));
  EXPECT_EQ(err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
}

TEST_F(FrameTest, KeyboardIsTerminalFollowsStandardInput) {
  os.SetTerminal(kStdin, true);
  EXPECT_TRUE(frame().KeyboardIsTerminal());
  Bench piped;
  piped.os.SetType(kStdin, platform::StreamType::kPipe);
  EXPECT_FALSE(piped.frame().KeyboardIsTerminal());
}

// --- The console's line state shared by channels 0, 5 and 6 ---

// stdin a terminal: one link for 0, 5 and 6. An ASA line on channel 0 owes
// an LF that a read on channel 5 pays before it waits.
TEST_F(FrameTest, TerminalKeyboardSharesTheConsoleLineWithChannel0) {
  os.SetTerminal(kStdin, true);
  os.SetTerminal(kStdout, true);
  os.QueueRead(kStdin, "3\n");
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  EXPECT_EQ(out(), "TABLE\r");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r\n");
  // Nothing is owed any more: the close and channel 6 add no LF.
  frame().CloseChannel(0);
  Say(6, {"END"});
  EXPECT_EQ(out(), "TABLE\r\n END\r\n");
}

// The console is connected anew for every table; the OS is asked about the
// standard stream behind it only the first time.
TEST_F(FrameTest, StandardStreamIsDescribedOnce) {
  os.SetTerminal(kStdout, true);
  for (int table = 0; table < 3; ++table) {
    frame().OpenChannel(0, "CON");
    Write(0, kAsaLine);
    frame().CloseChannel(0);
  }
  EXPECT_EQ(os.type_queries, 1);
  EXPECT_EQ(out(), "TABLE\r\nTABLE\r\nTABLE\r\n");
}

// The dialogue's order: the close pays the LF, the read then finds nothing owed.
TEST_F(FrameTest, TerminalKeyboardCloseOfChannel0PaysTheLine) {
  os.SetTerminal(kStdin, true);
  os.QueueRead(kStdin, "3\n");
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  Write(0, kAsaEject);
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\f\r\n");
  Write(6, kScreenPrompt);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r\f\r\n T=");
}

// An ASA record left open ("$"): the read writes nothing, the answer follows
// the prompt, and the line is Fresh afterwards.
TEST_F(FrameTest, TerminalKeyboardAfterOpenAsaLineWritesNothing) {
  os.SetTerminal(kStdin, true);
  os.QueueRead(kStdin, "1\n");
  frame().OpenChannel(0, "CON");
  Write(0, kAsaOpenLine);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  frame().CloseChannel(0);
  Say(6, {"x"});
  EXPECT_EQ(out(), "PAPER? x\r\n");
}

// stdin a pipe: channel 5 has its own link ("CONIN$"); a read neither looks
// at nor settles the console's line, which channel 6 then settles.
TEST_F(FrameTest, PipedKeyboardHasItsOwnLink) {
  os.SetType(kStdin, platform::StreamType::kPipe);
  os.QueueRead(kStdin, "3\n");
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r");
  Say(6, {"x"});
  EXPECT_EQ(out(), "TABLE\r\n x\r\n");
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\n x\r\n");
}

TEST_F(FrameTest, DiskFileKeyboardHasItsOwnLink) {
  os.SetType(kStdin, platform::StreamType::kDiskFile);
  os.QueueRead(kStdin, "3\n");
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r");
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\n");
}

// Channels 0 and 6 share the console whatever the keyboard is.
TEST_F(FrameTest, Channel6PaysTheLfOwedByChannel0) {
  Say(6, {"a"});
  frame().OpenChannel(0, "con");
  Write(0, kAsaLine);
  Write(0, kAsaSecond);
  Say(6, {"b"});
  EXPECT_EQ(out(), " a\r\nTABLE\r\nROW\r\n b\r\n");
  frame().CloseChannel(0);
  EXPECT_EQ(out(), " a\r\nTABLE\r\nROW\r\n b\r\n");
}

// --- OpenChannel ---

TEST_F(OpenChannelTest, PrinterInAnyCase) {
  for (const char* name : {"PRN", "prn", "Prn", "pRN", "  PRN  "}) {
    SCOPED_TRACE(name);
    Bench b;
    b.frame().OpenChannel(9, name);
    ASSERT_EQ(b.os.opened, std::vector<std::string>{"PRN"});
    // Opened for writing first (no read-only attempt).
    ASSERT_EQ(b.os.open_modes.size(), 1u);
    EXPECT_NE(b.os.open_modes[0], platform::OpenMode::kReadOnly);
    b.Write(9, kAsaLine);
    b.Write(9, kAsaSecond);
    b.frame().CloseChannel(9);
    EXPECT_EQ(b.printer(), "TABLE\r\nROW\r\n");
    EXPECT_EQ(b.os.closed, std::vector<Handle>{kFirstOpened});
    EXPECT_EQ(b.out(), "");
    EXPECT_EQ(b.err(), "");
  }
}

TEST_F(OpenChannelTest, ConsoleInAnyCase) {
  for (const char* name : {"CON", "con", "Con", "cOn", " con  "}) {
    SCOPED_TRACE(name);
    Bench b;
    b.frame().OpenChannel(0, name);
    b.Write(0, kAsaLine);
    b.frame().CloseChannel(0);
    EXPECT_TRUE(b.os.opened.empty());
    EXPECT_TRUE(b.os.closed.empty());  // the standard output stays open
    EXPECT_EQ(b.out(), "TABLE\r\n");
    EXPECT_EQ(b.err(), "");
  }
}

TEST_F(OpenChannelTest, NameTakenUpTo256Bytes) {
  std::string name = std::string(256, 'a') + "bbbb";
  frame().OpenChannel(3, name);
  ASSERT_EQ(os.opened.size(), 1u);
  EXPECT_EQ(os.opened[0], std::string(256, 'a'));
}

struct OpenErrorCase {
  const char* what;
  int error;
  int report;
  const char* text;
};

// What each kind of failed open reports (the platform's own table says which
// of its errors is of which kind).
TEST(OpenErrorReportTest, EachKindHasItsReport) {
  using platform::OpenError;
  const std::pair<OpenError, int> cases[] = {
      {OpenError::kNotFound, 29}, {OpenError::kTooManyFiles, 30},  {OpenError::kAccessDenied, 9},
      {OpenError::kNoDevice, 42}, {OpenError::kAlreadyExists, 10}, {OpenError::kBadName, 43},
      {OpenError::kOther, 30},
  };
  for (const auto& [kind, report] : cases) {
    EXPECT_EQ(OpenErrorReport(kind), report) << static_cast<int>(kind);
  }
}

// A failed open: the system-error line, then the report naming channel 9 and
// "PRN", then the end of the process with the report code.
TEST_F(OpenChannelTest, FailedPrinterOpenReports) {
  const OpenErrorCase cases[] = {
      {"not found", kFileNotFoundError, 29, "file not found"},
      {"access denied", kAccessDeniedError, 9, "permission to access file denied"},
      {"write protected", kWriteProtectError, 9, "permission to access file denied"},
      {"other", kOtherOpenError, 30, "open failure"},
  };
  for (const OpenErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool refused = c.report == 9;
    Bench b;
    // A refused open is tried once more for reading only, and fails again.
    if (refused) {
      b.os.FailOpens({c.error, c.error});
    } else {
      b.os.FailOpens({c.error});
    }
    std::optional<std::uint32_t> status = ExitOf([&] { b.frame().OpenChannel(9, "PRN"); });
    EXPECT_EQ(status, Status(SevereStatus(c.report)));
    EXPECT_EQ(b.err(), ErrorLine(c.error) + "quavex: severe (" + std::to_string(c.report) +
                           "): " + c.text + ", unit 9, file PRN\r\n");
    std::vector<std::string> expected_opens =
        refused ? std::vector<std::string>{"PRN", "PRN"} : std::vector<std::string>{"PRN"};
    EXPECT_EQ(b.os.opened, expected_opens);
    if (refused) {  // the retry still creates: a file it cannot make is "denied"
      ASSERT_EQ(b.os.open_modes.size(), 2u);
      EXPECT_EQ(b.os.open_modes[1], platform::OpenMode::kReadOnlyCreate);
    }
    EXPECT_TRUE(b.os.closed.empty());
    EXPECT_EQ(b.out(), "");
  }
}

TEST_F(OpenChannelTest, FailedOpenNamesTheChannelNumber) {
  os.FailOpens({kFileNotFoundError});
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(7, " data.txt "); }), Status(kStatus29));
  EXPECT_EQ(os.opened, std::vector<std::string>{"data.txt"});
  EXPECT_EQ(err(),
            "quavex: No such file or directory\r\n"
            "quavex: severe (29): file not found, unit 7, file data.txt\r\n");
}

// The failed open leaves nothing behind: the closing at the end of the run
// finds no channel 9.
TEST_F(OpenChannelTest, FailedOpenLeavesNoChannel) {
  Say(6, {"x"});
  os.FailOpens({kFileNotFoundError});
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_TRUE(os.closed.empty());
  EXPECT_EQ(out(), " x\r\n");
}

struct ReadOnlyCase {
  const char* what;
  int refusal;
  Step connect;  // connects for reading only, or names the file to connect
  Step write;    // the first write
  std::string path;
  std::string err;
};

// A file refused for writing is connected for reading only, which is no
// report; the first write is report 47. The same for the printer (whatever
// the refusal) and for the screen's file named by QUAV6, connected at that
// first write.
TEST_F(OpenChannelTest, ReadOnlyRetrySucceedsThenFirstWriteIsReport47) {
  const Step write_printer = [](Bench& b) { b.Write(9, kAsaLine); };
  const std::string printer_report =
      "quavex: severe (47): write to READONLY file, unit 9, file PRN\r\n";
  const ReadOnlyCase cases[] = {
      {"PRN", kAccessDeniedError, OpenPrinter, write_printer, "PRN", printer_report},
      {"PRN", kWriteProtectError, OpenPrinter, write_printer, "PRN", printer_report},
      {"QUAV6", kAccessDeniedError, [](Bench& b) { b.os.SetEnv("QUAV6", "out.txt"); },
       [](Bench& b) { b.Say(6, {"abc"}); }, "/cwd/out.txt",
       "quavex: severe (47): write to READONLY file, unit 6, file /cwd/out.txt\r\n"},
  };
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", error " + std::to_string(c.refusal));
    Bench b;
    b.os.FailOpens({c.refusal});
    c.connect(b);
    EXPECT_EQ(ExitOf([&] { c.write(b); }), Status(kStatus47));
    EXPECT_EQ(b.os.opened, (std::vector<std::string>{c.path, c.path}));
    ASSERT_EQ(b.os.open_modes.size(), 2u);
    EXPECT_EQ(b.os.open_modes[1], platform::OpenMode::kReadOnlyCreate);  // still creates
    EXPECT_EQ(b.err(), c.err);
    EXPECT_EQ(b.os.written(kFirstOpened), "");
    // The closing after the report still closes the handle.
    EXPECT_EQ(b.os.closed, std::vector<Handle>{kFirstOpened});
  }
}

// A job for the spooler ends at its last record: its close pays no owed line
// feed (a page printer would start a blank sheet for it). The job's title
// reaches the printer's open.
TEST_F(OpenChannelTest, ASpooledJobEndsAtItsLastRecord) {
  os.printer_is_spooler = true;
  frame().OpenChannel(9, "PRN", "morvandelquistor 0 to 1 deg C, pitch 10.0");
  Write(9, kAsaLine);
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r");
  EXPECT_EQ(os.job_titles, std::vector<std::string>{"morvandelquistor 0 to 1 deg C, pitch 10.0"});
  // The next table, to the screen, starts on a fresh line.
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\n");
}

// A second cycle opens its channel afresh: the printer's line state is new.
TEST_F(FrameTest, SecondCycleStartsAfresh) {
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame().CloseChannel(0);
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().CloseChannel(9);
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().CloseChannel(9);
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\nTABLE\r\n");
  EXPECT_EQ(printer(kFirstOpened), "TABLE\r\n");
  EXPECT_EQ(printer(OpenedHandle(1)), "TABLE\r\n");
  EXPECT_EQ(os.closed, (std::vector<Handle>{kFirstOpened, OpenedHandle(1)}));
}

// --- CloseChannel ---

TEST_F(FrameTest, CloseAfterPrinterTableSendsExactlyOneLf) {
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  Write(9, kAsaSecond);
  Write(9, kAsaEject);
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r\nROW\r\f\r\n");
  EXPECT_EQ(os.log,
            (std::vector<std::string>{"w10:TABLE\r", "w10:\nROW\r", "w10:\f\r", "w10:\n", "c10"}));
  // A second close is no error and writes nothing.
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r\nROW\r\f\r\n");
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, CloseAfterConsoleTableSendsExactlyOneLf) {
  Say(6, {"x"});
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  Write(0, kAsaEject);
  frame().CloseChannel(0);
  EXPECT_EQ(out(), " x\r\nTABLE\r\f\r\n");
  EXPECT_TRUE(os.closed.empty());
}

TEST_F(FrameTest, CloseWithNothingOwedWritesNothing) {
  frame().OpenChannel(9, "PRN");
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "");
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

TEST_F(FrameTest, CloseOfAnUnconnectedChannelIsNoError) {
  frame().CloseChannel(9);
  frame().CloseChannel(0);
  EXPECT_TRUE(os.closed.empty());
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
}

// --- A failed close: report 28 ---

struct FailedCloseCase {
  const char* what;
  Step before;     // the channels in use
  Step failure;    // what is to fail
  Step statement;  // the close, or the end of the run that closes
  std::string err;
  std::vector<Handle> closed;
  std::optional<std::string> printer = std::nullopt;
  std::optional<Seeks> seeks = std::nullopt;
};

// Whatever fails in a close (the OS's close, the owed LF before it, giving
// back the read-ahead) and whoever closes, it is report 28 with the file
// "Unknown", and its status. CloseChannel gives the OS's text for the error
// first; the closing at the end of the run (after a report, at STOP, after
// an interruption) makes the plain report. A handle is closed once: the
// closing at the end does not find a channel that failed to close again.
TEST_F(FrameTest, FailedCloseIsReport28WithUnknownFile) {
  const FailedCloseCase cases[] = {
      {.what = "CloseChannel, the close fails",
       .before = PrinterOwingALine,
       .failure = [](Bench& b) { b.os.FailClose(kFirstOpened, ENOSPC); },
       .statement = [](Bench& b) { b.frame().CloseChannel(9); },
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = "TABLE\r\n"},
      // A printer command that ended with a non-zero status: no OS error
      // number, so no system-error line.
      {.what = "CloseChannel, the close fails without an OS error",
       .before = PrinterOwingALine,
       .failure = [](Bench& b) { b.os.FailClose(kFirstOpened, -1); },
       .statement = [](Bench& b) { b.frame().CloseChannel(9); },
       .err = "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = "TABLE\r\n"},
      // The handle is closed all the same.
      {.what = "CloseChannel, the owed LF fails",
       .before = PrinterOwingALine,
       .failure = [](Bench& b) { b.os.FailWrites(kFirstOpened, EIO); },
       .statement = [](Bench& b) { b.frame().CloseChannel(9); },
       .err = ErrorLine(EIO) + "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = "TABLE\r"},
      // Report 38, then the closing's report 28, whose status ends the run.
      {.what = "a write fails, then the owed LF at the closing",
       .before = PrinterOwingALine,
       .failure = [](Bench& b) { b.os.FailWrites(kFirstOpened, ENOSPC); },
       .statement = [](Bench& b) { b.Write(9, kAsaSecond); },
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (38): error during write, unit 9, file PRN\r\n"
              "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = "TABLE\r"},
      // A failure of the closing replaces the status of the stop.
      {.what = "STOP, the close fails",
       .before = OpenPrinter,
       .failure = [](Bench& b) { b.os.FailClose(kFirstOpened, EIO); },
       .statement = [](Bench& b) { b.frame().StopProgram(); },
       .err = "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = ""},
      {.what = "an interruption, the close fails",
       .before = OpenPrinter,
       .failure = [](Bench& b) { b.os.FailClose(kFirstOpened, EIO); },
       .statement = [](Bench& b) { b.frame().ConsoleInterrupt(platform::ControlEvent::kBreak); },
       .err = "quavex: error (200): program aborting due to control-BREAK event\r\n"
              "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = ""},
      // The standard input itself stays open.
      {.what = "STOP, the read-ahead cannot be given back",
       .before = ReadAheadOfADiskFile,
       .failure = [](Bench& b) { b.os.FailSeek(ESPIPE); },
       .statement = [](Bench& b) { b.frame().StopProgram(); },
       .err = "quavex: severe (28): CLOSE error, unit 5, file \"Unknown\"\r\n",
       .closed = {},
       .seeks = Seeks{{kStdin, 3}}},
      {.what = "CloseChannel(5), the read-ahead cannot be given back",
       .before = ReadAheadOfADiskFile,
       .failure = [](Bench& b) { b.os.FailSeek(ESPIPE); },
       .statement = [](Bench& b) { b.frame().CloseChannel(5); },
       .err = ErrorLine(ESPIPE) + "quavex: severe (28): CLOSE error, unit 5, file \"Unknown\"\r\n",
       .closed = {},
       .seeks = Seeks{{kStdin, 3}}},
  };
  for (const FailedCloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    c.before(b);
    c.failure(b);
    EXPECT_EQ(ExitOf([&] { c.statement(b); }), Status(kStatus28));
    EXPECT_EQ(b.err(), c.err);
    EXPECT_EQ(b.os.closed, c.closed);
    if (c.printer) {
      EXPECT_EQ(b.printer(), *c.printer);
    }
    if (c.seeks) {
      EXPECT_EQ(b.os.seeks, *c.seeks);
    }
  }
}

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
      // With a terminal keyboard the read pays the owed LF before it waits,
      // and that write fails: report 38 on channel 5. The screen's LF before
      // the report fails too (its line), then the channel's own error and the
      // report; the line counts as settled, so the closing adds nothing.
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
              "quavex: No space left on device\r\n"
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

// --- ExitClosing ---

TEST_F(FrameTest, ExitClosingClosesInAscendingOrderAndSettlesOwedLines) {
  frame().OpenChannel(9, "PRN");        // handle 10
  frame().OpenChannel(7, "seven.txt");  // handle 11
  frame().OpenChannel(3, "three.txt");  // handle 12
  frame().OpenChannel(0, "CON");
  Write(9, kAsaLine);
  Write(7, kAsaLine);
  Write(3, kAsaOpenLine);
  Write(0, kAsaLine);
  Say(6, {"x"});  // pays channel 0's LF
  Write(0, kAsaSecond);
  os.log.clear();
  frame().ExitClosing();
  EXPECT_EQ(os.log,
            (std::vector<std::string>{"w1:\n", "w12:\n", "c12", "w11:\n", "c11", "w10:\n", "c10"}));
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, ExitClosingRunsOnlyOnce) {
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().ExitClosing();
  frame().ExitClosing();
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(printer(), "TABLE\r\n");
}

// A closing that starts while another is under way (the interrupt thread's
// during the main thread's) does nothing.
TEST_F(FrameTest, ExitClosingDuringExitClosingDoesNothing) {
  frame().OpenChannel(3, "three.txt");  // 10
  frame().OpenChannel(9, "PRN");        // 11
  os.BeforeClose(kFirstOpened, [&] { frame().ExitClosing(); });
  frame().ExitClosing();
  EXPECT_EQ(os.closed, (std::vector<Handle>{kFirstOpened, OpenedHandle(1)}));
}

TEST_F(FrameTest, ExitClosingWithNoChannelUsedDoesNothing) {
  frame().ExitClosing();
  EXPECT_TRUE(os.log.empty());
  EXPECT_TRUE(os.seeks.empty());
}

// A channel in the middle of a statement is skipped: here the printer, while
// its record is being written, when the closing starts.
TEST_F(FrameTest, ExitClosingSkipsABusyChannel) {
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame().OpenChannel(9, "PRN");
  os.BeforeWrite(kFirstOpened, [&] { frame().ExitClosing(); });
  Write(9, kAsaLine);
  // Channel 0 closed (its LF paid); channel 9 neither closed nor settled.
  EXPECT_EQ(out(), "TABLE\r\n");
  EXPECT_TRUE(os.closed.empty());
  EXPECT_EQ(printer(), "TABLE\r");
}

// --- The read-ahead given back at the close of channel 5 ---
// (Giving it back fails: see FailedCloseIsReport28WithUnknownFile.)

TEST_F(FrameTest, ReadAheadGivenBackWhenStdinIsADiskFile) {
  os.SetType(kStdin, platform::StreamType::kDiskFile);
  os.QueueRead(kStdin, "12\n34\nrest");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_EQ(os.seeks, (Seeks{{kStdin, 7}}));
  EXPECT_TRUE(os.closed.empty());  // the standard input stays open
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, NoReadAheadNoSeek) {
  os.SetType(kStdin, platform::StreamType::kDiskFile);
  os.QueueRead(kStdin, "12\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_TRUE(os.seeks.empty());
}

// Deliberate: a pipe or a terminal cannot take bytes back; no seek, no report.
TEST(FrameReadAheadTest, NotGivenBackForAPipeOrATerminal) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    Bench b;
    if (terminal) {
      b.os.SetTerminal(kStdin, true);
      b.os.SetType(kStdin, platform::StreamType::kCharacterDevice);
    } else {
      b.os.SetType(kStdin, platform::StreamType::kPipe);
    }
    b.os.FailSeek(ESPIPE);
    b.os.QueueRead(kStdin, "12\n34\n");
    std::int32_t value = 0;
    EXPECT_EQ(b.ReadInteger(&value), 0);
    EXPECT_EQ(ExitOf([&] { b.frame().StopProgram(); }), Status(0));
    EXPECT_TRUE(b.os.seeks.empty());
    EXPECT_EQ(b.err(), "");
  }
}

// No memory for a link: report 41, whose text has no unit or file.
TEST_F(FrameTest, NoRoomForALinkIsReport41) {
  for (int number = 10; number < 10 + ChannelTable::kMaxLinks; ++number) {
    frame().OpenChannel(number, "file" + std::to_string(number));
  }
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(9, "PRN"); }), Status(kStatus41));
  EXPECT_EQ(err(), "quavex: severe (41): insufficient virtual memory\r\n");
  // The closing at the end closed the sixteen channels that were connected.
  EXPECT_EQ(os.closed.size(), static_cast<std::size_t>(ChannelTable::kMaxLinks));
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

// --- ConsoleInterrupt ---
// (The closing fails: see FailedCloseIsReport28WithUnknownFile; a line owed
// at the time: see OwedScreenLineIsPaidBeforeAReport.)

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

struct EventSceneCase {
  const char* what;
  Step set_up;
  std::string out;
  std::vector<Handle> closed;
};

// Each event, whatever was used before it: report 200 naming the event, and
// the event's status. A printer channel open at the time is closed, nothing
// written to it.
TEST_F(ConsoleInterruptTest, ReportAndStatusOfEachEvent) {
  const EventSceneCase scenes[] = {
      {"the screen used", [](Bench& b) { b.Say(6, {"x"}); }, " x\r\n", {}},
      {"no channel used", [](Bench&) {}, "", {}},
      {"the printer open", [](Bench& b) { b.frame().OpenChannel(9, "PRN"); }, "", {kFirstOpened}},
  };
  for (const EventCase& c : kEvents) {
    for (const EventSceneCase& scene : scenes) {
      SCOPED_TRACE(std::string(c.word) + ", " + scene.what);
      Bench b;
      scene.set_up(b);
      EXPECT_EQ(ExitOf([&] { b.frame().ConsoleInterrupt(c.event); }), Status(c.status));
      EXPECT_EQ(b.err(), std::string("quavex: error (200): program aborting due to ") + c.word +
                             " event\r\n");
      EXPECT_EQ(b.out(), scene.out);
      EXPECT_EQ(b.os.closed, scene.closed);
      EXPECT_EQ(b.printer(), "");
    }
  }
}

// At the paper prompt: the keyboard channel waits for a line (busy) when the
// interruption comes; the printer is closed, the keyboard skipped. With QUAV5
// the keyboard has a handle of its own, so skipping it is visible.
TEST_F(ConsoleInterruptTest, AtThePaperPromptSkipsTheBusyKeyboard) {
  os.SetEnv("QUAV5", "answers.txt");
  frame().OpenChannel(9, "PRN");            // handle 10
  const Handle keyboard = OpenedHandle(1);  // opened at the first read
  os.BeforeRead(keyboard, [&] { frame().ConsoleInterrupt(platform::ControlEvent::kInterrupt); });
  EXPECT_EQ(ExitOf([&] { frame().PauseRead(); }), Status(0));
  EXPECT_EQ(os.opened, (std::vector<std::string>{"PRN", "/cwd/answers.txt"}));
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(printer(), "");
  EXPECT_EQ(err(), "quavex: error (200): program aborting due to control-C event\r\n");
  EXPECT_EQ(os.sleeps, 0);  // a read waiting for the keyboard is not waited for
}

// The same with the keyboard on the standard input, a disk file with a byte
// read ahead while the read waits for the rest of its line: the busy
// keyboard is not given its byte back.
TEST_F(ConsoleInterruptTest, BusyKeyboardIsNotTouched) {
  os.SetType(kStdin, platform::StreamType::kDiskFile);
  os.QueueRead(kStdin, "1\n2");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  frame().OpenChannel(9, "PRN");
  os.BeforeRead(kStdin, [&] { frame().ConsoleInterrupt(platform::ControlEvent::kBreak); });
  EXPECT_EQ(ExitOf([&] { frame().PauseRead(); }), Status(1));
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
  std::int64_t Milliseconds() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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
// as after any table. Nothing of the table follows the report. (An OS of its
// own, for real threads.)
TEST(ConsoleInterruptThreadsTest, WaitsForTheRecordInFlightAndStopsTheTable) {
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
TEST_F(ConsoleInterruptTest, WaitsForAStuckWriteAboutASecond) {
  frame().OpenChannel(9, "PRN");
  os.BeforeWrite(kFirstOpened, [&] { frame().ConsoleInterrupt(platform::ControlEvent::kBreak); });
  EXPECT_EQ(ExitOf([&] { Write(9, kAsaLine); }), Status(1));
  EXPECT_EQ(os.sleeps, 1000);
  EXPECT_EQ(os.clock, 1000);
  EXPECT_TRUE(os.closed.empty());
  EXPECT_EQ(err(), "quavex: error (200): program aborting due to control-BREAK event\r\n");
}

// The end of the run never waits for ever: with standard output and error on
// a pipe that nobody reads, the record in flight, the report line and the
// owed line feed are each given up after about a second, and the run ends
// with the event's status. (The fake throws at a write that would wait for
// ever, and at a wait of a minute.)
TEST_F(ConsoleInterruptTest, EachWriteOfTheEndIsGivenUpAfterASecond) {
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);  // its LF is owed to the closing
  os.Stick(kStdout);
  os.Stick(kStderr);
  EXPECT_EQ(ExitOf([&] { frame().ConsoleInterrupt(platform::ControlEvent::kInterrupt); }),
            Status(0));
  EXPECT_EQ(os.clock, 3000);
  EXPECT_EQ(err(), "");
}

// A failure's report lines to a stuck standard error: each given up after
// about a second, and the run ends with the report's status.
TEST_F(FrameTest, AFailureReportToAStuckStreamIsGivenUp) {
  frame().OpenChannel(9, "PRN");
  os.FailWrites(kFirstOpened, ENOSPC);
  os.Stick(kStderr);
  EXPECT_EQ(ExitOf([&] { Write(9, kAsaLine); }), Status(kStatus38));
  EXPECT_EQ(os.clock, 2000);  // the system's line and the report line
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

// A statement that the main thread begins once the interruption has started
// writes nothing: the channel is given back and the thread waits for the
// end, which lets the interruption go on at once. The statement comes while
// the interruption waits for statements in flight.
TEST_F(ConsoleInterruptTest, NoStatementStartsOnceItHasBegun) {
  frame().OpenChannel(0, "CON");
  bool stood_aside = false;
  os.DuringSleep([&] {
    try {
      Write(0, kAsaLine);
    } catch (const WaitingForTheEnd&) {
      stood_aside = true;
    }
  });
  EXPECT_EQ(ExitOf([&] { frame().ConsoleInterrupt(platform::ControlEvent::kInterrupt); }),
            Status(0));
  EXPECT_TRUE(stood_aside);
  EXPECT_EQ(os.sleeps, 1);
  EXPECT_EQ(out(), "");  // no record, and so no line to pay
  EXPECT_EQ(err(), "quavex: error (200): program aborting due to control-C event\r\n");
}

// --- A failure that a console control event caused gives way to the event ---

struct AfterEventCase {
  const char* what;
  Step set_up;
  Step statement;  // fails
};

// The event has arrived (the terminal hung up, the read was woken with
// nothing): the failure makes no report; the main thread waits for the
// interrupt thread to end the run. (The fake's Yield throws after a while in
// place of waiting for ever.)
TEST_F(FrameTest, FailureAfterAControlEventMakesNoReport) {
  const AfterEventCase cases[] = {
      {"the pause read at the end of input", [](Bench&) {},
       [](Bench& b) { b.frame().PauseRead(); }},
      {"a failed write", [](Bench& b) { b.os.FailWrites(kStdout, EIO); },
       [](Bench& b) { b.Say(6, {"x"}); }},
      {"an answer read at the end of input", [](Bench&) {},
       [](Bench& b) {
         std::int32_t value = 0;
         b.ReadInteger(&value);
       }},
  };
  for (const AfterEventCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    b.os.control_event_arrived = true;
    c.set_up(b);
    EXPECT_THROW(c.statement(b), std::runtime_error);
    EXPECT_EQ(b.err(), "");
  }
}

TEST_F(FrameTest, FailureDuringTheInterruptionMakesNoReport) {
  frame().OpenChannel(9, "PRN");
  os.BeforeClose(kFirstOpened, [&] {
    // The interrupt thread is closing; now the main thread's write fails.
    os.FailWrites(kStdout, EIO);
    EXPECT_THROW(Say(6, {"x"}), std::runtime_error);
  });
  EXPECT_EQ(ExitOf([&] { frame().ConsoleInterrupt(platform::ControlEvent::kInterrupt); }),
            Status(0));
  EXPECT_EQ(err(), "quavex: error (200): program aborting due to control-C event\r\n");
}

// A conversion error is the user's typing, not the event's doing.
TEST_F(FrameTest, AnswerReadConversionErrorAfterAControlEventReturns) {
  os.control_event_arrived = true;
  os.QueueRead(kStdin, "abc\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 64);
  os.QueueRead(kStdin, "5\n");
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 5);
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

// --- A process started without some of its standard streams ---
// The frame takes the standard streams when it is made: each test closes one
// before the frame's first use.

// Without a standard error stream the reports are lost, quietly: nothing is
// written anywhere else in their place.
TEST_F(ClosedStandardStreamTest, NoStandardErrorLosesTheReports) {
  os.CloseStandardStream(platform::StandardStream::kError);
  os.FailOpens({kFileNotFoundError});
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_TRUE(os.log.empty());
}

TEST_F(ClosedStandardStreamTest, NoStandardErrorWithQuav0ReportsToTheFile) {
  os.CloseStandardStream(platform::StandardStream::kError);
  os.SetEnv("QUAV0", "errors.log");
  frame().PlainReport(kProgramAborting, kControlC);
  EXPECT_EQ(os.written(kFirstOpened),
            "quavex: error (200): program aborting due to control-C event\r\n");
}

// Without a standard output the console is opened by its name for a table
// on the screen, and closed after it; the screen channel's writes fail.
TEST_F(ClosedStandardStreamTest, NoStandardOutputOpensTheConsoleByName) {
  os.CloseStandardStream(platform::StandardStream::kOutput);
  frame().OpenChannel(0, "con");
  Write(0, kAsaLine);
  frame().CloseChannel(0);
  EXPECT_EQ(os.opened, std::vector<std::string>{"CON"});
  EXPECT_EQ(os.written(kFirstOpened), "TABLE\r\n");
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(ExitOf([&] { Say(6, {"x"}); }), Status(kStatus38));
  EXPECT_EQ(err(),
            ErrorLine(EBADF) + "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n");
}

TEST_F(ClosedStandardStreamTest, NoStandardInputIsAReadError) {
  os.CloseStandardStream(platform::StandardStream::kInput);
  std::int32_t value = 0;
  records::Failure failure = frame().AnswerRead(kAnswerInteger, &value);
  EXPECT_EQ(failure.number, 39);
  EXPECT_EQ(failure.os_error, EBADF);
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

// --- QUAV5 and QUAV6 (ConnectDefault step 1) ---
// (A QUAV6 file refused for writing: see
// ReadOnlyRetrySucceedsThenFirstWriteIsReport47.)

TEST_F(Quav5And6Test, ScreenWritesGoToTheFile) {
  os.SetEnv("QUAV6", "  out.txt ");
  Say(6, {"abc"});
  Write(6, kScreenPrompt);
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/out.txt"});
  ASSERT_EQ(os.open_modes.size(), 1u);
  EXPECT_EQ(os.open_modes[0], platform::OpenMode::kReadWriteCreate);  // status unknown
  EXPECT_EQ(os.written(kFirstOpened), " abc\r\n T=");
  EXPECT_EQ(out(), "");
  // Its name in a report is the full path.
  os.FailWrites(kFirstOpened, ENOSPC);
  EXPECT_EQ(ExitOf([&] { Say(6, {"d"}); }), Status(kStatus38));
  EXPECT_EQ(err(),
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 6, file /cwd/out.txt\r\n");
  // The closing at the end closes the file.
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

TEST_F(Quav5And6Test, DeviceNameIsNotMadeAPath) {
  os.SetEnv("QUAV6", "CON");
  Say(6, {"abc"});
  EXPECT_TRUE(os.opened.empty());
  EXPECT_EQ(out(), " abc\r\n");
}

TEST_F(Quav5And6Test, AnswersAreReadFromTheFile) {
  os.SetEnv("QUAV5", "answers.txt");
  os.QueueRead(kFirstOpened, "42\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/answers.txt"});
  ASSERT_EQ(os.open_modes.size(), 1u);
  EXPECT_EQ(os.open_modes[0], platform::OpenMode::kReadOnly);  // status old
  EXPECT_FALSE(frame().KeyboardIsTerminal());
  // The closing at the end closes the file.
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

struct UnopenableCase {
  const char* variable;
  const char* file;
  int error;
  Step statement;  // the first use of the channel
  std::uint32_t status;
  std::string err;
  platform::OpenMode mode;
};

// The file that QUAV5 or QUAV6 names cannot be opened: the report names the
// channel and the file's full path. The keyboard's file is opened as it is
// (status old), the screen's created if need be (status unknown).
TEST_F(Quav5And6Test, FileThatCannotBeOpenedIsAReportNamingTheFullPath) {
  const UnopenableCase cases[] = {
      {.variable = "QUAV6",
       .file = "out.txt",
       .error = EISDIR,
       .statement = [](Bench& b) { b.Say(6, {"abc"}); },
       .status = kStatus30,
       .err =
           ErrorLine(EISDIR) + "quavex: severe (30): open failure, unit 6, file /cwd/out.txt\r\n",
       .mode = platform::OpenMode::kReadWriteCreate},  // status unknown
      {.variable = "QUAV5",
       .file = "missing.txt",
       .error = kFileNotFoundError,
       .statement =
           [](Bench& b) {
             std::int32_t value = 0;
             b.ReadInteger(&value);
           },
       .status = kStatus29,
       .err = "quavex: No such file or directory\r\n"
              "quavex: severe (29): file not found, unit 5, file /cwd/missing.txt\r\n",
       .mode = platform::OpenMode::kReadOnly},  // status old: never created
  };
  for (const UnopenableCase& c : cases) {
    SCOPED_TRACE(c.variable);
    Bench b;
    b.os.SetEnv(c.variable, c.file);
    b.os.FailOpens({c.error});
    EXPECT_EQ(ExitOf([&] { c.statement(b); }), Status(c.status));
    EXPECT_EQ(b.err(), c.err);
    ASSERT_EQ(b.os.open_modes.size(), 1u);
    EXPECT_EQ(b.os.open_modes[0], c.mode);
  }
}

// A blank QUAV5 or QUAV6 names no file: its open fails as "not found".
TEST_F(Quav5And6Test, BlankNameIsNotFound) {
  const std::pair<const char*, Step> cases[] = {
      {"QUAV5",
       [](Bench& b) {
         std::int32_t value = 0;
         b.ReadInteger(&value);
       }},
      {"QUAV6", [](Bench& b) { b.Say(6, {"abc"}); }},
  };
  for (const auto& [variable, statement] : cases) {
    SCOPED_TRACE(variable);
    Bench b;
    b.os.SetEnv(variable, "  ");
    EXPECT_EQ(ExitOf([&] { statement(b); }), Status(kStatus29));
    EXPECT_EQ(b.os.opened, std::vector<std::string>{""});
    EXPECT_EQ(b.err(), ErrorLine(kFileNotFoundError) +
                           "quavex: severe (29): file not found, unit " +
                           std::string(variable).substr(4) + ", file \r\n");
  }
}

// --- One writer per file ---

using OneWriterTest = FrameTest;
constexpr platform::FileId kSharedFile{1, 77};

struct OneWriterCase {
  const char* what;
  Step set_up;     // the standard streams and settings that reach kSharedFile
  Step statement;  // the statement whose open is refused
  std::string report;
};

// An open that would make a writer of a file that another channel or a
// standard stream reads or writes, or that another setting names, is
// refused with report 30 before it empties or writes anything; a reader is
// refused a file that is being written. The refused handle is closed.
TEST_F(OneWriterTest, AnOpenThatWouldShareAWriterIsRefusedUntouched) {
  using platform::StandardStream;
  auto standard = [](StandardStream stream, bool appends, const char* variable, const char* path) {
    return [=](Bench& b) {
      b.os.SetStandardFile(stream, kSharedFile, appends);
      if (variable != nullptr) b.os.SetEnv(variable, "f.txt");
      b.os.SetFile(path, kSharedFile);
    };
  };
  auto settings = [](const char* variable, const char* value, const char* path) {
    return [=](Bench& b) {
      b.os.SetEnv("QUAV6", "f.txt");
      b.os.SetEnv(variable, value);
      b.os.SetFile("/cwd/f.txt", kSharedFile);
      b.os.SetFile(path, kSharedFile);
    };
  };
  const Step say = [](Bench& b) { b.Say(6, {"abc"}); };
  const Step print = [](Bench& b) { b.frame().OpenChannel(9, "PRN"); };
  const Step read = [](Bench& b) {
    std::int32_t value = 0;
    b.ReadInteger(&value);
  };
  const std::string screen_file = "open failure, unit 6, file /cwd/f.txt";
  const std::string printer = "open failure, unit 9, file PRN";
  const OneWriterCase cases[] = {
      {"QUAV6 names the answers on standard input",
       standard(StandardStream::kInput, false, "QUAV6", "/cwd/f.txt"), say, screen_file},
      {"QUAV6 names the file that QUAV5 reads", settings("QUAV5", "f.txt", "/cwd/f.txt"), say,
       screen_file},
      {"QUAV6 names the printer file", settings("QUA_PRINTER", " printout.txt ", "printout.txt"),
       say, screen_file},
      {"the printer file is standard output",
       standard(StandardStream::kOutput, false, nullptr, "PRN"), print, printer},
      {"the printer file is standard error",
       standard(StandardStream::kError, false, nullptr, "PRN"), print, printer},
      {"QUAV5 names standard output, appended to",
       standard(StandardStream::kOutput, true, "QUAV5", "/cwd/f.txt"), read,
       "open failure, unit 5, file /cwd/f.txt"},
  };
  for (const OneWriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    c.set_up(b);
    EXPECT_EQ(ExitOf([&] { c.statement(b); }), Status(kStatus30));
    EXPECT_EQ(b.err(), ErrorLine(platform::ErrorNumbers().in_use) +
                           "quavex: severe (30): " + c.report + "\r\n");
    EXPECT_TRUE(b.os.emptied.empty());
    EXPECT_EQ(b.os.written(kFirstOpened), "");
    EXPECT_EQ(b.os.closed, std::vector<Handle>{kFirstOpened});
  }
}

// Writers that all append share a file (standard output opened with ">>"
// and the printer file); the screen's file, no one else's, is emptied once
// the open is allowed, and the printer file never.
TEST_F(OneWriterTest, AppendersShareAndTheScreensFileIsEmptied) {
  os.SetStandardFile(platform::StandardStream::kOutput, kSharedFile, true);
  os.SetFile("PRN", kSharedFile);
  os.SetEnv("QUAV6", "f.txt");
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r\n");
  Say(6, {"abc"});
  EXPECT_EQ(os.emptied, std::vector<Handle>{OpenedHandle(1)});
  EXPECT_EQ(os.written(OpenedHandle(1)), " abc\r\n");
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
