// The dialogue's prompts and answer layouts: each prompt is its Shift-JIS
// literal (encoded here by hand from its readable form) and the $ code, and
// leaves its line open on the screen for the answer; each answer layout
// reads one field in blank mode null.
#include "dialogue/dialogue_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "records/laid_out_write.h"
#include "records/layout.h"
#include "records/record_writer.h"
#include "tests/fake_os.h"
#include "tests/test_support.h"

namespace dialogue {
namespace {

using records::Code;
using records::Layout;
using testing_support::Bytes;
using testing_support::ToBytes;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A literal item written out by hand: code 28, zero, the 16-bit length, the
// text, zero padding to a multiple of 4.
Bytes LiteralItem(std::string_view text) {
  Bytes out = {0x1c, 0x00, static_cast<std::uint8_t>(text.size() & 0xff),
               static_cast<std::uint8_t>(text.size() >> 8)};
  for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
  while (out.size() % 4 != 0) out.push_back(0);
  return out;
}

const Bytes kBegin = {0x36, 0x00, 0x00, 0x00};
const Bytes kEnd = {0x37, 0x00, 0x00, 0x00};
const Bytes kDollar = {0x45, 0x00, 0x00, 0x00};

// The prompts' texts, encoded by hand from their readable forms
// (code page 932).
struct PromptCase {
  const char* name;
  Layout layout;
  std::string_view text;
  std::size_t length;
};

const PromptCase kPrompts[] = {
    // " 1･･･印字する  2･･･印字しない："
    {"PromptDestination", PromptDestination,
     "\x20\x31\xa5\xa5\xa5\x88\xf3\x8e\x9a\x82\xb7\x82\xe9\x20\x20\x32\xa5\xa5\xa5\x88\xf3\x8e"
     "\x9a\x82\xb5\x82\xc8\x82\xa2\x81\x46",
     31},
    // " 下限温度 TMIN.(deg C):"
    {"PromptLowerBound", PromptLowerBound,
     "\x20\x89\xba\x8c\xc0\x89\xb7\x93\x78\x20TMIN.(deg C):", 23},
    // " 上限温度 TMAX.(deg C):"
    {"PromptUpperBound", PromptUpperBound,
     "\x20\x8f\xe3\x8c\xc0\x89\xb7\x93\x78\x20TMAX.(deg C):", 23},
    // " 計算ピッチ（番号）を選択: "
    {"PromptPitch", PromptPitch,
     "\x20\x8c\x76\x8e\x5a\x83\x73\x83\x62\x83\x60\x81\x69\x94\xd4\x8d\x86\x81\x6a\x82\xf0\x91"
     "\x49\x91\xf0\x3a\x20",
     27},
    // " 用紙をセットしてください "
    {"PromptPaper", PromptPaper,
     "\x20\x97\x70\x8e\x86\x82\xf0\x83\x5a\x83\x62\x83\x67\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82"
     "\xb3\x82\xa2\x20",
     26},
    // " 番号を選択してください(1,2): "
    {"PromptNext", PromptNext,
     "\x20\x94\xd4\x8d\x86\x82\xf0\x91\x49\x91\xf0\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82"
     "\xa2(1,2): ",
     30},
};

TEST(PromptTest, EveryPromptIsItsLiteralAndTheDollarCode) {
  for (const PromptCase& p : kPrompts) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.text.size(), p.length);
    EXPECT_EQ(p.text.substr(0, 1), " ") << "every prompt begins with one blank";
    EXPECT_EQ(ToBytes(p.layout), Concat({kBegin, LiteralItem(p.text), kDollar, kEnd}));
  }
}

TEST(PromptTest, PromptLowerBoundByteForByte) {
  // " 下限温度 TMIN.(deg C):", $ -- 23 bytes of Shift-JIS, one zero of padding.
  const Bytes expected = {
      0x36, 0x00, 0x00, 0x00,                                      // begin
      0x1c, 0x00, 0x17, 0x00,                                      // literal, 23 bytes
      0x20, 0x89, 0xba, 0x8c, 0xc0, 0x89, 0xb7, 0x93, 0x78,        // " 下限温度"
      0x20, 0x54, 0x4d, 0x49, 0x4e, 0x2e, 0x28, 0x64, 0x65, 0x67,  // " TMIN.(deg"
      0x20, 0x43, 0x29, 0x3a,                                      // " C):"
      0x00,                                                        // padding
      0x45, 0x00, 0x00, 0x00,                                      // $
      0x37, 0x00, 0x00, 0x00,                                      // end
  };
  EXPECT_EQ(ToBytes(PromptLowerBound), expected);
}

TEST(PromptTest, PromptEndings) {
  // full-width colon; ASCII colons; colon and blank; blank.
  EXPECT_EQ(kPrompts[0].text.substr(29), "\x81\x46");
  EXPECT_EQ(kPrompts[1].text.substr(21), "):");
  EXPECT_EQ(kPrompts[2].text.substr(21), "):");
  EXPECT_EQ(kPrompts[3].text.substr(25), ": ");
  EXPECT_EQ(kPrompts[4].text.substr(24), "\xa2 ");
  EXPECT_EQ(kPrompts[5].text.substr(28), ": ");
}

TEST(PromptTest, PromptsLeaveTheLineOpenOnTheScreen) {
  for (const PromptCase& p : kPrompts) {
    SCOPED_TRACE(p.name);
    constexpr platform::Handle kScreen = testing_support::kStdout;
    testing_support::FakeOs os;
    records::DeviceLine line;
    records::RecordBuffer buffer;
    records::RecordWriter writer(os, kScreen, records::CarriageControl::kList, line, buffer);
    EXPECT_FALSE(records::LaidOutWrite(writer, p.layout, {}));
    // Written unchanged, without CR LF: the answer starts in column length + 1.
    EXPECT_EQ(os.written(kScreen), p.text);
    EXPECT_EQ(line.state, records::LineState::Fresh);
    EXPECT_FALSE(buffer.no_advance()) << "the mark is cleared";
  }
}

// Read back item by item: blank mode null, then the one field.
TEST(AnswerLayoutTest, BlankModeNullThenOneField) {
  struct Case {
    const char* name;
    Layout layout;
    Code field;
    std::uint32_t width;
  };
  for (const Case& c : {Case{"AnswerInteger", AnswerInteger, Code::kInteger, 4},
                        Case{"AnswerReal", AnswerReal, Code::kReal, 10}}) {
    SCOPED_TRACE(c.name);
    records::LayoutCursor cursor(c.layout);
    ASSERT_EQ(cursor.code(), Code::kBegin);
    cursor.Next();
    ASSERT_EQ(cursor.code(), Code::kBlankNull);
    cursor.Next();
    ASSERT_EQ(cursor.code(), c.field);
    EXPECT_EQ(cursor.Repeat(), 1u);
    EXPECT_EQ(cursor.Width(), c.width);
    EXPECT_EQ(cursor.Decimals(), 0u);
    cursor.Next();
    EXPECT_EQ(cursor.code(), Code::kEnd);
  }
}

}  // namespace
}  // namespace dialogue
