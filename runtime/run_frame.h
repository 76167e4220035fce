// Start of the run: the floating-point environment, the console control
// events, the environment switches; then the main routine.
#pragma once

#include <optional>
#include <string>

#include "runtime/frame.h"

namespace runtime {

// Sets up the run on the real OS as `plan` says (runtime/frame.h): the
// settings, the files in use, the floating-point environment, the console
// control events; returns the run's frame. A refused file ends the run.
Frame& SetUpRun(const RunPlan& plan);

// The end of a main routine that returned: every channel closed, status 0.
[[noreturn]] void EndReturnedRun(Frame& frame);

// Sets up the run and calls `main_routine(frame)`, which ends the run
// itself; should it return, every channel is closed and the status is 0.
template <typename MainRoutine>
[[noreturn]] void StartRun(const RunPlan& plan, MainRoutine&& main_routine) {
  Frame& frame = SetUpRun(plan);
  main_routine(frame);
  EndReturnedRun(frame);
}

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
