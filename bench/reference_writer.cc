// The speed reference: writes the records of a capture file (see
// record_capture.cc) to the standard output, one write per record. The whole
// file is read into memory first; only the writes are timed, and their
// elapsed seconds are printed on the standard error stream, so the reference
// is the cost of the writes alone (loading 90 MB would cost it a third of a
// second more).
//
//   reference_writer CAPTURE_FILE
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reference_writer CAPTURE_FILE\n");
    return 2;
  }
  platform::Os& os = platform::SystemOs();
  platform::OpenOutcome file = os.Open(argv[1], platform::OpenMode::kReadOnly);
  if (file.handle == platform::kNoHandle) return 1;
  std::vector<char> bytes;
  for (;;) {
    std::size_t at = bytes.size();
    bytes.resize(at + (1 << 20));
    platform::ReadOutcome read = os.Read(file.handle, bytes.data() + at, 1 << 20);
    bytes.resize(at + read.bytes);
    if (read.error != 0) return 1;
    if (read.bytes == 0) break;
  }
  os.Close(file.handle, platform::kNoTimeLimit);
  const platform::Handle out = os.StandardHandle(platform::StandardStream::kOutput);
  auto start = std::chrono::steady_clock::now();
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    std::uint32_t length;
    std::memcpy(&length, bytes.data() + at, 4);
    at += 4;
    if (os.Write(out, bytes.data() + at, length) != 0) return 1;
    at += length;
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "%.6f\n", elapsed.count());
  return 0;
}
