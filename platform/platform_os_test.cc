// What both OS layers do alike (platform_os.h), over a stub platform that
// records the primitives it is asked for (the rest of its OS the in-memory
// fake): the printer's three kinds, the close of a printer command and which
// error wins, a job the program draws, the time limits, and the rendered
// writes.
#include "platform/platform_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fake_os.h"

namespace platform {
namespace {

constexpr Handle kPlain{3};
constexpr Handle kConsole{4};
constexpr Handle kPipe{5};
constexpr Handle kJob{6};
constexpr std::intptr_t kProcess = 4242;

class StubPlatform final : public PlatformOs<StubPlatform, testing_support::FakeOs> {
 public:
  // What the primitives were asked, one line a call.
  std::vector<std::string> calls;
  // The outcomes the primitives give.
  int close_error = 0;
  CommandEnd command_end{0, true, false};
  bool shows_unicode = true;
  std::optional<int> bounded;  // WriteBounded's answer
  bool system_printer_is_a_job = false;
  int job_error = 0;  // what finishing a job gives back

  static constexpr bool kDrawsPrintJobs = true;

  // The rest of the OS is the in-memory fake's; a path's open is noted here.
  OpenOutcome Open(const std::string& path, OpenMode mode) override {
    calls.push_back("open " + path +
                    (mode == OpenMode::kWriteAppendCreate ? " append"
                     : mode == OpenMode::kReadOnlyCreate  ? " read"
                                                          : " other"));
    return {kPlain, 0};
  }

 private:
  friend class PlatformOs<StubPlatform, testing_support::FakeOs>;

