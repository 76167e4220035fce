// libFuzzer target for the record engine: record output, field editing and
// answer reads.
//
// The first byte chooses what the rest of the input is:
//
// (a) bit 0 clear: a keyboard stream for answer reads.
//       byte 0  bits 1-2: the line state before the first read (0 Fresh,
//               1 AfterReturn, 2 AfterPrompt); bit 3: writes to the screen
//               fail (so that the LF owed before a read fails).
//       byte 1  which layout each read uses: bit (i mod 8) set = AnswerReal
//               (BN, F10.0) for read i, clear = AnswerInteger (BN, I4).
//       then the stream: bytes go to the current read; 0xFF escapes:
//         FF 00        ends the current read (the next bytes are a new read)
//         FF 01        a read interrupted by a signal (EINTR)
//         FF 02        a read error (EIO)
//         FF 03        a read of 0 bytes (end of the stream)
//         FF 04        a read failing with the platform's end-of-file code
//         FF 05 lo hi b  the byte b repeated lo + 256 hi times (long lines)
//         FF FF        the byte 0xFF itself
//         FF other     like FF 00
//     Every status must be one of 0, -1, 22, 38, 39, 64; an I4 result lies in
//     -999..9999; a NaN result has the bits 0x7FBFFFFF.
//
// (b) bit 0 set: a layout walked by LaidOutWrite.
//       byte 0  bit 1: ASA carriage control (else list); bits 2-3: the line
//               state before the statement.
//       byte 1  the write to fail (0: none; k: the k-th write of the statement)
//       byte 2  the number of items (mod 13), then 5 bytes per item: kind
//               (bit 0: real) and 4 value bytes (little-endian; reals as bits)
//       then descriptors, an opcode byte each (mod 9) and its arguments:
//         0 len text   literal of len mod 41 bytes
//         1 n          nX, n mod 200
//         2 w r        rIw, w mod 24, r mod 6
//         3 w d r      rFw.d, w mod 24, d mod 12, r mod 6
//         4 r          r( with r mod 4, at most 3 deep (else ignored)
//         5            ) closing the innermost open group (else ignored)
//         6 k          slash with count k mod 4
//         7            $
//         8            BN
//       Open groups are closed at the end. Each descriptor is coded with
//       Encode, so the layout is well-formed.
//     Checks: no crash; every write is non-empty; the status is 0, or 38
//     exactly when the chosen write failed (nothing written after it); the
//     same statement sends the same bytes after a long earlier record in the
//     buffer (the blank invariant); under list carriage control without $,
//     every record ends with CR LF.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/os.h"
#include "records/field_reader.h"
#include "records/item.h"
#include "records/laid_out_write.h"
#include "records/layout.h"
#include "records/record_writer.h"
#include "tests/fake_os.h"

