#include "runtime/command_line.h"

#include <gtest/gtest.h>

#include <vector>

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
  EXPECT_NE(help->find("man morvandelquistor"), std::string_view::npos);
  EXPECT_EQ(AnswerTo({"--version"}), VersionText());
  EXPECT_EQ(AnswerTo({"x", "--version", "--help"}), VersionText());  // the first of them
  EXPECT_EQ(AnswerTo({}), std::nullopt);
  EXPECT_EQ(AnswerTo({"-h", "help", "--helpful", "--"}), std::nullopt);
}

}  // namespace
}  // namespace runtime
