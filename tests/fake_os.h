// An in-memory OS for unit tests: scripted reads per handle, captured bytes
// per handle, injected errors on open, write, read, close and seek.
#pragma once

#include <cerrno>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os.h"

namespace testing_support {

// The fake's standard streams, and the handle that its first open gives
// (each later open gives the next one).
inline constexpr platform::Handle kStdin{0};
inline constexpr platform::Handle kStdout{1};
inline constexpr platform::Handle kStderr{2};
inline constexpr platform::Handle kFirstOpened{10};
constexpr platform::Handle OpenedHandle(int index) {
  return platform::Handle{static_cast<std::intptr_t>(kFirstOpened) + index};
}

// Error numbers of this platform that the tests script a failed open with.
#ifdef _WIN32
inline constexpr int kFileNotFoundError = 2;   // ERROR_FILE_NOT_FOUND
inline constexpr int kAccessDeniedError = 5;   // ERROR_ACCESS_DENIED
inline constexpr int kWriteProtectError = 19;  // ERROR_WRITE_PROTECT
inline constexpr int kOtherOpenError = 31;     // ERROR_GEN_FAILURE
#else
inline constexpr int kFileNotFoundError = ENOENT;
inline constexpr int kAccessDeniedError = EACCES;
inline constexpr int kWriteProtectError = EROFS;
inline constexpr int kOtherOpenError = EIO;
#endif

// What the fake's exit function throws in place of ending the process.
struct ProcessExit {
  std::uint32_t status;
};
[[noreturn]] void ThrowingExit(std::uint32_t status);

// What the fake throws where a thread would wait for the end of the process.
struct WaitingForTheEnd : std::runtime_error {
  WaitingForTheEnd() : std::runtime_error("waiting for the end of the process") {}
};

class FakeOs : public platform::Os {
 public:
  // One scripted outcome of a read: bytes (at most the size asked, the rest
  // stays for the next read), or an error, or the end (empty bytes).
  struct ReadStep {
    std::string bytes;
    int error = 0;
  };

  // Scripts for reads on `handle`; when the script is used up, reads end.
  void QueueRead(platform::Handle handle, std::string bytes) {
    reads_[handle].push_back({std::move(bytes), 0});
  }
  void QueueReadError(platform::Handle handle, int error) { reads_[handle].push_back({"", error}); }
  void QueueEnd(platform::Handle handle) { reads_[handle].push_back({"", 0}); }

  // Every write to `handle`, concatenated, and one entry per write call.
  std::string written(platform::Handle handle) const {
    auto it = written_.find(handle);
    return it == written_.end() ? std::string() : it->second;
  }
  const std::vector<std::string>& writes(platform::Handle handle) { return writes_[handle]; }

  // The next write to `handle` (or every one, when `sticky`) fails with `error`.
  void FailWrites(platform::Handle handle, int error, bool sticky = true) {
    write_errors_[handle] = {error, sticky};
  }
  void FailClose(platform::Handle handle, int error) { close_errors_[handle] = error; }
  void FailSeek(int error) { seek_error_ = error; }
  // The next Open or OpenPrinter fails with `error`; a second entry for the
  // read-only retry.
  void FailOpens(std::vector<int> errors) {
    open_errors_ = std::deque<int>(errors.begin(), errors.end());
  }

  void SetTerminal(platform::Handle handle, bool terminal) { terminals_[handle] = terminal; }
  // The process started without this standard stream.
  void CloseStandardStream(platform::StandardStream stream) {
    standard_closed_[static_cast<std::size_t>(stream)] = true;
  }
  void SetType(platform::Handle handle, platform::StreamType type) { types_[handle] = type; }
  // The file that `path` reaches (opens of it are that file), and the file
  // behind a standard stream.
  void SetFile(const std::string& path, platform::FileId file, bool fifo = false) {
    files_[path] = {file, fifo};
  }
  void SetStandardFile(platform::StandardStream stream, platform::FileId file, bool appends) {
    handle_files_[StandardHandle(stream)] = {file, appends};
  }
  // A stream that takes nothing, as a full pipe that nobody reads: a write
  // with a time limit waits it out on the clock; a write without one would
  // wait for ever, and throws.
  void Stick(platform::Handle handle) { stuck_[handle] = true; }
  struct WaitedForEver : std::runtime_error {
    WaitedForEver() : std::runtime_error("a write waited for ever") {}
  };
  void SetEnv(const std::string& name, std::string value) { env_[name] = std::move(value); }

