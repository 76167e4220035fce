#include "runtime/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/reports.h"
#include "tests/fake_os.h"

namespace runtime {
namespace {

std::optional<std::string_view> AnswerTo(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "morvandelquistor");
  return CommandLineAnswer(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLineTest, HelpAndVersionAreAnsweredEverythingElseIgnored) {
  const std::optional<std::string_view> help = AnswerTo({"--help"});
  ASSERT_TRUE(help.has_value());
  EXPECT_TRUE(help->starts_with("Usage: morvandelquistor [--help | --version]\n"));
  // Where the rest is: the manual page, or on Windows the archive's README.txt.
#ifdef _WIN32
  EXPECT_NE(help->find("README.txt"), std::string_view::npos);
  EXPECT_EQ(help->find("man "), std::string_view::npos);
#else
  EXPECT_NE(help->find("man morvandelquistor"), std::string_view::npos);
#endif
  EXPECT_EQ(AnswerTo({"--version"}), VersionText());
  EXPECT_EQ(AnswerTo({"x", "--version", "--help"}), VersionText());  // the first of them
  EXPECT_EQ(AnswerTo({}), std::nullopt);
  EXPECT_EQ(AnswerTo({"-h", "help", "--helpful", "--"}), std::nullopt);
  EXPECT_EQ(AnswerTo({"--versionx", "--version=1", "-version", "--Version"}), std::nullopt);
}

// An answer that cannot be written says so on the standard error stream and
// ends with a status of its own, not control-Break's 1 nor any report's.
TEST(CommandLineTest, AnAnswerThatCannotBeWrittenSaysSo) {
  testing_support::FakeOs os;
  EXPECT_EQ(WriteCommandLineAnswer(os, VersionText()), 0u);
  EXPECT_EQ(os.written(testing_support::kStdout), VersionText());
  os.FailWrites(testing_support::kStdout, 28);  // ENOSPC: the fake's text for it
  EXPECT_EQ(WriteCommandLineAnswer(os, VersionText()), kAnswerNotWrittenStatus);
  EXPECT_EQ(os.written(testing_support::kStderr),
            "morvandelquistor: cannot write to standard output: No space left on device\n");
  for (int number = 0; number <= 0xFFFF; ++number) {
    if (std::optional<CatalogueEntry> report = MessageCatalogue(number)) {
      EXPECT_NE(report->code.value() & 0xFF, kAnswerNotWrittenStatus) << number;
    }
  }
}

}  // namespace
}  // namespace runtime
