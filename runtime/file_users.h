// The rule of one writer per file: which files the run reads and writes, and
// whether any two of those uses may share a file.
//
// Two uses of one file agree when both read, or when both write only at its
// end (neither can overwrite what the other wrote); any other pair is
// refused. A file is known by its identity (platform::FileId), whatever the
// names that reach it, so a link, /dev/stdout or /proc/self/fd/0 is the file
// itself; a file that does not exist yet is known by the place where it
// would be made (platform::NamedFile), so that two settings naming one new
// file name one file, through a linked folder or in another letter case. Regular files and FIFOs
// have an identity; devices are everyone's. A writer of a FIFO appends.
//
//   started with > out.txt, QUA_PRINTER=out.txt    refused: the printer
//   started with >> out.txt, QUA_PRINTER=out.txt   allowed: both append
//   started with >> ans, QUAV5=ans                 refused: the keyboard
//   QUAV6 = QUA_PRINTER = new (not there yet)      refused: the printer
//   QUAV6 = QUA_PRINTER = one FIFO                 allowed: both append
//
// The run declares every use before it writes anything, in the order of
// first use (the standard streams, the screen, the keyboard, the printer,
// the report file), and is refused as a whole when any pair disagrees: the
// later user of the pair is the one refused. The standard streams never
// refuse one another (`> f 2>&1` is the starter's choice). An open checks
// the file it actually reached against the same rule, for a name that
// reaches another file by then than at the start.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/os.h"

namespace runtime {

class FileUsers {
 public:
  enum class Use { kReads, kWrites, kAppends };
  // The use of a stream that reads, or else writes (at the file's end where
  // it appends).
  static Use UseOf(bool reads, bool appends) {
    return reads ? Use::kReads : appends ? Use::kAppends : Use::kWrites;
  }

  // A file: its identity, or the place of a file not there yet.
  struct File {
    std::optional<platform::FileId> id;
    std::string place;
    friend bool operator==(const File& a, const File& b) {
      return a.id ? b.id && *a.id == *b.id : !b.id && a.place == b.place;
    }
  };

  // Who uses a file: a standard stream of the process, or a channel (the
  // report file counts as channel 0, whose setting QUAV0 names it).
  struct User {
    enum class Kind { kStandard, kChannel, kReportFile };
    Kind kind = Kind::kChannel;
    int number = 0;    // the channel's, or the stream's (platform::StandardStream)
    std::string name;  // the channel's name, as a report shows it
    bool standard() const { return kind == Kind::kStandard; }
  };

  // Declares a use; the declarations come in the order of first use.
  void Declare(User user, File file, Use use);

  // The later user of the first pair that the rule refuses, or nothing.
  const User* FirstRefused() const;
  // Whether a user of `kind` is in any pair that the rule refuses.
  bool InRefusedPair(User::Kind kind) const;

  // Whether `channel`'s open that reached `file` keeps to the rule. Allowed,
  // it becomes the channel's declared use.
  bool Open(int channel, platform::FileId file, Use use);

  static constexpr std::size_t kMaxUsers = 8;

 private:
  struct Entry {
    User user;
    File file;
    Use use;
  };
  static bool Agree(Use a, Use b) {
    return (a == Use::kReads && b == Use::kReads) || (a == Use::kAppends && b == Use::kAppends);
  }
  static bool Refuses(const Entry& a, const Entry& b) {
    return a.file == b.file && !(a.user.standard() && b.user.standard()) && !Agree(a.use, b.use);
  }

  std::array<Entry, kMaxUsers> entries_;
  std::size_t count_ = 0;
};

}  // namespace runtime
