// Channels: numbered connections between the program's statements and the
// OS streams, and the device links through which the channels on one device
// share its line state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os.h"
#include "records/field_reader.h"
#include "records/record_writer.h"

namespace runtime {

// The shared record of one device. Created when its first channel joins and
// freed for reuse when the last one leaves.
struct DeviceLink {
  std::string key;  // empty while the slot is free
  std::atomic<int> users{0};
  records::DeviceLine line;  // line state and the last ASA channel's stream
};

struct Channel {
  // Slot states, atomic because the interrupt thread's closing looks at them
  // while the main thread works. `busy` is claimed with an exchange for the
  // length of one statement; a busy channel is never closed under it.
  std::atomic<bool> present{false};
  std::atomic<bool> busy{false};

  bool connected = false;
  int number = 0;
  std::string name;
  platform::Handle handle = platform::kNoHandle;
  platform::StreamType stream_type = platform::StreamType::kUnknown;
  bool is_terminal = false;
  bool read_only = false;
  bool spooled = false;  // a spooler's job: the close pays no owed line feed
  records::CarriageControl carriage = records::CarriageControl::kList;
  DeviceLink* link = nullptr;
  records::RecordBuffer buffer;
  records::LineBuffer input;
};

// The program's channels: the keyboard and the screen, and the report
// channel of a table on the printer or on the console.
inline constexpr int kConsoleChannel = 0;  // the table on the screen ("CON")
inline constexpr int kKeyboardChannel = 5;
inline constexpr int kScreenChannel = 6;
inline constexpr int kPrinterChannel = 9;

// Owns every channel record and link. Channel numbers 0 to 99.
class ChannelTable {
 public:
  static constexpr int kMaxChannels = 100;
  static constexpr int kMaxLinks = 16;

  static bool Valid(int number) { return number >= 0 && number < kMaxChannels; }
  Channel& slot(int number) { return channels_[static_cast<std::size_t>(number)]; }

  // The link with `key`, made when there is none; null when every slot is taken.
  DeviceLink* Join(const std::string& key);
  static void Leave(DeviceLink* link);

 private:
  std::array<Channel, kMaxChannels> channels_;
  std::array<DeviceLink, kMaxLinks> links_;
};

}  // namespace runtime
