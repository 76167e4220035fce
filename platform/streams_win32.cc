// What is done with an open handle on Windows: reads, writes (bounded ones at
// the end of the run), seeks, the handle's kind, the standard handles and
// the close.
#include "platform/os_layer.h"
#include "platform/write_every.h"

namespace platform {

namespace {

// One WriteFile for the whole record, repeated only if the system takes
// part of it (platform/write_every.h); a call that takes nothing and says
// nothing wrong is the failed write ERROR_WRITE_FAULT.
int WriteToSystem(Handle handle, const char* data, std::size_t size) {
  return WriteEvery(data, size, ERROR_WRITE_FAULT, [handle](const char* part, std::size_t length) {
    DWORD done = 0;
    if (!WriteFile(Win(handle), part, Clamp(length), &done, nullptr)) {
      return WriteStep{0, static_cast<int>(GetLastError())};
    }
    return WriteStep{done, 0};
  });
}

struct PendingWrite {
  Handle handle;
  std::string bytes;
  int error;
};

DWORD WINAPI WritePending(void* argument) {
  auto* pending = static_cast<PendingWrite*>(argument);
  pending->error = WriteToSystem(pending->handle, pending->bytes.data(), pending->bytes.size());
  return 0;
}

}  // namespace

OsLayer::OsLayer() {
  standard_[0] = HandleOf(GetStdHandle(STD_INPUT_HANDLE));
  standard_[1] = HandleOf(GetStdHandle(STD_OUTPUT_HANDLE));
  standard_[2] = HandleOf(GetStdHandle(STD_ERROR_HANDLE));
  win32::TakeConsole(Win(standard_[1]));
}

// The last error is read after every ReadFile, a successful one included:
// a console read cut short by control-C or control-Break succeeds with
// nothing and says ERROR_OPERATION_ABORTED.
ReadOutcome OsLayer::Read(Handle handle, char* buffer, std::size_t size) {
  DWORD got = 0;
  SetLastError(0);
  const BOOL ok = ReadFile(Win(handle), buffer, Clamp(size), &got, nullptr);
  const DWORD error = GetLastError();
  if (error == ERROR_OPERATION_ABORTED) return {0, ERROR_OPERATION_ABORTED};
  if (!ok) {
    // A pipe whose writer has closed it has ended, as a file does.
    if (error == ERROR_BROKEN_PIPE) return {0, 0};
    return {0, static_cast<int>(error)};
  }
  return {got, 0};
}

int OsLayer::SeekBack(Handle handle, std::size_t bytes) {
  LARGE_INTEGER distance;
  distance.QuadPart = -static_cast<LONGLONG>(bytes);
  return SetFilePointerEx(Win(handle), distance, nullptr, FILE_CURRENT)
             ? 0
             : static_cast<int>(GetLastError());
}

// A console, not merely a character device (NUL is one too).
bool OsLayer::IsTerminal(Handle handle) {
  DWORD mode = 0;
  return handle != kNoHandle && GetConsoleMode(Win(handle), &mode) != 0;
}

StreamType OsLayer::TypeOf(Handle handle) {
  switch (GetFileType(Win(handle))) {
    case FILE_TYPE_DISK: return StreamType::kDiskFile;
    case FILE_TYPE_CHAR: return StreamType::kCharacterDevice;
    case FILE_TYPE_PIPE: return StreamType::kPipe;
    default: return StreamType::kUnknown;
  }
}

int OsLayer::WriteAll(Handle handle, const char* data, std::size_t size) {
  return WriteToSystem(handle, data, size);
}

// Written on a thread of its own, given up after the limit (its write
// cancelled): a pipe that nobody reads, the printer device, a console that
// is held (a selection in its window) and a file on a network share that
// no longer answers can each hold a write for ever. Not from a processor
// exception, where no thread is started.
std::optional<int> OsLayer::WriteBounded(Handle handle, const char* data, std::size_t size,
                                         int milliseconds) {
  if (g_in_fault.load()) return std::nullopt;
  // The bytes are the thread's own: it may outlive this call.
  auto* pending = new PendingWrite{handle, std::string(data, size), 0};
  HANDLE thread = CreateThread(nullptr, 0, WritePending, pending, 0, nullptr);
  if (thread == nullptr) {
    delete pending;
    return std::nullopt;
  }
  if (WaitForSingleObject(thread, static_cast<DWORD>(milliseconds)) == WAIT_TIMEOUT) {
    CancelSynchronousIo(thread);
    CloseHandle(thread);
    return ERROR_TIMEOUT;  // `pending` stays the thread's; the run is ending
  }
  CloseHandle(thread);
  const int error = pending->error;
  delete pending;
  return error;
}

int OsLayer::CloseStream(Handle handle) {
  return CloseHandle(Win(handle)) ? 0 : static_cast<int>(GetLastError());
}

const Errors& ErrorNumbers() {
  static const Errors errors = {
      .interrupted = ERROR_OPERATION_ABORTED,
      .end_of_file = ERROR_HANDLE_EOF,
      .in_use = ERROR_SHARING_VIOLATION,
      .timed_out = ERROR_TIMEOUT,
  };
  return errors;
}

}  // namespace platform
