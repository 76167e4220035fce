#include "platform/print_job_win32.h"

#include <winspool.h>

#include <string>

namespace platform::win32 {
namespace {

// The face asked for: a fixed-pitch font that every Windows has. The table's
// text is ASCII.
constexpr wchar_t kFace[] = L"Courier New";
// The em height at which a font's proportions are measured, in device units.
constexpr int kReferenceEm = 1000;

HFONT CreateType(int em) {
  return CreateFontW(-em, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                     FIXED_PITCH | FF_MODERN, kFace);
}

// The font's measures on `dc`: the advance of a digit (what a table prints)
// and the pitch of its lines.
TypeMeasures Measure(HDC dc, HFONT font, int em) {
  const HGDIOBJ before = SelectObject(dc, font);
  TEXTMETRICW metrics = {};
  SIZE digits = {};
  GetTextMetricsW(dc, &metrics);
  GetTextExtentPoint32W(dc, L"0123456789", 10, &digits);
  SelectObject(dc, before);
  return {em, static_cast<int>((digits.cx + 9) / 10),
          static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading)};
}

struct Type {
  HFONT font;
  int line_pitch;
  int lines_per_sheet;
};

// The largest type in which kSheetColumns columns and kSheetLines lines fit
// the printable area: estimated from the font's proportions, then made
// smaller while the font's own measures at that size do not fit. Null font
// where the system made none.
Type ChooseType(HDC dc) {
  const int width = GetDeviceCaps(dc, HORZRES);
  const int height = GetDeviceCaps(dc, VERTRES);
  HFONT reference = CreateType(kReferenceEm);
  if (reference == nullptr) return {};
  int em = FittingEm(width, height, Measure(dc, reference, kReferenceEm));
  DeleteObject(reference);
  for (;;) {
    HFONT font = CreateType(em);
    if (font == nullptr) return {};
    const TypeMeasures measures = Measure(dc, font, em);
    const bool fits =
        measures.advance * kSheetColumns <= width && measures.line_pitch * kSheetLines <= height;
    if (fits || em == 1) {
      const int pitch = measures.line_pitch > 0 ? measures.line_pitch : 1;
      return {font, pitch, height / pitch > 0 ? height / pitch : 1};
    }
    DeleteObject(font);
    --em;
  }
}

// The default printer's name, or nothing with the error: kNoDefaultPrinter
// where the system says there is none (ERROR_FILE_NOT_FOUND).
bool DefaultPrinter(std::wstring* name, int* error) {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);  // the size asked for, the NUL included
  if (size != 0) name->assign(size, L'\0');
  *error = ErrorOfCall([&] { return size != 0 && GetDefaultPrinterW(name->data(), &size); },
                       ERROR_FILE_NOT_FOUND);
  if (*error == ERROR_FILE_NOT_FOUND) *error = kNoDefaultPrinter;
  if (*error != 0) return false;
  name->resize(name->find(L'\0'));
  return true;
}

}  // namespace

std::unique_ptr<PrintJob> PrintJob::Start(std::string_view title, int* error) {
  std::wstring printer;
  if (!DefaultPrinter(&printer, error)) return nullptr;
  HDC dc = nullptr;
  *error = ErrorOfCall(
      [&] { return (dc = CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr)) != nullptr; },
      ERROR_OPEN_FAILED);
  if (dc == nullptr) return nullptr;
  Type type;
  *error = ErrorOfCall([&] { return (type = ChooseType(dc)).font != nullptr; }, ERROR_OPEN_FAILED);
  if (type.font == nullptr) {
    DeleteDC(dc);
    return nullptr;
  }
  const std::wstring document(title.begin(), title.end());
  DOCINFOW doc = {};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = document.c_str();
  *error = ErrorOfCall([&] { return StartDocW(dc, &doc) > 0; }, ERROR_OPEN_FAILED);
  if (*error != 0) {
    DeleteObject(type.font);
    DeleteDC(dc);
    return nullptr;
  }
  return std::unique_ptr<PrintJob>(
      new PrintJob(dc, type.font, type.line_pitch, type.lines_per_sheet));
}

PrintJob::PrintJob(HDC dc, HFONT font, int line_pitch, int lines_per_sheet)
    : dc_(dc), font_(font), line_pitch_(line_pitch), sheets_(lines_per_sheet, *this) {}

PrintJob::~PrintJob() {
  Abandon();
  DeleteDC(dc_);
  DeleteObject(font_);
}

int PrintJob::Write(const char* data, std::size_t size) {
  return sheets_.Take(std::string_view(data, size));
}

int PrintJob::Finish() {
  if (const int error = sheets_.Finish()) return error;  // abandoned by the destructor
  open_ = false;
  return ErrorOfCall([&] { return EndDoc(dc_) > 0; }, ERROR_WRITE_FAULT);
}

void PrintJob::Abandon() {
  if (open_) AbortDoc(dc_);
  open_ = false;
}

// One sheet: its strikes from the left edge of the printable area, each line
// a line pitch below the last, drawn over one another where they share a line
// (a transparent background).
int PrintJob::PrintSheet(std::span<const Strike> strikes) {
  if (int error = ErrorOfCall([&] { return StartPage(dc_) > 0; }, ERROR_WRITE_FAULT)) {
    return error;
  }
  // Set after StartPage: a driver may give each page the defaults again.
  SelectObject(dc_, font_);
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  for (const Strike& strike : strikes) {
    wide_.clear();
    ShiftJisToUnicode(strike.text, &wide_);
    if (int error = ErrorOfCall(
            [&] {
              return TextOutW(dc_, 0, strike.line * line_pitch_, wide_.data(),
                              static_cast<int>(wide_.size())) != FALSE;
            },
            ERROR_WRITE_FAULT)) {
      return error;
    }
  }
  return ErrorOfCall([&] { return EndPage(dc_) > 0; }, ERROR_WRITE_FAULT);
}

}  // namespace platform::win32
