#include "dialogue/dialogue_loop.h"
#include "runtime/run_frame.h"

int main() { runtime::StartRun(dialogue::DialogueLoop); }
