// The dialogue's own texts, in Shift-JIS, its prompts and the layouts of its
// answers; each escaped text has its readable form beside it. Their byte
// lengths are also their widths on the screen.
#pragma once

#include <string_view>

#include "platform/erase_rendering.h"
#include "records/layout.h"

namespace dialogue {

// The screen erase (ESC [2J), the very bytes that the platform homes on a
// console (platform/erase_rendering.h).
using platform::kScreenErase;

inline constexpr std::string_view kTitle = "Morvandelquistor (Ver.1.10)";
// What the table holds (40 bytes).
inline constexpr std::string_view kNotice = "Saturation vapour pressure of water (Pa)";

// "計算結果は、印字しますか？"
inline constexpr std::string_view kAskDestination =
    "\x8C\x76\x8E\x5A\x8C\x8B\x89\xCA\x82\xCD\x81\x41\x88\xF3\x8E\x9A\x82\xB5\x82\xDC\x82\xB7\x82"
    "\xA9\x81\x48";
// "入力エラーです。再入力してください" (destination and bounds)
inline constexpr std::string_view kReenterAnswer =
    "\x93\xFC\x97\xCD\x83\x47\x83\x89\x81\x5B\x82\xC5\x82\xB7\x81\x42\x8D\xC4\x93\xFC\x97\xCD\x82"
    "\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";
// "下限温度が上限温度より大きくなりました"
inline constexpr std::string_view kBoundsReversed =
    "\x89\xBA\x8C\xC0\x89\xB7\x93\x78\x82\xAA\x8F\xE3\x8C\xC0\x89\xB7\x93\x78\x82\xE6\x82\xE8\x91"
    "\xE5\x82\xAB\x82\xAD\x82\xC8\x82\xE8\x82\xDC\x82\xB5\x82\xBD";
// "入力エラーです。再入力して下さい。" (pitch)
inline constexpr std::string_view kReenterPitch =
    "\x93\xFC\x97\xCD\x83\x47\x83\x89\x81\x5B\x82\xC5\x82\xB7\x81\x42\x8D\xC4\x93\xFC\x97\xCD\x82"
    "\xB5\x82\xC4\x89\xBA\x82\xB3\x82\xA2\x81\x42";
// "エラーです。再入力して下さい。" (end menu)
inline constexpr std::string_view kReenterNext =
    "\x83\x47\x83\x89\x81\x5B\x82\xC5\x82\xB7\x81\x42\x8D\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x89"
    "\xBA\x82\xB3\x82\xA2\x81\x42";

inline constexpr std::string_view kPitchBorder = "*****************************";
inline constexpr std::string_view kPitchMenu[] = {
    kPitchBorder,
    // "*     計算ピッチ選択表      *"
    "*     \x8C\x76\x8E\x5A\x83\x73\x83\x62\x83\x60\x91\x49\x91\xF0\x95\x5C      *",
    kPitchBorder,
    // "*  1  0.1 ﾄﾞﾋﾟｯﾁ(0.1 STEP)  *"
    "*  1  0.1 \xC4\xDE\xCB\xDF\xAF\xC1(0.1 STEP)  *",
    // "*  2  1.0 ﾄﾞﾋﾟｯﾁ(1.0 STEP)  *"
    "*  2  1.0 \xC4\xDE\xCB\xDF\xAF\xC1(1.0 STEP)  *",
    // "*  3 10.0 ﾄﾞﾋﾟｯﾁ( 10 STEP)  *"
    "*  3 10.0 \xC4\xDE\xCB\xDF\xAF\xC1( 10 STEP)  *",
    kPitchBorder,
};

inline constexpr std::string_view kEndBorder = "***************************";
inline constexpr std::string_view kEndMenu[] = {
    kEndBorder,
    // "*  1 ･･ つぎの計算をする  *"
    "*  1 \xA5\xA5 \x82\xC2\x82\xAC\x82\xCC\x8C\x76\x8E\x5A\x82\xF0\x82\xB7\x82\xE9  *",
    // "*  2 ･･ メニューに戻る    *"
    "*  2 \xA5\xA5 \x83\x81\x83\x6A\x83\x85\x81\x5B\x82\xC9\x96\xDF\x82\xE9    *",
    kEndBorder,
};

// --- Prompts: one literal each, left open on its line for the answer ($) ---

using records::BN;
using records::CodedLayout;
using records::Encode;
using records::F;
using records::I;
using records::Lit;
using records::NoAdvance;

// " 1･･･印字する  2･･･印字しない：" (31 bytes)
inline constexpr CodedLayout PromptDestination = Encode({
    Lit(" 1\xA5\xA5\xA5\x88\xF3\x8E\x9A\x82\xB7\x82\xE9  2\xA5\xA5\xA5\x88\xF3\x8E\x9A\x82\xB5"
        "\x82\xC8\x82\xA2\x81\x46"),
    NoAdvance(),
});
// " 下限温度 TMIN.(deg C):" (23 bytes)
inline constexpr CodedLayout PromptLowerBound = Encode({
    Lit(" \x89\xBA\x8C\xC0\x89\xB7\x93\x78 TMIN.(deg C):"),
    NoAdvance(),
});
// " 上限温度 TMAX.(deg C):" (23 bytes)
inline constexpr CodedLayout PromptUpperBound = Encode({
    Lit(" \x8F\xE3\x8C\xC0\x89\xB7\x93\x78 TMAX.(deg C):"),
    NoAdvance(),
});
// " 計算ピッチ（番号）を選択: " (27 bytes)
inline constexpr CodedLayout PromptPitch = Encode({
    Lit(" \x8C\x76\x8E\x5A\x83\x73\x83\x62\x83\x60\x81\x69\x94\xD4\x8D\x86\x81\x6A\x82\xF0\x91\x49"
        "\x91\xF0: "),
    NoAdvance(),
});
// " 用紙をセットしてください " (26 bytes)
inline constexpr CodedLayout PromptPaper = Encode({
    Lit(" \x97\x70\x8E\x86\x82\xF0\x83\x5A\x83\x62\x83\x67\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
        "\x82\xA2 "),
    NoAdvance(),
});
// " 番号を選択してください(1,2): " (30 bytes)
inline constexpr CodedLayout PromptNext = Encode({
    Lit(" \x94\xD4\x8D\x86\x82\xF0\x91\x49\x91\xF0\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2"
        "(1,2): "),
    NoAdvance(),
});

// --- Answers: one field cut from the line, blanks counting for nothing ---

inline constexpr CodedLayout AnswerInteger = Encode({BN(), I(4)});
// A bound's field: also the longest bound that the command line takes.
inline constexpr int kBoundWidth = 10;
inline constexpr CodedLayout AnswerReal = Encode({BN(), F(kBoundWidth, 0)});

}  // namespace dialogue
