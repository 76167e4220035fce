// The real OS: the UTF-8 rendering of the Shift-JIS console output (the
// conversion through iconv, the locale test, the console switch, the
// rendering of writes), the terminal's screen erase, the rule of one writer
// per file, and full paths.
//
// The Shift-JIS inputs are byte literals and the expected UTF-8 texts are the
// program's Japanese written as u8 literals, so that neither side comes
// from the code under test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os.h"
#include "runtime/run_frame.h"
#include "tests/fake_os.h"

namespace platform {
namespace {

std::string U8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

std::string Convert(std::string_view shift_jis) {
  std::string out;
  ShiftJisToUtf8(shift_jis, &out);
  return out;
}

struct TextCase {
  std::string_view shift_jis;
  const char8_t* utf8;
};

// The dialogue texts and the prompts, in code page 932.
// A string is split after a hex escape that an ASCII hex digit follows.
// (Laid out by hand: each text beside its Japanese.)
// clang-format off
const TextCase kDialogueTexts[] = {
    {"\x8Cv\x8EZ\x8C\x8B\x89\xCA\x82\xCD\x81" "A\x88\xF3\x8E\x9A\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H",
     u8"計算結果は、印字しますか？"},
    {" 1\xA5\xA5\xA5\x88\xF3\x8E\x9A\x82\xB7\x82\xE9  2\xA5\xA5\xA5\x88\xF3\x8E\x9A\x82\xB5\x82\xC8\x82\xA2\x81" "F",
     u8" 1･･･印字する  2･･･印字しない："},
    {"\x93\xFC\x97\xCD\x83G\x83\x89\x81[\x82\xC5\x82\xB7\x81" "B\x8D\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2",
     u8"入力エラーです。再入力してください"},
    {" \x89\xBA\x8C\xC0\x89\xB7\x93x TMIN.(deg C):",
     u8" 下限温度 TMIN.(deg C):"},
    {" \x8F\xE3\x8C\xC0\x89\xB7\x93x TMAX.(deg C):",
     u8" 上限温度 TMAX.(deg C):"},
    {"\x89\xBA\x8C\xC0\x89\xB7\x93x\x82\xAA\x8F\xE3\x8C\xC0\x89\xB7\x93x\x82\xE6\x82\xE8\x91\xE5\x82\xAB\x82\xAD\x82\xC8\x82\xE8\x82\xDC\x82\xB5\x82\xBD",
     u8"下限温度が上限温度より大きくなりました"},
    // 表 is 0x95 0x5C: a trail byte that is "\" in ASCII.
    {"*     \x8Cv\x8EZ\x83s\x83" "b\x83`\x91I\x91\xF0\x95\x5C      *",
     u8"*     計算ピッチ選択表      *"},
    {"*  1  0.1 \xC4\xDE\xCB\xDF\xAF\xC1(0.1 STEP)  *",
     u8"*  1  0.1 ﾄﾞﾋﾟｯﾁ(0.1 STEP)  *"},
    {"*  2  1.0 \xC4\xDE\xCB\xDF\xAF\xC1(1.0 STEP)  *",
     u8"*  2  1.0 ﾄﾞﾋﾟｯﾁ(1.0 STEP)  *"},
    {"*  3 10.0 \xC4\xDE\xCB\xDF\xAF\xC1( 10 STEP)  *",
     u8"*  3 10.0 ﾄﾞﾋﾟｯﾁ( 10 STEP)  *"},
    {" \x8Cv\x8EZ\x83s\x83" "b\x83`\x81i\x94\xD4\x8D\x86\x81j\x82\xF0\x91I\x91\xF0: ",
     u8" 計算ピッチ（番号）を選択: "},
    {"\x93\xFC\x97\xCD\x83G\x83\x89\x81[\x82\xC5\x82\xB7\x81" "B\x8D\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81" "B",
     u8"入力エラーです。再入力して下さい。"},
    {" \x97p\x8E\x86\x82\xF0\x83Z\x83" "b\x83g\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 ",
     u8" 用紙をセットしてください "},
    {"*  1 \xA5\xA5 \x82\xC2\x82\xAC\x82\xCC\x8Cv\x8EZ\x82\xF0\x82\xB7\x82\xE9  *",
     u8"*  1 ･･ つぎの計算をする  *"},
    {"*  2 \xA5\xA5 \x83\x81\x83j\x83\x85\x81[\x82\xC9\x96\xDF\x82\xE9    *",
     u8"*  2 ･･ メニューに戻る    *"},
    {" \x94\xD4\x8D\x86\x82\xF0\x91I\x91\xF0\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2(1,2): ",
     u8" 番号を選択してください(1,2): "},
    {"\x83G\x83\x89\x81[\x82\xC5\x82\xB7\x81" "B\x8D\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81" "B",
     u8"エラーです。再入力して下さい。"},
};
// clang-format on

// "計算" in code page 932 and in UTF-8.
constexpr std::string_view kKeisanSjis = "\x8Cv\x8EZ";
const std::string kKeisan = U8(u8"計算");

TEST(ShiftJisToUtf8Test, DialogueTextsBecomeTheirJapanese) {
  for (const TextCase& text : kDialogueTexts) {
    EXPECT_EQ(Convert(text.shift_jis), U8(text.utf8)) << U8(text.utf8);
  }
}

TEST(ShiftJisToUtf8Test, WholeRecordsWithTheirLineEndsConvert) {
  // A free-form record of channel 6 and the prompt that follows it, as one
  // buffer: CR LF and the prompt's bytes come out in place.
  std::string record = " " + std::string(kDialogueTexts[0].shift_jis) + "\r\n" +
                       std::string(kDialogueTexts[1].shift_jis);
  EXPECT_EQ(Convert(record),
            " " + U8(kDialogueTexts[0].utf8) + "\r\n" + U8(kDialogueTexts[1].utf8));
}

TEST(ShiftJisToUtf8Test, HalfWidthKatakanaAndMiddleDot) {
  EXPECT_EQ(Convert("\xC4\xDE\xCB\xDF\xAF\xC1"), U8(u8"ﾄﾞﾋﾟｯﾁ"));
  EXPECT_EQ(Convert("\xA5"), U8(u8"･"));
  EXPECT_EQ(Convert("\xA5"), "\xEF\xBD\xA5");  // U+FF65, one column wide
  EXPECT_EQ(Convert("\xA5\xA5\xA5"), U8(u8"･･･"));
  // Double-byte middle dot (0x81 0x45) is a different character, U+30FB.
  EXPECT_EQ(Convert("\x81\x45"), U8(u8"・"));
}

TEST(ShiftJisToUtf8Test, AsciiAndControlBytesPassUnchanged) {
  const std::string controls(" \x1b[2J\r\n\f\r\n\r", 11);
  EXPECT_EQ(Convert(controls), controls);
  // Every ASCII byte, 0x5C and 0x7E included (code page 932 keeps them as
  // backslash and tilde), alone and beside a double-byte character.
  std::string all_ascii;
  for (int c = 1; c < 0x80; ++c) all_ascii.push_back(static_cast<char>(c));
  EXPECT_EQ(Convert(all_ascii), all_ascii);
  EXPECT_EQ(Convert(all_ascii + std::string(kKeisanSjis) + all_ascii),
            all_ascii + kKeisan + all_ascii);
  // The NUL byte too.
  EXPECT_EQ(Convert(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

TEST(ShiftJisToUtf8Test, ControlBytesAroundJapaneseStayInPlace) {
  std::string in =
      "\f" + std::string(kKeisanSjis) + "\r\n\x1b[2J" + std::string(kKeisanSjis) + "\r";
  EXPECT_EQ(Convert(in), "\f" + kKeisan + "\r\n\x1b[2J" + kKeisan + "\r");
}

TEST(ShiftJisToUtf8Test, EmptyInputAppendsNothing) {
  std::string out = "kept";
  ShiftJisToUtf8("", &out);
  EXPECT_EQ(out, "kept");
}

TEST(ShiftJisToUtf8Test, AppendsToWhatIsThere) {
  std::string out = "abc";
  ShiftJisToUtf8(kKeisanSjis, &out);
  EXPECT_EQ(out, "abc" + kKeisan);
}

TEST(ShiftJisToUtf8Test, UnconvertibleSingleBytesShowAsQuestionMarks) {
  for (char bad : {'\x80', '\xA0', '\xFD', '\xFE', '\xFF'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(bad)));
    EXPECT_EQ(Convert(std::string(1, bad)), "?");
    EXPECT_EQ(Convert("A" + std::string(1, bad) + "B"), "A?B");
    // The conversion goes on after it, Japanese included.
    EXPECT_EQ(Convert(std::string(kKeisanSjis) + bad + std::string(kKeisanSjis) + "\r\n"),
              kKeisan + "?" + kKeisan + "\r\n");
  }
}

TEST(ShiftJisToUtf8Test, SeveralUnconvertibleBytesEachShowAsOne) {
  EXPECT_EQ(Convert("\x80\xA0\xFD"), "???");
  EXPECT_EQ(Convert("\x80\x80 \xFD\xFD"), "?? ??");
}

TEST(ShiftJisToUtf8Test, LeadByteAtTheEndShowsAsQuestionMark) {
  EXPECT_EQ(Convert("\x82"), "?");
  EXPECT_EQ(Convert("AB\x82"), "AB?");
  EXPECT_EQ(Convert(std::string(kKeisanSjis) + "\x8C"), kKeisan + "?");
  // The same byte with its trail byte is a whole character.
  EXPECT_EQ(Convert("\x8C\x8C"), U8(u8"血"));
  EXPECT_EQ(Convert("\x8C\x8C\x8C"), U8(u8"血") + "?");
}

TEST(ShiftJisToUtf8Test, LeadByteWithoutValidTrailByteShowsAsQuestionMark) {
  // 0x82 followed by a blank: the lead byte is shown as "?", the blank and the
  // rest convert.
  EXPECT_EQ(Convert("\x82 " + std::string(kKeisanSjis)), "? " + kKeisan);
  EXPECT_EQ(Convert("\x82\r\n"), "?\r\n");
}

TEST(ShiftJisToUtf8Test, EachCallIsConvertedWhole) {
  // A lead byte left at the end of one call does not join the next call's
  // first byte: 0x82 0xA0 would be "あ", each alone is unconvertible.
  EXPECT_EQ(Convert("\x82"), "?");
  EXPECT_EQ(Convert("\xA0"), "?");
  // And a failed call does not disturb the next one.
  EXPECT_EQ(Convert("\x82\xA0"), U8(u8"あ"));
  EXPECT_EQ(Convert(kKeisanSjis), kKeisan);
}

TEST(ShiftJisToUtf8Test, LongRecordsConvertWhole) {
  // Longer than any internal chunk: every character and bad byte arrives.
  std::string in;
  std::string expected;
  for (int i = 0; i < 700; ++i) {
    in += kDialogueTexts[i % 17].shift_jis;
    expected += U8(kDialogueTexts[i % 17].utf8);
    if (i % 97 == 0) {
      in += '\x80';
      expected += '?';
    }
  }
  in += "\r\n";
  expected += "\r\n";
  EXPECT_EQ(Convert(in), expected);
}

TEST(ShiftJisToUtf8Test, DoubleByteCharacterAcrossEveryOffset) {
  // A two-byte character after every count of ASCII bytes, so that it falls
  // across whatever boundary the converter uses inside.
  for (std::size_t pad = 0; pad < 1100; ++pad) {
    std::string in(pad, 'x');
    in += kKeisanSjis;
    ASSERT_EQ(Convert(in), std::string(pad, 'x') + kKeisan) << pad;
  }
}

// --- The locale of the environment ---

class EnvironmentLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    const char* current = setlocale(LC_CTYPE, nullptr);
    saved_locale_ = current ? current : "C";
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    setlocale(LC_CTYPE, saved_locale_.c_str());
  }

  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
  std::string saved_locale_;
};

TEST_F(EnvironmentLocaleTest, LangCUtf8IsUtf8) {
  setenv("LANG", "C.UTF-8", 1);
  EXPECT_TRUE(ConsoleNeedsUnicode());
}

TEST_F(EnvironmentLocaleTest, LcAllCUtf8IsUtf8) {
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(ConsoleNeedsUnicode());
}

TEST_F(EnvironmentLocaleTest, CAndPosixAreNot) {
  setenv("LANG", "C", 1);
  EXPECT_FALSE(ConsoleNeedsUnicode());
  setenv("LANG", "POSIX", 1);
  EXPECT_FALSE(ConsoleNeedsUnicode());
  unsetenv("LANG");
  EXPECT_FALSE(ConsoleNeedsUnicode());
}

TEST_F(EnvironmentLocaleTest, LcAllAndLcCtypeOverrideLang) {
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_CTYPE", "C", 1);
  EXPECT_FALSE(ConsoleNeedsUnicode());
  setenv("LC_ALL", "C", 1);
  setenv("LC_CTYPE", "C.UTF-8", 1);
  EXPECT_FALSE(ConsoleNeedsUnicode());
  setenv("LANG", "C", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(ConsoleNeedsUnicode());
}

TEST_F(EnvironmentLocaleTest, AMissingLocaleIsNotUtf8) {
  setenv("LANG", "xx_NOWHERE.UTF-8", 1);  // not installed: setlocale fails
  EXPECT_FALSE(ConsoleNeedsUnicode());
}

// --- The console switch QUA_CONSOLE_UTF8 and the automatic choice ---

using testing_support::kStderr;
using testing_support::kStdin;
using testing_support::kStdout;

// A file descriptor as the OS layer's handle.
Handle H(int fd) { return static_cast<Handle>(fd); }

class ConsoleUtf8AutomaticTest : public EnvironmentLocaleTest {
 protected:
  bool Wants(std::optional<std::string> setting, bool stdout_terminal, const char* lang) {
    testing_support::FakeOs os;
    os.SetTerminal(kStdin, true);
    os.SetTerminal(kStdout, stdout_terminal);
    os.SetTerminal(kStderr, true);
    if (setting) os.SetEnv("QUA_CONSOLE_UTF8", *setting);
    setenv("LANG", lang, 1);
    return runtime::ConsoleWantsUnicode(os);
  }
};

TEST_F(ConsoleUtf8AutomaticTest, UnsetFollowsTerminalAndLocale) {
  EXPECT_TRUE(Wants(std::nullopt, true, "C.UTF-8"));
  EXPECT_FALSE(Wants(std::nullopt, false, "C.UTF-8"));  // a file or a pipe
  EXPECT_FALSE(Wants(std::nullopt, true, "C"));
  EXPECT_FALSE(Wants(std::nullopt, false, "C"));
}

TEST_F(ConsoleUtf8AutomaticTest, OnlyStandardOutputCountsAsTheConsole) {
  testing_support::FakeOs os;
  os.SetTerminal(kStdin, true);
  os.SetTerminal(kStderr, true);
  os.SetTerminal(kStdout, false);
  setenv("LANG", "C.UTF-8", 1);
  EXPECT_FALSE(runtime::ConsoleWantsUnicode(os));
}

TEST_F(ConsoleUtf8AutomaticTest, TrueValuesForceItOn) {
  for (const char* value : {"yes", "Y", "true", "T", "1", "007"}) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(Wants(value, false, "C"));
    EXPECT_TRUE(Wants(value, true, "C"));
    EXPECT_TRUE(Wants(value, false, "C.UTF-8"));
    EXPECT_TRUE(Wants(value, true, "C.UTF-8"));
  }
}

TEST_F(ConsoleUtf8AutomaticTest, FalseValuesForceItOff) {
  for (const char* value : {"no", "N", "false", "0", "00"}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(Wants(value, true, "C.UTF-8"));
    EXPECT_FALSE(Wants(value, false, "C.UTF-8"));
    EXPECT_FALSE(Wants(value, true, "C"));
  }
}

// --- The real OS: writes to a rendered handle ---

class RenderedWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(rendered_, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(plain_, O_CLOEXEC), 0);
    fcntl(rendered_[0], F_SETFL, O_NONBLOCK);
    fcntl(plain_[0], F_SETFL, O_NONBLOCK);
    SystemOs().RenderShiftJisAsUnicode(H(rendered_[1]));
  }
  void TearDown() override {
    SystemOs().RenderShiftJisAsUnicode(kNoHandle);
    for (int fd : {rendered_[0], rendered_[1], plain_[0], plain_[1]}) close(fd);
  }
  static std::string Drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  int rendered_[2] = {-1, -1};
  int plain_[2] = {-1, -1};
};

