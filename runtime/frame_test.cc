// The run-time frame over the in-memory OS: connecting channels (by default,
// by name, to devices and files), closing them, and the rule of one writer
// per file.
#include <gtest/gtest.h>

#include "tests/frame_test_support.h"

namespace runtime {
namespace {

using namespace frame_testing;

// --- Default connections (ConnectDefault) ---

TEST_F(FrameTest, Channel6ConnectsToStandardOutputOnFirstWrite) {
  Say(6, {"abc"});
  Say(6, {});
  EXPECT_EQ(out(), " abc\r\n\r\n");
  EXPECT_TRUE(os.opened.empty());
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, Channel5ConnectsToStandardInputOnFirstRead) {
  os.QueueRead(kStdin, "12\r\n  7\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(os.opened.empty());
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
  // Its name in a report.
  EXPECT_EQ(ExitOf([&] { frame().PauseRead(); }), Status(kStatus24));
  EXPECT_EQ(err(), "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n");
}

TEST_F(FrameTest, KeyboardIsTerminalFollowsStandardInput) {
  os.SetTerminal(kStdin, true);
  EXPECT_TRUE(frame().KeyboardIsTerminal());
  Bench piped;
  piped.os.SetType(kStdin, platform::StreamType::kPipe);
  EXPECT_FALSE(piped.frame().KeyboardIsTerminal());
}

// --- The console's line state shared by channels 0, 5 and 6 ---

// stdin a terminal: one link for 0, 5 and 6. An ASA line on channel 0 owes
// an LF that a read on channel 5 pays before it waits.
TEST_F(FrameTest, TerminalKeyboardSharesTheConsoleLineWithChannel0) {
  os.SetTerminal(kStdin, true);
  os.SetTerminal(kStdout, true);
  os.QueueRead(kStdin, "3\n");
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  EXPECT_EQ(out(), "TABLE\r");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r\n");
  // Nothing is owed any more: the close and channel 6 add no LF.
  frame().CloseChannel(0);
  Say(6, {"END"});
  EXPECT_EQ(out(), "TABLE\r\n END\r\n");
}

// The console is connected anew for every table; the OS is asked about the
// standard stream behind it only the first time.
TEST_F(FrameTest, StandardStreamIsDescribedOnce) {
  os.SetTerminal(kStdout, true);
  for (int table = 0; table < 3; ++table) {
    frame().OpenChannel(0, "CON");
    Write(0, kAsaLine);
    frame().CloseChannel(0);
  }
  EXPECT_EQ(os.type_queries, 1);
  EXPECT_EQ(out(), "TABLE\r\nTABLE\r\nTABLE\r\n");
}

// The dialogue's order: the close pays the LF, the read then finds nothing owed.
TEST_F(FrameTest, TerminalKeyboardCloseOfChannel0PaysTheLine) {
  os.SetTerminal(kStdin, true);
  os.QueueRead(kStdin, "3\n");
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  Write(0, kAsaEject);
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\f\r\n");
  Write(6, kScreenPrompt);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(out(), "TABLE\r\f\r\n T=");
}

// An ASA record left open ("$"): the read writes nothing, the answer follows
// the prompt, and the line is Fresh afterwards.
TEST_F(FrameTest, TerminalKeyboardAfterOpenAsaLineWritesNothing) {
  os.SetTerminal(kStdin, true);
  os.QueueRead(kStdin, "1\n");
  frame().OpenChannel(0, "CON");
  Write(0, kAsaOpenLine);
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  frame().CloseChannel(0);
  Say(6, {"x"});
  EXPECT_EQ(out(), "PAPER? x\r\n");
}

// stdin of `type`, not a terminal: channel 5 has its own link ("CONIN$"),
// so an answer read while channel 0 owes the console an LF neither looks at
// nor settles the console's line.
void ReadWhileChannel0OwesALine(Bench& b, platform::StreamType type) {
  b.os.SetType(kStdin, type);
  b.os.QueueRead(kStdin, "3\n");
  Channel0OwingALine(b);
  std::int32_t value = 0;
  EXPECT_EQ(b.ReadInteger(&value), 0);
  EXPECT_EQ(b.out(), "TABLE\r");
}

// stdin a pipe: channel 6 then settles the console's line.
TEST_F(FrameTest, PipedKeyboardHasItsOwnLink) {
  ReadWhileChannel0OwesALine(*this, platform::StreamType::kPipe);
  Say(6, {"x"});
  EXPECT_EQ(out(), "TABLE\r\n x\r\n");
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\n x\r\n");
}

// stdin a disk file: the close of channel 0 then settles it.
TEST_F(FrameTest, DiskFileKeyboardHasItsOwnLink) {
  ReadWhileChannel0OwesALine(*this, platform::StreamType::kDiskFile);
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\n");
}

// Channels 0 and 6 share the console whatever the keyboard is.
TEST_F(FrameTest, Channel6PaysTheLfOwedByChannel0) {
  Say(6, {"a"});
  frame().OpenChannel(0, "con");
  Write(0, kAsaLine);
  Write(0, kAsaSecond);
  Say(6, {"b"});
  EXPECT_EQ(out(), " a\r\nTABLE\r\nROW\r\n b\r\n");
  frame().CloseChannel(0);
  EXPECT_EQ(out(), " a\r\nTABLE\r\nROW\r\n b\r\n");
}

// --- OpenChannel ---

TEST_F(OpenChannelTest, PrinterInAnyCase) {
  for (const char* name : {"PRN", "prn", "Prn", "pRN", "  PRN  "}) {
    SCOPED_TRACE(name);
    Bench b;
    b.frame().OpenChannel(9, name);
    ASSERT_EQ(b.os.opened, std::vector<std::string>{"PRN"});
    // Opened for writing first (no read-only attempt).
    ASSERT_EQ(b.os.open_modes.size(), 1u);
    EXPECT_NE(b.os.open_modes[0], platform::OpenMode::kReadOnly);
    b.Write(9, kAsaLine);
    b.Write(9, kAsaSecond);
    b.frame().CloseChannel(9);
    EXPECT_EQ(b.printer(), "TABLE\r\nROW\r\n");
    EXPECT_EQ(b.os.closed, std::vector<Handle>{kFirstOpened});
    EXPECT_EQ(b.out(), "");
    EXPECT_EQ(b.err(), "");
  }
}

TEST_F(OpenChannelTest, ConsoleInAnyCase) {
  for (const char* name : {"CON", "con", "Con", "cOn", " con  "}) {
    SCOPED_TRACE(name);
    Bench b;
    b.frame().OpenChannel(0, name);
    b.Write(0, kAsaLine);
    b.frame().CloseChannel(0);
    EXPECT_TRUE(b.os.opened.empty());
    EXPECT_TRUE(b.os.closed.empty());  // the standard output stays open
    EXPECT_EQ(b.out(), "TABLE\r\n");
    EXPECT_EQ(b.err(), "");
  }
}

TEST_F(OpenChannelTest, NameTakenUpTo256Bytes) {
  std::string name = std::string(256, 'a') + "bbbb";
  frame().OpenChannel(3, name);
  ASSERT_EQ(os.opened.size(), 1u);
  EXPECT_EQ(os.opened[0], std::string(256, 'a'));
}

struct OpenErrorCase {
  const char* what;
  int error;
  int report;
  const char* text;
};

// What each kind of failed open reports (the platform's own table says which
// of its errors is of which kind).
TEST(OpenErrorReportTest, EachKindHasItsReport) {
  using platform::OpenError;
  const std::pair<OpenError, int> cases[] = {
      {OpenError::kNotFound, 29}, {OpenError::kTooManyFiles, 30},  {OpenError::kAccessDenied, 9},
      {OpenError::kNoDevice, 42}, {OpenError::kAlreadyExists, 10}, {OpenError::kBadName, 43},
      {OpenError::kOther, 30},
  };
  for (const auto& [kind, report] : cases) {
    EXPECT_EQ(OpenErrorReport(kind), report) << static_cast<int>(kind);
  }
}

// A failed open: the system-error line, then the report naming channel 9 and
// "PRN", then the end of the process with the report code.
TEST_F(OpenChannelTest, FailedPrinterOpenReports) {
  const OpenErrorCase cases[] = {
      {"not found", kFileNotFoundError, 29, "file not found"},
      {"access denied", kAccessDeniedError, 9, "permission to access file denied"},
      {"write protected", kWriteProtectError, 9, "permission to access file denied"},
      {"other", kOtherOpenError, 30, "open failure"},
  };
  for (const OpenErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool refused = c.report == 9;
    Bench b;
    // A refused open is tried once more for reading only, and fails again.
    if (refused) {
      b.os.FailOpens({c.error, c.error});
    } else {
      b.os.FailOpens({c.error});
    }
    std::optional<std::uint32_t> status = ExitOf([&] { b.frame().OpenChannel(9, "PRN"); });
    EXPECT_EQ(status, Status(SevereStatus(c.report)));
    EXPECT_EQ(b.err(), ErrorLine(c.error) + "quavex: severe (" + std::to_string(c.report) +
                           "): " + c.text + ", unit 9, file PRN\r\n");
    std::vector<std::string> expected_opens =
        refused ? std::vector<std::string>{"PRN", "PRN"} : std::vector<std::string>{"PRN"};
    EXPECT_EQ(b.os.opened, expected_opens);
    if (refused) {  // the retry still creates: a file it cannot make is "denied"
      ASSERT_EQ(b.os.open_modes.size(), 2u);
      EXPECT_EQ(b.os.open_modes[1], platform::OpenMode::kReadOnlyCreate);
    }
    EXPECT_TRUE(b.os.closed.empty());
    EXPECT_EQ(b.out(), "");
  }
}

TEST_F(OpenChannelTest, FailedOpenNamesTheChannelNumber) {
  os.FailOpens({kFileNotFoundError});
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(7, " data.txt "); }), Status(kStatus29));
  EXPECT_EQ(os.opened, std::vector<std::string>{"data.txt"});
  EXPECT_EQ(err(),
            "quavex: No such file or directory\r\n"
            "quavex: severe (29): file not found, unit 7, file data.txt\r\n");
}

