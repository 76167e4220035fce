/*
 * Reads the run's settings from environment variables through the Os interface: channel names from
 * QUAV<n>, the report file from QUAV0, the printer, and the on-off switches. Names are trimmed of
 * spaces at both ends, and a name that is not a device is turned into a full path.
 */
#include "runtime/run_settings.h"

#include "runtime/channel_table.h"
#include "runtime/device_names.h"

namespace runtime {

std::string_view TrimBlanks(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

bool SwitchIsTrue(const std::optional<std::string>& value) {
  if (!value || value->empty()) return false;
  char first = (*value)[0];
  // A first letter of t or y makes a switch true whatever follows, as in Yes or true.
  if (first == 't' || first == 'T' || first == 'y' || first == 'Y') return true;
  // Otherwise the value must be all digits with at least one nonzero: 10 is true, while 00 and 1x
  // are false.
  bool any_non_zero = false;
  for (char c : *value) {
    if (c < '0' || c > '9') return false;
    if (c != '0') any_non_zero = true;
  }
  return any_non_zero;
}

platform::PrinterSetting ReadPrinterSetting(const std::optional<std::string>& value) {
  using Kind = platform::PrinterSetting::Kind;
  const std::string_view text = value ? TrimBlanks(*value) : std::string_view();
  if (text.empty()) return {};
  // A leading | marks a command, so |lpr gives the command lpr; anything else is a path.
  if (text.front() == '|') return {Kind::kCommand, std::string(text.substr(1))};
  return {Kind::kPath, std::string(text)};
}

RunSettings ReadRunSettings(platform::Os& os) {
  RunSettings settings;
  if (std::optional<std::string> file = os.GetEnv("QUAV0")) {
    settings.report_path = os.FullPath(std::string(TrimBlanks(*file)));
  }
  settings.keyboard_name = ChannelSetting(os, kKeyboardChannel);
  settings.screen_name = ChannelSetting(os, kScreenChannel);
  settings.printer = ReadPrinterSetting(os.GetEnv("QUA_PRINTER"));
  if (platform::KindOfCodeset(platform::UserCodeset()) == platform::CodesetKind::kUtf8) {
    settings.names = platform::CodesetKind::kUtf8;
  }
  // console_unicode is set only when the variable exists, so an unset variable leaves the terminal
  // test to decide.
  if (std::optional<std::string> unicode = os.GetEnv("QUA_CONSOLE_UTF8")) {
    settings.console_unicode = SwitchIsTrue(unicode);
  }
  settings.suppress_error_dialogs = SwitchIsTrue(os.GetEnv("QUA_NOERROR_DIALOGS"));
  settings.ignore_exceptions = SwitchIsTrue(os.GetEnv("QUA_IGNORE_EXCEPTIONS"));
  settings.run_flawed_division = SwitchIsTrue(os.GetEnv("QUA_RUN_FLAWED_PENTIUM"));
  return settings;
}

const std::optional<std::string>& RunSettings::DefaultName(int number) const {
  // A static empty optional, so the returned reference stays valid for channels with no setting.
  static const std::optional<std::string> none;
  return number == kKeyboardChannel ? keyboard_name : number == kScreenChannel ? screen_name : none;
}

std::optional<std::string> ChannelSetting(platform::Os& os, int channel) {
  const std::string variable = "QUAV" + std::to_string(channel);
  std::optional<std::string> setting = os.GetEnv(variable.c_str());
  if (!setting) return std::nullopt;
  std::string name(TrimBlanks(*setting));
  // A name that is empty after trimming comes back as a present empty string, not nullopt.
  if (!name.empty() && DeviceOf(name) == Device::kNone) name = os.FullPath(name);
  return name;
}

}  // namespace runtime