namespace {

using records::Code;
using records::Descriptor;
using records::DeviceLine;
using records::LineState;

constexpr platform::Handle kKeyboard = testing_support::kStdin;
constexpr platform::Handle kScreen = testing_support::kStdout;
constexpr platform::Handle kPrinter = testing_support::kFirstOpened;
constexpr int kBrokenPipe = 32;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "record_engine_fuzz: %s\n", what);
  std::abort();
}
#define CHECK(condition)                                 \
  do {                                                   \
    if (!(condition)) Fail("check failed: " #condition); \
  } while (0)

// The in-memory OS: FakeOs's scripted reads and captured writes, with every
// write checked to be non-empty at the moment it is made and the k-th write
// failing on request.
class CapturingOs : public testing_support::FakeOs {
 public:
  int Write(platform::Handle handle, const char* data, std::size_t size) override {
    if (size == 0) Fail("a write of zero bytes");
    ++write_calls;
    if (write_calls == fail_write) return kBrokenPipe;
    return FakeOs::Write(handle, data, size);
  }
  int write_calls = 0;
  int fail_write = 0;  // 0: none
};

LineState StateOf(unsigned bits) {
  switch (bits & 3) {
    case 1: return LineState::AfterReturn;
    case 2: return LineState::AfterPrompt;
    default: return LineState::Fresh;
  }
}

// --- (a) answer reads -------------------------------------------------------

constexpr records::CodedLayout kAnswerInteger = records::Encode({records::BN(), records::I(4)});
constexpr records::CodedLayout kAnswerReal = records::Encode({records::BN(), records::F(10, 0)});

void FuzzAnswerReads(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const unsigned flags = data[0];
  const unsigned pattern = data[1];
  data += 2;
  size -= 2;

  CapturingOs os;
  const platform::Errors& errors = platform::ErrorNumbers();
  std::size_t steps = 0;
  std::size_t line_feeds = 0;
  std::size_t stream_bytes = 0;
  std::size_t interruptions = 0;
  bool read_errors = false;
  std::string chunk;
  auto flush = [&]() {
    if (chunk.empty()) return;
    line_feeds += static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
    stream_bytes += chunk.size();
    os.QueueRead(kKeyboard, std::move(chunk));
    chunk.clear();
    ++steps;
  };
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0xFF) {
      chunk += static_cast<char>(data[i]);
      continue;
    }
    if (++i == size) break;
    switch (data[i]) {
      case 0x01:
        flush();
        os.QueueReadError(kKeyboard, errors.interrupted);
        ++steps;
        ++interruptions;
        break;
      case 0x02:
        flush();
        os.QueueReadError(kKeyboard, EIO);
        ++steps;
        read_errors = true;
        break;
      case 0x03:
        flush();
        os.QueueEnd(kKeyboard);
        ++steps;
        break;
      case 0x04:
        flush();
        os.QueueReadError(kKeyboard, errors.end_of_file);
        ++steps;
        break;
      case 0x05: {
        if (i + 3 >= size) {
          i = size;
          break;
        }
        std::size_t count = data[i + 1] + 256u * data[i + 2];
        chunk.append(count, static_cast<char>(data[i + 3]));
        i += 3;
        break;
      }
      case 0xFF: chunk += '\xff'; break;
      default: flush(); break;
    }
  }
  flush();

  DeviceLine device;
  device.state = StateOf(flags >> 1);
  device.settle_handle = kScreen;
  const LineState initial = device.state;
  const bool screen_fails = (flags & 8) != 0;
  const bool terminal = (flags & 16) != 0;  // a terminal refuses a line in short pieces
  if (screen_fails) os.FailWrites(kScreen, kBrokenPipe);

  records::LineBuffer buffer;
  const std::size_t calls = steps + line_feeds + 3;
  for (std::size_t call = 0; call < calls; ++call) {
    const bool real = ((pattern >> (call % 8)) & 1) != 0;
    int status;
    if (real) {
      float value = 0;
      status =
          records::AnswerRead(buffer, os, kKeyboard, terminal, device, kAnswerReal, &value).number;
      if (status == 0 && std::isnan(value)) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        CHECK(bits == 0x7FBFFFFFu);
      }
    } else {
      std::int32_t value = 0;
      status = records::AnswerRead(buffer, os, kKeyboard, terminal, device, kAnswerInteger, &value)
                   .number;
      if (status == 0) CHECK(value >= -999 && value <= 9999);
    }
    CHECK(status == 0 || status == -1 || status == 22 || status == 38 || status == 39 ||
          status == 64);
    if (status == 38) CHECK(screen_fails && initial == LineState::AfterReturn);
    if (status == 39) CHECK(read_errors);
    CHECK(buffer.read_ahead() <= stream_bytes);
    if (status != 38) CHECK(device.state == LineState::Fresh);
  }
  // At most the one LF owed before the first read reached the screen.
  const std::string screen = os.written(kScreen);
  CHECK(screen.empty() || (screen == "\n" && initial == LineState::AfterReturn));
  CHECK(static_cast<std::size_t>(os.yields) <= interruptions);
}

// --- (b) laid-out writes ----------------------------------------------------

struct Statement {
  std::vector<std::uint8_t> layout;
  std::vector<records::Item> items;
  bool has_no_advance = false;
};

// Appends the coded item of one descriptor: Encode's bytes without the begin
// and end items around it.
void Append(std::vector<std::uint8_t>* layout, const Descriptor& descriptor) {
  records::CodedLayout coded = records::Encode({descriptor});
  records::Layout bytes = coded.bytes();
  layout->insert(layout->end(), bytes.begin() + 4, bytes.end() - 4);
}

Statement ParseStatement(const std::uint8_t* data, std::size_t size) {
  Statement s;
  std::size_t at = 0;
  auto next = [&]() -> unsigned { return at < size ? data[at++] : 0u; };

  unsigned item_count = next() % 13;
  for (unsigned i = 0; i < item_count && at < size; ++i) {
    unsigned kind = next();
    std::uint32_t bits = next();
    bits |= next() << 8;
    bits |= next() << 16;
    bits |= static_cast<std::uint32_t>(next()) << 24;
    if (kind & 1) {
      float value;
      std::memcpy(&value, &bits, sizeof value);
      s.items.push_back(records::Item::Real(value));
    } else {
      s.items.push_back(records::Item::Integer(static_cast<std::int32_t>(bits)));
    }
  }

  std::deque<std::string> texts;  // the literals' bytes, for the descriptors' views
  Append(&s.layout, {Code::kBegin});
  int depth = 0;
  for (int descriptors = 0; descriptors < 48 && at < size; ++descriptors) {
    switch (next() % 9) {
      case 0: {
        unsigned length = next() % 41;
        std::string text;
        for (unsigned k = 0; k < length && at < size; ++k) text += static_cast<char>(next());
        texts.push_back(std::move(text));
        Append(&s.layout, records::Lit(texts.back()));
        break;
      }
      case 1: Append(&s.layout, records::X(next() % 200)); break;
      case 2: {
        unsigned w = next() % 24;
        Append(&s.layout, records::I(w).Times(next() % 6));
        break;
      }
      case 3: {
        unsigned w = next() % 24;
        auto d = static_cast<std::uint8_t>(next() % 12);
        Append(&s.layout, records::F(w, d).Times(next() % 6));
        break;
      }
      case 4: {
        auto r = static_cast<std::uint16_t>(next() % 4);
        if (depth < 3) {
          Append(&s.layout, records::Group(r));
          ++depth;
        }
        break;
      }
      case 5:
        if (depth > 0) {
          Append(&s.layout, records::EndGroup());
          --depth;
        }
        break;
      case 6: Append(&s.layout, records::Slash(static_cast<std::uint16_t>(next() % 4))); break;
      case 7:
        Append(&s.layout, records::NoAdvance());
        s.has_no_advance = true;
        break;
      default: Append(&s.layout, records::BN()); break;
    }
  }
  for (; depth > 0; --depth) Append(&s.layout, records::EndGroup());
  Append(&s.layout, {Code::kEnd});
  return s;
}

