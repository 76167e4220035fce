// The run-time frame's tests share this: the in-memory OS with hooks, a
// frame over it with shorthands for the statements, the exit statuses and
// the beginnings that several tables of cases share.
#pragma once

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
#include "runtime/frame.h"
#include "tests/fake_os.h"

namespace runtime::frame_testing {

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
  int Close(Handle handle, int milliseconds) override {
    Run(close_hooks_, handle);
    log.push_back("c" + std::to_string(static_cast<std::intptr_t>(handle)));
    return FakeOs::Close(handle, milliseconds);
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

inline std::optional<std::uint32_t> Status(std::uint32_t status) { return status; }

// The system-error line before a report: the OS's text for `error`, or the
// line for an error that has none.
inline std::string ErrorLine(int error) {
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
    if (!frame_) frame_.emplace(os, ThrowingExit, ReadRunSettings(os));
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
inline void OpenPrinter(Bench& b) { b.frame().OpenChannel(9, "PRN"); }
inline void PrinterOwingALine(Bench& b) {
  b.frame().OpenChannel(9, "PRN");
  b.Write(9, kAsaLine);
}
inline void Channel0OwingALine(Bench& b) {
  b.frame().OpenChannel(0, "CON");
  b.Write(0, kAsaLine);
}
// The standard input a disk file, with "34\n" read ahead of the answer.
inline void ReadAheadOfADiskFile(Bench& b) {
  b.os.SetType(kStdin, platform::StreamType::kDiskFile);
  b.os.QueueRead(kStdin, "12\n34\n");
  std::int32_t value = 0;
  EXPECT_EQ(b.ReadInteger(&value), 0);
}

}  // namespace runtime::frame_testing
