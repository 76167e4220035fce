// What the Windows layer's files share (the layer itself: os_layer.h): HANDLEs
// as handles, and the routines that the layer hands to the system, named here
// so that its tests can call them as the system would.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/os.h"
#include "platform/print_job_win32.h"
#include "platform/win32_api.h"

namespace platform {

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

namespace win32 {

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

}  // namespace win32
}  // namespace platform
