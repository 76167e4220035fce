// What QUA_PRINTER says stands for the printer, read the same way on every
// platform: unset or blank, the platform's own printer (the spooler's `lp` on
// POSIX, the device "PRN" on Windows); "|command args", that command with the
// table on its standard input; anything else, a device or a file appended to.
// Leading and trailing blanks are not part of it, as for the QUAVn names:
// " |cat" is the command cat, and "out.txt " the file out.txt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct PrinterSetting {
  enum class Kind { kSystemPrinter, kCommand, kPath };
  Kind kind = Kind::kSystemPrinter;
  std::string text;  // the command line after "|", or the path
};

inline PrinterSetting ReadPrinterSetting(const std::optional<std::string>& value) {
  if (!value) return {};
  std::string_view text = *value;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return {};
  if (text.front() == '|') return {PrinterSetting::Kind::kCommand, std::string(text.substr(1))};
  return {PrinterSetting::Kind::kPath, std::string(text)};
}

}  // namespace platform
