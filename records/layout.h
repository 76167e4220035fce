// Layouts: constant descriptions of records (literals, skips, fields, record
// ends), written in code in the notation and carried as coded bytes.
//
//   Notation          Meaning                          Here
//   "text"            literal bytes                    Lit("text")
//   nX                skip n positions                 X(n)
//   Iw, rIw           integer field(s) w wide          I(w), I(w).Times(r)
//   Fw.d, rFw.d       real field(s), d decimals        F(w, d), F(w, d).Times(r)
//   r( ... )          group walked r times             Group(r), ..., EndGroup()
//   /                 end of record                    Slash()
//   $                 no advance                       NoAdvance()
//   BN                input blanks count for nothing   BN()
//
// So " ", I4, 2X, 10F7.0 is
//   Encode({Lit(" "), I(4), X(2), F(7, 0).Times(10)})
//
// Coded form: a sequence of items, each starting with its code byte and
// taking a multiple of 4 bytes; numbers are little-endian:
//   begin 54 | end 55                    4 bytes, the rest zero
//   literal 28                           bytes 2-3 length, text from byte 4,
//                                        zero-padded to a multiple of 4
//   nX 14                                12 bytes: word 1 = 1, word 2 = n
//   Iw 36 / Fw.d 33                      12 bytes: byte 3 = d, word 1 = r,
//                                        word 2 = w
//   group 56 / group end 57              bytes 2-3 = r
//   slash 71                             bytes 2-3 = k record ends in a row
//   $ 69 | BN 58 | BZ 59                 4 bytes, the rest zero
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>

namespace records {

enum class Code : std::uint8_t {
  kBegin = 54,
  kEnd = 55,
  kLiteral = 28,
  kSkip = 14,
  kInteger = 36,
  kReal = 33,
  kGroupBegin = 56,
  kGroupEnd = 57,
  kSlash = 71,
  kNoAdvance = 69,
  kBlankNull = 58,
  kBlankZero = 59,
};

// A layout in coded form, as the walks read it.
using Layout = std::span<const std::uint8_t>;

// One descriptor of the notation.
struct Descriptor {
  Code code;
  std::string_view text = {};  // literal
  std::uint32_t count = 1;     // repeat of a field or group, n of nX, k of a slash
  std::uint32_t width = 0;
  std::uint8_t decimals = 0;

  // rIw / rFw.d
  constexpr Descriptor Times(std::uint32_t repeat) const {
    Descriptor d = *this;
    d.count = repeat;
    return d;
  }
};

constexpr Descriptor Lit(std::string_view text) { return {Code::kLiteral, text}; }
constexpr Descriptor X(std::uint32_t n) { return {Code::kSkip, {}, n}; }
constexpr Descriptor I(std::uint32_t w) { return {Code::kInteger, {}, 1, w}; }
constexpr Descriptor F(std::uint32_t w, std::uint8_t d) { return {Code::kReal, {}, 1, w, d}; }
constexpr Descriptor Group(std::uint16_t repeat) { return {Code::kGroupBegin, {}, repeat}; }
constexpr Descriptor EndGroup() { return {Code::kGroupEnd}; }
constexpr Descriptor Slash(std::uint16_t k = 1) { return {Code::kSlash, {}, k}; }
constexpr Descriptor NoAdvance() { return {Code::kNoAdvance}; }
constexpr Descriptor BN() { return {Code::kBlankNull}; }

// A coded layout held as constant data. The capacity bounds the program's own
// layouts; Encode fails to compile when one would not fit.
class CodedLayout {
 public:
  static constexpr std::size_t kCapacity = 512;

  constexpr Layout bytes() const { return Layout(bytes_.data(), size_); }
  constexpr operator Layout() const { return bytes(); }  // NOLINT: a layout is its bytes

  constexpr void Append(std::uint8_t byte) {
    if (size_ == kCapacity) throw "layout exceeds CodedLayout::kCapacity";
    bytes_[size_++] = byte;
  }

