#include "runtime/file_users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runtime {
namespace {

using platform::StandardStream;
using Use = FileUsers::Use;
using Kind = FileUsers::User::Kind;

constexpr platform::FileId kFile{1, 100};
constexpr platform::FileId kOtherFile{1, 200};

struct Declared {
  Kind kind;
  int number;
  FileUsers::File file;
  Use use;
};

Declared Standard(StandardStream stream, Use use, platform::FileId file = kFile) {
  return {Kind::kStandard, static_cast<int>(stream), {file, {}}, use};
}
Declared Channel(int number, Use use, platform::FileId file = kFile) {
  return {Kind::kChannel, number, {file, {}}, use};
}
Declared NewFile(int number, const char* path, Use use) {
  return {Kind::kChannel, number, {std::nullopt, path}, use};
}
Declared ReportFile(platform::FileId file = kFile) {
  return {Kind::kReportFile, 0, {file, {}}, Use::kAppends};
}

struct Case {
  const char* what;
  std::vector<Declared> uses;  // in the order of first use
  int refused;                 // the number of the user refused, -1 for none
};

// Every pair of uses of one file is held to the rule: readers share, and
// writers that both append; any other pair with a writer is refused, and it
// is the later user that is refused. The standard streams never refuse one
// another.
TEST(FileUsersTest, ThePairsThatTheRuleRefuses) {
  const Case cases[] = {
      {"answers on standard input, the screen's file",
       {Standard(StandardStream::kInput, Use::kReads), Channel(6, Use::kWrites)},
       6},
      {"standard output appending, the answers",
       {Standard(StandardStream::kOutput, Use::kAppends), Channel(5, Use::kReads)},
       5},
      {"standard output, the printer",
       {Standard(StandardStream::kOutput, Use::kWrites), Channel(9, Use::kAppends)},
       9},
      {"standard output appending, the printer",
       {Standard(StandardStream::kOutput, Use::kAppends), Channel(9, Use::kAppends)},
       -1},
      {"standard output appending, the screen's file",
       {Standard(StandardStream::kOutput, Use::kAppends), Channel(6, Use::kWrites)},
       6},
      {"standard error, the printer",
       {Standard(StandardStream::kError, Use::kWrites), Channel(9, Use::kAppends)},
       9},
      {"the screen's file, then the answers",
       {Channel(6, Use::kWrites), Channel(5, Use::kReads)},
       5},
      {"the screen's file, then the printer",
       {Channel(6, Use::kWrites), Channel(9, Use::kAppends)},
       9},
      {"two plain writers", {Channel(6, Use::kWrites), Channel(7, Use::kWrites)}, 7},
      {"the answers read twice", {Channel(5, Use::kReads), Channel(7, Use::kReads)}, -1},
      {"the answers, then the printer", {Channel(5, Use::kReads), Channel(9, Use::kAppends)}, 9},
      {"the screen appending to a FIFO, the printer",
       {Channel(6, Use::kAppends), Channel(9, Use::kAppends)},
       -1},
      {"the report file is standard output",
       {Standard(StandardStream::kOutput, Use::kWrites), ReportFile()},
       0},
      {"the report file is the screen's file", {Channel(6, Use::kWrites), ReportFile()}, 0},
      {"the report file is the printer's", {Channel(9, Use::kAppends), ReportFile()}, -1},
      {"the standard streams share as they came",
       {Standard(StandardStream::kInput, Use::kReads),
        Standard(StandardStream::kOutput, Use::kWrites),
        Standard(StandardStream::kError, Use::kWrites)},
       -1},
      {"another file",
       {Standard(StandardStream::kOutput, Use::kWrites, kOtherFile), Channel(6, Use::kWrites)},
       -1},
      {"one new file by its path",
       {NewFile(6, "/cwd/new", Use::kWrites), NewFile(9, "/cwd/new", Use::kAppends)},
       9},
      {"two new files",
       {NewFile(6, "/cwd/a", Use::kWrites), NewFile(9, "/cwd/b", Use::kAppends)},
       -1},
      {"the first refused pair decides",
       {Standard(StandardStream::kOutput, Use::kWrites), Channel(6, Use::kAppends, kOtherFile),
        Channel(5, Use::kReads, kOtherFile), Channel(9, Use::kAppends)},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileUsers users;
    for (const Declared& use : c.uses) {
      users.Declare({use.kind, use.number, "name " + std::to_string(use.number)}, use.file,
                    use.use);
    }
    const FileUsers::User* refused = users.FirstRefused();
    if (c.refused < 0) {
      EXPECT_EQ(refused, nullptr);
    } else {
      ASSERT_NE(refused, nullptr);
      EXPECT_EQ(refused->number, c.refused);
      EXPECT_EQ(refused->name, "name " + std::to_string(c.refused));
    }
  }
}

// An open is held to the same rule with the file it reached: a name that
// reached no file at the start may reach another user's file by then. The
// channel's own declaration is not its rival, and an allowed open takes its
// place.
TEST(FileUsersTest, AnOpenChecksTheFileItReached) {
  FileUsers users;
  users.Declare({Kind::kStandard, 1, {}}, {kFile, {}}, Use::kWrites);
  users.Declare({Kind::kChannel, 6, "/cwd/link"}, {std::nullopt, "/cwd/link"}, Use::kWrites);
  users.Declare({Kind::kChannel, 9, "PRN"}, {kOtherFile, {}}, Use::kAppends);
  EXPECT_FALSE(users.Open(6, kFile, Use::kWrites));       // standard output's file
  EXPECT_FALSE(users.Open(6, kOtherFile, Use::kWrites));  // the printer's
  EXPECT_TRUE(users.Open(9, kOtherFile, Use::kAppends));
  constexpr platform::FileId kThird{1, 300};
  EXPECT_TRUE(users.Open(6, kThird, Use::kWrites));
  EXPECT_FALSE(users.Open(5, kThird, Use::kReads));  // now the screen's file
  EXPECT_TRUE(users.Open(6, kThird, Use::kWrites));  // the screen's next open
}

}  // namespace
}  // namespace runtime
