// The console's Shift-JIS (code page 932) as the Unicode that this platform's
// console takes: UTF-8 on POSIX (through iconv), UTF-16 on Windows (the
// console's wide write). The OS layer renders a console's writes with it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

#if defined(_WIN32)
using UnicodeText = std::wstring;
#else
using UnicodeText = std::string;
#endif

// Appends `in` converted to `out`, each call whole (a lead byte at the end of
// one does not wait for the next); a byte that does not convert, a lead byte
// without its trail byte among them, becomes "?" and the rest converts. (The
// byte 0x80 is the control character U+0080 in Windows' table, no character
// in iconv's.)
void ShiftJisToUnicode(std::string_view in, UnicodeText* out);

}  // namespace platform
