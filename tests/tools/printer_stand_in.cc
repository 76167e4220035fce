// A printer command for the end-to-end tests, the same on every platform:
//
//   printer_stand_in [--echo] [--say TEXT] [--exit N] [--linger S] [FILE]
//
// Reads its standard input to the end and appends every byte to FILE (when
// given) and to its standard output (--echo); then writes TEXT and a line
// feed to its standard error (--say), waits S seconds (--linger: a printer
// command slow to end) and exits with status N (default 0).
// Bytes pass unchanged: no line-end translation on Windows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  bool echo = false;
  const char* say = nullptr;
  int status = 0;
  int linger = 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--echo") == 0) {
      echo = true;
    } else if (std::strcmp(argv[i], "--say") == 0 && i + 1 < argc) {
      say = argv[++i];
    } else if (std::strcmp(argv[i], "--exit") == 0 && i + 1 < argc) {
      status = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--linger") == 0 && i + 1 < argc) {
      linger = std::atoi(argv[++i]);
    } else {
      path = argv[i];
    }
  }
  std::FILE* file = path != nullptr ? std::fopen(path, "ab") : nullptr;
  if (path != nullptr && file == nullptr) return 2;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
    if (file != nullptr) std::fwrite(buffer, 1, n, file);
    if (echo) std::fwrite(buffer, 1, n, stdout);
  }
  if (file != nullptr && std::fclose(file) != 0) return 2;
  std::fflush(stdout);
  if (say != nullptr) std::fprintf(stderr, "%s\n", say);
  std::this_thread::sleep_for(std::chrono::seconds(linger));
  return status;
}
