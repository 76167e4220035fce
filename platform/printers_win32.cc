// What stands for the printer on Windows: a printer command, started with a
// pipe on its standard input (no shell) and waited for at the close; and the
// system's printer, the printer device PRN where it opens (a printer port, or
// one mapped to a network printer with `net use LPT1:`), else a job on the
// user's default printer, which the program draws
// (platform/print_job_win32.h). A job's handle is an event of its own that
// stands for it: the shared layer draws its writes and ends the job at its
// close (platform/platform_os.h).
#include "platform/os_layer.h"

namespace platform {
namespace {

// An inheritable copy of one of our standard handles, for a printer command;
// null for a stream we do not have.
HANDLE InheritableCopy(DWORD stream) {
  HANDLE ours = GetStdHandle(stream);
  HANDLE copy = nullptr;
  if (ours == nullptr || ours == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), ours, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// Starts `command_line` (its first word the program, no shell) with a pipe on
// its standard input (PrinterCommandStart says how). Its output goes where
// ours goes.
OpenedPrinter StartWithPipe(std::string command_line) {
  if (command_line.find_first_not_of(" \t") == std::string::npos) {
    return {{kNoHandle, ERROR_FILE_NOT_FOUND}};
  }
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
    return {{kNoHandle, static_cast<int>(GetLastError())}};
  }
  // Only the read end goes to the command.
  SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE output = InheritableCopy(STD_OUTPUT_HANDLE);
  HANDLE error = InheritableCopy(STD_ERROR_HANDLE);
  win32::CommandStart start = win32::PrinterCommandStart(read_end, output, error);
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                      start.flags, nullptr, nullptr, &start.startup, &process);
  const DWORD failure = started ? 0 : GetLastError();
  for (HANDLE handle : {read_end, output, error}) {
    if (handle != nullptr) CloseHandle(handle);
  }
  if (!started) {
    CloseHandle(write_end);
    return {{kNoHandle, static_cast<int>(failure)}};
  }
  CloseHandle(process.hThread);
  return {{HandleOf(write_end), 0}, reinterpret_cast<std::intptr_t>(process.hProcess)};
}

}  // namespace

win32::CommandStart win32::PrinterCommandStart(HANDLE input, HANDLE output, HANDLE error) {
  CommandStart start = {DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, {}};
  start.startup.cb = sizeof start.startup;
  start.startup.dwFlags = STARTF_USESTDHANDLES;
  start.startup.hStdInput = input;
  start.startup.hStdOutput = output;
  start.startup.hStdError = error;
  return start;
}

OpenedPrinter OsLayer::StartCommand(std::string_view command_line) {
  return StartWithPipe(std::string(command_line));
}

CommandEnd OsLayer::WaitForCommand(std::intptr_t command, int milliseconds) {
  const auto process = reinterpret_cast<HANDLE>(command);
  CommandEnd end;
  DWORD status = 1;
  const DWORD waited = WaitForSingleObject(
      process, milliseconds == kNoTimeLimit ? INFINITE : static_cast<DWORD>(milliseconds));
  if (waited == WAIT_FAILED) {
    end.wait_error = static_cast<int>(GetLastError());
  } else if (waited == WAIT_TIMEOUT) {
    end.left_running = true;
  } else {
    GetExitCodeProcess(process, &status);
    end.succeeded = status == 0;
  }
  CloseHandle(process);
  return end;
}

// --- The system's printer ---

// The device is opened as QUA_PRINTER=PRN opens it. A job is written, never
// read: the second attempt after a refused one is refused alike.
OpenedPrinter OsLayer::OpenSystemPrinter(bool read_only, std::string_view job_title) {
  const OpenOutcome device =
      Open("PRN", read_only ? OpenMode::kReadOnlyCreate : OpenMode::kWriteAppendCreate);
  if (device.handle != kNoHandle) return {device};
  if (read_only) return {{kNoHandle, ERROR_ACCESS_DENIED}};
  int error = 0;
  std::unique_ptr<win32::PrintJob> job = win32::PrintJob::Start(job_title, &error);
  if (job == nullptr) return {{kNoHandle, error}};
  HANDLE token = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (token == nullptr) return {{kNoHandle, static_cast<int>(GetLastError())}};
  std::lock_guard lock(print_job_mutex_);
  print_job_ = std::move(job);
  // Ended at its last page eject, as the spooler's jobs are.
  return {{HandleOf(token), 0, true}, 0, true};
}

int OsLayer::WriteToJob(const char* data, std::size_t size) {
  std::lock_guard lock(print_job_mutex_);
  return print_job_ != nullptr ? print_job_->Write(data, size) : ERROR_INVALID_HANDLE;
}

int OsLayer::EndJob(bool finish) {
  std::lock_guard lock(print_job_mutex_);
  if (print_job_ == nullptr) return 0;
  int error = 0;
  if (finish) {
    error = print_job_->Finish();
  } else {
    print_job_->Abandon();
  }
  print_job_.reset();
  return error;
}

}  // namespace platform
