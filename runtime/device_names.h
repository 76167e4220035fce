// The device names that a channel may be connected to, in one table: a name
// that is none of them is a file. Both the connection of a channel and the
// link key of its device (how channels on one device share its line) look
// names up here.
#pragma once

#include <string>
#include <string_view>

namespace runtime {

enum class Device { kNone, kConsole, kConsoleOut, kConsoleIn, kPrinter };

struct DeviceName {
  std::string_view name;
  Device device;
};

inline constexpr DeviceName kDeviceNames[] = {
    {"CON", Device::kConsole},
    {"CONOUT$", Device::kConsoleOut},
    {"CONIN$", Device::kConsoleIn},
    {"PRN", Device::kPrinter},
};

// Device names are compared without regard to letter case (ASCII letters;
// other bytes as they are).
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The device that `name` names, in any letter case; kNone for a file.
Device DeviceOf(std::string_view name);

// The device's name as the table spells it.
std::string_view NameOf(Device device);

// The link key of a channel: "CONOUT$" for the name "CON" (any case) and for
// "CONIN$" (this spelling only) on a terminal; otherwise the channel's own
// name.
std::string LinkKey(const std::string& name, bool is_terminal);

}  // namespace runtime
