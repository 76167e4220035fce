// The real OS of POSIX: the UTF-8 rendering of the Shift-JIS console output
// (the locale test, the console switch, the rendering of writes), the
// terminal's screen erase, the error classes, and full paths. The conversion
// itself is tested for every platform in shift_jis_test.cc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os.h"
#include "runtime/run_frame.h"
#include "tests/fake_os.h"
#include "tests/shift_jis_texts.h"

namespace platform {
namespace {

using testing_support::kDialogueTexts;
using testing_support::kKeisan;
using testing_support::kKeisanSjis;
using testing_support::U8;

// --- The locale of the environment ---

class EnvironmentLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    const char* current = setlocale(LC_CTYPE, nullptr);
    saved_locale_ = current ? current : "C";
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    setlocale(LC_CTYPE, saved_locale_.c_str());
  }

  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
  std::string saved_locale_;
};

TEST_F(EnvironmentLocaleTest, LangCUtf8IsUtf8) {
  setenv("LANG", "C.UTF-8", 1);
  EXPECT_TRUE(ConsoleNeedsUnicode());
}

TEST_F(EnvironmentLocaleTest, LcAllCUtf8IsUtf8) {
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(ConsoleNeedsUnicode());
}

TEST_F(EnvironmentLocaleTest, CAndPosixAreNot) {
  setenv("LANG", "C", 1);
  EXPECT_FALSE(ConsoleNeedsUnicode());
  setenv("LANG", "POSIX", 1);
  EXPECT_FALSE(ConsoleNeedsUnicode());
  unsetenv("LANG");
  EXPECT_FALSE(ConsoleNeedsUnicode());
}

TEST_F(EnvironmentLocaleTest, LcAllAndLcCtypeOverrideLang) {
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_CTYPE", "C", 1);
  EXPECT_FALSE(ConsoleNeedsUnicode());
  setenv("LC_ALL", "C", 1);
  setenv("LC_CTYPE", "C.UTF-8", 1);
  EXPECT_FALSE(ConsoleNeedsUnicode());
  setenv("LANG", "C", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(ConsoleNeedsUnicode());
}

TEST_F(EnvironmentLocaleTest, AMissingLocaleIsNotUtf8) {
  setenv("LANG", "xx_NOWHERE.UTF-8", 1);  // not installed: setlocale fails
  EXPECT_FALSE(ConsoleNeedsUnicode());
}

// --- The console switch QUA_CONSOLE_UTF8 and the automatic choice ---

using testing_support::kStderr;
using testing_support::kStdin;
using testing_support::kStdout;

// A file descriptor as the OS layer's handle.
Handle H(int fd) { return static_cast<Handle>(fd); }

class ConsoleUtf8AutomaticTest : public EnvironmentLocaleTest {
 protected:
  bool Wants(std::optional<std::string> setting, bool stdout_terminal, const char* lang) {
    testing_support::FakeOs os;
    os.SetTerminal(kStdin, true);
    os.SetTerminal(kStdout, stdout_terminal);
    os.SetTerminal(kStderr, true);
    if (setting) os.SetEnv("QUA_CONSOLE_UTF8", *setting);
    setenv("LANG", lang, 1);
    return runtime::ConsoleWantsUnicode(os, runtime::ReadRunSettings(os).console_unicode);
  }
};

TEST_F(ConsoleUtf8AutomaticTest, UnsetFollowsTerminalAndLocale) {
  EXPECT_TRUE(Wants(std::nullopt, true, "C.UTF-8"));
  EXPECT_FALSE(Wants(std::nullopt, false, "C.UTF-8"));  // a file or a pipe
  EXPECT_FALSE(Wants(std::nullopt, true, "C"));
  EXPECT_FALSE(Wants(std::nullopt, false, "C"));
}

TEST_F(ConsoleUtf8AutomaticTest, OnlyStandardOutputCountsAsTheConsole) {
  testing_support::FakeOs os;
  os.SetTerminal(kStdin, true);
  os.SetTerminal(kStderr, true);
  os.SetTerminal(kStdout, false);
  setenv("LANG", "C.UTF-8", 1);
  EXPECT_FALSE(runtime::ConsoleWantsUnicode(os, runtime::ReadRunSettings(os).console_unicode));
}

TEST_F(ConsoleUtf8AutomaticTest, TrueValuesForceItOn) {
  for (const char* value : {"yes", "Y", "true", "T", "1", "007"}) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(Wants(value, false, "C"));
    EXPECT_TRUE(Wants(value, true, "C"));
    EXPECT_TRUE(Wants(value, false, "C.UTF-8"));
    EXPECT_TRUE(Wants(value, true, "C.UTF-8"));
  }
}

