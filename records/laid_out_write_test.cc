// The laid-out write ("The walk"): literals, nX, fields with
// repeats, groups, slashes, $, BN, running out of items, and the records that
// reach the device through RecordWriter, one write each.
#include "records/laid_out_write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "records/item.h"
#include "records/layout.h"
#include "tests/fake_os.h"
#include "tests/test_support.h"

namespace records {
namespace {

using testing_support::FakeOs;
using testing_support::Rep;

// The console handle; every case of the walk table and the list-channel tests write to it.
constexpr platform::Handle kConsole = testing_support::kStdout;
// The printer handle; the ASA tests send their records here, so each expectation reads this
// handle's writes.
constexpr platform::Handle kPrinter = testing_support::kFirstOpened;

// Makes one integer item per value, in the given order. The walk takes items left to right as
// fields ask for them.
std::vector<Item> Ints(std::initializer_list<std::int32_t> values) {
  std::vector<Item> items;
  for (std::int32_t v : values) items.push_back(Item::Integer(v));
  return items;
}

// Makes one binary32 item per value, in order, for the real fields.
std::vector<Item> Reals(std::initializer_list<float> values) {
  std::vector<Item> items;
  for (float v : values) items.push_back(Item::Real(v));
  return items;
}

// One channel with its own device line.
struct Channel {
  explicit Channel(CarriageControl carriage, platform::Handle device = kConsole)
      : handle(device), writer(os, device, carriage, line, buffer) {}

  // With no items, the first field of the layout finds none and ends the record and the statement
  // there.
  Failure Write(Layout layout, const std::vector<Item>& items = {}) {
    return LaidOutWrite(writer, layout, items);
  }
  // The fake system's list of writes to this channel's handle. The tests count one entry per
  // record the writer sends.
  const std::vector<std::string>& writes() { return os.writes(handle); }