  int WriteAll(Handle handle, const char* data, std::size_t size) {
    calls.push_back("write " + std::to_string(static_cast<int>(handle)) + " " +
                    std::string(data, size));
    return 0;
  }
  int WriteAsUnicode(Handle handle, std::string_view text) {
    calls.push_back("unicode " + std::to_string(static_cast<int>(handle)) + " " +
                    std::string(text));
    return 0;
  }
  bool ShowsUnicode(Handle) { return shows_unicode; }
  std::optional<int> WriteBounded(Handle, const char* data, std::size_t size, int ms) {
    calls.push_back("bounded " + std::to_string(ms) + " " + std::string(data, size));
    return bounded;
  }
  OpenedPrinter OpenSystemPrinter(bool read_only, std::string_view title) {
    calls.push_back("system printer " + std::string(read_only ? "read " : "") + std::string(title));
    if (system_printer_is_a_job) return {{kJob, 0, true}, 0, true};
    return {{kPipe, 0, true}, kProcess};
  }
  int WriteToJob(const char* data, std::size_t size) {
    calls.push_back("job " + std::string(data, size));
    return 0;
  }
  int EndJob(bool finish) {
    calls.push_back(finish ? "finish job" : "abandon job");
    return finish ? job_error : 0;
  }
  OpenedPrinter StartCommand(std::string_view command_line) {
    calls.push_back("command " + std::string(command_line));
    return {{kPipe, 0}, kProcess};
  }
  int CloseStream(Handle handle) {
    calls.push_back("close " + std::to_string(static_cast<int>(handle)));
    return close_error;
  }
  CommandEnd WaitForCommand(std::intptr_t process, int ms) {
    calls.push_back("wait " + std::to_string(process) + " " + std::to_string(ms));
    return command_end;
  }
};

// QUA_PRINTER's three kinds: the system's printer (a spooler's job, given
// the title), a command, and a path appended to (read only on the retry).
TEST(PlatformOsTest, ThePrinterIsWhatTheSettingSays) {
  StubPlatform os;
  OpenOutcome job = os.OpenPrinter({}, false, "title");
  EXPECT_TRUE(job.spooled);
  EXPECT_EQ(job.handle, kPipe);
  os.OpenPrinter({PrinterSetting::Kind::kCommand, "cat -n"}, false, "title");
  os.OpenPrinter({PrinterSetting::Kind::kPath, "out.txt"}, false, "title");
  os.OpenPrinter({PrinterSetting::Kind::kPath, "out.txt"}, true, "title");
  EXPECT_EQ(os.calls, (std::vector<std::string>{"system printer title", "command cat -n",
                                                "open out.txt append", "open out.txt read"}));
}

struct CloseCase {
  const char* what;
  int close_error;
  CommandEnd end;
  int result;
};

// A printer command's pipe is closed first (the command's end of input),
// then the command is waited for. The close's own error wins over the
// wait's; a command that ended badly is -1; one left running when the time
// was up is no failure.
TEST(PlatformOsTest, ACommandIsClosedThenWaitedForAndTheFirstErrorWins) {
  const CloseCase cases[] = {
      {"both succeed", 0, {0, true, false}, 0},
      {"both fail", 9, {10, false, false}, 9},
      {"the close fails, the command succeeds", 9, {0, true, false}, 9},
      {"the wait fails", 0, {10, false, false}, 10},
      {"the command ends badly", 0, {0, false, false}, -1},
      {"the close fails, the command ends badly", 9, {0, false, false}, 9},
      {"the command is left running", 0, {0, false, true}, 0},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    StubPlatform os;
    os.close_error = c.close_error;
    os.command_end = c.end;
    const Handle pipe = os.OpenPrinter({PrinterSetting::Kind::kCommand, "lpr"}, false, {}).handle;
    os.calls.clear();
    EXPECT_EQ(os.Close(pipe, 1000), c.result);
    EXPECT_EQ(os.calls, (std::vector<std::string>{"close 5", "wait 4242 1000"}));
    // The command is forgotten: a second close of the number is a plain one.
    os.calls.clear();
    os.Close(pipe, kNoTimeLimit);
    EXPECT_EQ(os.calls, std::vector<std::string>{"close 5"});
  }
}

// A handle that is no printer command is closed alone, and its error given
// back; at a processor exception a command is not waited for.
TEST(PlatformOsTest, OtherHandlesAreClosedAlone) {
  StubPlatform os;
  os.close_error = 9;
  EXPECT_EQ(os.Close(kPlain, kNoTimeLimit), 9);
  const Handle pipe = os.OpenPrinter({}, false, {}).handle;
  os.calls.clear();
  EXPECT_EQ(os.CloseAtFault(pipe), 9);
  EXPECT_EQ(os.calls, std::vector<std::string>{"close 5"});
}

// A job the program draws: its handle's writes are drawn on the job's
// sheets, at once even at the end of the run; its close finishes the job
// (its error given back), or abandons it at the end of the run, and closes
// the handle. Afterwards the number is a plain handle again.
TEST(PlatformOsTest, AJobIsDrawnAndEndedByItsHandlesClose) {
  for (const int limit : {kNoTimeLimit, 1000}) {
    SCOPED_TRACE(limit);
    StubPlatform os;
    os.system_printer_is_a_job = true;
    os.job_error = 7;
    const OpenOutcome job = os.OpenPrinter({}, false, "title");
    EXPECT_EQ(job.handle, kJob);
    EXPECT_EQ(os.Write(kJob, "row\r", 4), 0);
    EXPECT_EQ(os.WriteWithin(kJob, "\n", 1, 1000), 0);
    EXPECT_EQ(os.Close(kJob, limit), limit == kNoTimeLimit ? 7 : 0);
    EXPECT_EQ(os.calls, (std::vector<std::string>{
                            "system printer title", "job row\r", "job \n",
                            limit == kNoTimeLimit ? "finish job" : "abandon job", "close 6"}));
    os.calls.clear();
    os.Write(kJob, "x", 1);
    os.Close(kJob, kNoTimeLimit);
    EXPECT_EQ(os.calls, (std::vector<std::string>{"write 6 x", "close 6"}));
  }
}

// The writes of the end have a limit where one is given, and fall back on
// the plain write for a stream that takes its bytes at once.
TEST(PlatformOsTest, TheEndsWritesAreBounded) {
  StubPlatform os;
  EXPECT_EQ(os.WriteWithin(kPipe, "a", 1, kNoTimeLimit), 0);
  os.bounded = 62;  // timed out
  EXPECT_EQ(os.WriteWithin(kPipe, "b", 1, 1000), 62);
  os.bounded.reset();
  EXPECT_EQ(os.WriteWithin(kPipe, "c", 1, 1000), 0);
  EXPECT_EQ(os.calls, (std::vector<std::string>{"write 5 a", "bounded 1000 b", "bounded 1000 c",
                                                "write 5 c"}));
}

// Only the handles asked for are rendered: the console's Shift-JIS as
// Unicode where the platform shows it so, and its erase homing the cursor.
TEST(PlatformOsTest, OnlyTheHandlesAskedForAreRendered) {
  StubPlatform os;
  os.RenderShiftJisAsUnicode(kConsole);
  os.RenderEraseWithCursorHome(kConsole);
  os.Write(kPlain, " \x1b[2J", 5);
  os.Write(kConsole, " \x1b[2J", 5);
  os.shows_unicode = false;  // a file or a pipe on Windows keeps its bytes
  os.RenderShiftJisAsUnicode(kPipe);
  os.RenderEraseWithCursorHome(kPipe);
  os.Write(kPipe, " \x1b[2J", 5);
  EXPECT_EQ(os.calls, (std::vector<std::string>{"write 3  \x1b[2J", "unicode 4  \x1b[H\x1b[2J",
                                                "write 5  \x1b[H\x1b[2J"}));
}

}  // namespace
}  // namespace platform
