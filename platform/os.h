// The operating-system surface of the program: streams, the printer, the
// environment, error texts, console control events, the floating-point
// environment and the process exit. Everything above this layer reaches the OS
// only through `Os` and its parts, so tests substitute an in-memory fake
// (tests/fake_os.h). One implementation, `OsLayer` (os_layer.h), declared
// once and defined by job for each platform, the build compiling one of the
// two (streams_, files_, console_, control_events_, commands_, spooler_,
// process_: posix.cc and win32.cc); what both do alike is written once in
// platform_os.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer_setting.h"

namespace platform {

// An open OS stream, opaque above this layer: a file descriptor on POSIX, a
// HANDLE on Windows.
enum class Handle : std::intptr_t {};
inline constexpr Handle kNoHandle{-1};

enum class StandardStream { kInput, kOutput, kError };

enum class StreamType { kDiskFile, kCharacterDevice, kPipe, kUnknown };

// The outcome of one read: `bytes` delivered, or an OS error number.
// Zero bytes and no error is the end of the stream. `error` is
// Errors::interrupted when an interruption cut the read short.
struct ReadOutcome {
  std::size_t bytes = 0;
  int error = 0;
};

struct OpenOutcome {
  Handle handle = kNoHandle;
  int error = 0;  // OS error number when `handle` is kNoHandle
  // A job for the print spooler, whose page printers start a new sheet for
  // a line feed after the table's last page eject: the job ends at its last
  // record, without the line feed that the close would pay.
  bool spooled = false;
};

// Error numbers that the layers above need to recognise, in the platform's
// terms (an errno value on POSIX, a GetLastError code on Windows).
struct Errors {
  int interrupted;  // a read cut short by an interruption (a signal; control-C at a console)
  int end_of_file;  // a read that reports the end of the stream as an error
  int in_use;       // a file that another channel of the program writes, or reads
  int timed_out;    // a write that the stream did not take within its time
};
const Errors& ErrorNumbers();

// What a failed open's error number means, by the platform's own table.
enum class OpenError {
  kNotFound,
  kTooManyFiles,
  kAccessDenied,  // also a write-protected medium: the open may succeed read only
  kNoDevice,
  kAlreadyExists,
  kBadName,
  kOther,
};
OpenError ClassifyOpenError(int error);

// No open empties a file: the caller does that (Os::Empty) once it knows the
// file is no other channel's.
enum class OpenMode {
  kReadWriteCreate,  // read and write; create when missing
  kReadWriteExisting,
  kReadOnly,
  kReadOnlyCreate,  // the read-only retry of an open that creates
  kWriteAppendCreate,
};

// A file as the system knows it, whatever its name: its device (volume) and
// its number there (inode; file ID, 128 bits on Windows). A device of 0 is
// one that the system did not say (Wine's handles for the descriptors a
// Linux parent gave): the number alone then decides.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  std::uint64_t number_high = 0;
  friend bool operator==(const FileId& a, const FileId& b) {
    return a.number == b.number && a.number_high == b.number_high &&
           (a.device == b.device || a.device == 0 || b.device == 0);
  }
};

// What a stream writes to or reads from, where it is a file that another name
// can reach too: a regular file, or a FIFO on POSIX.
struct StreamFile {
  FileId id;
  bool appends = false;  // every write goes after what others wrote (O_APPEND, a FIFO)
};

// What a name reaches: a file (`appends` for a FIFO, which every writer
// appends to), nothing yet, or something that is no file (a device, a
// folder, a pipe of Windows, which is not probed).
//
// Nothing yet has the place where an open that creates the file would make
// it, the same text for every name that would make the same file: its
// folder's identity (whatever links lead there) and its last name as the
// system compares names (any letter case on Windows); the full path where
// the folder is missing too.
struct NamedFile {
  enum class Kind { kFile, kMissing, kNoFile };
  Kind kind = Kind::kNoFile;
  StreamFile file;
  std::string place;
};

// For the time limit of Writes::WriteWithin: none.
inline constexpr int kNoTimeLimit = -1;

