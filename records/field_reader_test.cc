// Console field input: taking a line from scripted reads, cutting
// the field, and the answer read as a whole (the answer-read table).
#include "records/field_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "records/layout.h"
#include "tests/fake_os.h"
#include "tests/test_support.h"

namespace records {
namespace {

using testing_support::FakeOs;

constexpr platform::Handle kKeyboard = testing_support::kStdin;
constexpr platform::Handle kScreen = testing_support::kStdout;

constexpr CodedLayout kAnswerInteger = Encode({BN(), I(4)});
constexpr CodedLayout kAnswerReal = Encode({BN(), F(10, 0)});

using testing_support::Bits;
using testing_support::FromBits;

// Most cases read from a terminal, which delivers a typed line whole.
constexpr bool kTerminal = true;

// The answer read from a terminal keyboard, its status as a number.
template <typename Target>
int Read(LineBuffer& buffer, FakeOs& os, DeviceLine& device, Layout layout, Target* target) {
  return AnswerRead(buffer, os, kKeyboard, kTerminal, device, layout, target).number;
}

struct Taken {
  int number;
  int os_error;
  std::string line;
};

class LineBufferTest : public ::testing::Test {
 protected:
  Taken Take() {
    std::string_view line = "untouched";
    Failure failure = buffer.TakeLine(os, kKeyboard, terminal, device, &line);
    return {failure.number, failure.os_error, failure ? std::string() : std::string(line)};
  }
  // A line expected to come out whole.
  void ExpectLine(const std::string& expected) {
    Taken taken = Take();
    EXPECT_EQ(taken.number, 0) << "expected line \"" << expected << "\"";
    EXPECT_EQ(taken.line, expected);
  }
  void ExpectFailure(int number, int os_error = 0) {
    Taken taken = Take();
    EXPECT_EQ(taken.number, number) << "line \"" << taken.line << "\"";
    EXPECT_EQ(taken.os_error, os_error);
  }
  // Makes any further read of the stream visible as a read error 99.
  void PoisonFurtherReads() { os.QueueReadError(kKeyboard, 99); }

