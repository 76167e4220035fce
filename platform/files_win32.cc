// Files by name on Windows: opening them, emptying them, which file a name
// or a handle is, and full paths.
#include <cstdio>
#include <cstring>

#include "platform/os_layer.h"

namespace platform {

namespace {

// Read and write access, shared with other readers but not with another
// writer; the system refuses a second writer (ERROR_SHARING_VIOLATION).
OpenOutcome CreateFor(const char* path, DWORD access, DWORD disposition) {
  HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {kNoHandle, static_cast<int>(GetLastError())};
  return {HandleOf(handle), 0};
}

// Writes go to the end of a file; a device has no end to go to.
OpenOutcome Appending(OpenOutcome outcome) {
  if (outcome.handle != kNoHandle && GetFileType(Win(outcome.handle)) == FILE_TYPE_DISK) {
    LARGE_INTEGER none = {};
    SetFilePointerEx(Win(outcome.handle), none, nullptr, FILE_END);
  }
  return outcome;
}

// The identity of a disk file: its volume's serial number and its file ID.
std::optional<FileId> IdOf(HANDLE handle) {
  FILE_ID_INFO info;
  FILE_BASIC_INFO basic;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info) ||
      (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
       (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
    return std::nullopt;
  }
  std::uint64_t words[2];
  static_assert(sizeof words == sizeof info.FileId.Identifier);
  std::memcpy(words, info.FileId.Identifier, sizeof words);
  return FileId{info.VolumeSerialNumber, words[0], words[1]};
}

bool InDeviceNamespace(std::string_view path) {
  auto slash = [&](std::size_t i) { return path[i] == '\\' || path[i] == '/'; };
  if (path.size() < 4 || !slash(0) || !slash(1) || !slash(3)) return false;
  if (path[2] == '.') return true;
  if (path[2] != '?') return false;
  const std::string_view rest = path.substr(4);
  return rest.size() >= 5 && _strnicmp(rest.data(), "pipe", 4) == 0 &&
         (rest[4] == '\\' || rest[4] == '/');
}

// Opened for no access at all, which any sharing mode allows; a folder too.
HANDLE OpenForNoAccess(const char* path) {
  return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Where a file that `full` names but that is not there yet would be made:
// its folder's identity and its last name in capitals, as the file system
// compares names (a full path has no trailing dots or blanks left); the
// whole path in capitals where the folder cannot be opened.
std::string PlaceOfNewFile(std::string full) {
  CharUpperBuffA(full.data(), static_cast<DWORD>(full.size()));
  const std::size_t slash = full.find_last_of("\\/");
  if (slash == std::string::npos) return full;
  HANDLE folder = OpenForNoAccess(full.substr(0, slash + 1).c_str());
  if (folder == INVALID_HANDLE_VALUE) return full;
  FILE_ID_INFO info;
  const bool known = GetFileInformationByHandleEx(folder, FileIdInfo, &info, sizeof info);
  CloseHandle(folder);
  if (!known) return full;
  std::uint64_t words[2];
  std::memcpy(words, info.FileId.Identifier, sizeof words);
  char place[64];
  std::snprintf(place, sizeof place, "%llx:%llx:%llx\\",
                static_cast<unsigned long long>(info.VolumeSerialNumber),
                static_cast<unsigned long long>(words[0]),
                static_cast<unsigned long long>(words[1]));
  return place + full.substr(slash + 1);
}

}  // namespace

OpenOutcome OsLayer::Open(const std::string& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::kReadWriteCreate: return CreateFor(path.c_str(), kReadWrite, OPEN_ALWAYS);
    case OpenMode::kReadWriteExisting: return CreateFor(path.c_str(), kReadWrite, OPEN_EXISTING);
    case OpenMode::kReadOnly: return CreateFor(path.c_str(), GENERIC_READ, OPEN_EXISTING);
    case OpenMode::kReadOnlyCreate: return CreateFor(path.c_str(), GENERIC_READ, OPEN_ALWAYS);
    case OpenMode::kWriteAppendCreate:
      return Appending(CreateFor(path.c_str(), kReadWrite, OPEN_ALWAYS));
  }
  return {kNoHandle, ERROR_INVALID_PARAMETER};
}

int OsLayer::Empty(Handle handle) {
  if (GetFileType(Win(handle)) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(Win(handle), start, nullptr, FILE_BEGIN) || !SetEndOfFile(Win(handle))) {
    return static_cast<int>(GetLastError());
  }
  return 0;
}

// A handle writes where its own file pointer stands, even one that cmd
// opened for ">>" (it only moves the pointer to the end once): none is
// taken to append.
std::optional<StreamFile> OsLayer::FileOf(Handle handle) {
  std::optional<FileId> id = IdOf(Win(handle));
  if (!id) return std::nullopt;
  return StreamFile{*id, false};
}

// The name opened for no access (OpenForNoAccess). A name in the device
// namespace (\\.\ or //./: devices and named pipes) or a pipe
// through \\?\pipe\ is not opened: opening a pipe connects to its server
// and takes up one of its instances.
NamedFile OsLayer::FileAt(const std::string& path) {
  if (InDeviceNamespace(path)) return {NamedFile::Kind::kNoFile, {}, {}};
  HANDLE handle = OpenForNoAccess(path.c_str());
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return {NamedFile::Kind::kNoFile, {}, {}};
    }
    return {NamedFile::Kind::kMissing, {}, PlaceOfNewFile(FullPath(path))};
  }
  std::optional<FileId> id = IdOf(handle);
  CloseHandle(handle);
  if (!id) return {NamedFile::Kind::kNoFile, {}, {}};
  return {NamedFile::Kind::kFile, {*id, false}, {}};
}

std::string OsLayer::FullPath(const std::string& name) {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameA(name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (length == 0) return name;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

OpenOutcome OsLayer::OpenReportFile(const char* path) {
  HANDLE handle = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {kNoHandle, static_cast<int>(GetLastError())};
  return {HandleOf(handle), 0};
}

OpenError ClassifyOpenError(int error) {
  if (error == win32::kNoDefaultPrinter) return OpenError::kNotFound;
  switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return OpenError::kNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return OpenError::kTooManyFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return OpenError::kAccessDenied;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT: return OpenError::kNoDevice;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return OpenError::kAlreadyExists;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return OpenError::kBadName;
    default: return OpenError::kOther;  // ERROR_SHARING_VIOLATION among them
  }
}

}  // namespace platform
