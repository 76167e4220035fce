// The command line. A table's values come from the dialogue only, and every
// argument is ignored, but for the two that a Linux user tries first:
// --help (what the program does, its settings, where its manual page is) and
// --version (the package's version). Either is answered on the standard
// output in place of the dialogue, with status 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os.h"

namespace runtime {

// The status of an answer that could not be written: one that no report
// (the low 8 bits of its code on POSIX) and no console event gives.
inline constexpr std::uint32_t kAnswerNotWrittenStatus = 3;

// The answer to --help or --version, the first of them on the command line;
// nothing when neither is there.
std::optional<std::string_view> CommandLineAnswer(int argc, const char* const* argv);

// "morvandelquistor 1.10.0" and a line feed: the version that CMakeLists.txt
// gives the project, and the package.
std::string_view VersionText();

// Writes `answer` to the standard output; the status to end with: 0, or
// kAnswerNotWrittenStatus after a line on the standard error stream that
// says what failed.
std::uint32_t WriteCommandLineAnswer(platform::Os& os, std::string_view answer);

}  // namespace runtime
