// The screen erase as a terminal or console is sent it: it erases without
// moving the cursor, and the text after the erase is to start at the top.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kScreenErase = "\x1b[2J";
inline constexpr std::string_view kHomeAndScreenErase = "\x1b[H\x1b[2J";

// `text` with every screen erase preceded by the cursor's move home; built in
// `scratch` (reused, so no allocation once grown) when there is one to change.
inline std::string_view HomeEveryErase(std::string_view text, std::string* scratch) {
  if (text.find(kScreenErase) == std::string_view::npos) return text;
  scratch->clear();
  for (std::size_t at; (at = text.find(kScreenErase)) != std::string_view::npos;) {
    scratch->append(text.substr(0, at)).append(kHomeAndScreenErase);
    text.remove_prefix(at + kScreenErase.size());
  }
  scratch->append(text);
  return *scratch;
}

}  // namespace platform
