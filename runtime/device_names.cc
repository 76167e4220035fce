/*
 * Looks names up in kDeviceNames with a byte-wise comparison that folds only ASCII letter case.
 * LinkKey folds the console's names onto the console output's spelling, so that the channels on
 * the console share one line. A file or the printer keys by its own name, exactly as given.
 */
#include "runtime/device_names.h"

#include <cctype>

namespace runtime {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast keeps bytes above 127 from reaching toupper as negative values, which it does not
    // accept.
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

Device DeviceOf(std::string_view name) {
  for (const DeviceName& entry : kDeviceNames) {
    if (EqualsIgnoringCase(name, entry.name)) return entry.device;
  }
  return Device::kNone;
}

std::string_view NameOf(Device device) {
  for (const DeviceName& entry : kDeviceNames) {
    if (entry.device == device) return entry.name;
  }
  // An empty view for a device the table does not list, such as kNone.
  return {};
}

std::string LinkKey(const std::string& name, bool is_terminal) {
  if (DeviceOf(name) == Device::kConsole || (name == NameOf(Device::kConsoleIn) && is_terminal)) {
    return std::string(NameOf(Device::kConsoleOut));
  }
  return name;
}

}  // namespace runtime
