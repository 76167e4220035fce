// The frame's statements: the writes and reads of records on channels.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "records/field_reader.h"
#include "records/free_form_write.h"
#include "records/item.h"
#include "records/laid_out_write.h"
#include "records/record_writer.h"
#include "runtime/frame.h"

namespace runtime {
namespace {

// The report of a failed keyboard read: the end of input is report 24; the
// other failures carry their own numbers.
records::Failure KeyboardReport(records::Failure failure) {
  // The records layer's end of input becomes report 24, so a pause read at the end of the input
  // ends with "end-of-file during read"; a read error keeps its own number (39).
  if (failure.number == records::kEndOfInput) failure.number = kEndOfFileDuringRead;
  return failure;
}

}  // namespace

// Connects the channel on its first use, for writing; a channel connected for reading only ends
// the run with report 47 here, since ReportFailure releases the channel and ends the run without
// returning.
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

// The Release below is reached only when the write succeeds, because ReportFailure has already
// released the channel and ended the run.
void Frame::FreeWrite(int number, std::span<const std::string_view> items) {
  Channel& channel = ForWrite(number);
  records::RecordWriter writer = WriterOf(channel);
  if (records::Failure failure = records::FreeFormWrite(writer, items)) {
    ReportFailure(failure, channel);
  }
  Release(channel);
}

[[gnu::hot]] void Frame::LaidOutWrite(int number, records::Layout layout,
                                      std::span<const records::Item> items) {
  Channel& channel = ForWrite(number);
  records::RecordWriter writer = WriterOf(channel);
  if (records::Failure failure = records::LaidOutWrite(writer, layout, items)) {
    ReportFailure(failure, channel);
  }
  Release(channel);
}

void Frame::WriteLines(int number, std::string_view lines) {
  Channel& channel = ForWrite(number);
  records::RecordWriter writer = WriterOf(channel);
  if (records::Failure failure = records::LinesWrite(writer, lines)) {
    ReportFailure(failure, channel);
  }
  Release(channel);
}

// Failures come back to the caller as statuses, without a report. The channel is released before
// GiveWayToInterruption, and an input conversion error (letters for a number) skips that call,
// while every other failure makes it.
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

// The line is taken and thrown away; any failure ends the run with the keyboard's report.
void Frame::PauseRead() {
  Channel& channel = ForRead();
  std::string_view line;
  if (records::Failure failure = channel.input.TakeLine(os_, channel.handle, channel.is_terminal,
                                                        channel.link->line, &line)) {
    ReportFailure(KeyboardReport(failure), channel);
  }
  Release(channel);
}

// Finds the keyboard channel without connecting it, since the AnswerRead whose failure is passed
// here connected it.
void Frame::FailKeyboardRead(records::Failure failure) {
  Channel& channel = FindChannel(kKeyboardChannel);
  ReportFailure(KeyboardReport(failure), channel);
}

// Asking connects channel 5 if it is not yet connected, so a QUAV5 file is opened by this call.
bool Frame::KeyboardIsTerminal() {
  Channel& channel = ForRead();
  bool terminal = channel.is_terminal;
  Release(channel);
  return terminal;
}

}  // namespace runtime