TEST_F(RenderedWriteTest, ShiftJisRecordArrivesAsUtf8) {
  std::string record = " " + std::string(kDialogueTexts[0].shift_jis) + "\r\n";
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), " " + U8(kDialogueTexts[0].utf8) + "\r\n");
}

TEST_F(RenderedWriteTest, AsciiAndControlBytesArriveUnchanged) {
  const std::string record(" \x1b[2J\r\n\f  30    4247.\r", 20);
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), record);
}

TEST_F(RenderedWriteTest, UnconvertibleBytesDoNotStopTheWrite) {
  std::string record = "\x80" + std::string(kKeisanSjis) + "\xFD\r\n\x82";
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), "?" + kKeisan + "?\r\n?");
  // The next write converts as usual.
  std::string next(kKeisanSjis);
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), next.data(), next.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), kKeisan);
}

// On a terminal the erase also homes the cursor, wherever it stands in a
// write and however often; a write without it is unchanged.
TEST_F(RenderedWriteTest, EraseHomesTheCursorOnlyWhereAsked) {
  SystemOs().RenderEraseWithCursorHome(H(plain_[1]));
  const std::string cases[][2] = {
      {" \x1b[2J\r\n", " \x1b[H\x1b[2J\r\n"},
      {"\x1b[2J\x1b[2Jab\x1b[2", "\x1b[H\x1b[2J\x1b[H\x1b[2Jab\x1b[2"},
      {"  30    4247.\r", "  30    4247.\r"},
      {" " + std::string(kKeisanSjis) + "\x1b[2J",
       " " + std::string(kKeisanSjis) + "\x1b[H\x1b[2J"},
  };
  for (const auto& [written, arrived] : cases) {
    ASSERT_EQ(SystemOs().Write(H(plain_[1]), written.data(), written.size()), 0);
    EXPECT_EQ(Drain(plain_[0]), arrived);
  }
  // Both renderings on one handle: homed, then converted.
  SystemOs().RenderEraseWithCursorHome(H(rendered_[1]));
  std::string record = " \x1b[2J" + std::string(kKeisanSjis) + "\r\n";
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), " \x1b[H\x1b[2J" + kKeisan + "\r\n");
  SystemOs().RenderEraseWithCursorHome(kNoHandle);
}

