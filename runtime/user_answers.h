// What the program tells the user in place of a run: the help, the version,
// or a mistake on the command line. Each is written before anything else of
// the program (no channel is open, no setting read), in the user's language
// and in the code set the user reads, and ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os.h"

namespace runtime {

// The status of an answer that could not be written: one that no report
// (the low 8 bits of its code on POSIX) and no console event gives.
inline constexpr std::uint32_t kAnswerNotWrittenStatus = 3;
// The status of every mistake on the command line, one that no report, no
// console event and no unwritten answer gives.
inline constexpr std::uint32_t kCommandLineMistakeStatus = 4;

// How the user reads text: the language and the code set.
class UserText {
 public:
  // A word of the user's is shown up to this many bytes, then "...".
  static constexpr std::size_t kWordLimit = 64;

  UserText(bool japanese, std::string codeset);

  bool japanese() const { return japanese_; }
  platform::CodesetKind codeset_kind() const { return kind_; }

  // A text of the program's own (ASCII, or Shift-JIS) in the user's code set.
  std::string Ours(std::string_view text) const;

  // A word of the user's, as a line shows it: in double quotes, each
  // character that CharacterAt (runtime/reports.h) calls a control in the
  // user's code set as \xHH, so that the word can neither drive the terminal
  // nor break the line; cut after kWordLimit bytes, never inside a
  // character, with "...". The other bytes stay as the user gave them.
  std::string Quoted(std::string_view word) const;

 private:
  bool japanese_;
  std::string codeset_;
  platform::CodesetKind kind_;  // of codeset_
};

// Whether the user reads Japanese: the system's language for its user
// interface where it has one (Windows); else the locale of messages, the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, when it
// begins with "ja".
bool UserReadsJapanese(platform::Os& os);

// The user of this process: the language, and the locale's code set.
UserText UserOfThisProcess(platform::Os& os);

// "morvandelquistor 1.10.0" and a line feed: the version that CMakeLists.txt
// gives the project, and the package.
std::string_view VersionText();

// Writes `answer` (in the user's code set, its lines ended by LF) to the
// standard output, each LF the platform's line end (platform::kTextLineEnd),
// shown as Unicode on a console that needs it; the status to end with: 0, or
// kAnswerNotWrittenStatus after a line on the standard error stream that
// says what failed.
std::uint32_t WriteAnswer(platform::Os& os, const UserText& user, std::string_view answer);

// Writes a mistake's line, as WriteAnswer writes, to the standard error
// stream; the status to end with, kCommandLineMistakeStatus.
std::uint32_t WriteMistake(platform::Os& os, const UserText& user, std::string_view line);

// WriteAnswer and WriteMistake on this process's streams, then its end.
[[noreturn]] void Answer(const UserText& user, std::string_view answer);
[[noreturn]] void TellMistake(const UserText& user, std::string_view line);

}  // namespace runtime
