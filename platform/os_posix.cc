// The OS surface on POSIX (Linux).
#include <errno.h>
#include <fcntl.h>
#include <fenv.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/os.h"
#include "platform/platform_os.h"
#include "platform/shift_jis.h"
#include "platform/write_every.h"

extern char** environ;

namespace platform {
namespace {

// A handle here is a file descriptor.
constexpr int Fd(Handle handle) { return static_cast<int>(handle); }
constexpr Handle HandleOf(int fd) { return static_cast<Handle>(fd); }

// Splits a command line on blanks; no quoting, no shell.
std::vector<std::string> SplitOnBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// Starts `words` with a pipe on its standard input; returns the pipe's write
// end. The command's output goes where ours goes. It runs in a process group
// of its own, so that the terminal's interrupt and hang-up reach only this
// program: at the interruption's closing the command is given the end of its
// input and finishes its job, as after any table.
OpenedPrinter SpawnWithPipe(const std::vector<std::string>& words) {
  if (words.empty()) return {{kNoHandle, ENOENT}};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {{kNoHandle, errno}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with the default signal mask and dispositions, not the
  // blocked control signals and ignored SIGPIPE and SIGXFSZ of this process.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // Started with SIGTTOU ignored (an ignored signal stays ignored in the
  // child): a terminal set to stop background writers (stty tostop) would
  // otherwise stop the command at its first message, and the close, which
  // waits for it, would wait for ever.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  sigaction(SIGTTOU, &ignore, &saved);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  sigaction(SIGTTOU, &saved, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(fds[0]);
  if (error != 0) {
    close(fds[1]);
    return {{kNoHandle, error}};
  }
  return {{HandleOf(fds[1]), 0}, pid};
}

// The spooler's command for one table:
//   -s          no "request id is ..." on our standard output, the dialogue's;
//   -o cpi=11   11 characters an inch, so that the table's 78 columns make one
//               printed line on A4 and on Letter through the standard text
//               filter (at its default of 10, A4 takes 77 within its margins);
//   -t title    the job's title, which a PDF printer names its file after.
std::vector<std::string> SpoolerCommand(std::string_view job_title) {
  std::vector<std::string> words = {"lp", "-s", "-o", "cpi=11"};
  if (!job_title.empty()) {
    words.emplace_back("-t");
    words.emplace_back(job_title);
  }
  return words;
}

// ASCII reads the same in Shift-JIS and UTF-8.
bool IsAscii(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
  }
  return true;
}

// --- Console control events ---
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
void (*g_control_handler)(ControlEvent) = nullptr;
sigset_t g_control_signals;
std::atomic<int> g_noted_signal{0};  // the first signal caught, or 0
std::atomic<bool> g_control_thread_started{false};
// Set when a processor exception is being reported: from then on the calls of
// this OS stay within what is safe in signal context.
volatile sig_atomic_t g_in_fault = 0;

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

// Where no thread can be had (a limit on memory or on processes), the event
// is handled on the calling thread itself, the signals left unblocked: the
// handler then ends the run from here, as it would from its own thread.
[[gnu::noinline, gnu::cold]] void HandOverNotedEvent() {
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

// After every system call that writes or may wait.
inline void HandOverAnyControlEvent() {
  if (g_noted_signal.load(std::memory_order_relaxed) != 0) [[unlikely]] {
    HandOverNotedEvent();
  }
}

bool ControlSignalArrived() {
  HandOverAnyControlEvent();
  return g_noted_signal.load() != 0;
}

// The write system call itself, made in place: the number of bytes written,
// or -1 with errno set. Neither the C library's write() (which enters and
// leaves thread-cancellation mode around it once the control thread runs; this
// program never cancels a thread) nor its syscall() (one more call and return
// for a table's every record; a return just after a system call comes back
// is mispredicted, about 8 ns on the x86-64 machine of docs/performance.md,
// more than the call) stands in between.
inline ssize_t WriteCall(Handle handle, const char* data, std::size_t size) {
#if defined(__x86_64__) && defined(__linux__)
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "0"(SYS_write), "D"(Fd(handle)), "S"(data), "d"(size)
               : "rcx", "r11", "memory");
  if (result < 0) {
    errno = static_cast<int>(-result);
    return -1;
  }
  return result;
#else
  return syscall(SYS_write, Fd(handle), data, size);
#endif
}

// The standard streams as the process started with them. A closed one gets a
// placeholder (/dev/null) in its place at once, so that no file the program
// opens later takes its number and is mistaken for it; the placeholder is
// never handed out as the stream.
class StandardStreams {
 public:
  StandardStreams() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
      // open() takes the lowest free number: this one, the lower ones being
      // open by now.
      int placeholder = open("/dev/null", O_RDWR);
      if (placeholder == fd) valid_[fd] = false;
    }
  }
  // The standard streams are the descriptors 0, 1 and 2, in this order.
  Handle Of(StandardStream stream) const {
    const auto fd = static_cast<int>(stream);
    return valid_[fd] ? HandleOf(fd) : kNoHandle;
  }