TEST_F(RenderedWriteTest, OtherHandlesGetTheShiftJisBytes) {
  std::string record = " " + std::string(kDialogueTexts[1].shift_jis);
  ASSERT_EQ(SystemOs().Write(H(plain_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(plain_[0]), record);
}

// --- The real OS: what a failed open's error means ---

TEST(ClassifyOpenErrorTest, TheErrnoValuesOfEachKind) {
  const std::pair<int, OpenError> cases[] = {
      {ENOENT, OpenError::kNotFound},
      {ENOTDIR, OpenError::kNotFound},
      {EMFILE, OpenError::kTooManyFiles},
      {ENFILE, OpenError::kTooManyFiles},
      {EACCES, OpenError::kAccessDenied},
      {EPERM, OpenError::kAccessDenied},
      {EROFS, OpenError::kAccessDenied},
      {ENXIO, OpenError::kNoDevice},
      {ENODEV, OpenError::kNoDevice},
      {EEXIST, OpenError::kAlreadyExists},
      {ENAMETOOLONG, OpenError::kBadName},
      {ELOOP, OpenError::kBadName},
      {EIO, OpenError::kOther},
      {ENOSPC, OpenError::kOther},
      {EBUSY, OpenError::kOther},
  };
  for (const auto& [error, kind] : cases) {
    EXPECT_EQ(ClassifyOpenError(error), kind) << strerror(error);
  }
}

// --- The real OS: full paths ---

TEST(FullPathTest, DotAndDotDotComponentsAreRemoved) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/./b/../c", "/a/c"}, {"/a/b/..", "/a"}, {"/../x", "/x"}, {"/a/../..", "/"},
      {"//a//b/", "/a/b/"},    {"/a/./", "/a/"},  {"/", "/"},      {"/a/..b/.c", "/a/..b/.c"},
  };
  for (const auto& [name, full] : cases) EXPECT_EQ(SystemOs().FullPath(name), full) << name;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string base = std::string(cwd) == "/" ? "" : std::string(cwd);
  EXPECT_EQ(SystemOs().FullPath("sub/./x/../missing"), base + "/sub/missing");
  EXPECT_EQ(SystemOs().FullPath("./file"), base + "/file");
}

}  // namespace
}  // namespace platform
