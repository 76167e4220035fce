#include "runtime/file_users.h"

#include <gtest/gtest.h>

#include <functional>

namespace runtime {
namespace {

using platform::StandardStream;
using Use = FileUsers::Use;

constexpr platform::FileId kFile{1, 100};
constexpr platform::FileId kOtherFile{1, 200};

struct Case {
  const char* what;
  std::function<void(FileUsers&)> before;  // standard streams, plans and opens already there
  int channel;
  Use use;
  bool allowed;
};

// Each open against what is there: readers share a file, and so do writers
// that both append; any other pair with a writer is refused. A writer also
// respects the files that the settings name for other channels; a reader
// looks only at what is open.
TEST(FileUsersTest, AnOpenAgainstWhatIsThere) {
  auto standard = [](StandardStream stream, Use use) {
    return [=](FileUsers& users) { users.AddStandard(stream, kFile, use); };
  };
  auto plan = [](int channel, Use use) {
    return [=](FileUsers& users) { users.Plan(channel, kFile, use); };
  };
  auto open = [](int channel, Use use) {
    return [=](FileUsers& users) { ASSERT_TRUE(users.Open(channel, kFile, use)); };
  };
  const Case cases[] = {
      {"answers on standard input, the screen's file",
       standard(StandardStream::kInput, Use::kReads), 6, Use::kWrites, false},
      {"answers on standard input, read again", standard(StandardStream::kInput, Use::kReads), 5,
       Use::kReads, true},
      {"standard output, the answers", standard(StandardStream::kOutput, Use::kWrites), 5,
       Use::kReads, false},
      {"standard output, the printer", standard(StandardStream::kOutput, Use::kWrites), 9,
       Use::kAppends, false},
      {"standard output appending, the printer", standard(StandardStream::kOutput, Use::kAppends),
       9, Use::kAppends, true},
      {"standard output appending, the screen's file",
       standard(StandardStream::kOutput, Use::kAppends), 6, Use::kWrites, false},
      {"standard error, the printer", standard(StandardStream::kError, Use::kWrites), 9,
       Use::kAppends, false},
      {"the answers planned, the screen's file", plan(5, Use::kReads), 6, Use::kWrites, false},
      {"the printer planned, the screen's file", plan(9, Use::kAppends), 6, Use::kWrites, false},
      {"the screen's file planned, the answers", plan(6, Use::kWrites), 5, Use::kReads, true},
      {"a channel's own plan", plan(6, Use::kWrites), 6, Use::kWrites, true},
      {"the answers open, the printer", open(5, Use::kReads), 9, Use::kAppends, false},
      {"the answers open, read again", open(5, Use::kReads), 7, Use::kReads, true},
      {"the screen's file open, the answers", open(6, Use::kWrites), 5, Use::kReads, false},
      {"the printer open, appended to again", open(9, Use::kAppends), 7, Use::kAppends, true},
      {"another file",
       [](FileUsers& users) {
         users.AddStandard(StandardStream::kOutput, kOtherFile, Use::kWrites);
       },
       6, Use::kWrites, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileUsers users;
    c.before(users);
    EXPECT_EQ(users.Open(c.channel, kFile, c.use), c.allowed);
  }
}

// A closed channel's file is free again; a refused open leaves no trace.
TEST(FileUsersTest, ACloseFreesTheFile) {
  FileUsers users;
  ASSERT_TRUE(users.Open(9, kFile, Use::kAppends));
  EXPECT_FALSE(users.Open(6, kFile, Use::kWrites));
  EXPECT_TRUE(users.Open(7, kFile, Use::kAppends));
  users.Close(9);
  EXPECT_FALSE(users.Open(6, kFile, Use::kWrites));  // channel 7 still appends
  users.Close(7);
  EXPECT_TRUE(users.Open(6, kFile, Use::kWrites));
  EXPECT_FALSE(users.Open(5, kFile, Use::kReads));
}

// The streams that the process was started with never refuse one another:
// "> f 2>&1" and "<> f >&0" are the starter's choice.
TEST(FileUsersTest, TheStandardStreamsShareAsTheyCame) {
  FileUsers users;
  users.AddStandard(StandardStream::kInput, kFile, Use::kReads);
  users.AddStandard(StandardStream::kOutput, kFile, Use::kWrites);
  users.AddStandard(StandardStream::kError, kFile, Use::kWrites);
  EXPECT_FALSE(users.Open(5, kFile, Use::kReads));
  EXPECT_TRUE(users.Open(5, kOtherFile, Use::kReads));
}

}  // namespace
}  // namespace runtime
