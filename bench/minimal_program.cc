// The yardstick for start-up time and memory: a minimal C++ program that
// prints 20 lines.
#include <cstdio>

int main() {
  for (int i = 0; i < 20; ++i) std::printf("line %d of a minimal C++ program\n", i + 1);
  return 0;
}
