#include "platform/os_win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/os.h"

namespace platform {
namespace {

// --- What a failed open's error means ---

TEST(ClassifyOpenErrorTest, TheSystemErrorsOfEachKind) {
  const std::pair<DWORD, OpenError> cases[] = {
      {ERROR_FILE_NOT_FOUND, OpenError::kNotFound},
      {ERROR_PATH_NOT_FOUND, OpenError::kNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, OpenError::kTooManyFiles},
      {ERROR_ACCESS_DENIED, OpenError::kAccessDenied},
      {ERROR_WRITE_PROTECT, OpenError::kAccessDenied},
      {ERROR_INVALID_DRIVE, OpenError::kNoDevice},
      {ERROR_BAD_UNIT, OpenError::kNoDevice},
      {ERROR_FILE_EXISTS, OpenError::kAlreadyExists},
      {ERROR_ALREADY_EXISTS, OpenError::kAlreadyExists},
      {ERROR_INVALID_NAME, OpenError::kBadName},
      {ERROR_BAD_PATHNAME, OpenError::kBadName},
      {ERROR_FILENAME_EXCED_RANGE, OpenError::kBadName},
      {ERROR_SHARING_VIOLATION, OpenError::kOther},
      {ERROR_GEN_FAILURE, OpenError::kOther},
      {ERROR_NOT_READY, OpenError::kOther},
  };
  for (const auto& [error, kind] : cases) {
    EXPECT_EQ(ClassifyOpenError(static_cast<int>(error)), kind) << error;
  }
}

TEST(ErrorNumbersTest, TheReadConditionsAreTheSystemsCodes) {
  EXPECT_EQ(ErrorNumbers().interrupted, static_cast<int>(ERROR_OPERATION_ABORTED));
  EXPECT_EQ(ErrorNumbers().end_of_file, static_cast<int>(ERROR_HANDLE_EOF));
}

// --- The system's texts ---

TEST(ErrorTextTest, TheSystemsTextWithoutItsLineEnd) {
  for (int error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}) {
    std::optional<std::string> text = SystemOs().ErrorText(error);
    ASSERT_TRUE(text.has_value()) << error;
    EXPECT_FALSE(text->empty()) << error;
    EXPECT_EQ(text->find_first_of("\r\n"), std::string::npos) << *text;
  }
}

TEST(ErrorTextTest, ANumberWithoutTextHasNone) {
  // Bit 29 marks an application's own codes: the system describes none.
  EXPECT_FALSE(SystemOs().ErrorText(0x20000001).has_value());
}

// No default printer: a line that says what to do, and the report of a name
// not found.
TEST(ErrorTextTest, NoDefaultPrinterIsSaidInWords) {
  EXPECT_EQ(SystemOs().ErrorText(win32::kNoDefaultPrinter),
            std::string(win32::kNoDefaultPrinterText));
  EXPECT_EQ(ClassifyOpenError(win32::kNoDefaultPrinter), OpenError::kNotFound);
}

// A call that fails without an error of its own is told by the fallback, not
// by the error an earlier call left behind (GetDefaultPrinterW leaves 122,
// "The data area passed to a system call is too small", when it gives the
// size of the name).
TEST(ErrorOfCallTest, AFailureWithoutAnErrorHasTheFallback) {
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(win32::ErrorOfCall([] { return false; }, ERROR_OPEN_FAILED),
            static_cast<int>(ERROR_OPEN_FAILED));
  EXPECT_EQ(win32::ErrorOfCall(
                [] {
                  SetLastError(ERROR_ACCESS_DENIED);
                  return false;
                },
                ERROR_OPEN_FAILED),
            static_cast<int>(ERROR_ACCESS_DENIED));
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(win32::ErrorOfCall([] { return true; }, ERROR_OPEN_FAILED), 0);
}

// --- Files: the system's own codes (the rules are tested in os_test.cc) ---

// A named pipe is not opened to learn what it is: an open connects to the
// server and takes up one of its instances. The server's only instance is
// still there for the client after the probe.
TEST(Win32FileTest, ANamedPipeIsNotProbed) {
  const std::string pid = std::to_string(GetCurrentProcessId());
  const std::string name = "\\\\.\\pipe\\morv-probe-" + pid;
  HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                   0, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  for (const std::string& spelling : {name, "//./pipe/morv-probe-" + pid}) {
    EXPECT_EQ(SystemOs().FileAt(spelling).kind, NamedFile::Kind::kNoFile) << spelling;
  }
  HANDLE client = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
  if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
  CloseHandle(server);
}

// A name that reaches nothing yet is told from one that is no file.
TEST(Win32FileTest, AMissingNameIsToldFromADevice) {
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  const std::string missing =
      std::string(folder) + "morv-missing-" + std::to_string(GetCurrentProcessId());
  EXPECT_EQ(SystemOs().FileAt(missing).kind, NamedFile::Kind::kMissing);
  EXPECT_EQ(SystemOs().FileAt(missing + "\\file").kind, NamedFile::Kind::kMissing);
  EXPECT_EQ(SystemOs().FileAt("NUL").kind, NamedFile::Kind::kNoFile);
}

// A new file's place is the one place whatever the letter case and the
// spelling of its folder; another folder's file has another.
TEST(Win32FileTest, ANewFileHasOnePlaceInAnyLetterCase) {
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  const std::string base = folder;
  const std::string sub = base + "morv-place-" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  auto place = [](const std::string& path) {
    const NamedFile named = SystemOs().FileAt(path);
    EXPECT_EQ(named.kind, NamedFile::Kind::kMissing) << path;
    return named.place;
  };
  EXPECT_EQ(place(sub + "\\New.txt"), place(sub + "\\new.txt"));
  EXPECT_EQ(place(sub + "\\new.txt"), place(sub + "\\.\\x\\..\\NEW.TXT"));
  EXPECT_NE(place(sub + "\\new.txt"), place(base + "new.txt"));
  RemoveDirectoryA(sub.c_str());
}

TEST(Win32FileTest, SharingMissingFileAndMissingFolderHaveTheirCodes) {
  char folder[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof folder, folder), 0u);
  char name[MAX_PATH];
  ASSERT_NE(GetTempFileNameA(folder, "mrv", 0, name), 0u);  // made, empty
  const std::string path = name;
  OpenOutcome first = SystemOs().Open(path, OpenMode::kReadWriteCreate);
  ASSERT_NE(first.handle, kNoHandle);
  EXPECT_EQ(SystemOs().Open(path, OpenMode::kReadOnly).error,
            static_cast<int>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(SystemOs().Close(first.handle, kNoTimeLimit), 0);
  DeleteFileA(path.c_str());
  EXPECT_EQ(SystemOs().Open(path, OpenMode::kReadOnly).error,
            static_cast<int>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(SystemOs().Open(path + "\\file", OpenMode::kReadWriteCreate).error,
            static_cast<int>(ERROR_PATH_NOT_FOUND));
}

TEST(Win32PipeTest, APipeWhoseWriterHasGoneHasEnded) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  const auto reader = static_cast<Handle>(reinterpret_cast<std::intptr_t>(read_end));
  const auto writer = static_cast<Handle>(reinterpret_cast<std::intptr_t>(write_end));
  EXPECT_EQ(SystemOs().Write(writer, "12\n", 3), 0);
  EXPECT_EQ(SystemOs().TypeOf(reader), StreamType::kPipe);
  EXPECT_EQ(SystemOs().Close(writer, kNoTimeLimit), 0);
  char buffer[8];
  ReadOutcome read = SystemOs().Read(reader, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, read.bytes), "12\n");
  EXPECT_EQ(read.error, 0);
  read = SystemOs().Read(reader, buffer, sizeof buffer);
  EXPECT_EQ(read.bytes, 0u);
  EXPECT_EQ(read.error, 0);  // the end, not a read error
  EXPECT_EQ(SystemOs().Close(reader, kNoTimeLimit), 0);
}

