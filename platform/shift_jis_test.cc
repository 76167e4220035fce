// The console's Shift-JIS as Unicode: the same cases on every platform,
// whatever Unicode form the platform's console takes (compared as UTF-8).
#include "platform/shift_jis.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/shift_jis_texts.h"

#if defined(_WIN32)
#include "platform/os_win32.h"
#endif

namespace platform {
namespace {

using testing_support::kDialogueTexts;
using testing_support::kKeisan;
using testing_support::kKeisanSjis;
using testing_support::U8;

// The platform's Unicode as UTF-8, for comparing with the expected texts.
std::string AsUtf8(const UnicodeText& text) {
#if defined(_WIN32)
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
#else
  return text;
#endif
}

std::string Convert(std::string_view shift_jis) {
  UnicodeText out;
  ShiftJisToUnicode(shift_jis, &out);
  return AsUtf8(out);
}

std::string Sjis(std::string_view text) { return std::string(text); }

// The one byte whose meaning the platforms' tables of code page 932 do not
// share: Windows makes 0x80 the control character U+0080, iconv has no
// character for it. The program writes no such byte.
#if defined(_WIN32)
const std::string k80 = "\xC2\x80";
#else
const std::string k80 = "?";
#endif

TEST(ShiftJisToUnicodeTest, Table) {
  const std::string controls(" \x1b[2J\r\n\f\r\n\r", 11);
  const struct {
    std::string shift_jis;
    std::string utf8;
  } cases[] = {
      // Half-width katakana and the middle dots: U+FF65 is one column wide,
      // the double-byte 0x81 0x45 is another character, U+30FB.
      {"\xC4\xDE\xCB\xDF\xAF\xC1", U8(u8"ﾄﾞﾋﾟｯﾁ")},
      {"\xA5", "\xEF\xBD\xA5"},
      {"\xA5\xA5\xA5", U8(u8"･･･")},
      {"\x81\x45", U8(u8"・")},
      // ASCII and control bytes pass unchanged, the NUL byte too, and stay
      // in place around Japanese.
      {controls, controls},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\f" + Sjis(kKeisanSjis) + "\r\n\x1b[2J" + Sjis(kKeisanSjis) + "\r",
       "\f" + kKeisan + "\r\n\x1b[2J" + kKeisan + "\r"},
      {"", ""},
      // Bytes that are no character each show as one "?", and the rest converts.
      {"\xA0\xFD", "??"},
      {"\xFE\xFE \xFF\xFF", "?? ??"},
      {"\x80\xA0\xFD", k80 + "??"},
      {"\x80\x80 \xFD\xFD", k80 + k80 + " ??"},
      // A lead byte at the end, or without a trail byte after it.
      {"\x82", "?"},
      {"AB\x82", "AB?"},
      {Sjis(kKeisanSjis) + "\x8C", kKeisan + "?"},
      {"\x8C\x8C", U8(u8"血")},
      {"\x8C\x8C\x8C", U8(u8"血") + "?"},
      {"\x82 " + Sjis(kKeisanSjis), "? " + kKeisan},
      {"\x82\r\n", "?\r\n"},
      {"\x81\x7f", "?\x7f"},
      // A free-form record of channel 6 and the prompt that follows it, as
      // one buffer.
      {" " + Sjis(kDialogueTexts[0].shift_jis) + "\r\n" + Sjis(kDialogueTexts[1].shift_jis),
       " " + U8(kDialogueTexts[0].utf8) + "\r\n" + U8(kDialogueTexts[1].utf8)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.shift_jis), c.utf8) << c.utf8;
  }
  for (const testing_support::TextCase& text : kDialogueTexts) {
    EXPECT_EQ(Convert(text.shift_jis), U8(text.utf8)) << U8(text.utf8);
  }
}

TEST(ShiftJisToUnicodeTest, EveryAsciiByteAloneAndBesideJapanese) {
  // 0x5C and 0x7E included: code page 932 keeps them as backslash and tilde.
  std::string all_ascii;
  for (int c = 1; c < 0x80; ++c) all_ascii.push_back(static_cast<char>(c));
  EXPECT_EQ(Convert(all_ascii), all_ascii);
  EXPECT_EQ(Convert(all_ascii + Sjis(kKeisanSjis) + all_ascii), all_ascii + kKeisan + all_ascii);
}

TEST(ShiftJisToUnicodeTest, UnconvertibleBytesAmongCharacters) {
  for (char bad : {'\x80', '\xA0', '\xFD', '\xFE', '\xFF'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(bad)));
    const std::string shown = bad == '\x80' ? k80 : "?";
    EXPECT_EQ(Convert(std::string(1, bad)), shown);
    EXPECT_EQ(Convert("A" + std::string(1, bad) + "B"), "A" + shown + "B");
    EXPECT_EQ(Convert(Sjis(kKeisanSjis) + bad + Sjis(kKeisanSjis) + "\r\n"),
              kKeisan + shown + kKeisan + "\r\n");
  }
}

TEST(ShiftJisToUnicodeTest, AppendsAndConvertsEachCallWhole) {
  UnicodeText out = {'a', 'b', 'c'};
  ShiftJisToUnicode(kKeisanSjis, &out);
  EXPECT_EQ(AsUtf8(out), "abc" + kKeisan);
  ShiftJisToUnicode("", &out);
  EXPECT_EQ(AsUtf8(out), "abc" + kKeisan);
  // A lead byte left at the end of one call does not join the next call's
  // first byte: 0x82 0xA0 would be "あ", each alone is unconvertible; and a
  // failed call does not disturb the next one.
  EXPECT_EQ(Convert("\x82"), "?");
  EXPECT_EQ(Convert("\xA0"), "?");
  EXPECT_EQ(Convert("\x82\xA0"), U8(u8"あ"));
  EXPECT_EQ(Convert(kKeisanSjis), kKeisan);
}

TEST(ShiftJisToUnicodeTest, LongRecordsConvertWhole) {
  // Longer than any internal chunk: every character and bad byte arrives.
  std::string in;
  std::string expected;
  for (int i = 0; i < 700; ++i) {
    in += kDialogueTexts[i % 17].shift_jis;
    expected += U8(kDialogueTexts[i % 17].utf8);
    if (i % 97 == 0) {
      in += '\xFD';
      expected += '?';
    }
  }
  in += "\r\n";
  expected += "\r\n";
  EXPECT_EQ(Convert(in), expected);
  // A two-byte character after every count of ASCII bytes, so that it falls
  // across whatever boundary the converter uses inside.
  for (std::size_t pad = 0; pad < 1100; ++pad) {
    ASSERT_EQ(Convert(std::string(pad, 'x') + Sjis(kKeisanSjis)), std::string(pad, 'x') + kKeisan)
        << pad;
  }
}

}  // namespace
}  // namespace platform
