// The OS layer on POSIX (Linux): the class that implements `Os`, and what its
// files share. Its members are defined by job:
//
//   streams_posix.cc         reads, writes, seeks and closes of an open stream
//   files_posix.cc           opening files by name, their identity, full paths
//   console_posix.cc         the controlling terminal, UTF-8 on it
//   control_events_posix.cc  the signals that stand for the console's events
//   commands_posix.cc        starting a printer command and waiting for it
//   spooler_posix.cc         the system's printer: the spooler's `lp`
//   process_posix.cc         the environment, error texts, time, the process's
//                            start and end, processor exceptions
#pragma once

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os.h"
#include "platform/platform_os.h"
#include "platform/shift_jis.h"
#include "platform/write_every.h"

namespace platform::posix {

// A handle here is a file descriptor.
constexpr int Fd(Handle handle) { return static_cast<int>(handle); }
constexpr Handle HandleOf(int fd) { return static_cast<Handle>(fd); }

// --- Control events (control_events_posix.cc) ---

// The first control signal caught, or 0, until the control thread takes it.
extern std::atomic<int> g_noted_signal;
// Set when a processor exception is being reported: from then on the calls of
// this OS stay within what is safe in signal context.
extern volatile sig_atomic_t g_in_fault;

// Starts the control thread for a noted signal (control_events_posix.cc).
[[gnu::noinline, gnu::cold]] void HandOverNotedEvent();

// After every system call that writes or may wait.
inline void HandOverAnyControlEvent() {
  if (g_noted_signal.load(std::memory_order_relaxed) != 0) [[unlikely]] {
    HandOverNotedEvent();
  }
}

// --- Interrupted system calls ---

// A system call's result (-1 on failure) and its errno (0 on success).
struct CallResult {
  long result;
  int error;
};

// What is done after each attempt of a call: the handing over of a control
// event that arrived meanwhile, or nothing (where a thread may not be
// started: a report's file, opened at a processor exception too).
enum class AfterEachCall { kHandOverControlEvent, kNothing };

// Makes a system call again while a signal cuts it short (EINTR): a control
// signal does so on purpose, so that the event is handed over (no
// SA_RESTART), and the call then goes on.
template <AfterEachCall after = AfterEachCall::kHandOverControlEvent, typename Call>
[[gnu::always_inline]] inline CallResult RetryInterrupted(Call call) {
  for (;;) {
    const long result = static_cast<long>(call());
    const int error = result < 0 ? errno : 0;
    if constexpr (after == AfterEachCall::kHandOverControlEvent) HandOverAnyControlEvent();
    if (error != EINTR) return {result, error};
  }
}

// The write system call itself, made in place: the number of bytes written,
// or -1 with errno set. Neither the C library's write() (which enters and
// leaves thread-cancellation mode around it once the control thread runs; this
// program never cancels a thread) nor its syscall() (one more call and return
// for a table's every record; a return just after a system call comes back
// is mispredicted, about 8 ns on the x86-64 machine of docs/performance.md,
// more than the call) stands in between.
inline ssize_t WriteCall(Handle handle, const char* data, std::size_t size) {
#if defined(__x86_64__) && defined(__linux__)
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "0"(SYS_write), "D"(Fd(handle)), "S"(data), "d"(size)
               : "rcx", "r11", "memory");
  if (result < 0) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return result;
#else
  return syscall(SYS_write, Fd(handle), data, size);
#endif
}

// --- Printer commands (commands_posix.cc) ---

// Starts `words` with a pipe on its standard input; returns the pipe's write
// end and the command's process.
OpenedPrinter SpawnWithPipe(const std::vector<std::string>& words);

// The standard streams as the process started with them. A closed one gets a
// placeholder (/dev/null) in its place at once, so that no file the program
// opens later takes its number and is mistaken for it; the placeholder is
// never handed out as the stream (streams_posix.cc).
class StandardStreams {
 public:
  StandardStreams();
  // The standard streams are the descriptors 0, 1 and 2, in this order.
  Handle Of(StandardStream stream) const {
    const auto fd = static_cast<int>(stream);
    return valid_[fd] ? HandleOf(fd) : kNoHandle;
  }

 private:
  bool valid_[3] = {true, true, true};
};

class PosixOs final : public PlatformOs<PosixOs> {
 public:
  // streams_posix.cc
  ReadOutcome Read(Handle handle, char* buffer, std::size_t size) override;
  int SeekBack(Handle handle, std::size_t bytes) override;
  bool IsTerminal(Handle handle) override;
  StreamType TypeOf(Handle handle) override;
  Handle StandardHandle(StandardStream stream) override;

  // files_posix.cc
  OpenOutcome Open(const std::string& path, OpenMode mode) override;
  int Empty(Handle handle) override;
  std::optional<StreamFile> FileOf(Handle handle) override;
  NamedFile FileAt(const std::string& path) override;
  std::string FullPath(const std::string& name) override;
  OpenOutcome OpenReportFile(const char* path) override;

  // console_posix.cc
  OpenOutcome OpenConsole(bool read_only) override;

  // control_events_posix.cc
  bool ControlEventArrived() override;

  // process_posix.cc
  std::optional<std::string> GetEnv(const char* name) override;
  std::optional<std::string> ErrorText(int error) override;
  void Yield() override;
  void Sleep(int milliseconds) override;
  std::int64_t Milliseconds() override;
  void WaitForProcessEnd() override;

 private:
  // --- The primitives of PlatformOs (platform/platform_os.h) ---
  friend class PlatformOs<PosixOs>;

  // Writes all bytes, going on after a partial write or a signal
  // (platform/write_every.h). Inlined by force where the record is ended, as
  // every function on the path of a table's records is kept close to it
  // (see the record path in docs/performance.md).
  [[gnu::hot, gnu::always_inline]] int WriteAll(Handle handle, const char* data, std::size_t size) {
    // A write that takes nothing and says nothing wrong: EIO stands for it.
    return WriteEvery(data, size, EIO, [handle](const char* part, std::size_t length) {
      // Captured by value: by reference, they would go through memory on
      // every record's write.
      const CallResult n = RetryInterrupted([=] { return WriteCall(handle, part, length); });
      return WriteStep{n.result < 0 ? 0 : static_cast<std::size_t>(n.result), n.error};
    });
  }
  // streams_posix.cc
  std::optional<int> WriteBounded(Handle handle, const char* data, std::size_t size,
                                  int milliseconds);
  static int CloseStream(Handle handle);

  // console_posix.cc
  int WriteAsUnicode(Handle handle, std::string_view shift_jis);
  static bool ShowsUnicode(Handle) { return true; }

  // spooler_posix.cc
  static OpenedPrinter OpenSystemPrinter(bool read_only, std::string_view job_title);

  // commands_posix.cc
  static OpenedPrinter StartCommand(std::string_view command_line);
  CommandEnd WaitForCommand(std::intptr_t process, int milliseconds);

  // files_posix.cc
  OpenOutcome OpenPath(const char* path, int flags);

  StandardStreams standard_streams_;  // first: before anything else is opened
  std::string rendered_;              // reused: no allocation per record once grown
};

}  // namespace platform::posix
