// The yardstick for start-up time and memory: a minimal C++ program that
// prints 20 lines.
#include <iostream>

int main() {
  for (int i = 0; i < 20; ++i) std::cout << "line " << i + 1 << " of a minimal C++ program\n";
  return 0;
}
