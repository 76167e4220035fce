// The OS surface on Windows: the console and file functions of Win32.
#include "platform/os_win32.h"

#include <float.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/os.h"
#include "platform/platform_os.h"
#include "platform/print_job_win32.h"
#include "platform/shift_jis.h"
#include "platform/write_every.h"

namespace platform {
namespace {

// A handle here is a Win32 HANDLE; INVALID_HANDLE_VALUE is kNoHandle's value.
HANDLE Win(Handle handle) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle)); }
Handle HandleOf(HANDLE handle) {
  if (handle == nullptr) return kNoHandle;  // GetStdHandle's answer for a missing stream
  return static_cast<Handle>(reinterpret_cast<std::intptr_t>(handle));
}

constexpr UINT kShiftJis = 932;

// The handlers that the system's routines call.
void (*g_control_handler)(ControlEvent) = nullptr;
std::atomic<bool> g_control_event_arrived{false};
void (*g_exception_handler)(ProcessorException) = nullptr;
// Set when a processor exception is being reported: from then on no thread
// is started.
std::atomic<bool> g_in_fault{false};

}  // namespace

namespace win32 {

// Called by the system on a thread of its own, for every console control
// event. Events other than the three are left to the system's default action.
BOOL WINAPI OnConsoleControl(DWORD type) {
  ControlEvent event;
  switch (type) {
    case CTRL_C_EVENT: event = ControlEvent::kInterrupt; break;
    case CTRL_BREAK_EVENT: event = ControlEvent::kBreak; break;
    case CTRL_CLOSE_EVENT: event = ControlEvent::kClose; break;
    default: return FALSE;
  }
  g_control_event_arrived.store(true);
  g_control_handler(event);  // does not return
  return TRUE;
}

// Called on the faulting thread for an exception that nothing handled.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  g_in_fault.store(true);
  switch (exception->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_STACK_OVERFLOW: g_exception_handler(ProcessorException::kAccessViolation); break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      g_exception_handler(ProcessorException::kIllegalInstruction);
      break;
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW: g_exception_handler(ProcessorException::kArithmetic); break;
    default: break;
  }
  return EXCEPTION_CONTINUE_SEARCH;  // not ours: the system's default handling
}

// The console that TakeConsole changed, and its mode before; read by the
// process exit, which may run on the control thread.
std::atomic<HANDLE> g_console{nullptr};
DWORD g_console_mode_found = 0;

void TakeConsole(HANDLE output) {
  DWORD mode = 0;
  if (output == nullptr || !GetConsoleMode(output, &mode)) return;
  g_console_mode_found = mode;
  g_console.store(output);
  SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void RestoreConsole() {
  if (HANDLE console = g_console.exchange(nullptr)) SetConsoleMode(console, g_console_mode_found);
}

}  // namespace win32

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
// its standard input (win32::PrinterCommandStart says how). Its output goes
// where ours goes.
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

namespace win32 {

CommandStart PrinterCommandStart(HANDLE input, HANDLE output, HANDLE error) {
  CommandStart start = {DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, {}};
  start.startup.cb = sizeof start.startup;
  start.startup.dwFlags = STARTF_USESTDHANDLES;
  start.startup.hStdInput = input;
  start.startup.hStdOutput = output;
  start.startup.hStdError = error;
  return start;
}

}  // namespace win32

namespace {

class Win32Os final : public PlatformOs<Win32Os> {
 public:
  Win32Os() {
    standard_[0] = HandleOf(GetStdHandle(STD_INPUT_HANDLE));
    standard_[1] = HandleOf(GetStdHandle(STD_OUTPUT_HANDLE));
    standard_[2] = HandleOf(GetStdHandle(STD_ERROR_HANDLE));
    win32::TakeConsole(Win(standard_[1]));
  }

