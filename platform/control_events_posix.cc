// Console control events on POSIX: the signals SIGINT, SIGQUIT and SIGHUP.
//
// Their handler runs on a thread of its own, as a console's control handler
// does. That thread is started when the first event arrives, not before:
// while the process has a single thread, the kernel takes no reference on the
// open file at each write, and a table is a write per record.
//
// Until then the signals that stand for the events are caught by a handler
// that only notes which one came first. Its arrival cuts a blocked read,
// write or wait short (no SA_RESTART), and every call of this OS that writes
// or may wait hands a noted event over to the control thread: it blocks the
// signals in the calling thread and starts the control thread, which calls the
// event's handler and then waits for any further signals itself.
//
// Started lazily because it measures: with the thread started at once (a
// plain thread waiting for the signals), one short cycle (an 11-row table)
// took 4% longer (3.71 against 3.85 ms and 4.04 against 4.22 ms, medians of
// 400 alternating runs on one processor) and the million-row table 0.3 to
// 1.7% longer: the thread costs its start, and once a process has two threads
// the kernel takes a reference on the open file at every write.
#include <pthread.h>

#include "platform/os_layer.h"

namespace platform {

std::atomic<int> g_noted_signal{0};
volatile sig_atomic_t g_in_fault = 0;

namespace {

void (*g_control_handler)(ControlEvent) = nullptr;
sigset_t g_control_signals;
std::atomic<bool> g_control_thread_started{false};

void NoteControlSignal(int sig) {
  int none = 0;
  g_noted_signal.compare_exchange_strong(none, sig);
}

void CallControlHandler(int sig) {
  switch (sig) {
    case SIGINT: g_control_handler(ControlEvent::kInterrupt); break;
    case SIGQUIT: g_control_handler(ControlEvent::kBreak); break;
    case SIGHUP: g_control_handler(ControlEvent::kClose); break;
    default: break;
  }
}

void* ControlEventLoop(void* first) {
  CallControlHandler(static_cast<int>(reinterpret_cast<std::intptr_t>(first)));
  for (;;) {
    int sig = 0;
    if (sigwait(&g_control_signals, &sig) == 0) CallControlHandler(sig);
  }
  return nullptr;
}

}  // namespace

// Where no thread can be had (a limit on memory or on processes), the event
// is handled on the calling thread itself, the signals left unblocked: the
// handler then ends the run from here, as it would from its own thread.
void HandOverNotedEvent() {
  // Not from a processor-exception handler: starting a thread is no call
  // for signal context, and that report ends the run anyway.
  if (g_in_fault) return;
  if (g_control_thread_started.exchange(true)) return;
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &g_control_signals, &previous);
  const int first = g_noted_signal.load();
  pthread_t thread;
  if (pthread_create(&thread, nullptr, ControlEventLoop,
                     reinterpret_cast<void*>(static_cast<std::intptr_t>(first))) == 0) {
    pthread_detach(thread);
    return;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  CallControlHandler(first);
}

bool OsLayer::ControlEventArrived() {
  HandOverAnyControlEvent();
  return g_noted_signal.load() != 0;
}

void StartControlEventThread(void (*handler)(ControlEvent)) {
  g_control_handler = handler;
  sigemptyset(&g_control_signals);
  struct sigaction action {};
  action.sa_handler = NoteControlSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns to hand the event over
  for (int sig : {SIGINT, SIGQUIT, SIGHUP}) {
    // What the parent ignored (nohup, a background job) stays ignored.
    struct sigaction inherited {};
    if (sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaddset(&g_control_signals, sig);
    sigaction(sig, &action, nullptr);
  }
  // A write to a pipe without a reader, or past the limit on a file's size
  // (ulimit -f), fails (EPIPE, EFBIG) as a write to a full disk does, with
  // its report, instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

std::uint32_t InterruptedStatus(ControlEvent event) {
  switch (event) {
    case ControlEvent::kInterrupt: return 128 + SIGINT;
    case ControlEvent::kBreak: return 128 + SIGQUIT;
    case ControlEvent::kClose: return 128 + SIGHUP;
  }
  return 128 + SIGINT;
}

}  // namespace platform
