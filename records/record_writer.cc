#include "records/record_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace records {
namespace {

constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kFf = '\f';
constexpr std::size_t kInitialRoom = 133;
constexpr std::size_t kMinimumGrowth = 512;

}  // namespace

// The functions marked hot are on the path of every table record (see the
// record path in docs/performance.md).
[[gnu::hot]] void RecordBuffer::Begin() {
  // The room is made at the first record: most channel slots never hold one.
  if (storage_.empty()) storage_.assign(kHeadroom + kInitialRoom + kTailroom, ' ');
  // The last record's bytes become blanks again (past the length they are
  // blanks already): 16 at a time without a call while the storage has room
  // for a whole 16. The bounds are read once: as far as the compiler knows,
  // the blanks stored could be the vector's own members.
  constexpr std::size_t kStep = 16;
  static constexpr char kBlanks[kStep + 1] = "                ";
  char* const record = at(0);
  const std::size_t length = length_;
  const std::size_t room = storage_.size() - kHeadroom;
  std::size_t i = 0;
  for (; i < length && i + kStep <= room; i += kStep) std::memcpy(record + i, kBlanks, kStep);
  if (i < length) std::memset(record + i, ' ', length - i);
  position_ = 0;
  length_ = 0;
  no_advance_ = false;
}

bool RecordBuffer::Grow(std::size_t end) {
  std::size_t room = room_size();
  if (end <= room) return true;
  // The new size, head and tail bytes included, must not wrap around.
  if (end > storage_.max_size() - kHeadroom - kTailroom) return false;
  try {
    storage_.resize(kHeadroom + std::max(end, room + kMinimumGrowth) + kTailroom, ' ');
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

char* RecordBuffer::TakeGrowing(std::size_t size) {
  std::size_t end = position_ + size;
  if (end < position_ || !Grow(end)) return nullptr;
  char* out = at(position_);
  position_ = end;
  length_ = std::max(length_, end);
  return out;
}

[[gnu::hot, gnu::always_inline]] inline Failure RecordWriter::Send(const char* data,
                                                                   std::size_t size) {
  // An empty no-advance record on a line that owes nothing: no bytes, no
  // write (a zero-byte write could still fail, e.g. on a closed pipe).
  if (size == 0) return {};
  int error = os_.Write(handle_, data, size);
  if (error != 0) return {kErrorDuringWrite, error};
  return {};
}

[[gnu::hot]] Failure RecordWriter::EndRecord() {
  return carriage_ == CarriageControl::kList ? EndListRecord() : EndAsaRecord();
}

// [LF if owed] record [CR LF unless no-advance], one write.
[[gnu::hot]] Failure RecordWriter::EndListRecord() {
  RecordBuffer& b = buffer_;
  std::size_t length = b.length_;
  char* first = b.at(0);
  char* end = first + length;
  if (!b.no_advance_) {
    end[0] = kCr;
    end[1] = kLf;
    end += 2;
  }
  if (Owed(line_.state)) *--first = kLf;
  Failure failure = Send(first, static_cast<std::size_t>(end - first));
  b.at(length)[0] = ' ';
  b.at(length)[1] = ' ';
  b.no_advance_ = false;
  if (!failure) line_.state.store(LineState::Fresh, std::memory_order_release);
  return failure;
}

// The first byte chooses the line motion written before the rest (T):
//   blank/other: [LF if owed] T CR     "0": [LF if owed] LF T CR
//   "1": FF T CR (owed LF dropped)     "+": T CR (owed LF dropped)
//   "$": [LF if owed] T (line open)    NUL: T (owed LF dropped, line open)
// A no-advance mark turns a blank into "$" and "+" into NUL.
[[gnu::hot]] Failure RecordWriter::EndAsaRecord() {
  RecordBuffer& b = buffer_;
  std::size_t length = b.length_;
  char control = length > 0 ? *b.at(0) : ' ';
  if (b.no_advance_) {
    if (control == ' ')
      control = '$';
    else if (control == '+')
      control = '\0';
  }
  b.no_advance_ = false;
  // T starts at offset 1; the control byte's place and the headroom before
  // it take up to two bytes of line motion.
  char* text = b.at(1);
  char* end = b.at(std::max<std::size_t>(length, 1));
  char* first = text;
  bool owed = Owed(line_.state);
  LineState after = LineState::AfterReturn;
  switch (control) {
    case '0':
      *--first = kLf;
      if (owed) *--first = kLf;
      break;
    case '1':
      *--first = kFf;
      if (length <= 1) after = LineState::AfterPageEject;
      break;
    case '+': break;
    case '$':
      if (owed) *--first = kLf;
      after = LineState::AfterPrompt;
      break;
    case '\0': after = LineState::AfterPrompt; break;
    default:
      if (owed) *--first = kLf;
      break;
  }
  if (after != LineState::AfterPrompt) *end++ = kCr;
  Failure failure = Send(first, static_cast<std::size_t>(end - first));
  // Past the record's length the buffer must hold blanks again.
  if (length == 0) *b.at(0) = ' ';
  *b.at(std::max<std::size_t>(length, 1)) = ' ';
  if (!failure) {
    // Release stores: a plain move on x86, where the default order would
    // cost a locked exchange per record.
    line_.settle_handle.store(handle_, std::memory_order_relaxed);
    line_.state.store(after, std::memory_order_release);
  }
  return failure;
}

Failure SettleOwedLine(platform::Writes& os, DeviceLine& line, platform::Handle fallback,
                       int milliseconds) {
  if (!Owed(line.state)) return {};
  platform::Handle handle = line.settle_handle.load();
  if (handle == platform::kNoHandle) handle = fallback;
  const char lf = kLf;
  // An LF that the stream did not take within the limit is a failed write.
  if (int error = os.WriteWithin(handle, &lf, 1, milliseconds)) {
    return {kErrorDuringWrite, error};
  }
  line.state = LineState::Fresh;
  return {};
}

Failure SettleBeforeRead(platform::Writes& os, DeviceLine& line) {
  if (line.state == LineState::AfterReturn || line.state == LineState::AfterPageEject) {
    if (Failure failure = SettleOwedLine(os, line, platform::kNoHandle)) return failure;
  }
  line.state = LineState::Fresh;
  return {};
}

}  // namespace records
