// What is done with an open stream on POSIX: reads, bounded writes, seeks,
// the stream's kind, the standard streams and the close.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/os_layer.h"

namespace platform {

// The standard streams are the descriptors 0, 1 and 2. A closed one gets a
// placeholder (/dev/null) in its place at once, so that no file the program
// opens later takes its number and is mistaken for it; the placeholder is
// never handed out as the stream.
OsLayer::OsLayer() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    standard_[fd] = HandleOf(fd);
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free number: this one, the lower ones being
    // open by now.
    if (open("/dev/null", O_RDWR) == fd) standard_[fd] = kNoHandle;
  }
}

// A signal that cuts a read short is not retried: the reader asks whether a
// control event came (ErrorNumbers().interrupted).
ReadOutcome OsLayer::Read(Handle handle, char* buffer, std::size_t size) {
  ssize_t n = read(Fd(handle), buffer, size);
  const int error = errno;
  HandOverAnyControlEvent();
  if (n < 0) return {0, error};
  return {static_cast<std::size_t>(n), 0};
}

int OsLayer::SeekBack(Handle handle, std::size_t bytes) {
  off_t offset = -static_cast<off_t>(bytes);
  return lseek(Fd(handle), offset, SEEK_CUR) < 0 ? errno : 0;
}

bool OsLayer::IsTerminal(Handle handle) { return isatty(Fd(handle)) == 1; }

StreamType OsLayer::TypeOf(Handle handle) {
  struct stat st;
  if (fstat(Fd(handle), &st) != 0) return StreamType::kUnknown;
  if (S_ISREG(st.st_mode)) return StreamType::kDiskFile;
  if (S_ISCHR(st.st_mode)) return StreamType::kCharacterDevice;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return StreamType::kPipe;
  return StreamType::kUnknown;
}

// The loop of platform/write_every.h, each call waiting for room in the
// stream (poll) and writing no more than a pipe takes at once, so that no
// call blocks past the limit. A signal or a full pipe sends it back to the
// wait, which counts what is left of the time. Safe in signal context.
std::optional<int> OsLayer::WriteBounded(Handle handle, const char* data, std::size_t size,
                                         int milliseconds) {
  const std::int64_t deadline = Milliseconds() + milliseconds;
  return WriteEvery(data, size, EIO, [&](const char* part, std::size_t length) {
    for (;;) {
      const std::int64_t left = deadline - Milliseconds();
      if (left <= 0) return WriteStep{0, ETIMEDOUT};
      struct pollfd room = {Fd(handle), POLLOUT, 0};
      const int ready = poll(&room, 1, static_cast<int>(left));
      if (ready < 0 && errno != EINTR) return WriteStep{0, errno};
      if (ready <= 0) continue;
      const ssize_t n = WriteCall(handle, part, std::min<std::size_t>(length, PIPE_BUF));
      const int error = n < 0 ? errno : 0;
      HandOverAnyControlEvent();
      if (error == EINTR || error == EAGAIN) continue;
      return WriteStep{n < 0 ? 0 : static_cast<std::size_t>(n), error};
    }
  });
}

// Not retried on EINTR: the descriptor is gone either way.
int OsLayer::CloseStream(Handle handle) { return close(Fd(handle)) == 0 ? 0 : errno; }

const Errors& ErrorNumbers() {
  static const Errors errors = {
      .interrupted = EINTR,
      .end_of_file = -1,  // POSIX reports the end as a read of zero bytes
      .in_use = EBUSY,
      .timed_out = ETIMEDOUT,
  };
  return errors;
}

}  // namespace platform
