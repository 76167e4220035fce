// The program's main routine: the dialogue that asks for the destination,
// the bounds and the pitch, has the table written and offers another
// calculation or the end.
#pragma once

#include "runtime/frame.h"

namespace dialogue {

// Runs cycles until the user chooses the end; never returns.
void DialogueLoop(runtime::Frame& frame);

// Whether a bound can make a table: finite, with a truncation toward zero
// that fits a 32-bit signed integer.
bool BoundIsUsable(float bound);

}  // namespace dialogue
