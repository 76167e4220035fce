// The laid-out write: walks a layout against a list of items, filling the
// channel's record buffer and ending records at each slash and at the end.
#pragma once

#include <span>

#include "records/item.h"
#include "records/layout.h"
#include "records/record_writer.h"

namespace records {

// Walks `layout`: literals and edited fields go in at the position, nX moves
// it, a slash with count k ends k records, $ marks the record for no advance.
// When a field finds no item left, or at the end of the layout, the current
// record is ended and the statement is complete. Every record ended is
// written, empty ones included. Returns the first failure of a write.
Failure LaidOutWrite(RecordWriter& writer, Layout layout, std::span<const Item> items);

}  // namespace records
