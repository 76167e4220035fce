/*
 * Holds the report catalogue as a compile-time table of codes and texts, and builds each report
 * line in a fixed-size ReportLine buffer without allocating. FormatReportLine looks the number up
 * through MessageCatalogue, then writes the severity word, the number and the entry's text. It
 * fills %d with the unit through AppendNumber and %s with the name through AppendVisible, which
 * asks CharacterAt how to show each character. Append is the only writer of the buffer and drops
 * whatever does not fit, so EndLine can always make room for the closing CR LF.
 */
#include "runtime/reports.h"

#include <algorithm>
#include <cstring>

namespace runtime {
namespace {

// A catalogue entry for one of the named report numbers of reports.h.
constexpr CatalogueEntry Entry(Severity severity, int number, std::string_view text) {
  // A constant expression may not reach a throw, so a number outside 0 to 65535 in the table below
  // fails the build instead of being cut to 16 bits.
  if (number < 0 || number > 0xFFFF) throw "a report number fits 16 bits";
  return {ReportCode(severity, static_cast<std::uint16_t>(number)), text};
}

constexpr Severity S = Severity::kSevere;

// Strictly ascending by number, as the static_assert below checks; MessageCatalogue scans it in
// order and returns the first match.
constexpr CatalogueEntry kCatalogue[] = {
    Entry(S, kPermissionDenied, "permission to access file denied, unit %d, file %s"),
    Entry(S, kCannotOverwrite, "cannot overwrite existing file, unit %d, file %s"),
    Entry(S, kInputRecordTooLong, "input record too long, unit %d, file %s"),
    Entry(S, kEndOfFileDuringRead, "end-of-file during read, unit %d, file %s"),
    Entry(S, kCloseError, "CLOSE error, unit %d, file %s"),
    Entry(S, kFileNotFound, "file not found, unit %d, file %s"),
    Entry(S, kOpenFailure, "open failure, unit %d, file %s"),
    Entry(S, kErrorDuringWrite, "error during write, unit %d, file %s"),
    Entry(S, kErrorDuringRead, "error during read, unit %d, file %s"),
    Entry(S, kInsufficientMemory, "insufficient virtual memory"),
    Entry(S, kNoSuchDevice, "no such device, unit %d, file %s"),
    Entry(S, kFileNameError, "file name specification error, unit %d, file %s"),
    Entry(S, kWriteToReadOnly, "write to READONLY file, unit %d, file %s"),
    Entry(S, kInputConversionError, "input conversion error, unit %d, file %s"),
    Entry(S, kRecordOverflow, "output statement overflows record, unit %d, file %s"),
    Entry(S, kAccessViolation, "Program Exception - access violation"),
    Entry(S, kArithmeticException, "Program Exception - arithmetic exception"),
    Entry(S, kIllegalInstruction, "Program Exception - illegal instruction"),
    Entry(Severity::kError, kProgramAborting, "program aborting due to %s event"),
    Entry(S, kDivisionFlaw, "Intel Pentium fdiv flaw detected, please update the processor"),
};

// Ascending, so that no number is catalogued twice.
constexpr bool Ascending() {
  for (std::size_t i = 1; i < std::size(kCatalogue); ++i) {
    // Equal numbers fail too, so listing 29 twice stops the build.
    if (kCatalogue[i - 1].code.number() >= kCatalogue[i].code.number()) return false;
  }
  return true;
}
static_assert(Ascending(), "the catalogue lists each report number once, in ascending order");

std::string_view SeverityWord(Severity severity) {
  switch (severity) {
    case Severity::kInfo: return "quavex: info";
    case Severity::kError: return "quavex: error";
    // Breaks out of the switch so that a value outside the three enumerators also reads as severe.
    case Severity::kSevere: break;
  }
  return "quavex: severe";
}

}  // namespace

std::optional<CatalogueEntry> MessageCatalogue(int number) {
  for (const CatalogueEntry& entry : kCatalogue) {
    if (entry.code.number() == number) return entry;
  }
  return std::nullopt;
}

ReportCode CodeOf(int number) {
  if (auto entry = MessageCatalogue(number)) return entry->code;
  // An uncatalogued number is coded severe: 1234 gives 0xC0000000 | 0x4D2 = 0xC00004D2.
  return ReportCode(Severity::kSevere, static_cast<std::uint16_t>(number));
}

void ReportLine::Append(std::string_view text) {
  // size_ never exceeds kCapacity, so the subtraction cannot wrap; bytes past the capacity are
  // dropped without notice.
  std::size_t n = std::min(text.size(), kCapacity - size_);
  std::memcpy(bytes_.data() + size_, text.data(), n);
  size_ += n;
}

void ReportLine::AppendNumber(std::int64_t value) {
  char digits[24];
  std::size_t n = 0;
  // Negating in unsigned arithmetic gives the magnitude even of the most negative int64, which has
  // no positive int64 counterpart.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Digits come out lowest first, then the sign: -305 gives '5','0','3','-', reversed to "-305".
  // The do-while writes a single '0' for zero, and at most 20 of the 24 bytes are used.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  std::reverse(digits, digits + n);
  Append({digits, n});
}

namespace {

// The length of the character at the start of `text` in UTF-8, or 0 for a
// byte that begins none (a stray continuation byte, a cut or overlong form).
std::size_t Utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // A character cut off by the end of the text counts as no character, so no byte past the end is
  // read.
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

}  // namespace

ShownCharacter CharacterAt(std::string_view text, platform::CodesetKind codeset) {
  // text must not be empty, because its first byte is read unchecked.
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x80) return {1, !IsControlByte(byte)};
  switch (codeset) {
    case platform::CodesetKind::kUtf8: {
      // A byte that begins no UTF-8 character, such as a lone 0x9B, is escaped alone, and the scan
      // resumes at the next byte.
      const std::size_t length = Utf8Length(text);
      if (length == 0) return {1, false};
      // U+0080 to U+009F are C2 80 to C2 9F.
      return {length, !(byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0)};
    }
    case platform::CodesetKind::kShiftJis: {
      const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
      // At the end of the text the trail reads as 0, which pairs with nothing, so a final lead
      // byte is a character of one byte.
      const auto trail = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
      const bool paired = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
      return {lead && paired ? 2u : 1u, true};
    }
    case platform::CodesetKind::kMultibyte: {
      const auto trail = text.size() > 1 ? static_cast<unsigned char>(text[1]) : 0;
      // Any byte from 0x80 pairs with a following byte of 0x40 or more, and every character here
      // is shown as it is.
      return {trail >= 0x40 ? 2u : 1u, true};
    }
    // Only 0xA0 to 0xFF are shown as they are; 0x80 to 0x9F are escaped.
    case platform::CodesetKind::kSingleByte: return {1, byte > 0x9F};
  }
  return {1, true};
}

