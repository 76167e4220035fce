// The run-time frame over the in-memory OS: the console interruption's
// hand-over between the main thread and the interrupt thread.
#include <gtest/gtest.h>

#include "tests/frame_test_support.h"

namespace runtime {
namespace {

using namespace frame_testing;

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
  int Close(Handle handle, int milliseconds) override {
    std::lock_guard lock(mutex_);
    return HookedOs::Close(handle, milliseconds);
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
  Frame frame(os, ThrowingExit, ReadRunSettings(os));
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
// a pipe that nobody reads, the report line and the owed line feed are each
// given up after about a second. The line feed not taken is a failed close:
// report 28 (given up too), whose status the run ends with. (The fake throws
// at a write that would wait for ever, and at a wait of a minute.)
TEST_F(ConsoleInterruptTest, EachWriteOfTheEndIsGivenUpAfterASecond) {
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);  // its LF is owed to the closing
  os.Stick(kStdout);
  os.Stick(kStderr);
  EXPECT_EQ(ExitOf([&] { frame().ConsoleInterrupt(platform::ControlEvent::kInterrupt); }),
            Status(kStatus28));
  EXPECT_EQ(os.clock, 4000);  // the record in flight, report 200, the LF, report 28
  EXPECT_EQ(err(), "");
}

// A printer command is waited for about a second at the end of the run,
// and without a limit when a table's channel closes.
TEST_F(ConsoleInterruptTest, APrinterCommandIsWaitedForASecondAtTheEnd) {
  frame().OpenChannel(9, "PRN");
  frame().CloseChannel(9);
  frame().OpenChannel(9, "PRN");
  EXPECT_EQ(ExitOf([&] { frame().ConsoleInterrupt(platform::ControlEvent::kInterrupt); }),
            Status(0));
  EXPECT_EQ(os.closed, (std::vector<Handle>{OpenedHandle(0), OpenedHandle(1)}));
  EXPECT_EQ(os.close_limits, (std::vector<int>{platform::kNoTimeLimit, 1000}));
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

}  // namespace
}  // namespace runtime
