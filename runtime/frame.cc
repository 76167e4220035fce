#include "runtime/frame.h"

#include <cstdlib>
#include <string>

#include "platform/printer_setting.h"
#include "records/field_reader.h"
#include "records/record_writer.h"

namespace runtime {
namespace {

constexpr std::size_t kMaxNameLength = 256;

std::string_view TrimBlanks(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// The device names, in any letter case; any other name is a file.
enum class Device { kNone, kConsole, kConsoleOut, kConsoleIn, kPrinter };

Device DeviceOf(std::string_view name) {
  if (EqualsIgnoringCase(name, "CON")) return Device::kConsole;
  if (EqualsIgnoringCase(name, "CONOUT$")) return Device::kConsoleOut;
  if (EqualsIgnoringCase(name, "CONIN$")) return Device::kConsoleIn;
  if (EqualsIgnoringCase(name, "PRN")) return Device::kPrinter;
  return Device::kNone;
}

// The report of a failed keyboard read: the end of input is report 24; the
// other failures carry their own numbers.
records::Failure KeyboardReport(records::Failure failure) {
  if (failure.number == records::kEndOfInput) failure.number = kEndOfFileDuringRead;
  return failure;
}

// How long the interrupt thread waits for the record in flight, and how long
// each write of the end of the run (a report line, an owed line feed) may
// take: a stream stuck on a pipe that nobody reads must not hold the end of
// the run back. A write that the stream has not taken by then is lost.
constexpr int kRecordInFlightMilliseconds = 1000;
constexpr int kEndingWriteMilliseconds = 1000;

}  // namespace

int OpenErrorReport(platform::OpenError error) {
  using platform::OpenError;
  switch (error) {
    case OpenError::kNotFound: return kFileNotFound;
    case OpenError::kTooManyFiles: return kOpenFailure;
    case OpenError::kAccessDenied: return kPermissionDenied;
    case OpenError::kNoDevice: return kNoSuchDevice;
    case OpenError::kAlreadyExists: return kCannotOverwrite;
    case OpenError::kBadName: return kFileNameError;
    case OpenError::kOther: return kOpenFailure;
  }
  return kOpenFailure;
}

Frame::Frame(platform::Os& os, ExitFunction exit) : os_(os), exit_(exit) {
  using platform::StandardStream;
  for (StandardStream stream :
       {StandardStream::kInput, StandardStream::kOutput, StandardStream::kError}) {
    standard_handles_[static_cast<std::size_t>(stream)] = os_.StandardHandle(stream);
  }
  // Made now, so that a report from a processor exception needs no
  // allocation to open the file.
  if (std::optional<std::string> file = os_.GetEnv("QUAV0")) {
    report_path_ = os_.FullPath(std::string(TrimBlanks(*file)));
  }
  KnowTheFilesInUse();
}

void Frame::KnowTheFilesInUse() {
  using platform::StandardStream;
  for (StandardStream stream :
       {StandardStream::kInput, StandardStream::kOutput, StandardStream::kError}) {
    const platform::Handle handle = Standard(stream);
    if (handle == platform::kNoHandle) continue;
    if (std::optional<platform::StreamFile> file = os_.FileOf(handle)) {
      FileUsers::Use use = stream == StandardStream::kInput ? FileUsers::Use::kReads
                           : file->appends                  ? FileUsers::Use::kAppends
                                                            : FileUsers::Use::kWrites;
      file_users_.AddStandard(stream, file->id, use);
    }
  }
  auto plan = [this](int channel, const std::string& path, FileUsers::Use use) {
    if (std::optional<platform::FileId> file = os_.FileAt(path)) {
      file_users_.Plan(channel, *file, use);
    }
  };
  if (std::optional<std::string> name = SettingName(kKeyboardChannel)) {
    plan(kKeyboardChannel, *name, FileUsers::Use::kReads);
  }
  if (std::optional<std::string> name = SettingName(kScreenChannel)) {
    plan(kScreenChannel, *name, FileUsers::Use::kWrites);
  }
  platform::PrinterSetting printer = platform::ReadPrinterSetting(os_.GetEnv("QUA_PRINTER"));
  if (printer.kind == platform::PrinterSetting::Kind::kPath) {
    plan(kPrinterChannel, printer.text, FileUsers::Use::kAppends);
  }
}

std::optional<std::string> Frame::SettingName(int channel) {
  const std::string variable = "QUAV" + std::to_string(channel);
  std::optional<std::string> setting = os_.GetEnv(variable.c_str());
  if (!setting) return std::nullopt;
  std::string name(TrimBlanks(*setting));
  // A blank setting names no file: its open fails as "not found".
  if (!name.empty() && DeviceOf(name) == Device::kNone) name = os_.FullPath(name);
  return name;
}

// The handles of the standard streams are never closed; kNoHandle stands for
// a standard stream that the process does not have.
bool Frame::IsStandardHandle(platform::Handle handle) const {
  if (handle == platform::kNoHandle) return true;
  for (platform::Handle standard : standard_handles_) {
    if (handle == standard) return true;
  }
  return false;
}

// --- Channels ---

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

records::Failure Frame::Connect(Channel& channel, const std::string& name, bool for_read,
                                bool create, std::string_view job_title) {
  using platform::StandardStream;
  channel.read_only = false;
  channel.spooled = false;
  const Device device = DeviceOf(name);
  const platform::Handle standard_output = Standard(StandardStream::kOutput);
  if (device == Device::kConsoleOut ||
      (device == Device::kConsole && standard_output != platform::kNoHandle)) {
    channel.handle = standard_output;
  } else if (device == Device::kConsoleIn) {
    channel.handle = Standard(StandardStream::kInput);
  } else {
    // Opened by name: the printer, a file, or the console of a process
    // without a standard output.
    const bool printer = device == Device::kPrinter;
    auto open = [&](bool read_only) {
      if (printer) return os_.OpenPrinter(read_only, job_title);
      if (device == Device::kConsole) return os_.OpenConsole(read_only);
      using platform::OpenMode;
      OpenMode mode = read_only ? (create ? OpenMode::kReadOnlyCreate : OpenMode::kReadOnly)
                      : create  ? OpenMode::kReadWriteCreate
                                : OpenMode::kReadWriteExisting;
      return os_.Open(name, mode);
    };
    platform::OpenOutcome outcome = open(for_read && !printer);
    if (outcome.handle == platform::kNoHandle &&
        platform::ClassifyOpenError(outcome.error) == platform::OpenError::kAccessDenied) {
      // Refused for writing: one more try for reading only.
      outcome = open(true);
      channel.read_only = outcome.handle != platform::kNoHandle;
    }
    if (outcome.handle == platform::kNoHandle) {
      return {OpenErrorReport(platform::ClassifyOpenError(outcome.error)), outcome.error};
    }
    // A writer appends where the stream says so: the printer file, or a FIFO.
    std::optional<platform::StreamFile> file = os_.FileOf(outcome.handle);
    const FileUsers::Use use = for_read || channel.read_only ? FileUsers::Use::kReads
                               : file && file->appends       ? FileUsers::Use::kAppends
                                                             : FileUsers::Use::kWrites;
    if (file) {
      if (!file_users_.Open(channel.number, file->id, use)) {
        (void)os_.Close(outcome.handle);
        return {kOpenFailure, platform::ErrorNumbers().in_use};
      }
    }
    // A file opened for the screen starts empty (the status unknown), once
    // it is known to be no other channel's.
    if (device == Device::kNone && create && use == FileUsers::Use::kWrites) {
      if (int error = os_.Empty(outcome.handle)) {
        file_users_.Close(channel.number);
        (void)os_.Close(outcome.handle);
        return {OpenErrorReport(platform::ClassifyOpenError(error)), error};
      }
    }
    channel.handle = outcome.handle;
    channel.spooled = outcome.spooled;
  }
  channel.name = name;
  Describe(channel);
  return {};
}

void Frame::Describe(Channel& channel) {
  // A standard stream is asked about once: the dialogue connects the console
  // anew for every table, and the stream does not change under the run.
  StreamDescription asked;
  StreamDescription* description = &asked;
  for (std::size_t i = 0; i < standard_handles_.size(); ++i) {
    if (channel.handle == standard_handles_[i]) description = &standard_streams_[i];
  }
  if (!description->known) {
    *description = {true, os_.TypeOf(channel.handle), os_.IsTerminal(channel.handle)};
  }
  channel.stream_type = description->type;
  channel.is_terminal = description->is_terminal;
}

// A channel used before it is opened: connected to the name in QUAV<n> when
// set, else to its standard stream (5: input, 6: output, others: error).
void Frame::ConnectDefault(Channel& channel, bool first_use_is_read) {
  if (std::optional<std::string> name = SettingName(channel.number)) {
    if (records::Failure failure = Connect(channel, *name, first_use_is_read, !first_use_is_read)) {
      FailOpen(channel, *name, failure);
    }
  } else {
    using platform::StandardStream;
    channel.name = channel.number == kKeyboardChannel ? "CONIN$" : "CONOUT$";
    channel.handle = Standard(channel.number == kKeyboardChannel ? StandardStream::kInput
                              : channel.number == kScreenChannel ? StandardStream::kOutput
                                                                 : StandardStream::kError);
    channel.read_only = false;
    Describe(channel);
  }
  channel.carriage = records::CarriageControl::kList;
  Join(channel);
}

void Frame::FailOpen(Channel& channel, const std::string& name, records::Failure failure) {
  channel.name = name;
  Discard(channel);
  ReportFailure(failure, channel);
}

void Frame::Join(Channel& channel) {
  channel.link = table_.Join(LinkKey(channel.name, channel.is_terminal));
  if (channel.link == nullptr) ReportFailure({kInsufficientMemory, 0}, channel);
  channel.connected = true;
  channels_used_.store(true);
}

void Frame::OpenChannel(int number, std::string_view requested, std::string_view job_title) {
  Channel& channel = FindChannel(number);
  if (channel.connected) {
    Release(channel);
    return;
  }
  std::string name(TrimBlanks(requested.substr(0, kMaxNameLength)));
  if (records::Failure failure = Connect(channel, name, false, true, job_title)) {
    FailOpen(channel, name, failure);
  }
  channel.carriage = records::CarriageControl::kAsa;
  Join(channel);
  Release(channel);
}

records::Failure Frame::CloseSteps(Channel& channel, Closing closing) {
  // Every step is taken; the first failure is the one reported.
  records::Failure failure;
  auto failed = [&failure](int os_error) {
    if (!failure) failure = {kCloseError, os_error > 0 ? os_error : 0};
  };
  // At the end of the run, the owed line feed may wait about a second.
  const int limit = closing == Closing::kNormal ? platform::kNoTimeLimit : kEndingWriteMilliseconds;
  if (channel.spooled && channel.link != nullptr) {
    // The job ends at its last record: a page printer would start a blank
    // sheet for the line feed after the table's last page eject.
    channel.link->line.state = records::LineState::Fresh;
  } else if (channel.carriage == records::CarriageControl::kAsa && channel.link != nullptr) {
    if (records::Failure settle =
            records::SettleOwedLine(os_, channel.link->line, channel.handle, limit)) {
      failed(settle.os_error);
    }
  }
  ChannelTable::Leave(channel.link);
  channel.link = nullptr;
  if (!IsStandardHandle(channel.handle)) {
    // -1: a printer command that ended badly, with no OS error to show.
    if (int error = closing == Closing::kAtFault ? os_.CloseAtFault(channel.handle)
                                                 : os_.Close(channel.handle)) {
      failed(error);
    }
    file_users_.Close(channel.number);
  } else if (channel.handle == Standard(platform::StandardStream::kInput) &&
             channel.input.read_ahead() > 0 &&
             channel.stream_type == platform::StreamType::kDiskFile) {
    // Give the bytes read ahead back to a later reader of the file. A pipe or
    // a terminal cannot take them back; they are simply not used.
    if (int error = os_.SeekBack(channel.handle, channel.input.read_ahead())) failed(error);
  }
  channel.handle = platform::kNoHandle;
  channel.connected = false;
  return failure;
}

void Frame::Discard(Channel& channel) {
  channel.connected = false;
  channel.present.store(false);
}

void Frame::CloseChannel(int number) {
  Channel& channel = FindChannel(number);
  if (records::Failure failure =
          channel.connected ? CloseSteps(channel, Closing::kNormal) : records::Failure{}) {
    // The channel's name is gone with the close: the report shows "Unknown".
    channel.name = std::string(kUnknownFile);
    Discard(channel);
    ReportFailure(failure, channel);
  }
  channel.name.clear();
  Discard(channel);
  Release(channel);
}

void Frame::ExitClosing() { CloseEveryChannel(Closing::kAtTheEnd); }

void Frame::CloseEveryChannel(Closing closing) {
  if (!channels_used_.exchange(false)) return;
  for (int number = 0; number < ChannelTable::kMaxChannels; ++number) {
    Channel& channel = table_.slot(number);
    if (!channel.present.load()) continue;
    if (channel.busy.exchange(true)) continue;  // in a statement on the main thread
    if (channel.connected && CloseSteps(channel, closing)) {
      ReportLine line = FormatReportLine(kCloseError, number, kUnknownFile);
      WriteReportLine(line.view());
      End(CodeOf(kCloseError).value());
    }
    Discard(channel);
    // Left claimed: the run is ending, no statement may use it again.
  }
}

// --- Statements ---

[[gnu::hot]] Channel& Frame::ForWrite(int number) {
  Channel& channel = FindChannel(number);
  if (!channel.connected) ConnectDefault(channel, false);
  if (channel.read_only) ReportFailure({kWriteToReadOnly, 0}, channel);
  return channel;
}

Channel& Frame::ForRead() {
  Channel& channel = FindChannel(kKeyboardChannel);
  if (!channel.connected) ConnectDefault(channel, true);
  return channel;
}

void Frame::FreeWrite(int number, std::span<const std::string_view> items) {
  Channel& channel = ForWrite(number);
  records::RecordWriter writer(os_, channel.handle, channel.carriage, channel.link->line,
                               channel.buffer);
  if (records::Failure failure = writer.FreeFormWrite(items)) ReportFailure(failure, channel);
  Release(channel);
}

[[gnu::hot]] void Frame::LaidOutWrite(int number, records::Layout layout,
                                      std::span<const records::Item> items) {
  Channel& channel = ForWrite(number);
  records::RecordWriter writer(os_, channel.handle, channel.carriage, channel.link->line,
                               channel.buffer);
  if (records::Failure failure = records::LaidOutWrite(writer, layout, items)) {
    ReportFailure(failure, channel);
  }
  Release(channel);
}

template <typename Target>
records::Failure Frame::AnswerReadInto(records::Layout layout, Target* target) {
  Channel& channel = ForRead();
  records::Failure failure = records::AnswerRead(
      channel.input, os_, channel.handle, channel.is_terminal, channel.link->line, layout, target);
  Release(channel);
  if (failure && failure.number != records::kInputConversionError) GiveWayToInterruption();
  return failure;
}

records::Failure Frame::AnswerRead(records::Layout layout, std::int32_t* target) {
  return AnswerReadInto(layout, target);
}

records::Failure Frame::AnswerRead(records::Layout layout, float* target) {
  return AnswerReadInto(layout, target);
}

void Frame::PauseRead() {
  Channel& channel = ForRead();
  std::string_view line;
  if (records::Failure failure = channel.input.TakeLine(os_, channel.handle, channel.is_terminal,
                                                        channel.link->line, &line)) {
    ReportFailure(KeyboardReport(failure), channel);
  }
  Release(channel);
}

void Frame::FailKeyboardRead(records::Failure failure) {
  Channel& channel = FindChannel(kKeyboardChannel);
  ReportFailure(KeyboardReport(failure), channel);
}

bool Frame::KeyboardIsTerminal() {
  Channel& channel = ForRead();
  bool terminal = channel.is_terminal;
  Release(channel);
  return terminal;
}

// --- Reports and the end of the run ---

// Safe in signal context: no allocation, only an open at the first report.
void Frame::WriteReportLine(std::string_view line) {
  if (!report_target_chosen_) {
    report_target_chosen_ = true;
    report_handle_ = Standard(platform::StandardStream::kError);
    if (!report_path_.empty()) {
      platform::OpenOutcome outcome = os_.OpenReportFile(report_path_.c_str());
      if (outcome.handle != platform::kNoHandle) report_handle_ = outcome.handle;
    }
  }
  // Without a standard error stream the report is lost, quietly; a failure
  // to write a report is not reported either.
  if (report_handle_ == platform::kNoHandle) return;
  (void)os_.WriteWithin(report_handle_, line.data(), line.size(), kEndingWriteMilliseconds);
}

// An owed line on the screen gets its LF first, so that the report starts on
// a new line where the screen and the error stream share the terminal.
void Frame::SettleScreenBeforeReport() {
  const platform::Handle standard_output = Standard(platform::StandardStream::kOutput);
  if (standard_output == platform::kNoHandle) return;
  for (int number : {kScreenChannel, kConsoleChannel}) {
    Channel& channel = table_.slot(number);
    if (!channel.present.load() || !channel.connected || channel.link == nullptr) continue;
    if (channel.handle != standard_output || !records::Owed(channel.link->line.state)) continue;
    if (records::Failure failure = records::SettleOwedLine(os_, channel.link->line, channel.handle,
                                                           kEndingWriteMilliseconds)) {
      WriteSystemErrorLine(failure.os_error);
      // Settled all the same: the LF is not tried again when the channel closes.
      channel.link->line.state = records::LineState::Fresh;
    }
    return;
  }
}

void Frame::GiveWayToInterruption() {
  for (int look = 0; look < 2; ++look) {
    if (interrupting_.load() || os_.ControlEventArrived()) WaitForTheEnd();
    os_.Yield();  // an event taken but not yet marked gets its moment
  }
}

void Frame::StandAside(Channel& channel) {
  Release(channel);
  WaitForTheEnd();
}

void Frame::WaitForTheEnd() {
  main_stood_aside_.store(true);
  for (;;) os_.WaitForProcessEnd();
}

bool Frame::MainThreadMayBeWriting() {
  return !main_stood_aside_.load() && !table_.slot(kKeyboardChannel).busy.load();
}

void Frame::WriteSystemErrorLine(int os_error) {
  std::optional<std::string> text = os_.ErrorText(os_error);
  std::optional<std::string_view> description;
  if (text) description = *text;
  WriteReportLine(FormatSystemErrorLine(description, os_error).view());
}

void Frame::ReportFailure(records::Failure failure, Channel& channel) {
  GiveWayToInterruption();
  SettleScreenBeforeReport();
  if (failure.os_error != 0) WriteSystemErrorLine(failure.os_error);
  Release(channel);
  ReportLine line = FormatReportLine(failure.number, channel.number, channel.name);
  WriteReportLine(line.view());
  ExitClosing();
  End(CodeOf(failure.number).value());
}

void Frame::PlainReport(int number, std::string_view word) {
  ReportLine line = FormatReportLine(number, 0, word);
  WriteReportLine(line.view());
  if (!CodeOf(number).severe()) return;
  ExitClosing();
  End(CodeOf(number).value());
}

void Frame::StopProgram() {
  if (stopping_.exchange(true)) End(0);
  ExitClosing();
  End(0);
}

void Frame::ProcessorExceptionReport(int number) {
  ReportLine line = FormatReportLine(number, 0, {});
  WriteReportLine(line.view());
  CloseEveryChannel(Closing::kAtFault);
  End(CodeOf(number).value());
}

void Frame::ConsoleInterrupt(platform::ControlEvent event) {
  interrupting_.store(true);
  const std::int64_t deadline = os_.Milliseconds() + kRecordInFlightMilliseconds;
  while (MainThreadMayBeWriting() && os_.Milliseconds() < deadline) os_.Sleep(1);
  std::string_view word = kControlC;
  std::uint32_t status = 0;
  switch (event) {
    case platform::ControlEvent::kInterrupt: break;
    case platform::ControlEvent::kBreak: word = kControlBreak, status = 1; break;
    case platform::ControlEvent::kClose: word = kWindowClose, status = 2; break;
  }
  PlainReport(kProgramAborting, word);
  ExitClosing();
  End(status);
}

void Frame::End(std::uint32_t status) {
  exit_(status);
  std::abort();  // an exit function that returned
}

}  // namespace runtime