struct Run {
  records::Failure failure;
  std::vector<std::string> writes;  // those of the statement only
  LineState state_after;
};

// One laid-out write of `s` on a fresh channel whose line is in `initial`;
// `dirty` first writes a long record so the buffer has held other bytes.
Run WriteStatement(const Statement& s, records::CarriageControl carriage, LineState initial,
                   bool dirty, int fail_write) {
  CapturingOs os;
  DeviceLine line;
  records::RecordBuffer buffer;
  records::RecordWriter writer(os, kPrinter, carriage, line, buffer);
  std::size_t before = 0;
  if (dirty) {
    // A long record, then empty ones on an owed line: the line motion of each
    // is built in the bytes around the record (before it, in its control
    // place, behind it), which the next record must find blank again.
    static constexpr records::CodedLayout kLong =
        records::Encode({records::Lit("0DIRTY"), records::X(150), records::Lit("QQQQQQQQ"),
                         records::X(600), records::F(23, 11), records::NoAdvance()});
    static constexpr records::CodedLayout kEmpty = records::Encode({});
    static constexpr records::CodedLayout kEmptyOpen = records::Encode({records::NoAdvance()});
    static constexpr records::CodedLayout kEject = records::Encode({records::Lit("1")});
    const records::Item item = records::Item::Real(-1.5e-7f);
    CHECK(!records::LaidOutWrite(writer, kLong, {&item, 1}));
    for (const records::CodedLayout* layout : {&kEmpty, &kEmptyOpen, &kEject, &kEmpty}) {
      line.state = LineState::AfterReturn;
      CHECK(!records::LaidOutWrite(writer, *layout, {}));
    }
    before = os.writes(kPrinter).size();
  }
  line.state = initial;
  line.settle_handle = platform::kNoHandle;
  os.fail_write = fail_write == 0 ? 0 : os.write_calls + fail_write;
  Run run;
  run.failure =
      records::LaidOutWrite(writer, records::Layout(s.layout.data(), s.layout.size()), s.items);
  const std::vector<std::string>& all = os.writes(kPrinter);
  run.writes.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  run.state_after = line.state;
  return run;
}

void FuzzLaidOutWrite(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const unsigned flags = data[0];
  const int fail_write = data[1];
  const auto carriage =
      (flags & 2) != 0 ? records::CarriageControl::kAsa : records::CarriageControl::kList;
  const LineState initial = StateOf(flags >> 2);
  Statement s = ParseStatement(data + 2, size - 2);

  Run clean = WriteStatement(s, carriage, initial, /*dirty=*/false, 0);
  CHECK(!clean.failure);
  for (const std::string& w : clean.writes) CHECK(!w.empty());
  if (carriage == records::CarriageControl::kList && !s.has_no_advance) {
    for (const std::string& w : clean.writes) {
      CHECK(w.size() >= 2 && w.compare(w.size() - 2, 2, "\r\n") == 0);
    }
  }

  // The blank invariant: the same bytes after another record in the buffer.
  Run after_dirty = WriteStatement(s, carriage, initial, /*dirty=*/true, 0);
  CHECK(!after_dirty.failure);
  CHECK(after_dirty.writes == clean.writes);
  CHECK(after_dirty.state_after == clean.state_after);

  // A failed write abandons the statement: nothing after it is written.
  if (fail_write != 0) {
    Run failed = WriteStatement(s, carriage, initial, /*dirty=*/false, fail_write);
    const auto failing = static_cast<std::size_t>(fail_write);
    if (failing <= clean.writes.size()) {
      CHECK(failed.failure.number == records::kErrorDuringWrite);
      CHECK(failed.failure.os_error == kBrokenPipe);
      CHECK(failed.writes.size() == failing - 1);
      for (std::size_t i = 0; i + 1 < failing; ++i) CHECK(failed.writes[i] == clean.writes[i]);
    } else {
      CHECK(!failed.failure);
      CHECK(failed.writes == clean.writes);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    FuzzAnswerReads(data, size);
  } else {
    FuzzLaidOutWrite(data, size);
  }
  return 0;
}
