#include "dialogue/one_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/run_settings.h"
#include "table/csv_table.h"
#include "tests/fake_os.h"

namespace dialogue {
namespace {

using testing_support::FakeOs;
using testing_support::kFirstOpened;
using testing_support::kStdout;
using testing_support::ProcessExit;
using testing_support::ThrowingExit;
using Output = TableRequest::Output;

TableRequest Request(float tmin, float tmax, std::int32_t pitch_number, Output output) {
  return {tmin, tmax, table::PitchOf(pitch_number), output};
}

// A frame on the fake OS, made as the program makes it for `request`.
struct OneTableRun {
  explicit OneTableRun(const TableRequest& asked) : request(asked) {}
  runtime::Frame& frame() {
    if (!frame_) frame_.emplace(os, ThrowingExit, runtime::ReadRunSettings(os), PlanOf(request));
    return *frame_;
  }
  // The status that `step` ends the run with, or nothing when it returned.
  template <typename Step>
  std::optional<std::uint32_t> StatusOf(Step&& step) {
    try {
      step(frame());
    } catch (const ProcessExit& exit) {
      return exit.status;
    }
    return std::nullopt;
  }
  std::optional<std::uint32_t> Run() {
    return StatusOf([this](runtime::Frame& frame) { OneTable(frame, request); });
  }

  TableRequest request;
  FakeOs os;

 private:
  std::optional<runtime::Frame> frame_;
};

class StringLines final : public table::LineSink {
 public:
  void WriteLines(std::string_view lines) override { text.append(lines); }
  std::string text;
};

TEST(OneTableTest, CsvOnStandardOutput) {
  OneTableRun run(Request(0.0f, 1.5f, 1, Output::kCsv));
  EXPECT_EQ(run.Run(), 0u);
  StringLines expected;
  table::CsvTable(expected, 0.0f, 1.5f, 1);
  EXPECT_EQ(run.os.written(kStdout), expected.text);
  EXPECT_TRUE(
      run.os.written(kStdout).starts_with("temperature_degC,pressure_Pa\r\n0,611.2127\r\n"));
  EXPECT_EQ(run.os.opened, std::vector<std::string>{});
}

// The screen's table is the ASA records on standard output (the console's
// channel 0): its header first, the page eject and the close's LF last; the printer's goes to
// the printer with the job's title, and standard output stays empty.
TEST(OneTableTest, TheTableGoesWhereItIsAsked) {
  OneTableRun screen(Request(0.0f, 100.0f, 2, Output::kScreen));
  EXPECT_EQ(screen.Run(), 0u);
  const std::string table = screen.os.written(kStdout);
  const std::string header = "                     ***** Morvandelquistor(Ver.1.10) *****";
  EXPECT_TRUE(table.starts_with(header)) << table.substr(0, 80);
  EXPECT_TRUE(table.ends_with("\r\f\r\n")) << table.substr(table.size() - 20);
  EXPECT_EQ(screen.os.opened, std::vector<std::string>{});

  OneTableRun printed(Request(-10.5f, 50.3f, 1, Output::kPrinter));
  EXPECT_EQ(printed.Run(), 0u);
  EXPECT_EQ(printed.os.opened, std::vector<std::string>{"PRN"});
  EXPECT_EQ(printed.os.job_titles,
            std::vector<std::string>{"morvandelquistor -10 to 50 deg C, pitch 0.1"});
  EXPECT_EQ(printed.os.written(kStdout), "");
  // The same table as on the screen for the same request.
  OneTableRun same(Request(-10.5f, 50.3f, 1, Output::kScreen));
  EXPECT_EQ(same.Run(), 0u);
  EXPECT_EQ(printed.os.written(kFirstOpened), same.os.written(kStdout));
}

TEST(OneTableTest, PlanOfEachOutput) {
  const struct {
    Output output;
    bool standard_output, printer;
  } cases[] = {
      {Output::kScreen, true, false},
      {Output::kCsv, true, false},
      {Output::kPrinter, false, true},
  };
  for (const auto& c : cases) {
    const runtime::RunPlan plan = PlanOf(Request(0, 1, 1, c.output));
    EXPECT_FALSE(plan.standard_input);
    EXPECT_EQ(plan.standard_output, c.standard_output);
    EXPECT_FALSE(plan.keyboard_and_screen_settings);
    EXPECT_EQ(plan.printer, c.printer);
    EXPECT_TRUE(plan.interruption_is_failure);
  }
}

// Settings that the table does not use refuse nothing: QUAV5, QUAV6 and, but
// for --print, QUA_PRINTER may name the file that standard output writes.
TEST(OneTableTest, SettingsThatTheTableDoesNotUseRefuseNothing) {
  using platform::StandardStream;
  const platform::FileId file{1, 77};
  for (const char* variable : {"QUAV5", "QUAV6", "QUA_PRINTER"}) {
    OneTableRun run(Request(0.0f, 1.0f, 1, Output::kCsv));
    run.os.SetStandardFile(StandardStream::kOutput, file, false);
    run.os.SetEnv(variable, "x.csv");
    run.os.SetFile("x.csv", file);
    run.os.SetFile("/cwd/x.csv", file);
    EXPECT_EQ(run.StatusOf([](runtime::Frame& frame) { frame.CheckFilesInUse(); }), std::nullopt)
        << variable;
  }
  // --print uses the printer: a printer file that standard output writes is
  // refused (report 30).
  OneTableRun printed(Request(0.0f, 1.0f, 1, Output::kPrinter));
  printed.os.SetStandardFile(StandardStream::kError, file, false);
  printed.os.SetEnv("QUA_PRINTER", "x.txt");
  printed.os.SetFile("x.txt", file);
  EXPECT_EQ(printed.StatusOf([](runtime::Frame& frame) { frame.CheckFilesInUse(); }), 0xC000001Eu);
}

// A table cut short ends with the status that tells an interrupted run; the
// report line is the dialogue's.
TEST(OneTableTest, AnInterruptionIsAFailure) {
  for (const auto event : {platform::ControlEvent::kInterrupt, platform::ControlEvent::kBreak,
                           platform::ControlEvent::kClose}) {
    OneTableRun run(Request(0.0f, 1.0f, 1, Output::kCsv));
    EXPECT_EQ(run.StatusOf([event](runtime::Frame& frame) { frame.ConsoleInterrupt(event); }),
              platform::InterruptedStatus(event));
    EXPECT_TRUE(run.os.written(testing_support::kStderr).starts_with("quavex: error (200)"));
  }
#ifndef _WIN32
  EXPECT_EQ(platform::InterruptedStatus(platform::ControlEvent::kInterrupt), 130u);
  EXPECT_EQ(platform::InterruptedStatus(platform::ControlEvent::kBreak), 131u);
  EXPECT_EQ(platform::InterruptedStatus(platform::ControlEvent::kClose), 129u);
#else
  EXPECT_EQ(platform::InterruptedStatus(platform::ControlEvent::kInterrupt), 0xC000013Au);
#endif
}

}  // namespace
}  // namespace dialogue
