// The loop that hands a record to the system until the system has taken all
// of it, the same on every platform: one call where the system takes the
// whole record, more where it takes a part (a pipe, a signal in between).
//
//   takes 10 of 10                 -> 0
//   takes 4, then 6                -> 0
//   takes 4, then fails with EPIPE -> EPIPE
//   takes 0 and says nothing wrong -> `stalled`
//
// A call that takes nothing and reports no error (a full non-blocking pipe, a
// device that refuses silently) would be repeated for ever: it is a failed
// write, with the error number `stalled` standing for it.
#pragma once

#include <cstddef>

namespace platform {

// What one call of the system did: units taken, or its error number.
struct WriteStep {
  std::size_t taken = 0;
  int error = 0;
};

// Writes `size` units through `write_once(data, size)`, which makes one call
// of the system (retrying one that a signal cut short, if the platform has
// such) and returns a WriteStep. Returns 0 or an error number.
template <typename Unit, typename WriteOnce>
[[gnu::always_inline]] inline int WriteEvery(const Unit* data, std::size_t size, int stalled,
                                             WriteOnce write_once) {
  while (size > 0) {
    const WriteStep step = write_once(data, size);
    if (step.error != 0) return step.error;
    if (step.taken == 0) return stalled;
    data += step.taken;
    size -= step.taken;
  }
  return 0;
}

}  // namespace platform