 private:
  bool valid_[3] = {true, true, true};
};

// `path`, absolute, without "." and ".." components or repeated slashes, as a
// full-path function makes it; ".." at the root stays there. A trailing slash
// is kept: it says the name is a directory.
std::string NormalizedPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string result;
  for (std::string_view part : parts) {
    result += '/';
    result += part;
  }
  if (result.empty() || path.back() == '/') result += '/';
  return result;
}

class PosixOs final : public PlatformOs<PosixOs> {
 public:
  ReadOutcome Read(Handle handle, char* buffer, std::size_t size) override {
    ssize_t n = read(Fd(handle), buffer, size);
    const int error = errno;
    HandOverAnyControlEvent();
    if (n < 0) return {0, error};
    return {static_cast<std::size_t>(n), 0};
  }

  bool ControlEventArrived() override { return ControlSignalArrived(); }

  int SeekBack(Handle handle, std::size_t bytes) override {
    off_t offset = -static_cast<off_t>(bytes);
    return lseek(Fd(handle), offset, SEEK_CUR) < 0 ? errno : 0;
  }

  bool IsTerminal(Handle handle) override { return isatty(Fd(handle)) == 1; }

  StreamType TypeOf(Handle handle) override {
    struct stat st;
    if (fstat(Fd(handle), &st) != 0) return StreamType::kUnknown;
    if (S_ISREG(st.st_mode)) return StreamType::kDiskFile;
    if (S_ISCHR(st.st_mode)) return StreamType::kCharacterDevice;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return StreamType::kPipe;
    return StreamType::kUnknown;
  }

  Handle StandardHandle(StandardStream stream) override { return standard_streams_.Of(stream); }