  // The last error is read after every ReadFile, a successful one included:
  // a console read cut short by control-C or control-Break succeeds with
  // nothing and says ERROR_OPERATION_ABORTED.
  ReadOutcome Read(Handle handle, char* buffer, std::size_t size) override {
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

  // The job of the default printer is ended here: finished at the close of
  // its table, abandoned at the end of the run (a time limit), which a
  // report or a control event brought in the middle of the table.
  int Close(Handle handle, int milliseconds) override {
    std::unique_lock lock(print_job_mutex_);
    if (print_job_ == nullptr || handle != print_job_handle_.load()) {
      lock.unlock();
      return PlatformOs::Close(handle, milliseconds);
    }
    int error = 0;
    if (milliseconds == kNoTimeLimit) {
      error = print_job_->Finish();
    } else {
      print_job_->Abandon();
    }
    print_job_.reset();
    print_job_handle_.store(kNoHandle);
    (void)CloseStream(handle);  // the event alone: nothing of the job
    return error;
  }

  int SeekBack(Handle handle, std::size_t bytes) override {
    LARGE_INTEGER distance;
    distance.QuadPart = -static_cast<LONGLONG>(bytes);
    return SetFilePointerEx(Win(handle), distance, nullptr, FILE_CURRENT)
               ? 0
               : static_cast<int>(GetLastError());
  }

  // A console, not merely a character device (NUL is one too).
  bool IsTerminal(Handle handle) override {
    DWORD mode = 0;
    return handle != kNoHandle && GetConsoleMode(Win(handle), &mode) != 0;
  }

  StreamType TypeOf(Handle handle) override {
    switch (GetFileType(Win(handle))) {
      case FILE_TYPE_DISK: return StreamType::kDiskFile;
      case FILE_TYPE_CHAR: return StreamType::kCharacterDevice;
      case FILE_TYPE_PIPE: return StreamType::kPipe;
      default: return StreamType::kUnknown;
    }
  }

  Handle StandardHandle(StandardStream stream) override {
    return standard_[static_cast<std::size_t>(stream)];
  }

  // Read and write access, shared with other readers but not with another
  // writer; the system refuses a second writer (ERROR_SHARING_VIOLATION).
  OpenOutcome Open(const std::string& path, OpenMode mode) override {
    switch (mode) {
      case OpenMode::kReadWriteCreate: return CreateFor(path.c_str(), kReadWrite, OPEN_ALWAYS);
      case OpenMode::kReadWriteExisting: return CreateFor(path.c_str(), kReadWrite, OPEN_EXISTING);
      case OpenMode::kReadOnly: return CreateFor(path.c_str(), GENERIC_READ, OPEN_EXISTING);
      case OpenMode::kReadOnlyCreate: return CreateFor(path.c_str(), GENERIC_READ, OPEN_ALWAYS);
      case OpenMode::kWriteAppendCreate:
        return Appending(CreateFor(path.c_str(), kReadWrite, OPEN_ALWAYS));
    }
    return {kNoHandle, ERROR_INVALID_PARAMETER};
  }

  int Empty(Handle handle) override {
    if (GetFileType(Win(handle)) != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(Win(handle), start, nullptr, FILE_BEGIN) || !SetEndOfFile(Win(handle))) {
      return static_cast<int>(GetLastError());
    }
    return 0;
  }

  // A handle writes where its own file pointer stands, even one that cmd
  // opened for ">>" (it only moves the pointer to the end once): none is
  // taken to append.
  std::optional<StreamFile> FileOf(Handle handle) override {
    std::optional<FileId> id = IdOf(Win(handle));
    if (!id) return std::nullopt;
    return StreamFile{*id, false};
  }

  // Opened for no access at all, which any sharing mode allows. A name in
  // the device namespace (\\.\ or //./: devices and named pipes) or a pipe
  // through \\?\pipe\ is not opened: opening a pipe connects to its server
  // and takes up one of its instances.
  NamedFile FileAt(const std::string& path) override {
    if (InDeviceNamespace(path)) return {NamedFile::Kind::kNoFile, {}};
    HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
      return {missing ? NamedFile::Kind::kMissing : NamedFile::Kind::kNoFile, {}};
    }
    std::optional<FileId> id = IdOf(handle);
    CloseHandle(handle);
    if (!id) return {NamedFile::Kind::kNoFile, {}};
    return {NamedFile::Kind::kFile, {*id, false}};
  }