// The failed open leaves nothing behind: the closing at the end of the run
// finds no channel 9.
TEST_F(OpenChannelTest, FailedOpenLeavesNoChannel) {
  Say(6, {"x"});
  os.FailOpens({kFileNotFoundError});
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_TRUE(os.closed.empty());
  EXPECT_EQ(out(), " x\r\n");
}

struct ReadOnlyCase {
  const char* what;
  int refusal;
  Step connect;  // connects for reading only, or names the file to connect
  Step write;    // the first write
  std::string path;
  std::string err;
};

// A file refused for writing is connected for reading only, which is no
// report; the first write is report 47. The same for the printer (whatever
// the refusal) and for the screen's file named by QUAV6, connected at that
// first write.
TEST_F(OpenChannelTest, ReadOnlyRetrySucceedsThenFirstWriteIsReport47) {
  const Step write_printer = [](Bench& b) { b.Write(9, kAsaLine); };
  const std::string printer_report =
      "quavex: severe (47): write to READONLY file, unit 9, file PRN\r\n";
  const ReadOnlyCase cases[] = {
      {"PRN", kAccessDeniedError, OpenPrinter, write_printer, "PRN", printer_report},
      {"PRN", kWriteProtectError, OpenPrinter, write_printer, "PRN", printer_report},
      {"QUAV6", kAccessDeniedError, [](Bench& b) { b.os.SetEnv("QUAV6", "out.txt"); },
       [](Bench& b) { b.Say(6, {"abc"}); }, "/cwd/out.txt",
       "quavex: severe (47): write to READONLY file, unit 6, file /cwd/out.txt\r\n"},
  };
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", error " + std::to_string(c.refusal));
    Bench b;
    b.os.FailOpens({c.refusal});
    c.connect(b);
    EXPECT_EQ(ExitOf([&] { c.write(b); }), Status(kStatus47));
    EXPECT_EQ(b.os.opened, (std::vector<std::string>{c.path, c.path}));
    ASSERT_EQ(b.os.open_modes.size(), 2u);
    EXPECT_EQ(b.os.open_modes[1], platform::OpenMode::kReadOnlyCreate);  // still creates
    EXPECT_EQ(b.err(), c.err);
    EXPECT_EQ(b.os.written(kFirstOpened), "");
    // The closing after the report still closes the handle.
    EXPECT_EQ(b.os.closed, std::vector<Handle>{kFirstOpened});
  }
}

