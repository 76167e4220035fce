/*
 * Hands out the shared device links: Join returns the live link whose key matches exactly, or
 * resets and claims the first free slot; Leave drops one user.
 */
#include "runtime/channel_table.h"

namespace runtime {

DeviceLink* ChannelTable::Join(const std::string& key) {
  DeviceLink* free_slot = nullptr;
  for (DeviceLink& link : links_) {
    if (link.users.load() > 0 && link.key == key) {
      ++link.users;
      return &link;
    }
    // The scan goes on past a free slot, so a later live match still wins.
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
