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

class PrintJob final : private SheetPrinter {
 public:
  // Starts a job titled `title` (ASCII) on the default printer. Returns
  // nothing, with nothing left open, where the system refuses: `*error` is
  // then its error number, ERROR_FILE_NOT_FOUND where there is no default
  // printer (the system's own answer), ERROR_OPEN_FAILED for a refusal that
  // gives none.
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
