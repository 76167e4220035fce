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
#include "tests/forwarding_os.h"

namespace {

std::FILE* g_capture = nullptr;

// The real OS, with the standard output's writes going to the capture file,
// unrendered: the reference writer replays the bytes the program wrote.
class CapturingOs final : public testing_support::ForwardingOs {
 public:
  using ForwardingOs::ForwardingOs;

  int Write(platform::Handle h, const char* data, std::size_t size) override {
    if (h != inner().StandardHandle(platform::StandardStream::kOutput)) {
      return inner().Write(h, data, size);
    }
    std::uint32_t length = static_cast<std::uint32_t>(size);
    std::fwrite(&length, sizeof length, 1, g_capture);
    std::fwrite(data, 1, size, g_capture);
    return 0;
  }
  void RenderShiftJisAsUnicode(platform::Handle) override {}
  void RenderEraseWithCursorHome(platform::Handle) override {}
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
