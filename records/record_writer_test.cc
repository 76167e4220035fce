// Record output and carriage control: the bytes each record sends
// under list and ASA carriage control, the owed LF of the device's line state,
// one write per record, failed writes and the record buffer. Free-form writes
// make the records where a test needs some.
#include "records/record_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "records/free_form_write.h"
#include "tests/fake_os.h"
#include "tests/test_support.h"

namespace records {
namespace {

using testing_support::FakeOs;
using testing_support::Rep;
using testing_support::Strings;

constexpr platform::Handle kConsole = testing_support::kStdout;
constexpr platform::Handle kPrinter = testing_support::kFirstOpened;
constexpr platform::Handle kFallback = testing_support::OpenedHandle(1);
constexpr int kBrokenPipe = 32;
constexpr int kNoSpace = 28;

const char* Name(LineState state) {
  switch (state) {
    case LineState::Fresh: return "Fresh";
    case LineState::AfterReturn: return "AfterReturn";
    case LineState::AfterPageEject: return "AfterPageEject";
    case LineState::AfterPrompt: return "AfterPrompt";
  }
  return "?";
}

// Puts `bytes` at the record's position.
void Put(RecordBuffer& buffer, std::string_view bytes) {
  char* out = buffer.Take(bytes.size());
  ASSERT_NE(out, nullptr);
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
}

Failure WriteRecord(RecordWriter& writer, std::string_view bytes, bool no_advance = false) {
  writer.BeginRecord();
  Put(writer.buffer(), bytes);
  if (no_advance) writer.buffer().MarkNoAdvance();
  return writer.EndRecord();
}

// The console with its one line state, a list channel (6) and an ASA channel
// (0) on it, each with its own record buffer; and a printer channel (9) with
// a line state of its own.
class RecordWriterTest : public ::testing::Test {
 protected:
  FakeOs os;
  DeviceLine console_line;
  DeviceLine printer_line;
  RecordBuffer screen_buffer;
  RecordBuffer console_report_buffer;
  RecordBuffer printer_buffer;
  RecordWriter screen{os, kConsole, CarriageControl::kList, console_line, screen_buffer};
  RecordWriter console_report{os, kConsole, CarriageControl::kAsa, console_line,
                              console_report_buffer};
  RecordWriter printer{os, kPrinter, CarriageControl::kAsa, printer_line, printer_buffer};

