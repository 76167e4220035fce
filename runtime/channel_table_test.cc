/*
 * Tests how ChannelTable shares device links and how its channel slots start. Repeated Joins with
 * one key share one counted link, and different keys, compared case by case, get separate links.
 * The last Leave lets a slot be reused with a fresh line state, and a full table gives null until
 * a link is freed. Each test builds its own table on the heap, so every link starts free and slot
 * order is predictable.
 */
#include "runtime/channel_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/fake_os.h"

namespace runtime {
namespace {

// --- Join and Leave (`DeviceLink`) ---

class ChannelTableTest : public ::testing::Test {
 protected:
  // The table holds 100 channels with their buffers: keep it off the stack.
  std::unique_ptr<ChannelTable> table_ = std::make_unique<ChannelTable>();
};

TEST_F(ChannelTableTest, SameKeySharesOneLink) {
  DeviceLink* a = table_->Join("CONOUT$");
  DeviceLink* b = table_->Join("CONOUT$");
  DeviceLink* c = table_->Join("CONOUT$");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // Each Join of a live key adds one user, so three Joins count three.
  EXPECT_EQ(a->users.load(), 3);
  EXPECT_EQ(a->key, "CONOUT$");
}

TEST_F(ChannelTableTest, DifferentKeysGetDifferentLinks) {
  DeviceLink* console = table_->Join("CONOUT$");
  DeviceLink* printer = table_->Join("PRN");
  DeviceLink* keyboard = table_->Join("CONIN$");
  EXPECT_NE(console, printer);
  EXPECT_NE(console, keyboard);
  EXPECT_NE(printer, keyboard);
  EXPECT_EQ(console->users.load(), 1);
  EXPECT_EQ(printer->users.load(), 1);
  EXPECT_EQ(printer->key, "PRN");
}

// Join compares keys with std::string equality, so case matters and "prn" needs its own slot.
TEST_F(ChannelTableTest, KeysAreComparedExactly) {
  DeviceLink* upper = table_->Join("PRN");
  DeviceLink* lower = table_->Join("prn");
  EXPECT_NE(upper, lower);
}

TEST_F(ChannelTableTest, NewLinkStartsFreshWithNoSettleHandle) {
  DeviceLink* link = table_->Join("PRN");
  EXPECT_EQ(link->line.state.load(), records::LineState::Fresh);
  EXPECT_EQ(link->line.settle_handle.load(), platform::kNoHandle);
}

TEST_F(ChannelTableTest, LineStateIsSharedWhileAUserRemains) {
  DeviceLink* a = table_->Join("CONOUT$");
  DeviceLink* b = table_->Join("CONOUT$");
  a->line.state = records::LineState::AfterReturn;
  // The shared line state and settle handle are written through one user's pointer, so the other
  // user sees the same values.
  a->line.settle_handle = testing_support::kStdout;
  ChannelTable::Leave(a);
  EXPECT_EQ(b->users.load(), 1);
  // Joining again while one user is left finds the same link and its debt.
  DeviceLink* c = table_->Join("CONOUT$");
  EXPECT_EQ(c, b);
  EXPECT_EQ(c->line.state.load(), records::LineState::AfterReturn);
  EXPECT_EQ(c->line.settle_handle.load(), testing_support::kStdout);
}

TEST_F(ChannelTableTest, LastLeaveFreesTheLinkAndItsLineState) {
  DeviceLink* printer = table_->Join("PRN");
  printer->line.state = records::LineState::AfterPrompt;
  printer->line.settle_handle = testing_support::kFirstOpened;
  ChannelTable::Leave(printer);
  // Leave only lowers the count; the old key and line state stay in the slot until a Join claims
  // it and resets them.
  EXPECT_EQ(printer->users.load(), 0);
  // The next cycle's printer starts afresh.
  DeviceLink* again = table_->Join("PRN");
  EXPECT_EQ(again->users.load(), 1);
  EXPECT_EQ(again->line.state.load(), records::LineState::Fresh);
  EXPECT_EQ(again->line.settle_handle.load(), platform::kNoHandle);
}

TEST_F(ChannelTableTest, FreedSlotIsReusedForAnotherKey) {
  DeviceLink* first = table_->Join("PRN");
  first->line.state = records::LineState::AfterReturn;
  ChannelTable::Leave(first);
  DeviceLink* other = table_->Join("CONOUT$");
  // With a fresh table, "PRN" took slot 0, the first free one, so after it is freed the next new
  // key lands there under the new key.
  EXPECT_EQ(other, first);
  EXPECT_EQ(other->key, "CONOUT$");
  EXPECT_EQ(other->line.state.load(), records::LineState::Fresh);
}

TEST_F(ChannelTableTest, FreedLinkDoesNotShadowALiveOneWithTheSameKey) {
  // Slot 0 is freed; "B" lives in slot 1. Joining "B" must find slot 1.
  DeviceLink* a = table_->Join("A");
  DeviceLink* b = table_->Join("B");
  ChannelTable::Leave(a);
  DeviceLink* b2 = table_->Join("B");
  EXPECT_EQ(b2, b);
  // The live "B" is matched even though the freed slot 0 is seen first in the scan.
  EXPECT_EQ(b->users.load(), 2);
}

TEST_F(ChannelTableTest, FullTableGivesNoLink) {
  std::vector<DeviceLink*> links;
  std::set<DeviceLink*> distinct;
  // Sixteen distinct keys fill every link slot, one each.
  for (int i = 0; i < ChannelTable::kMaxLinks; ++i) {
    DeviceLink* link = table_->Join("key" + std::to_string(i));
    ASSERT_NE(link, nullptr) << i;
    links.push_back(link);
    distinct.insert(link);
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(ChannelTable::kMaxLinks));
  // No live key matches and no slot has zero users, so Join gives null.
  EXPECT_EQ(table_->Join("one more"), nullptr);
  // An existing key still joins.
  EXPECT_EQ(table_->Join("key3"), links[3]);
  // Freeing one makes room.
  ChannelTable::Leave(links[5]);
  // Slot 5 is the only free slot, so the new key must land in it.
  EXPECT_EQ(table_->Join("one more"), links[5]);
}

// Leave checks for null before decrementing, so this must simply return.
TEST_F(ChannelTableTest, LeaveOfNoLinkIsHarmless) { ChannelTable::Leave(nullptr); }

TEST_F(ChannelTableTest, ChannelNumbersValid) {
  EXPECT_TRUE(ChannelTable::Valid(0));
  EXPECT_TRUE(ChannelTable::Valid(5));
  EXPECT_TRUE(ChannelTable::Valid(99));
  EXPECT_FALSE(ChannelTable::Valid(-1));
  EXPECT_FALSE(ChannelTable::Valid(100));
}

TEST_F(ChannelTableTest, SlotsStartAbsent) {
  // These are kConsoleChannel, kKeyboardChannel, kScreenChannel and kPrinterChannel, the program's
  // named channels.
  for (int number : {0, 5, 6, 9}) {
    Channel& channel = table_->slot(number);
    EXPECT_FALSE(channel.present.load());
    EXPECT_FALSE(channel.busy.load());
    EXPECT_FALSE(channel.connected);
    EXPECT_EQ(channel.link, nullptr);
  }
}

}  // namespace
}  // namespace runtime
