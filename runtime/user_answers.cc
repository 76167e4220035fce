/*
 * Builds and writes what the program tells the user in place of a run. UserText holds the language
 * and the code set: it converts the program's own Shift-JIS texts into that code set and quotes
 * the user's words with their controls escaped. WriteText turns each LF into the platform's line
 * end; WriteAnswer and WriteMistake choose the stream and the exit status, and Answer and
 * TellMistake apply them to this process and end it.
 */
#include "runtime/user_answers.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "runtime/reports.h"

namespace runtime {
namespace {

constexpr std::string_view kVersionText = "morvandelquistor " MORV_VERSION "\n";

void AppendEscaped(std::string_view bytes, std::string* out) {
  for (const char c : bytes) {
    const std::array<char, 4> escaped = EscapedByte(static_cast<unsigned char>(c));
    out->append(escaped.data(), escaped.size());
  }
}

}  // namespace

UserText::UserText(bool japanese, std::string codeset)
    : japanese_(japanese), codeset_(std::move(codeset)), kind_(platform::KindOfCodeset(codeset_)) {}

std::string UserText::Ours(std::string_view text) const {
  return platform::ShiftJisToCodeset(text, codeset_);
}

std::string UserText::Quoted(std::string_view word) const {
  std::string shown = "\"";
  std::size_t i = 0;
  while (i < word.size()) {
    // CharacterAt gives the byte length of the next character in the user's code set and whether
    // it is shown as it is. The limit is checked against that whole length: 63 ASCII bytes and
    // then a 2-byte character give 63 + 2 = 65 > 64, so the cut comes before that character.
    const auto [length, plain] = CharacterAt(word.substr(i), kind_);
    if (i + length > kWordLimit) {
      shown += "...";
      break;
    }
    if (plain) {
      shown.append(word.substr(i, length));
    } else {
      // A control character is shown byte by byte, each byte as the four characters \xHH.
      AppendEscaped(word.substr(i, length), &shown);
    }
    i += length;
  }
  shown += '"';
  return shown;
}

bool UserReadsJapanese(platform::Os& os) {
  // The platform's answer, where it gives one, wins over every locale variable.
  if (std::optional<bool> japanese = platform::InterfaceIsJapanese()) return *japanese;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = os.GetEnv(name);
    // An empty value counts as unset, and the next variable is tried. The first non-empty one
    // decides, even when it does not begin with "ja".
    if (value && !value->empty()) return value->starts_with("ja");
  }
  return false;
}

UserText UserOfThisProcess(platform::Os& os) {
  return UserText(UserReadsJapanese(os), platform::UserCodeset());
}

std::string_view VersionText() { return kVersionText; }

namespace {

// Writes `text` with the platform's line ends to a standard stream, as
// Unicode on a console that shows Shift-JIS as mojibake; 0 or the OS error.
int WriteText(platform::Os& os, const UserText& user, platform::StandardStream stream,
              std::string_view text) {
  const platform::Handle handle = os.StandardHandle(stream);
  // The console is switched to Unicode only for a Shift-JIS user writing to a terminal whose
  // console needs it. A file or a pipe gets the bytes unchanged.
  if (user.codeset_kind() == platform::CodesetKind::kShiftJis && os.IsTerminal(handle) &&
      platform::ConsoleNeedsUnicode()) {
    os.RenderShiftJisAsUnicode(handle);
  }
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') {
      lines += platform::kTextLineEnd;
    } else {
      lines += c;
    }
  }
  return os.Write(handle, lines.data(), lines.size());
}

}  // namespace

std::uint32_t WriteAnswer(platform::Os& os, const UserText& user, std::string_view answer) {
  using platform::StandardStream;
  const int error = WriteText(os, user, StandardStream::kOutput, answer);
  if (error == 0) return 0;
  std::string line = "morvandelquistor: cannot write to standard output: ";
  // The OS's text for the error, or else "error" and its number. With the fake's failure 28, the
  // line ends in "No space left on device".
  line += os.ErrorText(error).value_or("error " + std::to_string(error));
  line += '\n';
  (void)WriteText(os, user, StandardStream::kError, line);
  return kAnswerNotWrittenStatus;
}

std::uint32_t WriteMistake(platform::Os& os, const UserText& user, std::string_view line) {
  (void)WriteText(os, user, platform::StandardStream::kError, std::string(line) + '\n');
  return kCommandLineMistakeStatus;
}

void Answer(const UserText& user, std::string_view answer) {
  platform::ExitProcess(WriteAnswer(platform::SystemOs(), user, answer));
}

void TellMistake(const UserText& user, std::string_view line) {
  platform::ExitProcess(WriteMistake(platform::SystemOs(), user, line));
}

}  // namespace runtime