  FakeOs os;
  LineBuffer buffer;
  DeviceLine device;
  bool terminal = kTerminal;  // the keyboard is a terminal unless a test says not
};

// ---------------------------------------------------------------------------
// Taking a line

TEST_F(LineBufferTest, OneLine) {
  os.QueueRead(kKeyboard, "25\n");
  ExpectLine("25");
  EXPECT_EQ(buffer.read_ahead(), 0u);
  EXPECT_TRUE(os.writes(kScreen).empty());
}

TEST_F(LineBufferTest, TwoLinesInOneReadAnswerTwoTakes) {
  os.QueueRead(kKeyboard, "12\n345\n");
  PoisonFurtherReads();
  ExpectLine("12");
  EXPECT_EQ(buffer.read_ahead(), 4u);
  ExpectLine("345");  // without reading
  EXPECT_EQ(buffer.read_ahead(), 0u);
  ExpectFailure(kErrorDuringRead, 99);  // now it reads
}

TEST_F(LineBufferTest, ReadAheadCountsTheBytesBehindTheLine) {
  os.QueueRead(kKeyboard, "1\n23");
  os.QueueRead(kKeyboard, "4\n5\n");
  ExpectLine("1");
  EXPECT_EQ(buffer.read_ahead(), 2u);
  ExpectLine("234");
  EXPECT_EQ(buffer.read_ahead(), 2u);
  ExpectLine("5");
  EXPECT_EQ(buffer.read_ahead(), 0u);
}

TEST_F(LineBufferTest, EmptyLines) {
  os.QueueRead(kKeyboard, "\n\r\n\n");
  ExpectLine("");
  ExpectLine("");
  ExpectLine("");
}

TEST_F(LineBufferTest, CarriageReturns) {
  struct Case {
    const char* typed;
    std::string line;
  };
  const Case cases[] = {
      {"ab\r\n", "ab"},      // one CR before the LF dropped
      {"\r\n", ""},          //
      {"ab\r\r\n", "ab\r"},  // only one
      {"a\rb\n", "a\rb"},    // a CR elsewhere kept
      {"\rab\n", "\rab"},    //
  };
  for (const Case& c : cases) {
    FakeOs fake;
    LineBuffer lines;
    DeviceLine device_line;
    fake.QueueRead(kKeyboard, c.typed);
    std::string_view line;
    EXPECT_FALSE(lines.TakeLine(fake, kKeyboard, kTerminal, device_line, &line)) << c.typed;
    EXPECT_EQ(std::string(line), c.line);
  }
  // A CR at the end of one read and the LF in the next: still before the LF.
  os.QueueRead(kKeyboard, "ab\r");
  os.QueueRead(kKeyboard, "\n");
  ExpectLine("ab");
}

TEST_F(LineBufferTest, CtrlZLineIsEndOfInputAndUsedUp) {
  os.QueueRead(kKeyboard, "\x1a\nnext\n");
  ExpectFailure(kEndOfInput);
  ExpectLine("next");
}

TEST_F(LineBufferTest, CtrlZWithCrLfIsEndOfInput) {
  os.QueueRead(kKeyboard, "\x1a\r\n7\r\n");
  ExpectFailure(kEndOfInput);
  ExpectLine("7");
}

TEST_F(LineBufferTest, CtrlZWithOtherBytesIsALine) {
  os.QueueRead(kKeyboard,
               "5\x1a\n\x1a"
               "5\n\x1a\x1a\n\x1a\r\r\n \x1a\n");
  ExpectLine("5\x1a");
  ExpectLine(
      "\x1a"
      "5");
  ExpectLine("\x1a\x1a");
  ExpectLine("\x1a\r");
  ExpectLine(" \x1a");
}

TEST_F(LineBufferTest, EndOfStream) {
  ExpectFailure(kEndOfInput);
  // A stream that has ended reports it again on every further read.
  ExpectFailure(kEndOfInput);
}

TEST_F(LineBufferTest, EndOfStreamDropsAnUnfinishedLine) {
  os.QueueRead(kKeyboard, "abc");
  os.QueueEnd(kKeyboard);
  os.QueueRead(kKeyboard, "d\n");
  ExpectFailure(kEndOfInput);
  EXPECT_EQ(buffer.read_ahead(), 0u);
  ExpectLine("d");  // not "abcd"
}

TEST_F(LineBufferTest, LastLineWithoutLineFeedIsNotDelivered) {
  // A redirected file: its last line has no LF and arrived with the line
  // before it.
  os.QueueRead(kKeyboard, "1\nlast");
  ExpectLine("1");
  EXPECT_EQ(buffer.read_ahead(), 4u);
  ExpectFailure(kEndOfInput);
  EXPECT_EQ(buffer.read_ahead(), 0u);
  ExpectFailure(kEndOfInput);
}

TEST_F(LineBufferTest, EndOfFileErrorCodeIsEndOfInputWithTheCode) {
  int eof = platform::ErrorNumbers().end_of_file;
  os.QueueRead(kKeyboard, "ab");
  os.QueueReadError(kKeyboard, eof);
  os.QueueRead(kKeyboard, "x\n");
  ExpectFailure(kEndOfInput, eof);
  ExpectLine("x");
}

TEST_F(LineBufferTest, ReadErrorIs39WithTheOsError) {
  os.QueueReadError(kKeyboard, EIO);
  os.QueueRead(kKeyboard, "ok\n");
  ExpectFailure(kErrorDuringRead, EIO);
  ExpectLine("ok");
}

TEST_F(LineBufferTest, ReadErrorDropsThePartialLine) {
  os.QueueRead(kKeyboard, "par");
  os.QueueReadError(kKeyboard, EIO);
  os.QueueRead(kKeyboard, "tial\n");
  ExpectFailure(kErrorDuringRead, EIO);
  ExpectLine("tial");
}

TEST_F(LineBufferTest, InterruptedReadYieldsOnceAndReadsAgain) {
  os.QueueReadError(kKeyboard, platform::ErrorNumbers().interrupted);
  os.QueueRead(kKeyboard, "7\n");
  ExpectLine("7");
  EXPECT_EQ(os.yields, 1);
}

TEST_F(LineBufferTest, InterruptedReadInsideALine) {
  os.QueueRead(kKeyboard, "ab");
  os.QueueReadError(kKeyboard, platform::ErrorNumbers().interrupted);
  os.QueueReadError(kKeyboard, platform::ErrorNumbers().interrupted);
  os.QueueRead(kKeyboard, "c\n");
  ExpectLine("abc");
  EXPECT_EQ(os.yields, 2);
}

TEST_F(LineBufferTest, NoYieldWithoutInterruption) {
  os.QueueRead(kKeyboard, "1\n");
  os.QueueReadError(kKeyboard, EIO);
  ExpectLine("1");
  ExpectFailure(kErrorDuringRead, EIO);
  EXPECT_EQ(os.yields, 0);
}

TEST_F(LineBufferTest, LongLinesAreReadWhole) {
  // Lengths around the powers of two that a doubling buffer meets.
  for (std::size_t length :
       {255u, 4094u, 4095u, 4096u, 4097u, 8191u, 8192u, 8193u, 20000u, 100000u}) {
    FakeOs fake;
    LineBuffer lines;
    DeviceLine device_line;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    fake.QueueRead(kKeyboard, text + "\nnext\n");
    std::string_view line;
    Failure failure = lines.TakeLine(fake, kKeyboard, kTerminal, device_line, &line);
    EXPECT_FALSE(failure) << length << ": " << failure.number;
    EXPECT_EQ(line.size(), length);
    EXPECT_TRUE(line == text) << length;
    EXPECT_LE(lines.read_ahead(), 5u) << length;
    EXPECT_FALSE(lines.TakeLine(fake, kKeyboard, kTerminal, device_line, &line));
    EXPECT_EQ(std::string(line), "next");
  }
}

TEST_F(LineBufferTest, LongLineTypedInPieces) {
  // A console fills the free space or delivers the rest with its LF.
  std::string text(10000, 'x');
  os.QueueRead(kKeyboard, text + "\n");
  ExpectLine(text);
  // Then a short line after it reuses the grown buffer.
  os.QueueRead(kKeyboard, "y\n");
  ExpectLine("y");
}

TEST_F(LineBufferTest, FirstShortReadContinues) {
  os.QueueRead(kKeyboard, "ab");
  os.QueueRead(kKeyboard, "c\n");
  ExpectLine("abc");
}

TEST_F(LineBufferTest, SecondShortReadRefusesTheLine) {
  os.QueueRead(kKeyboard, "ab");
  os.QueueRead(kKeyboard, "cd");
  os.QueueRead(kKeyboard, "ef\n");
  os.QueueRead(kKeyboard, "next\n");
  ExpectFailure(kInputRecordTooLong);
  EXPECT_EQ(buffer.read_ahead(), 0u);
  // What the stream had not delivered comes to the next read.
  ExpectLine("ef");
  ExpectLine("next");
}

TEST_F(LineBufferTest, ShortReadAfterAFullReadRefusesTheLine) {
  // 5000 bytes without LF: whatever the buffer's first size, some read of
  // them is short after an earlier read of the same line (or the next piece
  // is), and the line is refused.
  os.QueueRead(kKeyboard, std::string(5000, 'z'));
  os.QueueRead(kKeyboard, "zz");
  os.QueueRead(kKeyboard, "tail\nnext\n");
  ExpectFailure(kInputRecordTooLong);
  // The rest of the stream comes to the next read: "tail", after the "zz"
  // when the refusing read was one of the 5000 (a first size below 5000).
  Taken taken = Take();
  EXPECT_EQ(taken.number, 0);
  EXPECT_TRUE(taken.line == "zztail" || taken.line == "tail") << taken.line;
  ExpectLine("next");
}

// From a pipe, a socket or a file, a line arrives in the pieces its writer
// wrote: they make one line whatever their sizes (a terminal's rule above
// would refuse it, and take the rest as the next answer).
TEST_F(LineBufferTest, PipedLineInPiecesIsOneLine) {
  terminal = false;
  os.QueueRead(kKeyboard, "1");
  os.QueueRead(kKeyboard, "00\n");
  os.QueueRead(kKeyboard, "o");
  os.QueueRead(kKeyboard, "k");
  os.QueueRead(kKeyboard, "\n");
  os.QueueRead(kKeyboard, std::string(5000, 'z'));
  os.QueueRead(kKeyboard, "zz");
  os.QueueRead(kKeyboard, "tail\nnext\n");
  ExpectLine("100");
  ExpectLine("ok");
  ExpectLine(std::string(5002, 'z') + "tail");
  ExpectLine("next");
  // The end of input still drops an unfinished last line.
  os.QueueRead(kKeyboard, "ab");
  os.QueueRead(kKeyboard, "c");
  ExpectFailure(kEndOfInput);
}

// Past the cap a line is refused, and the rest of it is read and dropped
// without being stored: the next line is the one after its LF.
TEST_F(LineBufferTest, LineReachingTheCapIsRefusedAndSkippedWhole) {
  constexpr std::size_t kCap = LineBuffer::kMaxLineLength;
  for (bool is_terminal : {false, true}) {
    SCOPED_TRACE(is_terminal ? "terminal" : "pipe");
    terminal = is_terminal;
    os.QueueRead(kKeyboard, std::string(kCap - 1, 'a') + "\n");  // the longest line taken
    os.QueueRead(kKeyboard, std::string(kCap, 'b') + std::string(3 * kCap, 'c') + "\nnext\n");
    ExpectLine(std::string(kCap - 1, 'a'));
    ExpectFailure(kInputRecordTooLong);
    ExpectLine("next");
    // A stream that ends inside the refused line: refused, then its end.
    os.QueueRead(kKeyboard, std::string(kCap + 10, 'd'));
    os.QueueEnd(kKeyboard);
    ExpectFailure(kInputRecordTooLong);
    ExpectFailure(kEndOfInput);
  }
}

TEST_F(LineBufferTest, RefusalCountsOnlyTheReadsOfThisTake) {
  // Bytes read ahead by an earlier take do not count as an earlier read.
  os.QueueRead(kKeyboard, "1\n2");
  os.QueueRead(kKeyboard, "3");
  os.QueueRead(kKeyboard, "4\n");
  ExpectLine("1");
  ExpectLine("234");
}

TEST_F(LineBufferTest, SettlesAnOwedReturnBeforeReading) {
  device.state = LineState::AfterReturn;
  device.settle_handle = kScreen;
  os.QueueRead(kKeyboard, "1\n");
  ExpectLine("1");
  EXPECT_EQ(os.writes(kScreen), std::vector<std::string>{"\n"});
  EXPECT_EQ(device.state.load(), LineState::Fresh);
}

TEST_F(LineBufferTest, OpenPromptLineIsLeftForTheAnswer) {
  device.state = LineState::AfterPrompt;
  device.settle_handle = kScreen;
  os.QueueRead(kKeyboard, "1\n");
  ExpectLine("1");
  EXPECT_TRUE(os.writes(kScreen).empty());
  EXPECT_EQ(device.state.load(), LineState::Fresh);
}

TEST_F(LineBufferTest, FailedLfBeforeReadIs38AndReadsNothing) {
  device.state = LineState::AfterReturn;
  device.settle_handle = kScreen;
  os.FailWrites(kScreen, 32, /*sticky=*/false);
  os.QueueRead(kKeyboard, "1\n2\n");
  ExpectFailure(kErrorDuringWrite, 32);
  // The line is still there for the next read, which pays the LF now.
  ExpectLine("1");
  EXPECT_EQ(os.writes(kScreen), std::vector<std::string>{"\n"});
  ExpectLine("2");
}

// ---------------------------------------------------------------------------
// Cutting the field

TEST(CutFieldTest, Table) {
  struct Case {
    const char* line;
    std::size_t width;
    const char* field;
  };
  const Case cases[] = {
      {"", 4, "    "},
      {"2", 4, "2   "},
      {"25", 10, "25        "},
      {"1,2", 4, "1   "},
      {",5", 4, "    "},
      {"123,", 4, "123 "},
      {"1234,", 4, "1234"},
      {"12345", 4, "1234"},
      {"1234,5", 4, "1234"},
      {"12345678901", 10, "1234567890"},
      {" 1 2", 4, " 1 2"},
      {"       NaN", 10, "       NaN"},
      {"Infinity", 10, "Infinity  "},
      {"a\tb", 4, "a\tb "},
      {"\x82\x51", 4, "\x82\x51  "},
      {",", 1, " "},
      {"x", 0, ""},
  };
  for (const Case& c : cases) {
    std::string out(c.width + 4, '#');
    CutField(c.line, c.width, out.data());
    EXPECT_EQ(out.substr(0, c.width), c.field) << "\"" << c.line << "\" w=" << c.width;
    EXPECT_EQ(out.substr(c.width), "####") << "\"" << c.line << "\" wrote past the field";
  }
}

// ---------------------------------------------------------------------------
// The answer read

constexpr int kNoValue = std::numeric_limits<int>::min();

// One row of the answer-read table: the line as typed (without its
// line end), the I4 outcome and the F10.0 outcome.
struct AnswerCase {
  std::string typed;
  int integer_status;
  std::int32_t integer;
  int real_status;
  float real;  // compared bit for bit; unused when real_status != 0
};

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AnswerReadTest, Table) {
  const float nan = FromBits(0x7FBFFFFFu);
  const AnswerCase cases[] = {
      {"", 0, 0, 0, 0x0p+0f},
      {"2", 0, 2, 0, 0x1p+1f},
      {" 1 2", 0, 12, 0, 0x1.8p+3f},
      {"1,2", 0, 1, 0, 0x1p+0f},
      {",5", 0, 0, 0, 0x0p+0f},
      {"12345", 0, 1234, 0, 0x1.81c8p+13f},
      {"+", 0, 0, 0, 0x0p+0f},
      {"-", 0, 0, 0, 0x0p+0f},
      {"-5", 0, -5, 0, -0x1.4p+2f},
      {"25", 0, 25, 0, 0x1.9p+4f},
      {"-12.5", 64, kNoValue, 0, -0x1.9p+3f},
      {".5", 64, kNoValue, 0, 0x1p-1f},
      {"5.", 64, kNoValue, 0, 0x1.4p+2f},
      {"1e2", 64, kNoValue, 0, 0x1.9p+6f},
      {"1E+2", 64, kNoValue, 0, 0x1.9p+6f},
      {"1D2", 64, kNoValue, 0, 0x1.9p+6f},
      {"1q2", 64, kNoValue, 0, 0x1.9p+6f},
      {"1+2", 64, kNoValue, 0, 0x1.9p+6f},
      {"1.5-1", 64, kNoValue, 0, 0x1.333334p-3f},
      {"1+", 64, kNoValue, 0, 0x1p+0f},
      {"1E", 64, kNoValue, 0, 0x1p+0f},
      {"1 000", 0, 100, 0, 0x1.f4p+9f},
      {"E5", 64, kNoValue, 0, 0x0p+0f},
      {"--1", 64, kNoValue, 0, 0x0p+0f},
      {"+-1", 64, kNoValue, 0, 0x0p+0f},
      {"-0.0", 64, kNoValue, 0, 0x0p+0f},
      {"\t25", 64, kNoValue, 0, 0x1.9p+4f},
      {"a", 64, kNoValue, 64, 0},
      {"1.2.3", 64, kNoValue, 64, 0},
      {"1_000", 64, kNoValue, 64, 0},
      {"12 C", 64, kNoValue, 64, 0},
      {"\x82\x51", 64, kNoValue, 64, 0},
      {"1E39", 64, kNoValue, 64, 0},
      {"3.4E38", 64, kNoValue, 0, 0x1.ff933cp+127f},
      {"1E-46", 64, kNoValue, 0, 0x0p+0f},
      {"-1E-99", 64, kNoValue, 0, -0x0p+0f},
      {"12345678901", 0, 1234, 0, 0x1.26580cp+30f},
      {"  Infinity", 64, kNoValue, 0, kInf},
      {" -Infinity", 64, kNoValue, 0, -kInf},
      {"Infinity", 64, kNoValue, 64, 0},
      {"       NaN", 0, 0, 0, nan},
      {"-NaN", 64, kNoValue, 64, 0},
      {"\x1a", -1, kNoValue, -1, 0},
      {"5\x1a", 64, kNoValue, 64, 0},
  };
  for (const AnswerCase& c : cases) {
    for (const char* line_end : {"\n", "\r\n"}) {
      std::string label = "typed \"" + c.typed + "\"" + (line_end[0] == '\r' ? " CR LF" : "");
      FakeOs os;
      LineBuffer buffer;
      DeviceLine device;
      // Both reads from one stream: the line twice, then a marker line that
      // shows that each read used up exactly one line.
      os.QueueRead(kKeyboard, c.typed + line_end + c.typed + line_end + "77\n");

      std::int32_t integer = kNoValue;
      int status = Read(buffer, os, device, kAnswerInteger, &integer);
      EXPECT_EQ(status, c.integer_status) << label << " I4";
      if (status == 0) {
        EXPECT_EQ(integer, c.integer) << label << " I4";
      }

      float real = 0;
      status = Read(buffer, os, device, kAnswerReal, &real);
      EXPECT_EQ(status, c.real_status) << label << " F10.0";
      if (status == 0 && c.real_status == 0) {
        EXPECT_EQ(Bits(real), Bits(c.real))
            << label << " F10.0: got " << std::hexfloat << real << " expected " << c.real;
      }

      std::int32_t marker = 0;
      EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &marker), 0) << label;
      EXPECT_EQ(marker, 77) << label;
      EXPECT_TRUE(os.writes(kScreen).empty()) << label;
    }
  }
}