// A write with a time limit to a pipe that nobody reads gives up; until the
// pipe is full, each is written whole.
TEST(Win32PipeTest, ATimedWriteGivesUpOnAFullPipe) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 4096));
  const auto writer = static_cast<Handle>(reinterpret_cast<std::intptr_t>(write_end));
  const std::string block(4096, 'x');
  int error = 0;
  for (int i = 0; i < 1024 && error == 0; ++i) {  // at most 4 MiB before the pipe is full
    error = SystemOs().WriteWithin(writer, block.data(), block.size(), 200);
  }
  EXPECT_EQ(error, ErrorNumbers().timed_out);
  CloseHandle(read_end);
}

TEST(Win32FullPathTest, ANameIsMadeAbsoluteAndNormal) {
  char directory[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
  ASSERT_GT(length, 0u);
  std::string base(directory, length);
  if (base.back() != '\\') base += '\\';
  EXPECT_EQ(SystemOs().FullPath("sub\\.\\x\\..\\file.txt"), base + "sub\\file.txt");
  EXPECT_EQ(SystemOs().FullPath("C:\\a\\..\\b"), "C:\\b");
}

// --- The console's mode ---

// The escape sequences are turned on for the run, and the console gets back
// the mode it had. A console exists only under a terminal
// (e2e_windows_test runs this test under one).
TEST(Win32ConsoleTest, TheConsoleIsLeftAsItWasFound) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(output, &mode)) GTEST_SKIP() << "no console: run under a terminal";
  win32::RestoreConsole();  // as the process found it, whatever the layer did at start
  const DWORD found = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  ASSERT_TRUE(SetConsoleMode(output, found));
  win32::TakeConsole(output);
  ASSERT_TRUE(GetConsoleMode(output, &mode));
  EXPECT_EQ(mode, found | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  win32::RestoreConsole();
  ASSERT_TRUE(GetConsoleMode(output, &mode));
  EXPECT_EQ(mode, found);
}

// --- A printer command: started without the console ---