// A job for the spooler ends at its last record: its close pays no owed line
// feed (a page printer would start a blank sheet for it). The job's title
// reaches the printer's open.
// A spooler's job ends at its last page eject, without the line feed that
// would start a blank sheet; a job cut short elsewhere (an interruption, a
// failure) still ends its last line.
TEST_F(OpenChannelTest, ASpooledJobEndsAtItsLastPageEject) {
  static constexpr records::CodedLayout kPageEject = records::Encode({records::Lit("1")});
  os.printer_is_spooler = true;
  frame().OpenChannel(9, "PRN", "morvandelquistor 0 to 1 deg C, pitch 10.0");
  Write(9, kAsaLine);
  Write(9, kPageEject);
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r\f\r");
  EXPECT_EQ(os.job_titles, std::vector<std::string>{"morvandelquistor 0 to 1 deg C, pitch 10.0"});
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().CloseChannel(9);
  EXPECT_EQ(os.written(OpenedHandle(1)), "TABLE\r\n");
  // The next table, to the screen, starts on a fresh line.
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\n");
}

// A second cycle opens its channel afresh: the printer's line state is new.
TEST_F(FrameTest, SecondCycleStartsAfresh) {
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame().CloseChannel(0);
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().CloseChannel(9);
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().CloseChannel(9);
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame().CloseChannel(0);
  EXPECT_EQ(out(), "TABLE\r\nTABLE\r\n");
  EXPECT_EQ(printer(kFirstOpened), "TABLE\r\n");
  EXPECT_EQ(printer(OpenedHandle(1)), "TABLE\r\n");
  EXPECT_EQ(os.closed, (std::vector<Handle>{kFirstOpened, OpenedHandle(1)}));
}

