// The console interruption's hand-over: the interrupt thread waits for the
// record in flight, then reports and closes; the main thread, once it sees
// the interruption, stands aside and waits for the end of the process.
#include <cstdint>
#include <string_view>

#include "runtime/frame.h"

namespace runtime {
namespace {

// How long the interrupt thread waits for the record in flight.
constexpr int kRecordInFlightMilliseconds = 1000;

}  // namespace

void Frame::GiveWayToInterruption() {
  for (int look = 0; look < 2; ++look) {
    if (interrupting_.load() || os_.ControlEventArrived()) WaitForTheEnd();
    os_.Yield();  // an event taken but not yet marked gets its moment
  }
}

void Frame::StandAside(Channel& channel) {
  Release(channel);
  WaitForTheEnd();
}

void Frame::WaitForTheEnd() {
  main_stood_aside_.store(true);
  for (;;) os_.WaitForProcessEnd();
}

bool Frame::MainThreadMayBeWriting() {
  return !main_stood_aside_.load() && !table_.slot(kKeyboardChannel).busy.load();
}

void Frame::ConsoleInterrupt(platform::ControlEvent event) {
  interrupting_.store(true);
  const std::int64_t deadline = os_.Milliseconds() + kRecordInFlightMilliseconds;
  while (MainThreadMayBeWriting() && os_.Milliseconds() < deadline) os_.Sleep(1);
  std::string_view word = kControlC;
  std::uint32_t status = 0;
  switch (event) {
    case platform::ControlEvent::kInterrupt: break;
    case platform::ControlEvent::kBreak: word = kControlBreak, status = 1; break;
    case platform::ControlEvent::kClose: word = kWindowClose, status = 2; break;
  }
  if (plan_.interruption_is_failure) status = platform::InterruptedStatus(event);
  PlainReport(kProgramAborting, word);
  ExitClosing();
  End(status);
}

}  // namespace runtime
