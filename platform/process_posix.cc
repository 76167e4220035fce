// The process on POSIX: its environment, the system's error texts, time and
// waiting, the floating-point environment, processor exceptions and the exit.
#include <fenv.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "platform/os_layer.h"

namespace platform {

std::optional<std::string> OsLayer::GetEnv(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> OsLayer::ErrorText(int error) {
  char buffer[kErrorTextLimit];
  // GNU strerror_r returns the text, possibly not in `buffer`.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text, strnlen(text, kErrorTextLimit));
}

void OsLayer::Yield() {
  HandOverAnyControlEvent();
  sched_yield();
}

// The whole wait, however often a signal cuts it short.
void OsLayer::Sleep(int milliseconds) {
  struct timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  RetryInterrupted<AfterEachCall::kNothing>([&] { return nanosleep(&wait, &wait); });
}

std::int64_t OsLayer::Milliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void OsLayer::WaitForProcessEnd() {
  for (;;) {
    HandOverAnyControlEvent();
    pause();
  }
}

namespace {

void (*g_exception_handler)(ProcessorException) = nullptr;

void OnProcessorException(int sig) {
  g_in_fault = 1;
  switch (sig) {
    case SIGILL: g_exception_handler(ProcessorException::kIllegalInstruction); break;
    case SIGFPE: g_exception_handler(ProcessorException::kArithmetic); break;
    default: g_exception_handler(ProcessorException::kAccessViolation); break;
  }
}

}  // namespace

Os& SystemOs() {
  static OsLayer os;
  return os;
}

void SetFloatingPointEnvironment() {
  fesetround(FE_TONEAREST);
  feclearexcept(FE_ALL_EXCEPT);
  // Masked is the default on x86-64; say it anyway, the whole run relies on it.
  fedisableexcept(FE_ALL_EXCEPT);
}

void CatchProcessorExceptions(void (*handler)(ProcessorException)) {
  g_exception_handler = handler;
  struct sigaction action {};
  action.sa_handler = OnProcessorException;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &action, nullptr);
}

void SuppressErrorDialogs() {}

void ExitProcess(std::uint32_t status) { _exit(static_cast<int>(status)); }

}  // namespace platform