 private:
  std::array<std::uint8_t, kCapacity> bytes_{};
  std::size_t size_ = 0;
};

namespace coding {

constexpr void PutWord16(CodedLayout& out, std::uint32_t value) {
  if (value > 0xFFFF) throw "count does not fit 16 bits";
  out.Append(static_cast<std::uint8_t>(value & 0xFF));
  out.Append(static_cast<std::uint8_t>(value >> 8));
}

constexpr void PutWord32(CodedLayout& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.Append(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
}

constexpr void PutShortItem(CodedLayout& out, Code code, std::uint32_t word = 0) {
  out.Append(static_cast<std::uint8_t>(code));
  out.Append(0);
  PutWord16(out, word);
}

constexpr void PutLongItem(CodedLayout& out, Code code, std::uint8_t byte3, std::uint32_t word1,
                           std::uint32_t word2) {
  out.Append(static_cast<std::uint8_t>(code));
  out.Append(0);
  out.Append(0);
  out.Append(byte3);
  PutWord32(out, word1);
  PutWord32(out, word2);
}

constexpr void PutLiteral(CodedLayout& out, std::string_view text) {
  PutShortItem(out, Code::kLiteral, static_cast<std::uint32_t>(text.size()));
  for (char c : text) out.Append(static_cast<std::uint8_t>(c));
  for (std::size_t n = text.size(); n % 4 != 0; ++n) out.Append(0);
}

}  // namespace coding

// The coded form of a layout written in the notation; begin and end are added.
constexpr CodedLayout Encode(std::initializer_list<Descriptor> notation) {
  using namespace coding;
  CodedLayout out;
  PutShortItem(out, Code::kBegin);
  for (const Descriptor& d : notation) {
    switch (d.code) {
      case Code::kLiteral: PutLiteral(out, d.text); break;
      case Code::kSkip: PutLongItem(out, d.code, 0, 1, d.count); break;
      case Code::kInteger: PutLongItem(out, d.code, 0, d.count, d.width); break;
      case Code::kReal: PutLongItem(out, d.code, d.decimals, d.count, d.width); break;
      case Code::kGroupBegin:
      case Code::kSlash: PutShortItem(out, d.code, d.count); break;
      default: PutShortItem(out, d.code); break;
    }
  }
  PutShortItem(out, Code::kEnd);
  return out;
}

// Reading the coded form back, for the walks.
class LayoutCursor {
 public:
  explicit constexpr LayoutCursor(Layout layout) : layout_(layout) {}

  constexpr bool AtEnd() const { return offset_ >= layout_.size(); }
  constexpr Code code() const { return static_cast<Code>(layout_[offset_]); }
  constexpr std::size_t offset() const { return offset_; }
  constexpr void JumpTo(std::size_t offset) { offset_ = offset; }

  constexpr std::uint32_t Word16() const { return Byte(2) | (Byte(3) << 8); }
  constexpr std::uint8_t Decimals() const { return static_cast<std::uint8_t>(Byte(3)); }
  // A field: its repeat count, its width (and Decimals()).
  constexpr std::uint32_t Repeat() const { return Word32(4); }
  constexpr std::uint32_t Width() const { return Word32(8); }
  // nX: the n positions skipped (kept where a field keeps its width).
  constexpr std::uint32_t Positions() const { return Word32(8); }
  std::string_view Text() const {
    return {reinterpret_cast<const char*>(layout_.data() + offset_ + 4), Word16()};
  }

  // Moves to the next item.
  [[gnu::always_inline]] constexpr void Next() { offset_ += ItemSize(); }

 private:
  constexpr std::uint32_t Byte(std::size_t i) const { return layout_[offset_ + i]; }
  constexpr std::uint32_t Word32(std::size_t at) const {
    if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
      return Byte(at) | (Byte(at + 1) << 8) | (Byte(at + 2) << 16) | (Byte(at + 3) << 24);
    }
    std::uint32_t word;  // one load on a little-endian machine
    std::memcpy(&word, layout_.data() + offset_ + at, sizeof word);
    return word;
  }
  // Inlined into every walk: a call per item would cost the tables' records.
  [[gnu::always_inline]] constexpr std::size_t ItemSize() const {
    switch (code()) {
      case Code::kLiteral: return 4 + (Word16() + 3) / 4 * 4;
      case Code::kSkip:
      case Code::kInteger:
      case Code::kReal: return 12;
      default: return 4;
    }
  }

  Layout layout_;
  std::size_t offset_ = 0;
};

}  // namespace records
