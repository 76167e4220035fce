// A print job on the user's default printer, drawn by the program itself
// through GDI, which every printer driver takes (raw bytes through
// WritePrinter are dropped by the XPS-based and PDF drivers): the bytes that a
// table writes become sheets as a line printer would print them
// (platform/printed_sheets.h), in a fixed-pitch font sized to the printable
// area (as large as 80 columns and 60 lines allow).
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/printed_sheets.h"
#include "platform/shift_jis.h"
#include "platform/win32_api.h"

namespace platform::win32 {

// The error of a job that has no default printer to go to: an error number
// of the program's own (bit 29 marks those of applications), whose text
// (kNoDefaultPrinterText) says what to do; an open that fails with it is
// "file not found", as the system's answer was.
inline constexpr int kNoDefaultPrinter = 0x20000000 | 29;
inline constexpr std::string_view kNoDefaultPrinterText =
    "No default printer: choose one in the printer settings of Windows, or name "
    "the printer device or a file in QUA_PRINTER.";

// The error of a call that failed, as `call` (true where it succeeded) leaves
// it: 0 where it succeeded, else the thread's last error, or `fallback`
// where the call set none. The last error is cleared first, so that an
// error an earlier call left (GetDefaultPrinterW's 122 when it gives the
// size) is not taken for this call's.
template <typename Call>
int ErrorOfCall(Call call, DWORD fallback) {
  SetLastError(0);
  if (call()) return 0;
  const DWORD error = GetLastError();
  return static_cast<int>(error != 0 ? error : fallback);
}

class PrintJob final : private SheetPrinter {
 public:
  // Starts a job titled `title` (ASCII) on the default printer. Returns
  // nothing, with nothing left open, where the system refuses: `*error` is
  // then its error number, kNoDefaultPrinter where there is no default
  // printer, ERROR_OPEN_FAILED for a refusal that gives none.
  static std::unique_ptr<PrintJob> Start(std::string_view title, int* error);
  // A job neither finished nor abandoned is abandoned.
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Takes the next bytes; the sheets they finish are printed. Returns 0 or
  // the error of a sheet that could not be printed.
  int Write(const char* data, std::size_t size);
  // Prints the last sheet and ends the job (EndDoc). Returns 0 or an error.
  int Finish();
  // Ends the job without printing it (AbortDoc).
  void Abandon();

 private:
  PrintJob(HDC dc, HFONT font, int line_pitch, int lines_per_sheet);
  int PrintSheet(std::span<const Strike> strikes) override;

  HDC dc_;
  HFONT font_;
  int line_pitch_;  // device units from one line to the next
  PrintedSheets sheets_;
  bool open_ = true;  // neither finished nor abandoned yet
  UnicodeText wide_;  // reused: a strike's text in UTF-16
};

}  // namespace platform::win32
