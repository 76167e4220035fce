// Reference-test tool for records::ConvertIntegerField and ConvertRealField.
//
//   convert_fields [--hex]
//
// Reads one field per line on stdin and converts it with both functions, as
// it stands: the line is the field exactly (it is neither padded nor cut; the
// caller pads it to the width it means). Lines end at "\n" only, so a field
// may hold blanks, tabs, "\r" and any other byte but "\n". With --hex each line
// is instead the field's bytes as hex digit pairs ("2d31 2e35" is not allowed:
// no blanks; an empty line is the empty field), which carries "\n" too.
// For each field prints one line:
//
//   I <ok> <int value> F <ok> <binary32 bits>
//
// ok is 1 or 0; the int value is decimal (0 when not ok); the bits are 8
// lower-case hex digits (00000000 when not ok, except on overflow, where the
// function stores an infinity of the field's sign and its bits are shown).
// On a bad --hex line prints a message on stderr and exits with status 2.
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/os.h"
#include "records/field_conversion.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool DecodeHex(const std::string& line, std::string* field) {
  if (line.size() % 2 != 0) return false;
  field->clear();
  for (std::size_t j = 0; j < line.size(); j += 2) {
    const int high = HexValue(line[j]);
    const int low = HexValue(line[j + 1]);
    if (high < 0 || low < 0) return false;
    field->push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The floating-point environment of the program's run.
  platform::SetFloatingPointEnvironment();
  bool hex = false;
  for (int j = 1; j < argc; ++j) {
    if (std::strcmp(argv[j], "--hex") == 0) {
      hex = true;
    } else {
      std::fprintf(stderr, "usage: convert_fields [--hex] < fields\n");
      return 2;
    }
  }
  std::ios::sync_with_stdio(false);
  std::string line;
  std::string field;
  std::string out;
  long line_number = 0;
  while (std::getline(std::cin, line)) {
    ++line_number;
    if (hex) {
      if (!DecodeHex(line, &field)) {
        std::fprintf(stderr, "convert_fields: line %ld: bad hex\n", line_number);
        return 2;
      }
    } else {
      field = line;
    }
    std::int32_t integer = 0;
    const bool integer_ok = records::ConvertIntegerField(field, &integer);
    float real = 0.0f;
    const bool real_ok = records::ConvertRealField(field, &real);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "I %d %" PRId32 " F %d %08" PRIx32 "\n",
                  integer_ok ? 1 : 0, integer_ok ? integer : 0, real_ok ? 1 : 0,
                  std::bit_cast<std::uint32_t>(real));
    out += buffer;
    if (out.size() > (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
