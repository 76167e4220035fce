// How a record or read operation fails: the catalogue number of its report
// and the OS error behind it. The numbers that the record engine itself
// gives are here; the rest of the catalogue is the run-time's
// (runtime/reports.h).
#pragma once

namespace records {

// Number 0: success.
struct Failure {
  int number = 0;
  int os_error = 0;  // 0 when there is none
  explicit operator bool() const { return number != 0; }
};

// The end of the keyboard's input, as an answer read's status (the run-time
// reports it as 24).
inline constexpr int kEndOfInput = -1;
inline constexpr int kInputRecordTooLong = 22;
inline constexpr int kErrorDuringWrite = 38;
inline constexpr int kErrorDuringRead = 39;
inline constexpr int kInputConversionError = 64;
inline constexpr int kRecordOverflow = 66;

}  // namespace records
