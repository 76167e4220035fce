// What the OS layers of both platforms do alike, written once over the
// primitives that each gives: the rendered writes (the console's Unicode, the
// erase that homes the cursor, the sheets of a job the program draws), the
// time limit of the end's writes, the printer that QUA_PRINTER names, and
// what the close of each printer handle must do (wait for a command, finish
// or abandon a job). The OS layer derives from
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
//       kNoTimeLimit) and lets its process go;
//   static constexpr bool kDrawsPrintJobs
//       whether the system's printer may be a job that the program draws
//       (Windows); if so:
//   int WriteToJob(const char*, std::size_t)
//       the bytes of the job's table, drawn on its sheets;
//   int EndJob(bool finish)
//       finishes the job (its last sheet printed) or abandons it.
//
// The class is a template over the platform's layer, not a base with virtual
// primitives, so that a record's write stays one call from the table's loop
// to the system (the record path in docs/performance.md). `Base` is the rest
// of the OS: the whole `Os` for a platform, a fake for the tests of this
// class.
#pragma once

#include <atomic>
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
// the write end of the pipe on its standard input; for a job the program
// draws, a handle that stands for it), and what the close of that handle
// must do.
struct OpenedPrinter {
  OpenOutcome opened;
  std::intptr_t process = 0;  // a command's, which the close waits for; 0 for none
  bool job = false;           // a job that the close finishes or abandons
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
    if (handle == unicode_handle_ || handle == erase_handle_ || IsJob(handle)) [[unlikely]] {
      return WriteRendered(handle, std::string_view(data, size));
    }
    return Self().WriteAll(handle, data, size);
  }

  // A job takes its bytes at once: it holds them until a sheet is full.
  int WriteWithin(Handle handle, const char* data, std::size_t size, int milliseconds) override {
    if (milliseconds != kNoTimeLimit && !IsJob(handle)) {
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

  // A printer handle's close does what its record says. A printer command
  // is given the end of its input and waited for: the close's own error
  // comes first, then the wait's; a command that ended with a non-zero
  // status is -1, and one left running when the time was up is no failure
  // of the close. A job is finished at the close of its table, abandoned at
  // the end of the run (a time limit, which a report or a control event
  // brought in the middle of the table); its handle is closed after it.
  int Close(Handle handle, int milliseconds) override {
    PrinterEnd end;
    {
      std::lock_guard lock(printers_mutex_);
      if (auto it = printers_.find(handle); it != printers_.end()) {
        end = it->second;
        printers_.erase(it);
      }
    }
    if constexpr (Platform::kDrawsPrintJobs) {
      if (end.job) {
        const int error = Self().EndJob(milliseconds == kNoTimeLimit);
        job_handle_.store(kNoHandle, std::memory_order_relaxed);
        (void)Self().CloseStream(handle);  // the handle alone: nothing of the job
        return error;
      }
    }
    const int error = Self().CloseStream(handle);
    if (end.process == 0) return error;
    const CommandEnd command = Self().WaitForCommand(end.process, milliseconds);
    if (error != 0) return error;
    if (command.wait_error != 0) return command.wait_error;
    return command.succeeded || command.left_running ? 0 : -1;
  }

  int CloseAtFault(Handle handle) override { return Self().CloseStream(handle); }

 private:
  Platform& Self() { return static_cast<Platform&>(*this); }

  // What the close of a printer handle must do, by the handle.
  struct PrinterEnd {
    std::intptr_t process = 0;
    bool job = false;
  };

  OpenOutcome Track(const OpenedPrinter& printer) {
    if (printer.process != 0 || printer.job) {
      std::lock_guard lock(printers_mutex_);
      printers_[printer.opened.handle] = {printer.process, printer.job};
    }
    if constexpr (Platform::kDrawsPrintJobs) {
      if (printer.job) job_handle_.store(printer.opened.handle, std::memory_order_relaxed);
    }
    return printer.opened;
  }

  // Whether the handle stands for the job of a printer the program draws.
  bool IsJob(Handle handle) const {
    if constexpr (Platform::kDrawsPrintJobs) {
      return handle == job_handle_.load(std::memory_order_relaxed);
    } else {
      return false;
    }
  }

  // A job's bytes drawn on its sheets; the console's rendered as asked.
  // Kept out of line: Write is on the path of every record, and must stay
  // small enough to be inlined where the record is written.
  [[gnu::noinline, gnu::cold]] int WriteRendered(Handle handle, std::string_view text) {
    if constexpr (Platform::kDrawsPrintJobs) {
      if (IsJob(handle)) return Self().WriteToJob(text.data(), text.size());
    }
    if (handle == erase_handle_) text = HomeEveryErase(text, &homed_);
    if (handle == unicode_handle_) return Self().WriteAsUnicode(handle, text);
    return Self().WriteAll(handle, text.data(), text.size());
  }

  Handle unicode_handle_ = kNoHandle;
  Handle erase_handle_ = kNoHandle;
  std::string homed_;  // reused: no allocation per record once grown
  // The printers whose close does more than close the handle: the commands
  // by the write end of their pipe, the job by its handle. The closing at an
  // interruption runs on the control thread.
  std::mutex printers_mutex_;
  std::map<Handle, PrinterEnd> printers_;
  std::atomic<Handle> job_handle_{kNoHandle};
};

}  // namespace platform
