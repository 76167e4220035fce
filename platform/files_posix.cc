// Files by name on POSIX: opening them, emptying them, which file a name or
// a stream is, and full paths.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include "platform/os_layer.h"

namespace platform {

namespace {

// `path`, absolute, without "." and ".." components or repeated slashes, as a
// full-path function makes it; ".." at the root stays there. A trailing slash
// is kept: it says the name is a directory.
std::string NormalizedPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string result;
  for (std::string_view part : parts) {
    result += '/';
    result += part;
  }
  if (result.empty() || path.back() == '/') result += '/';
  return result;
}

// The files that two names can reach: regular files and FIFOs.
bool IsFile(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode); }

FileId IdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

OpenOutcome OsLayer::Open(const std::string& path, OpenMode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::kReadWriteExisting: flags |= O_RDWR; break;
    case OpenMode::kReadOnly: flags |= O_RDONLY; break;
    case OpenMode::kReadOnlyCreate: flags |= O_RDONLY | O_CREAT; break;
    case OpenMode::kWriteAppendCreate: flags |= O_WRONLY | O_APPEND | O_CREAT; break;
  }
  return OpenPath(path.c_str(), flags);
}

OpenOutcome OsLayer::OpenPath(const char* path, int flags) {
  const CallResult fd = RetryInterrupted([&] { return open(path, flags, 0666); });
  if (fd.result < 0) return {kNoHandle, fd.error};
  return {HandleOf(static_cast<int>(fd.result)), 0};
}

// A FIFO or a device has nothing to empty (EINVAL).
int OsLayer::Empty(Handle handle) {
  return ftruncate(Fd(handle), 0) == 0 || errno == EINVAL ? 0 : errno;
}

std::optional<StreamFile> OsLayer::FileOf(Handle handle) {
  struct stat st;
  if (fstat(Fd(handle), &st) != 0 || !IsFile(st)) return std::nullopt;
  // Every write to a FIFO goes after what others wrote, as with O_APPEND.
  const int flags = fcntl(Fd(handle), F_GETFL);
  return StreamFile{IdOf(st), S_ISFIFO(st.st_mode) || (flags >= 0 && (flags & O_APPEND) != 0)};
}

NamedFile OsLayer::FileAt(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    return {errno == ENOENT ? NamedFile::Kind::kMissing : NamedFile::Kind::kNoFile, {}};
  }
  if (!IsFile(st)) return {NamedFile::Kind::kNoFile, {}};
  return {NamedFile::Kind::kFile, {IdOf(st), S_ISFIFO(st.st_mode)}};
}

std::string OsLayer::FullPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return NormalizedPath(name);
  std::vector<char> cwd(PATH_MAX);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return name;
  return NormalizedPath(std::string(cwd.data()) + '/' + name);
}

// Opened without waiting: a FIFO that nobody reads is a file that cannot
// be opened (ENXIO), not one to wait for. Writes to it wait as any others.
OpenOutcome OsLayer::OpenReportFile(const char* path) {
  const CallResult fd = RetryInterrupted<AfterEachCall::kNothing>(
      [&] { return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666); });
  if (fd.result < 0) return {kNoHandle, fd.error};
  fcntl(static_cast<int>(fd.result), F_SETFL, O_APPEND);
  return {HandleOf(static_cast<int>(fd.result)), 0};
}

OpenError ClassifyOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return OpenError::kNotFound;
    case EMFILE:
    case ENFILE: return OpenError::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS: return OpenError::kAccessDenied;
    case ENODEV:
    case ENXIO: return OpenError::kNoDevice;
    case EEXIST: return OpenError::kAlreadyExists;
    case ENAMETOOLONG:
    case ELOOP: return OpenError::kBadName;
    default: return OpenError::kOther;  // EBUSY, a file another channel uses, among them
  }
}

}  // namespace platform
