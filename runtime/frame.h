// The run-time frame: the statements on channels (writes, reads, open,
// close), the run-time reports, the stop, the closing of every channel at the
// end and the console interruption. The main thread makes every statement;
// only ConsoleInterrupt runs on the interrupt thread.
//
// One job a file: frame.cc connects and closes channels,
// frame_statements.cc writes and reads records, frame_reports.cc writes the
// reports and ends the run, frame_interruption.cc hands the run over to the
// interruption.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/os.h"
#include "records/failure.h"
#include "records/item.h"
#include "records/layout.h"
#include "records/record_writer.h"
#include "runtime/channel_table.h"
#include "runtime/file_users.h"
#include "runtime/reports.h"
#include "runtime/run_settings.h"

namespace runtime {

// Ends the process with a status; never returns (tests substitute one that
// throws).
using ExitFunction = void (*)(std::uint32_t status);

// What a run uses, and how a console control event ends it. The dialogue
// uses everything and ends an interruption with its own statuses (0 for
// control-C, 1 control-Break, 2 the window closed); one table from the
// command line uses only the streams it writes and ends an interruption as
// a failure that a script can tell from a finished table
// (platform::InterruptedStatus).
struct RunPlan {
  // The files held to the rule of one writer (CheckFilesInUse), beside the
  // standard error stream and the report file, which every run may use.
  bool standard_input = true;
  bool standard_output = true;
  bool keyboard_and_screen_settings = true;  // QUAV5 and QUAV6
  bool printer = true;                       // QUA_PRINTER
  bool interruption_is_failure = false;
};

class Frame {
 public:
  Frame(platform::Os& os, ExitFunction exit, RunSettings settings, RunPlan plan = {});
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  // --- Statements. A failure ends the run with its report. ---

  // One record from character items, on a channel with list carriage control.
  void FreeWrite(int channel, std::span<const std::string_view> items);
  void LaidOutWrite(int channel, records::Layout layout, std::span<const records::Item> items);
  // Whole lines that end with their own line ends, as they are, in one
  // write, on a channel with list carriage control (which adds none here).
  void WriteLines(int channel, std::string_view lines);
  // Answer reads on the keyboard (channel 5): no failure, or the failure as a
  // status (-1, 22, 38, 39, 64) with the OS error behind it; never a report.
  records::Failure AnswerRead(records::Layout layout, std::int32_t* target);
  records::Failure AnswerRead(records::Layout layout, float* target);
  // Reads one keyboard line and ignores it; a failure ends the run.
  void PauseRead();
  // Ends the run with the report for a failed keyboard read (24 for the end
  // of input), after the OS's text for its error where it has one.
  [[noreturn]] void FailKeyboardRead(records::Failure failure);
  // Whether the keyboard (channel 5) is a terminal; connects it if needed.
  bool KeyboardIsTerminal();

  // Opens the report channel (ASA carriage control unless `carriage` says
  // otherwise, blanks null, status unknown) on a device name: "CON", "PRN",
  // ... Returns only on success. A print spooler takes `job_title` as the
  // title of the table's job.
  void OpenChannel(int channel, std::string_view name, std::string_view job_title = {},
                   records::CarriageControl carriage = records::CarriageControl::kAsa);
  void CloseChannel(int channel);

  // --- Ends of the run. ---

  // The end chosen by the user: closes every channel, status 0.
  [[noreturn]] void StopProgram();
  // Closes every channel still open, in ascending order, skipping busy ones.
  // A failure makes the plain report 28 and ends the run at once.
  void ExitClosing();
  // Control-C, control-Break, window closed: report 200, closing, status
  // 0, 1, 2 (or the platform's status of an interrupted run, where the plan
  // says that an interruption is a failure). Runs on the interrupt thread.
  // The main thread finishes the statement it is writing and starts no other
  // (a read that waits for the keyboard is not waited for, nor a write for
  // longer than about a second), so that the report and the closing come
  // after whole records only.
  [[noreturn]] void ConsoleInterrupt(platform::ControlEvent event);
  // A report that belongs to no channel (201, 200): the report line, then for
  // a severe one the closing and the end of the run.
  void PlainReport(int number, std::string_view word = {});
  // A processor exception (157, 165, 168), from signal context: the report
  // line and the closing with the OS calls that are safe there (a printer
  // command is not waited for), then the end of the run.
  [[noreturn]] void ProcessorExceptionReport(int number);

  // Before anything of the run is written: the files that the standard
  // streams and the settings reach, those that the plan uses, held to the
  // rule of one writer per file (runtime/file_users.h). A pair that breaks it
  // ends the run with report 30 for the later user, and the system's text
  // for a file in use.
  void CheckFilesInUse();

  platform::Os& os() { return os_; }
  const RunSettings& settings() const { return settings_; }

 private:
  // How long each write of the end of the run (a report line, an owed line
  // feed) and the wait for a printer command may take: a stream stuck on a
  // pipe that nobody reads must not hold the end of the run back. A write
  // that the stream has not taken by then has failed; a command still
  // running is left to finish with the end of its input.
  static constexpr int kEndingWriteMilliseconds = 1000;

