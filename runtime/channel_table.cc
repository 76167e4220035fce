#include "runtime/channel_table.h"

#include <cctype>

namespace runtime {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string LinkKey(const std::string& name, bool is_terminal) {
  if (EqualsIgnoringCase(name, "CON")) return "CONOUT$";
  if (name == "CONIN$" && is_terminal) return "CONOUT$";
  return name;
}

DeviceLink* ChannelTable::Join(const std::string& key) {
  DeviceLink* free_slot = nullptr;
  for (DeviceLink& link : links_) {
    if (link.users.load() > 0 && link.key == key) {
      ++link.users;
      return &link;
    }
    if (link.users.load() == 0 && free_slot == nullptr) free_slot = &link;
  }
  if (free_slot == nullptr) return nullptr;
  free_slot->key = key;
  free_slot->line.state = records::LineState::Fresh;
  free_slot->line.settle_handle = platform::kNoHandle;
  free_slot->users = 1;
  return free_slot;
}

void ChannelTable::Leave(DeviceLink* link) {
  if (link != nullptr) --link->users;
}

}  // namespace runtime
