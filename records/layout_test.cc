// The coded form of layouts ("Layout encoding"): Encode byte for
// byte, and LayoutCursor reading back what Encode wrote.
#include "records/layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace records {
namespace {

// Copies the layout's bytes into a vector so that EXPECT_EQ can compare them with Hex output and
// print both sides on a mismatch.
std::vector<std::uint8_t> Bytes(Layout layout) { return {layout.begin(), layout.end()}; }

// "36 00 00 00 | 1c 00 ..." -> bytes; bars and blanks are separators.
std::vector<std::uint8_t> Hex(const std::string& text) {
  // Digits are collected two at a time and each pair becomes one byte, so "1c 00" gives {0x1c,
  // 0x00}; blanks and bars may fall anywhere, even inside a pair.
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '|') continue;
    digits += c;
    if (digits.size() == 2) {
      out.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  // A digit left over means the text had an odd number of digits; the test fails and shows the
  // text instead of silently dropping the last half-byte.
  EXPECT_TRUE(digits.empty()) << text;
  return out;
}

// A table row's layout, encoded byte for byte.
TEST(EncodeTest, RowLayoutBytes) {
  constexpr CodedLayout layout = Encode({Lit(" "), I(4), X(2), F(7, 0).Times(10)});
  EXPECT_EQ(Bytes(layout),
            Hex("36 00 00 00 | 1c 00 01 00 20 00 00 00 | 24 00 00 00 01 00 00 00 04 00 00 00 | "
                "0e 00 00 00 01 00 00 00 02 00 00 00 | 21 00 00 00 0a 00 00 00 07 00 00 00 | "
                "37 00 00 00"));
}

TEST(EncodeTest, RowLayoutWithGroupBytes) {
  // The same row with the repeat written as a group: a one-word group item holding 10 in bytes
  // 2-3, the F item with repeat 1, and a one-word group end. It is eight bytes longer than
  // Times(10).
  constexpr CodedLayout layout = Encode({Lit(" "), I(4), X(2), Group(10), F(7, 0), EndGroup()});
  EXPECT_EQ(Bytes(layout),
            Hex("36 00 00 00 | 1c 00 01 00 20 00 00 00 | 24 00 00 00 01 00 00 00 04 00 00 00 | "
                "0e 00 00 00 01 00 00 00 02 00 00 00 | "
                "38 00 0a 00 | 21 00 00 00 01 00 00 00 07 00 00 00 | 39 00 00 00 | "
                "37 00 00 00"));
}

// Encode is usable for the program's constant layouts.
constexpr CodedLayout kConstant = Encode({Lit("AB"), NoAdvance()});
// 20 bytes are begin 4, literal header 4, "AB" padded to 4, the $ item 4, and end 4.
static_assert(kConstant.bytes().size() == 20);
// Byte 6 is the literal's length and byte 10 the first padding byte after "AB". Bytes 12 and 16
// start the $ item and the end item.
static_assert(kConstant.bytes()[0] == 54 && kConstant.bytes()[4] == 28 &&
              kConstant.bytes()[6] == 2 && kConstant.bytes()[8] == 'A' &&
              kConstant.bytes()[9] == 'B' && kConstant.bytes()[10] == 0 &&
              kConstant.bytes()[12] == 69 && kConstant.bytes()[15] == 0 &&
              kConstant.bytes()[16] == 55);

TEST(EncodeTest, EmptyLayoutIsBeginAndEnd) {
  // Even with no descriptors, Encode writes the begin and end words, 8 bytes in all.
  EXPECT_EQ(Bytes(Encode({})), Hex("36000000 37000000"));
}

// One descriptor between begin and end: its item alone.
struct ItemCase {
  // Printed with a failing case so the loop's output names the row.
  const char* name;
  Descriptor descriptor;
  // The item's bytes alone; the loop adds the begin and end words around them.
  const char* item;  // hex
};

// Each descriptor is checked on its own, so a mistake in one item's format cannot hide behind a
// neighbour's.
TEST(EncodeTest, EachItem) {
  const ItemCase cases[] = {
      // Literals: 4 + the length rounded up to 4, zero-filled.
      {"empty literal", Lit(""), "1c 00 00 00"},
      {"literal 1", Lit("a"), "1c 00 01 00 61 00 00 00"},
      {"literal 2", Lit("ab"), "1c 00 02 00 61 62 00 00"},
      {"literal 3", Lit("abc"), "1c 00 03 00 61 62 63 00"},
      {"literal 4", Lit("abcd"), "1c 00 04 00 61 62 63 64"},
      {"literal 5", Lit("abcde"), "1c 00 05 00 61 62 63 64 65 00 00 00"},
      {"literal 8", Lit("abcdefgh"), "1c 00 08 00 61 62 63 64 65 66 67 68"},
      {"Shift-JIS literal", Lit("\x89\xBA\x8C\xC0\xA5"), "1c 00 05 00 89 ba 8c c0 a5 00 00 00"},
      {"literal with NUL", Lit(std::string_view("a\0b", 3)), "1c 00 03 00 61 00 62 00"},
      // nX: word 1 is 1, word 2 is n.
      {"1X", X(1), "0e 00 00 00 01 00 00 00 01 00 00 00"},
      {"1000X", X(1000), "0e 00 00 00 01 00 00 00 e8 03 00 00"},
      {"big X", X(0x12345678), "0e 00 00 00 01 00 00 00 78 56 34 12"},
      // Iw: byte 3 zero, word 1 the repeat, word 2 the width.
      {"I4", I(4), "24 00 00 00 01 00 00 00 04 00 00 00"},
      {"3I2", I(2).Times(3), "24 00 00 00 03 00 00 00 02 00 00 00"},
      {"big I", I(0x01020304).Times(0x0a0b0c0d), "24 00 00 00 0d 0c 0b 0a 04 03 02 01"},
      // Fw.d: byte 3 the decimals.
      {"F7.1", F(7, 1), "21 00 00 01 01 00 00 00 07 00 00 00"},
      {"F10.0", F(10, 0), "21 00 00 00 01 00 00 00 0a 00 00 00"},
      {"10F7.0", F(7, 0).Times(10), "21 00 00 00 0a 00 00 00 07 00 00 00"},
      {"F300.255", F(300, 255), "21 00 00 ff 01 00 00 00 2c 01 00 00"},
      // Groups: bytes 2-3 the repeat.
      {"group 10", Group(10), "38 00 0a 00"},
      {"group 300", Group(300), "38 00 2c 01"},
      {"group 65535", Group(65535), "38 00 ff ff"},
      {"group end", EndGroup(), "39 00 00 00"},
      // Slash: bytes 2-3 the count.
      {"slash", Slash(), "47 00 01 00"},
      {"slash 3", Slash(3), "47 00 03 00"},
      {"slash 258", Slash(258), "47 00 02 01"},
      {"$", NoAdvance(), "45 00 00 00"},
      {"BN", BN(), "3a 00 00 00"},
  };
  for (const ItemCase& c : cases) {
    CodedLayout layout = Encode({c.descriptor});
    std::vector<std::uint8_t> expected = Hex("36000000");
    for (std::uint8_t b : Hex(c.item)) expected.push_back(b);
    for (std::uint8_t b : Hex("37000000")) expected.push_back(b);
    // For "literal 5", the expected bytes are 4 + 12 + 4 = 20.
    EXPECT_EQ(Bytes(layout), expected) << c.name;
    // Every layout length is a whole number of 4-byte words, padding included.
    EXPECT_EQ(Bytes(layout).size() % 4, 0u) << c.name;
  }
}

TEST(EncodeTest, EachSlashOfTheNotationIsItsOwnItem) {
  // "/, /" is two items with count 1, not one with count 2.
  EXPECT_EQ(Bytes(Encode({Lit("A"), Slash(), Slash(), Lit("B")})),
            Hex("36000000 1c000100 41000000 47000100 47000100 1c000100 42000000 37000000"));
}

// The 14-byte text gives length 0x0e and is padded to 16 bytes, so the last text word ends in two
// zero bytes.
TEST(EncodeTest, PromptLikeLayout) {
  // A prompt: one literal ended by $.
  EXPECT_EQ(Bytes(Encode({Lit(" TMIN.(deg C):"), NoAdvance()})),
            Hex("36000000 1c000e00 20544d49 4e2e2864 65672043 293a0000 45000000 37000000"));
}

TEST(EncodeTest, AnswerLayouts) {
  // BN is its own one-word item placed before the field it affects.
  EXPECT_EQ(Bytes(Encode({BN(), I(4)})),
            Hex("36000000 3a000000 24000000 01000000 04000000 37000000"));
  EXPECT_EQ(Bytes(Encode({BN(), F(10, 0)})),
            Hex("36000000 3a000000 21000000 01000000 0a000000 37000000"));
}

TEST(EncodeTest, OverCapacityThrows) {
  std::string long_text(CodedLayout::kCapacity, 'x');
  // Begin, literal header and end add 12 bytes, so a text of kCapacity bytes cannot fit.
  EXPECT_ANY_THROW(Encode({Lit(long_text)}));
  // Just fits: begin 4 + literal 4 + text + end 4.
  std::string fitting(CodedLayout::kCapacity - 12, 'x');
  // kCapacity - 12 text bytes plus that 12-byte overhead fill the buffer exactly, and this must
  // not throw.
  EXPECT_EQ(Encode({Lit(fitting)}).bytes().size(), CodedLayout::kCapacity);
}

// ---------------------------------------------------------------------------
// LayoutCursor

// What the cursor shows at one item.
struct Seen {
  Code code;
  std::string text;
  // The item's bytes 2-3 as Word16 reads them: the group repeat or the slash count in the test
  // below.
  std::uint32_t word16;
  std::uint32_t repeat;
  std::uint32_t width;
  unsigned decimals;
  // Byte offset of the item from the start of the layout.
  std::size_t offset;
};

// The end item is recorded too, so n descriptors give n + 2 entries.
std::vector<Seen> Walk(Layout layout) {
  std::vector<Seen> seen;
  for (LayoutCursor cursor(layout); !cursor.AtEnd(); cursor.Next()) {
    // Word16, Decimals and offset are read for every item; text, repeat and width only for the
    // codes that carry them.
    Seen s{cursor.code(), {}, cursor.Word16(), 0, 0, cursor.Decimals(), cursor.offset()};
    if (cursor.code() == Code::kLiteral) s.text = std::string(cursor.Text());
    if (cursor.code() == Code::kSkip || cursor.code() == Code::kInteger ||
        cursor.code() == Code::kReal) {
      s.repeat = cursor.Repeat();
      s.width = cursor.Width();
    }
    seen.push_back(s);
  }
  return seen;
}

// What one item of a walk should show: its code, and those of its fields
// that are given.
struct Shown {
  Code code;
  // A field left as nullopt is not checked for that item.
  std::optional<std::string> text = std::nullopt;
  std::optional<std::uint32_t> word16 = std::nullopt;
  std::optional<std::uint32_t> repeat = std::nullopt;
  std::optional<std::uint32_t> width = std::nullopt;
  std::optional<unsigned> decimals = std::nullopt;
  std::optional<std::size_t> offset = std::nullopt;
};

// A field of an item as the cursor showed it, against the value wanted,
// when one is.
template <typename T>
void ExpectIfGiven(const char* field, const T& seen, const std::optional<T>& want) {
  // Compared only when the row gives a value, so each row states just the fields it tests.
  if (want) {
    EXPECT_EQ(seen, *want) << field;
  }
}

TEST(LayoutCursorTest, ReadsBackWhatEncodeWrote) {
  // Covers every descriptor kind, text lengths 0, 1, 5 and 6, and a 700 skip in a single layout,
  // so offsets build on each other.
  CodedLayout layout = Encode({Lit(" "), I(4), X(2), F(7, 1).Times(10), Lit("abcde"), Group(3),
                               Lit(""), I(2).Times(4), EndGroup(), Slash(5), NoAdvance(), BN(),
                               Lit("\x82\xA0xyz"), X(700), F(10, 0)});
  const Shown shown[] = {
      {.code = Code::kBegin},
      {.code = Code::kLiteral, .text = " ", .offset = 4},
      {.code = Code::kInteger, .repeat = 1, .width = 4, .decimals = 0, .offset = 12},
      {.code = Code::kSkip, .repeat = 1, .width = 2 /* n of nX is in word 2 */, .offset = 24},
      {.code = Code::kReal, .repeat = 10, .width = 7, .decimals = 1, .offset = 36},
      {.code = Code::kLiteral, .text = "abcde", .offset = 48},
      {.code = Code::kGroupBegin, .word16 = 3, .offset = 60},
      {.code = Code::kLiteral, .text = "", .offset = 64},
      {.code = Code::kInteger, .repeat = 4, .width = 2, .offset = 68},
      {.code = Code::kGroupEnd},
      {.code = Code::kSlash, .word16 = 5},
      {.code = Code::kNoAdvance},
      {.code = Code::kBlankNull},
      {.code = Code::kLiteral, .text = "\x82\xA0xyz"},
      {.code = Code::kSkip, .width = 700},
      {.code = Code::kReal, .repeat = 1, .width = 10, .decimals = 0},
      // The end item is the layout's last word.
      {.code = Code::kEnd, .offset = layout.bytes().size() - 4},
  };
  std::vector<Seen> seen = Walk(layout);
  // 15 descriptors plus the begin and end items.
  ASSERT_EQ(seen.size(), 17u);
  ASSERT_EQ(std::size(shown), seen.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Labels every failure in this pass with the item's index.
    SCOPED_TRACE("item " + std::to_string(i));
    const Seen& s = seen[i];
    const Shown& want = shown[i];
    EXPECT_EQ(s.code, want.code);
    ExpectIfGiven("text", s.text, want.text);
    ExpectIfGiven("word16", s.word16, want.word16);
    ExpectIfGiven("repeat", s.repeat, want.repeat);
    ExpectIfGiven("width", s.width, want.width);
    ExpectIfGiven("decimals", s.decimals, want.decimals);
    ExpectIfGiven("offset", s.offset, want.offset);
  }
}

TEST(LayoutCursorTest, LiteralLengthsRoundTrip) {
  // Every literal length up to 40 and a 16-bit length beyond 255.
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string text;
    // Letters cycle through A to Z, so a wrong length or offset changes the text that is read
    // back.
    for (std::size_t k = 0; k < n; ++k) text += static_cast<char>('A' + k % 26);
    CodedLayout layout = Encode({Lit(text), I(3)});
    std::vector<Seen> seen = Walk(layout);
    ASSERT_EQ(seen.size(), 4u) << n;
    EXPECT_EQ(seen[1].text, text);
    EXPECT_EQ(seen[2].code, Code::kInteger) << n;
    EXPECT_EQ(seen[2].offset, 4 + 4 + (n + 3) / 4 * 4) << n;
    EXPECT_EQ(seen[2].width, 3u) << n;
  }
  // A length of 300 does not fit in one byte, so it checks that both length bytes are written and
  // read.
  std::string long_text(300, 'q');
  std::vector<Seen> seen = Walk(Encode({Lit(long_text), Slash()}));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1].text, long_text);
  EXPECT_EQ(seen[2].code, Code::kSlash);
}

