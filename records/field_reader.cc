#include "records/field_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <type_traits>

#include "records/field_conversion.h"

namespace records {
namespace {

constexpr std::size_t kInitialBufferSize = 4096;
constexpr char kCtrlZ = 26;
// Answer fields are I4 and F10.0; a wider field code reads this much at most.
constexpr std::size_t kMaxFieldWidth = 256;

// The first field code of an answer layout: its code and width.
struct FieldCode {
  Code code = Code::kEnd;
  std::size_t width = 0;
};

FieldCode FirstField(Layout layout) {
  for (LayoutCursor cursor(layout); !cursor.AtEnd(); cursor.Next()) {
    if (cursor.code() == Code::kInteger || cursor.code() == Code::kReal) {
      return {cursor.code(), std::min<std::size_t>(cursor.Width(), kMaxFieldWidth)};
    }
  }
  return {};
}

}  // namespace

// The first call makes the initial room; later ones double it.
bool LineBuffer::Double() {
  try {
    buffer_.resize(buffer_.empty() ? kInitialBufferSize : buffer_.size() * 2);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Reads until a line feed is among the unused bytes; `*line_end` is its
// offset. Each read asks for all the free space behind the unused bytes.
Failure LineBuffer::ReadUntilLineFeed(platform::Os& os, platform::Handle handle, bool is_terminal,
                                      std::size_t* line_end) {
  const platform::Errors& errors = platform::ErrorNumbers();
  std::size_t scanned = start_;
  int reads = 0;
  for (;;) {
    // (The buffer has no storage before the first read: nothing to scan.)
    const void* lf =
        end_ > scanned ? std::memchr(buffer_.data() + scanned, '\n', end_ - scanned) : nullptr;
    if (lf != nullptr) {
      *line_end = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
      return {};
    }
    if (start_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      scanned -= start_;
      start_ = 0;
    }
    if (end_ == buffer_.size()) {
      if (end_ >= kMaxLineLength) return SkipRestOfLine(os, handle);
      if (!Double()) {
        Drop();
        return {kInputRecordTooLong, 0};
      }
    }
    std::size_t free = buffer_.size() - end_;
    platform::ReadOutcome read = os.Read(handle, buffer_.data() + end_, free);
    if (read.error == errors.interrupted) {
      // A signal cut the read short: let its handling run, then read on.
      os.Yield();
      continue;
    }
    if (read.error != 0 || read.bytes == 0) {
      Drop();
      if (read.error == 0 || read.error == errors.end_of_file) return {kEndOfInput, read.error};
      return {kErrorDuringRead, read.error};
    }
    ++reads;
    scanned = end_;
    end_ += read.bytes;
    bool has_lf = std::memchr(buffer_.data() + scanned, '\n', read.bytes) != nullptr;
    if (is_terminal && !has_lf && read.bytes < free && reads > 1) {
      // A short read after an earlier one of the same line.
      Drop();
      return {kInputRecordTooLong, 0};
    }
  }
}

Failure LineBuffer::SkipRestOfLine(platform::Os& os, platform::Handle handle) {
  const platform::Errors& errors = platform::ErrorNumbers();
  Drop();
  for (;;) {
    platform::ReadOutcome read = os.Read(handle, buffer_.data(), buffer_.size());
    if (read.error == errors.interrupted) {
      os.Yield();
      continue;
    }
    if (read.error != 0 && read.error != errors.end_of_file) return {kErrorDuringRead, read.error};
    // The stream ended inside the refused line: the next read finds its end.
    if (read.error != 0 || read.bytes == 0) return {kInputRecordTooLong, 0};
    if (const void* lf = std::memchr(buffer_.data(), '\n', read.bytes)) {
      start_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
      end_ = read.bytes;
      return {kInputRecordTooLong, 0};
    }
  }
}

Failure LineBuffer::TakeLine(platform::Os& os, platform::Handle handle, bool is_terminal,
                             DeviceLine& line_state, std::string_view* line) {
  if (Failure failure = SettleBeforeRead(os, line_state)) return failure;
  std::size_t line_end = 0;
  if (Failure failure = ReadUntilLineFeed(os, handle, is_terminal, &line_end)) return failure;
  std::size_t length = line_end - start_;
  const char* first = buffer_.data() + start_;
  start_ = line_end + 1;
  if (length > 0 && first[length - 1] == '\r') --length;
  if (length == 1 && first[0] == kCtrlZ) return {kEndOfInput, 0};
  *line = std::string_view(first, length);
  return {};
}

void CutField(std::string_view line, std::size_t width, char* out) {
  std::size_t n = 0;
  while (n < width && n < line.size() && line[n] != ',') {
    out[n] = line[n];
    ++n;
  }
  std::memset(out + n, ' ', width - n);
}

namespace {

bool ConvertField(std::string_view field, std::int32_t* target) {
  return ConvertIntegerField(field, target);
}
bool ConvertField(std::string_view field, float* target) { return ConvertRealField(field, target); }

// Takes a line, cuts the answer field and converts it into `target`, whose
// kind the layout's field code must match.
template <typename Target>
Failure ReadAnswer(LineBuffer& buffer, platform::Os& os, platform::Handle handle, bool is_terminal,
                   DeviceLine& line_state, Layout layout, Target* target) {
  constexpr Code kExpected = std::is_same_v<Target, float> ? Code::kReal : Code::kInteger;
  std::string_view line;
  if (Failure failure = buffer.TakeLine(os, handle, is_terminal, line_state, &line)) {
    return failure;
  }
  const FieldCode code = FirstField(layout);
  if (code.code != kExpected) return {kInputConversionError, 0};
  std::array<char, kMaxFieldWidth> field;
  CutField(line, code.width, field.data());
  if (!ConvertField({field.data(), code.width}, target)) return {kInputConversionError, 0};
  return {};
}

}  // namespace

Failure AnswerRead(LineBuffer& buffer, platform::Os& os, platform::Handle handle, bool is_terminal,
                   DeviceLine& line_state, Layout layout, std::int32_t* target) {
  return ReadAnswer(buffer, os, handle, is_terminal, line_state, layout, target);
}

Failure AnswerRead(LineBuffer& buffer, platform::Os& os, platform::Handle handle, bool is_terminal,
                   DeviceLine& line_state, Layout layout, float* target) {
  return ReadAnswer(buffer, os, handle, is_terminal, line_state, layout, target);
}

}  // namespace records
