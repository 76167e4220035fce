// Where a table goes: its records as laid-out writes on a report channel, or,
// for its CSV, blocks of whole lines on it. A failure ends the run with the
// channel's report (runtime/frame.h).
#pragma once

#include <span>
#include <string_view>

#include "records/item.h"
#include "records/layout.h"
#include "runtime/frame.h"
#include "table/csv_table.h"
#include "table/table_generator.h"

namespace dialogue {

class ChannelSink final : public table::ReportSink, public table::LineSink {
 public:
  ChannelSink(runtime::Frame& frame, int channel) : frame_(frame), channel_(channel) {}
  void Write(records::Layout layout, std::span<const records::Item> items) override {
    frame_.LaidOutWrite(channel_, layout, items);
  }
  void WriteLines(std::string_view lines) override { frame_.WriteLines(channel_, lines); }

 private:
  runtime::Frame& frame_;
  int channel_;
};

}  // namespace dialogue
