// Keyboard input: taking one line from the keyboard stream, cutting an
// answer field from it and converting the field under an answer layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/os.h"
#include "records/failure.h"
#include "records/layout.h"
#include "records/record_writer.h"

namespace records {

// Bytes read from the stream but not yet used; those behind the last line
// taken begin the next line (the read-ahead). Doubles when a line does not
// fit, up to kMaxLineLength.
class LineBuffer {
 public:
  // A longer line is refused, whatever memory there is: an answer uses only
  // its first bytes, and endless input (/dev/zero) must not take all memory.
  static constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

  // Takes the next line: its bytes up to the line feed, one CR before the LF
  // dropped, into `*line` (valid until the next call). The failure numbers:
  //   -1  end of input (the stream ended, or the line is only byte 26)
  //   39  the read failed (os_error holds the OS error number)
  //   22  the line was refused: no memory, or kMaxLineLength reached (the
  //       rest of the line is read and dropped: the next line is a new
  //       one), or, from a terminal, a short read after an earlier one of the
  //       same line (a terminal delivers a typed line whole). From a pipe, a
  //       socket or a file the line is read on until its LF whatever the
  //       size of each read: a writer's pieces make one line.
  //   38  the LF owed to `line_state` before the read could not be written
  // After a failure the bytes taken so far are dropped.
  Failure TakeLine(platform::Os& os, platform::Handle handle, bool is_terminal,
                   DeviceLine& line_state, std::string_view* line);

  // Bytes read beyond the last line taken.
  std::size_t read_ahead() const { return end_ - start_; }

 private:
  Failure ReadUntilLineFeed(platform::Os& os, platform::Handle handle, bool is_terminal,
                            std::size_t* line_end);
  // Reads past the rest of a refused line, keeping what follows its LF.
  Failure SkipRestOfLine(platform::Os& os, platform::Handle handle);
  bool Double();
  void Drop() { start_ = end_ = 0; }

  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// The answer read: takes one line and converts its first field under
// `layout` (BN, I4 for an integer target; BN, F10.0 for a real one). Returns
// no failure, or -1 / 22 / 38 / 39 from taking the line (with the OS error
// behind it), or 64 when the field is not acceptable (the line is used up all
// the same). Never reports; after a failure `*target` must not be used.
Failure AnswerRead(LineBuffer& buffer, platform::Os& os, platform::Handle handle, bool is_terminal,
                   DeviceLine& line_state, Layout layout, std::int32_t* target);
Failure AnswerRead(LineBuffer& buffer, platform::Os& os, platform::Handle handle, bool is_terminal,
                   DeviceLine& line_state, Layout layout, float* target);

// The field an answer field code reads: at most `width` bytes from the start
// of the line, ended early by a comma (used up) or by the end of the line, and
// padded with blanks to `width`. Writes the field to `out` (room for `width`).
void CutField(std::string_view line, std::size_t width, char* out);

}  // namespace records