// --- CloseChannel ---

TEST_F(FrameTest, CloseAfterPrinterTableSendsExactlyOneLf) {
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  Write(9, kAsaSecond);
  Write(9, kAsaEject);
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r\nROW\r\f\r\n");
  EXPECT_EQ(os.log,
            (std::vector<std::string>{"w10:TABLE\r", "w10:\nROW\r", "w10:\f\r", "w10:\n", "c10"}));
  // A second close is no error and writes nothing.
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r\nROW\r\f\r\n");
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, CloseAfterConsoleTableSendsExactlyOneLf) {
  Say(6, {"x"});
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  Write(0, kAsaEject);
  frame().CloseChannel(0);
  EXPECT_EQ(out(), " x\r\nTABLE\r\f\r\n");
  EXPECT_TRUE(os.closed.empty());
}

TEST_F(FrameTest, CloseWithNothingOwedWritesNothing) {
  frame().OpenChannel(9, "PRN");
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "");
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

TEST_F(FrameTest, CloseOfAnUnconnectedChannelIsNoError) {
  frame().CloseChannel(9);
  frame().CloseChannel(0);
  EXPECT_TRUE(os.closed.empty());
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
}

// --- A failed close: report 28 ---

struct FailedCloseCase {
  const char* what;
  Step before;     // the channels in use
  Step failure;    // what is to fail
  Step statement;  // the close, or the end of the run that closes
  std::string err;
  std::vector<Handle> closed;
  std::optional<std::string> printer = std::nullopt;
  std::optional<Seeks> seeks = std::nullopt;
};