void ReportLine::AppendVisible(std::string_view text, platform::CodesetKind codeset) {
  while (!text.empty()) {
    const ShownCharacter character = CharacterAt(text, codeset);
    if (character.plain) {
      Append(text.substr(0, character.length));
    } else {
      for (std::size_t i = 0; i < character.length; ++i) {
        // Each byte of an escaped character becomes four characters: 0x1B becomes \x1b.
        const std::array<char, 4> escaped = EscapedByte(static_cast<unsigned char>(text[i]));
        Append({escaped.data(), escaped.size()});
      }
    }
    // Advancing by the whole length keeps the trail of a two-byte character from being read as a
    // character of its own.
    text.remove_prefix(character.length);
  }
}

void ReportLine::EndLine() {
  // Backs off to leave exactly two bytes, so a full line loses its last two bytes of text but
  // still ends in CR LF.
  size_ = std::min(size_, kCapacity - 2);
  Append("\r\n");
}

ReportLine FormatReportLine(int number, int unit, std::string_view name,
                            platform::CodesetKind names) {
  std::optional<CatalogueEntry> entry = MessageCatalogue(number);
  ReportLine line;
  line.Append(SeverityWord(entry ? entry->code.severity() : Severity::kSevere));
  line.Append(" (");
  line.AppendNumber(number);
  line.Append("): ");
  std::string_view text = entry ? entry->text : std::string_view("unknown error");
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only %d and %s are placeholders, and only in the catalogue text; any other % is copied as it
    // is. The name is never scanned, so a % inside it stays literal.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
      if (text[i + 1] == 'd') {
        line.AppendNumber(unit);
      } else {
        line.AppendVisible(name, names);
      }
      ++i;
    } else {
      line.Append(text.substr(i, 1));
    }
  }
  line.EndLine();
  return line;
}

ReportLine FormatSystemErrorLine(std::optional<std::string_view> description, int error_number) {
  ReportLine line;
  line.Append("quavex: ");
  if (description) {
    // Cut to platform::kErrorTextLimit bytes; kCapacity leaves room for these together with the
    // prefix and CR LF.
    line.Append(description->substr(0, platform::kErrorTextLimit));
  } else {
    line.Append("FormatMessage failed for sysmem message number ");
    line.AppendNumber(error_number);
  }
  line.EndLine();
  return line;
}

}  // namespace runtime
