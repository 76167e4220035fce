// A table as CSV (RFC 4180, CR LF line ends), for spreadsheets and scripts:
// the header line "temperature_degC,pressure_Pa", then one line for each
// column of each row of the table, in the table's order, the last row whole
// (TableValues). Each value is the binary32 that the table computes, written
// as the shortest decimal that reads back to it (std::to_chars); a value
// with no decimal is written as the spreadsheets' own value for it:
//
//   611.2127     611.2127        1000000      1e+06
//   -10.5        -10.5           NaN          #N/A   (not available)
//   0.1f         0.1             +-infinity   #NUM!  (a number out of range)
//
// A table's temperatures are finite. Their pressures are NaN below -273.15
// degrees, where the formula has no value (#N/A, as the table shows NaN),
// and +inf from where its value overflows binary32 (about 2452 degrees).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace table {

// Where the CSV goes: blocks of whole lines, each line with its CR LF.
class LineSink {
 public:
  virtual void WriteLines(std::string_view lines) = 0;

 protected:
  ~LineSink() = default;
};

inline constexpr std::string_view kCsvHeader = "temperature_degC,pressure_Pa\r\n";

// Writes the CSV of the table for these bounds and pitch number
// (TableGenerator's requirements), in blocks of about 4 KiB.
void CsvTable(LineSink& sink, float tmin, float tmax, std::int32_t pitch_number);

// The longest value CsvValue writes.
inline constexpr std::size_t kCsvValueMax = 16;

// One value as the CSV writes it, into `out` (kCsvValueMax bytes at least);
// returns its length.
std::size_t CsvValue(float value, char* out);

}  // namespace table