// Whatever fails in a close (the OS's close, the owed LF before it, giving
// back the read-ahead) and whoever closes, it is report 28 with the file
// "Unknown", and its status. CloseChannel gives the OS's text for the error
// first; the closing at the end of the run (after a report, at STOP, after
// an interruption) makes the plain report. A handle is closed once: the
// closing at the end does not find a channel that failed to close again.
TEST_F(FrameTest, FailedCloseIsReport28WithUnknownFile) {
  const FailedCloseCase cases[] = {
      {.what = "CloseChannel, the close fails",
       .before = PrinterOwingALine,
       .failure = [](Bench& b) { b.os.FailClose(kFirstOpened, ENOSPC); },
       .statement = [](Bench& b) { b.frame().CloseChannel(9); },
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = "TABLE\r\n"},
      // A printer command that ended with a non-zero status: no OS error
      // number, so no system-error line.
      {.what = "CloseChannel, the close fails without an OS error",
       .before = PrinterOwingALine,
       .failure = [](Bench& b) { b.os.FailClose(kFirstOpened, -1); },
       .statement = [](Bench& b) { b.frame().CloseChannel(9); },
       .err = "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = "TABLE\r\n"},
      // The handle is closed all the same.
      {.what = "CloseChannel, the owed LF fails",
       .before = PrinterOwingALine,
       .failure = [](Bench& b) { b.os.FailWrites(kFirstOpened, EIO); },
       .statement = [](Bench& b) { b.frame().CloseChannel(9); },
       .err = ErrorLine(EIO) + "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = "TABLE\r"},
      // Report 38, then the closing's report 28, whose status ends the run.
      {.what = "a write fails, then the owed LF at the closing",
       .before = PrinterOwingALine,
       .failure = [](Bench& b) { b.os.FailWrites(kFirstOpened, ENOSPC); },
       .statement = [](Bench& b) { b.Write(9, kAsaSecond); },
       .err = "quavex: No space left on device\r\n"
              "quavex: severe (38): error during write, unit 9, file PRN\r\n"
              "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = "TABLE\r"},
      // A failure of the closing replaces the status of the stop.
      {.what = "STOP, the close fails",
       .before = OpenPrinter,
       .failure = [](Bench& b) { b.os.FailClose(kFirstOpened, EIO); },
       .statement = [](Bench& b) { b.frame().StopProgram(); },
       .err = "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = ""},
      {.what = "an interruption, the close fails",
       .before = OpenPrinter,
       .failure = [](Bench& b) { b.os.FailClose(kFirstOpened, EIO); },
       .statement = [](Bench& b) { b.frame().ConsoleInterrupt(platform::ControlEvent::kBreak); },
       .err = "quavex: error (200): program aborting due to control-BREAK event\r\n"
              "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n",
       .closed = {kFirstOpened},
       .printer = ""},
      // The standard input itself stays open.
      {.what = "STOP, the read-ahead cannot be given back",
       .before = ReadAheadOfADiskFile,
       .failure = [](Bench& b) { b.os.FailSeek(ESPIPE); },
       .statement = [](Bench& b) { b.frame().StopProgram(); },
       .err = "quavex: severe (28): CLOSE error, unit 5, file \"Unknown\"\r\n",
       .closed = {},
       .seeks = Seeks{{kStdin, 3}}},
      {.what = "CloseChannel(5), the read-ahead cannot be given back",
       .before = ReadAheadOfADiskFile,
       .failure = [](Bench& b) { b.os.FailSeek(ESPIPE); },
       .statement = [](Bench& b) { b.frame().CloseChannel(5); },
       .err = ErrorLine(ESPIPE) + "quavex: severe (28): CLOSE error, unit 5, file \"Unknown\"\r\n",
       .closed = {},
       .seeks = Seeks{{kStdin, 3}}},
  };
  for (const FailedCloseCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    c.before(b);
    c.failure(b);
    EXPECT_EQ(ExitOf([&] { c.statement(b); }), Status(kStatus28));
    EXPECT_EQ(b.err(), c.err);
    EXPECT_EQ(b.os.closed, c.closed);
    if (c.printer) {
      EXPECT_EQ(b.printer(), *c.printer);
    }
    if (c.seeks) {
      EXPECT_EQ(b.os.seeks, *c.seeks);
    }
  }
}

// --- ExitClosing ---

TEST_F(FrameTest, ExitClosingClosesInAscendingOrderAndSettlesOwedLines) {
  frame().OpenChannel(9, "PRN");        // handle 10
  frame().OpenChannel(7, "seven.txt");  // handle 11
  frame().OpenChannel(3, "three.txt");  // handle 12
  frame().OpenChannel(0, "CON");
  Write(9, kAsaLine);
  Write(7, kAsaLine);
  Write(3, kAsaOpenLine);
  Write(0, kAsaLine);
  Say(6, {"x"});  // pays channel 0's LF
  Write(0, kAsaSecond);
  os.log.clear();
  frame().ExitClosing();
  EXPECT_EQ(os.log,
            (std::vector<std::string>{"w1:\n", "w12:\n", "c12", "w11:\n", "c11", "w10:\n", "c10"}));
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, ExitClosingRunsOnlyOnce) {
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().ExitClosing();
  frame().ExitClosing();
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(printer(), "TABLE\r\n");
}

// A closing that starts while another is under way (the interrupt thread's
// during the main thread's) does nothing.
TEST_F(FrameTest, ExitClosingDuringExitClosingDoesNothing) {
  frame().OpenChannel(3, "three.txt");  // 10
  frame().OpenChannel(9, "PRN");        // 11
  os.BeforeClose(kFirstOpened, [&] { frame().ExitClosing(); });
  frame().ExitClosing();
  EXPECT_EQ(os.closed, (std::vector<Handle>{kFirstOpened, OpenedHandle(1)}));
}

TEST_F(FrameTest, ExitClosingWithNoChannelUsedDoesNothing) {
  frame().ExitClosing();
  EXPECT_TRUE(os.log.empty());
  EXPECT_TRUE(os.seeks.empty());
}

// A channel in the middle of a statement is skipped: here the printer, while
// its record is being written, when the closing starts.
TEST_F(FrameTest, ExitClosingSkipsABusyChannel) {
  frame().OpenChannel(0, "CON");
  Write(0, kAsaLine);
  frame().OpenChannel(9, "PRN");
  os.BeforeWrite(kFirstOpened, [&] { frame().ExitClosing(); });
  Write(9, kAsaLine);
  // Channel 0 closed (its LF paid); channel 9 neither closed nor settled.
  EXPECT_EQ(out(), "TABLE\r\n");
  EXPECT_TRUE(os.closed.empty());
  EXPECT_EQ(printer(), "TABLE\r");
}

// --- The read-ahead given back at the close of channel 5 ---
// (Giving it back fails: see FailedCloseIsReport28WithUnknownFile.)

TEST_F(FrameTest, ReadAheadGivenBackWhenStdinIsADiskFile) {
  os.SetType(kStdin, platform::StreamType::kDiskFile);
  os.QueueRead(kStdin, "12\n34\nrest");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_EQ(os.seeks, (Seeks{{kStdin, 7}}));
  EXPECT_TRUE(os.closed.empty());  // the standard input stays open
  EXPECT_EQ(err(), "");
}

TEST_F(FrameTest, NoReadAheadNoSeek) {
  os.SetType(kStdin, platform::StreamType::kDiskFile);
  os.QueueRead(kStdin, "12\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_TRUE(os.seeks.empty());
}

// Deliberate: a pipe or a terminal cannot take bytes back; no seek, no report.
TEST(FrameReadAheadTest, NotGivenBackForAPipeOrATerminal) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    Bench b;
    if (terminal) {
      b.os.SetTerminal(kStdin, true);
      b.os.SetType(kStdin, platform::StreamType::kCharacterDevice);
    } else {
      b.os.SetType(kStdin, platform::StreamType::kPipe);
    }
    b.os.FailSeek(ESPIPE);
    b.os.QueueRead(kStdin, "12\n34\n");
    std::int32_t value = 0;
    EXPECT_EQ(b.ReadInteger(&value), 0);
    EXPECT_EQ(ExitOf([&] { b.frame().StopProgram(); }), Status(0));
    EXPECT_TRUE(b.os.seeks.empty());
    EXPECT_EQ(b.err(), "");
  }
}

// No memory for a link: report 41, whose text has no unit or file.
TEST_F(FrameTest, NoRoomForALinkIsReport41) {
  for (int number = 10; number < 10 + ChannelTable::kMaxLinks; ++number) {
    frame().OpenChannel(number, "file" + std::to_string(number));
  }
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(9, "PRN"); }), Status(kStatus41));
  EXPECT_EQ(err(), "quavex: severe (41): insufficient virtual memory\r\n");
  // The closing at the end closed the sixteen channels that were connected.
  EXPECT_EQ(os.closed.size(), static_cast<std::size_t>(ChannelTable::kMaxLinks));
}

