/*
 * Reads the command line with getopt_long into a CommandLine of one of several kinds: an answer to
 * print (help or version), a one-line mistake, a table request holding the raw option strings, or
 * a value-initialized result when no table option is given. ReadCommandLine does the scanning,
 * Refused explains options that getopt_long rejects, and TableOrDialogue checks that the table
 * options were given together. The callers pick the help language with UserReadsJapanese. They
 * then print the result with WriteCommandLineAnswer or WriteCommandLineMistake, each of which
 * returns the exit status to use.
 */
#include "runtime/command_line.h"

#include <getopt.h>

#include <string>
#include <vector>

namespace runtime {
namespace {

// Joined at compile time from the MORV_VERSION macro; the trailing newline lets it be written to
// standard output as it is.
constexpr std::string_view kVersionText = "morvandelquistor " MORV_VERSION "\n";

// Printed for --help when the user is not taken to read Japanese; only its last lines differ
// between Windows and other systems.
constexpr std::string_view kEnglishHelp =
    "Usage: morvandelquistor\n"
    "       morvandelquistor --tmin T --tmax T --pitch P [--print | --csv]\n"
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
    "        morvandelquistor --tmin T --tmax T --pitch P [--print | --csv]\n"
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

// The options, each by the value getopt_long gives for it.
enum Option : int { kHelp = 1, kVersion, kTmin, kTmax, kPitch, kPrint, kCsv };
// Long options only: each val is an Option, so getopt_long returns it directly. The values 1 to 7
// cannot clash with '?', ':' or -1, and they index the given array. The zero entry ends the table,
// as getopt_long requires.
constexpr struct option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},         {"version", no_argument, nullptr, kVersion},
    {"tmin", required_argument, nullptr, kTmin},   {"tmax", required_argument, nullptr, kTmax},
    {"pitch", required_argument, nullptr, kPitch}, {"print", no_argument, nullptr, kPrint},
    {"csv", no_argument, nullptr, kCsv},           {nullptr, 0, nullptr, 0},
};

// Searches the table by val and skips the terminator by its null name, so 0, '?' or an unknown
// letter give null.
const struct option* Known(int option) {
  for (const struct option& known : kOptions) {
    if (known.name != nullptr && known.val == option) return &known;
  }
  return nullptr;
}

// Called only with Option values, which always have an entry; kPitch gives "--pitch".
std::string OptionName(int option) { return std::string("--") + Known(option)->name; }

// A mistake carries the full line from MistakeLine and an empty table.
CommandLine Mistake(std::string_view what) {
  return {CommandLine::Kind::kMistake, MistakeLine(what), {}};
}

// What an option that getopt_long refused was: one it does not know (or
// cannot tell from an abbreviation), or one of ours without the value it
// needs or with one it does not take. (glibc and MinGW-w64 return '?' and
// ':' differently for the last two; the option tells them apart.)
CommandLine Refused(const char* argument) {
  // optopt is the refused option's val, or a short option's letter, or 0 when getopt_long could
  // not match a long name; only our vals find an entry.
  const struct option* known = optopt != 0 ? Known(optopt) : nullptr;
  if (known == nullptr) {
    std::string given = argument != nullptr ? argument : "";
    // The value after '=' is dropped, so "--colour=red" is reported as "--colour".
    given = given.substr(0, given.find('='));
    // A refused short option is reported by its letter alone, so a bundled "-xy" that fails on x
    // gives "-x".
    if (optopt != 0 && !given.starts_with("--"))
      given = std::string("-") + static_cast<char>(optopt);
    return Mistake("unknown option " + Quoted(given));
  }
  const std::string name = Quoted(std::string("--") + known->name);
  // A known option is refused either for a value it does not take, as in "--print=yes", or for a
  // missing required one, as in a trailing "--tmin".
  if (known->has_arg == no_argument) return Mistake("option " + name + " takes no value");
  return Mistake("option " + name + " needs a value");
}

