// The console on POSIX: the controlling terminal, and the Shift-JIS text
// shown on it as UTF-8 where its locale wants that.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <string>

#include "platform/os_layer.h"

namespace platform {

namespace {

// ASCII reads the same in Shift-JIS and UTF-8.
bool IsAscii(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// The console of a process is its controlling terminal.
OpenOutcome OsLayer::OpenConsole(bool read_only) {
  return OpenPath("/dev/tty", (read_only ? O_RDONLY : O_RDWR) | O_NOCTTY | O_CLOEXEC);
}

// UTF-8 for the terminal; ASCII reads the same in both.
// A terminal shows Unicode whatever the stream.
bool OsLayer::ShowsUnicode(Handle) { return true; }

int OsLayer::WriteAsUnicode(Handle handle, std::string_view shift_jis) {
  if (IsAscii(shift_jis.data(), shift_jis.size())) {
    return WriteAll(handle, shift_jis.data(), shift_jis.size());
  }
  rendered_.clear();
  ShiftJisToUnicode(shift_jis, &rendered_);
  return WriteAll(handle, rendered_.data(), rendered_.size());
}

std::optional<bool> InterfaceIsJapanese() { return std::nullopt; }

bool ConsoleNeedsUnicode() {
  if (setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && KindOfCodeset(codeset) == CodesetKind::kUtf8;
}

namespace {

// Appends `in` converted by `converter` to `out`; a byte that does not convert
// shows as "?" and the rest still converts.
void Convert(iconv_t converter, std::string_view in, std::string* out) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char* source = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char chunk[512];
  while (left > 0) {
    char* target = chunk;
    std::size_t room = sizeof chunk;
    std::size_t result = iconv(converter, &source, &left, &target, &room);
    out->append(chunk, static_cast<std::size_t>(target - chunk));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // Not convertible (or a lead byte without its trail byte): show "?".
      out->push_back('?');
      ++source;
      --left;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace

void ShiftJisToUnicode(std::string_view in, UnicodeText* out) {
  // One converter for the run; conversions happen on the main thread only.
  static iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    out->append(in);
    return;
  }
  Convert(converter, in, out);
}

std::string UserCodeset() {
  if (setlocale(LC_CTYPE, "") != nullptr) {
    if (const char* codeset = nl_langinfo(CODESET)) return codeset;
  }
  // A locale that the system lacks: the code set its name gives
  // ("ja_JP.UTF-8", "ja_JP.SJIS@euro"), else ASCII's.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string_view locale = value;
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) break;
    locale = locale.substr(dot + 1);
    return std::string(locale.substr(0, locale.find('@')));
  }
  return "ANSI_X3.4-1968";
}

std::string ShiftJisToCodeset(std::string_view shift_jis, const std::string& codeset) {
  if (IsAscii(shift_jis.data(), shift_jis.size()) ||
      KindOfCodeset(codeset) == CodesetKind::kShiftJis) {
    return std::string(shift_jis);
  }
  std::string converted;
  iconv_t converter = iconv_open(codeset.c_str(), "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(shift_jis);
  Convert(converter, shift_jis, &converted);
  iconv_close(converter);
  return converted;
}

}  // namespace platform