  std::vector<platform::Handle> closed;
  std::vector<int> close_limits;  // the time limit of each Close
  std::vector<platform::Handle> emptied;
  std::int64_t clock = 0;  // milliseconds; Sleep and timed-out writes move it on
  std::vector<platform::Handle> closed_at_fault;
  std::vector<std::pair<platform::Handle, std::size_t>> seeks;
  std::vector<std::string> opened;  // paths, "PRN" for the printer
  int yields = 0;
  int sleeps = 0;        // milliseconds asked for
  int type_queries = 0;  // calls of TypeOf

  // platform::Os
  platform::ReadOutcome Read(platform::Handle handle, char* buffer, std::size_t size) override;
  int Write(platform::Handle handle, const char* data, std::size_t size) override;
  int WriteWithin(platform::Handle handle, const char* data, std::size_t size,
                  int milliseconds) override;
  int Close(platform::Handle handle, int milliseconds) override;
  int CloseAtFault(platform::Handle handle) override;
  int SeekBack(platform::Handle handle, std::size_t bytes) override;
  bool IsTerminal(platform::Handle handle) override;
  platform::StreamType TypeOf(platform::Handle handle) override;
  platform::OpenOutcome Open(const std::string& path, platform::OpenMode mode) override;
  int Empty(platform::Handle handle) override {
    emptied.push_back(handle);
    return 0;
  }
  std::optional<platform::StreamFile> FileOf(platform::Handle handle) override;
  platform::NamedFile FileAt(const std::string& path) override;
  platform::OpenOutcome OpenPrinter(const platform::PrinterSetting& printer, bool read_only,
                                    std::string_view job_title) override;
  std::vector<std::string> job_titles;             // one for each OpenPrinter
  std::vector<platform::PrinterSetting> printers;  // likewise
  bool printer_is_spooler = false;                 // the printer's opens come back spooled
  platform::OpenOutcome OpenConsole(bool read_only) override;  // opened as "CON"
  platform::OpenOutcome OpenReportFile(const char* path) override;
  platform::Handle StandardHandle(platform::StandardStream stream) override;
  std::optional<std::string> GetEnv(const char* name) override;
  std::string FullPath(const std::string& name) override {
    return name.starts_with('/') ? name : "/cwd/" + name;
  }
  std::optional<std::string> ErrorText(int error) override;
  void Yield() override { ++yields; }
  // A wait of a minute stands for one that never ends.
  void Sleep(int milliseconds) override;
  std::int64_t Milliseconds() override { return clock; }
  // A thread that would wait for the end of the process for good: the test
  // goes on from where it was called.
  void WaitForProcessEnd() override { throw WaitingForTheEnd{}; }
  void RenderShiftJisAsUnicode(platform::Handle handle) override { utf8_handle = handle; }
  platform::Handle utf8_handle = platform::kNoHandle;
  void RenderEraseWithCursorHome(platform::Handle handle) override { erase_handle = handle; }
  platform::Handle erase_handle = platform::kNoHandle;
  bool ControlEventArrived() override { return control_event_arrived; }
  bool control_event_arrived = false;

  std::vector<platform::OpenMode> open_modes;

 private:
  platform::OpenOutcome NextOpen(const std::string& what);

  std::map<platform::Handle, std::deque<ReadStep>> reads_;
  std::map<platform::Handle, std::string> written_;
  std::map<platform::Handle, std::vector<std::string>> writes_;
  std::map<platform::Handle, std::pair<int, bool>> write_errors_;
  std::map<platform::Handle, int> close_errors_;
  std::map<platform::Handle, bool> terminals_;
  std::map<platform::Handle, platform::StreamType> types_;
  std::map<std::string, platform::StreamFile> files_;
  std::map<platform::Handle, platform::StreamFile> handle_files_;
  std::map<platform::Handle, bool> stuck_;
  std::map<std::string, std::string> env_;
  std::deque<int> open_errors_;
  std::optional<int> seek_error_;
  bool standard_closed_[3] = {false, false, false};
  int next_open_ = 0;
};

}  // namespace testing_support
