#include "runtime/user_answers.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/reports.h"
#include "tests/fake_os.h"

namespace runtime {
namespace {

using testing_support::FakeOs;
using testing_support::kStderr;
using testing_support::kStdout;

// A word of the user's can neither drive the terminal nor break the line;
// every other byte stays as given, and a long word is cut between
// characters.
TEST(UserTextTest, AWordIsShownOnOneLine) {
  const std::string long_word(100, 'a');
  // 63 ASCII bytes and then "é" (2 bytes): the cut comes before the "é".
  const std::string cut_before_a_character = std::string(63, 'b') + "\xC3\xA9";
  const struct {
    const char* codeset;
    std::string word;
    std::string shown;
  } cases[] = {
      {"UTF-8", "\x1B]0;x\a\x1B[2J", R"("\x1b]0;x\x07\x1b[2J")"},
      {"UTF-8", "1\n2\r\x7F", R"("1\x0a2\x0d\x7f")"},
      {"UTF-8", "caf\xC3\xA9 \xE6\xB8\xA9", "\"caf\xC3\xA9 \xE6\xB8\xA9\""},  // characters stay
      {"UTF-8",
       "\xC2\x9B"
       "2J",
       R"("\xc2\x9b2J")"},  // U+009B, the C1 CSI
      {"UTF-8",
       "\x9B"
       "2J\xC3",
       R"("\x9b2J\xc3")"},                                             // bytes of no character
      {"UTF-8", "\xC0\xAF\xED\xA0\x80", R"("\xc0\xaf\xed\xa0\x80")"},  // overlong, surrogate
      {"utf8", long_word, "\"" + std::string(64, 'a') + "...\""},
      {"UTF-8", cut_before_a_character, "\"" + std::string(63, 'b') + "...\""},
      // Shift-JIS: 0x80 to 0x9F lead its characters ("温" is 0x89 0xB7).
      {"SHIFT_JIS", "\x89\xB7\x1B", "\"\x89\xB7\\x1b\""},
      // A lead byte takes no control byte for its trail byte.
      {"SHIFT_JIS", "\x89\n", "\"\x89\\x0a\""},
      {"SHIFT_JIS", std::string(63, 'c') + "\x89\xB7", "\"" + std::string(63, 'c') + "...\""},
      // One byte a character: 0x80 to 0x9F are the C1 controls.
      {"ISO-8859-1",
       "\x9B"
       "2J\xE9",
       "\"\\x9b2J\xE9\""},
      {"ANSI_X3.4-1968", "\x85", R"("\x85")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserText(false, c.codeset).Quoted(c.word), c.shown) << c.codeset << " " << c.shown;
  }
}

TEST(UserTextTest, OurTextsInTheUsersCodeSet) {
  // "温度" in Shift-JIS, then in UTF-8 and in EUC-JP.
  const std::string_view shift_jis = "\x89\xB7\x93\x78";
#ifndef _WIN32  // Windows keeps them Shift-JIS, its console showing them as Unicode
  EXPECT_EQ(UserText(true, "UTF-8").Ours(shift_jis), "\xE6\xB8\xA9\xE5\xBA\xA6");
  EXPECT_EQ(UserText(true, "EUC-JP").Ours(shift_jis), "\xB2\xB9\xC5\xD9");
#endif
  EXPECT_EQ(UserText(true, "SHIFT_JIS").Ours(shift_jis), shift_jis);
  EXPECT_EQ(UserText(false, "ANSI_X3.4-1968").Ours("ascii"), "ascii");
}

TEST(UserTextTest, JapaneseByTheLocaleOfMessages) {
  const struct {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    bool japanese;
  } cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", true},
      {nullptr, "ja_JP.eucJP", "C", true},
      {"ja_JP.SJIS", "C", "C", true},
      {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", false},  // LC_ALL first
      {"", nullptr, "ja", true},                   // an empty value is no setting
      {nullptr, nullptr, "en_US.UTF-8", false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    FakeOs os;
    if (c.lc_all) os.SetEnv("LC_ALL", c.lc_all);
    if (c.lc_messages) os.SetEnv("LC_MESSAGES", c.lc_messages);
    if (c.lang) os.SetEnv("LANG", c.lang);
#ifdef _WIN32
    (void)c.japanese;  // the system's interface language decides
    EXPECT_EQ(UserReadsJapanese(os), platform::InterfaceIsJapanese().value());
#else
    EXPECT_EQ(UserReadsJapanese(os), c.japanese)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lang ? c.lang : "-");
#endif
  }
}

// Lines end as the platform's own programs end theirs. An answer that cannot
// be written says so on the standard error stream and ends with a status of
// its own; a mistake ends with another. Neither is control-Break's 1,
// window-close's 2 nor any report's.
TEST(UserAnswersTest, LineEndsAndStatusesOfTheirOwn) {
  const UserText user(false, "UTF-8");
  const std::string end(platform::kTextLineEnd);
  FakeOs os;
  EXPECT_EQ(WriteAnswer(os, user, "a\nb\n"), 0u);
  EXPECT_EQ(os.written(kStdout), "a" + end + "b" + end);
  os.FailWrites(kStdout, 28);  // ENOSPC: the fake's text for it
  EXPECT_EQ(WriteAnswer(os, user, VersionText()), kAnswerNotWrittenStatus);
  EXPECT_EQ(os.written(kStderr),
            "morvandelquistor: cannot write to standard output: No space left on device" + end);
  FakeOs mistaken;
  EXPECT_EQ(WriteMistake(mistaken, user, "morvandelquistor: x"), kCommandLineMistakeStatus);
  EXPECT_EQ(mistaken.written(kStderr), "morvandelquistor: x" + end);
  EXPECT_EQ(mistaken.written(kStdout), "");
  for (std::uint32_t status : {kAnswerNotWrittenStatus, kCommandLineMistakeStatus}) {
    EXPECT_GT(status, 2u);
    for (int number = 0; number <= 0xFFFF; ++number) {
      if (std::optional<CatalogueEntry> report = MessageCatalogue(number)) {
        EXPECT_NE(report->code.value() & 0xFF, status) << number;
      }
    }
  }
  EXPECT_NE(kAnswerNotWrittenStatus, kCommandLineMistakeStatus);
}

}  // namespace
}  // namespace runtime