  OpenOutcome Open(const std::string& path, OpenMode mode) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
      case OpenMode::kReadWriteExisting: flags |= O_RDWR; break;
      case OpenMode::kReadOnly: flags |= O_RDONLY; break;
      case OpenMode::kReadOnlyCreate: flags |= O_RDONLY | O_CREAT; break;
      case OpenMode::kWriteAppendCreate: flags |= O_WRONLY | O_APPEND | O_CREAT; break;
    }
    return OpenPath(path.c_str(), flags);
  }

  // A FIFO or a device has nothing to empty (EINVAL).
  int Empty(Handle handle) override {
    return ftruncate(Fd(handle), 0) == 0 || errno == EINVAL ? 0 : errno;
  }

  std::optional<StreamFile> FileOf(Handle handle) override {
    struct stat st;
    if (fstat(Fd(handle), &st) != 0 || !IsFile(st)) return std::nullopt;
    // Every write to a FIFO goes after what others wrote, as with O_APPEND.
    const int flags = fcntl(Fd(handle), F_GETFL);
    return StreamFile{IdOf(st), S_ISFIFO(st.st_mode) || (flags >= 0 && (flags & O_APPEND) != 0)};
  }

  NamedFile FileAt(const std::string& path) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      return {errno == ENOENT ? NamedFile::Kind::kMissing : NamedFile::Kind::kNoFile, {}};
    }
    if (!IsFile(st)) return {NamedFile::Kind::kNoFile, {}};
    return {NamedFile::Kind::kFile, {IdOf(st), S_ISFIFO(st.st_mode)}};
  }

  // The console of a process is its controlling terminal.
  OpenOutcome OpenConsole(bool read_only) override {
    return OpenPath("/dev/tty", (read_only ? O_RDONLY : O_RDWR) | O_NOCTTY | O_CLOEXEC);
  }

  // Opened without waiting: a FIFO that nobody reads is a file that cannot
  // be opened (ENXIO), not one to wait for. Writes to it wait as any others.
  OpenOutcome OpenReportFile(const char* path) override {
    int fd;
    do {
      fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {kNoHandle, errno};
    fcntl(fd, F_SETFL, O_APPEND);
    return {HandleOf(fd), 0};
  }

  std::optional<std::string> GetEnv(const char* name) override {
    const char* value = getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  std::string FullPath(const std::string& name) override {
    if (!name.empty() && name[0] == '/') return NormalizedPath(name);
    std::vector<char> cwd(PATH_MAX);
    if (getcwd(cwd.data(), cwd.size()) == nullptr) return name;
    return NormalizedPath(std::string(cwd.data()) + '/' + name);
  }

  std::optional<std::string> ErrorText(int error) override {
    char buffer[1024];
    // GNU strerror_r returns the text, possibly not in `buffer`.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::string(text);
  }

  void Yield() override {
    HandOverAnyControlEvent();
    sched_yield();
  }

  void Sleep(int milliseconds) override {
    struct timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }

  std::int64_t Milliseconds() override {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }

  void WaitForProcessEnd() override {
    for (;;) {
      HandOverAnyControlEvent();
      pause();
    }
  }

 private:
  // --- The primitives of PlatformOs (platform/platform_os.h) ---
  friend class PlatformOs<PosixOs>;

  // Writes all bytes, going on after a partial write or a signal
  // (platform/write_every.h). Inlined by force where the record is ended, as
  // every function on the path of a table's records is kept close to it
  // (see the record path in docs/performance.md).
  [[gnu::hot, gnu::always_inline]] int WriteAll(Handle handle, const char* data, std::size_t size) {
    // A write that takes nothing and says nothing wrong: EIO stands for it.
    return WriteEvery(data, size, EIO, [handle](const char* part, std::size_t length) {
      for (;;) {
        const ssize_t n = WriteCall(handle, part, length);
        const int error = n < 0 ? errno : 0;
        HandOverAnyControlEvent();
        if (error == EINTR) continue;
        return WriteStep{n < 0 ? 0 : static_cast<std::size_t>(n), error};
      }
    });
  }

  // UTF-8 for the terminal; ASCII reads the same in both.
  int WriteAsUnicode(Handle handle, std::string_view shift_jis) {
    if (IsAscii(shift_jis.data(), shift_jis.size())) {
      return WriteAll(handle, shift_jis.data(), shift_jis.size());
    }
    rendered_.clear();
    ShiftJisToUnicode(shift_jis, &rendered_);
    return WriteAll(handle, rendered_.data(), rendered_.size());
  }

  static bool ShowsUnicode(Handle) { return true; }

  // The loop of platform/write_every.h, each call waiting for room in the
  // stream (poll) and writing no more than a pipe takes at once, so that no
  // call blocks past the limit. Safe in signal context.
  std::optional<int> WriteBounded(Handle handle, const char* data, std::size_t size,
                                  int milliseconds) {
    const std::int64_t deadline = Milliseconds() + milliseconds;
    return WriteEvery(data, size, EIO, [&](const char* part, std::size_t length) {
      for (;;) {
        const std::int64_t left = deadline - Milliseconds();
        if (left <= 0) return WriteStep{0, ETIMEDOUT};
        struct pollfd room = {Fd(handle), POLLOUT, 0};
        const int ready = poll(&room, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return WriteStep{0, errno};
        if (ready <= 0) continue;
        const ssize_t n = WriteCall(handle, part, std::min<std::size_t>(length, PIPE_BUF));
        const int error = n < 0 ? errno : 0;
        HandOverAnyControlEvent();
        if (error == EINTR || error == EAGAIN) continue;
        return WriteStep{n < 0 ? 0 : static_cast<std::size_t>(n), error};
      }
    });
  }

  // The system's printer is the spooler's `lp`.
  static OpenedPrinter OpenSystemPrinter(bool /*read_only: a pipe is written*/,
                                         std::string_view job_title) {
    OpenedPrinter job = SpawnWithPipe(SpoolerCommand(job_title));
    job.opened.spooled = true;
    return job;
  }

  static OpenedPrinter StartCommand(std::string_view command_line) {
    return SpawnWithPipe(SplitOnBlanks(command_line));
  }

  // Not retried on EINTR: the descriptor is gone either way.
  static int CloseStream(Handle handle) { return close(Fd(handle)) == 0 ? 0 : errno; }

  // With a time limit (at the end of the run), looked at every 10 ms: a
  // process has no descriptor to wait on with a timeout.
  CommandEnd WaitForCommand(std::intptr_t process, int milliseconds) {
    const std::int64_t deadline = Milliseconds() + milliseconds;
    const int options = milliseconds == kNoTimeLimit ? 0 : WNOHANG;
    int status = 0;
    for (;;) {
      const pid_t ended = waitpid(static_cast<pid_t>(process), &status, options);
      if (ended > 0) break;
      if (ended < 0 && errno != EINTR) return {errno, false};
      HandOverAnyControlEvent();
      if (ended == 0) {
        if (Milliseconds() >= deadline) return {0, false, true};
        Sleep(10);
      }
    }
    return {0, WIFEXITED(status) && WEXITSTATUS(status) == 0};
  }

  OpenOutcome OpenPath(const char* path, int flags) {
    int fd;
    int error;
    do {
      fd = open(path, flags, 0666);
      error = errno;
      HandOverAnyControlEvent();
    } while (fd < 0 && error == EINTR);
    if (fd < 0) return {kNoHandle, error};
    return {HandleOf(fd), 0};
  }

  // The files that two names can reach: regular files and FIFOs.
  static bool IsFile(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode); }
  static FileId IdOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }

  StandardStreams standard_streams_;  // first: before anything else is opened
  std::string rendered_;              // reused: no allocation per record once grown
};

