// The console on Windows: its screen buffer by name, its escape sequences,
// and the Shift-JIS text shown on it as UTF-16 where its code page is not
// Shift-JIS's.
#include "platform/os_layer.h"
#include "platform/write_every.h"

namespace platform {

namespace {

// The console that TakeConsole changed, and its mode before; read by the
// process exit, which may run on the control thread.
std::atomic<HANDLE> g_console{nullptr};
DWORD g_console_mode_found = 0;

}  // namespace

void win32::TakeConsole(HANDLE output) {
  DWORD mode = 0;
  if (output == nullptr || !GetConsoleMode(output, &mode)) return;
  g_console_mode_found = mode;
  g_console.store(output);
  SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void win32::RestoreConsole() {
  if (HANDLE console = g_console.exchange(nullptr)) SetConsoleMode(console, g_console_mode_found);
}

// The console's screen buffer: "CON" itself opens for reading or for
// writing, never for both.
OpenOutcome OsLayer::OpenConsole(bool read_only) {
  HANDLE handle = CreateFileA("CONOUT$", read_only ? GENERIC_READ : kReadWrite,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {kNoHandle, static_cast<int>(GetLastError())};
  return {HandleOf(handle), 0};
}

// UTF-16 through the console's wide write.
int OsLayer::WriteAsUnicode(Handle handle, std::string_view shift_jis) {
  rendered_.clear();
  ShiftJisToUnicode(shift_jis, &rendered_);
  return WriteEvery(rendered_.data(), rendered_.size(), ERROR_WRITE_FAULT,
                    [handle](const wchar_t* part, std::size_t length) {
                      DWORD done = 0;
                      if (!WriteConsoleW(Win(handle), part, Clamp(length), &done, nullptr)) {
                        return WriteStep{0, static_cast<int>(GetLastError())};
                      }
                      return WriteStep{done, 0};
                    });
}

// A console only: a file or a pipe keeps the Shift-JIS bytes.
bool OsLayer::ShowsUnicode(Handle handle) { return IsTerminal(handle); }

bool ConsoleNeedsUnicode() { return GetConsoleOutputCP() != kShiftJis; }

std::optional<bool> InterfaceIsJapanese() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

// The program's texts stay Shift-JIS: a console shows them as Unicode
// (RenderShiftJisAsUnicode), and a Japanese system reads them as they are.
std::string UserCodeset() { return "CP932"; }

std::string ShiftJisToCodeset(std::string_view shift_jis, const std::string&) {
  return std::string(shift_jis);
}

// Shift-JIS to UTF-16, one character at a time, so that a byte that does not
// convert shows as "?" and the rest still converts.
void ShiftJisToUnicode(std::string_view in, UnicodeText* out) {
  std::size_t i = 0;
  while (i < in.size()) {
    const auto byte = static_cast<BYTE>(in[i]);
    if (byte < 0x80) {  // ASCII, control bytes included
      out->push_back(static_cast<wchar_t>(byte));
      ++i;
      continue;
    }
    const int length = IsDBCSLeadByteEx(kShiftJis, byte) && i + 1 < in.size() ? 2 : 1;
    wchar_t wide[2];
    const int converted =
        MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, in.data() + i, length, wide, 2);
    if (converted > 0) {
      out->append(wide, static_cast<std::size_t>(converted));
      i += static_cast<std::size_t>(length);
    } else {
      out->push_back(L'?');
      ++i;
    }
  }
}

}  // namespace platform
