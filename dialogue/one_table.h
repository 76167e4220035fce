// One table that the command line asks for (dialogue/command_line.h), written
// in place of the dialogue: to the standard output as the printer file would
// get it, to the printer, as CSV (table/csv_table.h) or as a chart
// (table/svg_chart.h).
#pragma once

#include "dialogue/table_request.h"
#include "runtime/frame.h"

namespace dialogue {

// The run that a table needs: the standard output, or with --print the
// printer, beside the reports; no keyboard, no QUAV5 or QUAV6. A console
// control event that cuts the table short ends the run as a failure.
runtime::RunPlan PlanOf(const TableRequest& request);

// Writes the table and ends the run: status 0, or the report of a failure
// as the dialogue's table would have it.
[[noreturn]] void OneTable(runtime::Frame& frame, const TableRequest& request);

}  // namespace dialogue
