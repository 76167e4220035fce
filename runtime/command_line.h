// The command line. Without options the run is the dialogue. The options
// ask for one table instead (--tmin T --tmax T --pitch P, with --print or
// --csv), or for the help (in Japanese under a Japanese locale) or the
// version, each answered on the standard output with status 0. The options
// are read by getopt_long, in order: --help and --version are answered where
// they stand; anything it cannot take (an unknown option, a missing value,
// an argument that is no option, an option given twice, a table option
// without the others, --print with --csv) is a mistake: one line on the
// standard error stream that names it and points to --help, and the status
// kCommandLineMistakeStatus. The values of a table are checked by the
// dialogue's rules where the table is made (dialogue/one_table.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os.h"

namespace runtime {

// The status of an answer that could not be written: one that no report
// (the low 8 bits of its code on POSIX) and no console event gives.
inline constexpr std::uint32_t kAnswerNotWrittenStatus = 3;
// The status of every mistake on the command line, one that no report, no
// console event and no unwritten answer gives.
inline constexpr std::uint32_t kCommandLineMistakeStatus = 4;

// The table that the options ask for, its values as they were given.
struct TableOptions {
  std::string tmin;
  std::string tmax;
  std::string pitch;
  bool print = false;
  bool csv = false;
};

struct CommandLine {
  enum class Kind {
    kDialogue,  // no option
    kAnswer,    // `text` is the answer to --help or --version
    kMistake,   // `text` is the line that names the mistake (MistakeLine)
    kTable,     // `table` is the table asked for
  };
  Kind kind = Kind::kDialogue;
  std::string text;
  TableOptions table;
};

// Reads the arguments after the program's name; `japanese` chooses the help.
CommandLine ReadCommandLine(int argc, const char* const* argv, bool japanese);

// The line of a mistake: the program's name, `what`, where the help is.
std::string MistakeLine(std::string_view what);
// A word of the command line as a mistake's line names it: in double quotes.
std::string Quoted(std::string_view word);

// Whether the user reads Japanese: the system's language for its user
// interface where it has one (Windows); else the locale of messages, the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, when it
// begins with "ja".
bool UserReadsJapanese(platform::Os& os);

// "morvandelquistor 1.10.0" and a line feed: the version that CMakeLists.txt
// gives the project, and the package.
std::string_view VersionText();

// Writes `answer` to the standard output; the status to end with: 0, or
// kAnswerNotWrittenStatus after a line on the standard error stream that
// says what failed.
std::uint32_t WriteCommandLineAnswer(platform::Os& os, std::string_view answer);

// Writes a mistake's line to the standard error stream; the status to end
// with, kCommandLineMistakeStatus.
std::uint32_t WriteCommandLineMistake(platform::Os& os, std::string_view line);

}  // namespace runtime
