// The OS layer on Windows: the class that implements `Os`, what its files
// share, and the routines that it hands to the system, named here so that
// its tests can call them as the system would. Its members are defined by
// job, in files named as the POSIX layer's (platform/os_posix.h):
//
//   streams_win32.cc         reads, writes, seeks and closes of an open handle
//   files_win32.cc           opening files by name, their identity, full paths
//   console_win32.cc         the console, its escape sequences, UTF-16 on it
//   control_events_win32.cc  the console's control events
//   commands_win32.cc        starting a printer command and waiting for it
//   spooler_win32.cc         the system's printer: a job on the default
//                            printer, drawn by the program (print_job_win32.h)
//   process_win32.cc         the environment, error texts, time, the process's
//                            end, processor exceptions
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os.h"
#include "platform/platform_os.h"
#include "platform/print_job_win32.h"
#include "platform/win32_api.h"

namespace platform::win32 {

// A handle here is a Win32 HANDLE; INVALID_HANDLE_VALUE is kNoHandle's value.
inline HANDLE Win(Handle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}
inline Handle HandleOf(HANDLE handle) {
  if (handle == nullptr) return kNoHandle;  // GetStdHandle's answer for a missing stream
  return static_cast<Handle>(reinterpret_cast<std::intptr_t>(handle));
}

// A size as the system's calls take it.
inline DWORD Clamp(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
}

inline constexpr UINT kShiftJis = 932;
inline constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// Set when a processor exception is being reported: from then on no thread
// is started (process_win32.cc).
extern std::atomic<bool> g_in_fault;

// The console control routine that StartControlEventThread registers: takes
// control-C, control-Break and the console's closing, leaves other events to
// the system's default action (returns FALSE).
BOOL WINAPI OnConsoleControl(DWORD type);

// The unhandled-exception filter that CatchProcessorExceptions installs:
// hands the processor exceptions to the handler, passes others on.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception);

// How a printer command is started: without our console (DETACHED_PROCESS),
// so that none of the console's events (control-C, control-Break, the
// window's closing) reaches it, and in a process group of its own; its
// standard handles given explicitly: `input` (the pipe's read end) for its
// input, `output` and `error` (inheritable copies of ours) for its messages.
// At the interruption's closing it gets the end of its input and finishes.
struct CommandStart {
  DWORD flags;
  STARTUPINFOA startup;
};
CommandStart PrinterCommandStart(HANDLE input, HANDLE output, HANDLE error);

// A console shows the screen erase only with its escape sequences on: where
// `output` is a console, turns them on, keeping the mode it found. The OS
// layer does so for the standard output when it starts.
void TakeConsole(HANDLE output);
// Gives the console back its mode as it was found; the process exit does so
// at every end of the run but a processor exception's (no call there that is
// not needed).
void RestoreConsole();

class Win32Os final : public PlatformOs<Win32Os> {
 public:
  Win32Os();

  // streams_win32.cc
  ReadOutcome Read(Handle handle, char* buffer, std::size_t size) override;
  int SeekBack(Handle handle, std::size_t bytes) override;
  bool IsTerminal(Handle handle) override;
  StreamType TypeOf(Handle handle) override;
  Handle StandardHandle(StandardStream stream) override;

  // spooler_win32.cc: a print job's close
  int Close(Handle handle, int milliseconds) override;

  // files_win32.cc
  OpenOutcome Open(const std::string& path, OpenMode mode) override;
  int Empty(Handle handle) override;
  std::optional<StreamFile> FileOf(Handle handle) override;
  NamedFile FileAt(const std::string& path) override;
  std::string FullPath(const std::string& name) override;
  OpenOutcome OpenReportFile(const char* path) override;

  // console_win32.cc
  OpenOutcome OpenConsole(bool read_only) override;

  // control_events_win32.cc
  bool ControlEventArrived() override;

  // process_win32.cc
  std::optional<std::string> GetEnv(const char* name) override;
  std::optional<std::string> ErrorText(int error) override;
  void Yield() override;
  void Sleep(int milliseconds) override;
  std::int64_t Milliseconds() override;
  void WaitForProcessEnd() override;

 private:
  // --- The primitives of PlatformOs (platform/platform_os.h) ---
  friend class PlatformOs<Win32Os>;

  // streams_win32.cc
  int WriteAll(Handle handle, const char* data, std::size_t size);
  std::optional<int> WriteBounded(Handle handle, const char* data, std::size_t size,
                                  int milliseconds);
  static int CloseStream(Handle handle);

  // console_win32.cc
  int WriteAsUnicode(Handle handle, std::string_view shift_jis);
  bool ShowsUnicode(Handle handle);

  // spooler_win32.cc
  OpenedPrinter OpenSystemPrinter(bool read_only, std::string_view job_title);
  bool IsPrintJob(Handle handle) const {
    return handle == print_job_handle_.load(std::memory_order_relaxed);
  }
  int WriteToPrintJob(const char* data, std::size_t size);

  // commands_win32.cc
  static OpenedPrinter StartCommand(std::string_view command_line);
  static CommandEnd WaitForCommand(std::intptr_t command, int milliseconds);

  Handle standard_[3] = {kNoHandle, kNoHandle, kNoHandle};
  std::wstring wide_;  // reused: no allocation per record once grown
  // The job of the default printer, while one is open; its close may run on
  // the control thread.
  std::mutex print_job_mutex_;
  std::unique_ptr<PrintJob> print_job_;
  std::atomic<Handle> print_job_handle_{kNoHandle};
};

}  // namespace platform::win32
