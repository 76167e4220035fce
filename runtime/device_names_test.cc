#include "runtime/device_names.h"

#include <gtest/gtest.h>

#include <string>

namespace runtime {
namespace {

TEST(DeviceOfTest, EveryNameInAnyCaseAndNothingElse) {
  const std::pair<const char*, Device> cases[] = {
      {"CON", Device::kConsole},
      {"con", Device::kConsole},
      {"CONOUT$", Device::kConsoleOut},
      {"conout$", Device::kConsoleOut},
      {"CONIN$", Device::kConsoleIn},
      {"Conin$", Device::kConsoleIn},
      {"PRN", Device::kPrinter},
      {"pRn", Device::kPrinter},
      {"PRN ", Device::kNone},
      {"CONX", Device::kNone},
      {"CO", Device::kNone},
      {"", Device::kNone},
      {"/cwd/PRN", Device::kNone},
      {"LPT1", Device::kNone},
  };
  for (const auto& [name, device] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DeviceOf(name), device);
  }
  for (const DeviceName& entry : kDeviceNames) EXPECT_EQ(NameOf(entry.device), entry.name);
}

// --- Link keys ("The link key of a channel") ---

struct KeyCase {
  const char* name;
  bool is_terminal;
  const char* key;
};

TEST(LinkKeyTest, Table) {
  const KeyCase cases[] = {
      // Rule 1: "CON" in any case, terminal or not.
      {"CON", false, "CONOUT$"},
      {"CON", true, "CONOUT$"},
      {"con", false, "CONOUT$"},
      {"Con", true, "CONOUT$"},
      {"cOn", false, "CONOUT$"},
      // Rule 2: "CONIN$" on a character device that is a console.
      {"CONIN$", true, "CONOUT$"},
      // ... and its own name on a file or pipe.
      {"CONIN$", false, "CONIN$"},
      // Rule 3: every other channel keeps its own name.
      {"CONOUT$", false, "CONOUT$"},
      {"CONOUT$", true, "CONOUT$"},
      {"PRN", false, "PRN"},
      {"PRN", true, "PRN"},
      {"prn", false, "prn"},
      {"/cwd/answers.txt", false, "/cwd/answers.txt"},
      {"CONX", false, "CONX"},
      {"CO", false, "CO"},
      {"", false, ""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.is_terminal ? " (terminal)" : " (no terminal)"));
    EXPECT_EQ(LinkKey(c.name, c.is_terminal), c.key);
  }
}

TEST(EqualsIgnoringCaseTest, Table) {
  EXPECT_TRUE(EqualsIgnoringCase("PRN", "prn"));
  EXPECT_TRUE(EqualsIgnoringCase("CONOUT$", "conout$"));
  EXPECT_TRUE(EqualsIgnoringCase("", ""));
  EXPECT_FALSE(EqualsIgnoringCase("PRN", "PRN "));
  EXPECT_FALSE(EqualsIgnoringCase("CON", "COM"));
  // Bytes beyond ASCII are compared as they are.
  EXPECT_FALSE(EqualsIgnoringCase("\xe9", "\xc9"));
  EXPECT_TRUE(EqualsIgnoringCase("\x83\x65", "\x83\x65"));
}

}  // namespace
}  // namespace runtime
