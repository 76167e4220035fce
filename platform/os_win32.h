// The routines that the Windows OS layer hands to the system, named here so
// that its tests can call them as the system would.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> has an old macro of this name; Os::Yield is a member.
#undef Yield

namespace platform::win32 {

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

}  // namespace platform::win32