// --- A process started without some of its standard streams ---
// The frame takes the standard streams when it is made: each test closes one
// before the frame's first use.

// Without a standard error stream the reports are lost, quietly: nothing is
// written anywhere else in their place.
TEST_F(ClosedStandardStreamTest, NoStandardErrorLosesTheReports) {
  os.CloseStandardStream(platform::StandardStream::kError);
  os.FailOpens({kFileNotFoundError});
  EXPECT_EQ(ExitOf([&] { frame().OpenChannel(9, "PRN"); }), Status(kStatus29));
  EXPECT_TRUE(os.log.empty());
}

TEST_F(ClosedStandardStreamTest, NoStandardErrorWithQuav0ReportsToTheFile) {
  os.CloseStandardStream(platform::StandardStream::kError);
  os.SetEnv("QUAV0", "errors.log");
  frame().PlainReport(kProgramAborting, kControlC);
  EXPECT_EQ(os.written(kFirstOpened),
            "quavex: error (200): program aborting due to control-C event\r\n");
}

// Without a standard output the console is opened by its name for a table
// on the screen, and closed after it; the screen channel's writes fail.
TEST_F(ClosedStandardStreamTest, NoStandardOutputOpensTheConsoleByName) {
  os.CloseStandardStream(platform::StandardStream::kOutput);
  frame().OpenChannel(0, "con");
  Write(0, kAsaLine);
  frame().CloseChannel(0);
  EXPECT_EQ(os.opened, std::vector<std::string>{"CON"});
  EXPECT_EQ(os.written(kFirstOpened), "TABLE\r\n");
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
  EXPECT_EQ(ExitOf([&] { Say(6, {"x"}); }), Status(kStatus38));
  EXPECT_EQ(err(),
            ErrorLine(EBADF) + "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n");
}

TEST_F(ClosedStandardStreamTest, NoStandardInputIsAReadError) {
  os.CloseStandardStream(platform::StandardStream::kInput);
  std::int32_t value = 0;
  records::Failure failure = frame().AnswerRead(kAnswerInteger, &value);
  EXPECT_EQ(failure.number, 39);
  EXPECT_EQ(failure.os_error, EBADF);
}

// --- QUAV5 and QUAV6 (ConnectDefault step 1) ---
// (A QUAV6 file refused for writing: see
// ReadOnlyRetrySucceedsThenFirstWriteIsReport47.)

