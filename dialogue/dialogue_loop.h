// The program's main routine: the dialogue that asks for the destination,
// the bounds and the pitch, has the table written and offers another
// calculation or the end.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/command_line.h"
#include "runtime/frame.h"

namespace dialogue {

// Runs cycles until the user chooses the end; never returns.
void DialogueLoop(runtime::Frame& frame);

// The program's main routine: the one table that the command line asks for
// (dialogue/one_table.h), or else the dialogue.
void MainRoutine(runtime::Frame& frame, const runtime::CommandLine& command_line);

// Whether a bound can make a table: finite, with a truncation toward zero
// that fits a 32-bit signed integer.
bool BoundIsUsable(float bound);

// The title of a printed table's job: the program, the bounds in whole
// degrees as the table takes them (truncated toward zero) and the pitch,
// "morvandelquistor -10 to 50 deg C, pitch 0.1". The bounds are usable.
std::string JobTitle(float tmin, float tmax, std::int32_t pitch_number);

}  // namespace dialogue