  Failure FreeForm(std::initializer_list<std::string_view> items) {
    std::vector<std::string_view> list(items);
    return FreeFormWrite(screen, list);
  }
};

// ---------------------------------------------------------------------------
// List carriage control

TEST_F(RecordWriterTest, ScreenEraseIsOneWriteOfSevenBytes) {
  EXPECT_FALSE(FreeForm({"\x1b", "[2J"}));
  EXPECT_EQ(os.writes(kConsole), Strings({" \x1b[2J\r\n"}));
  EXPECT_EQ(os.written(kConsole).size(), 7u);
  EXPECT_EQ(console_line.state.load(), LineState::Fresh);
}

TEST_F(RecordWriterTest, PromptThenReadThenFreeFormWrite) {
  // A prompt: a no-advance record on a list channel sends its bytes only.
  EXPECT_FALSE(WriteRecord(screen, " TMIN.(deg C):", /*no_advance=*/true));
  EXPECT_EQ(os.writes(kConsole), Strings({" TMIN.(deg C):"}));
  EXPECT_EQ(console_line.state.load(), LineState::Fresh);
  // The read writes nothing.
  EXPECT_FALSE(SettleBeforeRead(os, console_line));
  EXPECT_EQ(os.writes(kConsole).size(), 1u);
  EXPECT_EQ(console_line.state.load(), LineState::Fresh);
  // The next free-form write begins at once with its blank.
  EXPECT_FALSE(FreeForm({"ok"}));
  EXPECT_EQ(os.writes(kConsole), Strings({" TMIN.(deg C):", " ok\r\n"}));
}

TEST_F(RecordWriterTest, NoAdvanceMarkLastsForOneRecord) {
  EXPECT_FALSE(WriteRecord(screen, "A", true));
  EXPECT_FALSE(WriteRecord(screen, "B"));
  EXPECT_EQ(os.writes(kConsole), Strings({"A", "B\r\n"}));
}

TEST_F(RecordWriterTest, ListRecordAfterOwedAsaLineSendsLfFirstInTheSameWrite) {
  EXPECT_FALSE(WriteRecord(console_report, " row"));
  EXPECT_EQ(console_line.state.load(), LineState::AfterReturn);
  EXPECT_FALSE(FreeForm({"text"}));
  EXPECT_EQ(os.writes(kConsole), Strings({"row\r", "\n text\r\n"}));
  EXPECT_EQ(console_line.state.load(), LineState::Fresh);
  // Nothing owed any more.
  EXPECT_FALSE(FreeForm({}));
  EXPECT_EQ(os.writes(kConsole).back(), "\r\n");
}

TEST_F(RecordWriterTest, ListNoAdvanceRecordAfterOwedLine) {
  for (LineState owed : {LineState::AfterReturn, LineState::AfterPrompt}) {
    FakeOs fresh_os;
    DeviceLine line;
    RecordBuffer buffer;
    RecordWriter writer(fresh_os, kConsole, CarriageControl::kList, line, buffer);
    line.state = owed;
    EXPECT_FALSE(WriteRecord(writer, "P:", true));
    EXPECT_EQ(fresh_os.writes(kConsole), Strings({"\nP:"})) << Name(owed);
    EXPECT_EQ(line.state.load(), LineState::Fresh);
  }
}

TEST_F(RecordWriterTest, ListRecordKeepsItsFirstByte) {
  EXPECT_FALSE(WriteRecord(screen, "1page"));
  EXPECT_FALSE(WriteRecord(screen, "+x"));
  EXPECT_FALSE(WriteRecord(screen, ""));
  EXPECT_EQ(os.writes(kConsole), Strings({"1page\r\n", "+x\r\n", "\r\n"}));
}

// ---------------------------------------------------------------------------
// ASA carriage control

struct AsaCase {
  LineState before;
  std::string record;
  bool no_advance;
  std::string sent;
  LineState after;
};

TEST(AsaRecordTest, Table) {
  using S = LineState;
  const std::string nul(1, '\0');
  const AsaCase cases[] = {
      // blank: [LF if owed] T CR
      {S::Fresh, " T", false, "T\r", S::AfterReturn},
      {S::AfterReturn, " T", false, "\nT\r", S::AfterReturn},
      {S::AfterPrompt, " T", false, "\nT\r", S::AfterReturn},
      {S::Fresh, " ", false, "\r", S::AfterReturn},
      // empty: like a single blank
      {S::Fresh, "", false, "\r", S::AfterReturn},
      {S::AfterReturn, "", false, "\n\r", S::AfterReturn},
      {S::AfterPrompt, "", false, "\n\r", S::AfterReturn},
      // other bytes, a Shift-JIS lead byte among them: like a blank
      {S::Fresh, "AXY", false, "XY\r", S::AfterReturn},
      {S::AfterReturn, "AXY", false, "\nXY\r", S::AfterReturn},
      {S::AfterReturn, "\x82\xA0Z", false, "\n\xA0Z\r", S::AfterReturn},
      {S::AfterReturn, "\x1bQ", false, "\nQ\r", S::AfterReturn},
      // "0": [LF if owed] LF T CR
      {S::Fresh, "0T", false, "\nT\r", S::AfterReturn},
      {S::AfterReturn, "0T", false, "\n\nT\r", S::AfterReturn},
      {S::AfterPrompt, "0", false, "\n\n\r", S::AfterReturn},
      // "1": FF T CR, an owed LF dropped
      {S::Fresh, "1", false, "\f\r", S::AfterPageEject},
      {S::AfterReturn, "1", false, "\f\r", S::AfterPageEject},
      {S::AfterPrompt, "1T", false, "\fT\r", S::AfterReturn},
      // "+": T CR, an owed LF dropped
      {S::Fresh, "+T", false, "T\r", S::AfterReturn},
      {S::AfterReturn, "+T", false, "T\r", S::AfterReturn},
      {S::AfterPrompt, "+", false, "\r", S::AfterReturn},
      // "$": [LF if owed] T, the line left open
      {S::Fresh, "$T", false, "T", S::AfterPrompt},
      {S::AfterReturn, "$T", false, "\nT", S::AfterPrompt},
      {S::AfterPrompt, "$T", false, "\nT", S::AfterPrompt},
      // NUL: T, an owed LF dropped, the line left open
      {S::Fresh, nul + "T", false, "T", S::AfterPrompt},
      {S::AfterReturn, nul + "T", false, "T", S::AfterPrompt},
      // The no-advance mark: a blank becomes "$", "+" becomes NUL.
      {S::Fresh, " Q:", true, "Q:", S::AfterPrompt},
      {S::AfterReturn, " Q:", true, "\nQ:", S::AfterPrompt},
      {S::AfterReturn, "", true, "\n", S::AfterPrompt},
      {S::AfterReturn, "+Q", true, "Q", S::AfterPrompt},
      {S::Fresh, "+Q", true, "Q", S::AfterPrompt},
      // ... and leaves every other control byte as it is.
      {S::AfterReturn, "0Q", true, "\n\nQ\r", S::AfterReturn},
      {S::AfterReturn, "1Q", true, "\fQ\r", S::AfterReturn},
      {S::AfterReturn, "AQ", true, "\nQ\r", S::AfterReturn},
      {S::AfterReturn, "$Q", true, "\nQ", S::AfterPrompt},
      {S::AfterReturn, nul + "Q", true, "Q", S::AfterPrompt},
  };
  for (const AsaCase& c : cases) {
    FakeOs os;
    DeviceLine line;
    line.state = c.before;
    RecordBuffer buffer;
    RecordWriter writer(os, kPrinter, CarriageControl::kAsa, line, buffer);
    std::string label =
        "record \"" + c.record + "\" after " + Name(c.before) + (c.no_advance ? " with $" : "");
    EXPECT_FALSE(WriteRecord(writer, c.record, c.no_advance)) << label;
    ASSERT_EQ(os.writes(kPrinter).size(), 1u) << label;
    EXPECT_EQ(os.writes(kPrinter)[0], c.sent) << label;
    EXPECT_EQ(line.state.load(), c.after) << label;
    EXPECT_EQ(line.settle_handle.load(), kPrinter) << label;
  }
}

TEST(AsaRecordTest, EmptyNoAdvanceRecordOnAFreshLineSendsNoEmptyWrite) {
  // Nothing to send: no write call at all (a zero-byte write is not made).
  FakeOs os;
  DeviceLine line;
  RecordBuffer buffer;
  RecordWriter writer(os, kPrinter, CarriageControl::kAsa, line, buffer);
  EXPECT_FALSE(WriteRecord(writer, "", true));
  EXPECT_TRUE(os.writes(kPrinter).empty());
  EXPECT_EQ(line.state.load(), LineState::AfterPrompt);
  // Still owed: the next record pays it.
  EXPECT_FALSE(WriteRecord(writer, " x"));
  EXPECT_EQ(os.writes(kPrinter), Strings({"\nx\r"}));
}

TEST(ListRecordTest, EmptyNoAdvanceRecordSendsNoEmptyWrite) {
  FakeOs os;
  DeviceLine line;
  RecordBuffer buffer;
  RecordWriter writer(os, kConsole, CarriageControl::kList, line, buffer);
  EXPECT_FALSE(WriteRecord(writer, "", true));
  EXPECT_TRUE(os.writes(kConsole).empty());
  EXPECT_EQ(line.state.load(), LineState::Fresh);
}

TEST_F(RecordWriterTest, PrinterTableSequence) {
  // A fresh printer: the first record has no LF before it, every later one has.
  EXPECT_FALSE(WriteRecord(printer, " header"));
  EXPECT_FALSE(WriteRecord(printer, ""));
  EXPECT_FALSE(WriteRecord(printer, " row 1"));
  EXPECT_FALSE(WriteRecord(printer, "1"));
  EXPECT_FALSE(WriteRecord(printer, " header"));
  EXPECT_EQ(os.writes(kPrinter), Strings({"header\r", "\n\r", "\nrow 1\r", "\f\r", "\nheader\r"}));
  EXPECT_TRUE(os.writes(kConsole).empty());
  // The close pays the owed LF once.
  EXPECT_FALSE(SettleOwedLine(os, printer_line, kPrinter));
  EXPECT_FALSE(SettleOwedLine(os, printer_line, kPrinter));
  EXPECT_EQ(os.written(kPrinter), "header\r\n\r\nrow 1\r\f\r\nheader\r\n");
  EXPECT_EQ(printer_line.state.load(), LineState::Fresh);
}

TEST_F(RecordWriterTest, CloseAfterPageEjectSendsOneLf) {
  EXPECT_FALSE(WriteRecord(printer, " last row"));
  EXPECT_FALSE(WriteRecord(printer, "1"));
  EXPECT_FALSE(SettleOwedLine(os, printer_line, kPrinter));
  EXPECT_EQ(os.writes(kPrinter), Strings({"last row\r", "\f\r", "\n"}));
  // A second close sends nothing.
  EXPECT_FALSE(SettleOwedLine(os, printer_line, kPrinter));
  EXPECT_EQ(os.writes(kPrinter).size(), 3u);
}

TEST_F(RecordWriterTest, CloseWithNothingOwedSendsNothing) {
  EXPECT_FALSE(SettleOwedLine(os, printer_line, kPrinter));
  EXPECT_TRUE(os.writes(kPrinter).empty());
}

TEST_F(RecordWriterTest, CloseAfterOpenAsaLineSendsOneLf) {
  EXPECT_FALSE(WriteRecord(printer, "$open"));
  EXPECT_EQ(printer_line.state.load(), LineState::AfterPrompt);
  EXPECT_FALSE(SettleOwedLine(os, printer_line, kPrinter));
  EXPECT_EQ(os.writes(kPrinter), Strings({"open", "\n"}));
  EXPECT_EQ(printer_line.state.load(), LineState::Fresh);
}

TEST_F(RecordWriterTest, SettleUsesTheHandleOfTheLastAsaRecord) {
  // Settled through the ASA channel's stream, not the fallback.
  EXPECT_FALSE(WriteRecord(console_report, " x"));
  EXPECT_FALSE(SettleOwedLine(os, console_line, kFallback));
  EXPECT_EQ(os.written(kConsole), "x\r\n");
  EXPECT_TRUE(os.writes(kFallback).empty());
}

TEST_F(RecordWriterTest, SettleFallsBackWhenNoAsaRecordSetAHandle) {
  console_line.state = LineState::AfterReturn;
  EXPECT_FALSE(SettleOwedLine(os, console_line, kFallback));
  EXPECT_EQ(os.writes(kFallback), Strings({"\n"}));
  EXPECT_EQ(console_line.state.load(), LineState::Fresh);
}

TEST_F(RecordWriterTest, SettleFailureIsError38AndKeepsTheDebt) {
  EXPECT_FALSE(WriteRecord(printer, " x"));
  os.FailWrites(kPrinter, kNoSpace, /*sticky=*/false);
  Failure failure = SettleOwedLine(os, printer_line, kPrinter);
  EXPECT_EQ(failure.number, kErrorDuringWrite);
  EXPECT_EQ(failure.os_error, kNoSpace);
  EXPECT_EQ(printer_line.state.load(), LineState::AfterReturn);
}

TEST_F(RecordWriterTest, ConsoleTableThenCloseThenDialogue) {
  // Channel 0 on the console shares the line state with channel 6.
  EXPECT_FALSE(FreeForm({"title"}));
  EXPECT_FALSE(WriteRecord(console_report, " header"));
  EXPECT_FALSE(WriteRecord(console_report, " row"));
  EXPECT_FALSE(WriteRecord(console_report, "1"));
  EXPECT_FALSE(SettleOwedLine(os, console_line, kConsole));
  EXPECT_FALSE(FreeForm({"menu"}));
  EXPECT_EQ(os.writes(kConsole),
            Strings({" title\r\n", "header\r", "\nrow\r", "\f\r", "\n", " menu\r\n"}));
}

// ---------------------------------------------------------------------------
// Before a keyboard read

TEST(SettleBeforeReadTest, Table) {
  struct Case {
    LineState before;
    const char* sent;
  };
  const Case cases[] = {
      {LineState::Fresh, ""},
      {LineState::AfterReturn, "\n"},
      {LineState::AfterPrompt, ""},
  };
  for (const Case& c : cases) {
    FakeOs os;
    DeviceLine line;
    line.state = c.before;
    line.settle_handle = kConsole;
    EXPECT_FALSE(SettleBeforeRead(os, line)) << Name(c.before);
    EXPECT_EQ(os.written(kConsole), c.sent) << Name(c.before);
    EXPECT_LE(os.writes(kConsole).size(), 1u);
    EXPECT_EQ(line.state.load(), LineState::Fresh) << Name(c.before);
    // A second read finds Fresh and writes nothing.
    EXPECT_FALSE(SettleBeforeRead(os, line));
    EXPECT_EQ(os.written(kConsole), c.sent) << Name(c.before);
  }
}

TEST(SettleBeforeReadTest, AfterAsaRecordOnTheConsole) {
  FakeOs os;
  DeviceLine line;
  RecordBuffer buffer;
  RecordWriter writer(os, kConsole, CarriageControl::kAsa, line, buffer);
  EXPECT_FALSE(WriteRecord(writer, " row"));
  EXPECT_FALSE(SettleBeforeRead(os, line));
  EXPECT_EQ(os.writes(kConsole), Strings({"row\r", "\n"}));
  EXPECT_FALSE(WriteRecord(writer, " Q:", true));
  EXPECT_FALSE(SettleBeforeRead(os, line));
  EXPECT_EQ(os.writes(kConsole), Strings({"row\r", "\n", "Q:"}));
  EXPECT_EQ(line.state.load(), LineState::Fresh);
}

TEST(SettleBeforeReadTest, FailedLfIsError38) {
  FakeOs os;
  DeviceLine line;
  line.state = LineState::AfterReturn;
  line.settle_handle = kConsole;
  os.FailWrites(kConsole, kBrokenPipe);
  Failure failure = SettleBeforeRead(os, line);
  EXPECT_EQ(failure.number, kErrorDuringWrite);
  EXPECT_EQ(failure.os_error, kBrokenPipe);
}

// ---------------------------------------------------------------------------
// Failed writes

TEST_F(RecordWriterTest, FailedListWriteIsError38AndLeavesTheLineState) {
  for (LineState before : {LineState::Fresh, LineState::AfterReturn, LineState::AfterPrompt}) {
    FakeOs fresh_os;
    DeviceLine line;
    line.state = before;
    line.settle_handle = kConsole;
    RecordBuffer buffer;
    RecordWriter writer(fresh_os, kConsole, CarriageControl::kList, line, buffer);
    fresh_os.FailWrites(kConsole, kBrokenPipe, /*sticky=*/false);
    std::vector<std::string_view> items = {"abc"};
    Failure failure = FreeFormWrite(writer, items);
    EXPECT_EQ(failure.number, kErrorDuringWrite) << Name(before);
    EXPECT_EQ(failure.os_error, kBrokenPipe) << Name(before);
    EXPECT_EQ(line.state.load(), before);
    EXPECT_TRUE(fresh_os.writes(kConsole).empty());
    // The next record is written whole; nothing of the failed one is re-sent.
    std::vector<std::string_view> next = {"d"};
    EXPECT_FALSE(FreeFormWrite(writer, next));
    std::string expected = std::string(Owed(before) ? "\n" : "") + " d\r\n";
    EXPECT_EQ(fresh_os.writes(kConsole), Strings({expected.c_str()})) << Name(before);
  }
}

TEST_F(RecordWriterTest, FailedAsaWriteIsError38AndLeavesTheLineState) {
  for (LineState before : {LineState::Fresh, LineState::AfterReturn, LineState::AfterPrompt}) {
    for (const char* record : {" row", "0row", "1", "+row", "$row", ""}) {
      FakeOs fresh_os;
      DeviceLine line;
      line.state = before;
      RecordBuffer buffer;
      RecordWriter writer(fresh_os, kPrinter, CarriageControl::kAsa, line, buffer);
      fresh_os.FailWrites(kPrinter, kNoSpace, /*sticky=*/false);
      Failure failure = WriteRecord(writer, record);
      EXPECT_EQ(failure.number, kErrorDuringWrite) << record << " " << Name(before);
      EXPECT_EQ(failure.os_error, kNoSpace);
      EXPECT_EQ(line.state.load(), before) << record << " " << Name(before);
      EXPECT_EQ(line.settle_handle.load(), platform::kNoHandle);
      EXPECT_TRUE(fresh_os.writes(kPrinter).empty());
      // The next record: as if the failed one had not been; the buffer holds
      // blanks again behind the new record.
      EXPECT_FALSE(WriteRecord(writer, " z"));
      std::string expected = std::string(Owed(before) ? "\n" : "") + "z\r";
      EXPECT_EQ(fresh_os.writes(kPrinter), Strings({expected.c_str()}))
          << record << " " << Name(before);
    }
  }
}

// ---------------------------------------------------------------------------
// The record buffer

TEST(RecordBufferTest, StartsBlankAndEmpty) {
  RecordBuffer buffer;
  EXPECT_EQ(buffer.length(), 0u);
  EXPECT_EQ(buffer.record(), "");
  EXPECT_FALSE(buffer.no_advance());
}

TEST(RecordBufferTest, SkipDoesNotLengthen) {
  RecordBuffer buffer;
  buffer.Begin();
  Put(buffer, "A");
  buffer.Skip(5);
  EXPECT_EQ(buffer.record(), "A");
  Put(buffer, "B");
  EXPECT_EQ(buffer.record(), "A     B");
  buffer.Skip(1000);
  EXPECT_EQ(buffer.length(), 7u);
}

TEST(RecordBufferTest, BeginClearsTheMarkAndTheBytes) {
  RecordBuffer buffer;
  buffer.Begin();
  Put(buffer, "abcdef");
  buffer.MarkNoAdvance();
  buffer.Begin();
  EXPECT_FALSE(buffer.no_advance());
  EXPECT_EQ(buffer.length(), 0u);
  buffer.Skip(6);
  Put(buffer, "g");
  EXPECT_EQ(buffer.record(), "      g");
}

// Records of exactly and just over the first room (133) and the first growth
// (133 + 512 = 645), built from a long literal or a big skip and then a
// field-sized piece; each written whole in one write.
TEST(RecordBufferTest, GrowsPast133And645) {
  for (std::size_t length : {132u, 133u, 134u, 200u, 644u, 645u, 646u, 1157u, 1158u, 5000u}) {
    for (bool skip : {false, true}) {
      FakeOs os;
      DeviceLine line;
      RecordBuffer buffer;
      RecordWriter writer(os, kConsole, CarriageControl::kList, line, buffer);
      writer.BeginRecord();
      std::string expected;
      if (skip) {
        buffer.Skip(length - 4);
        expected = Rep(' ', length - 4);
      } else {
        Put(buffer, Rep('L', length - 4));
        expected = Rep('L', length - 4);
      }
      Put(buffer, "1234");
      expected += "1234";
      EXPECT_FALSE(writer.EndRecord());
      ASSERT_EQ(os.writes(kConsole).size(), 1u) << length;
      EXPECT_EQ(os.writes(kConsole)[0], expected + "\r\n") << length << " skip " << skip;

      // A short record behind it: no old byte leaks into it.
      writer.BeginRecord();
      buffer.Skip(length + 3);
      Put(buffer, "E");
      EXPECT_FALSE(writer.EndRecord());
      EXPECT_EQ(os.writes(kConsole)[1], Rep(' ', length + 3) + "E\r\n") << length;
    }
  }
}

TEST(RecordBufferTest, GrowthOnAnAsaChannel) {
  for (std::size_t length : {133u, 134u, 645u, 646u}) {
    FakeOs os;
    DeviceLine line;
    line.state = LineState::AfterReturn;
    RecordBuffer buffer;
    RecordWriter writer(os, kPrinter, CarriageControl::kAsa, line, buffer);
    writer.BeginRecord();
    Put(buffer, "0" + Rep('x', length - 1));
    EXPECT_FALSE(writer.EndRecord());
    EXPECT_EQ(os.writes(kPrinter), Strings({("\n\n" + Rep('x', length - 1) + "\r").c_str()}))
        << length;
  }
}

// The blank invariant across records: each short record after a longer one,
// on both carriage controls, after every kind of ASA control byte (whose line
// motion is built in the bytes around the record), with and without $ on
// either record (a stale byte in the control place would turn a marked
// record's blank control into something else).
TEST(RecordBufferTest, NoOldByteLeaksIntoALaterRecord) {
  const std::string nul(1, '\0');
  const std::vector<std::string> firsts = {" " + Rep('w', 300), "0ab", "1", "1x", "+ab", "$ab",
                                           nul + "ab",          "",    " ", "0"};
  for (CarriageControl carriage : {CarriageControl::kList, CarriageControl::kAsa}) {
    for (const std::string& first : firsts) {
      for (LineState before : {LineState::Fresh, LineState::AfterReturn}) {
        for (bool mark : {false, true}) {
          for (bool second_mark : {false, true}) {
            FakeOs os;
            DeviceLine line;
            RecordBuffer buffer;
            RecordWriter writer(os, kPrinter, carriage, line, buffer);
            line.state = before;
            EXPECT_FALSE(WriteRecord(writer, first, mark));
            // Second record: positions 0..first.size()+3 skipped, then "E".
            line.state = LineState::Fresh;
            writer.BeginRecord();
            buffer.Skip(first.size() + 3);
            Put(buffer, "E");
            if (second_mark) buffer.MarkNoAdvance();
            EXPECT_FALSE(writer.EndRecord());
            std::string body = Rep(' ', first.size() + 3) + "E";
            std::string expected = carriage == CarriageControl::kList
                                       ? body + (second_mark ? "" : "\r\n")
                                       : body.substr(1) + (second_mark ? "" : "\r");
            ASSERT_FALSE(os.writes(kPrinter).empty());
            EXPECT_EQ(os.writes(kPrinter).back(), expected)
                << (carriage == CarriageControl::kList ? "list " : "ASA ") << "after \"" << first
                << "\"" << (mark ? " with $" : "") << " from " << Name(before)
                << (second_mark ? ", second with $" : "");
            EXPECT_EQ(line.state.load(),
                      carriage == CarriageControl::kList
                          ? LineState::Fresh
                          : (second_mark ? LineState::AfterPrompt : LineState::AfterReturn));
          }
        }
      }
    }
  }
}

TEST(RecordBufferTest, TakeZeroBytesAtTheEnd) {
  RecordBuffer buffer;
  buffer.Begin();
  char* out = buffer.Take(0);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(buffer.length(), 0u);
}

TEST(RecordBufferTest, ImpossibleGrowthIsRefused) {
  RecordBuffer buffer;
  buffer.Begin();
  Put(buffer, "ab");
  // Positions past the end of memory: Take must refuse, not wrap around.
  buffer.Skip(static_cast<std::size_t>(-1) - 10);
  EXPECT_EQ(buffer.Take(4), nullptr);
  EXPECT_EQ(buffer.Take(20), nullptr);
  EXPECT_EQ(buffer.record(), "ab");
}

TEST(RecordBufferTest, GrowthToTheEndOfMemoryIsRefused) {
  // Positions within a few bytes of the end of memory: the room with the
  // head and tail bytes must not wrap around either.
  for (std::size_t back : {0u, 1u, 2u, 3u, 4u, 5u}) {
    for (std::size_t size : {0u, 1u, 3u}) {
      RecordBuffer buffer;
      buffer.Begin();
      Put(buffer, "ab");
      buffer.Skip(static_cast<std::size_t>(-1) - 2 - back);
      EXPECT_EQ(buffer.Take(size), nullptr) << back << " " << size;
      EXPECT_EQ(buffer.record(), "ab");
      // The buffer is whole: a new record works.
      buffer.Begin();
      Put(buffer, std::string(200, 'n'));
      EXPECT_EQ(buffer.record(), std::string(200, 'n'));
    }
  }
}

TEST(RecordBufferTest, SkipPastTheEndOfMemoryDoesNotWrapAround) {
  // nX with a 32-bit n wraps a 32-bit position; here the same with size_t.
  RecordBuffer buffer;
  buffer.Begin();
  Put(buffer, "ab");
  buffer.Skip(static_cast<std::size_t>(-1));
  EXPECT_EQ(buffer.Take(4), nullptr);
  EXPECT_EQ(buffer.record(), "ab");
}

}  // namespace
}  // namespace records
