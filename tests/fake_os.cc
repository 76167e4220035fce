/*
 * Scripted fake of the platform layer for tests. Reads play back queued steps per handle, and
 * writes are kept per handle both as one joined string and as separate chunks. Opens, closes,
 * seeks and type queries are logged in public lists for later checks. Errors can be set per handle
 * for writes and closes, queued in order for opens, or set for every seek. A fake clock moves on
 * sleeps and on timed writes to stuck handles, so no real time passes.
 */
#include "tests/fake_os.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace testing_support {

// Throws instead of ending the process, so a test can catch the exit status.
void ThrowingExit(std::uint32_t status) { throw ProcessExit{status}; }

// Each handle has a queue of steps. An error step returns its error once and is dropped, and an
// empty step gives one end-of-input read. A data step is spread over as many reads as the buffer
// size needs: 10 bytes read with size 4 come back as 4, 4 and 2. An empty queue keeps returning
// zero bytes with no error.
platform::ReadOutcome FakeOs::Read(platform::Handle handle, char* buffer, std::size_t size) {
  if (handle == platform::kNoHandle) return {0, EBADF};
  std::deque<ReadStep>& script = reads_[handle];
  if (script.empty()) return {0, 0};
  ReadStep& step = script.front();
  if (step.error != 0) {
    int error = step.error;
    script.pop_front();
    return {0, error};
  }
  if (step.bytes.empty()) {
    script.pop_front();
    return {0, 0};
  }
  std::size_t n = std::min(size, step.bytes.size());
  std::memcpy(buffer, step.bytes.data(), n);
  step.bytes.erase(0, n);
  // The step is dropped only when fully used, so the next read carries on partway through it.
  if (step.bytes.empty()) script.pop_front();
  return {n, 0};
}

int FakeOs::Write(platform::Handle handle, const char* data, std::size_t size) {
  if (handle == platform::kNoHandle) return EBADF;
  // A stuck handle with no time limit would block forever, so the fake throws instead.
  if (stuck_.count(handle) != 0) throw WaitedForEver{};
  auto it = write_errors_.find(handle);
  if (it != write_errors_.end()) {
    int error = it->second.first;
    // The second member marks a lasting error. A one-time error is erased after it is first
    // returned, so the next write succeeds.
    if (!it->second.second) write_errors_.erase(it);
    return error;
  }
  written_[handle].append(data, size);
  writes_[handle].emplace_back(data, size);
  return 0;
}

int FakeOs::WriteWithin(platform::Handle handle, const char* data, std::size_t size,
                        int milliseconds) {
  // Only a stuck handle with a real limit times out, and the whole limit is added to the clock.
  // Otherwise the call falls through to Write, where a stuck handle still throws.
  if (milliseconds != platform::kNoTimeLimit && stuck_.count(handle) != 0) {
    clock += milliseconds;
    return platform::ErrorNumbers().timed_out;
  }
  return Write(handle, data, size);
}