// The longest OS error text that the program shows, in bytes; ErrorText
// cuts a longer one there.
inline constexpr std::size_t kErrorTextLimit = 1024;

// The OS in a few parts, one a job. The parts group the calls for a reader;
// only `Writes` is taken alone, by the record path (records/record_writer.h)
// and the stand-ins that measure it, which implement the one write and
// nothing else. Everything above the platform takes the whole `Os`, so that
// a new call touches the same files whoever calls it: its part here and
// OsLayer (os_layer.h), the job's file of each platform, and the tests'
// stand-ins (tests/fake_os.h, tests/forwarding_os.h). A part is never what
// owns an object, so only `Os` has a virtual destructor (and a part's table
// has no destructor to adjust for).

// Writing the bytes of a record to an open stream: the record path.
class Writes {
 public:
  // Writes all `size` bytes (one call where the OS allows). Returns 0 or an
  // OS error number.
  virtual int Write(Handle handle, const char* data, std::size_t size) = 0;
  // Write, for the end of the run: gives up after about `milliseconds`
  // (ErrorNumbers().timed_out) when the stream takes nothing, a pipe that
  // nobody reads for one. kNoTimeLimit: the same as Write.
  virtual int WriteWithin(Handle handle, const char* data, std::size_t size, int milliseconds) = 0;

 protected:
  ~Writes() = default;
};

// The rest of what is done with an open stream.
class Streams : public Writes {
 public:
  // Reads what the stream delivers, at most `size` bytes, in one call.
  virtual ReadOutcome Read(Handle handle, char* buffer, std::size_t size) = 0;
  // Closes a handle that the program opened; for a printer command, waits for
  // it, for about `milliseconds` at most (kNoTimeLimit: until it ends); a
  // command still running then is left to finish on its own, with the end
  // of its input. A print job that the program draws (Windows) is finished
  // (kNoTimeLimit), or abandoned at the end of the run: a report or a control
  // event that ends the run in the middle of a table leaves no half table on
  // paper. Returns 0, an OS error number, or -1 for a failure without one (a
  // printer command that ended with a non-zero status).
  virtual int Close(Handle handle, int milliseconds) = 0;
  // Closes a handle from a processor-exception handler: the close alone,
  // safe in signal context; a printer command is not waited for.
  virtual int CloseAtFault(Handle handle) = 0;
  // Moves the stream back by `bytes`. Returns 0 or an OS error number.
  virtual int SeekBack(Handle handle, std::size_t bytes) = 0;

  virtual bool IsTerminal(Handle handle) = 0;
  virtual StreamType TypeOf(Handle handle) = 0;

  // The handle of a standard stream, or kNoHandle when the process started
  // with it closed. No later open is given a closed standard stream's place.
  virtual Handle StandardHandle(StandardStream stream) = 0;

 protected:
  ~Streams() = default;
};

// Files by name: opening them, and knowing which file a name or a stream is.
class Files {
 public:
  // Opens a file for a channel. The rule of one writer per file is the
  // frame's (runtime/file_users.h); on Windows the system's sharing mode
  // refuses a second writer among the program's own opens as well (an error
  // that ClassifyOpenError calls kOther).
  virtual OpenOutcome Open(const std::string& path, OpenMode mode) = 0;
  // Empties the file open on `handle`; nothing for a stream that is no file.
  // Returns 0 or an OS error number.
  virtual int Empty(Handle handle) = 0;
  // The file behind a stream, or nothing for a device, a terminal, a socket
  // or an unnamed pipe of Windows.
  virtual std::optional<StreamFile> FileOf(Handle handle) = 0;
  // What a name reaches now, without opening it.
  virtual NamedFile FileAt(const std::string& path) = 0;
  // `name` made an absolute path against the current directory.
  virtual std::string FullPath(const std::string& name) = 0;
  // Opens the file that run-time reports are appended to (created when
  // missing). Safe at a processor exception: `path` is a full path made
  // beforehand.
  virtual OpenOutcome OpenReportFile(const char* path) = 0;

 protected:
  ~Files() = default;
};

