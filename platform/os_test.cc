// The real OS layer's files, the same on every platform: opening and emptying,
// a file's identity, what a failed open means, appending and moving back.
#include "platform/os.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

// What FileAt finds at `path`: its kind, and the identity of a file.
NamedFile::Kind KindAt(const std::string& path) { return SystemOs().FileAt(path).kind; }
std::optional<FileId> IdAt(const std::string& path) {
  const NamedFile named = SystemOs().FileAt(path);
  if (named.kind != NamedFile::Kind::kFile) return std::nullopt;
  return named.file.id;
}

class SystemFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: test processes run side by side.
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("morv-os-" + std::to_string(random()) + "-" + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directory(dir_));
    path_ = (dir_ / "file").string();
    Put("keep");
  }
  void TearDown() override {
    for (Handle handle : handles_) SystemOs().Close(handle, kNoTimeLimit);
    std::filesystem::remove_all(dir_);
  }
  void Put(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Contents() const {
    std::ifstream file(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
  // The error of an open, 0 when it succeeds (the handle is kept to close).
  int ErrorOfOpen(const std::string& path, OpenMode mode) {
    OpenOutcome outcome = SystemOs().Open(path, mode);
    if (outcome.handle != kNoHandle) handles_.push_back(outcome.handle);
    return outcome.handle == kNoHandle ? outcome.error : 0;
  }
  // What a refused open means; kOther for a sharing refusal.
  std::optional<OpenError> Refusal(const std::string& path, OpenMode mode) {
    const int error = ErrorOfOpen(path, mode);
    if (error == 0) return std::nullopt;
    return ClassifyOpenError(error);
  }
  void CloseAll() {
    for (Handle handle : handles_) EXPECT_EQ(SystemOs().Close(handle, kNoTimeLimit), 0);
    handles_.clear();
  }
  int Write(const std::string& bytes) {
    return SystemOs().Write(handles_.back(), bytes.data(), bytes.size());
  }

  std::filesystem::path dir_;
  std::string path_;
  std::vector<Handle> handles_;
};

// An open empties nothing: the frame empties the screen's file once the rule
// of one writer per file allows the open. A read-only open that creates (the
// retry of one refused for writing) makes the file.
TEST_F(SystemFileTest, OpeningEmptiesNothingEmptyDoes) {
  ASSERT_EQ(ErrorOfOpen(path_, OpenMode::kReadWriteCreate), 0);
  EXPECT_EQ(Contents(), "keep");
  EXPECT_EQ(SystemOs().Empty(handles_.back()), 0);
  EXPECT_EQ(Contents(), "");
  const std::string made = (dir_ / "made").string();
  EXPECT_EQ(ErrorOfOpen(made, OpenMode::kReadOnlyCreate), 0);
  EXPECT_TRUE(std::filesystem::exists(made));
}

// A file is the same file whatever the name or the open that reaches it;
// devices have no identity, being everyone's.
TEST_F(SystemFileTest, AFileIsKnownByItsIdentity) {
  const std::string other = (dir_ / "other").string();
  std::ofstream(other) << "x";
  ASSERT_EQ(ErrorOfOpen(path_, OpenMode::kReadOnly), 0);
  std::optional<StreamFile> opened = SystemOs().FileOf(handles_.back());
  ASSERT_TRUE(opened.has_value());
  EXPECT_FALSE(opened->appends);
  EXPECT_EQ(IdAt(path_), opened->id);
  ASSERT_TRUE(IdAt(other).has_value());
  EXPECT_NE(IdAt(other), opened->id);
  EXPECT_EQ(KindAt((dir_ / "missing").string()), NamedFile::Kind::kMissing);
  EXPECT_EQ(KindAt((dir_ / "missing" / "file").string()), NamedFile::Kind::kMissing);
  EXPECT_EQ(KindAt(dir_.string()), NamedFile::Kind::kNoFile);  // a folder is no file
#if defined(_WIN32)
  const std::string null_device = "NUL";
#else
  const std::string null_device = "/dev/null";
  // Another name for it, and an appending open, which says so.
  const std::string link = (dir_ / "link").string();
  std::filesystem::create_symlink(path_, link);
  EXPECT_EQ(IdAt(link), opened->id);
  ASSERT_EQ(ErrorOfOpen(link, OpenMode::kWriteAppendCreate), 0);
  std::optional<StreamFile> appending = SystemOs().FileOf(handles_.back());
  ASSERT_TRUE(appending.has_value());
  EXPECT_EQ(appending->id, opened->id);
  EXPECT_TRUE(appending->appends);
#endif
  EXPECT_EQ(KindAt(null_device), NamedFile::Kind::kNoFile);
  ASSERT_EQ(ErrorOfOpen(null_device, OpenMode::kReadWriteExisting), 0);
  EXPECT_EQ(SystemOs().FileOf(handles_.back()), std::nullopt);
}

TEST_F(SystemFileTest, AppendingWritesGoAtTheEnd) {
  ASSERT_EQ(ErrorOfOpen(path_, OpenMode::kWriteAppendCreate), 0);
  EXPECT_EQ(Write(" table\r"), 0);
  CloseAll();
  ASSERT_EQ(ErrorOfOpen(path_, OpenMode::kWriteAppendCreate), 0);
  EXPECT_EQ(Write("\n"), 0);
  CloseAll();
  EXPECT_EQ(Contents(), "keep table\r\n");
}

TEST_F(SystemFileTest, AWriteToAReadOnlyOpenIsRefused) {
  ASSERT_EQ(ErrorOfOpen(path_, OpenMode::kReadOnly), 0);
  EXPECT_NE(Write("x"), 0);
  CloseAll();
  EXPECT_EQ(Contents(), "keep");
}

TEST_F(SystemFileTest, AMissingFileOrFolderIsNotFound) {
  const std::string missing = (dir_ / "missing").string();
  const std::string in_missing_folder = (dir_ / "missing" / "file").string();
  EXPECT_EQ(Refusal(missing, OpenMode::kReadOnly), OpenError::kNotFound);
  EXPECT_EQ(Refusal(missing, OpenMode::kReadWriteExisting), OpenError::kNotFound);
  EXPECT_EQ(Refusal(in_missing_folder, OpenMode::kReadWriteCreate), OpenError::kNotFound);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(SystemFileTest, SeekBackGivesTheBytesToTheNextRead) {
  ASSERT_EQ(ErrorOfOpen(path_, OpenMode::kReadOnly), 0);
  char buffer[8];
  ReadOutcome read = SystemOs().Read(handles_.back(), buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, read.bytes), "keep");
  EXPECT_EQ(SystemOs().SeekBack(handles_.back(), 2), 0);
  read = SystemOs().Read(handles_.back(), buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, read.bytes), "ep");
  EXPECT_EQ(SystemOs().TypeOf(handles_.back()), StreamType::kDiskFile);
  EXPECT_FALSE(SystemOs().IsTerminal(handles_.back()));
}

#if defined(_WIN32)
// On Windows the system's sharing mode refuses a second writer among the
// program's own opens too (the frame's rule covers the rest).
TEST_F(SystemFileTest, TheSystemSharesAFileBetweenReadersOnly) {
  const std::optional<OpenError> busy = OpenError::kOther;
  EXPECT_EQ(Refusal(path_, OpenMode::kReadOnly), std::nullopt);
  EXPECT_EQ(Refusal(path_, OpenMode::kReadOnly), std::nullopt);
  EXPECT_EQ(Refusal(path_, OpenMode::kReadWriteCreate), busy);
  EXPECT_EQ(Refusal(path_, OpenMode::kWriteAppendCreate), busy);
  CloseAll();
  EXPECT_EQ(Refusal(path_, OpenMode::kReadWriteCreate), std::nullopt);
  EXPECT_EQ(Refusal(path_, OpenMode::kReadOnly), busy);
  EXPECT_EQ(Refusal(path_, OpenMode::kWriteAppendCreate), busy);
  EXPECT_EQ(Contents(), "keep");
}
#else
// A FIFO is a file that two names reach, as a regular file is.
TEST_F(SystemFileTest, AFifoHasAnIdentity) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(IdAt(fifo).has_value());
  EXPECT_TRUE(SystemOs().FileAt(fifo).file.appends);            // every writer of a FIFO appends
  ASSERT_EQ(ErrorOfOpen(fifo, OpenMode::kReadWriteCreate), 0);  // read and write: no wait
  std::optional<StreamFile> opened = SystemOs().FileOf(handles_.back());
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->id, IdAt(fifo));
  EXPECT_EQ(SystemOs().Empty(handles_.back()), 0);  // nothing to empty, no error
}

// A write with a time limit to a pipe that nobody reads gives up; one that
// the pipe takes is written whole.
TEST_F(SystemFileTest, ATimedWriteGivesUpOnAFullPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const Handle read_end{fds[0]};
  const Handle write_end{fds[1]};
  EXPECT_EQ(SystemOs().WriteWithin(write_end, "line\n", 5, 1000), 0);
  char buffer[8];
  EXPECT_EQ(SystemOs().Read(read_end, buffer, sizeof buffer).bytes, 5u);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(fds[1], block.data(), block.size()) > 0) {
  }
  fcntl(fds[1], F_SETFL, 0);
  EXPECT_EQ(SystemOs().WriteWithin(write_end, "report\r\n", 8, 50), ErrorNumbers().timed_out);
  close(fds[0]);
  close(fds[1]);
}
#endif

}  // namespace
}  // namespace platform
