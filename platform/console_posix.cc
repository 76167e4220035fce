// The console on POSIX: the controlling terminal, and the Shift-JIS text
// shown on it as UTF-8 where its locale wants that.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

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
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

void ShiftJisToUnicode(std::string_view in, UnicodeText* out) {
  // One converter for the run; conversions happen on the main thread only.
  static iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    out->append(in);
    return;
  }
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

}  // namespace platform
