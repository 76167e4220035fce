/*
 * Checks how the run's settings are read from the environment: the switch rule, what QUA_PRINTER's
 * value says, the whole RunSettings read from a FakeOs, and the name that a QUAVn channel connects
 * to. Each test is a table of values and expected results, traced case by case so that a failure
 * names its value. The fake OS starts with no variable set and, as these expectations show, makes
 * a file name full by putting /cwd/ before it.
 */
#include "runtime/run_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/fake_os.h"

namespace runtime {
namespace {

using platform::PrinterSetting;
using testing_support::FakeOs;

// --- Switches ---

struct SwitchCase {
  std::optional<std::string> value;
  bool expected;
};

TEST(SwitchIsTrueTest, Table) {
  // Switches are not trimmed, unlike channel and printer names: " yes" and "1 " are false. A value
  // of digits only is judged by whether any digit is nonzero, so "00" is false, while a 20-digit
  // value that no integer type holds is still true. Signs and words such as "on" are false.
  const SwitchCase cases[] = {
      {"yes", true},         {"Y", true},   {"y", true},   {"YES", true},
      {"true", true},        {"T", true},   {"t", true},   {"TRUE", true},
      {"1", true},           {"007", true}, {"10", true},  {"99999999999999999999", true},
      {std::nullopt, false}, {"", false},   {"0", false},  {"00", false},
      {"000000", false},     {"no", false}, {"No", false}, {"false", false},
      {"FALSE", false},      {"2x", false}, {"x", false},  {" yes", false},
      {" 1", false},         {"1 ", false}, {"-1", false}, {"+1", false},
      {"on", false},
  };
  for (const SwitchCase& c : cases) {
    // A set value is put in quotes, so that in a failure's trace the empty string shows as "" and
    // can't be mistaken for unset.
    SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : std::string("unset"));
    EXPECT_EQ(SwitchIsTrue(c.value), c.expected);
  }
}

// --- QUA_PRINTER ---

TEST(PrinterSettingTest, WhatTheSettingSays) {
  using Kind = PrinterSetting::Kind;
  const struct {
    std::optional<std::string> value;
    Kind kind;
    std::string text;
  } cases[] = {
      {std::nullopt, Kind::kSystemPrinter, ""},
      {"", Kind::kSystemPrinter, ""},
      {"   ", Kind::kSystemPrinter, ""},
      {"|lp -d office", Kind::kCommand, "lp -d office"},
      {" |cat", Kind::kCommand, "cat"},  // not a file named " |cat"
      {"/dev/lp0", Kind::kPath, "/dev/lp0"},
      {" out.txt ", Kind::kPath, "out.txt"},
      {"my file.txt", Kind::kPath, "my file.txt"},  // blanks inside stay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    PrinterSetting setting = ReadPrinterSetting(c.value);
    EXPECT_EQ(setting.kind, c.kind);
    EXPECT_EQ(setting.text, c.text);
  }
}

// --- The settings of the run ---

TEST(ReadRunSettingsTest, UnsetIsTheDefaultRun) {
  // With no variable set, every field keeps its default: the report path is empty (standard error)
  // and the printer is the system's.
  FakeOs os;
  const RunSettings settings = ReadRunSettings(os);
  EXPECT_EQ(settings.report_path, "");
  EXPECT_EQ(settings.printer.kind, PrinterSetting::Kind::kSystemPrinter);
  EXPECT_EQ(settings.console_unicode, std::nullopt);
  EXPECT_FALSE(settings.suppress_error_dialogs);
  EXPECT_FALSE(settings.ignore_exceptions);
  EXPECT_FALSE(settings.run_flawed_division);
}

TEST(ReadRunSettingsTest, EachVariableSetsItsSetting) {
  FakeOs os;
  // The blanks around QUAV0's name are trimmed before the fake makes it a full path.
  os.SetEnv("QUAV0", "  reports.txt ");
  os.SetEnv("QUA_PRINTER", " |lp -d office ");
  // A switch that is set to a false value gives false, not unset: only an unset QUA_CONSOLE_UTF8
  // leaves the choice to the console.
  os.SetEnv("QUA_CONSOLE_UTF8", "no");
  os.SetEnv("QUA_NOERROR_DIALOGS", "1");
  os.SetEnv("QUA_IGNORE_EXCEPTIONS", "yes");
  os.SetEnv("QUA_RUN_FLAWED_PENTIUM", "T");
  const RunSettings settings = ReadRunSettings(os);
  EXPECT_EQ(settings.report_path, "/cwd/reports.txt");  // the fake's full path
  EXPECT_EQ(settings.printer.kind, PrinterSetting::Kind::kCommand);
  EXPECT_EQ(settings.printer.text, "lp -d office");
  EXPECT_EQ(settings.console_unicode, false);
  EXPECT_TRUE(settings.suppress_error_dialogs);
  EXPECT_TRUE(settings.ignore_exceptions);
  EXPECT_TRUE(settings.run_flawed_division);
  // Each call reads the environment again, so a changed variable shows in the next RunSettings.
  os.SetEnv("QUA_CONSOLE_UTF8", "y");
  EXPECT_EQ(ReadRunSettings(os).console_unicode, true);
}

TEST(ChannelSettingTest, NamesAsTheChannelConnectsToThem) {
  const struct {
    std::optional<std::string> value;
    std::optional<std::string> name;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"answers.txt", "/cwd/answers.txt"},
      {"  answers.txt  ", "/cwd/answers.txt"},
      {"", ""},  // names no file: its open fails as not found
      {"   ", ""},
      {"CON", "CON"},
      {" prn ", "prn"},  // a device keeps its name as written
      {"conin$", "conin$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("unset"));
    // A fresh fake for each case, so that no variable is left over from the case before.
    FakeOs os;
    if (c.value) os.SetEnv("QUAV6", *c.value);
    EXPECT_EQ(ChannelSetting(os, 6), c.name);
    // Setting QUAV6 must not give channel 5 a name: each channel reads only its own variable.
    EXPECT_EQ(ChannelSetting(os, 5), std::nullopt);  // another channel's variable
  }
}

}  // namespace
}  // namespace runtime
