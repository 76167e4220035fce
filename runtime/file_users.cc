/*
 * Keeps the declared uses in a fixed array and tests them pair by pair with Refuses. FirstRefused
 * names the later user of the first refused pair. Open checks one channel's actual file against
 * every other entry and, when they agree, updates or adds that channel's entry.
 */
#include "runtime/file_users.h"

#include <utility>

namespace runtime {

void FileUsers::Declare(User user, File file, Use use) {
  if (count_ == entries_.size()) return;  // the run declares fewer than that
  entries_[count_++] = Entry{std::move(user), std::move(file), use};
}

const FileUsers::User* FileUsers::FirstRefused() const {
  // Example: output writes f, 6 appends g, 5 reads g, 9 appends f; (0,1), (0,2), then (1,2) is
  // refused, so 5 is returned before (0,3) is looked at.
  for (std::size_t later = 1; later < count_; ++later) {
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      if (Refuses(entries_[earlier], entries_[later])) return &entries_[later].user;
    }
  }
  return nullptr;
}

bool FileUsers::InRefusedPair(User::Kind kind) const {
  for (std::size_t a = 0; a < count_; ++a) {
    if (entries_[a].user.kind != kind) continue;
    for (std::size_t b = 0; b < count_; ++b) {
      if (b != a && Refuses(entries_[a], entries_[b])) return true;
    }
  }
  return false;
}

bool FileUsers::Open(int channel, platform::FileId file, Use use) {
  Entry* own = nullptr;
  for (std::size_t i = 0; i < count_; ++i) {
    const User& user = entries_[i].user;
    if (user.kind == User::Kind::kChannel && user.number == channel) own = &entries_[i];
  }
  const Entry opened{User{User::Kind::kChannel, channel, {}}, File{file, {}}, use};
  for (std::size_t i = 0; i < count_; ++i) {
    // The channel's own entry is skipped, so a reopen is judged only against the other users.
    if (&entries_[i] != own && Refuses(entries_[i], opened)) return false;
  }
  if (own != nullptr) {
    own->file = opened.file;
    own->use = use;
  } else {
    Declare(opened.user, opened.file, use);
  }
  return true;
}

}  // namespace runtime
