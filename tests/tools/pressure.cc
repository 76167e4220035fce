// Reference-test tool for table::SaturationPressure.
//
// Reads one temperature in degrees Celsius per line on stdin, either as the
// binary32 bit pattern in hex with a 0x prefix ("0x43889333") or as a decimal
// number ("-273.15", "1e3", "nan", "inf"; rounded to the nearest binary32 by
// strtof). Blank lines are skipped. For each temperature prints one line:
//
//   TEMPERATURE_BITS PRESSURE_BITS A_BITS EXP_A_BITS
//
// all in hex with a 0x prefix: the binary32 temperature actually used, the
// binary32 result of SaturationPressure, the binary64 exponent `a` before exp
// (SaturationExponent) and the binary64 std::exp(a) that SaturationPressure
// rounds to binary32. On an unreadable line prints a message on stderr and
// exits with status 2.
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/os.h"
#include "table/saturation_pressure.h"

namespace {

bool ParseTemperature(const std::string& text, float* value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    errno = 0;
    const unsigned long bits = std::strtoul(begin + 2, &end, 16);
    if (errno != 0 || end == begin + 2 || *end != '\0' || bits > 0xffffffffUL) return false;
    *value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return true;
  }
  *value = std::strtof(begin, &end);  // ERANGE is fine: +-inf or a subnormal.
  return end != begin && *end == '\0';
}

}  // namespace

int main() {
  // The floating-point environment of the program's run.
  platform::SetFloatingPointEnvironment();
  std::string line;
  long number = 0;
  while (std::getline(std::cin, line)) {
    ++number;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const std::size_t last = line.find_last_not_of(" \t\r");
    const std::string text = line.substr(first, last - first + 1);
    float celsius = 0.0f;
    if (!ParseTemperature(text, &celsius)) {
      std::fprintf(stderr, "pressure: line %ld: not a temperature: %s\n", number, text.c_str());
      return 2;
    }
    const float pressure = table::SaturationPressure(celsius);
    const double a = table::SaturationExponent(celsius);
    const double exp_a = std::exp(a);
    std::printf("0x%08" PRIx32 " 0x%08" PRIx32 " 0x%016" PRIx64 " 0x%016" PRIx64 "\n",
                std::bit_cast<std::uint32_t>(celsius), std::bit_cast<std::uint32_t>(pressure),
                std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(exp_a));
  }
  return 0;
}
