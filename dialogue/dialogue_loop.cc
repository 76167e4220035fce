#include "dialogue/dialogue_loop.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "dialogue/channel_sink.h"
#include "dialogue/dialogue_texts.h"
#include "dialogue/table_request.h"
#include "records/field_reader.h"
#include "runtime/device_names.h"
#include "runtime/run_frame.h"
#include "table/pitch.h"
#include "table/table_generator.h"

namespace dialogue {
namespace {

using runtime::kConsoleChannel;
using runtime::kPrinterChannel;
using runtime::kScreenChannel;

class Dialogue {
 public:
  explicit Dialogue(runtime::Frame& frame) : frame_(frame) {}

  [[noreturn]] void Run() {
    runtime::DivisionCheck(frame_);
    for (;;) Cycle();
  }

 private:
  void Say(std::initializer_list<std::string_view> items) {
    frame_.FreeWrite(kScreenChannel,
                     std::span<const std::string_view>(items.begin(), items.size()));
  }
  void Say(std::string_view text) { Say({text}); }
  void EmptyLine() { Say({}); }
  void Prompt(records::Layout prompt) { frame_.LaidOutWrite(kScreenChannel, prompt, {}); }
  void EraseScreen() { Say(kScreenErase); }

  // A failed answer read comes back to be asked again, except where the input
  // has ended for good: a keyboard that is no terminal (a file or a pipe)
  // delivers nothing more after its end, so the run ends with the report.
  // Returns whether the answer was read.
  bool Checked(records::Failure failure) {
    bool final_failure =
        failure.number == records::kEndOfInput || failure.number == records::kErrorDuringRead;
    if (final_failure && !frame_.KeyboardIsTerminal()) frame_.FailKeyboardRead(failure);
    return !failure;
  }

  bool ReadInteger(std::int32_t* value) { return Checked(frame_.AnswerRead(AnswerInteger, value)); }

  // Asks for a bound until it reads and can make a table.
  float ReadBound(records::Layout prompt) {
    for (;;) {
      Prompt(prompt);
      float value = 0;
      if (Checked(frame_.AnswerRead(AnswerReal, &value)) && BoundIsUsable(value)) {
        return value;
      }
      Say(kReenterAnswer);
    }
  }

  std::int32_t AskDestination() {
    for (;;) {
      EmptyLine();
      Say(kAskDestination);
      Prompt(PromptDestination);
      std::int32_t answer = 0;
      if (!ReadInteger(&answer)) {
        Say(kReenterAnswer);
      } else if (answer == 1 || answer == 2) {
        return answer;
      }
    }
  }

  // Both bounds; equal or reversed ones are both asked again.
  void AskBounds(float* tmin, float* tmax) {
    EmptyLine();
    *tmin = ReadBound(PromptLowerBound);
    for (;;) {
      EmptyLine();
      *tmax = ReadBound(PromptUpperBound);
      if (!(*tmin >= *tmax)) return;  // a NaN bound passes, as IEEE 754 compares
      EmptyLine();
      Say(kBoundsReversed);
      *tmin = ReadBound(PromptLowerBound);
    }
  }

  // Asks on `prompt` until the answer is one of first..last.
  std::int32_t AskChoice(records::Layout prompt, std::string_view reenter, std::int32_t first,
                         std::int32_t last) {
    for (;;) {
      Prompt(prompt);
      std::int32_t answer = 0;
      if (!ReadInteger(&answer)) {
        Say(reenter);
      } else if (answer >= first && answer <= last) {
        return answer;
      }
    }
  }

  std::int32_t AskPitch() {
    for (std::string_view line : kPitchMenu) Say(line);
    EmptyLine();
    return AskChoice(PromptPitch, kReenterPitch, 1, table::kPitchCount);
  }

  int OpenReportChannel(const TableRequest& request) {
    if (request.output == TableRequest::Output::kPrinter) {
      frame_.OpenChannel(kPrinterChannel, runtime::NameOf(runtime::Device::kPrinter),
                         JobTitle(request));
      EmptyLine();
      Prompt(PromptPaper);
      frame_.PauseRead();
      return kPrinterChannel;
    }
    frame_.OpenChannel(kConsoleChannel, runtime::NameOf(runtime::Device::kConsole));
    EraseScreen();
    return kConsoleChannel;
  }

  void Cycle() {
    EraseScreen();
    Say(kTitle);
    Say(kNotice);
    TableRequest request;
    request.output =
        AskDestination() == 1 ? TableRequest::Output::kPrinter : TableRequest::Output::kScreen;
    AskBounds(&request.tmin, &request.tmax);
    request.pitch = table::PitchOf(AskPitch());
    int report_channel = OpenReportChannel(request);
    ChannelSink sink(frame_, report_channel);
    table::TableGenerator(sink, request.tmin, request.tmax, request.pitch.number);
    frame_.CloseChannel(report_channel);
    for (std::string_view line : kEndMenu) Say(line);
    EmptyLine();
    if (AskChoice(PromptNext, kReenterNext, 1, 2) == 2) frame_.StopProgram();
  }

  runtime::Frame& frame_;
};

}  // namespace

void DialogueLoop(runtime::Frame& frame) { Dialogue(frame).Run(); }

}  // namespace dialogue
