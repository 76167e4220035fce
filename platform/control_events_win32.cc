// Console control events on Windows: control-C, control-Break and the
// console's closing, which the system hands to a routine on a thread of its
// own.
#include "platform/os_layer.h"

namespace platform {

namespace {

void (*g_control_handler)(ControlEvent) = nullptr;
std::atomic<bool> g_control_event_arrived{false};

}  // namespace

// Events other than the three are left to the system's default action.
BOOL WINAPI win32::OnConsoleControl(DWORD type) {
  ControlEvent event;
  switch (type) {
    case CTRL_C_EVENT: event = ControlEvent::kInterrupt; break;
    case CTRL_BREAK_EVENT: event = ControlEvent::kBreak; break;
    case CTRL_CLOSE_EVENT: event = ControlEvent::kClose; break;
    default: return FALSE;
  }
  g_control_event_arrived.store(true);
  g_control_handler(event);  // does not return
  return TRUE;
}

bool OsLayer::ControlEventArrived() { return g_control_event_arrived.load(); }

void StartControlEventThread(void (*handler)(ControlEvent)) {
  g_control_handler = handler;
  SetConsoleCtrlHandler(win32::OnConsoleControl, TRUE);
}

// The console's own status for a process that its control-C ended; Windows
// gives the same for control-Break and the closing of the window.
std::uint32_t InterruptedStatus(ControlEvent) { return 0xC000013Au; }

}  // namespace platform
