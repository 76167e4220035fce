#include "runtime/file_users.h"

namespace runtime {

void FileUsers::AddStandard(platform::StandardStream stream, platform::FileId file, Use use) {
  std::lock_guard lock(mutex_);
  standard_[static_cast<std::size_t>(stream)] = User{file, use};
}

void FileUsers::Plan(int channel, platform::FileId file, Use use) {
  std::lock_guard lock(mutex_);
  planned_[static_cast<std::size_t>(channel)] = User{file, use};
}

bool FileUsers::Open(int channel, platform::FileId file, Use use) {
  std::lock_guard lock(mutex_);
  auto refuses = [&](const std::optional<User>& other) {
    return other && other->file == file && !Agree(other->use, use);
  };
  for (const std::optional<User>& other : standard_) {
    if (refuses(other)) return false;
  }
  const bool writes = use != Use::kReads;
  for (std::size_t number = 0; number < open_.size(); ++number) {
    if (static_cast<int>(number) == channel) continue;
    if (refuses(open_[number]) || (writes && refuses(planned_[number]))) return false;
  }
  open_[static_cast<std::size_t>(channel)] = User{file, use};
  return true;
}

void FileUsers::Close(int channel) {
  std::lock_guard lock(mutex_);
  open_[static_cast<std::size_t>(channel)].reset();
}

}  // namespace runtime