TEST(AnswerReadTest, OverflowLeavesAnInfinityOfTheFieldsSign) {
  struct Case {
    const char* typed;
    float expected;
  };
  for (const Case& c : {Case{"1E39", kInf}, Case{"-1E39", -kInf}, Case{"1E99999", kInf}}) {
    FakeOs os;
    LineBuffer buffer;
    DeviceLine device;
    os.QueueRead(kKeyboard, std::string(c.typed) + "\n");
    float real = 0;
    EXPECT_EQ(Read(buffer, os, device, kAnswerReal, &real), 64) << c.typed;
    EXPECT_EQ(Bits(real), Bits(c.expected)) << c.typed;
  }
}

TEST(AnswerReadTest, AfterStatus64TheNextReadStartsOnTheNextLine) {
  FakeOs os;
  LineBuffer buffer;
  DeviceLine device;
  os.QueueRead(kKeyboard, "abc123\n7\n");
  std::int32_t value = 0;
  EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &value), 64);
  EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &value), 0);
  EXPECT_EQ(value, 7);
}

TEST(AnswerReadTest, AfterStatus64WithTheNextLineStillToCome) {
  FakeOs os;
  LineBuffer buffer;
  DeviceLine device;
  os.QueueRead(kKeyboard, "x,12345\n");
  os.QueueRead(kKeyboard, "8\n");
  float value = 0;
  EXPECT_EQ(Read(buffer, os, device, kAnswerReal, &value), 64);
  EXPECT_EQ(Read(buffer, os, device, kAnswerReal, &value), 0);
  EXPECT_EQ(value, 8.0f);
}

