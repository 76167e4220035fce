// The free-form writes: records from text that carries no layout. The
// list-directed write of character items, as the dialogue writes its lines,
// and lines that end themselves, as the CSV and the chart are written.
#pragma once

#include <span>
#include <string_view>

#include "records/record_writer.h"

namespace records {

// One record from character items: a blank, then the items side by side; an
// empty list gives an empty record. A line holds 80 bytes with its blank; an
// item that does not fit starts a new line, and one longer than a whole line
// fills it and goes on in the next after a blank. Returns the first failure
// of a write.
Failure FreeFormWrite(RecordWriter& writer, std::span<const std::string_view> items);

// Whole lines, each with its own line end, written as they are: one record
// without advance, so that carriage control adds nothing.
Failure LinesWrite(RecordWriter& writer, std::string_view lines);

}  // namespace records
