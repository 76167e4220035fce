/*
 * Tests how ReadCommandLine sorts the arguments into the dialogue, an answer, a table or a
 * mistake, and how the helpers word and write what it returns. Every case goes through Read, which
 * puts the program's name in front as argv[0], so a case lists only what follows the name. The
 * Japanese choice is tested through UserReadsJapanese against a FakeOs environment. The two
 * statuses are checked against every entry of the message catalogue, so that no report's low byte
 * can be taken for either of them.
 */
#include "runtime/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/reports.h"
#include "tests/fake_os.h"

namespace runtime {
namespace {

// The vector is taken by value, so inserting the name leaves the caller's list alone; its data()
// stays valid for the whole call because the vector lives until Read returns.
CommandLine Read(std::vector<const char*> arguments, bool japanese = false) {
  arguments.insert(arguments.begin(), "morvandelquistor");
  return ReadCommandLine(static_cast<int>(arguments.size()), arguments.data(), japanese);
}

// A kind other than kMistake fails here but the text is still returned, so the caller's comparison
// also fails and shows what came back instead.
std::string MistakeOf(std::vector<const char*> arguments) {
  const CommandLine line = Read(arguments);
  EXPECT_EQ(line.kind, CommandLine::Kind::kMistake);
  return line.text;
}

TEST(CommandLineTest, NoArgumentIsTheDialogue) {
  EXPECT_EQ(Read({}).kind, CommandLine::Kind::kDialogue);
}

TEST(CommandLineTest, HelpAndVersionAreAnsweredWhereTheyStand) {
  const CommandLine help = Read({"--help"});
  ASSERT_EQ(help.kind, CommandLine::Kind::kAnswer);
  EXPECT_TRUE(help.text.starts_with("Usage: morvandelquistor\n"));
  // "status 4" is the value of kCommandLineMistakeStatus, so changing that constant means changing
  // the help text too; the streamed word names the entry that is missing.
  for (const char* option : {"--tmin T", "--tmax T", "--pitch P", "--print", "--csv", "status 4",
                             "QUA_PRINTER", "QUAV0", "QUAV5", "QUAV6", "QUA_CONSOLE_UTF8"}) {
    EXPECT_NE(help.text.find(option), std::string::npos) << option;
  }
  // Where the rest is: the manual page, or on Windows the archive's README.txt.
#ifdef _WIN32
  EXPECT_NE(help.text.find("README.txt"), std::string::npos);
  EXPECT_EQ(help.text.find("man "), std::string::npos);
#else
  EXPECT_NE(help.text.find("man morvandelquistor"), std::string::npos);
#endif
  EXPECT_EQ(Read({"--version"}).text, VersionText());
  // Reading goes in order and the first answer ends it, so whichever of --help and --version comes
  // first decides.
  EXPECT_EQ(Read({"--version", "--help"}).text, VersionText());  // the first of them
  // Options before --help are not checked for completeness and nothing after it is read: the
  // missing --tmax and --pitch and the unknown --bogus are never reported.
  EXPECT_EQ(Read({"--tmin", "1", "--help", "--bogus"}).text, help.text);
  EXPECT_EQ(Read({"--vers"}).text, VersionText());  // an abbreviation, as getopt_long takes it
  // A mistake before them is told.
  EXPECT_EQ(Read({"--bogus", "--help"}).kind, CommandLine::Kind::kMistake);
}

TEST(CommandLineTest, JapaneseHelpInShiftJis) {
  const CommandLine help = Read({"--help"}, true);
  ASSERT_EQ(help.kind, CommandLine::Kind::kAnswer);
  // "使い方: morvandelquistor"
  EXPECT_TRUE(help.text.starts_with("\x8E\x67\x82\xA2\x95\xFB: morvandelquistor\n"));
  for (const char* option : {"--tmin T", "--pitch P", "--print", "--csv", "QUA_PRINTER", "QUAV6"}) {
    EXPECT_NE(help.text.find(option), std::string::npos) << option;
  }
  // Every line fits 80 columns: a Shift-JIS byte is a column.
  std::size_t start = 0;
  // Each pass takes end as the next line feed, so end - start is one line's length in bytes and
  // must be at most 79; text after the last line feed is not checked.
  for (std::size_t end; (end = help.text.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LT(end - start, 80u) << help.text.substr(start, end - start);
  }
}

TEST(CommandLineTest, TableOptions) {
  // Mixes the spaced form with the --tmax=120 form; both leave the bare value string in the table.
  const CommandLine table = Read({"--tmin", "-10.5", "--tmax=120", "--pitch", "1", "--csv"});
  ASSERT_EQ(table.kind, CommandLine::Kind::kTable);
  EXPECT_EQ(table.table.tmin, "-10.5");  // a value that begins with "-" is still the value
  EXPECT_EQ(table.table.tmax, "120");
  EXPECT_EQ(table.table.pitch, "1");
  EXPECT_TRUE(table.table.csv);
  EXPECT_FALSE(table.table.print);
  // The table options may come in any order, and --print alone leaves csv false.
  const CommandLine printed = Read({"--print", "--pitch", "10", "--tmax", "1", "--tmin", "0"});
  ASSERT_EQ(printed.kind, CommandLine::Kind::kTable);
  EXPECT_TRUE(printed.table.print);
  // The values are the dialogue's to check (dialogue/one_table.h).
  EXPECT_EQ(Read({"--tmin", "x", "--tmax", "", "--pitch", "7"}).kind, CommandLine::Kind::kTable);
}

// Each `what` is only the middle of the line; MistakeLine adds the program's name before it and
// the pointer to --help after it.
TEST(CommandLineTest, MistakesAreNamed) {
  const struct {
    std::vector<const char*> arguments;
    const char* what;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--bogus=1"}, "unknown option \"--bogus\""},
      {{"-h"}, "unknown option \"-h\""},
      {{"--p", "1"}, "unknown option \"--p\""},  // --pitch or --print
      {{"--tmin"}, "option \"--tmin\" needs a value"},
      {{"--print=yes"}, "option \"--print\" takes no value"},
      {{"--csv", "--csv"}, "option \"--csv\" is given twice"},
      {{"--tmin", "1", "--tmin", "2"}, "option \"--tmin\" is given twice"},
      {{"table"}, "unexpected argument \"table\""},
      {{"--", "--help"}, "unexpected argument \"--help\""},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "1", "x"}, "unexpected argument \"x\""},
      {{"--tmin", "0", "--tmax", "1"},
       "--pitch is missing: a table needs --tmin, --tmax and --pitch"},
      {{"--print"}, "--tmin is missing: a table needs --tmin, --tmax and --pitch"},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "1", "--csv", "--print"},
       "--print and --csv do not go together"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MistakeOf(c.arguments), MistakeLine(c.what)) << c.what;
  }
  // Pins the whole form: the name, a colon and a space, the `what`, then a semicolon and the
  // pointer to --help.
  EXPECT_EQ(MistakeLine("x"), "morvandelquistor: x; see morvandelquistor --help");
}

