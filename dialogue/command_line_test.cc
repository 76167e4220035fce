/*
 * Checks ReadCommandLine on whole argument lists. It covers which outcome comes back (the
 * dialogue, a table request, the help or version, or a mistake), the values a table request
 * carries, and, for a mistake, the exact English line that MistakeLine makes of it. Each test
 * loops over an array of cases, so a new case is one more initializer.
 */
#include "dialogue/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/command_line_texts.h"
#include "runtime/user_answers.h"
#include "tests/test_support.h"

namespace dialogue {
namespace {

using testing_support::Bits;

// The vector converts to the span that ReadCommandLine takes, so cases can list arguments in
// braces. The program's name is left out because ReadCommandLine puts its own name first.
CommandLine Read(std::vector<const char*> arguments) { return ReadCommandLine(arguments); }

const runtime::UserText kEnglish(false, "UTF-8");

// The English line of the mistake that `arguments` make, or a note that
// they made none.
std::string MistakeOf(std::vector<const char*> arguments) {
  const CommandLine line = Read(arguments);
  if (const Mistake* mistake = std::get_if<Mistake>(&line)) return MistakeLine(*mistake, kEnglish);
  // When a case expects a mistake but none is made, this note is compared with a line that always
  // starts with the program's prefix, so the case fails and shows the note.
  return "(no mistake)";
}

std::string Line(const std::string& what) {
  return "morvandelquistor: " + what + "; see morvandelquistor --help";
}

// A lone "--" ends the options with nothing after it, so no option is given and TableOrDialogue
// falls back to RunDialogue.
TEST(CommandLineTest, NoArgumentIsTheDialogue) {
  EXPECT_TRUE(std::holds_alternative<RunDialogue>(Read({})));
  EXPECT_TRUE(std::holds_alternative<RunDialogue>(Read({"--"})));
}

// The parsing loop returns as soon as it meets --help or --version, so later arguments are never
// read: "--bogus" after --help is no mistake. "--vers" fits only one option, and getopt_long takes
// an abbreviation like that as the option itself.
TEST(CommandLineTest, HelpAndVersionAreAnsweredWhereTheyStand) {
  const struct {
    std::vector<const char*> arguments;
    Answer answer;
  } cases[] = {
      {{"--help"}, Answer::kHelp},
      {{"--version"}, Answer::kVersion},
      {{"--version", "--help"}, Answer::kVersion},  // the first of them
      {{"--tmin", "1", "--help", "--bogus"}, Answer::kHelp},
      {{"--vers"}, Answer::kVersion},  // an abbreviation, as getopt_long takes it
  };
  for (const auto& c : cases) {
    const CommandLine line = Read(c.arguments);
    // ASSERT ends the case before std::get, which would throw on another alternative.
    ASSERT_TRUE(std::holds_alternative<Answer>(line)) << c.arguments.size();
    EXPECT_EQ(std::get<Answer>(line), c.answer);
  }
  // A mistake before them is told; "/?" is the help where the platform's
  // commands take it so, else an argument like any other.
  EXPECT_TRUE(std::holds_alternative<Mistake>(Read({"--bogus", "--help"})));
  EXPECT_EQ(std::holds_alternative<Answer>(Read({"/?"})), platform::kSlashQuestionAsksForHelp);
}

TEST(CommandLineTest, ATableRequest) {
  // The pitch numbers follow the order PitchSaid searches: 0.1 is 1, 1 is 2, 10 is 3. "1.5-1" is
  // the exponent form without a letter, 1.5 times ten to the minus one, giving 0.15f. 2147483520
  // is 2^31 - 128, the largest binary32 below 2^31.
  const struct {
    std::vector<const char*> arguments;
    float tmin, tmax;
    std::int32_t pitch_number;
    TableRequest::Output output;
  } cases[] = {
      {{"--tmin", "0", "--tmax", "100", "--pitch", "1"},
       0.0f,
       100.0f,
       2,
       TableRequest::Output::kScreen},
      {{"--tmin", "-10.5", "--tmax=120", "--pitch", "0.1", "--csv"},
       -10.5f,
       120.0f,
       1,
       TableRequest::Output::kCsv},
      {{"--print", "--pitch", "10", "--tmax", "1E2", "--tmin", "1.5-1"},
       0.15f,
       100.0f,
       3,
       TableRequest::Output::kPrinter},
      // Blanks count for nothing; the pitch's label with its ".0".
      {{"--tmin", "1 000", "--tmax", " 2000", "--pitch", "1.0"},
       1000.0f,
       2000.0f,
       2,
       TableRequest::Output::kScreen},
      {{"--tmin", "-214748364", "--tmax", "2147483520", "--pitch", "10.0"},
       -214748364.0f,
       2147483520.0f,
       3,
       TableRequest::Output::kScreen},
      {{"--tmin", " - 5", "--tmax", "+.5", "--pitch", "10"},
       -5.0f,
       0.5f,
       3,
       TableRequest::Output::kScreen},
  };
  for (const auto& c : cases) {
    const CommandLine line = Read(c.arguments);
    ASSERT_TRUE(std::holds_alternative<TableRequest>(line)) << MistakeOf(c.arguments);
    const TableRequest& request = std::get<TableRequest>(line);
    EXPECT_EQ(Bits(request.tmin), Bits(c.tmin)) << c.arguments[1];
    EXPECT_EQ(Bits(request.tmax), Bits(c.tmax)) << c.arguments[3];
    EXPECT_EQ(request.pitch.number, c.pitch_number);
    EXPECT_EQ(request.output, c.output);
  }
}

// Ambiguous candidates come in kOptions' order, which puts --pitch before --print. The clashing
// outputs are named in kOutputs' order whatever the user's order, and a missing --tmin is reported
// before --scale's own mistake.
TEST(CommandLineTest, MistakesAreNamed) {
  const std::string range = "a number of at most 10 characters, from -2147483648 to 2147483520";
  // "-2147483648" has eleven characters, so the range's own lower end fails on length before any
  // conversion. "2147483600" lies 80 above 2147483520 and 48 below 2^31, so it rounds up past the
  // top. "1E39" overflows to infinity, which ReadBound reports as out of range rather than as not
  // a number.
  const struct {
    std::vector<const char*> arguments;
    std::string what;
  } cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--bogus=1"}, "unknown option \"--bogus\""},
      {{"-h"}, "unknown option \"-h\""},
      {{"--csv", "-xy"}, "unknown option \"-x\""},
      // An unknown short option's character is not taken for one of ours.
      {{"-\x01"}, "unknown option \"-\\x01\""},
      {{"--p", "1"}, "option \"--p\" is ambiguous: --pitch, --print"},
      {{"--tm", "1"}, "option \"--tm\" is ambiguous: --tmin, --tmax"},
      {{"--tmin"}, "option \"--tmin\" needs a value"},
      // A value that is another option: the value is missing.
      {{"--tmin", "--tmax", "5"}, "option \"--tmin\" needs a value"},
      {{"--tmin", "--", "--tmax", "5"}, "option \"--tmin\" needs a value"},
      {{"--pitch=--5"}, "option \"--pitch\" needs a value"},
      {{"--print=yes"}, "option \"--print\" takes no value"},
      {{"--csv", "--csv"}, "option \"--csv\" is given twice"},
      {{"--tmin", "1", "--tmin", "2"}, "option \"--tmin\" is given twice"},
      // The first argument that is no option ends the options.
      {{"table", "--help"}, "unexpected argument \"table\""},
      {{"--", "--help"}, "unexpected argument \"--help\""},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "1", "x"}, "unexpected argument \"x\""},
      {{"--tmin", "0", "--tmax", "1"},
       "--pitch is missing: a table needs --tmin, --tmax and --pitch"},
      {{"--print"}, "--tmin is missing: a table needs --tmin, --tmax and --pitch"},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "1", "--csv", "--print"},
       "--print and --csv do not go together"},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "1", "--svg", "--csv"},
       "--csv and --svg do not go together"},
      {{"--svg", "--print", "--tmin", "0", "--tmax", "1", "--pitch", "1"},
       "--print and --svg do not go together"},
      {{"--s"}, "option \"--s\" is ambiguous: --svg, --scale"},
      {{"--scale", "log"}, "--tmin is missing: a table needs --tmin, --tmax and --pitch"},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "1", "--scale", "log"},
       "--scale goes with --svg only"},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "1", "--svg", "--scale", "lin"},
       "--scale \"lin\" is no scale: linear or log"},
      // The values: read whole, never cut as the dialogue's field cuts them.
      {{"--tmin", "12345678901", "--tmax", "2e9", "--pitch", "1"},
       "--tmin \"12345678901\" is no temperature (longer than 10 characters): " + range},
      {{"--tmin", "-2147483648", "--tmax", "0", "--pitch", "1"},
       "--tmin \"-2147483648\" is no temperature (longer than 10 characters): " + range},
      {{"--tmin", "0", "--tmax", "        100", "--pitch", "1"},
       "--tmax \"        100\" is no temperature (longer than 10 characters): " + range},
      {{"--tmin", "12abc", "--tmax", "20", "--pitch", "1"},
       "--tmin \"12abc\" is no temperature (not a number): " + range},
      {{"--tmin", "0", "--tmax", "1,5", "--pitch", "1"},
       "--tmax \"1,5\" is no temperature (not a number): " + range},
      // Out of range once the value is single precision: 2147483600 rounds
      // up to 2^31; a value past binary32 overflows.
      {{"--tmin", "0", "--tmax", "2147483600", "--pitch", "1"},
       "--tmax \"2147483600\" is no temperature (rounds to 2147483648 in single precision): " +
           range},
      {{"--tmin", "-3e9", "--tmax", "0", "--pitch", "1"},
       "--tmin \"-3e9\" is no temperature (rounds to -3000000000 in single precision): " + range},
      {{"--tmin", "0", "--tmax", "1E39", "--pitch", "1"},
       "--tmax \"1E39\" is no temperature (rounds to infinity in single precision): " + range},
      {{"--tmin", "100", "--tmax", "0", "--pitch", "1"},
       "--tmin \"100\" is not below --tmax \"0\""},
      {{"--tmin", "5", "--tmax", "5.0", "--pitch", "1"},
       "--tmin \"5\" is not below --tmax \"5.0\""},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "2"}, "--pitch \"2\" is no pitch: 0.1, 1 or 10"},
      {{"--tmin", "0", "--tmax", "1", "--pitch", ".1"}, "--pitch \".1\" is no pitch: 0.1, 1 or 10"},
      {{"--tmin", "0", "--tmax", "1", "--pitch", ""}, "--pitch \"\" is no pitch: 0.1, 1 or 10"},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "0"}, "--pitch \"0\" is no pitch: 0.1, 1 or 10"},
      {{"--tmin", "0", "--tmax", "1", "--pitch", "1.00"},
       "--pitch \"1.00\" is no pitch: 0.1, 1 or 10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MistakeOf(c.arguments), Line(c.what)) << c.what;
  }
}

