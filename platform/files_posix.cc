// Files by name on POSIX: opening them, emptying them, which file a name or
// a stream is, and full paths.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/os_layer.h"

namespace platform {

namespace {

// `path`, absolute, made a full path as the kernel reads it: without "."
// components or repeated slashes, and without a ".." where it names the
// folder above a folder (after a symbolic link, the folder above the link's
// target). From a ".." that names nothing, or follows a name that is no
// folder, on, the rest stays as written, so that an open fails as the
// kernel's would instead of reaching another file. ".." at the root stays
// there; a trailing slash is kept: it says the name is a directory.
std::string KernelFullPath(std::string_view path) {
  std::string result;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(i, end - i);
    if (part == ".." && !result.empty()) {
      struct stat st;
      if (lstat(result.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        if (realpath(result.c_str(), target) != nullptr) result = target;
      }
      if (stat(result.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        result += '/';
        result += path.substr(i);
        return result;
      }
      result.erase(result.rfind('/'));
    } else if (!part.empty() && part != "." && part != "..") {
      result += '/';
      result += part;
    }
    i = end + 1;
  }
  if (result.empty() || path.back() == '/') result += '/';
  return result;
}

// The files that two names can reach: regular files and FIFOs.
bool IsFile(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode); }

FileId IdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Where an open that creates `path` (not there yet) makes the file: the
// folder's identity and the last name, after the dangling links that `path`
// leads through, as the kernel follows them. Nothing where the folder is
// missing too: the open then fails whatever the spelling.
std::optional<std::string> PlaceOfNewFile(std::string path) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit (ELOOP)
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || length == sizeof target) break;
    const std::string_view read(target, static_cast<std::size_t>(length));
    // A relative target is read from the link's folder.
    const std::size_t slash = path.rfind('/');
    path = read.front() == '/' || slash == std::string::npos
               ? std::string(read)
               : path.substr(0, slash + 1) + std::string(read);
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  char place[48];
  std::snprintf(place, sizeof place, "%jx:%jx/", static_cast<std::uintmax_t>(st.st_dev),
                static_cast<std::uintmax_t>(st.st_ino));
  return place + path.substr(slash == std::string::npos ? 0 : slash + 1);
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
    if (errno != ENOENT) return {NamedFile::Kind::kNoFile, {}, {}};
    std::optional<std::string> place = PlaceOfNewFile(path);
    return {NamedFile::Kind::kMissing, {}, place ? std::move(*place) : FullPath(path)};
  }
  if (!IsFile(st)) return {NamedFile::Kind::kNoFile, {}, {}};
  return {NamedFile::Kind::kFile, {IdOf(st), S_ISFIFO(st.st_mode)}, {}};
}

std::string OsLayer::FullPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return KernelFullPath(name);
  std::vector<char> cwd(PATH_MAX);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return name;
  return KernelFullPath(std::string(cwd.data()) + '/' + name);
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
