// The screen erase as a terminal or console is sent it: it erases without
// moving the cursor, and the text after the erase is to start at the top.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// ESC [2J: erases the screen on an ECMA-48 terminal. The program's one
// screen erase: the dialogue writes these very bytes.
inline constexpr std::string_view kScreenErase = "\x1b[2J";
// ESC [H: moves the cursor home.
inline constexpr std::string_view kCursorHome = "\x1b[H";

// `text` with every screen erase preceded by the cursor's move home; built in
// `scratch` (reused, so no allocation once grown) when there is one to change.
inline std::string_view HomeEveryErase(std::string_view text, std::string* scratch) {
  if (text.find(kScreenErase) == std::string_view::npos) return text;
  scratch->clear();
  for (std::size_t at; (at = text.find(kScreenErase)) != std::string_view::npos;) {
    scratch->append(text.substr(0, at)).append(kCursorHome).append(kScreenErase);
    text.remove_prefix(at + kScreenErase.size());
  }
  scratch->append(text);
  return *scratch;
}

}  // namespace platform
