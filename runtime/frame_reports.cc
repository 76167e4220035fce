// The frame's reports and the ends of the run: the report line and where it
// goes, the screen's owed line before it, the closing and the exit status.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "records/record_writer.h"
#include "runtime/frame.h"

namespace runtime {

// Safe in signal context: no allocation, only an open at the first report.
void Frame::WriteReportLine(std::string_view line) {
  if (!report_target_chosen_) {
    report_target_chosen_ = true;
    report_handle_ = Standard(platform::StandardStream::kError);
    if (!settings_.report_path.empty()) {
      platform::OpenOutcome outcome = os_.OpenReportFile(settings_.report_path.c_str());
      if (outcome.handle != platform::kNoHandle) report_handle_ = outcome.handle;
    }
  }
  // Without a standard error stream the report is lost, quietly; a failure
  // to write a report is not reported either.
  if (report_handle_ == platform::kNoHandle) return;
  (void)os_.WriteWithin(report_handle_, line.data(), line.size(), kEndingWriteMilliseconds);
}

// An owed line on the screen gets its LF first, so that the report starts on
// a new line where the screen and the error stream share the terminal. An LF
// that fails has the system's line for its error, unless that is the
// failure's own (a full disk under the table refuses the LF too), which the
// report brings anyway: the same line is not shown twice.
void Frame::SettleScreenBeforeReport(int failure_error) {
  const platform::Handle standard_output = Standard(platform::StandardStream::kOutput);
  if (standard_output == platform::kNoHandle) return;
  for (int number : {kScreenChannel, kConsoleChannel}) {
    Channel& channel = table_.slot(number);
    if (!channel.present.load() || !channel.connected || channel.link == nullptr) continue;
    if (channel.handle != standard_output || !records::Owed(channel.link->line.state)) continue;
    if (records::Failure failure = records::SettleOwedLine(os_, channel.link->line, channel.handle,
                                                           kEndingWriteMilliseconds)) {
      if (failure.os_error != failure_error) WriteSystemErrorLine(failure.os_error);
      // Settled all the same: the LF is not tried again when the channel closes.
      channel.link->line.state = records::LineState::Fresh;
    }
    return;
  }
}

void Frame::WriteSystemErrorLine(int os_error) {
  std::optional<std::string> text = os_.ErrorText(os_error);
  std::optional<std::string_view> description;
  if (text) description = *text;
  WriteReportLine(FormatSystemErrorLine(description, os_error).view());
}

void Frame::ReportFailure(records::Failure failure, Channel& channel) {
  GiveWayToInterruption();
  SettleScreenBeforeReport(failure.os_error);
  if (failure.os_error != 0) WriteSystemErrorLine(failure.os_error);
  Release(channel);
  ReportLine line = FormatReportLine(failure.number, channel.number, channel.name, settings_.names);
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

void Frame::End(std::uint32_t status) {
  exit_(status);
  std::abort();  // an exit function that returned
}

}  // namespace runtime
