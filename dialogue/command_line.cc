#include "dialogue/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>

#include "dialogue/dialogue_texts.h"
#include "platform/os.h"
#include "records/field_conversion.h"
#include "table/pitch.h"

namespace dialogue {
namespace {

// The options, each by the value getopt_long gives for it: above every byte,
// so that an unknown short option's character is never one of them.
enum Option : int {
  kHelp = 0x100,
  kVersion,
  kTmin,
  kTmax,
  kPitch,
  kPrint,
  kCsv,
  kSvg,
  kScale,
  kEnd
};
constexpr struct option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},         {"version", no_argument, nullptr, kVersion},
    {"tmin", required_argument, nullptr, kTmin},   {"tmax", required_argument, nullptr, kTmax},
    {"pitch", required_argument, nullptr, kPitch}, {"print", no_argument, nullptr, kPrint},
    {"csv", no_argument, nullptr, kCsv},           {"svg", no_argument, nullptr, kSvg},
    {"scale", required_argument, nullptr, kScale}, {nullptr, 0, nullptr, 0},
};

const struct option* Known(int option) {
  for (const struct option& known : kOptions) {
    if (known.name != nullptr && known.val == option) return &known;
  }
  return nullptr;
}

std::string OptionName(int option) { return std::string("--") + Known(option)->name; }

Mistake OfKind(Mistake::Kind kind, std::string option = {}, std::string word = {}) {
  Mistake mistake;
  mistake.kind = kind;
  mistake.option = std::move(option);
  mistake.word = std::move(word);
  return mistake;
}

// What an option that getopt_long refused was: one it does not know, an
// abbreviation of several, or one of ours without the value it needs or with
// one it does not take. (glibc and MinGW-w64 return '?' and ':' differently
// for the last two; the option tells them apart.)
Mistake Refused(std::string_view argument) {
  if (const struct option* known = Known(optopt)) {
    return OfKind(
        known->has_arg == no_argument ? Mistake::Kind::kTakesNoValue : Mistake::Kind::kNeedsValue,
        OptionName(known->val));
  }
  if (optopt != 0) {
    // A short option: none is ours. getopt_long names its character.
    const char given[] = {'-', static_cast<char>(optopt)};
    return OfKind(Mistake::Kind::kUnknownOption, {}, std::string(given, 2));
  }
  const std::string_view name = argument.substr(0, argument.find('='));
  Mistake mistake = OfKind(Mistake::Kind::kUnknownOption, {}, std::string(name));
  for (const struct option& known : kOptions) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(name.substr(2))) {
      mistake.candidates.push_back(known.name);
    }
  }
  if (mistake.candidates.size() > 1) {
    mistake.kind = Mistake::Kind::kAmbiguousOption;
  } else {
    mistake.candidates.clear();
  }
  return mistake;
}

// Whether a bound holds a digit before its exponent: blanks count for
// nothing, a sign may lead.
bool HasDigit(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    if (c >= '0' && c <= '9') return true;
    if (c != ' ' && c != '.') return false;
  }
  return false;
}

// A bound as the dialogue reads its answer, the field padded with blanks.
std::variant<float, Mistake> ReadBound(const std::string& option, std::string_view value) {
  Mistake mistake = OfKind(Mistake::Kind::kNoTemperature, option, std::string(value));
  const std::size_t width = static_cast<std::size_t>(kBoundWidth);
  if (value.size() > width) {
    mistake.fault = Mistake::Fault::kTooLong;
    return mistake;
  }
  if (!HasDigit(value)) {
    mistake.fault = Mistake::Fault::kNoDigit;
    return mistake;
  }
  std::string field(value);
  field.resize(width, ' ');
  float bound = 0;
  const bool read = records::ConvertRealField(field, &bound);
  if (!read && !std::isinf(bound)) {
    mistake.fault = Mistake::Fault::kNotANumber;
    return mistake;
  }
  if (!read || !BoundIsUsable(bound)) {  // too large for binary32, or for the table
    mistake.fault = Mistake::Fault::kOutOfRange;
    mistake.rounded = bound;
    return mistake;
  }
  return bound;
}

// The pitch said as its label (0.1, 1.0, 10.0) or, for a whole pitch,
// without the ".0" (1, 10).
std::optional<table::Pitch> PitchSaid(std::string_view value) {
  for (std::int32_t number = 1; number <= table::kPitchCount; ++number) {
    const table::Pitch pitch = table::PitchOf(number);
    if (value == pitch.label) return pitch;
    if (pitch.label.ends_with(".0") && value == pitch.label.substr(0, pitch.label.size() - 2)) {
      return pitch;
    }
  }
  return std::nullopt;
}

