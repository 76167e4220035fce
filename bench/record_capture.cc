// Runs the real dialogue with answers from the standard input and records
// every write to the standard output as one record of a capture file:
// a 32-bit little-endian length, then the bytes. The reference writer replays
// the file one write per record.
//
//   record_capture CAPTURE_FILE < answers
#include <cstdint>
#include <cstdio>
#include <string>

#include "dialogue/dialogue_loop.h"
#include "platform/os.h"
#include "runtime/frame.h"

namespace {

std::FILE* g_capture = nullptr;

// The real OS, with the standard output's writes going to the capture file.
class CapturingOs final : public platform::Os {
 public:
  explicit CapturingOs(platform::Os& inner) : inner_(inner) {}

  platform::ReadOutcome Read(platform::Handle h, char* b, std::size_t n) override {
    return inner_.Read(h, b, n);
  }
  int Write(platform::Handle h, const char* data, std::size_t size) override {
    if (h != inner_.StandardHandle(platform::StandardStream::kOutput)) {
      return inner_.Write(h, data, size);
    }
    std::uint32_t length = static_cast<std::uint32_t>(size);
    std::fwrite(&length, sizeof length, 1, g_capture);
    std::fwrite(data, 1, size, g_capture);
    return 0;
  }
  int WriteWithin(platform::Handle h, const char* data, std::size_t size, int ms) override {
    return inner_.WriteWithin(h, data, size, ms);
  }
  int Close(platform::Handle h, int ms) override { return inner_.Close(h, ms); }
  int CloseAtFault(platform::Handle h) override { return inner_.CloseAtFault(h); }
  int SeekBack(platform::Handle h, std::size_t n) override { return inner_.SeekBack(h, n); }
  bool IsTerminal(platform::Handle h) override { return inner_.IsTerminal(h); }
  platform::StreamType TypeOf(platform::Handle h) override { return inner_.TypeOf(h); }
  platform::OpenOutcome Open(const std::string& p, platform::OpenMode m) override {
    return inner_.Open(p, m);
  }
  int Empty(platform::Handle h) override { return inner_.Empty(h); }
  std::optional<platform::StreamFile> FileOf(platform::Handle h) override {
    return inner_.FileOf(h);
  }
  platform::NamedFile FileAt(const std::string& p) override { return inner_.FileAt(p); }
  platform::OpenOutcome OpenPrinter(const platform::PrinterSetting& printer, bool r,
                                    std::string_view title) override {
    return inner_.OpenPrinter(printer, r, title);
  }
  platform::OpenOutcome OpenConsole(bool r) override { return inner_.OpenConsole(r); }
  platform::OpenOutcome OpenReportFile(const char* p) override { return inner_.OpenReportFile(p); }
  platform::Handle StandardHandle(platform::StandardStream s) override {
    return inner_.StandardHandle(s);
  }
  std::optional<std::string> GetEnv(const char* n) override { return inner_.GetEnv(n); }
  std::string FullPath(const std::string& n) override { return inner_.FullPath(n); }
  std::optional<std::string> ErrorText(int e) override { return inner_.ErrorText(e); }
  void Yield() override { inner_.Yield(); }
  void Sleep(int ms) override { inner_.Sleep(ms); }
  std::int64_t Milliseconds() override { return inner_.Milliseconds(); }
  void WaitForProcessEnd() override { inner_.WaitForProcessEnd(); }
  void RenderShiftJisAsUnicode(platform::Handle) override {}
  void RenderEraseWithCursorHome(platform::Handle) override {}
  bool ControlEventArrived() override { return inner_.ControlEventArrived(); }

 private:
  platform::Os& inner_;
};

void FlushAndExit(std::uint32_t status) {
  std::fclose(g_capture);
  platform::ExitProcess(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_capture CAPTURE_FILE < answers\n");
    return 2;
  }
  g_capture = std::fopen(argv[1], "wb");
  if (g_capture == nullptr) return 1;
  CapturingOs os(platform::SystemOs());
  static runtime::Frame frame(os, FlushAndExit, runtime::ReadRunSettings(os));
  dialogue::DialogueLoop(frame);
  FlushAndExit(0);
}
