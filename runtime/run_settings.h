// The settings of a run, from its environment: each read once, at the start,
// into one value that the frame and the start of the run are given.
//
//   QUAV0                   the file that reports are appended to
//   QUAV5, QUAV6            what the keyboard and the screen connect to
//   QUA_PRINTER             the printer (platform/printer_setting.h)
//   QUA_CONSOLE_UTF8        the console shown as Unicode: forced on or off
//   QUA_NOERROR_DIALOGS     the system's error dialogs suppressed
//   QUA_IGNORE_EXCEPTIONS   processor exceptions not caught
//   QUA_RUN_FLAWED_PENTIUM  the run goes on on a processor whose division is flawed
#pragma once

#include <optional>
#include <string>

#include "platform/os.h"
#include "platform/printer_setting.h"

namespace runtime {

struct RunSettings {
  // The full path of the report file, made at the start so that a report
  // from a processor exception needs no allocation; empty: standard error.
  std::string report_path;
  // The names in QUAV5 and QUAV6 (ChannelSetting), for the two channels
  // that the run connects by default, at their first use.
  std::optional<std::string> keyboard_name;
  std::optional<std::string> screen_name;
  platform::PrinterSetting printer;
  // How a report shows a name's bytes: as UTF-8 where that is the user's
  // code set (its C1 controls escaped too), else as Shift-JIS, the program's
  // own text.
  platform::CodesetKind names = platform::CodesetKind::kShiftJis;
  std::optional<bool> console_unicode;  // unset: as the console needs
  bool suppress_error_dialogs = false;
  bool ignore_exceptions = false;
  bool run_flawed_division = false;

  // The name that channel `number` connects to by default, if a setting
  // gives one: QUAV5's or QUAV6's. Any other channel connects to its
  // standard stream (the run connects none other by default).
  const std::optional<std::string>& DefaultName(int number) const;
};

RunSettings ReadRunSettings(platform::Os& os);

// The name in QUAV<channel> as the channel connects to it (blanks trimmed, a
// file made a full path, a device name left as it is), or nothing when the
// variable is unset. A blank setting names no file: its open fails as "not
// found".
std::optional<std::string> ChannelSetting(platform::Os& os, int channel);

// A switch: true when set and its value begins with t, T, y or Y, or is
// decimal digits only and not 0 in value.
bool SwitchIsTrue(const std::optional<std::string>& value);

// `name` without its leading and trailing blanks.
std::string_view TrimBlanks(std::string_view name);

// What QUA_PRINTER's value says (platform/printer_setting.h). Leading and
// trailing blanks are not part of it, as for the QUAVn names: " |cat" is the
// command cat, and "out.txt " the file out.txt.
platform::PrinterSetting ReadPrinterSetting(const std::optional<std::string>& value);

}  // namespace runtime
