#include "runtime/reports.h"

#include <algorithm>
#include <cstring>

namespace runtime {
namespace {

constexpr CatalogueEntry Entry(Severity severity, std::uint16_t number, std::string_view text) {
  return {ReportCode(severity, number), text};
}

constexpr Severity S = Severity::kSevere;

constexpr CatalogueEntry kCatalogue[] = {
    Entry(S, 9, "permission to access file denied, unit %d, file %s"),
    Entry(S, 10, "cannot overwrite existing file, unit %d, file %s"),
    Entry(S, 22, "input record too long, unit %d, file %s"),
    Entry(S, 24, "end-of-file during read, unit %d, file %s"),
    Entry(S, 28, "CLOSE error, unit %d, file %s"),
    Entry(S, 29, "file not found, unit %d, file %s"),
    Entry(S, 30, "open failure, unit %d, file %s"),
    Entry(S, 38, "error during write, unit %d, file %s"),
    Entry(S, 39, "error during read, unit %d, file %s"),
    Entry(S, 41, "insufficient virtual memory"),
    Entry(S, 42, "no such device, unit %d, file %s"),
    Entry(S, 43, "file name specification error, unit %d, file %s"),
    Entry(S, 47, "write to READONLY file, unit %d, file %s"),
    Entry(S, 64, "input conversion error, unit %d, file %s"),
    Entry(S, 66, "output statement overflows record, unit %d, file %s"),
    Entry(S, 157, "Program Exception - access violation"),
    Entry(S, 165, "Program Exception - arithmetic exception"),
    Entry(S, 168, "Program Exception - illegal instruction"),
    Entry(Severity::kError, 200, "program aborting due to %s event"),
    Entry(S, 201, "Intel Pentium fdiv flaw detected, please update the processor"),
};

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
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != 0x7F) continue;
    Append(text.substr(start, i - start));
    const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    Append({escaped, sizeof escaped});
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
    line.Append(description->substr(0, 1024));
  } else {
    line.Append("FormatMessage failed for sysmem message number ");
    line.AppendNumber(error_number);
  }
  line.EndLine();
  return line;
}

}  // namespace runtime