TEST(CommandLineTest, JapaneseByTheLocaleOfMessages) {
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
    // A new FakeOs for each case, so no variable set by an earlier case is left behind; a null
    // field leaves its variable unset.
    testing_support::FakeOs os;
    if (c.lc_all) os.SetEnv("LC_ALL", c.lc_all);
    if (c.lc_messages) os.SetEnv("LC_MESSAGES", c.lc_messages);
    if (c.lang) os.SetEnv("LANG", c.lang);
#ifdef _WIN32
    (void)c.japanese;  // the system's interface language decides
    // The locale variables are set here but not consulted; the expected value comes from the
    // platform itself, so the case holds whatever the system's language is.
    EXPECT_EQ(UserReadsJapanese(os), platform::InterfaceIsJapanese().value());
#else
    EXPECT_EQ(UserReadsJapanese(os), c.japanese)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lang ? c.lang : "-");
#endif
  }
}

// An answer that cannot be written says so on the standard error stream and
// ends with a status of its own; a mistake ends with another. Neither is
// control-Break's 1, window-close's 2 nor any report's.
TEST(CommandLineTest, StatusesOfTheirOwn) {
  testing_support::FakeOs os;
  EXPECT_EQ(WriteCommandLineAnswer(os, VersionText()), 0u);
  EXPECT_EQ(os.written(testing_support::kStdout), VersionText());
  os.FailWrites(testing_support::kStdout, 28);  // ENOSPC: the fake's text for it
  // After the failed write the status is 3, and the error stream gets the program's name, what
  // failed and the system's text for the error.
  EXPECT_EQ(WriteCommandLineAnswer(os, VersionText()), kAnswerNotWrittenStatus);
  EXPECT_EQ(os.written(testing_support::kStderr),
            "morvandelquistor: cannot write to standard output: No space left on device\n");
  testing_support::FakeOs mistaken;
  EXPECT_EQ(WriteCommandLineMistake(mistaken, MistakeLine("x")), kCommandLineMistakeStatus);
  EXPECT_EQ(mistaken.written(testing_support::kStderr), MistakeLine("x") + "\n");
  // A mistake leaves standard output untouched.
  EXPECT_EQ(mistaken.written(testing_support::kStdout), "");
  for (std::uint32_t status : {kAnswerNotWrittenStatus, kCommandLineMistakeStatus}) {
    EXPECT_GT(status, 2u);
    // Every number from 0 to 0xFFFF is tried; only those with a catalogue entry count, and the low
    // 8 bits of each entry's code, the part a POSIX parent sees, must differ from both statuses.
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
