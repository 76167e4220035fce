// The program: what the command line asks for, answered or run. The help,
// the version and a mistake are told before anything else, whatever the
// settings; a table or the dialogue then runs on the run-time frame.
#include <span>
#include <variant>

#include "dialogue/command_line.h"
#include "dialogue/command_line_texts.h"
#include "dialogue/dialogue_loop.h"
#include "dialogue/one_table.h"
#include "platform/os.h"
#include "runtime/run_frame.h"
#include "runtime/user_answers.h"

int main(int argc, char** argv) {
  using namespace dialogue;
  const CommandLine command_line =
      ReadCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (const Answer* answer = std::get_if<Answer>(&command_line)) {
    const runtime::UserText user = runtime::UserOfThisProcess(platform::SystemOs());
    runtime::Answer(user, AnswerText(*answer, user));
  }
  if (const Mistake* mistake = std::get_if<Mistake>(&command_line)) {
    const runtime::UserText user = runtime::UserOfThisProcess(platform::SystemOs());
    runtime::TellMistake(user, MistakeLine(*mistake, user));
  }
  if (const TableRequest* request = std::get_if<TableRequest>(&command_line)) {
    runtime::StartRun(PlanOf(*request),
                      [request](runtime::Frame& frame) { OneTable(frame, *request); });
  }
  runtime::StartRun(runtime::RunPlan{}, DialogueLoop);
}
