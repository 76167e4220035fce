// Printer commands on Windows: started with a pipe on their standard input
// (no shell), waited for at the close.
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

}  // namespace platform