  // Claims the channel for one statement, making its record when absent.
  Channel& FindChannel(int number);
  static void Release(Channel& channel) { channel.busy.store(false, std::memory_order_release); }
  Channel& ForWrite(int number);
  Channel& ForRead();
  // The writer of a claimed channel's records, over its buffer and line.
  records::RecordWriter WriterOf(Channel& channel) {
    return {os_, channel.handle, channel.carriage, channel.link->line, channel.buffer};
  }
  template <typename Target>
  records::Failure AnswerReadInto(records::Layout layout, Target* target);
  void ConnectDefault(Channel& channel, bool first_use_is_read);
  // Declares the standard streams' files and the files that the settings
  // name, in the order of their first use.
  void KnowTheFilesInUse();
  // Takes the stream's properties from the OS.
  void Describe(Channel& channel);
  // A failed open: the channel record is discarded and the report (with the
  // OS's text for its error) ends the run.
  [[noreturn]] void FailOpen(Channel& channel, const std::string& name, records::Failure failure);
  // Joins the channel's device link and marks it connected.
  void Join(Channel& channel);
  // Connects `channel` to `name` (devices or files); a failed open comes back
  // as its report number with the OS error.
  records::Failure Connect(Channel& channel, const std::string& name, bool for_read, bool create,
                           std::string_view job_title = {});
  bool IsStandardHandle(platform::Handle handle) const;
  platform::Handle Standard(platform::StandardStream stream) const {
    return standard_handles_[static_cast<std::size_t>(stream)];
  }
  // Closing steps shared by CloseChannel and ExitClosing: settles the line,
  // leaves the link, closes the handle, gives back read-ahead. A failed step
  // comes back as report 28 with its OS error. At the end of the run a line
  // feed that the stream does not take within about a second has failed, and
  // a printer command is waited for about a second; at a processor
  // exception, only the calls safe there are made.
  enum class Closing { kNormal, kAtTheEnd, kAtFault };
  records::Failure CloseSteps(Channel& channel, Closing closing);
  void CloseEveryChannel(Closing closing);
  void Discard(Channel& channel);

  // Once the interruption has begun: the channel claimed for a statement is
  // given back and the main thread waits for the end of the process.
  // (Cold and out of line: FindChannel is on the path of every record.)
  [[noreturn, gnu::noinline, gnu::cold]] void StandAside(Channel& channel);
  // The main thread, with nothing more to do, waits for the end of the
  // process that another thread is bringing about; the interrupt thread
  // then no longer waits for a record of it.
  [[noreturn, gnu::noinline, gnu::cold]] void WaitForTheEnd();
  // Whether the main thread may still be writing a record (it has not stood
  // aside, and it does not wait for a keyboard line).
  bool MainThreadMayBeWriting();

  // The failure of a statement on `channel`: the OS's text for its error
  // where it has one, the report, the closing and the end of the run.
  [[noreturn]] void ReportFailure(records::Failure failure, Channel& channel);
  // "quavex: " and the OS's description of `os_error`.
  void WriteSystemErrorLine(int os_error);
  // A failure that a console control event caused (the terminal hung up, a
  // read woken by the interrupt) is not the run's end: the event is, on the
  // interrupt thread. Waits for it when one has arrived.
  void GiveWayToInterruption();
  void SettleScreenBeforeReport(int failure_error);
  void WriteReportLine(std::string_view line);
  [[noreturn]] void End(std::uint32_t status);

  platform::Os& os_;
  ExitFunction exit_;
  const RunSettings settings_;
  const RunPlan plan_;
  ChannelTable table_;
  FileUsers file_users_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> channels_used_{false};
  // Set by the interrupt thread when the interruption begins; the main thread
  // looks at it once per statement.
  std::atomic<bool> interrupting_{false};
  std::atomic<bool> main_stood_aside_{false};
  // The standard input, output and error handles, kNoHandle for a stream
  // that the process started without.
  std::array<platform::Handle, 3> standard_handles_;
  // Where reports go: the standard error stream, or the report file of the
  // settings (opened at the first report).
  bool report_target_chosen_ = false;
  platform::Handle report_handle_ = platform::kNoHandle;
  // What the OS said of the standard streams.
  struct StreamDescription {
    bool known = false;
    platform::StreamType type = platform::StreamType::kUnknown;
    bool is_terminal = false;
  };
  std::array<StreamDescription, 3> standard_streams_;
};

// The report number of a failed open, by what its OS error means.
int OpenErrorReport(platform::OpenError error);

// Hot, as the other functions on the path of every table record (see the
// record path in docs/performance.md).
[[gnu::hot, gnu::always_inline]] inline Channel& Frame::FindChannel(int number) {
  Channel& channel = table_.slot(number);
  // A channel that the closing at the end of the run has claimed is never
  // used again: the process is about to end.
  if (channel.busy.exchange(true)) [[unlikely]]
    WaitForTheEnd();
  // Looked at after the claim: the interrupt thread marks the interruption
  // before it looks at the claims, so one of the two sees the other.
  if (interrupting_.load()) [[unlikely]]
    StandAside(channel);
  if (!channel.present.load()) {
    channel.number = number;
    channel.connected = false;
    channel.present.store(true);
  }
  return channel;
}

}  // namespace runtime
