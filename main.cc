#include "dialogue/dialogue_loop.h"
#include "runtime/run_frame.h"

int main(int argc, char** argv) { runtime::StartRun(dialogue::MainRoutine, argc, argv); }
