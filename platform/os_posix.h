// What the POSIX layer's files share (the layer itself: os_layer.h): file
// descriptors as handles, the handing over of a control event, the retry of
// an interrupted system call, and the write of a record.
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
#include "platform/write_every.h"

namespace platform {

// A handle here is a file descriptor.
constexpr int Fd(Handle handle) { return static_cast<int>(handle); }
constexpr Handle HandleOf(int fd) { return static_cast<Handle>(fd); }

// --- Control events (control_events_posix.cc) ---

// The first control signal caught, or 0 while none has come.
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
// event that arrived meanwhile, or nothing (the open of the report file,
// which a processor-exception handler makes too, where no thread may be
// started; a sleep, whose callers look for the events themselves).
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

// --- Printer commands (printers_posix.cc) ---

// Starts `words` with a pipe on its standard input; returns the pipe's write
// end and the command's process.
OpenedPrinter SpawnWithPipe(const std::vector<std::string>& words);

// Writes a record's bytes, going on after a partial write or a signal; a
// write that takes nothing and says nothing wrong is EIO.
[[gnu::hot, gnu::always_inline]] inline int WriteRecord(Handle handle, const char* data,
                                                        std::size_t size) {
  return WriteEvery(data, size, EIO, [handle](const char* part, std::size_t length) {
    // Captured by value: by reference, they would go through memory on
    // every record's write.
    const CallResult n = RetryInterrupted([=] { return WriteCall(handle, part, length); });
    return WriteStep{n.result < 0 ? 0 : static_cast<std::size_t>(n.result), n.error};
  });
}

}  // namespace platform
