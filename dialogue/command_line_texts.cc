/*
 * Builds the texts that the command-line front end prints: the help in English or Shift-JIS
 * Japanese, and a one-line message for each Mistake. MistakeLine picks one of two pattern tables
 * by user.japanese(). What then picks the pattern for the mistake's kind and fills its %-letters
 * through Fill, and MistakeLine wraps the result in the table's `line` pattern. Fill converts only
 * the pattern's own text with user.Ours and adds the fillings unchanged. Every filling is
 * therefore built already in the user's code set: quoted user words, nested Fill results or ASCII
 * digits.
 */
#include "dialogue/command_line_texts.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace dialogue {
namespace {

// The closing lines are spliced in by the preprocessor, so Windows builds point to README.txt and
// other builds to the manual page. The tests expect every line to stay under 80 columns, so a new
// line must be wrapped by hand.
constexpr std::string_view kEnglishHelp =
    "Usage: morvandelquistor\n"
    "       morvandelquistor --tmin T --tmax T --pitch P\n"
    "                        [--print | --csv | --svg [--scale linear|log]]\n"
    "       morvandelquistor --help | --version\n"
    "\n"
    "Prints a table of the saturation vapour pressure of water, in pascals, over\n"
    "a temperature range, on the screen or on a printer. Without options the range\n"
    "and the pitch are asked in a short dialogue in Japanese (Shift-JIS); answers\n"
    "can also come from a file or a pipe, one a line.\n"
    "\n"
    "Options:\n"
    "  --tmin T, --tmax T  one table from T to T degrees Celsius, written to\n"
    "                      standard output without the dialogue; a bound is a\n"
    "                      number of at most 10 characters, as the dialogue reads\n"
    "                      it, the lower below the upper\n"
    "  --pitch P           the step from column to column: 0.1, 1 or 10 degrees\n"
    "  --print             that table to the printer (as QUA_PRINTER says)\n"
    "  --csv               that table as CSV: temperature_degC,pressure_Pa\n"
    "  --svg               that table's curve as an SVG picture\n"
    "  --scale S           the picture's pressure axis: linear or log; by default\n"
    "                      log where the pressures span two decades or more\n"
    "  --help, --version   this text; the version\n"
    "A mistake in the options ends the run with status 4.\n"
    "\n"
    "Settings (environment variables):\n"
    "  QUA_PRINTER       the printer: unset, the system's (lp on Linux, the\n"
    "                    default printer on Windows); \"|command args\", that\n"
    "                    command; a path, that device (PRN) or file, appended to\n"
    "  QUA_CONSOLE_UTF8  yes or no: show the dialogue as Unicode (automatic on a\n"
    "                    UTF-8 terminal)\n"
    "  QUAV0             the file that run-time reports are appended to\n"
    "  QUAV5             the file that the answers are read from\n"
    "  QUAV6             the file that the dialogue is written to\n"
    "  QUA_IGNORE_EXCEPTIONS, QUA_RUN_FLAWED_PENTIUM, QUA_NOERROR_DIALOGS:\n"
#ifdef _WIN32
    "                    see README.txt\n"
    "\n"
    "More in README.txt, beside morvandelquistor.exe (Japanese, then English).\n";
#else
    "                    see the manual page\n"
    "\n"
    "Manual: man morvandelquistor (in Japanese under a Japanese locale:\n"
    "LANG=ja_JP.UTF-8 man morvandelquistor)\n";
#endif

// The same in Shift-JIS, each line's text above it.
constexpr std::string_view kJapaneseHelp =
    // 使い方: morvandelquistor
    "\x8E\x67\x82\xA2\x95\xFB: morvandelquistor\n"
    "        morvandelquistor --tmin T --tmax T --pitch P\n"
    "                         [--print | --csv | --svg [--scale linear|log]]\n"
    "        morvandelquistor --help | --version\n"
    "\n"
    // 水の飽和水蒸気圧 (Pa) の表を、指定した温度範囲について画面またはプリンタに
    "\x90\x85\x82\xCC\x96\x4F\x98\x61\x90\x85\x8F\xF6\x8B\x43\x88\xB3 (Pa) "
    "\x82\xCC\x95\x5C\x82\xF0\x81\x41\x8E\x77\x92\xE8\x82\xB5\x82\xBD\x89\xB7\x93\x78\x94\xCD\x88"
    "\xCD\x82\xC9\x82\xC2\x82\xA2\x82\xC4\x89\xE6\x96\xCA\x82\xDC\x82\xBD\x82\xCD\x83\x76\x83\x8A"
    "\x83\x93\x83\x5E\x82\xC9\n"
    // 出力します。オプションを付けなければ、温度範囲と刻みを日本語 (Shift-JIS) の
    "\x8F\x6F\x97\xCD\x82\xB5\x82\xDC\x82\xB7\x81\x42\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82"
    "\xF0\x95\x74\x82\xAF\x82\xC8\x82\xAF\x82\xEA\x82\xCE\x81\x41\x89\xB7\x93\x78\x94\xCD\x88\xCD"
    "\x82\xC6\x8D\x8F\x82\xDD\x82\xF0\x93\xFA\x96\x7B\x8C\xEA (Shift-JIS) \x82\xCC\n"
    // 対話でたずねます。答えはファイルやパイプからも 1 行に 1 つずつ読めます。
    "\x91\xCE\x98\x62\x82\xC5\x82\xBD\x82\xB8\x82\xCB\x82\xDC\x82\xB7\x81\x42\x93\x9A\x82\xA6\x82"
    "\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xE2\x83\x70\x83\x43\x83\x76\x82\xA9\x82\xE7\x82\xE0 "
    "1 \x8D\x73\x82\xC9 1 \x82\xC2\x82\xB8\x82\xC2\x93\xC7\x82\xDF\x82\xDC\x82\xB7\x81\x42\n"
    "\n"
    // オプション:
    "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93:\n"
    //   --tmin T, --tmax T  下限と上限の温度 (摂氏) で表を 1 つ作り、対話なしで
    "  --tmin T, --tmax T  \x89\xBA\x8C\xC0\x82\xC6\x8F\xE3\x8C\xC0\x82\xCC\x89\xB7\x93\x78 "
    "(\x90\xDB\x8E\x81) \x82\xC5\x95\x5C\x82\xF0 1 "
    "\x82\xC2\x8D\xEC\x82\xE8\x81\x41\x91\xCE\x98\x62\x82\xC8\x82\xB5\x82\xC5\n"
    //                       標準出力に書きます。温度は対話と同じく 10 文字以内の
    "                      "
    "\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x82\xDC\x82\xB7\x81\x42\x89\xB7\x93"
    "\x78\x82\xCD\x91\xCE\x98\x62\x82\xC6\x93\xAF\x82\xB6\x82\xAD 10 "
    "\x95\xB6\x8E\x9A\x88\xC8\x93\xE0\x82\xCC\n"
    //                       数で、下限は上限より小さくします
    "                      "
    "\x90\x94\x82\xC5\x81\x41\x89\xBA\x8C\xC0\x82\xCD\x8F\xE3\x8C\xC0\x82\xE6\x82\xE8\x8F\xAC\x82"
    "\xB3\x82\xAD\x82\xB5\x82\xDC\x82\xB7\n"
    //   --pitch P           列の刻み: 0.1、1、10 度のどれか
    "  --pitch P           \x97\xF1\x82\xCC\x8D\x8F\x82\xDD: 0.1\x81\x41"
    "1\x81\x41"
    "10 \x93\x78\x82\xCC\x82\xC7\x82\xEA\x82\xA9\n"
    //   --print             その表をプリンタに出力 (QUA_PRINTER のとおり)
    "  --print             "
    "\x82\xBB\x82\xCC\x95\x5C\x82\xF0\x83\x76\x83\x8A\x83\x93\x83\x5E\x82\xC9\x8F\x6F\x97\xCD "
    "(QUA_PRINTER \x82\xCC\x82\xC6\x82\xA8\x82\xE8)\n"
    //   --csv               その表を CSV で出力: temperature_degC,pressure_Pa
    "  --csv               \x82\xBB\x82\xCC\x95\x5C\x82\xF0 CSV \x82\xC5\x8F\x6F\x97\xCD: "
    "temperature_degC,pressure_Pa\n"
    //   --svg               その表の曲線を SVG の図で出力
    "  --svg               "
    "\x82\xBB\x82\xCC\x95\x5C\x82\xCC\x8B\xC8\x90\xFC\x82\xF0 SVG "
    "\x82\xCC\x90\x7D\x82\xC5\x8F\x6F\x97\xCD\n"
    //   --scale S           図の圧力軸: linear (線形) か log (対数)。既定では
    "  --scale S           \x90\x7D\x82\xCC\x88\xB3\x97\xCD\x8E\xB2: linear (\x90\xFC\x8C\x60) "
    "\x82\xA9 log (\x91\xCE\x90\x94)\x81\x42\x8A\xF9\x92\xE8\x82\xC5\x82\xCD\n"
    //                       圧力が 2 桁以上にわたるとき log
    "                      \x88\xB3\x97\xCD\x82\xAA 2 "
    "\x8C\x85\x88\xC8\x8F\xE3\x82\xC9\x82\xED\x82\xBD\x82\xE9\x82\xC6\x82\xAB log\n"
    //   --help, --version   この説明、バージョンを表示
    "  --help, --version   "
    "\x82\xB1\x82\xCC\x90\xE0\x96\xBE\x81\x41\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93\x82\xF0\x95"
    "\x5C\x8E\xA6\n"
    // オプションに誤りがあれば、終了ステータス 4 で終わります。
    "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xC9\x8C\xEB\x82\xE8\x82\xAA\x82\xA0\x82\xEA\x82"
    "\xCE\x81\x41\x8F\x49\x97\xB9\x83\x58\x83\x65\x81\x5B\x83\x5E\x83\x58 4 "
    "\x82\xC5\x8F\x49\x82\xED\x82\xE8\x82\xDC\x82\xB7\x81\x42\n"
    "\n"
    // 設定 (環境変数):
    "\x90\xDD\x92\xE8 (\x8A\xC2\x8B\xAB\x95\xCF\x90\x94):\n"
    //   QUA_PRINTER       プリンタ。未設定ならシステムのもの (Linux では lp、
    "  QUA_PRINTER       "
    "\x83\x76\x83\x8A\x83\x93\x83\x5E\x81\x42\x96\xA2\x90\xDD\x92\xE8\x82\xC8\x82\xE7\x83\x56\x83"
    "\x58\x83\x65\x83\x80\x82\xCC\x82\xE0\x82\xCC (Linux \x82\xC5\x82\xCD lp\x81\x41\n"
    //                     Windows では既定のプリンター)。"|コマンド 引数" なら
    "                    Windows "
    "\x82\xC5\x82\xCD\x8A\xF9\x92\xE8\x82\xCC\x83\x76\x83\x8A\x83\x93\x83\x5E\x81\x5B)\x81\x42\"|"
    "\x83\x52\x83\x7D\x83\x93\x83\x68 \x88\xF8\x90\x94\" \x82\xC8\x82\xE7\n"
    //                     そのコマンド、パスならそのデバイス (PRN) かファイルの
    "                    "
    "\x82\xBB\x82\xCC\x83\x52\x83\x7D\x83\x93\x83\x68\x81\x41\x83\x70\x83\x58\x82\xC8\x82\xE7\x82"
    "\xBB\x82\xCC\x83\x66\x83\x6F\x83\x43\x83\x58 (PRN) "
    "\x82\xA9\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\n"
    //                     末尾に追加
    "                    \x96\x96\x94\xF6\x82\xC9\x92\xC7\x89\xC1\n"
    //   QUA_CONSOLE_UTF8  yes か no: 対話を Unicode で表示するか (UTF-8 の端末
    "  QUA_CONSOLE_UTF8  yes \x82\xA9 no: \x91\xCE\x98\x62\x82\xF0 Unicode "
    "\x82\xC5\x95\x5C\x8E\xA6\x82\xB7\x82\xE9\x82\xA9 (UTF-8 \x82\xCC\x92\x5B\x96\x96\n"
    //                     では自動)
    "                    \x82\xC5\x82\xCD\x8E\xA9\x93\xAE)\n"
    //   QUAV0             実行時エラーメッセージを追加するファイル
    "  QUAV0             "
    "\x8E\xC0\x8D\x73\x8E\x9E\x83\x47\x83\x89\x81\x5B\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57\x82"
    "\xF0\x92\xC7\x89\xC1\x82\xB7\x82\xE9\x83\x74\x83\x40\x83\x43\x83\x8B\n"
    //   QUAV5             答えを読むファイル
    "  QUAV5             \x93\x9A\x82\xA6\x82\xF0\x93\xC7\x82\xDE\x83\x74\x83\x40\x83\x43\x83\x8B\n"
    //   QUAV6             対話を書くファイル
    "  QUAV6             \x91\xCE\x98\x62\x82\xF0\x8F\x91\x82\xAD\x83\x74\x83\x40\x83\x43\x83\x8B\n"
    //   QUA_IGNORE_EXCEPTIONS、QUA_RUN_FLAWED_PENTIUM、QUA_NOERROR_DIALOGS:
    "  QUA_IGNORE_EXCEPTIONS\x81\x41QUA_RUN_FLAWED_PENTIUM\x81\x41QUA_NOERROR_DIALOGS:\n"
#ifdef _WIN32
    //                     README.txt を参照
    "                    README.txt \x82\xF0\x8E\x51\x8F\xC6\n"
    "\n"
    // 詳しくは morvandelquistor.exe と同じフォルダの README.txt (日本語、英語の順)
    "\x8F\xDA\x82\xB5\x82\xAD\x82\xCD morvandelquistor.exe "
    "\x82\xC6\x93\xAF\x82\xB6\x83\x74\x83\x48\x83\x8B\x83\x5F\x82\xCC README.txt "
    "(\x93\xFA\x96\x7B\x8C\xEA\x81\x41\x89\x70\x8C\xEA\x82\xCC\x8F\x87)\n"
    // をご覧ください。
    "\x82\xF0\x82\xB2\x97\x97\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42\n";
#else
    //                     マニュアルページを参照
    "                    "
    "\x83\x7D\x83\x6A\x83\x85\x83\x41\x83\x8B\x83\x79\x81\x5B\x83\x57\x82\xF0\x8E\x51\x8F\xC6\n"
    "\n"
    // 詳しくは man morvandelquistor をご覧ください (日本語ロケールでは日本語です)。
    "\x8F\xDA\x82\xB5\x82\xAD\x82\xCD man morvandelquistor "
    "\x82\xF0\x82\xB2\x97\x97\x82\xAD\x82\xBE\x82\xB3\x82\xA2 "
    "(\x93\xFA\x96\x7B\x8C\xEA\x83\x8D\x83\x50\x81\x5B\x83\x8B\x82\xC5\x82\xCD\x93\xFA\x96\x7B\x8C"
    "\xEA\x82\xC5\x82\xB7)\x81\x42\n";
#endif

// --- Mistakes. In each pattern %o stands for an option of ours, %w and %x
// for the user's words, %c for the options an abbreviation fits, %r for the
// reason a value is no temperature, %v for the value it rounds to, %m for
// the mistake in its line, %p for a second option of ours. ---

struct Patterns {
  // One pattern per message part. Both tables set every field, and each field uses the same
  // %-letters in both languages, so What can fill either table with the same fillings.
  std::string_view unknown_option, ambiguous_option, needs_value, takes_no_value, given_twice,
      unexpected_argument, missing_option, outputs_together, no_temperature, too_long, no_digit,
      not_a_number, rounded, not_below, no_pitch, no_scale, scale_without_svg, line, list_separator;
};

// Patterns are plain ASCII here and pass through user.Ours like the Japanese ones, so both tables
// go down one path.
constexpr Patterns kEnglish = {
    .unknown_option = "unknown option %w",
    .ambiguous_option = "option %w is ambiguous: %c",
    .needs_value = "option \"%o\" needs a value",
    .takes_no_value = "option \"%o\" takes no value",
    .given_twice = "option \"%o\" is given twice",
    .unexpected_argument = "unexpected argument %w",
    .missing_option = "%o is missing: a table needs --tmin, --tmax and --pitch",
    .outputs_together = "%o and %p do not go together",
    .no_temperature =
        "%o %w is no temperature (%r): a number of at most 10 characters, "
        "from -2147483648 to 2147483520",
    .too_long = "longer than 10 characters",
    .no_digit = "no digit",
    .not_a_number = "not a number",
    .rounded = "rounds to %v in single precision",
    .not_below = "--tmin %w is not below --tmax %x",
    .no_pitch = "--pitch %w is no pitch: 0.1, 1 or 10",
    .no_scale = "--scale %w is no scale: linear or log",
    .scale_without_svg = "--scale goes with --svg only",
    .line = "morvandelquistor: %m; see morvandelquistor --help",
    .list_separator = ", ",
};

// Each escaped Shift-JIS pattern keeps its %-letters as ASCII bytes with spaces around them, so
// Fill finds them as it does in the English patterns.
constexpr Patterns kJapanese = {
    // 不明なオプション %w です
    .unknown_option =
        "\x95\x73\x96\xBE\x82\xC8\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93 %w \x82\xC5\x82\xB7",
    // オプション %w はあいまいです: %c
    .ambiguous_option =
        "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93 %w "
        "\x82\xCD\x82\xA0\x82\xA2\x82\xDC\x82\xA2\x82\xC5\x82\xB7: %c",
    // オプション %o には値が必要です
    .needs_value =
        "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93 %o "
        "\x82\xC9\x82\xCD\x92\x6C\x82\xAA\x95\x4B\x97\x76\x82\xC5\x82\xB7",
    // オプション %o は値を取りません
    .takes_no_value =
        "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93 %o "
        "\x82\xCD\x92\x6C\x82\xF0\x8E\xE6\x82\xE8\x82\xDC\x82\xB9\x82\xF1",
    // オプション %o が 2 回指定されています
    .given_twice =
        "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93 %o \x82\xAA 2 "
        "\x89\xF1\x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7",
    // 余分な引数 %w があります
    .unexpected_argument =
        "\x97\x5D\x95\xAA\x82\xC8\x88\xF8\x90\x94 %w \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7",
    // %o がありません。表には --tmin、--tmax、--pitch が必要です
    .missing_option =
        "%o \x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42\x95\x5C\x82\xC9\x82\xCD "
        "--tmin\x81\x41--tmax\x81\x41--pitch \x82\xAA\x95\x4B\x97\x76\x82\xC5\x82\xB7",
    // %o と %p は一緒に指定できません
    .outputs_together =
        "%o \x82\xC6 %p "
        "\x82\xCD\x88\xEA\x8F\x8F\x82\xC9\x8E\x77\x92\xE8\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1",
    // %o %w は温度ではありません (%r)。温度は 10 文字以内の数で、-2147483648 から 2147483520
    // までです
    .no_temperature =
        "%o %w \x82\xCD\x89\xB7\x93\x78\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 "
        "(%r)\x81\x42\x89\xB7\x93\x78\x82\xCD 10 "
        "\x95\xB6\x8E\x9A\x88\xC8\x93\xE0\x82\xCC\x90\x94\x82\xC5\x81\x41-2147483648 "
        "\x82\xA9\x82\xE7 "
        "2147483520 \x82\xDC\x82\xC5\x82\xC5\x82\xB7",
    // 10 文字を超えています
    .too_long = "10 \x95\xB6\x8E\x9A\x82\xF0\x92\xB4\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7",
    // 数字がありません
    .no_digit = "\x90\x94\x8E\x9A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1",
    // 数として読めません
    .not_a_number = "\x90\x94\x82\xC6\x82\xB5\x82\xC4\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1",
    // 単精度に丸めると %v です
    .rounded =
        "\x92\x50\x90\xB8\x93\x78\x82\xC9\x8A\xDB\x82\xDF\x82\xE9\x82\xC6 %v \x82\xC5\x82\xB7",
    // --tmin %w が --tmax %x より小さくありません
    .not_below =
        "--tmin %w \x82\xAA --tmax %x "
        "\x82\xE6\x82\xE8\x8F\xAC\x82\xB3\x82\xAD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1",
    // --pitch %w は刻みではありません。0.1、1、10 のどれかです
    .no_pitch =
        "--pitch %w "
        "\x82\xCD\x8D\x8F\x82\xDD\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42"
        "0.1\x81\x41"
        "1\x81\x41"
        "10 \x82\xCC\x82\xC7\x82\xEA\x82\xA9\x82\xC5\x82\xB7",
    // --scale %w は目盛りではありません。linear か log です
    .no_scale =
        "--scale %w "
        "\x82\xCD\x96\xDA\x90\xB7\x82\xE8\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
        "\x81\x42"
        "linear \x82\xA9 log \x82\xC5\x82\xB7",
    // --scale は --svg と一緒にしか指定できません
    .scale_without_svg =
        "--scale \x82\xCD --svg "
        "\x82\xC6\x88\xEA\x8F\x8F\x82\xC9\x82\xB5\x82\xA9\x8E\x77\x92\xE8\x82\xC5\x82\xAB\x82\xDC"
        "\x82\xB9\x82\xF1",
    // morvandelquistor: %m (morvandelquistor --help を参照)
    .line = "morvandelquistor: %m (morvandelquistor --help \x82\xF0\x8E\x51\x8F\xC6)",
    // 、
    .list_separator = "\x81\x41",
};

using Filling = std::pair<char, std::string_view>;

// `pattern` with each %<letter> filled: the pattern's own text in the
// user's code set, the fillings as they are.
std::string Fill(std::string_view pattern, std::initializer_list<Filling> fillings,
                 const runtime::UserText& user) {
  std::string text;
  // `start` is the first pattern byte not yet copied into `text`.
  std::size_t start = 0;
  // Each pass copies the literal run before one '%' and then the filling for the letter after it.
  // For example, "option \"%o\" needs a value" with o = "--tmin" copies `option "`, then "--tmin",
  // then the tail `" needs a value`.
  for (std::size_t at = pattern.find('%'); at != std::string_view::npos;
       at = pattern.find('%', start)) {
    // Only the literal run is converted to the user's code set. Converting the whole text once at
    // the end would convert the fillings a second time.
    text += user.Ours(pattern.substr(start, at - start));
    // A '%' that ends the pattern has no letter, and '\0' matches no filling.
    const char letter = at + 1 < pattern.size() ? pattern[at + 1] : '\0';
    // Every filling whose letter matches is appended, in list order. A letter with no filling
    // drops out, together with its '%'.
    for (const Filling& filling : fillings) {
      if (filling.first == letter) text += filling.second;
    }
    // Skips the '%' and its letter. If the '%' was the last byte, this goes one past the end, and
    // the next find then returns npos.
    start = at + 2;
  }
  // The min keeps substr from being called with a position past the end after a trailing '%'.
  // substr would throw there; here the tail comes out empty.
  text += user.Ours(pattern.substr(std::min(start, pattern.size())));
  return text;
}

// A binary32 value as a user types it: in whole units where it is whole.
std::string Number(float value) {
  // to_chars would write "inf". The words are spelled out here so the message reads as the user
  // would type the value.
  if (std::isinf(value)) return value > 0 ? "infinity" : "-infinity";
  // 64 bytes holds any finite float in fixed notation, whose longest form has 39 integer digits
  // plus a sign, a point and fraction digits. So the result's error code is not checked.
  char digits[64];
  // Fixed format without a precision gives the shortest digits that read back to the same float,
  // and no decimal point for a whole value: 2147483648.0f gives "2147483648", and 0.1f gives
  // "0.1".
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  return std::string(digits, result.ptr);
}

std::string What(const Mistake& mistake, const Patterns& patterns, const runtime::UserText& user) {
  // The word is quoted once, before the switch, because most kinds show it. Kinds that don't show
  // it simply leave it unused.
  const std::string word = user.Quoted(mistake.word);
  using Kind = Mistake::Kind;
  switch (mistake.kind) {
    case Kind::kUnknownOption: return Fill(patterns.unknown_option, {{'w', word}}, user);
    // Each candidate is listed with "--" before it, joined by the table's separator. In English
    // {"tmin", "tmax"} becomes "--tmin, --tmax".
    case Kind::kAmbiguousOption: {
      std::string candidates;
      for (std::string_view candidate : mistake.candidates) {
        // The separator is pattern text, so it is converted. The candidates and the "--" are added
        // as they are.
        if (!candidates.empty()) candidates += user.Ours(patterns.list_separator);
        candidates += "--";
        candidates += candidate;
      }
      return Fill(patterns.ambiguous_option, {{'w', word}, {'c', candidates}}, user);
    }
    case Kind::kNeedsValue: return Fill(patterns.needs_value, {{'o', mistake.option}}, user);
    case Kind::kTakesNoValue: return Fill(patterns.takes_no_value, {{'o', mistake.option}}, user);
    case Kind::kGivenTwice: return Fill(patterns.given_twice, {{'o', mistake.option}}, user);
    case Kind::kUnexpectedArgument: return Fill(patterns.unexpected_argument, {{'w', word}}, user);
    case Kind::kMissingOption: return Fill(patterns.missing_option, {{'o', mistake.option}}, user);
    case Kind::kOutputsTogether:
      return Fill(patterns.outputs_together, {{'o', mistake.option}, {'p', mistake.second_option}},
                  user);
    // The reason is built first, already in the user's code set, and then becomes the %r filling
    // of the outer pattern.
    case Kind::kNoTemperature: {
      std::string reason;
      switch (mistake.fault) {
        case Mistake::Fault::kTooLong: reason = user.Ours(patterns.too_long); break;
        case Mistake::Fault::kNoDigit: reason = user.Ours(patterns.no_digit); break;
        case Mistake::Fault::kNotANumber: reason = user.Ours(patterns.not_a_number); break;
        // Only this fault carries a number. The float the value rounds to is written with Number
        // and filled into the `rounded` pattern, as in "rounds to 2147483648 in single precision".
        case Mistake::Fault::kOutOfRange:
          reason = Fill(patterns.rounded, {{'v', Number(mistake.rounded)}}, user);
          break;
      }
      return Fill(patterns.no_temperature, {{'o', mistake.option}, {'w', word}, {'r', reason}},
                  user);
    }
    case Kind::kNotBelow:
      // Both bounds are the user's words, so the upper one is quoted the same way as `word`.
      return Fill(patterns.not_below, {{'w', word}, {'x', user.Quoted(mistake.second_word)}}, user);
    case Kind::kNoPitch: return Fill(patterns.no_pitch, {{'w', word}}, user);
    case Kind::kNoScale: return Fill(patterns.no_scale, {{'w', word}}, user);
    // This pattern has no %-letters, so Fill only converts it.
    case Kind::kScaleWithoutSvg: return Fill(patterns.scale_without_svg, {}, user);
  }
  // Reached only when `kind` holds none of the listed enumerators; the message part is then empty.
  return {};
}

}  // namespace

std::string AnswerText(Answer answer, const runtime::UserText& user) {
  // The version text is returned unconverted. Every other answer gets the help.
  if (answer == Answer::kVersion) return std::string(runtime::VersionText());
  // The whole help goes through one Ours call, which turns the Shift-JIS help into the user's code
  // set when that differs.
  return user.Ours(user.japanese() ? kJapaneseHelp : kEnglishHelp);
}

std::string MistakeLine(const Mistake& mistake, const runtime::UserText& user) {
  // The same choice of language as AnswerText, so the help and the mistake lines always come in
  // one language.
  const Patterns& patterns = user.japanese() ? kJapanese : kEnglish;
  // What's result is already converted, so as a filling it is added unchanged. Only the `line`
  // pattern's own text is converted here.
  return Fill(patterns.line, {{'m', What(mistake, patterns, user)}}, user);
}

}  // namespace dialogue
