/*
 * Writes a table as CSV. CsvTable sends the header straight to the sink, then TableValues drives a
 * CsvLines buffer row by row, and a last Flush hands on the lines still held.
 */
#include "table/csv_table.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "table/table_generator.h"

namespace table {
namespace {

constexpr std::size_t kBlockBytes = 4096;

// The table's values as lines, handed on in blocks.
class CsvLines final : public ValueSink {
 public:
  explicit CsvLines(LineSink& sink) : sink_(sink) { block_.reserve(2 * kBlockBytes); }

  void Row(std::span<const float> celsius, std::span<const float> pascals) override {
    // Room for two values of kCsvValueMax bytes each, the comma, CR and LF: 35 bytes.
    char line[2 * kCsvValueMax + 3];
    for (std::size_t i = 0; i < celsius.size(); ++i) {
      std::size_t length = CsvValue(celsius[i], line);
      line[length++] = ',';
      length += CsvValue(pascals[i], line + length);
      line[length++] = '\r';
      line[length++] = '\n';
      block_.append(line, length);
    }
    // The check comes after a whole row, so a block may pass 4096 bytes by up to one row's lines,
    // but it never splits a line.
    if (block_.size() >= kBlockBytes) Flush();
  }

  void Flush() {
    if (!block_.empty()) sink_.WriteLines(block_);
    block_.clear();
  }

 private:
  LineSink& sink_;
  std::string block_;
};

}  // namespace

std::size_t CsvValue(float value, char* out) {
  if (std::isnan(value)) {
    std::memcpy(out, "#N/A", 4);
    return 4;
  }
  if (std::isinf(value)) {
    std::memcpy(out, "#NUM!", 5);
    return 5;
  }
  // At most 9 significant digits, a sign, a point and "e-45": 15 bytes.
  return static_cast<std::size_t>(std::to_chars(out, out + kCsvValueMax, value).ptr - out);
}

void CsvTable(LineSink& sink, float tmin, float tmax, std::int32_t pitch_number) {
  CsvLines lines(sink);
  sink.WriteLines(kCsvHeader);
  TableValues(lines, tmin, tmax, pitch_number);
  // Without this call, the lines of the last block, fewer than 4096 bytes, would never reach the
  // sink.
  lines.Flush();
}

}  // namespace table