void FakeOs::Sleep(int milliseconds) {
  sleeps += milliseconds;
  clock += milliseconds;
  // Past sixty seconds of fake time, a loop that keeps sleeping fails the test instead of
  // spinning.
  if (clock > 60'000) throw std::runtime_error("a wait without end");
}

std::optional<platform::StreamFile> FakeOs::FileOf(platform::Handle handle) {
  auto it = handle_files_.find(handle);
  if (it == handle_files_.end()) return std::nullopt;
  return it->second;
}

platform::NamedFile FakeOs::FileAt(const std::string& path) {
  using Kind = platform::NamedFile::Kind;
  auto it = files_.find(path);
  // A missing file comes back with its full path. A known file comes back with its stored record
  // and no path.
  if (it == files_.end()) return {Kind::kMissing, {}, FullPath(path)};
  return {Kind::kFile, it->second, {}};
}

int FakeOs::Close(platform::Handle handle, int milliseconds) {
  // Every close is logged with its time limit, even when an error is set for the handle.
  closed.push_back(handle);
  close_limits.push_back(milliseconds);
  auto it = close_errors_.find(handle);
  return it == close_errors_.end() ? 0 : it->second;
}

int FakeOs::CloseAtFault(platform::Handle handle) {
  closed_at_fault.push_back(handle);
  auto it = close_errors_.find(handle);
  return it == close_errors_.end() ? 0 : it->second;
}

int FakeOs::SeekBack(platform::Handle handle, std::size_t bytes) {
  seeks.emplace_back(handle, bytes);
  return seek_error_.value_or(0);
}

bool FakeOs::IsTerminal(platform::Handle handle) {
  auto it = terminals_.find(handle);
  return it != terminals_.end() && it->second;
}

platform::StreamType FakeOs::TypeOf(platform::Handle handle) {
  ++type_queries;
  auto it = types_.find(handle);
  return it == types_.end() ? platform::StreamType::kCharacterDevice : it->second;
}

// Queued open errors are used in order, one per open, and a queued zero lets that open succeed.
// Successful opens get handles from consecutive counter values.
platform::OpenOutcome FakeOs::NextOpen(const std::string& what) {
  opened.push_back(what);
  if (!open_errors_.empty()) {
    int error = open_errors_.front();
    open_errors_.pop_front();
    if (error != 0) return {platform::kNoHandle, error};
  }
  return {OpenedHandle(next_open_++), 0};
}

platform::OpenOutcome FakeOs::Open(const std::string& path, platform::OpenMode mode) {
  open_modes.push_back(mode);
  if (path.empty()) {  // as the system answers an empty name
    opened.push_back(path);
    return {platform::kNoHandle, kFileNotFoundError};
  }
  platform::OpenOutcome outcome = NextOpen(path);
  auto file = files_.find(path);
  // Only a successful open of a known file links the handle to that file. The link is marked
  // appending if the file already appends or the mode is append.
  if (outcome.handle != platform::kNoHandle && file != files_.end()) {
    handle_files_[outcome.handle] = {
        file->second.id, file->second.appends || mode == platform::OpenMode::kWriteAppendCreate};
  }
  return outcome;
}

// The printer is the file named "PRN" when a test gives it one.
platform::OpenOutcome FakeOs::OpenPrinter(const platform::PrinterSetting& printer, bool read_only,
                                          std::string_view job_title) {
  job_titles.emplace_back(job_title);
  printers.push_back(printer);
  platform::OpenOutcome outcome = Open("PRN", read_only ? platform::OpenMode::kReadOnlyCreate
                                                        : platform::OpenMode::kWriteAppendCreate);
  // Spooled only when the test flags the printer as a spooler and the open succeeded.
  outcome.spooled = printer_is_spooler && outcome.handle != platform::kNoHandle;
  return outcome;
}

platform::OpenOutcome FakeOs::OpenConsole(bool read_only) {
  // Goes straight to NextOpen, so no file is ever linked to the console handle.
  open_modes.push_back(read_only ? platform::OpenMode::kReadOnly
                                 : platform::OpenMode::kReadWriteCreate);
  return NextOpen("CON");
}

platform::OpenOutcome FakeOs::OpenReportFile(const char* path) {
  open_modes.push_back(platform::OpenMode::kWriteAppendCreate);
  return NextOpen(path);
}

platform::Handle FakeOs::StandardHandle(platform::StandardStream stream) {
  const auto index = static_cast<std::size_t>(stream);
  // A test can mark a standard stream closed, and it then reports no handle.
  if (standard_closed_[index]) return platform::kNoHandle;
  const platform::Handle standard[] = {kStdin, kStdout, kStderr};
  return standard[index];
}

std::optional<std::string> FakeOs::GetEnv(const char* name) {
  auto it = env_.find(name);
  if (it == env_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> FakeOs::ErrorText(int error) {
  if (error == kFileNotFoundError) return std::string("No such file or directory");
  if (error == 28) return std::string("No space left on device");
  if (error == kAccessDeniedError) return std::string("Permission denied");
  if (error == 32) return std::string("Broken pipe");
  // Any other number gives no text.
  return std::nullopt;
}

}  // namespace testing_support
