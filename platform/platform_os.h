// What the OS layers of both platforms do alike, written once over the
// primitives that each gives: the rendered writes of the console (which
// handle is rendered how, the erase that homes the cursor), the time limit of
// the end's writes, the printer that QUA_PRINTER names, and the printer
// commands that a close waits for. The OS layer derives from
// PlatformOs<itself> (os_layer.h) and gives, besides the rest of Os:
//
//   int WriteAll(Handle, const char*, std::size_t)
//       every byte written, as Writes::Write says, unrendered;
//   int WriteAsUnicode(Handle, std::string_view shift_jis)
//       the Shift-JIS text written to a console as Unicode;
//   bool ShowsUnicode(Handle)
//       whether a handle asked to render Shift-JIS as Unicode is rendered
//       (Windows renders a console only; a file or a pipe keeps the bytes);
//   std::optional<int> WriteBounded(Handle, const char*, std::size_t, int ms)
//       Writes::WriteWithin's write, or nothing for a stream that takes its bytes
//       at once (then it is the plain Write);
//   OpenedPrinter OpenSystemPrinter(bool read_only, std::string_view title)
//   OpenedPrinter StartCommand(std::string_view command_line)
//       the printer of the system, a printer command with a pipe;
//   int CloseStream(Handle)
//       the close alone, safe in signal context;
//   CommandEnd WaitForCommand(std::intptr_t process, int ms)
//       waits for a printer command to end (for about `ms` at most, unless
//       kNoTimeLimit) and lets its process go.
//
// The class is a template over the platform's layer, not a base with virtual
// primitives, so that a record's write stays one call from the table's loop
// to the system (the record path in docs/performance.md). `Base` is the rest
// of the OS: the whole `Os` for a platform, a fake for the tests of this
// class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/erase_rendering.h"
#include "platform/os.h"
#include "platform/printer_setting.h"

namespace platform {

// A printer opened by a platform: the outcome of the open (for a command,
// the write end of the pipe on its standard input), and the command's
// process, which the close waits for (0 for none).
struct OpenedPrinter {
  OpenOutcome opened;
  std::intptr_t process = 0;
};

// How a printer command ended: an OS error of the wait, or its exit status;
// or it was still running when the wait's time was up, and was left to
// finish on its own.
struct CommandEnd {
  int wait_error = 0;
  bool succeeded = false;
  bool left_running = false;
};

template <typename Platform, typename Base = Os>
class PlatformOs : public Base {
 public:
  // The record path: an unrendered handle goes straight to the system.
  [[gnu::hot, gnu::always_inline]] int Write(Handle handle, const char* data,
                                             std::size_t size) override {
    if (handle == unicode_handle_ || handle == erase_handle_) [[unlikely]] {
      return WriteRendered(handle, std::string_view(data, size));
    }
    return Self().WriteAll(handle, data, size);
  }

  int WriteWithin(Handle handle, const char* data, std::size_t size, int milliseconds) override {
    if (milliseconds != kNoTimeLimit) {
      if (std::optional<int> error = Self().WriteBounded(handle, data, size, milliseconds)) {
        return *error;
      }
    }
    return Write(handle, data, size);
  }

  void RenderShiftJisAsUnicode(Handle handle) override {
    unicode_handle_ = Self().ShowsUnicode(handle) ? handle : kNoHandle;
  }
  void RenderEraseWithCursorHome(Handle handle) override { erase_handle_ = handle; }

  OpenOutcome OpenPrinter(const PrinterSetting& printer, bool read_only,
                          std::string_view job_title) override {
    switch (printer.kind) {
      case PrinterSetting::Kind::kSystemPrinter:
        return Track(Self().OpenSystemPrinter(read_only, job_title));
      case PrinterSetting::Kind::kCommand: return Track(Self().StartCommand(printer.text));
      case PrinterSetting::Kind::kPath: break;
    }
    return this->Open(printer.text,
                      read_only ? OpenMode::kReadOnlyCreate : OpenMode::kWriteAppendCreate);
  }

  // A printer command is given the end of its input and waited for. The
  // close's own error comes first, then the wait's; a command that ended
  // with a non-zero status is -1, and one left running when the time was up
  // is no failure of the close.
  int Close(Handle handle, int milliseconds) override {
    std::intptr_t process = 0;
    {
      std::lock_guard lock(commands_mutex_);
      if (auto it = commands_.find(handle); it != commands_.end()) {
        process = it->second;
        commands_.erase(it);
      }
    }
    const int error = Self().CloseStream(handle);
    if (process == 0) return error;
    const CommandEnd end = Self().WaitForCommand(process, milliseconds);
    if (error != 0) return error;
    if (end.wait_error != 0) return end.wait_error;
    return end.succeeded || end.left_running ? 0 : -1;
  }

  int CloseAtFault(Handle handle) override { return Self().CloseStream(handle); }

 private:
  Platform& Self() { return static_cast<Platform&>(*this); }

  OpenOutcome Track(const OpenedPrinter& printer) {
    if (printer.process != 0) {
      std::lock_guard lock(commands_mutex_);
      commands_[printer.opened.handle] = printer.process;
    }
    return printer.opened;
  }

  // Kept out of line: Write is on the path of every record, and must stay
  // small enough to be inlined where the record is written.
  [[gnu::noinline, gnu::cold]] int WriteRendered(Handle handle, std::string_view text) {
    if (handle == erase_handle_) text = HomeEveryErase(text, &homed_);
    if (handle == unicode_handle_) return Self().WriteAsUnicode(handle, text);
    return Self().WriteAll(handle, text.data(), text.size());
  }

  Handle unicode_handle_ = kNoHandle;
  Handle erase_handle_ = kNoHandle;
  std::string homed_;  // reused: no allocation per record once grown
  // Printer commands by the write end of their pipe; the closing at an
  // interruption runs on the control thread.
  std::mutex commands_mutex_;
  std::map<Handle, std::intptr_t> commands_;
};

}  // namespace platform
