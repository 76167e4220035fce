// The OS layer of this platform: the one class that implements `Os`, over
// what both platforms do alike (platform_os.h). It is declared once, here,
// and defined by job, in files of the same names on both sides:
//
//   streams_*.cc         reads, writes, seeks and closes of an open stream;
//                        the standard streams
//   files_*.cc           opening files by name, their identity, full paths
//   console_*.cc         the console by its name, Unicode on it
//   control_events_*.cc  the console's control events
//   printers_*.cc        what stands for the printer: starting a printer
//                        command and waiting for it, the system's printer
//   process_*.cc         the environment, error texts, time, the process's
//                        start and end, processor exceptions
//
// with posix.cc on POSIX (Linux) and win32.cc on Windows; what a platform's
// files share besides is in os_posix.h or os_win32.h.
#pragma once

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
#include "platform/shift_jis.h"
#if defined(_WIN32)
#include "platform/os_win32.h"
#else
#include "platform/os_posix.h"
#endif

namespace platform {

class OsLayer final : public PlatformOs<OsLayer> {
 public:
  // streams_*.cc: takes the standard streams as the process started with them.
  OsLayer();

  // streams_*.cc
  ReadOutcome Read(Handle handle, char* buffer, std::size_t size) override;
  int SeekBack(Handle handle, std::size_t bytes) override;
  bool IsTerminal(Handle handle) override;
  StreamType TypeOf(Handle handle) override;
  Handle StandardHandle(StandardStream stream) override {
    return standard_[static_cast<std::size_t>(stream)];
  }

  // files_*.cc
  OpenOutcome Open(const std::string& path, OpenMode mode) override;
  int Empty(Handle handle) override;
  std::optional<StreamFile> FileOf(Handle handle) override;
  NamedFile FileAt(const std::string& path) override;
  std::string FullPath(const std::string& name) override;
  OpenOutcome OpenReportFile(const char* path) override;

  // console_*.cc
  OpenOutcome OpenConsole(bool read_only) override;

  // control_events_*.cc
  bool ControlEventArrived() override;

  // process_*.cc
  std::optional<std::string> GetEnv(const char* name) override;
  std::optional<std::string> ErrorText(int error) override;
  void Yield() override;
  void Sleep(int milliseconds) override;
  std::int64_t Milliseconds() override;
  void WaitForProcessEnd() override;

 private:
  // --- The primitives of PlatformOs (platform/platform_os.h) ---
  friend class PlatformOs<OsLayer>;

  // streams_*.cc. Every byte written, going on after a partial write
  // (platform/write_every.h). On POSIX inlined by force where the record is
  // ended, as every function on the path of a table's records is kept close
  // to it (the record path in docs/performance.md).
#if defined(_WIN32)
  int WriteAll(Handle handle, const char* data, std::size_t size);
#else
  [[gnu::hot, gnu::always_inline]] int WriteAll(Handle handle, const char* data, std::size_t size) {
    return WriteRecord(handle, data, size);
  }
#endif
  std::optional<int> WriteBounded(Handle handle, const char* data, std::size_t size,
                                  int milliseconds);
  static int CloseStream(Handle handle);

  // console_*.cc
  int WriteAsUnicode(Handle handle, std::string_view shift_jis);
  bool ShowsUnicode(Handle handle);

  // printers_*.cc
  OpenedPrinter OpenSystemPrinter(bool read_only, std::string_view job_title);
  static OpenedPrinter StartCommand(std::string_view command_line);
  CommandEnd WaitForCommand(std::intptr_t process, int milliseconds);
#if defined(_WIN32)
  // The job of the default printer, while one is open; its end may run on
  // the control thread.
  static constexpr bool kDrawsPrintJobs = true;
  int WriteToJob(const char* data, std::size_t size);
  int EndJob(bool finish);
#else
  static constexpr bool kDrawsPrintJobs = false;
#endif

  Handle standard_[3] = {kNoHandle, kNoHandle, kNoHandle};
  UnicodeText rendered_;  // reused: no allocation per record once grown

#if defined(_WIN32)
  // printers_win32.cc
  std::mutex print_job_mutex_;
  std::unique_ptr<win32::PrintJob> print_job_;
#else
  // files_posix.cc
  OpenOutcome OpenPath(const char* path, int flags);
#endif
};

}  // namespace platform
