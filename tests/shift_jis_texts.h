// The program's Japanese texts in code page 932 beside the same texts as
// UTF-8, for the tests of their conversion to Unicode. The Shift-JIS inputs
// are byte literals and the expected texts the Japanese written as u8
// literals, so that neither side comes from the code under test.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

inline std::string U8(const char8_t* text) {
  return std::string(reinterpret_cast<const char*>(text));
}

struct TextCase {
  std::string_view shift_jis;
  const char8_t* utf8;
};

// The dialogue texts and the prompts, in code page 932.
// A string is split after a hex escape that an ASCII hex digit follows.
// (Laid out by hand: each text beside its Japanese.)
// clang-format off
inline const TextCase kDialogueTexts[] = {
    {"\x8Cv\x8EZ\x8C\x8B\x89\xCA\x82\xCD\x81" "A\x88\xF3\x8E\x9A\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H",
     u8"計算結果は、印字しますか？"},
    {" 1\xA5\xA5\xA5\x88\xF3\x8E\x9A\x82\xB7\x82\xE9  2\xA5\xA5\xA5\x88\xF3\x8E\x9A\x82\xB5\x82\xC8\x82\xA2\x81" "F",
     u8" 1･･･印字する  2･･･印字しない："},
    {"\x93\xFC\x97\xCD\x83G\x83\x89\x81[\x82\xC5\x82\xB7\x81" "B\x8D\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2",
     u8"入力エラーです。再入力してください"},
    {" \x89\xBA\x8C\xC0\x89\xB7\x93x TMIN.(deg C):",
     u8" 下限温度 TMIN.(deg C):"},
    {" \x8F\xE3\x8C\xC0\x89\xB7\x93x TMAX.(deg C):",
     u8" 上限温度 TMAX.(deg C):"},
    {"\x89\xBA\x8C\xC0\x89\xB7\x93x\x82\xAA\x8F\xE3\x8C\xC0\x89\xB7\x93x\x82\xE6\x82\xE8\x91\xE5\x82\xAB\x82\xAD\x82\xC8\x82\xE8\x82\xDC\x82\xB5\x82\xBD",
     u8"下限温度が上限温度より大きくなりました"},
    // 表 is 0x95 0x5C: a trail byte that is "\" in ASCII.
    {"*     \x8Cv\x8EZ\x83s\x83" "b\x83`\x91I\x91\xF0\x95\x5C      *",
     u8"*     計算ピッチ選択表      *"},
    {"*  1  0.1 \xC4\xDE\xCB\xDF\xAF\xC1(0.1 STEP)  *",
     u8"*  1  0.1 ﾄﾞﾋﾟｯﾁ(0.1 STEP)  *"},
    {"*  2  1.0 \xC4\xDE\xCB\xDF\xAF\xC1(1.0 STEP)  *",
     u8"*  2  1.0 ﾄﾞﾋﾟｯﾁ(1.0 STEP)  *"},
    {"*  3 10.0 \xC4\xDE\xCB\xDF\xAF\xC1( 10 STEP)  *",
     u8"*  3 10.0 ﾄﾞﾋﾟｯﾁ( 10 STEP)  *"},
    {" \x8Cv\x8EZ\x83s\x83" "b\x83`\x81i\x94\xD4\x8D\x86\x81j\x82\xF0\x91I\x91\xF0: ",
     u8" 計算ピッチ（番号）を選択: "},
    {"\x93\xFC\x97\xCD\x83G\x83\x89\x81[\x82\xC5\x82\xB7\x81" "B\x8D\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81" "B",
     u8"入力エラーです。再入力して下さい。"},
    {" \x97p\x8E\x86\x82\xF0\x83Z\x83" "b\x83g\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 ",
     u8" 用紙をセットしてください "},
    {"*  1 \xA5\xA5 \x82\xC2\x82\xAC\x82\xCC\x8Cv\x8EZ\x82\xF0\x82\xB7\x82\xE9  *",
     u8"*  1 ･･ つぎの計算をする  *"},
    {"*  2 \xA5\xA5 \x83\x81\x83j\x83\x85\x81[\x82\xC9\x96\xDF\x82\xE9    *",
     u8"*  2 ･･ メニューに戻る    *"},
    {" \x94\xD4\x8D\x86\x82\xF0\x91I\x91\xF0\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2(1,2): ",
     u8" 番号を選択してください(1,2): "},
    {"\x83G\x83\x89\x81[\x82\xC5\x82\xB7\x81" "B\x8D\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81" "B",
     u8"エラーです。再入力して下さい。"},
};
// clang-format on

// "計算" in code page 932 and in UTF-8.
inline constexpr std::string_view kKeisanSjis = "\x8Cv\x8EZ";
inline const std::string kKeisan = U8(u8"計算");

}  // namespace testing_support
