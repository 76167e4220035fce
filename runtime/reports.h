// Run-time reports: the message catalogue and the one-line form of every
// report ("quavex: severe (29): file not found, unit 9, file PRN"). Formatting
// is pure and allocation-free (it also serves in signal context); writing a
// report and ending the run belong to the frame (frame.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os.h"
#include "records/failure.h"

namespace runtime {

enum class Severity : std::uint32_t { kInfo = 1, kError = 2, kSevere = 3 };

// A report code: severity class in bits 31-30, report number in bits 15-0.
// The code of a severe report is the run's exit status.
class ReportCode {
 public:
  constexpr ReportCode(Severity severity, std::uint16_t number)
      : value_((static_cast<std::uint32_t>(severity) << 30) | number) {}

  constexpr std::uint32_t value() const { return value_; }
  constexpr int number() const { return static_cast<int>(value_ & 0xFFFF); }
  constexpr Severity severity() const { return static_cast<Severity>(value_ >> 30); }
  constexpr bool severe() const { return severity() == Severity::kSevere; }

 private:
  std::uint32_t value_;
};

// Report numbers, each written here once (the catalogue in reports.cc names
// them). Those that a record or read operation fails with are the record
// engine's (records/failure.h).
inline constexpr int kPermissionDenied = 9;
inline constexpr int kCannotOverwrite = 10;
using records::kInputRecordTooLong;
inline constexpr int kEndOfFileDuringRead = 24;
inline constexpr int kCloseError = 28;
inline constexpr int kFileNotFound = 29;
inline constexpr int kOpenFailure = 30;
using records::kErrorDuringRead;
using records::kErrorDuringWrite;
inline constexpr int kInsufficientMemory = 41;
inline constexpr int kNoSuchDevice = 42;
inline constexpr int kFileNameError = 43;
inline constexpr int kWriteToReadOnly = 47;
using records::kInputConversionError;
using records::kRecordOverflow;
inline constexpr int kAccessViolation = 157;
inline constexpr int kArithmeticException = 165;
inline constexpr int kIllegalInstruction = 168;
inline constexpr int kProgramAborting = 200;
inline constexpr int kDivisionFlaw = 201;

struct CatalogueEntry {
  ReportCode code;
  std::string_view text;  // may hold "%d" (channel number) and "%s" (name, event word)
};

// `MessageCatalogue`: the entry of a report number; nullopt when unknown.
std::optional<CatalogueEntry> MessageCatalogue(int number);

// The code of a catalogued report number (severe for an unknown one).
ReportCode CodeOf(int number);

// Whether a byte is one of ASCII's control characters (0 to 31, and 127).
constexpr bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A byte as a line shows one that could drive the terminal: \xHH.
constexpr std::array<char, 4> EscapedByte(unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  return {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
}

// The character at the start of a text in a code set: its length in bytes,
// and whether a line shows it as it is (`plain`) or as \xHH bytes, so that
// the user's words can neither drive the terminal nor break the line.
// Always escaped: ASCII's control bytes. In UTF-8, also the C1 controls
// (U+0080 to U+009F) and a byte that begins no character: a terminal may take
// a lone 0x9B as CSI. In a single-byte code set, 0x80 to 0x9F, its C1
// controls. In Shift-JIS and the other two-byte code sets a lead byte and
// its trail byte are one character, kept: 0x80 to 0x9F lead characters there.
struct ShownCharacter {
  std::size_t length = 1;
  bool plain = true;
};
ShownCharacter CharacterAt(std::string_view text, platform::CodesetKind codeset);

// A formatted line, ended by CR LF. Long enough for the longest OS error text
// (platform::kErrorTextLimit) behind its prefix.
class ReportLine {
 public:
  static constexpr std::size_t kCapacity = platform::kErrorTextLimit + 128;

  std::string_view view() const { return {bytes_.data(), size_}; }
  void Append(std::string_view text);
  void AppendNumber(std::int64_t value);
  // `text` with each character that CharacterAt does not call plain in
  // `codeset` as \xHH bytes; every other byte as it is.
  void AppendVisible(std::string_view text, platform::CodesetKind codeset);
  // Ends the line with CR LF, cutting the text when it would not leave room.
  void EndLine();

 private:
  std::array<char, kCapacity> bytes_;
  std::size_t size_ = 0;
};

// "<severity word> (<number>): <text with %d and %s filled>" CR LF, the
// name's control characters made visible as the code set of names says
// (AppendVisible): names are Shift-JIS unless the user's are UTF-8.
ReportLine FormatReportLine(int number, int unit, std::string_view name,
                            platform::CodesetKind names = platform::CodesetKind::kShiftJis);

// "quavex: <OS description>" CR LF, or, without a description,
// "quavex: FormatMessage failed for sysmem message number <n>" CR LF.
ReportLine FormatSystemErrorLine(std::optional<std::string_view> description, int error_number);

// The event words of report 200.
inline constexpr std::string_view kControlC = "control-C";
inline constexpr std::string_view kControlBreak = "control-BREAK";
inline constexpr std::string_view kWindowClose = "window-CLOSE";

// The file shown by a close error, made after the channel's name is gone.
inline constexpr std::string_view kUnknownFile = "\"Unknown\"";

}  // namespace runtime