// A chart's pressure axis: as the pressures' span chooses, or as asked.
TEST(CommandLineTest, AChartAndItsScale) {
  // Without --scale the request keeps kAuto, and "--scale=log" shows that the value may be joined
  // with "=".
  const struct {
    std::vector<const char*> scale;
    table::PressureScale expected;
  } cases[] = {
      {{}, table::PressureScale::kAuto},
      {{"--scale", "linear"}, table::PressureScale::kLinear},
      {{"--scale=log"}, table::PressureScale::kLog},
  };
  for (const auto& c : cases) {
    std::vector<const char*> arguments = {"--tmin",  "-40", "--tmax", "100",
                                          "--pitch", "1",   "--svg"};
    arguments.insert(arguments.end(), c.scale.begin(), c.scale.end());
    const CommandLine line = Read(arguments);
    ASSERT_TRUE(std::holds_alternative<TableRequest>(line)) << MistakeOf(arguments);
    EXPECT_EQ(std::get<TableRequest>(line).output, TableRequest::Output::kSvg);
    EXPECT_EQ(std::get<TableRequest>(line).scale, c.expected);
  }
}

// A bound holds a digit before its exponent: a typo is never read as 0.
TEST(CommandLineTest, ABoundWithoutADigitIsRefused) {
  // HasDigit skips leading blanks and one sign, then passes over blanks and points, and stops at
  // any other character. "e5" stops at the letter, "NaN" and "Infinity" stop at once, and "" or "
  // " run out, so each is refused before any conversion.
  for (const char* value : {"", " ", "-", "+", ".", "e5", "E5", " - ", "-.", "NaN", "Infinity"}) {
    EXPECT_EQ(MistakeOf({"--tmin", value, "--tmax", "5", "--pitch", "1"}),
              Line("--tmin \"" + std::string(value) +
                   "\" is no temperature (no digit): a number of at most 10 characters, from "
                   "-2147483648 to 2147483520"))
        << value;
  }
}

}  // namespace
}  // namespace dialogue