TEST(AnswerReadTest, OnlyTheFirstBytesOfALongLineMatter) {
  FakeOs os;
  LineBuffer buffer;
  DeviceLine device;
  os.QueueRead(kKeyboard, "12" + std::string(700, 'x') + "\n5\n");
  std::int32_t value = 0;
  EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &value), 64);
  EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &value), 0);
  EXPECT_EQ(value, 5);
  os.QueueRead(kKeyboard, "  12" + std::string(700, '9') + "\n");
  EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &value), 0);
  EXPECT_EQ(value, 12);
}

TEST(AnswerReadTest, FailuresOfTakingTheLine) {
  {
    // End of input: -1, and nothing is used up.
    FakeOs os;
    LineBuffer buffer;
    DeviceLine device;
    std::int32_t value = 0;
    EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &value), -1);
    os.QueueRead(kKeyboard, "3\n");
    EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &value), 0);
    EXPECT_EQ(value, 3);
  }
  {
    // A last line without LF is not delivered.
    FakeOs os;
    LineBuffer buffer;
    DeviceLine device;
    os.QueueRead(kKeyboard, "4");
    float value = 0;
    EXPECT_EQ(Read(buffer, os, device, kAnswerReal, &value), -1);
    EXPECT_EQ(Read(buffer, os, device, kAnswerReal, &value), -1);
  }
  {
    FakeOs os;
    LineBuffer buffer;
    DeviceLine device;
    os.QueueReadError(kKeyboard, EIO);
    std::int32_t value = 0;
    // The OS error comes back with the status, for the report the caller may make.
    Failure failure = AnswerRead(buffer, os, kKeyboard, kTerminal, device, kAnswerInteger, &value);
    EXPECT_EQ(failure.number, 39);
    EXPECT_EQ(failure.os_error, EIO);
  }
  {
    FakeOs os;
    LineBuffer buffer;
    DeviceLine device;
    os.QueueRead(kKeyboard, "1");
    os.QueueRead(kKeyboard, "2");
    os.QueueRead(kKeyboard, "3\n4\n");
    float value = 0;
    EXPECT_EQ(Read(buffer, os, device, kAnswerReal, &value), 22);
    EXPECT_EQ(Read(buffer, os, device, kAnswerReal, &value), 0);
    EXPECT_EQ(value, 3.0f);
  }
  {
    FakeOs os;
    LineBuffer buffer;
    DeviceLine device;
    device.state = LineState::AfterReturn;
    device.settle_handle = kScreen;
    os.FailWrites(kScreen, 32);
    os.QueueRead(kKeyboard, "1\n");
    std::int32_t value = 0;
    EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &value), 38);
  }
}

TEST(AnswerReadTest, LayoutOfTheOtherKindIsAConversionError) {
  // Not used by the program: an integer target under a real layout.
  FakeOs os;
  LineBuffer buffer;
  DeviceLine device;
  os.QueueRead(kKeyboard, "1\n2\n");
  std::int32_t value = 0;
  EXPECT_EQ(Read(buffer, os, device, kAnswerReal, &value), 64);
  EXPECT_EQ(Read(buffer, os, device, kAnswerInteger, &value), 0);
  EXPECT_EQ(value, 2);
}

}  // namespace
}  // namespace records
