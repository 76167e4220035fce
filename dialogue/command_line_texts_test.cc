#include "dialogue/command_line_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dialogue {
namespace {

const runtime::UserText kEnglish(false, "UTF-8");
const runtime::UserText kJapaneseShiftJis(true, "SHIFT_JIS");

// One mistake of each kind, with words that a terminal would take for
// commands, and the longest value.
std::vector<Mistake> EveryMistake() {
  std::vector<Mistake> mistakes;
  for (int kind = 0; kind <= static_cast<int>(Mistake::Kind::kNoPitch); ++kind) {
    Mistake mistake;
    mistake.kind = static_cast<Mistake::Kind>(kind);
    mistake.option = "--tmin";
    mistake.word = "1\n2\x1B[2J" + std::string(200, '9');
    mistake.second_word = "\r";
    mistake.candidates = {"tmin", "tmax"};
    mistake.fault = Mistake::Fault::kOutOfRange;
    mistake.rounded = 2147483648.0f;
    mistakes.push_back(mistake);
  }
  return mistakes;
}

// Each mistake is one line, in either language, that points to the help.
TEST(CommandLineTextsTest, EachMistakeIsOneLine) {
  for (const runtime::UserText* user : {&kEnglish, &kJapaneseShiftJis}) {
    for (const Mistake& mistake : EveryMistake()) {
      const std::string line = MistakeLine(mistake, *user);
      EXPECT_TRUE(line.starts_with("morvandelquistor: ")) << line;
      EXPECT_NE(line.find("morvandelquistor --help"), std::string::npos) << line;
      for (const char c : line) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << line;
      }
      EXPECT_LT(line.size(), 400u) << line;
    }
  }
}

TEST(CommandLineTextsTest, JapaneseLinesInTheUsersCodeSet) {
  Mistake mistake;
  mistake.kind = Mistake::Kind::kNoTemperature;
  mistake.option = "--tmax";
  mistake.word = "2147483600";
  mistake.fault = Mistake::Fault::kOutOfRange;
  mistake.rounded = 2147483648.0f;
  // "--tmax "2147483600" は温度ではありません (単精度に丸めると 2147483648 です)。..."
  const std::string shift_jis = MistakeLine(mistake, kJapaneseShiftJis);
  EXPECT_TRUE(
      shift_jis.starts_with("morvandelquistor: --tmax \"2147483600\" \x82\xCD\x89\xB7\x93\x78"))
      << shift_jis;
  EXPECT_NE(shift_jis.find("\x8A\xDB\x82\xDF\x82\xE9\x82\xC6 2147483648 "), std::string::npos);
#ifndef _WIN32
  // The user's word stays as given while the texts are converted.
  mistake.word = "\xE6\xB8\xA9";  // "温" in UTF-8
  const std::string utf8 = MistakeLine(mistake, runtime::UserText(true, "UTF-8"));
  EXPECT_TRUE(
      utf8.starts_with("morvandelquistor: --tmax \"\xE6\xB8\xA9\" "
                       "\xE3\x81\xAF\xE6\xB8\xA9\xE5\xBA\xA6"))
      << utf8;
  EXPECT_TRUE(utf8.ends_with("(morvandelquistor --help \xE3\x82\x92\xE5\x8F\x82\xE7\x85\xA7)"))
      << utf8;
#endif
}

TEST(CommandLineTextsTest, HelpInEitherLanguage) {
  const std::string english = AnswerText(Answer::kHelp, kEnglish);
  EXPECT_TRUE(english.starts_with("Usage: morvandelquistor\n"));
  const std::string japanese = AnswerText(Answer::kHelp, kJapaneseShiftJis);
  // "使い方: morvandelquistor"
  EXPECT_TRUE(japanese.starts_with("\x8E\x67\x82\xA2\x95\xFB: morvandelquistor\n"));
  for (const std::string* help : {&english, &japanese}) {
    for (const char* option : {"--tmin T", "--tmax T", "--pitch P", "--print", "--csv", "4",
                               "QUA_PRINTER", "QUAV0", "QUAV5", "QUAV6", "QUA_CONSOLE_UTF8"}) {
      EXPECT_NE(help->find(option), std::string::npos) << option;
    }
    // Where the rest is: the manual page, or on Windows the archive's README.txt.
#ifdef _WIN32
    EXPECT_NE(help->find("README.txt"), std::string::npos);
    EXPECT_EQ(help->find("man "), std::string::npos);
#else
    EXPECT_NE(help->find("man morvandelquistor"), std::string::npos);
#endif
    // Every line fits 80 columns: a Shift-JIS byte is a column.
    std::size_t start = 0;
    for (std::size_t end; (end = help->find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LT(end - start, 80u) << help->substr(start, end - start);
    }
  }
  EXPECT_EQ(AnswerText(Answer::kVersion, kJapaneseShiftJis), runtime::VersionText());
}

}  // namespace
}  // namespace dialogue