TEST_F(ConsoleUtf8AutomaticTest, FalseValuesForceItOff) {
  for (const char* value : {"no", "N", "false", "0", "00"}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(Wants(value, true, "C.UTF-8"));
    EXPECT_FALSE(Wants(value, false, "C.UTF-8"));
    EXPECT_FALSE(Wants(value, true, "C"));
  }
}

// --- The real OS: writes to a rendered handle ---

class RenderedWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(rendered_, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(plain_, O_CLOEXEC), 0);
    fcntl(rendered_[0], F_SETFL, O_NONBLOCK);
    fcntl(plain_[0], F_SETFL, O_NONBLOCK);
    SystemOs().RenderShiftJisAsUnicode(H(rendered_[1]));
  }
  void TearDown() override {
    SystemOs().RenderShiftJisAsUnicode(kNoHandle);
    for (int fd : {rendered_[0], rendered_[1], plain_[0], plain_[1]}) close(fd);
  }
  static std::string Drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  int rendered_[2] = {-1, -1};
  int plain_[2] = {-1, -1};
};

TEST_F(RenderedWriteTest, ShiftJisRecordArrivesAsUtf8) {
  std::string record = " " + std::string(kDialogueTexts[0].shift_jis) + "\r\n";
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), " " + U8(kDialogueTexts[0].utf8) + "\r\n");
}

TEST_F(RenderedWriteTest, AsciiAndControlBytesArriveUnchanged) {
  const std::string record(" \x1b[2J\r\n\f  30    4247.\r", 20);
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), record);
}

TEST_F(RenderedWriteTest, UnconvertibleBytesDoNotStopTheWrite) {
  std::string record = "\x80" + std::string(kKeisanSjis) + "\xFD\r\n\x82";
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), "?" + kKeisan + "?\r\n?");
  // The next write converts as usual.
  std::string next(kKeisanSjis);
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), next.data(), next.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), kKeisan);
}