void (*g_exception_handler)(ProcessorException) = nullptr;

void OnProcessorException(int sig) {
  g_in_fault = 1;
  switch (sig) {
    case SIGILL: g_exception_handler(ProcessorException::kIllegalInstruction); break;
    case SIGFPE: g_exception_handler(ProcessorException::kArithmetic); break;
    default: g_exception_handler(ProcessorException::kAccessViolation); break;
  }
}

}  // namespace

std::optional<bool> InterfaceIsJapanese() { return std::nullopt; }

bool ConsoleNeedsUnicode() {
  if (setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

void ShiftJisToUnicode(std::string_view in, UnicodeText* out) {
  // One converter for the run; conversions happen on the main thread only.
  static iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    out->append(in);
    return;
  }
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* source = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char chunk[512];
  while (left > 0) {
    char* target = chunk;
    std::size_t room = sizeof chunk;
    std::size_t result = iconv(converter, &source, &left, &target, &room);
    out->append(chunk, static_cast<std::size_t>(target - chunk));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // Not convertible (or a lead byte without its trail byte): show "?".
      out->push_back('?');
      ++source;
      --left;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

const Errors& ErrorNumbers() {
  static const Errors errors = {
      .interrupted = EINTR,
      .end_of_file = -1,  // POSIX reports the end as a read of zero bytes
      .in_use = EBUSY,
      .timed_out = ETIMEDOUT,
  };
  return errors;
}

OpenError ClassifyOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return OpenError::kNotFound;
    case EMFILE:
    case ENFILE: return OpenError::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS: return OpenError::kAccessDenied;
    case ENODEV:
    case ENXIO: return OpenError::kNoDevice;
    case EEXIST: return OpenError::kAlreadyExists;
    case ENAMETOOLONG:
    case ELOOP: return OpenError::kBadName;
    default: return OpenError::kOther;  // EBUSY, a file another channel uses, among them
  }
}

Os& SystemOs() {
  static PosixOs os;
  return os;
}

void SetFloatingPointEnvironment() {
  fesetround(FE_TONEAREST);
  feclearexcept(FE_ALL_EXCEPT);
  // Masked is the default on x86-64; say it anyway, the whole run relies on it.
  fedisableexcept(FE_ALL_EXCEPT);
}

void StartControlEventThread(void (*handler)(ControlEvent)) {
  g_control_handler = handler;
  sigemptyset(&g_control_signals);
  sigaddset(&g_control_signals, SIGINT);
  sigaddset(&g_control_signals, SIGQUIT);
  sigaddset(&g_control_signals, SIGHUP);
  struct sigaction action {};
  action.sa_handler = NoteControlSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns to hand the event over
  for (int sig : {SIGINT, SIGQUIT, SIGHUP}) sigaction(sig, &action, nullptr);
  // A write to a pipe without a reader, or past the limit on a file's size
  // (ulimit -f), fails (EPIPE, EFBIG) as a write to a full disk does, with
  // its report, instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void CatchProcessorExceptions(void (*handler)(ProcessorException)) {
  g_exception_handler = handler;
  struct sigaction action {};
  action.sa_handler = OnProcessorException;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &action, nullptr);
}

void SuppressErrorDialogs() {}

void ExitProcess(std::uint32_t status) { _exit(static_cast<int>(status)); }

}  // namespace platform
