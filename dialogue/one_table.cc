/*
 * Writes one table that a request asks for, then ends the run. PlanOf sets up the frame: standard
 * output unless the table is printed, the printer only for kPrinter, no keyboard, and an
 * interruption counts as a failure. OneTable opens one channel, passes its lines to the table's
 * generator through a ChannelSink, closes the channel and stops the program.
 */
#include "dialogue/one_table.h"

#include "dialogue/channel_sink.h"
#include "dialogue/chart_texts.h"
#include "runtime/device_names.h"
#include "runtime/run_frame.h"
#include "runtime/user_answers.h"
#include "table/csv_table.h"
#include "table/svg_chart.h"
#include "table/table_generator.h"

namespace dialogue {

runtime::RunPlan PlanOf(const TableRequest& request) {
  const bool printed = request.output == TableRequest::Output::kPrinter;
  runtime::RunPlan plan;
  plan.standard_input = false;
  plan.standard_output = !printed;
  plan.keyboard_and_screen_settings = false;
  plan.printer = printed;
  plan.interruption_is_failure = true;
  return plan;
}

void OneTable(runtime::Frame& frame, const TableRequest& request) {
  using Output = TableRequest::Output;
  runtime::DivisionCheck(frame);
  const int channel =
      request.output == Output::kPrinter ? runtime::kPrinterChannel : runtime::kConsoleChannel;
  switch (request.output) {
    case Output::kPrinter:
      frame.OpenChannel(channel, runtime::NameOf(runtime::Device::kPrinter), JobTitle(request));
      break;
    // CSV and the chart use list carriage control, while the screen's table keeps the console's
    // default, so it gets the same records as the printer.
    case Output::kCsv:
    case Output::kSvg:
      frame.OpenChannel(channel, runtime::NameOf(runtime::Device::kConsole), {},
                        records::CarriageControl::kList);
      break;
    case Output::kScreen: frame.OpenChannel(channel, runtime::NameOf(runtime::Device::kConsole));
  }
  ChannelSink sink(frame, channel);
  switch (request.output) {
    case Output::kCsv:
      table::CsvTable(sink, request.tmin, request.tmax, request.pitch.number);
      break;
    case Output::kSvg:
      table::SvgChart(sink, request.tmin, request.tmax, request.pitch.number, request.scale,
                      ChartTextsFor(request, runtime::UserReadsJapanese(frame.os())));
      break;
    // Printer and screen share one generator, so the same request gives the same bytes on both.
    case Output::kPrinter:
    case Output::kScreen:
      table::TableGenerator(sink, request.tmin, request.tmax, request.pitch.number);
  }
  // Closing before stopping writes the channel's last output, such as the closing LF.
  frame.CloseChannel(channel);
  frame.StopProgram();
}

}  // namespace dialogue