  // The console's screen buffer: "CON" itself opens for reading or for
  // writing, never for both.
  OpenOutcome OpenConsole(bool read_only) override {
    HANDLE handle = CreateFileA("CONOUT$", read_only ? GENERIC_READ : kReadWrite,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {kNoHandle, static_cast<int>(GetLastError())};
    return {HandleOf(handle), 0};
  }

  OpenOutcome OpenReportFile(const char* path) override {
    HANDLE handle = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {kNoHandle, static_cast<int>(GetLastError())};
    return {HandleOf(handle), 0};
  }

  std::optional<std::string> GetEnv(const char* name) override {
    std::string value(64, '\0');
    for (;;) {
      SetLastError(0);
      const DWORD length =
          GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
      if (length == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
      }
      if (length < value.size()) {
        value.resize(length);
        return value;
      }
      value.resize(length);  // the size asked for, the terminating NUL included
    }
  }

  std::string FullPath(const std::string& name) override {
    std::string path(MAX_PATH, '\0');
    for (;;) {
      const DWORD length =
          GetFullPathNameA(name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
      if (length == 0) return name;
      if (length < path.size()) {
        path.resize(length);
        return path;
      }
      path.resize(length);
    }
  }

  // The system's text without its own line end: the line that carries it
  // ends with CR LF anyway.
  std::optional<std::string> ErrorText(int error) override {
    char buffer[1024];
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
    if (length == 0) return std::nullopt;
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r')) --length;
    return std::string(buffer, length);
  }

  void Yield() override { ::Sleep(0); }
  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }
  std::int64_t Milliseconds() override { return static_cast<std::int64_t>(GetTickCount64()); }
  void WaitForProcessEnd() override {
    for (;;) ::Sleep(INFINITE);
  }

  bool ControlEventArrived() override { return g_control_event_arrived.load(); }

 private:
  static constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

  // --- The primitives of PlatformOs (platform/platform_os.h) ---
  friend class PlatformOs<Win32Os>;

  // UTF-16 through the console's wide write.
  int WriteAsUnicode(Handle handle, std::string_view shift_jis) {
    wide_.clear();
    ShiftJisToUnicode(shift_jis, &wide_);
    return WriteEvery(wide_.data(), wide_.size(), ERROR_WRITE_FAULT,
                      [handle](const wchar_t* part, std::size_t length) {
                        DWORD done = 0;
                        if (!WriteConsoleW(Win(handle), part, Clamp(length), &done, nullptr)) {
                          return WriteStep{0, static_cast<int>(GetLastError())};
                        }
                        return WriteStep{done, 0};
                      });
  }

  // A console only: a file or a pipe keeps the Shift-JIS bytes.
  bool ShowsUnicode(Handle handle) { return IsTerminal(handle); }

  // Written on a thread of its own, given up after the limit (its write
  // cancelled): a pipe that nobody reads, the printer device, a console that
  // is held (a selection in its window) and a file on a network share that
  // no longer answers can each hold a write for ever. Not from a processor
  // exception, where no thread is started.
  std::optional<int> WriteBounded(Handle handle, const char* data, std::size_t size,
                                  int milliseconds) {
    // A print job takes its bytes at once: it holds them until a sheet is full.
    if (g_in_fault.load() || handle == print_job_handle_.load()) return std::nullopt;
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

  // The system's printer is a job on the user's default printer, which the
  // program draws (platform/print_job_win32.h); its handle is an event of
  // its own, which no write reaches: it only tells the job's writes and
  // close from the others. A job is written, never read: the second attempt
  // after a refused one is refused alike.
  OpenedPrinter OpenSystemPrinter(bool read_only, std::string_view job_title) {
    if (read_only) return {{kNoHandle, ERROR_ACCESS_DENIED}};
    int error = 0;
    std::unique_ptr<win32::PrintJob> job = win32::PrintJob::Start(job_title, &error);
    if (job == nullptr) return {{kNoHandle, error}};
    HANDLE token = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (token == nullptr) return {{kNoHandle, static_cast<int>(GetLastError())}};
    std::lock_guard lock(print_job_mutex_);
    print_job_ = std::move(job);
    print_job_handle_.store(HandleOf(token));
    // Ended at its last page eject, as the spooler's jobs are.
    return {{HandleOf(token), 0, true}};
  }

  static OpenedPrinter StartCommand(std::string_view command_line) {
    return StartWithPipe(std::string(command_line));
  }

  static int CloseStream(Handle handle) {
    return CloseHandle(Win(handle)) ? 0 : static_cast<int>(GetLastError());
  }

  static CommandEnd WaitForCommand(std::intptr_t command, int milliseconds) {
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

  static bool InDeviceNamespace(std::string_view path) {
    auto slash = [&](std::size_t i) { return path[i] == '\\' || path[i] == '/'; };
    if (path.size() < 4 || !slash(0) || !slash(1) || !slash(3)) return false;
    if (path[2] == '.') return true;
    if (path[2] != '?') return false;
    const std::string_view rest = path.substr(4);
    return rest.size() >= 5 && _strnicmp(rest.data(), "pipe", 4) == 0 &&
           (rest[4] == '\\' || rest[4] == '/');
  }

  static DWORD Clamp(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  }

  // The identity of a disk file: its volume's serial number and its file ID.
  static std::optional<FileId> IdOf(HANDLE handle) {
    FILE_ID_INFO info;
    FILE_BASIC_INFO basic;
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info) ||
        (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
         (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
      return std::nullopt;
    }
    std::uint64_t words[2];
    static_assert(sizeof words == sizeof info.FileId.Identifier);
    std::memcpy(words, info.FileId.Identifier, sizeof words);
    return FileId{info.VolumeSerialNumber, words[0], words[1]};
  }

  struct PendingWrite {
    Handle handle;
    std::string bytes;
    int error;
  };
  static DWORD WINAPI WritePending(void* argument) {
    auto* pending = static_cast<PendingWrite*>(argument);
    pending->error = WriteToSystem(pending->handle, pending->bytes.data(), pending->bytes.size());
    return 0;
  }

  static OpenOutcome CreateFor(const char* path, DWORD access, DWORD disposition) {
    HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {kNoHandle, static_cast<int>(GetLastError())};
    return {HandleOf(handle), 0};
  }

  // Writes go to the end of a file; a device has no end to go to.
  static OpenOutcome Appending(OpenOutcome outcome) {
    if (outcome.handle != kNoHandle && GetFileType(Win(outcome.handle)) == FILE_TYPE_DISK) {
      LARGE_INTEGER none = {};
      SetFilePointerEx(Win(outcome.handle), none, nullptr, FILE_END);
    }
    return outcome;
  }

  // A print job's bytes go to the job; every other handle's to the system.
  int WriteAll(Handle handle, const char* data, std::size_t size) {
    if (handle == print_job_handle_.load(std::memory_order_relaxed)) [[unlikely]] {
      std::lock_guard lock(print_job_mutex_);
      return print_job_ != nullptr ? print_job_->Write(data, size) : ERROR_INVALID_HANDLE;
    }
    return WriteToSystem(handle, data, size);
  }

  // One WriteFile for the whole record, repeated only if the system takes
  // part of it (platform/write_every.h); a call that takes nothing and says
  // nothing wrong is the failed write ERROR_WRITE_FAULT.
  static int WriteToSystem(Handle handle, const char* data, std::size_t size) {
    return WriteEvery(data, size, ERROR_WRITE_FAULT,
                      [handle](const char* part, std::size_t length) {
                        DWORD done = 0;
                        if (!WriteFile(Win(handle), part, Clamp(length), &done, nullptr)) {
                          return WriteStep{0, static_cast<int>(GetLastError())};
                        }
                        return WriteStep{done, 0};
                      });
  }

  Handle standard_[3] = {kNoHandle, kNoHandle, kNoHandle};
  std::wstring wide_;  // reused: no allocation per record once grown
  // The job of the default printer, while one is open; its close may run on
  // the control thread.
  std::mutex print_job_mutex_;
  std::unique_ptr<win32::PrintJob> print_job_;
  std::atomic<Handle> print_job_handle_{kNoHandle};
};

}  // namespace

bool ConsoleNeedsUnicode() { return GetConsoleOutputCP() != kShiftJis; }

std::optional<bool> InterfaceIsJapanese() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

// Shift-JIS to UTF-16, one character at a time, so that a byte that does not
// convert shows as "?" and the rest still converts.
void ShiftJisToUnicode(std::string_view in, UnicodeText* out) {
  std::size_t i = 0;
  while (i < in.size()) {
    const auto byte = static_cast<BYTE>(in[i]);
    if (byte < 0x80) {  // ASCII, control bytes included
      out->push_back(static_cast<wchar_t>(byte));
      ++i;
      continue;
    }
    const int length = IsDBCSLeadByteEx(kShiftJis, byte) && i + 1 < in.size() ? 2 : 1;
    wchar_t wide[2];
    const int converted =
        MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, in.data() + i, length, wide, 2);
    if (converted > 0) {
      out->append(wide, static_cast<std::size_t>(converted));
      i += static_cast<std::size_t>(length);
    } else {
      out->push_back(L'?');
      ++i;
    }
  }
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

OpenError ClassifyOpenError(int error) {
  switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return OpenError::kNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return OpenError::kTooManyFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return OpenError::kAccessDenied;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT: return OpenError::kNoDevice;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return OpenError::kAlreadyExists;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return OpenError::kBadName;
    default: return OpenError::kOther;  // ERROR_SHARING_VIOLATION among them
  }
}

Os& SystemOs() {
  static Win32Os os;
  return os;
}

// The program's arithmetic is binary64 and binary32 in SSE registers, in
// both builds; the 32-bit build's x87 unit, which its math library uses, is
// set to 53-bit significands as well.
void SetFloatingPointEnvironment() {
  _clearfp();  // the pending flags
#if defined(__i386__)
  _controlfp(_PC_53, _MCW_PC);
#endif
  _controlfp(_RC_NEAR, _MCW_RC);
  _controlfp(_MCW_EM, _MCW_EM);  // every exception masked
}

void SuppressErrorDialogs() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void StartControlEventThread(void (*handler)(ControlEvent)) {
  g_control_handler = handler;
  SetConsoleCtrlHandler(win32::OnConsoleControl, TRUE);
}

void CatchProcessorExceptions(void (*handler)(ProcessorException)) {
  g_exception_handler = handler;
  SetUnhandledExceptionFilter(win32::OnUnhandledException);
}

void ExitProcess(std::uint32_t status) {
  if (!g_in_fault.load()) win32::RestoreConsole();
  ::ExitProcess(status);
}

}  // namespace platform
