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

}  // namespace platform::win32
