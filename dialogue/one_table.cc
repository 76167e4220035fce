#include "dialogue/one_table.h"

#include <optional>
#include <span>
#include <string_view>

#include "dialogue/channel_sink.h"
#include "dialogue/dialogue_loop.h"
#include "records/field_conversion.h"
#include "runtime/device_names.h"
#include "runtime/run_frame.h"
#include "table/csv_table.h"
#include "table/pitch.h"
#include "table/table_generator.h"

namespace dialogue {
namespace {

using runtime::kConsoleChannel;
using runtime::kPrinterChannel;
using runtime::Quoted;

// The width of the dialogue's answer field for a bound (F10.0).
constexpr std::size_t kBoundField = 10;

// A bound as the dialogue reads its answer: the field padded with blanks;
// nothing when the value is empty, longer than the field or no usable bound.
std::optional<float> ReadBound(std::string_view value) {
  if (value.empty() || value.size() > kBoundField) return std::nullopt;
  std::string field(value);
  field.resize(kBoundField, ' ');
  float bound = 0;
  if (!records::ConvertRealField(field, &bound) || !BoundIsUsable(bound)) return std::nullopt;
  return bound;
}

std::string NoTemperature(std::string_view option, std::string_view value) {
  return runtime::MistakeLine(std::string(option) + " " + Quoted(value) +
                              " is no temperature: a number of at most 10 characters, "
                              "from -2147483648 to below 2147483648");
}

// The number of a pitch said as its label (0.1, 1.0, 10.0) or, for a whole
// pitch, without the ".0" (1, 10); 0 for anything else.
std::int32_t PitchNumber(std::string_view value) {
  for (std::int32_t number = 1; number <= table::kPitchCount; ++number) {
    const std::string_view label = table::PitchOf(number).label;
    if (value == label) return number;
    if (label.ends_with(".0") && value == label.substr(0, label.size() - 2)) return number;
  }
  return 0;
}

}  // namespace

std::variant<TableRequest, std::string> CheckTableOptions(const runtime::TableOptions& options) {
  TableRequest request;
  request.print = options.print;
  request.csv = options.csv;
  const std::optional<float> tmin = ReadBound(options.tmin);
  if (!tmin) return NoTemperature("--tmin", options.tmin);
  const std::optional<float> tmax = ReadBound(options.tmax);
  if (!tmax) return NoTemperature("--tmax", options.tmax);
  if (!(*tmin < *tmax)) {
    return runtime::MistakeLine("--tmin " + Quoted(options.tmin) + " is not below --tmax " +
                                Quoted(options.tmax));
  }
  request.tmin = *tmin;
  request.tmax = *tmax;
  request.pitch_number = PitchNumber(options.pitch);
  if (request.pitch_number == 0) {
    return runtime::MistakeLine("--pitch " + Quoted(options.pitch) + " is no pitch: 0.1, 1 or 10");
  }
  return request;
}

void OneTable(runtime::Frame& frame, const TableRequest& request) {
  runtime::DivisionCheck(frame);
  const int channel = request.print ? kPrinterChannel : kConsoleChannel;
  if (request.print) {
    frame.OpenChannel(channel, runtime::NameOf(runtime::Device::kPrinter),
                      JobTitle(request.tmin, request.tmax, request.pitch_number));
  } else if (request.csv) {
    frame.OpenChannel(channel, runtime::NameOf(runtime::Device::kConsole), {},
                      records::CarriageControl::kList);
  } else {
    frame.OpenChannel(channel, runtime::NameOf(runtime::Device::kConsole));
  }
  ChannelSink sink(frame, channel);
  if (request.csv) {
    table::CsvTable(sink, request.tmin, request.tmax, request.pitch_number);
  } else {
    table::TableGenerator(sink, request.tmin, request.tmax, request.pitch_number);
  }
  frame.CloseChannel(channel);
  frame.StopProgram();
}

}  // namespace dialogue