  FakeOs os;
  DeviceLine line;
  RecordBuffer buffer;
  platform::Handle handle;
  // Declared last because members are built in declaration order and the constructor hands os,
  // line and buffer to the writer. Above them it would be given members not yet constructed.
  RecordWriter writer;
};

// One walk of a layout with its items, and the records expected on a list channel.
struct WalkCase {
  const char* name;
  CodedLayout layout;
  std::vector<Item> items;
  std::vector<std::string> records;  // as sent on a list channel, CR LF included
};

// Every case on a list channel: each record one write, in order.
TEST(LaidOutWriteTest, WalkTable) {
  // Worked case, "running out inside a group": each of the three passes writes "." and then a
  // field. The fourth pass writes "." and its field finds no item, so the record ends and "never"
  // is not written. In "slash inside a group", the last pass ends with a slash, so the end of the
  // layout adds an empty record.
  const WalkCase cases[] = {
      {"one literal", Encode({Lit("AB")}), {}, {"AB\r\n"}},
      {"literals side by side", Encode({Lit("AB"), Lit("CD")}), {}, {"ABCD\r\n"}},
      {"empty layout: one empty record", Encode({}), {}, {"\r\n"}},
      {"Shift-JIS literal", Encode({Lit("\x93\x78\xA5")}), {}, {"\x93\x78\xA5\r\n"}},
      {"nX between literals", Encode({Lit("A"), X(3), Lit("B")}), {}, {"A   B\r\n"}},
      {"nX at the start", Encode({X(2), Lit("B")}), {}, {"  B\r\n"}},
      {"nX at the end does not lengthen", Encode({Lit("A"), X(5)}), {}, {"A\r\n"}},
      {"only nX: empty record", Encode({X(40)}), {}, {"\r\n"}},
      {"nX after a field", Encode({I(3), X(4)}), Ints({7}), {"  7\r\n"}},
      {"nX then a field", Encode({X(2), I(4)}), Ints({7}), {"     7\r\n"}},
      {"integer fields", Encode({I(4), I(4)}), Ints({0, -999}), {"   0-999\r\n"}},
      {"too wide: asterisks", Encode({I(4)}), Ints({10000}), {"****\r\n"}},
      {"repeated field", Encode({I(2).Times(3)}), Ints({1, 2, 3}), {" 1 2 3\r\n"}},
      {"real field", Encode({F(7, 1)}), Reals({2.5f}), {"    2.5\r\n"}},
      {"group of literals", Encode({Group(3), Lit("ab"), EndGroup()}), {}, {"ababab\r\n"}},
      {"group with a field",
       Encode({Lit("["), Group(3), I(2), Lit(";"), EndGroup(), Lit("]")}),
       Ints({1, 2, 3}),
       {"[ 1; 2; 3;]\r\n"}},
      {"nested groups",
       Encode({Group(2), Lit("<"), Group(3), I(1), EndGroup(), Lit(">"), EndGroup()}),
       Ints({1, 2, 3, 4, 5, 6}),
       {"<123><456>\r\n"}},
      {"nested three deep",
       Encode({Group(2), Group(2), Group(2), Lit("x"), EndGroup(), Lit("-"), EndGroup(), Lit("|"),
               EndGroup()}),
       {},
       {"xx-xx-|xx-xx-|\r\n"}},
      {"group of one pass", Encode({Group(1), Lit("a"), EndGroup(), Lit("b")}), {}, {"ab\r\n"}},
      {"slash", Encode({Lit("A"), Slash(), Lit("B")}), {}, {"A\r\n", "B\r\n"}},
      {"slash with count 3",
       Encode({Lit("A"), Slash(3), Lit("B")}),
       {},
       {"A\r\n", "\r\n", "\r\n", "B\r\n"}},
      {"/, / gives an empty record between",
       Encode({Lit("A"), Slash(), Slash(), Lit("B")}),
       {},
       {"A\r\n", "\r\n", "B\r\n"}},
      {"ending with a slash ends with an empty record",
       Encode({Lit("H"), Slash()}),
       {},
       {"H\r\n", "\r\n"}},
      {"only a slash: two empty records", Encode({Slash()}), {}, {"\r\n", "\r\n"}},
      {"slash with count 0 ends nothing", Encode({Lit("A"), Slash(0), Lit("B")}), {}, {"AB\r\n"}},
      {"slash with count 2 at the end",
       Encode({Lit("A"), Slash(2)}),
       {},
       {"A\r\n", "\r\n", "\r\n"}},
      {"slash inside a group",
       Encode({Group(2), Lit("r"), I(1), Slash(), EndGroup()}),
       Ints({1, 2}),
       {"r1\r\n", "r2\r\n", "\r\n"}},
      {"slash then nX: the new record starts at its first byte",
       Encode({Lit("AAAA"), X(3), Slash(), X(1), Lit("B")}),
       {},
       {"AAAA\r\n", " B\r\n"}},
      {"no item for the field: the record ends there",
       Encode({Lit("A"), I(4), Lit("B")}),
       {},
       {"A\r\n"}},
      {"the second field finds no item",
       Encode({Lit("A"), I(4), Lit("B"), I(4), Lit("C")}),
       Ints({1}),
       {"A   1B\r\n"}},
      {"running out inside a repeat",
       Encode({Lit("<"), I(2).Times(5), Lit(">")}),
       Ints({1, 2}),
       {"< 1 2\r\n"}},
      {"running out inside a group",
       Encode({Group(10), Lit("."), F(7, 0), EndGroup(), Lit("never")}),
       Reals({1.0f, 2.0f, 3.0f}),
       {".     1..     2..     3..\r\n"}},
      {"running out after a slash: no more records",
       Encode({Lit("A"), I(1), Slash(), Lit("B"), I(1), Slash(), Lit("C")}),
       Ints({5}),
       {"A5\r\n", "B\r\n"}},
      {"a field with no item as the first descriptor: one empty record",
       Encode({I(4), Lit("x")}),
       {},
       {"\r\n"}},
      {"items left over at the end are not used",
       Encode({Lit("A"), I(1)}),
       Ints({1, 2, 3}),
       {"A1\r\n"}},
      {"$ marks the record", Encode({Lit("P:"), NoAdvance()}), {}, {"P:"}},
      {"$ before the text", Encode({NoAdvance(), Lit("P:")}), {}, {"P:"}},
      {"$ marks only its record",
       Encode({Lit("A"), NoAdvance(), Slash(), Lit("B")}),
       {},
       {"A", "B\r\n"}},
      {"$ on the record after the slash",
       Encode({Lit("A"), Slash(), Lit("B"), NoAdvance()}),
       {},
       {"A\r\n", "B"}},
      {"BN does nothing on output", Encode({BN(), Lit("A"), BN(), I(2)}), Ints({3}), {"A 3\r\n"}},
      {"integer item in a real field is converted", Encode({F(7, 0)}), Ints({5}), {"     5.\r\n"}},
      {"real item in an integer field: asterisks", Encode({I(4)}), Reals({5.0f}), {"****\r\n"}},
      {"zero-width field", Encode({Lit("a"), I(0), Lit("b")}), Ints({5}), {"ab\r\n"}},
      {"long literal then a field (past 133)",
       Encode({Lit(Rep('L', 200)), I(4)}),
       Ints({42}),
       {Rep('L', 200) + "  42\r\n"}},
      {"big nX then a field (past 645)",
       Encode({Lit("a"), X(700), I(4)}),
       Ints({42}),
       {"a" + Rep(' ', 700) + "  42\r\n"}},
      {"repeated nX in a group (past 645)",
       Encode({Group(20), X(50), EndGroup(), Lit("z")}),
       {},
       {Rep(' ', 1000) + "z\r\n"}},
      {"a long record then a short one",
       Encode({Lit("a"), X(300), Lit("b"), Slash(), X(3), Lit("c")}),
       {},
       {"a" + Rep(' ', 300) + "b\r\n", "   c\r\n"}},
  };
  // Each case gets a fresh channel, so no line state, buffer or recorded write carries over from
  // the case before.
  for (const WalkCase& c : cases) {
    Channel channel(CarriageControl::kList);
    EXPECT_FALSE(channel.Write(c.layout, c.items)) << c.name;
    EXPECT_EQ(channel.writes(), c.records) << c.name;
    // A list record ends with its own CR LF, so the device line is fresh after every case. An ASA
    // record leaves its LF owed instead.
    EXPECT_EQ(channel.line.state.load(), LineState::Fresh) << c.name;
  }
}

// A field repeated ten times and a group of ten passes must give the same bytes for any number of
// items.
TEST(LaidOutWriteTest, RepeatedFieldAndGroupGiveIdenticalBytes) {
  constexpr CodedLayout repeated = Encode({Lit(" "), I(4), X(2), F(7, 0).Times(10)});
  constexpr CodedLayout grouped = Encode({Lit(" "), I(4), X(2), Group(10), F(7, 0), EndGroup()});
  std::vector<Item> items = {Item::Integer(30)};
  for (int k = 0; k < 10; ++k)
    items.push_back(Item::Real(4246.44f + 1000.0f * static_cast<float>(k)));
  // With 5 items, I4 takes the first. The repeat then takes four and ends the record at its fifth
  // field, and the group ends at its fifth pass. With 0 items, I4 finds none, so only the literal
  // is in the record.
  for (std::size_t count : {std::size_t{11}, std::size_t{5}, std::size_t{1}, std::size_t{0}}) {
    std::vector<Item> some(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
    Channel a(CarriageControl::kAsa, kPrinter);
    Channel b(CarriageControl::kAsa, kPrinter);
    EXPECT_FALSE(a.Write(repeated, some));
    EXPECT_FALSE(b.Write(grouped, some));
    EXPECT_EQ(a.writes(), b.writes()) << count << " items";
    // There is no slash, so each statement is exactly one record and one write.
    ASSERT_EQ(a.writes().size(), 1u);
  }
  // The full row: label, 2X, ten fields of 7: 1 + 4 + 2 + 70 = 77 bytes; the
  // carriage-control blank is not sent.
  Channel a(CarriageControl::kAsa, kPrinter);
  EXPECT_FALSE(a.Write(repeated, items));
  // 1 + 4 + 2 + 70 = 77 bytes less the carriage-control blank gives 76. The CR of the ASA record
  // end makes 77 again.
  EXPECT_EQ(a.writes()[0].size(), 76u + 1u);
  // I4 of 30 gives "  30", 2X gives two blanks and F7.0 of 4246.44 gives "  4246.", which is 13
  // bytes.
  EXPECT_EQ(a.writes()[0].substr(0, 13), "  30    4246.");
  // An ASA record ends in CR alone; its LF goes out before the next record.
  EXPECT_EQ(a.writes()[0].back(), '\r');
}

TEST(LaidOutWriteTest, EachRecordIsOneWrite) {
  Channel channel(CarriageControl::kAsa, kPrinter);
  // The first of the 22 skipped positions is read as carriage control, so 21 blanks are sent. The
  // two slashes in a row leave an empty record, and the final slash leaves another at the end.
  constexpr CodedLayout header = Encode({X(22), Lit("TITLE"), Slash(), X(22), Lit("notice"),
                                         Slash(), Slash(), X(1), Lit("Temp"), Slash()});
  EXPECT_FALSE(channel.Write(header));
  // Five records: title, notice, empty, headings, empty.
  EXPECT_EQ(channel.writes(),
            (std::vector<std::string>{Rep(' ', 21) + "TITLE\r", "\n" + Rep(' ', 21) + "notice\r",
                                      "\n\r", "\nTemp\r", "\n\r"}));
  // The last record owes its LF, so the line stays after a return until the next record or a
  // settle.
  EXPECT_EQ(channel.line.state.load(), LineState::AfterReturn);
}

TEST(LaidOutWriteTest, AsaTableTraffic) {
  // Header, rows, a blank line and a page eject as the report channel sends them.
  Channel channel(CarriageControl::kAsa, kPrinter);
  // The header's skip puts a blank where carriage control is read, so "H" starts the line.
  constexpr CodedLayout header = Encode({X(1), Lit("H"), Slash()});
  constexpr CodedLayout row = Encode({Lit(" "), I(4)});
  constexpr CodedLayout blank = Encode({Lit(" ")});
  // A "1" in the carriage-control position ejects the page. The bytes below show a form feed sent
  // where the owed LF would go.
  constexpr CodedLayout eject = Encode({Lit("1")});
  EXPECT_FALSE(channel.Write(header));
  EXPECT_FALSE(channel.Write(row, Ints({0})));
  EXPECT_FALSE(channel.Write(blank));
  EXPECT_FALSE(channel.Write(row, Ints({10})));
  EXPECT_FALSE(channel.Write(eject));
  // Sends the LF the last record owed, so the output ends on a whole line.
  EXPECT_FALSE(SettleOwedLine(channel.os, channel.line, kPrinter));
  EXPECT_EQ(channel.os.written(kPrinter), "H\r\n\r\n   0\r\n\r\n  10\r\f\r\n");
  // The seven writes: "H\r", "\n\r" from the header's slash, "\n   0\r", "\n\r", "\n  10\r",
  // "\f\r", then the settled "\n".
  EXPECT_EQ(channel.writes().size(), 7u);
}

// A prompt ends its record without advance. The list channel sends the bytes as they are, and the
// ASA channel drops the carriage-control byte.
TEST(LaidOutWriteTest, PromptOnAsaAndListChannels) {
  constexpr CodedLayout prompt = Encode({Lit(" Q:"), NoAdvance()});
  Channel list(CarriageControl::kList);
  EXPECT_FALSE(list.Write(prompt));
  EXPECT_EQ(list.writes(), std::vector<std::string>{" Q:"});
  EXPECT_EQ(list.line.state.load(), LineState::Fresh);

  Channel asa(CarriageControl::kAsa);
  EXPECT_FALSE(asa.Write(prompt));
  EXPECT_EQ(asa.writes(), std::vector<std::string>{"Q:"});
  // Only the ASA channel records that its line holds a prompt; the list channel's line stays
  // fresh.
  EXPECT_EQ(asa.line.state.load(), LineState::AfterPrompt);

  // "+" asks to overprint. After a return, the owed LF is not sent, so only "Q:" is written.
  constexpr CodedLayout overprint = Encode({Lit("+Q:"), NoAdvance()});
  asa.line.state = LineState::AfterReturn;
  EXPECT_FALSE(asa.Write(overprint));
  EXPECT_EQ(asa.writes().back(), "Q:");
  EXPECT_EQ(asa.line.state.load(), LineState::AfterPrompt);
}

// Every record is its own write. Each one after the first begins with the LF its predecessor owed.
TEST(LaidOutWriteTest, AsaLayoutEndingWithSlashEndsWithAnEmptyRecord) {
  Channel channel(CarriageControl::kAsa, kPrinter);
  EXPECT_FALSE(channel.Write(Encode({Lit(" A"), Slash(), Slash(), Lit(" B"), Slash()})));
  EXPECT_EQ(channel.writes(), (std::vector<std::string>{"A\r", "\n\r", "\nB\r", "\n\r"}));
}

// A failure that is not sticky fails only the first write. The walk stops there, so "B" and "C"
// are never sent.
TEST(LaidOutWriteTest, FailedWriteStopsTheStatement) {
  Channel channel(CarriageControl::kList);
  channel.os.FailWrites(kConsole, 32, /*sticky=*/false);
  Failure failure = channel.Write(Encode({Lit("A"), Slash(), Lit("B"), Slash(), Lit("C")}));
  EXPECT_EQ(failure.number, kErrorDuringWrite);
  // The system's error number is carried in the failure along with the statement's error number.
  EXPECT_EQ(failure.os_error, 32);
  // The records after the failed one are not written.
  EXPECT_TRUE(channel.writes().empty());
  // The next statement starts clean.
  EXPECT_FALSE(channel.Write(Encode({Lit("D")})));
  // The buffer and line hold nothing from the failed statement, so "D" goes out as a whole record.
  EXPECT_EQ(channel.writes(), std::vector<std::string>{"D\r\n"});
}

TEST(LaidOutWriteTest, FailedLastWriteIsReturned) {
  Channel channel(CarriageControl::kAsa, kPrinter);
  EXPECT_FALSE(channel.Write(Encode({Lit(" A")})));
  channel.os.FailWrites(kPrinter, 28, /*sticky=*/true);
  // The record " B" ends at I3, which has no item, and its write fails.
  Failure failure = channel.Write(Encode({Lit(" B"), I(3)}));  // ends at the field
  EXPECT_EQ(failure.number, kErrorDuringWrite);
  EXPECT_EQ(failure.os_error, 28);
  // The failed write leaves the line as the successful " A" record left it, still owing its LF.
  EXPECT_EQ(channel.line.state.load(), LineState::AfterReturn);
}

TEST(LaidOutWriteTest, HandMadeLayoutsWithOddItems) {
  // Codes the program does not carry (BZ, an unknown code), a group end
  // without a group, a group of count 0, a slash of count 0: no crash, and
  // the literals come out.
  // clang-format off
  const std::uint8_t bytes[] = {
      54, 0, 0, 0,                // begin
      59, 0, 0, 0,                // BZ
      200, 0, 0, 0,               // unknown
      57, 0, 0, 0,                // group end without a group
      28, 0, 1, 0, 'A', 0, 0, 0,  // "A"
      71, 0, 0, 0,                // slash with count 0
      56, 0, 0, 0,                // group with count 0
      28, 0, 1, 0, 'B', 0, 0, 0,  // "B"
      57, 0, 0, 0,                // group end
      55, 0, 0, 0,                // end
  };
  // clang-format on
  Channel channel(CarriageControl::kList);
  // Raw bytes go straight to the walk as a Layout, without Encode. Each unknown or short code
  // moves the cursor 4 bytes. A group end with no open group only moves on, and a group of count 0
  // makes one pass.
  EXPECT_FALSE(channel.Write(Layout(bytes, sizeof bytes)));
  ASSERT_EQ(channel.writes().size(), 1u);
  EXPECT_EQ(channel.writes()[0].substr(0, 1), "A");
  EXPECT_EQ(channel.writes()[0].back(), '\n');
}

TEST(LaidOutWriteTest, LayoutWithoutEndItem) {
  // Running off the end of the bytes ends the statement like the end item.
  const std::uint8_t bytes[] = {54, 0, 0, 0, 28, 0, 2, 0, 'h', 'i', 0, 0};
  Channel channel(CarriageControl::kList);
  EXPECT_FALSE(channel.Write(Layout(bytes, sizeof bytes)));
  EXPECT_EQ(channel.writes(), std::vector<std::string>{"hi\r\n"});
}

// The walk keeps 16 open groups. The 4 nested deeper are counted apart and walked once per entry,
// while each kept group repeats its body.
TEST(LaidOutWriteTest, GroupsNestedDeeperThanTheWalkKeeps) {
  // 20 groups of 2 around a literal: no crash; the walk ends.
  std::vector<std::uint8_t> bytes = {54, 0, 0, 0};
  // Each group head is code 56 with a count of 2 in bytes 2-3.
  for (int i = 0; i < 20; ++i) bytes.insert(bytes.end(), {56, 0, 2, 0});
  bytes.insert(bytes.end(), {28, 0, 1, 0, 'x', 0, 0, 0});
  for (int i = 0; i < 20; ++i) bytes.insert(bytes.end(), {57, 0, 0, 0});
  bytes.insert(bytes.end(), {55, 0, 0, 0});
  Channel channel(CarriageControl::kList);
  EXPECT_FALSE(channel.Write(Layout(bytes.data(), bytes.size())));
  ASSERT_EQ(channel.writes().size(), 1u);
  std::string record = channel.writes()[0];
  EXPECT_EQ(record.substr(record.size() - 2), "\r\n");
  // At least one "x" plus CR LF.
  EXPECT_GE(record.size(), 3u);
  // The first byte that is not "x" is the CR, so the record holds only copies of the literal.
  EXPECT_EQ(record.find_first_not_of('x'), record.size() - 2);
}

}  // namespace
}  // namespace records