// On a terminal the erase also homes the cursor, wherever it stands in a
// write and however often; a write without it is unchanged.
TEST_F(RenderedWriteTest, EraseHomesTheCursorOnlyWhereAsked) {
  SystemOs().RenderEraseWithCursorHome(H(plain_[1]));
  const std::string cases[][2] = {
      {" \x1b[2J\r\n", " \x1b[H\x1b[2J\r\n"},
      {"\x1b[2J\x1b[2Jab\x1b[2", "\x1b[H\x1b[2J\x1b[H\x1b[2Jab\x1b[2"},
      {"  30    4247.\r", "  30    4247.\r"},
      {" " + std::string(kKeisanSjis) + "\x1b[2J",
       " " + std::string(kKeisanSjis) + "\x1b[H\x1b[2J"},
  };
  for (const auto& [written, arrived] : cases) {
    ASSERT_EQ(SystemOs().Write(H(plain_[1]), written.data(), written.size()), 0);
    EXPECT_EQ(Drain(plain_[0]), arrived);
  }
  // Both renderings on one handle: homed, then converted.
  SystemOs().RenderEraseWithCursorHome(H(rendered_[1]));
  std::string record = " \x1b[2J" + std::string(kKeisanSjis) + "\r\n";
  ASSERT_EQ(SystemOs().Write(H(rendered_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(rendered_[0]), " \x1b[H\x1b[2J" + kKeisan + "\r\n");
  SystemOs().RenderEraseWithCursorHome(kNoHandle);
}

TEST_F(RenderedWriteTest, OtherHandlesGetTheShiftJisBytes) {
  std::string record = " " + std::string(kDialogueTexts[1].shift_jis);
  ASSERT_EQ(SystemOs().Write(H(plain_[1]), record.data(), record.size()), 0);
  EXPECT_EQ(Drain(plain_[0]), record);
}

// --- The real OS: what a failed open's error means ---

TEST(ClassifyOpenErrorTest, TheErrnoValuesOfEachKind) {
  const std::pair<int, OpenError> cases[] = {
      {ENOENT, OpenError::kNotFound},
      {ENOTDIR, OpenError::kNotFound},
      {EMFILE, OpenError::kTooManyFiles},
      {ENFILE, OpenError::kTooManyFiles},
      {EACCES, OpenError::kAccessDenied},
      {EPERM, OpenError::kAccessDenied},
      {EROFS, OpenError::kAccessDenied},
      {ENXIO, OpenError::kNoDevice},
      {ENODEV, OpenError::kNoDevice},
      {EEXIST, OpenError::kAlreadyExists},
      {ENAMETOOLONG, OpenError::kBadName},
      {ELOOP, OpenError::kBadName},
      {EIO, OpenError::kOther},
      {ENOSPC, OpenError::kOther},
      {EBUSY, OpenError::kOther},
  };
  for (const auto& [error, kind] : cases) {
    EXPECT_EQ(ClassifyOpenError(error), kind) << strerror(error);
  }
}

// --- The real OS: full paths ---

// A folder of the test's own, with a folder a/b, a link lb to it, a file f
// and a link to nothing.
class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morv-names-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/a/b");
    std::filesystem::create_directory_symlink("a/b", dir_ + "/lb");
    std::ofstream(dir_ + "/f") << "x";
    std::filesystem::create_symlink("a/new", dir_ + "/dangling");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

// ".." goes up where the kernel goes up: from a folder, or from a link's
// target; elsewhere the open must fail as the kernel's would, so the name
// keeps it.
TEST_F(NamesTest, AFullPathMeansWhatTheKernelMeans) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a/./b/../c", "/a/c"},
      {"/a/b/..", "/a"},
      {"//a//b/", "/a/b/"},
      {"/a/./", "/a/"},
      {"/a/..b/.c", "/a/..b/.c"},
      {"/lb/../keep.txt", "/a/keep.txt"},                  // the link's target's folder
      {"/lb/b2/../keep.txt", "/lb/b2/../keep.txt"},        // b2 is not there
      {"/missing/../keep.txt", "/missing/../keep.txt"},    // nothing to go up from
      {"/f/../keep.txt", "/f/../keep.txt"},                // a file is no folder
      {"/dangling/../keep.txt", "/dangling/../keep.txt"},  // a link to nothing
  };
  for (const auto& [name, full] : cases) {
    EXPECT_EQ(SystemOs().FullPath(dir_ + name), dir_ + full) << name;
  }
  EXPECT_EQ(SystemOs().FullPath("/../x"), "/x");
  EXPECT_EQ(SystemOs().FullPath("/"), "/");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string base = std::string(cwd) == "/" ? "" : std::string(cwd);
  EXPECT_EQ(SystemOs().FullPath("./file"), base + "/file");
  EXPECT_EQ(SystemOs().FullPath("sub/./x"), base + "/sub/x");
}

// A file not there yet is known by where it would be made: two names that
// would make one file have one place, through a linked folder or a link to
// nothing; two files have two.
TEST_F(NamesTest, ANewFileHasOnePlaceWhateverItsName) {
  auto place = [](const std::string& path) {
    const NamedFile named = SystemOs().FileAt(path);
    EXPECT_EQ(named.kind, NamedFile::Kind::kMissing) << path;
    return named.place;
  };
  EXPECT_EQ(place(dir_ + "/lb/new"), place(dir_ + "/a/b/new"));
  EXPECT_EQ(place(dir_ + "/dangling"), place(dir_ + "/a/new"));
  EXPECT_NE(place(dir_ + "/a/new"), place(dir_ + "/a/b/new"));
  EXPECT_NE(place(dir_ + "/a/New"), place(dir_ + "/a/new"));  // letter case counts here
  // A folder that is missing too: the full path.
  EXPECT_EQ(place(dir_ + "/missing/new"), dir_ + "/missing/new");
}

}  // namespace
}  // namespace platform
