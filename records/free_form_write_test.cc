// The free-form writes: character items side by side in lines of 80 bytes
// after a blank, and lines that end themselves.
#include "records/free_form_write.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/fake_os.h"
#include "tests/test_support.h"

namespace records {
namespace {

using testing_support::FakeOs;
using testing_support::Strings;

constexpr platform::Handle kConsole = testing_support::kStdout;
constexpr int kBrokenPipe = 32;

// A list channel on the console.
class FreeFormWriteTest : public ::testing::Test {
 protected:
  FakeOs os;
  DeviceLine console_line;
  RecordBuffer screen_buffer;
  RecordWriter screen{os, kConsole, CarriageControl::kList, console_line, screen_buffer};

  Failure FreeForm(std::initializer_list<std::string_view> items) {
    std::vector<std::string_view> list(items);
    return FreeFormWrite(screen, list);
  }
};

TEST_F(FreeFormWriteTest, EmptyFreeFormWriteIsCrLf) {
  EXPECT_FALSE(FreeForm({}));
  EXPECT_EQ(os.writes(kConsole), Strings({"\r\n"}));
}

TEST_F(FreeFormWriteTest, FreeFormItemsStandSideBySide) {
  EXPECT_FALSE(FreeForm({"ab", "cd", "", "e"}));
  EXPECT_EQ(os.writes(kConsole), Strings({" abcde\r\n"}));
}

TEST_F(FreeFormWriteTest, FreeFormWithOneEmptyItemIsABlank) {
  // An item, though empty, is put after the blank; only an empty list has none.
  EXPECT_FALSE(FreeForm({""}));
  EXPECT_EQ(os.writes(kConsole), Strings({" \r\n"}));
}

TEST_F(FreeFormWriteTest, ShiftJisTextIsWrittenUnchanged) {
  std::string_view title = "\x89\xBA\x8C\xC0\x89\xB7\x93\x78\xA5";
  EXPECT_FALSE(FreeForm({title}));
  EXPECT_EQ(os.written(kConsole), " " + std::string(title) + "\r\n");
}

TEST_F(FreeFormWriteTest, FailedWriteAbandonsAMultiLineFreeFormWrite) {
  os.FailWrites(kConsole, kBrokenPipe, /*sticky=*/false);
  std::string first(50, 'a');
  std::string second(50, 'b');
  Failure failure = FreeForm({first, second});
  EXPECT_EQ(failure.number, kErrorDuringWrite);
  // The second line is not written after the first one failed.
  EXPECT_TRUE(os.writes(kConsole).empty());
}

// Lines of 80 bytes

struct FreeFormCase {
  const char* name;
  std::vector<std::string> items;
  std::vector<std::string> lines;  // each written as " ...\r\n" etc.
};

using testing_support::Rep;

TEST(FreeFormLineTest, Table) {
  const FreeFormCase cases[] = {
      {"79 bytes fill the line with the blank", {Rep('a', 79)}, {" " + Rep('a', 79)}},
      {"two items fill the line",
       {Rep('a', 40), Rep('b', 39)},
       {" " + Rep('a', 40) + Rep('b', 39)}},
      {"an item that does not fit starts a new line",
       {Rep('a', 40), Rep('b', 40)},
       {" " + Rep('a', 40), " " + Rep('b', 40)}},
      {"one byte over", {Rep('a', 79), "b"}, {" " + Rep('a', 79), " b"}},
      {"three lines",
       {Rep('a', 40), Rep('b', 40), Rep('c', 40)},
       {" " + Rep('a', 40), " " + Rep('b', 40), " " + Rep('c', 40)}},
      {"empty items never start a line", {Rep('a', 79), "", ""}, {" " + Rep('a', 79)}},
      // An item of 80 bytes fits the room of an empty line (80), so the blank
      // is put; it then fills the rest and goes on after a blank.
      {"80 bytes", {Rep('a', 80)}, {" " + Rep('a', 79), " a"}},
      // Longer than a whole line: no room for the blank before it, which is
      // put only where the item fits; it fills the line and continues after
      // a blank.
      {"100 bytes", {Rep('a', 100)}, {Rep('a', 80), " " + Rep('a', 20)}},
      {"250 bytes",
       {Rep('a', 250)},
       {Rep('a', 80), " " + Rep('a', 79), " " + Rep('a', 79), " " + Rep('a', 12)}},
      {"a long item after a short one",
       {"xy", Rep('a', 100), "z"},
       {" xy", Rep('a', 80), " " + Rep('a', 20) + "z"}},
      {"after the split the next item may follow",
       {Rep('a', 100), Rep('b', 60)},
       {Rep('a', 80), " " + Rep('a', 20), " " + Rep('b', 60)}},
  };
  for (const FreeFormCase& c : cases) {
    FakeOs os;
    DeviceLine line;
    RecordBuffer buffer;
    RecordWriter writer(os, kConsole, CarriageControl::kList, line, buffer);
    std::vector<std::string_view> items(c.items.begin(), c.items.end());
    EXPECT_FALSE(FreeFormWrite(writer, items)) << c.name;
    std::vector<std::string> expected;
    for (const std::string& l : c.lines) {
      EXPECT_LE(l.size(), 80u) << c.name;
      expected.push_back(l + "\r\n");
    }
    EXPECT_EQ(os.writes(kConsole), expected) << c.name;
  }
}

// Lines with their own ends go as they are, in one write, after the LF an
// ASA line owes; the device's line is then fresh.
TEST_F(FreeFormWriteTest, LinesGoAsTheyAre) {
  console_line.state = LineState::AfterReturn;
  console_line.settle_handle = kConsole;
  EXPECT_FALSE(LinesWrite(screen, "a,b\r\n1,2\r\n"));
  EXPECT_FALSE(LinesWrite(screen, "<svg>\n"));
  EXPECT_EQ(os.writes(kConsole), Strings({"\na,b\r\n1,2\r\n", "<svg>\n"}));
  EXPECT_EQ(console_line.state.load(), LineState::Fresh);
}

}  // namespace
}  // namespace records