// The table's options: all three bounds and pitch, or none, the last two
// only with them and not together.
CommandLine TableOrDialogue(const TableOptions& table, const bool given[]) {
  // The given array is indexed by Option value, as ReadCommandLine fills it.
  const bool any_value = given[kTmin] || given[kTmax] || given[kPitch];
  // Neither bounds, pitch, --print nor --csv were given, so a value-initialized result is returned
  // and no table is requested.
  if (!any_value && !given[kPrint] && !given[kCsv]) return {};
  // This is checked before the bounds, so "--print --csv" alone reports the conflict rather than a
  // missing --tmin.
  if (given[kPrint] && given[kCsv]) return Mistake("--print and --csv do not go together");
  // Checked in the order tmin, tmax, pitch, and only the first gap is reported: "--tmin 0 --pitch
  // 1" gives "--tmax is missing", and "--csv" alone gives "--tmin is missing".
  for (int option : {kTmin, kTmax, kPitch}) {
    if (!given[option]) {
      return Mistake(OptionName(option) + " is missing: a table needs --tmin, --tmax and --pitch");
    }
  }
  // The bounds and pitch go on as the strings given; their form, range and order are not checked
  // here.
  return {CommandLine::Kind::kTable, {}, table};
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv, bool japanese) {
  // getopt_long keeps its place in globals: start afresh. "+": no argument
  // is moved, the first that is no option ends the options; ":": a missing
  // value is told apart, and nothing is written.
  optind = 0;
  opterr = 0;
  // The arguments are copied into a mutable array with a null entry after the last, since
  // getopt_long takes char* const*; argv itself is left untouched.
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(const_cast<char*>(argv[i]));
  arguments.push_back(nullptr);
  TableOptions table;
  // Sized so that kCsv, the largest Option, is a valid index; index 0 stays unused.
  bool given[kCsv + 1] = {};
  for (;;) {
    // The optstring names no short options, so any "-x" is refused; no long index is wanted.
    const int result = getopt_long(argc, arguments.data(), "+:", kOptions, nullptr);
    if (result == -1) break;
    // Both refusal codes go to Refused, which reads optopt to tell the cases apart.
    if (result == '?' || result == ':') return Refused(argv[optind - 1]);
    // A repeat is a mistake even with the same value, as in "--csv --csv".
    if (given[result]) return Mistake("option " + Quoted(OptionName(result)) + " is given twice");
    given[result] = true;
    switch (result) {
      // Help and version answer at once, so options after them are not read: "--help --bogus"
      // prints the help.
      case kHelp:
        return {
            CommandLine::Kind::kAnswer, std::string(japanese ? kJapaneseHelp : kEnglishHelp), {}};
      case kVersion: return {CommandLine::Kind::kAnswer, std::string(kVersionText), {}};
      // optarg is taken as given; its checks are left to whoever uses the table.
      case kTmin: table.tmin = optarg; break;
      case kTmax: table.tmax = optarg; break;
      case kPitch: table.pitch = optarg; break;
      case kPrint: table.print = true; break;
      case kCsv: table.csv = true; break;
      default: break;
    }
  }
  // With "+", scanning stops at the first non-option, so "--csv out.txt" ends here with unexpected
  // argument "out.txt".
  if (optind < argc) return Mistake("unexpected argument " + Quoted(argv[optind]));
  return TableOrDialogue(table, given);
}

// The line has no newline: Mistake("option \"--csv\" is given twice") reads morvandelquistor:
// option "--csv" is given twice; see morvandelquistor --help.
std::string MistakeLine(std::string_view what) {
  return "morvandelquistor: " + std::string(what) + "; see morvandelquistor --help";
}

// Quotes are added around the word without escaping anything inside it.
std::string Quoted(std::string_view word) { return "\"" + std::string(word) + "\""; }

// The platform's own answer wins when it has one. Otherwise the first non-empty variable of
// LC_ALL, LC_MESSAGES and LANG decides, so LC_ALL=C with LANG=ja_JP.UTF-8 gives false, and an
// empty LC_ALL is skipped.
bool UserReadsJapanese(platform::Os& os) {
  if (std::optional<bool> japanese = platform::InterfaceIsJapanese()) return *japanese;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = os.GetEnv(name);
    if (value && !value->empty()) return value->starts_with("ja");
  }
  return false;
}

std::string_view VersionText() { return kVersionText; }

// A write result of 0 means success and status 0. Otherwise the OS's text for the error, or "error
// N" when there is none, goes to standard error, and the status is kAnswerNotWrittenStatus whether
// or not that report is written.
std::uint32_t WriteCommandLineAnswer(platform::Os& os, std::string_view answer) {
  using platform::StandardStream;
  const int error =
      os.Write(os.StandardHandle(StandardStream::kOutput), answer.data(), answer.size());
  if (error == 0) return 0;
  std::string line = "morvandelquistor: cannot write to standard output: ";
  line += os.ErrorText(error).value_or("error " + std::to_string(error));
  line += '\n';
  (void)os.Write(os.StandardHandle(StandardStream::kError), line.data(), line.size());
  return kAnswerNotWrittenStatus;
}

// The newline is added here because MistakeLine gives none; the status is always
// kCommandLineMistakeStatus, and any failure to write is ignored.
std::uint32_t WriteCommandLineMistake(platform::Os& os, std::string_view line) {
  const std::string text = std::string(line) + '\n';
  (void)os.Write(os.StandardHandle(platform::StandardStream::kError), text.data(), text.size());
  return kCommandLineMistakeStatus;
}

}  // namespace runtime