// The console: opening it by its name, and how text is shown on it.
class Console {
 public:
  // Opens the console by its name, for a process without a standard output
  // (on POSIX the controlling terminal, on Windows "CONOUT$").
  virtual OpenOutcome OpenConsole(bool read_only) = 0;
  // From now on, the Shift-JIS bytes written to `handle` reach it as Unicode,
  // one write still one write: converted to UTF-8 on POSIX (a byte that
  // cannot be converted shows as "?"); on Windows written as UTF-16 where the
  // handle is a console, and unchanged to a file or pipe.
  virtual void RenderShiftJisAsUnicode(Handle handle) = 0;
  // From now on, the screen erase (ESC [2J) written to `handle` also homes
  // the cursor (ESC [H ESC [2J), so that the text after it starts at the
  // top (for a terminal, which erases without moving the cursor).
  virtual void RenderEraseWithCursorHome(Handle handle) = 0;

 protected:
  ~Console() = default;
};

// The printer: the system's spooler, a printer command, or a file.
class Printers {
 public:
  // Opens what stands for the printer, as `printer` says
  // (platform/printer_setting.h); `read_only` is the second attempt after
  // access was refused. A spooler is given `job_title` as the job's title
  // (ASCII).
  virtual OpenOutcome OpenPrinter(const PrinterSetting& printer, bool read_only,
                                  std::string_view job_title) = 0;

 protected:
  ~Printers() = default;
};

// The process: its environment, the system's error texts, time and waiting,
// and the console control events.
class Process {
 public:
  virtual std::optional<std::string> GetEnv(const char* name) = 0;
  // The OS's own description of an error number (at most kErrorTextLimit
  // bytes), or nothing.
  virtual std::optional<std::string> ErrorText(int error) = 0;
  // Gives up the rest of the time slice once.
  virtual void Yield() = 0;
  // Waits about `milliseconds`.
  virtual void Sleep(int milliseconds) = 0;
  // A clock in milliseconds that only goes forward, for bounded waits.
  virtual std::int64_t Milliseconds() = 0;
  // Blocks the calling thread for good (it does not return): another thread
  // is ending the process.
  virtual void WaitForProcessEnd() = 0;
  // Whether a console control event has arrived (it is then handed over to
  // the control thread, if it was not yet). A failure that a hang-up or an
  // interrupt caused (a read woken with nothing, a write refused) asks this
  // first, so that the event, not the failure, ends the run.
  virtual bool ControlEventArrived() = 0;

 protected:
  ~Process() = default;
};

// The whole OS, as the run-time frame uses it. Streams comes first: a
// record's write through an `Os` is a call through its first table, as
// through `Writes`.
class Os : public Streams, public Files, public Console, public Printers, public Process {
 public:
  virtual ~Os() = default;
};

// Whether the console shows Shift-JIS as mojibake unless it is converted:
// on POSIX when the locale (LC_CTYPE) has the UTF-8 character set, on Windows
// when the console's output code page is not 932.
bool ConsoleNeedsUnicode();

// Whether the system's language for its user interface is Japanese, where
// the system has one (Windows); nothing on POSIX, where the locale says.
std::optional<bool> InterfaceIsJapanese();

// The character set that the user's locale writes text in: on POSIX the
// code set of LC_CTYPE ("UTF-8", "EUC-JP", "SHIFT_JIS", "ANSI_X3.4-1968"),
// taken from the locale's name where the system lacks that locale; on
// Windows "CP932", whose bytes a console is shown as Unicode.
std::string UserCodeset();

// What a code set's name says of its bytes, in any case: UTF-8; Shift-JIS
// (SHIFT_JIS, SJIS, CP932, ...), whose bytes 0x81 to 0x9F and 0xE0 to 0xFC
// lead a character of two; another code set of several bytes a character
// (EUC-*, GB*, BIG5, CP9xx); or one byte a character (ASCII, ISO-8859-*).
enum class CodesetKind { kUtf8, kShiftJis, kMultibyte, kSingleByte };

