// The texts of the command line: the help, in English and in Japanese, and
// the line of each mistake (dialogue/command_line.h) in both. The Japanese
// texts are Shift-JIS, as the dialogue's are, each escaped text with its
// readable form above it; each reaches the user in the user's code set
// (runtime/user_answers.h).
#pragma once

#include <string>
#include <string_view>

#include "dialogue/command_line.h"
#include "runtime/user_answers.h"

namespace dialogue {

// The answer's text, in the user's language and code set.
std::string AnswerText(Answer answer, const runtime::UserText& user);

// The one line that names a mistake and points to the help, in the user's
// language and code set, the user's words shown as UserText::Quoted shows
// them: "morvandelquistor: unknown option "--bogus"; see morvandelquistor --help".
std::string MistakeLine(const Mistake& mistake, const runtime::UserText& user);

}  // namespace dialogue
