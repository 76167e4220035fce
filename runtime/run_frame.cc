#include "runtime/run_frame.h"

#include <cstdint>

#include "platform/os.h"

namespace runtime {
namespace {

// The frame of the run, reachable from the interrupt thread and the
// processor-exception handler.
Frame* g_frame = nullptr;

void OnControlEvent(platform::ControlEvent event) { g_frame->ConsoleInterrupt(event); }

void OnProcessorException(platform::ProcessorException kind) {
  switch (kind) {
    case platform::ProcessorException::kAccessViolation:
      g_frame->ProcessorExceptionReport(kAccessViolation);
    case platform::ProcessorException::kIllegalInstruction:
      g_frame->ProcessorExceptionReport(kIllegalInstruction);
    case platform::ProcessorException::kArithmetic:
      g_frame->ProcessorExceptionReport(kArithmeticException);
  }
}

}  // namespace

double DivisionResidue() {
  // volatile: the division must happen at run time, not in the compiler.
  volatile double dividend = 4195835.0;
  volatile double divisor = 3145727.0;
  double x = dividend;
  double y = divisor;
  return x - (x / y) * y;
}

void DivisionCheck(Frame& frame) {
  if (DivisionResidue() == 0.0) return;
  if (frame.settings().run_flawed_division) return;
  frame.PlainReport(kDivisionFlaw);
}

bool ConsoleWantsUnicode(platform::Os& os, std::optional<bool> setting) {
  if (setting) return *setting;
  return os.IsTerminal(os.StandardHandle(platform::StandardStream::kOutput)) &&
         platform::ConsoleNeedsUnicode();
}

Frame& SetUpRun(const RunPlan& plan) {
  platform::Os& os = platform::SystemOs();
  static Frame frame(os, platform::ExitProcess, ReadRunSettings(os), plan);
  const RunSettings& settings = frame.settings();
  g_frame = &frame;
  // Rounding to nearest on binary64 for the whole run, before anything else.
  platform::SetFloatingPointEnvironment();
  platform::StartControlEventThread(OnControlEvent);
  if (settings.suppress_error_dialogs) platform::SuppressErrorDialogs();
  // Probed once the system's error boxes are off: a name on a drive without
  // its medium could raise one.
  frame.CheckFilesInUse();
  // Once more after the set-up: no flag pending and every exception masked
  // when the main routine starts.
  platform::SetFloatingPointEnvironment();
  const platform::Handle screen = os.StandardHandle(platform::StandardStream::kOutput);
  if (ConsoleWantsUnicode(os, settings.console_unicode)) os.RenderShiftJisAsUnicode(screen);
  // A terminal erases without moving the cursor: the text after the erase
  // is to start at the top of a fresh screen.
  if (os.IsTerminal(screen)) os.RenderEraseWithCursorHome(screen);
  if (!settings.ignore_exceptions) {
    platform::CatchProcessorExceptions(OnProcessorException);
  }
  return frame;
}

void EndReturnedRun(Frame& frame) {
  frame.ExitClosing();
  platform::ExitProcess(0);
}

}  // namespace runtime