TEST(Win32PrinterCommandTest, StartedDetachedWithItsHandlesGiven) {
  HANDLE input = reinterpret_cast<HANDLE>(0x10);
  HANDLE output = reinterpret_cast<HANDLE>(0x14);
  HANDLE error = reinterpret_cast<HANDLE>(0x18);
  const win32::CommandStart start = win32::PrinterCommandStart(input, output, error);
  // No console: none of its events (control-C, control-Break, the window's
  // closing) reaches the command.
  EXPECT_NE(start.flags & DETACHED_PROCESS, 0u);
  EXPECT_NE(start.flags & CREATE_NEW_PROCESS_GROUP, 0u);
  EXPECT_EQ(start.flags & (CREATE_NEW_CONSOLE | CREATE_NO_WINDOW), 0u);
  EXPECT_EQ(start.startup.cb, sizeof start.startup);
  EXPECT_EQ(start.startup.dwFlags, static_cast<DWORD>(STARTF_USESTDHANDLES));
  EXPECT_EQ(start.startup.hStdInput, input);
  EXPECT_EQ(start.startup.hStdOutput, output);
  EXPECT_EQ(start.startup.hStdError, error);
}

// --- Console control events, as the system delivers them ---

ControlEvent g_received;
int g_calls = 0;
void Record(ControlEvent event) {
  g_received = event;
  ++g_calls;
}

TEST(ConsoleControlTest, TheThreeEventsReachTheHandlerOthersGoToTheSystem) {
  // Wine delivers control-C (SIGINT) but cannot raise control-Break or the
  // window's closing; the routine is called here as the system calls it.
  StartControlEventThread(Record);
  const std::pair<DWORD, ControlEvent> taken[] = {
      {CTRL_C_EVENT, ControlEvent::kInterrupt},
      {CTRL_BREAK_EVENT, ControlEvent::kBreak},
      {CTRL_CLOSE_EVENT, ControlEvent::kClose},
  };
  for (const auto& [type, event] : taken) {
    g_calls = 0;
    EXPECT_EQ(win32::OnConsoleControl(type), TRUE) << type;
    EXPECT_EQ(g_calls, 1) << type;
    EXPECT_EQ(g_received, event) << type;
  }
  EXPECT_TRUE(SystemOs().ControlEventArrived());
  for (DWORD type : {DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
    g_calls = 0;
    EXPECT_EQ(win32::OnConsoleControl(type), FALSE) << type;
    EXPECT_EQ(g_calls, 0) << type;
  }
}

// --- Processor exceptions, raised for real on a thread of their own ---

ProcessorException g_exception;
void RecordAndEndThread(ProcessorException kind) {
  g_exception = kind;
  ExitThread(0);  // the handler does not return
}

// A write to a page that allows no access. (Not address 0: Wine may map the
// first pages.)
DWORD WINAPI WriteToNoAccessPage(void* page) {
  *static_cast<volatile int*>(page) = 1;
  return 0;
}

DWORD WINAPI Raise(void* code) {
  RaiseException(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(code)), 0, 0, nullptr);
  return 0;
}

ProcessorException FaultOn(LPTHREAD_START_ROUTINE routine, void* argument) {
  g_exception = static_cast<ProcessorException>(-1);
  HANDLE thread = CreateThread(nullptr, 0, routine, argument, 0, nullptr);
  EXPECT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  return g_exception;
}

void* Code(DWORD code) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(code)); }

TEST(Win32ExceptionFilterTest, EachKindReachesTheHandler) {
  CatchProcessorExceptions(RecordAndEndThread);
  void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(FaultOn(WriteToNoAccessPage, page), ProcessorException::kAccessViolation);
  VirtualFree(page, 0, MEM_RELEASE);
  const std::pair<DWORD, ProcessorException> raised[] = {
      {EXCEPTION_ILLEGAL_INSTRUCTION, ProcessorException::kIllegalInstruction},
      {EXCEPTION_PRIV_INSTRUCTION, ProcessorException::kIllegalInstruction},
      {EXCEPTION_INT_DIVIDE_BY_ZERO, ProcessorException::kArithmetic},
      {EXCEPTION_FLT_OVERFLOW, ProcessorException::kArithmetic},
      {EXCEPTION_STACK_OVERFLOW, ProcessorException::kAccessViolation},
  };
  for (const auto& [code, kind] : raised) {
    EXPECT_EQ(FaultOn(Raise, Code(code)), kind) << std::hex << code;
  }
}

TEST(Win32ExceptionFilterTest, OtherExceptionsArePassedOn) {
  CatchProcessorExceptions(RecordAndEndThread);
  g_exception = static_cast<ProcessorException>(-1);
  EXCEPTION_RECORD record = {};
  record.ExceptionCode = DBG_PRINTEXCEPTION_C;
  EXCEPTION_POINTERS pointers = {&record, nullptr};
  EXPECT_EQ(win32::OnUnhandledException(&pointers), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(g_exception, static_cast<ProcessorException>(-1));
}

}  // namespace
}  // namespace platform