// The options given: each one's value ("" for one that takes none), or
// nothing for one not given.
class GivenOptions {
 public:
  bool Has(int option) const { return values_[Index(option)].has_value(); }
  const std::string& Value(int option) const { return *values_[Index(option)]; }
  void Set(int option, std::string value) { values_[Index(option)] = std::move(value); }

 private:
  static std::size_t Index(int option) { return static_cast<std::size_t>(option - kHelp); }
  std::array<std::optional<std::string>, kEnd - kHelp> values_;
};

// The table's options: all three values, or none; --print, --csv and --svg
// only with them, one at the most; --scale only with --svg.
CommandLine TableOrDialogue(const GivenOptions& given) {
  constexpr int kOutputs[] = {kPrint, kCsv, kSvg};
  if (!given.Has(kTmin) && !given.Has(kTmax) && !given.Has(kPitch) && !given.Has(kScale) &&
      std::none_of(std::begin(kOutputs), std::end(kOutputs),
                   [&](int option) { return given.Has(option); })) {
    return RunDialogue{};
  }
  for (const int first : kOutputs) {
    for (const int second : kOutputs) {
      if (first < second && given.Has(first) && given.Has(second)) {
        Mistake mistake = OfKind(Mistake::Kind::kOutputsTogether, OptionName(first));
        mistake.second_option = OptionName(second);
        return mistake;
      }
    }
  }
  for (int option : {kTmin, kTmax, kPitch}) {
    if (!given.Has(option)) return OfKind(Mistake::Kind::kMissingOption, OptionName(option));
  }
  TableRequest request;
  request.output = given.Has(kPrint) ? TableRequest::Output::kPrinter
                   : given.Has(kCsv) ? TableRequest::Output::kCsv
                   : given.Has(kSvg) ? TableRequest::Output::kSvg
                                     : TableRequest::Output::kScreen;
  std::variant<float, Mistake> tmin = ReadBound(OptionName(kTmin), given.Value(kTmin));
  if (Mistake* mistake = std::get_if<Mistake>(&tmin)) return std::move(*mistake);
  std::variant<float, Mistake> tmax = ReadBound(OptionName(kTmax), given.Value(kTmax));
  if (Mistake* mistake = std::get_if<Mistake>(&tmax)) return std::move(*mistake);
  request.tmin = std::get<float>(tmin);
  request.tmax = std::get<float>(tmax);
  if (!(request.tmin < request.tmax)) {
    Mistake mistake = OfKind(Mistake::Kind::kNotBelow, {}, given.Value(kTmin));
    mistake.second_word = given.Value(kTmax);
    return mistake;
  }
  const std::optional<table::Pitch> pitch = PitchSaid(given.Value(kPitch));
  if (!pitch) return OfKind(Mistake::Kind::kNoPitch, {}, given.Value(kPitch));
  request.pitch = *pitch;
  if (given.Has(kScale)) {
    if (!given.Has(kSvg)) return OfKind(Mistake::Kind::kScaleWithoutSvg);
    const std::string& scale = given.Value(kScale);
    if (scale == "linear") {
      request.scale = table::PressureScale::kLinear;
    } else if (scale == "log") {
      request.scale = table::PressureScale::kLog;
    } else {
      return OfKind(Mistake::Kind::kNoScale, {}, scale);
    }
  }
  return request;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const char* const> arguments) {
  // getopt_long keeps its place in globals: start afresh. "+": no argument
  // is moved, the first that is no option ends the options; ":": a missing
  // value is told apart, and nothing is written.
  optind = 0;
  opterr = 0;
  std::vector<char*> argv = {const_cast<char*>("morvandelquistor")};
  for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size() - 1);
  GivenOptions given;
  for (;;) {
    const int result = getopt_long(argc, argv.data(), "+:", kOptions, nullptr);
    if (result == -1) break;
    if (result == '?' || result == ':') return Refused(argv[static_cast<std::size_t>(optind - 1)]);
    if (given.Has(result)) return OfKind(Mistake::Kind::kGivenTwice, OptionName(result));
    if (result == kHelp) return Answer::kHelp;
    if (result == kVersion) return Answer::kVersion;
    // "--tmin --tmax 5", "--tmin -- ...": the value is missing.
    if (optarg != nullptr && std::string_view(optarg).starts_with("--")) {
      return OfKind(Mistake::Kind::kNeedsValue, OptionName(result));
    }
    given.Set(result, optarg != nullptr ? optarg : "");
  }
  if (optind < argc) {
    const std::string_view argument = argv[static_cast<std::size_t>(optind)];
    if (platform::kSlashQuestionAsksForHelp && argument == "/?") return Answer::kHelp;
    return OfKind(Mistake::Kind::kUnexpectedArgument, {}, std::string(argument));
  }
  return TableOrDialogue(given);
}

}  // namespace dialogue
