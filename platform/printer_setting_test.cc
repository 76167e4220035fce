/*
 * Checks how a QUA_PRINTER value is read: unset or blank means the system printer, "|" after any
 * blanks means a command, and anything else is a path with its outer blanks trimmed.
 */
#include "platform/printer_setting.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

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
    // nullopt stands for an unset variable.
    PrinterSetting setting = ReadPrinterSetting(c.value);
    EXPECT_EQ(setting.kind, c.kind);
    EXPECT_EQ(setting.text, c.text);
  }
}

}  // namespace
}  // namespace platform
