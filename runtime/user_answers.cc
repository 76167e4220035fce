#include "runtime/user_answers.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "runtime/reports.h"

namespace runtime {
namespace {

constexpr std::string_view kVersionText = "morvandelquistor " MORV_VERSION "\n";

// The length of the character at the start of `text` in UTF-8, or 0 for a
// byte that begins none (a stray continuation byte, a cut or overlong form).
std::size_t Utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  const auto second = static_cast<unsigned char>(text[1]);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90) || (lead == 0xED && second >= 0xA0)) {
    return 0;  // overlong, beyond U+10FFFF, or a surrogate
  }
  return length;
}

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
    const auto byte = static_cast<unsigned char>(word[i]);
    // The character here: its length and whether it is shown as it is.
    std::size_t length = 1;
    bool plain = !IsControlByte(byte);
    switch (kind_) {
      case platform::CodesetKind::kUtf8:
        length = Utf8Length(word.substr(i));
        if (length == 0) {
          length = 1;
          plain = false;
        } else if (length == 2 && byte == 0xC2) {
          plain = static_cast<unsigned char>(word[i + 1]) >= 0xA0;  // not U+0080 to U+009F
        }
        break;
      case platform::CodesetKind::kShiftJis:
      case platform::CodesetKind::kMultibyte: {
        const bool lead = kind_ == platform::CodesetKind::kShiftJis
                              ? (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)
                              : byte >= 0x80;
        if (lead && i + 1 < word.size()) length = 2;
        break;
      }
      case platform::CodesetKind::kSingleByte:
        plain = plain && !(byte >= 0x80 && byte <= 0x9F);
        break;
    }
    if (i + length > kWordLimit) {
      shown += "...";
      break;
    }
    if (plain) {
      shown.append(word.substr(i, length));
    } else {
      AppendEscaped(word.substr(i, length), &shown);
    }
    i += length;
  }
  shown += '"';
  return shown;
}

bool UserReadsJapanese(platform::Os& os) {
  if (std::optional<bool> japanese = platform::InterfaceIsJapanese()) return *japanese;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = os.GetEnv(name);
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
