// The program's main routine: the dialogue that asks for the destination,
// the bounds and the pitch, has the table written and offers another
// calculation or the end.
#pragma once

#include "runtime/frame.h"

namespace dialogue {

// Runs cycles until the user chooses the end; never returns.
[[noreturn]] void DialogueLoop(runtime::Frame& frame);

}  // namespace dialogue
