// The rule of one writer per file: which files the program's channels and
// its standard streams read or write, and whether another open may join them.
//
// Two uses of one file agree when both read, or when both write only at its
// end (neither can overwrite what the other wrote); any other pair is
// refused. A file is known by its identity (platform::FileId), whatever the
// names that reach it, so a link, /dev/stdout or /proc/self/fd/0 is the file
// itself. Regular files and FIFOs have one; devices are everyone's.
//
//   started with > out.txt, QUA_PRINTER=out.txt    the printer's open is refused
//   started with >> out.txt, QUA_PRINTER=out.txt   allowed: both append
//   started with < answers.txt, QUAV6=answers.txt  the screen's open is refused
//   QUAV5 = QUAV6 = one FIFO                       the screen's open is refused
//
// A writer looks ahead: the files that the settings name for other channels
// (Plan) count as in use from the start, so that the open that would empty
// or write a file that another channel is to read or write is refused before
// it does either. A reader looks at what is open. The standard streams never
// refuse one another (`> f 2>&1` is the starter's choice).
#pragma once

#include <array>
#include <mutex>
#include <optional>

#include "platform/os.h"
#include "runtime/channel_table.h"

namespace runtime {

class FileUsers {
 public:
  enum class Use { kReads, kWrites, kAppends };
  // The use of a stream that reads, or else writes (at the file's end where
  // it appends).
  static Use UseOf(bool reads, bool appends) {
    return reads ? Use::kReads : appends ? Use::kAppends : Use::kWrites;
  }

  // A standard stream that the process started with.
  void AddStandard(platform::StandardStream stream, platform::FileId file, Use use);
  // The file that a setting names for `channel`, which it opens later.
  void Plan(int channel, platform::FileId file, Use use);
  // Whether `channel` may open `file` for `use`; when it may, the open is
  // recorded until Close.
  bool Open(int channel, platform::FileId file, Use use);
  void Close(int channel);

 private:
  struct User {
    platform::FileId file;
    Use use;
  };
  static bool Agree(Use a, Use b) {
    return (a == Use::kReads && b == Use::kReads) || (a == Use::kAppends && b == Use::kAppends);
  }

  // The closing at an interruption runs on the control thread.
  std::mutex mutex_;
  std::array<std::optional<User>, 3> standard_;
  std::array<std::optional<User>, ChannelTable::kMaxChannels> open_;
  std::array<std::optional<User>, ChannelTable::kMaxChannels> planned_;
};

}  // namespace runtime
