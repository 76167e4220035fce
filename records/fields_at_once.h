// The tables' real fields, F7.1 and F7.0, eight at once with AVX-512 where
// the build (records/vector_paths.h) and the processor have it.
#pragma once

#include "records/item.h"
#include "records/vector_paths.h"

namespace records {

// Whether this build and processor can edit eight fields at once (AVX-512
// with the byte permutes of VBMI).
bool CanEditEightAtOnce();

#if MORV_X86_VECTORS

// The F7.1 (decimals 1) or F7.0 (decimals 0) fields of items[0..7], side by
// side in the 56 bytes at `out`, byte for byte as EditReal writes them, for
// the real items in EditReal's common case (a normal value of magnitude in
// [2^-40, 2^23) that rounds to at most eight digits) and for infinities.
// Returns the other items (bit i: item i), whose fields the caller must still
// edit: their seven bytes hold nothing of use. Requires CanEditEightAtOnce()
// and decimals 0 or 1.
unsigned EditEightF7(const Item* items, unsigned decimals, char* out);
#endif  // MORV_X86_VECTORS

}  // namespace records