constexpr CodesetKind KindOfCodeset(std::string_view codeset) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  auto starts_with = [&](std::string_view prefix) {
    if (codeset.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (upper(codeset[i]) != prefix[i]) return false;
    }
    return true;
  };
  if (starts_with("UTF-8") || starts_with("UTF8")) return CodesetKind::kUtf8;
  for (std::string_view name : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J"}) {
    if (codeset.size() == name.size() && starts_with(name)) return CodesetKind::kShiftJis;
  }
  for (std::string_view prefix : {"EUC", "GB", "BIG5", "CP9"}) {
    if (starts_with(prefix)) return CodesetKind::kMultibyte;
  }
  return CodesetKind::kSingleByte;
}

// Shift-JIS text in `codeset` (UserCodeset): converted by the system's
// converter, a character that does not convert shown as "?"; unchanged when
// `codeset` is Shift-JIS's, or when the text is ASCII.
std::string ShiftJisToCodeset(std::string_view shift_jis, const std::string& codeset);

// The end of a line of text that the program writes outside its records
// (the help, the version, a command line's mistake), as the platform's own
// programs end theirs.
#ifdef _WIN32
inline constexpr std::string_view kTextLineEnd = "\r\n";
#else
inline constexpr std::string_view kTextLineEnd = "\n";
#endif

// Whether "/?" asks for the help, as it does of the platform's own commands.
#ifdef _WIN32
inline constexpr bool kSlashQuestionAsksForHelp = true;
#else
inline constexpr bool kSlashQuestionAsksForHelp = false;
#endif

// The real OS of this platform; lives for the whole run.
Os& SystemOs();

// --- Process-wide services, used by the run-time frame only. ---

// 53-bit significands (where the processor has a precision setting),
// rounding to nearest, pending exception flags cleared, all five exceptions
// masked.
void SetFloatingPointEnvironment();

// Tells the OS not to show its own error dialogs (Windows: critical errors
// failed back to the program, no fault dialog, no open-file error box).
// Nothing to do on POSIX, which has none.
void SuppressErrorDialogs();

enum class ControlEvent { kInterrupt, kBreak, kClose };

// Has `handler` called on a thread of its own for each console control event
// (control-C, control-Break, the console's closing); the handler must not
// return. Call once, before any other thread exists.
//
// Windows calls the handler on a thread of the system's own.
//
// On POSIX the events are the signals SIGINT, SIGQUIT and SIGHUP; SIGPIPE
// and SIGXFSZ are ignored, so that a write to a pipe without a reader or past
// the limit on a file's size fails with its report. The thread starts with
// the first event: the signal is caught and noted, and the next call of the
// OS that writes or may wait (the signal cuts a blocked one short) starts it,
// after blocking the signals in the calling thread (control_events_posix.cc says why).
// Where the system gives no thread, the handler runs on the calling thread,
// with the signals unblocked again. A signal that the process started with
// ignored (nohup, a background job of a shell without job control) stays
// ignored: its event never comes.
//
// On Windows a console's control-C is never handed to a process that started
// ignoring it (SetConsoleCtrlHandler(NULL, TRUE), inherited): the system
// itself calls no handler for it.
void StartControlEventThread(void (*handler)(ControlEvent));

// The exit status that tells a run cut short by a console control event from
// a finished one, as the system's shells show such an end: 128 and the
// signal's number on POSIX (130 for SIGINT, 131 SIGQUIT, 129 SIGHUP); on
// Windows the status of a process that the console's control-C ended
// (STATUS_CONTROL_C_EXIT, 0xC000013A), for every event.
std::uint32_t InterruptedStatus(ControlEvent event);

// Routes processor exceptions (bad memory access, illegal instruction,
// arithmetic trap) to `handler`, which must not return (a signal handler on
// POSIX, an unhandled-exception filter on Windows). It may only open, write,
// close and exit (the calls of `Os` that say they are safe there, Write on an
// ASCII text, and ExitProcess).
enum class ProcessorException { kAccessViolation, kIllegalInstruction, kArithmetic };
void CatchProcessorExceptions(void (*handler)(ProcessorException));

// Ends the process at once with `status` (the whole 32 bits on Windows, the
// low 8 on POSIX), without running destructors or flushing anything but what
// is unbuffered.
[[noreturn]] void ExitProcess(std::uint32_t status);

}  // namespace platform
