// Start of the run: the floating-point environment, the console control
// events, the environment switches; then the main routine.
#pragma once

#include <optional>
#include <string>

#include "runtime/command_line.h"
#include "runtime/frame.h"

namespace runtime {

// The program's main routine, given what the command line asks for: the
// dialogue, or a table.
using MainRoutine = void (*)(Frame& frame, const CommandLine& command_line);

// Reads the command line (runtime/command_line.h): the help and the version
// are answered and a mistake is told, each in place of the run. Else sets up
// the run on the real OS and calls `main_routine`, which ends the run
// itself; should it return, every channel is closed and the status is 0.
[[noreturn]] void StartRun(MainRoutine main_routine, int argc, const char* const* argv);

// Whether the Shift-JIS console output is shown as Unicode: the setting
// (QUA_CONSOLE_UTF8) forces it on or off; unset, it is on for a terminal that
// would show Shift-JIS as mojibake (a UTF-8 locale; a console whose code page
// is not 932).
bool ConsoleWantsUnicode(platform::Os& os, std::optional<bool> setting);

// 4195835 - (4195835 / 3145727) x 3145727 in binary64, divided at run time;
// 0 on a processor whose division is right.
double DivisionResidue();

// The first act of the main routine: a flawed division ends the run with
// report 201, unless QUA_RUN_FLAWED_PENTIUM is true.
void DivisionCheck(Frame& frame);

}  // namespace runtime
