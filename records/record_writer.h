// Record output: records built in a channel's buffer and written to its
// device in one write each, under list or ASA carriage control, with the line
// feed that an ASA line owes tracked per device.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/os.h"
#include "records/failure.h"

namespace records {

// What a device is owed after the last record written to it.
enum class LineState {
  Fresh,        // nothing: the last line ended with CR LF, or nothing written
  AfterReturn,  // an ASA line ended with CR alone: an LF is owed
  AfterPrompt,  // an ASA record left its line open: an LF is owed
  // An AfterReturn whose line was a page eject alone (the record "1"): the
  // end of a page, where a spooler's job may end without the LF.
  AfterPageEject,
};

inline bool Owed(LineState state) { return state != LineState::Fresh; }

enum class CarriageControl { kList, kAsa };

// The line state of one device, shared by every channel on it, and the stream
// through which an owed LF is paid (that of the channel that last wrote an ASA
// record).
// Atomic: the interrupt thread's closing may settle it while the main thread
// writes.
struct DeviceLine {
  std::atomic<LineState> state{LineState::Fresh};
  std::atomic<platform::Handle> settle_handle{platform::kNoHandle};
};

// The record being built: blank-filled, with a position and a length (the
// furthest byte reached by a literal or field). Starts with room for 133 bytes
// and grows by at least 512 at a time, so a record is never split or cut.
// Invariant: every byte past the length is a blank.
class RecordBuffer {
 public:
  // Starts a new record: blanks, position at the first byte, no mark.
  void Begin();
  // `size` bytes at the position, which then advances past them; null when
  // the buffer cannot grow. The caller fills all of them.
  char* Take(std::size_t size) {
    std::size_t end = position_ + size;
    if (end < position_ || end > room_size()) return TakeGrowing(size);
    char* out = at(position_);
    position_ = end;
    if (end > length_) length_ = end;
    return out;
  }
  // Moves the position without writing. Saturates instead of wrapping
  // around, so that a position past memory makes the next Take fail.
  void Skip(std::size_t n) {
    position_ =
        n > static_cast<std::size_t>(-1) - position_ ? static_cast<std::size_t>(-1) : position_ + n;
  }

  void MarkNoAdvance() { no_advance_ = true; }
  bool no_advance() const { return no_advance_; }
  std::size_t length() const { return length_; }
  std::string_view record() const {
    return storage_.empty() ? std::string_view()
                            : std::string_view(storage_.data() + kHeadroom, length_);
  }

 private:
  friend class RecordWriter;
  // One byte before the record for a line feed it owes, two after for CR LF.
  static constexpr std::size_t kHeadroom = 2;
  static constexpr std::size_t kTailroom = 2;

  bool Grow(std::size_t end);
  char* TakeGrowing(std::size_t size);
  // Bytes the record may take before the buffer grows.
  std::size_t room_size() const {
    return storage_.empty() ? 0 : storage_.size() - kHeadroom - kTailroom;
  }
  char* at(std::size_t offset) { return storage_.data() + kHeadroom + offset; }

  std::vector<char> storage_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool no_advance_ = false;
};

// Writes records of one channel. A failed write is reported back as error 38
// with the OS error; nothing of the record is written again.
class RecordWriter {
 public:
  RecordWriter(platform::Writes& os, platform::Handle handle, CarriageControl carriage,
               DeviceLine& line, RecordBuffer& buffer)
      : os_(os), handle_(handle), carriage_(carriage), line_(line), buffer_(buffer) {}

  RecordBuffer& buffer() { return buffer_; }
  void BeginRecord() { buffer_.Begin(); }
  // Writes the record built so far, in one write, and clears the mark.
  Failure EndRecord();

 private:
  Failure EndListRecord();
  Failure EndAsaRecord();
  Failure Send(const char* data, std::size_t size);

  platform::Writes& os_;
  platform::Handle handle_;
  CarriageControl carriage_;
  DeviceLine& line_;
  RecordBuffer& buffer_;
};

// Pays an owed LF through the line's settle handle (or `fallback` when no ASA
// record set one). Used when an ASA channel closes (a failure there is a close
// error) and before a run-time report. With a time limit (the end of the
// run), an LF that the stream does not take in time is a failed write.
Failure SettleOwedLine(platform::Writes& os, DeviceLine& line, platform::Handle fallback,
                       int milliseconds = platform::kNoTimeLimit);

// Before a keyboard read: an ASA line ended with CR gets its LF so the answer
// starts on a new line; an open prompt line is left for the answer. The line
// is Fresh afterwards either way.
Failure SettleBeforeRead(platform::Writes& os, DeviceLine& line);

}  // namespace records
