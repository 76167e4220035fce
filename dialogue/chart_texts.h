// The words of a table's chart (table/svg_chart.h), in English or Japanese
// as the user reads them, in UTF-8: the title with the formula, the range in
// whole degrees as the table labels its rows, and the pitch.
#pragma once

#include "dialogue/table_request.h"
#include "table/svg_chart.h"

namespace dialogue {

table::ChartTexts ChartTextsFor(const TableRequest& request, bool japanese);

}  // namespace dialogue