TEST(LayoutCursorTest, JumpToReturnsToAnItem) {
  CodedLayout layout = Encode({Group(2), I(1), EndGroup()});
  LayoutCursor cursor(layout);
  cursor.Next();  // begin
  cursor.Next();  // group begin
  // The byte offset of the group's first body item, kept so the body can be read again on the next
  // repeat.
  std::size_t body = cursor.offset();
  EXPECT_EQ(cursor.code(), Code::kInteger);
  cursor.Next();
  EXPECT_EQ(cursor.code(), Code::kGroupEnd);
  // JumpTo places the cursor by byte offset; the item there is decoded again, fields included.
  cursor.JumpTo(body);
  EXPECT_EQ(cursor.code(), Code::kInteger);
  EXPECT_EQ(cursor.Width(), 1u);
}

TEST(LayoutCursorTest, HandMadeBytesWithUnknownCodes) {
  // BZ and an unknown code take 4 bytes each.
  const std::uint8_t bytes[] = {54, 0, 0, 0, 59,  0, 0, 0, 99, 0, 0, 0,
                                28, 0, 1, 0, 'Z', 0, 0, 0, 55, 0, 0, 0};
  // Builds a Layout over raw bytes, not Encode output, to check how the cursor steps over codes
  // that Encode never writes.
  std::vector<Seen> seen = Walk(Layout(bytes, sizeof bytes));
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1].code, Code::kBlankZero);
  // The unknown code keeps its numeric value and still counts as one word, so the literal after it
  // is found at the right place.
  EXPECT_EQ(static_cast<int>(seen[2].code), 99);
  EXPECT_EQ(seen[3].text, "Z");
  EXPECT_EQ(seen[4].code, Code::kEnd);
}

}  // namespace
}  // namespace records
