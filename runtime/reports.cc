#include "runtime/reports.h"

#include <algorithm>
#include <cstring>

namespace runtime {
namespace {

// A catalogue entry for one of the named report numbers of reports.h.
constexpr CatalogueEntry Entry(Severity severity, int number, std::string_view text) {
  if (number < 0 || number > 0xFFFF) throw "a report number fits 16 bits";
  return {ReportCode(severity, static_cast<std::uint16_t>(number)), text};
}

constexpr Severity S = Severity::kSevere;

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
    if (kCatalogue[i - 1].code.number() >= kCatalogue[i].code.number()) return false;
  }
  return true;
}
static_assert(Ascending(), "the catalogue lists each report number once, in ascending order");

std::string_view SeverityWord(Severity severity) {
  switch (severity) {
    case Severity::kInfo: return "quavex: info";
    case Severity::kError: return "quavex: error";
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
  return ReportCode(Severity::kSevere, static_cast<std::uint16_t>(number));
}

void ReportLine::Append(std::string_view text) {
  std::size_t n = std::min(text.size(), kCapacity - size_);
  std::memcpy(bytes_.data() + size_, text.data(), n);
  size_ += n;
}

void ReportLine::AppendNumber(std::int64_t value) {
  char digits[24];
  std::size_t n = 0;
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  std::reverse(digits, digits + n);
  Append({digits, n});
}

void ReportLine::AppendVisible(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!IsControlByte(byte)) continue;
    Append(text.substr(start, i - start));
    const std::array<char, 4> escaped = EscapedByte(byte);
    Append({escaped.data(), escaped.size()});
    start = i + 1;
  }
  Append(text.substr(start));
}

void ReportLine::EndLine() {
  size_ = std::min(size_, kCapacity - 2);
  Append("\r\n");
}

ReportLine FormatReportLine(int number, int unit, std::string_view name) {
  std::optional<CatalogueEntry> entry = MessageCatalogue(number);
  ReportLine line;
  line.Append(SeverityWord(entry ? entry->code.severity() : Severity::kSevere));
  line.Append(" (");
  line.AppendNumber(number);
  line.Append("): ");
  std::string_view text = entry ? entry->text : std::string_view("unknown error");
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
      if (text[i + 1] == 'd') {
        line.AppendNumber(unit);
      } else {
        line.AppendVisible(name);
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
    line.Append(description->substr(0, platform::kErrorTextLimit));
  } else {
    line.Append("FormatMessage failed for sysmem message number ");
    line.AppendNumber(error_number);
  }
  line.EndLine();
  return line;
}

}  // namespace runtime
