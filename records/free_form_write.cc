/*
 * Writes items as free-form text in lines of at most 80 bytes, and writes ready-made text as a
 * single record. FreeFormWrite brackets each line with writer.BeginRecord and EndRecord and copies
 * bytes into the writer's buffer through Take. When Take gives null, it stops with
 * kRecordOverflow.
 */
#include "records/free_form_write.h"

#include <cstring>

namespace records {
namespace {

constexpr std::size_t kFreeFormLine = 80;

}  // namespace

Failure FreeFormWrite(RecordWriter& writer, std::span<const std::string_view> items) {
  writer.BeginRecord();
  std::size_t room = kFreeFormLine;
  bool blank_pending = true;
  bool holds_item = false;
  auto put = [&](std::string_view bytes) -> bool {
    char* out = writer.buffer().Take(bytes.size());
    if (out == nullptr) return false;
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    room -= bytes.size();
    return true;
  };
  auto new_line = [&]() -> Failure {
    Failure failure = writer.EndRecord();
    writer.BeginRecord();
    room = kFreeFormLine;
    blank_pending = true;
    holds_item = false;
    return failure;
  };
  for (std::string_view rest : items) {
    for (;;) {
      // One blank opens each line, put only when the item fits beside it. Later items on that line
      // follow with no blank between.
      if (blank_pending && rest.size() <= room) {
        if (!put(" ")) return {kRecordOverflow, 0};
        blank_pending = false;
      }
      if (rest.size() <= room) {
        if (!put(rest)) return {kRecordOverflow, 0};
        holds_item = true;
        break;
      }
      // An item that does not fit after others moves whole to a fresh line. Only an item on an
      // empty line is split.
      if (holds_item) {  // the item starts a new line
        if (Failure failure = new_line()) return failure;
        continue;
      }
      // Longer than a whole line: fill this one, go on after a blank.
      std::size_t part = room;
      // For example, a 100-byte item on a fresh line gets the blank and 79 bytes. The next line
      // then gets a blank and the last 21 bytes.
      if (!put(rest.substr(0, part))) return {kRecordOverflow, 0};
      rest.remove_prefix(part);
      if (Failure failure = new_line()) return failure;
      if (!put(" ")) return {kRecordOverflow, 0};
      blank_pending = false;
    }
  }
  return writer.EndRecord();
}

// Copies `lines` unsplit and without a blank into one record.
Failure LinesWrite(RecordWriter& writer, std::string_view lines) {
  writer.BeginRecord();
  char* out = writer.buffer().Take(lines.size());
  if (out == nullptr) return {kRecordOverflow, 0};
  if (!lines.empty()) std::memcpy(out, lines.data(), lines.size());
  writer.buffer().MarkNoAdvance();  // the lines' own ends, no other
  return writer.EndRecord();
}

}  // namespace records
