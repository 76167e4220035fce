// What QUA_PRINTER says stands for the printer, read the same way on every
// platform: unset or blank, the platform's own printer (the spooler's `lp` on
// POSIX; on Windows a job on the default printer, which the program draws
// through GDI); "|command args", that command with the table on its standard
// input; anything else, a device ("PRN" among them) or a file appended to.
// The setting is read with the run's other settings
// (runtime/run_settings.h).
#pragma once

#include <string>

namespace platform {

struct PrinterSetting {
  enum class Kind { kSystemPrinter, kCommand, kPath };
  Kind kind = Kind::kSystemPrinter;
  std::string text;  // the command line after "|", or the path
};

}  // namespace platform
