#include "runtime/command_line.h"

#include <string>

namespace runtime {
namespace {

constexpr std::string_view kVersionText = "morvandelquistor " MORV_VERSION "\n";

constexpr std::string_view kUsageText =
    "Usage: morvandelquistor [--help | --version]\n"
    "\n"
    "Prints a table of the saturation vapour pressure of water, in pascals, over\n"
    "a temperature range, on the screen or on a printer. The range and the pitch\n"
    "are asked in a short dialogue in Japanese (Shift-JIS); answers can also come\n"
    "from a file or a pipe, one a line. Other arguments are ignored.\n"
    "\n"
    "Settings (environment variables):\n"
    "  QUA_PRINTER       the printer: unset, the system's (lp on Linux, the\n"
    "                    default printer on Windows); \"|command args\", that\n"
    "                    command; a path, that device (PRN) or file, appended to\n"
    "  QUA_CONSOLE_UTF8  yes or no: show the dialogue as Unicode (automatic on a\n"
    "                    UTF-8 terminal)\n"
    "  QUAV0             the file that run-time reports are appended to\n"
    "  QUAV5             the file that the answers are read from\n"
    "  QUAV6             the file that the dialogue is written to\n"
    "  QUA_IGNORE_EXCEPTIONS, QUA_RUN_FLAWED_PENTIUM, QUA_NOERROR_DIALOGS:\n"
#ifdef _WIN32
    "                    see README.txt\n"
    "\n"
    "More in README.txt, beside morvandelquistor.exe (Japanese, then English).\n";
#else
    "                    see the manual page\n"
    "\n"
    "Manual: man morvandelquistor (in Japanese under a Japanese locale:\n"
    "LANG=ja_JP.UTF-8 man morvandelquistor)\n";
#endif

}  // namespace

std::optional<std::string_view> CommandLineAnswer(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") return kUsageText;
    if (argument == "--version") return kVersionText;
  }
  return std::nullopt;
}

std::string_view VersionText() { return kVersionText; }

std::uint32_t WriteCommandLineAnswer(platform::Os& os, std::string_view answer) {
  using platform::StandardStream;
  const int error =
      os.Write(os.StandardHandle(StandardStream::kOutput), answer.data(), answer.size());
  if (error == 0) return 0;
  std::string line = "morvandelquistor: cannot write to standard output: ";
  line += os.ErrorText(error).value_or("error " + std::to_string(error));
  line += '\n';
  (void)os.Write(os.StandardHandle(StandardStream::kError), line.data(), line.size());
  return kAnswerNotWrittenStatus;
}

}  // namespace runtime
