#include "runtime/frame.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "records/field_reader.h"
#include "records/record_writer.h"
#include "runtime/device_names.h"

namespace runtime {
namespace {

constexpr std::size_t kMaxNameLength = 256;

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

Frame::Frame(platform::Os& os, ExitFunction exit, RunSettings settings, RunPlan plan)
    : os_(os), exit_(exit), settings_(std::move(settings)), plan_(plan) {
  using platform::StandardStream;
  for (StandardStream stream :
       {StandardStream::kInput, StandardStream::kOutput, StandardStream::kError}) {
    standard_handles_[static_cast<std::size_t>(stream)] = os_.StandardHandle(stream);
  }
}

void Frame::KnowTheFilesInUse() {
  using platform::StandardStream;
  using Kind = FileUsers::User::Kind;
  std::optional<platform::FileId> standard_error_file;
  for (StandardStream stream :
       {StandardStream::kInput, StandardStream::kOutput, StandardStream::kError}) {
    const platform::Handle handle = Standard(stream);
    if (handle == platform::kNoHandle) continue;
    if ((stream == StandardStream::kInput && !plan_.standard_input) ||
        (stream == StandardStream::kOutput && !plan_.standard_output)) {
      continue;
    }
    if (std::optional<platform::StreamFile> file = os_.FileOf(handle)) {
      if (stream == StandardStream::kError) standard_error_file = file->id;
      file_users_.Declare({Kind::kStandard, static_cast<int>(stream), {}}, {file->id, {}},
                          FileUsers::UseOf(stream == StandardStream::kInput, file->appends));
    }
  }
  // A named file: the file there now, or the place where it would be made
  // while there is none. A device is no file. A writer that would start it
  // afresh appends to a FIFO all the same.
  auto declare = [this](Kind kind, int number, std::string name, platform::NamedFile there,
                        FileUsers::Use use) {
    FileUsers::File file;
    switch (there.kind) {
      case platform::NamedFile::Kind::kNoFile: return;
      case platform::NamedFile::Kind::kMissing: file.place = std::move(there.place); break;
      case platform::NamedFile::Kind::kFile:
        file.id = there.file.id;
        if (there.file.appends && use == FileUsers::Use::kWrites) use = FileUsers::Use::kAppends;
        break;
    }
    file_users_.Declare({kind, number, std::move(name)}, std::move(file), use);
  };
  // A channel's setting that is a device name connects to the device; the
  // printer's path and the report file's are opened by name whatever they
  // say (on POSIX "Con" is a file in the current folder).
  if (plan_.keyboard_and_screen_settings) {
    const std::optional<std::string>& screen = settings_.screen_name;
    if (screen && DeviceOf(*screen) == Device::kNone) {
      declare(Kind::kChannel, kScreenChannel, *screen, os_.FileAt(*screen),
              FileUsers::Use::kWrites);
    }
    const std::optional<std::string>& keyboard = settings_.keyboard_name;
    if (keyboard && DeviceOf(*keyboard) == Device::kNone) {
      declare(Kind::kChannel, kKeyboardChannel, *keyboard, os_.FileAt(*keyboard),
              FileUsers::Use::kReads);
    }
  }
  const platform::PrinterSetting& printer = settings_.printer;
  if (plan_.printer && printer.kind == platform::PrinterSetting::Kind::kPath &&
      !printer.text.empty()) {
    declare(Kind::kChannel, kPrinterChannel, std::string(NameOf(Device::kPrinter)),
            os_.FileAt(printer.text), FileUsers::Use::kAppends);
  }
  if (!settings_.report_path.empty()) {
    platform::NamedFile there = os_.FileAt(settings_.report_path);
    if (there.kind == platform::NamedFile::Kind::kFile && there.file.id == standard_error_file) {
      // Standard error's own file: the reports are written through standard
      // error, its one writer.
      report_target_chosen_ = true;
      report_handle_ = Standard(StandardStream::kError);
    } else {
      declare(Kind::kReportFile, kConsoleChannel, settings_.report_path, std::move(there),
              FileUsers::Use::kAppends);
    }
  }
}

void Frame::CheckFilesInUse() {
  KnowTheFilesInUse();
  const FileUsers::User* refused = file_users_.FirstRefused();
  if (refused == nullptr) return;
  // Reports go to the standard error stream when the report file is in a
  // pair the rule refuses: it is no place to write them.
  if (file_users_.InRefusedPair(FileUsers::User::Kind::kReportFile)) {
    report_target_chosen_ = true;
    report_handle_ = Standard(platform::StandardStream::kError);
  }
  Channel& channel = FindChannel(refused->number);
  FailOpen(channel, refused->name, {kOpenFailure, platform::ErrorNumbers().in_use});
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
      if (printer) return os_.OpenPrinter(settings_.printer, read_only, job_title);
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
    const FileUsers::Use use =
        FileUsers::UseOf(for_read || channel.read_only, file && file->appends);
    if (file) {
      if (!file_users_.Open(channel.number, file->id, use)) {
        (void)os_.Close(outcome.handle, platform::kNoTimeLimit);
        return {kOpenFailure, platform::ErrorNumbers().in_use};
      }
    }
    // A file opened for the screen starts empty (the status unknown), once
    // it is known to be no other channel's.
    if (device == Device::kNone && create && use == FileUsers::Use::kWrites) {
      if (int error = os_.Empty(outcome.handle)) {
        (void)os_.Close(outcome.handle, platform::kNoTimeLimit);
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
  if (const std::optional<std::string>& name = settings_.DefaultName(channel.number)) {
    if (records::Failure failure = Connect(channel, *name, first_use_is_read, !first_use_is_read)) {
      FailOpen(channel, *name, failure);
    }
  } else {
    using platform::StandardStream;
    channel.name =
        NameOf(channel.number == kKeyboardChannel ? Device::kConsoleIn : Device::kConsoleOut);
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

void Frame::OpenChannel(int number, std::string_view requested, std::string_view job_title,
                        records::CarriageControl carriage) {
  Channel& channel = FindChannel(number);
  if (channel.connected) {
    Release(channel);
    return;
  }
  std::string name(TrimBlanks(requested.substr(0, kMaxNameLength)));
  if (records::Failure failure = Connect(channel, name, false, true, job_title)) {
    FailOpen(channel, name, failure);
  }
  channel.carriage = carriage;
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
  if (channel.spooled && channel.link != nullptr &&
      channel.link->line.state == records::LineState::AfterPageEject) {
    // The job ends at its last page eject: a page printer would start a
    // blank sheet for the line feed after it.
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
                                                 : os_.Close(channel.handle, limit)) {
      failed(error);
    }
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

}  // namespace runtime
