// The run-time frame: the statements on channels (writes, reads, open,
// close), the run-time reports, the stop, the closing of every channel at the
// end and the console interruption. The main thread makes every statement;
// only ConsoleInterrupt runs on the interrupt thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os.h"
#include "records/laid_out_write.h"
#include "records/layout.h"
#include "runtime/channel_table.h"
#include "runtime/reports.h"

namespace runtime {

// Ends the process with a status; never returns (tests substitute one that
// throws).
using ExitFunction = void (*)(std::uint32_t status);

class Frame {
 public:
  Frame(platform::Os& os, ExitFunction exit);
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // --- Statements. A failure ends the run with its report. ---

  // One record from character items, on a channel with list carriage control.
  void FreeWrite(int channel, std::span<const std::string_view> items);
  void LaidOutWrite(int channel, records::Layout layout, std::span<const records::Item> items);
  // Answer reads on the keyboard (channel 5): 0, or the failure as a status
  // (-1, 22, 38, 39, 64); never a report.
  int AnswerRead(records::Layout layout, std::int32_t* target);
  int AnswerRead(records::Layout layout, float* target);
  // Reads one keyboard line and ignores it; a failure ends the run.
  void PauseRead();
  // Ends the run with the report for a failed keyboard read (24 for the end
  // of input).
  [[noreturn]] void FailKeyboardRead(int status);
  // Whether the keyboard (channel 5) is a terminal; connects it if needed.
  bool KeyboardIsTerminal();

  // Opens the report channel (ASA carriage control, blanks null, status
  // unknown) on a device name: "CON", "PRN", ... Returns only on success.
  void OpenChannel(int channel, std::string_view name);
  void CloseChannel(int channel);

  // --- Ends of the run. ---

  // The end chosen by the user: closes every channel, status 0.
  [[noreturn]] void StopProgram();
  // Closes every channel still open, in ascending order, skipping busy ones.
  // A failure makes the plain report 28 and ends the run at once.
  void ExitClosing();
  // Control-C, control-Break, window closed: report 200, closing, status
  // 0, 1, 2. Runs on the interrupt thread.
  [[noreturn]] void ConsoleInterrupt(platform::ControlEvent event);
  // A report that belongs to no channel (201, the processor exceptions): the
  // report line, then for a severe one the closing and the end of the run.
  void PlainReport(int number, std::string_view word = {});

  platform::Os& os() { return os_; }

 private:
  // Claims the channel for one statement, making its record when absent.
  Channel& FindChannel(int number);
  static void Release(Channel& channel) { channel.busy.store(false, std::memory_order_release); }
  Channel& ForWrite(int number);
  Channel& ForRead();
  template <typename Target>
  int AnswerReadInto(records::Layout layout, Target* target);
  void ConnectDefault(Channel& channel, bool first_use_is_read);
  // Takes the stream's properties from the OS.
  void Describe(Channel& channel);
  // A failed open: the channel record is discarded and the report (with the
  // OS's text for `error`) ends the run.
  [[noreturn]] void FailOpen(Channel& channel, const std::string& name, int error);
  // Joins the channel's device link and marks it connected.
  void Join(Channel& channel);
  // Connects `channel` to `name` (devices or files); returns the OS error of a
  // failed open, or 0.
  int Connect(Channel& channel, const std::string& name, bool for_read, bool create);
  // Closing steps shared by CloseChannel and ExitClosing: settles the line,
  // leaves the link, closes the handle, gives back read-ahead. Returns false
  // when a step failed (the OS error is left in the channel).
  bool CloseSteps(Channel& channel);
  void Discard(Channel& channel);

  [[noreturn]] void ReportFailure(int number, Channel& channel);
  // A failure that a console control event caused (the terminal hung up, a
  // read woken by the interrupt) is not the run's end: the event is, on the
  // interrupt thread. Waits for it when one has arrived.
  void GiveWayToInterruption();
  void SettleScreenBeforeReport();
  void WriteReportLine(std::string_view line);
  [[noreturn]] void End(std::uint32_t status);

  platform::Os& os_;
  ExitFunction exit_;
  ChannelTable table_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> channels_used_{false};
  std::atomic<bool> interrupting_{false};
  // Where reports go: the standard error stream, or the file named by QUAV0
  // once the first report is made.
  platform::Handle report_handle_ = platform::kNoHandle;
  // What the OS said of the standard streams (handles 0, 1, 2).
  struct StreamDescription {
    bool known = false;
    platform::StreamType type = platform::StreamType::kUnknown;
    bool is_terminal = false;
  };
  std::array<StreamDescription, 3> standard_streams_;
};

// The report number of a failed open's OS error.
int OpenErrorReport(int os_error);

}  // namespace runtime
