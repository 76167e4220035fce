// The real OS layer's files, the same on every platform: what the one-writer
// rule refuses, what a failed open means, appending and moving back.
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

namespace platform {
namespace {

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
    for (Handle handle : handles_) SystemOs().Close(handle);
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
    for (Handle handle : handles_) EXPECT_EQ(SystemOs().Close(handle), 0);
    handles_.clear();
  }
  int Write(const std::string& bytes) {
    return SystemOs().Write(handles_.back(), bytes.data(), bytes.size());
  }

  std::filesystem::path dir_;
  std::string path_;
  std::vector<Handle> handles_;
};

TEST_F(SystemFileTest, ReadersShareAFileAWriterHasItAlone) {
  const std::optional<OpenError> busy = OpenError::kOther;
  EXPECT_EQ(Refusal(path_, OpenMode::kReadOnly), std::nullopt);
  EXPECT_EQ(Refusal(path_, OpenMode::kReadOnly), std::nullopt);
  EXPECT_EQ(Refusal(path_, OpenMode::kReadWriteCreate), busy);
  EXPECT_EQ(Refusal(path_, OpenMode::kWriteAppendCreate), busy);
  EXPECT_EQ(Contents(), "keep");  // the refused open did not empty it
  CloseAll();

  EXPECT_EQ(Refusal(path_, OpenMode::kReadWriteCreate), std::nullopt);
  EXPECT_EQ(Contents(), "");  // emptied once it was the only open
  EXPECT_EQ(Refusal(path_, OpenMode::kReadOnly), busy);
  EXPECT_EQ(Refusal(path_, OpenMode::kWriteAppendCreate), busy);
  CloseAll();
  EXPECT_EQ(Refusal(path_, OpenMode::kWriteAppendCreate), std::nullopt);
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

#if !defined(_WIN32)
// On POSIX the rule is the program's own: it knows a regular file by its
// device and inode, whatever the name, and leaves devices to everyone.
TEST_F(SystemFileTest, AFileUnderAnotherNameIsTheSameFile) {
  const std::string link = (dir_ / "link").string();
  std::filesystem::create_symlink(path_, link);
  EXPECT_EQ(ErrorOfOpen(path_, OpenMode::kReadWriteCreate), 0);
  EXPECT_EQ(ErrorOfOpen(link, OpenMode::kReadOnly), EBUSY);
  EXPECT_EQ(ErrorOfOpen(link, OpenMode::kWriteAppendCreate), EBUSY);
  CloseAll();
  EXPECT_EQ(ErrorOfOpen(link, OpenMode::kReadOnly), 0);
}

TEST_F(SystemFileTest, DevicesAreEveryonesToWrite) {
  EXPECT_EQ(ErrorOfOpen("/dev/null", OpenMode::kReadWriteCreate), 0);
  EXPECT_EQ(ErrorOfOpen("/dev/null", OpenMode::kWriteAppendCreate), 0);
}
#endif

}  // namespace
}  // namespace platform
