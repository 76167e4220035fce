#include "records/laid_out_write.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "records/field_editing.h"
#include "records/fields_at_once.h"

namespace records {
namespace {

// Open groups of the walk; the program's layouts nest at most one deep.
constexpr int kMaxGroupDepth = 16;

struct OpenGroup {
  std::size_t body;         // offset of the first item inside the group
  std::uint32_t remaining;  // passes still to walk after the current one
};

// Edits one item into `width` bytes at `out`, by the field's kind. An item of
// the other kind (which the program never gives) shows as asterisks in an
// integer field, and converted to binary32 in a real field.
void EditField(Code code, const Item& item, std::size_t width, unsigned decimals, char* out) {
  if (code == Code::kInteger) {
    if (item.kind == Item::Kind::kInteger) {
      EditInteger(item.integer, width, out);
    } else {
      std::memset(out, '*', width);
    }
  } else {
    float value = item.kind == Item::Kind::kReal ? item.real : static_cast<float>(item.integer);
    EditReal(value, width, decimals, out);
  }
}

// Edits `count` items into fields side by side. The real fields of the tables
// (F7.1 and F7.0) get a loop of their own, in which the width and decimals are
// constants folded into the editing, eight fields at once where the processor
// allows; any other field takes the general loop.
template <unsigned kDecimals>
void EditF7Fields(const Item* items, std::size_t count, char* out) {
  constexpr std::size_t kWidth = 7;
  std::size_t j = 0;
#if MORV_X86_VECTORS
  static const bool kEightAtOnce = CanEditEightAtOnce();
  if (kEightAtOnce) {
    for (; j + 8 <= count; j += 8) {
      // The fields left undone, one by one.
      for (unsigned left = EditEightF7(items + j, kDecimals, out + j * kWidth); left != 0;
           left &= left - 1) {
        const std::size_t k = j + static_cast<std::size_t>(std::countr_zero(left));
        EditField(Code::kReal, items[k], kWidth, kDecimals, out + k * kWidth);
      }
    }
  }
#endif
  for (; j < count; ++j) EditField(Code::kReal, items[j], kWidth, kDecimals, out + j * kWidth);
}

void EditFields(Code code, const Item* items, std::size_t count, std::size_t width,
                unsigned decimals, char* out) {
  if (code == Code::kReal && width == 7 && decimals <= 1) {
    if (decimals == 1) return EditF7Fields<1>(items, count, out);
    return EditF7Fields<0>(items, count, out);
  }
  for (std::size_t j = 0; j < count; ++j, out += width) {
    EditField(code, items[j], width, decimals, out);
  }
}

}  // namespace

// Hot: on the path of every table record (see the record path in
// docs/performance.md). Each item is read whole and the cursor moved on before
// anything is stored: the record's bytes could alias the layout's, as far as
// the compiler knows, so reading after a store would load it all again. The
// codes are tested in the order of their frequency in the tables' records.
[[gnu::hot]] Failure LaidOutWrite(RecordWriter& writer, Layout layout,
                                  std::span<const Item> items) {
  RecordBuffer& buffer = writer.buffer();
  const Item* next_item = items.data();
  std::size_t items_left = items.size();
  OpenGroup groups[kMaxGroupDepth];
  int depth = 0;
  int unrepeated_depth = 0;  // groups nested deeper than kMaxGroupDepth: one pass
  writer.BeginRecord();
  LayoutCursor cursor(layout);
  while (!cursor.AtEnd()) {
    const Code code = cursor.code();
    if (code == Code::kReal || code == Code::kInteger) {
      // The fields of the repeat that have items are taken together.
      const std::size_t width = cursor.Width();
      const std::uint32_t repeat = cursor.Repeat();
      const unsigned decimals = cursor.Decimals();
      cursor.Next();
      const std::size_t count = std::min<std::size_t>(repeat, items_left);
      if (count > 0) {
        if (width > SIZE_MAX / count) return {kRecordOverflow, 0};
        char* out = buffer.Take(width * count);
        if (out == nullptr) return {kRecordOverflow, 0};
        EditFields(code, next_item, count, width, decimals, out);
        next_item += count;
        items_left -= count;
      }
      // A field with no item left ends the record and the statement.
      if (count < repeat) return writer.EndRecord();
      continue;
    }
    if (code == Code::kLiteral) {
      const std::string_view text = cursor.Text();
      cursor.Next();
      char* out = buffer.Take(text.size());
      if (out == nullptr) return {kRecordOverflow, 0};
      // The carriage-control blank of a row, without a call.
      if (text.size() == 1) {
        *out = text[0];
      } else {
        std::memcpy(out, text.data(), text.size());
      }
      continue;
    }
    if (code == Code::kSkip) {
      const std::size_t n = cursor.Positions();
      cursor.Next();
      buffer.Skip(n);
      continue;
    }
    if (code == Code::kEnd) break;
    // Each case moves the cursor on itself: to the next item, or back to the
    // start of a group's body for its next pass.
    switch (code) {
      case Code::kGroupBegin: {
        const std::uint32_t repeat = cursor.Word16();
        cursor.Next();
        if (depth == kMaxGroupDepth) {
          ++unrepeated_depth;
        } else {
          groups[depth++] = {cursor.offset(), repeat > 0 ? repeat - 1 : 0};
        }
        break;
      }
      case Code::kGroupEnd:
        if (unrepeated_depth > 0) {
          --unrepeated_depth;
          cursor.Next();
        } else if (depth > 0 && groups[depth - 1].remaining > 0) {
          --groups[depth - 1].remaining;
          cursor.JumpTo(groups[depth - 1].body);
        } else {
          if (depth > 0) --depth;
          cursor.Next();
        }
        break;
      case Code::kSlash: {
        const std::uint32_t records = cursor.Word16();
        cursor.Next();
        for (std::uint32_t k = records; k > 0; --k) {
          if (Failure failure = writer.EndRecord()) return failure;
          writer.BeginRecord();
        }
        break;
      }
      case Code::kNoAdvance:
        buffer.MarkNoAdvance();
        cursor.Next();
        break;
      default:  // begin, BN, BZ: nothing to do on output
        cursor.Next();
        break;
    }
  }
  return writer.EndRecord();
}

}  // namespace records
