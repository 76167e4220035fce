// The command line, read and checked in one place. Without arguments the run
// is the dialogue. The options ask for one table instead (--tmin T --tmax T
// --pitch P, with --print, --csv, or --svg and perhaps --scale), or for the
// help or the version. They
// are read by getopt_long, in order, up to the first argument that is no
// option: --help (and /? on Windows) and --version are answered where they
// stand; anything else that cannot be taken is a mistake, named by the first
// of them.
//
// A table's values are checked here, each read whole: a bound is the
// dialogue's answer field (at most kBoundWidth bytes, none cut off, blanks
// counting for nothing, the field's exponent forms) that holds a digit
// before any exponent and makes a usable bound, the lower below the upper;
// the pitch is said as people say it (0.1, 1 or 10; 1.0 and 10.0 too). A
// value that begins with "--" is another option: the value is missing.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dialogue/table_request.h"

namespace dialogue {

// No option: the dialogue.
struct RunDialogue {};

// The help or the version, answered in place of a run.
enum class Answer { kHelp, kVersion };

struct Mistake {
  enum class Kind {
    kUnknownOption,       // word: as given (up to its "=")
    kAmbiguousOption,     // word: as given; candidates
    kNeedsValue,          // option
    kTakesNoValue,        // option
    kGivenTwice,          // option
    kUnexpectedArgument,  // word
    kMissingOption,       // option
    kOutputsTogether,     // option, second_option: two of --print, --csv, --svg
    kNoTemperature,       // option, word, fault (and rounded)
    kNotBelow,            // word: the lower bound, second_word: the upper
    kNoPitch,             // word
    kNoScale,             // word
    kScaleWithoutSvg,
  };
  // Why a value is no temperature.
  enum class Fault { kTooLong, kNoDigit, kNotANumber, kOutOfRange };
  Kind kind = Kind::kUnknownOption;
  std::string option;         // ours: "--tmin"
  std::string second_option;  // ours
  std::string word;           // the user's, as given
  std::string second_word;
  std::vector<std::string_view> candidates;  // the options an abbreviation fits
  Fault fault = Fault::kNotANumber;
  float rounded = 0;  // kOutOfRange: the value in single precision
};

using CommandLine = std::variant<RunDialogue, TableRequest, Answer, Mistake>;

// Reads the arguments after the program's name.
CommandLine ReadCommandLine(std::span<const char* const> arguments);

}  // namespace dialogue