TEST_F(Quav5And6Test, ScreenWritesGoToTheFile) {
  os.SetEnv("QUAV6", "  out.txt ");
  Say(6, {"abc"});
  Write(6, kScreenPrompt);
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/out.txt"});
  ASSERT_EQ(os.open_modes.size(), 1u);
  EXPECT_EQ(os.open_modes[0], platform::OpenMode::kReadWriteCreate);  // status unknown
  EXPECT_EQ(os.written(kFirstOpened), " abc\r\n T=");
  EXPECT_EQ(out(), "");
  // Its name in a report is the full path.
  os.FailWrites(kFirstOpened, ENOSPC);
  EXPECT_EQ(ExitOf([&] { Say(6, {"d"}); }), Status(kStatus38));
  EXPECT_EQ(err(),
            "quavex: No space left on device\r\n"
            "quavex: severe (38): error during write, unit 6, file /cwd/out.txt\r\n");
  // The closing at the end closes the file.
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

TEST_F(Quav5And6Test, DeviceNameIsNotMadeAPath) {
  os.SetEnv("QUAV6", "CON");
  Say(6, {"abc"});
  EXPECT_TRUE(os.opened.empty());
  EXPECT_EQ(out(), " abc\r\n");
}

TEST_F(Quav5And6Test, AnswersAreReadFromTheFile) {
  os.SetEnv("QUAV5", "answers.txt");
  os.QueueRead(kFirstOpened, "42\n");
  std::int32_t value = 0;
  EXPECT_EQ(ReadInteger(&value), 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(os.opened, std::vector<std::string>{"/cwd/answers.txt"});
  ASSERT_EQ(os.open_modes.size(), 1u);
  EXPECT_EQ(os.open_modes[0], platform::OpenMode::kReadOnly);  // status old
  EXPECT_FALSE(frame().KeyboardIsTerminal());
  // The closing at the end closes the file.
  EXPECT_EQ(ExitOf([&] { frame().StopProgram(); }), Status(0));
  EXPECT_EQ(os.closed, std::vector<Handle>{kFirstOpened});
}

struct UnopenableCase {
  const char* variable;
  const char* file;
  int error;
  Step statement;  // the first use of the channel
  std::uint32_t status;
  std::string err;
  platform::OpenMode mode;
};

// The file that QUAV5 or QUAV6 names cannot be opened: the report names the
// channel and the file's full path. The keyboard's file is opened as it is
// (status old), the screen's created if need be (status unknown).
TEST_F(Quav5And6Test, FileThatCannotBeOpenedIsAReportNamingTheFullPath) {
  const UnopenableCase cases[] = {
      {.variable = "QUAV6",
       .file = "out.txt",
       .error = EISDIR,
       .statement = [](Bench& b) { b.Say(6, {"abc"}); },
       .status = kStatus30,
       .err =
           ErrorLine(EISDIR) + "quavex: severe (30): open failure, unit 6, file /cwd/out.txt\r\n",
       .mode = platform::OpenMode::kReadWriteCreate},  // status unknown
      {.variable = "QUAV5",
       .file = "missing.txt",
       .error = kFileNotFoundError,
       .statement =
           [](Bench& b) {
             std::int32_t value = 0;
             b.ReadInteger(&value);
           },
       .status = kStatus29,
       .err = "quavex: No such file or directory\r\n"
              "quavex: severe (29): file not found, unit 5, file /cwd/missing.txt\r\n",
       .mode = platform::OpenMode::kReadOnly},  // status old: never created
  };
  for (const UnopenableCase& c : cases) {
    SCOPED_TRACE(c.variable);
    Bench b;
    b.os.SetEnv(c.variable, c.file);
    b.os.FailOpens({c.error});
    EXPECT_EQ(ExitOf([&] { c.statement(b); }), Status(c.status));
    EXPECT_EQ(b.err(), c.err);
    ASSERT_EQ(b.os.open_modes.size(), 1u);
    EXPECT_EQ(b.os.open_modes[0], c.mode);
  }
}

// A blank QUAV5 or QUAV6 names no file: its open fails as "not found".
TEST_F(Quav5And6Test, BlankNameIsNotFound) {
  const std::pair<const char*, Step> cases[] = {
      {"QUAV5",
       [](Bench& b) {
         std::int32_t value = 0;
         b.ReadInteger(&value);
       }},
      {"QUAV6", [](Bench& b) { b.Say(6, {"abc"}); }},
  };
  for (const auto& [variable, statement] : cases) {
    SCOPED_TRACE(variable);
    Bench b;
    b.os.SetEnv(variable, "  ");
    EXPECT_EQ(ExitOf([&] { statement(b); }), Status(kStatus29));
    EXPECT_EQ(b.os.opened, std::vector<std::string>{""});
    EXPECT_EQ(b.err(), ErrorLine(kFileNotFoundError) +
                           "quavex: severe (29): file not found, unit " +
                           std::string(variable).substr(4) + ", file \r\n");
  }
}

// --- One writer per file ---

using OneWriterTest = FrameTest;
constexpr platform::FileId kSharedFile{1, 77};

struct OneWriterCase {
  const char* what;
  Step set_up;  // the standard streams and settings that reach one file
  std::string report;
};

// Before anything of the run is written, the files that the standard
// streams and the settings reach are held to the rule of one writer per
// file; a pair that breaks it ends the run with report 30 for the later
// user, and nothing is opened, emptied or written but the report.
TEST_F(OneWriterTest, APairThatBreaksTheRuleEndsTheRunBeforeItsFirstByte) {
  using platform::StandardStream;
  auto standard = [](StandardStream stream, bool appends, const char* variable) {
    return [=](Bench& b) {
      b.os.SetStandardFile(stream, kSharedFile, appends);
      b.os.SetEnv(variable, "f.txt");
      b.os.SetFile(variable == std::string("QUA_PRINTER") ? "f.txt" : "/cwd/f.txt", kSharedFile);
    };
  };
  auto settings = [](std::vector<std::pair<const char*, const char*>> values) {
    return [=](Bench& b) {
      for (const auto& [variable, value] : values) b.os.SetEnv(variable, value);
      b.os.SetFile("/cwd/f.txt", kSharedFile);
      b.os.SetFile("f.txt", kSharedFile);
    };
  };
  const std::string screen_file = "open failure, unit 6, file /cwd/f.txt";
  const std::string keyboard_file = "open failure, unit 5, file /cwd/f.txt";
  const std::string printer = "open failure, unit 9, file PRN";
  const OneWriterCase cases[] = {
      {"QUAV6 names the answers on standard input",
       standard(StandardStream::kInput, false, "QUAV6"), screen_file},
      {"QUAV5 names standard output, appended to", standard(StandardStream::kOutput, true, "QUAV5"),
       keyboard_file},
      {"the printer file is standard output",
       standard(StandardStream::kOutput, false, "QUA_PRINTER"), printer},
      {"the printer file is standard error", standard(StandardStream::kError, false, "QUA_PRINTER"),
       printer},
      {"QUAV5 names the screen's file", settings({{"QUAV6", "f.txt"}, {"QUAV5", "f.txt"}}),
       keyboard_file},
      {"the printer file is the screen's",
       settings({{"QUAV6", "f.txt"}, {"QUA_PRINTER", " f.txt "}}), printer},
      {"a new file for the screen and the printer",
       settings({{"QUAV6", "new.txt"}, {"QUA_PRINTER", "new.txt"}}), printer},
      {"the report file is the screen's", settings({{"QUAV6", "f.txt"}, {"QUAV0", "f.txt"}}),
       "open failure, unit 0, file /cwd/f.txt"},
  };
  for (const OneWriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    c.set_up(b);
    EXPECT_EQ(ExitOf([&] { b.frame().CheckFilesInUse(); }), Status(kStatus30));
    EXPECT_EQ(b.err(), ErrorLine(platform::ErrorNumbers().in_use) +
                           "quavex: severe (30): " + c.report + "\r\n");
    EXPECT_EQ(b.os.opened, std::vector<std::string>{});
    EXPECT_EQ(b.out(), "");
  }
}

// A FIFO is appended to by every writer: the screen and the printer may
// share one, and a run whose files keep to the rule goes on.
TEST_F(OneWriterTest, WritersOfOneFifoShare) {
  os.SetFile("/cwd/fifo", kSharedFile, /*fifo=*/true);
  os.SetFile("fifo", kSharedFile, /*fifo=*/true);
  os.SetEnv("QUAV6", "fifo");
  os.SetEnv("QUA_PRINTER", "fifo");
  frame().CheckFilesInUse();
  Say(6, {"abc"});
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().CloseChannel(9);
  EXPECT_EQ(err(), "");
}

// Writers that all append share a file (standard output opened with ">>"
// and the printer file); the screen's file, no one else's, is emptied once
// the open is allowed, and the printer file never.
TEST_F(OneWriterTest, AppendersShareAndTheScreensFileIsEmptied) {
  os.SetStandardFile(platform::StandardStream::kOutput, kSharedFile, true);
  os.SetFile("PRN", kSharedFile);
  os.SetEnv("QUAV6", "f.txt");
  frame().OpenChannel(9, "PRN");
  Write(9, kAsaLine);
  frame().CloseChannel(9);
  EXPECT_EQ(printer(), "TABLE\r\n");
  Say(6, {"abc"});
  EXPECT_EQ(os.emptied, std::vector<Handle>{OpenedHandle(1)});
  EXPECT_EQ(os.written(OpenedHandle(1)), " abc\r\n");
}

}  // namespace
}  // namespace runtime
