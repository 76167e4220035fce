// The process on Windows: its environment, the system's error texts, time
// and waiting, the floating-point environment, the system's error dialogs,
// processor exceptions and the exit.
#include <float.h>

#include "platform/os_layer.h"

namespace platform {

std::atomic<bool> g_in_fault{false};

namespace {

void (*g_exception_handler)(ProcessorException) = nullptr;

}  // namespace

// Called on the faulting thread for an exception that nothing handled.
LONG WINAPI win32::OnUnhandledException(EXCEPTION_POINTERS* exception) {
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

std::optional<std::string> OsLayer::GetEnv(const char* name) {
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

// The system's text without its own line end: the line that carries it
// ends with CR LF anyway.
std::optional<std::string> OsLayer::ErrorText(int error) {
  if (error == win32::kNoDefaultPrinter) return std::string(win32::kNoDefaultPrinterText);
  char buffer[kErrorTextLimit];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
  if (length == 0) return std::nullopt;
  while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r')) --length;
  return std::string(buffer, length);
}

void OsLayer::Yield() { ::Sleep(0); }
void OsLayer::Sleep(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }
std::int64_t OsLayer::Milliseconds() { return static_cast<std::int64_t>(GetTickCount64()); }
void OsLayer::WaitForProcessEnd() {
  for (;;) ::Sleep(INFINITE);
}

Os& SystemOs() {
  static OsLayer os;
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

void CatchProcessorExceptions(void (*handler)(ProcessorException)) {
  g_exception_handler = handler;
  SetUnhandledExceptionFilter(win32::OnUnhandledException);
}

void ExitProcess(std::uint32_t status) {
  if (!g_in_fault.load()) win32::RestoreConsole();
  ::ExitProcess(status);
}

}  // namespace platform
