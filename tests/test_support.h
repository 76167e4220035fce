// Small helpers that the unit tests share: a binary32 and its bits, a run of
// one character, a list of strings, the bytes of a coded layout.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// The binary32 whose bit pattern is `bits`, and back.
constexpr float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
constexpr std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// `n` times the character `c`.
inline std::string Rep(char c, std::size_t n) { return std::string(n, c); }

// The writes a test expects, as strings.
inline std::vector<std::string> Strings(std::initializer_list<const char*> list) {
  return {list.begin(), list.end()};
}

// A copy of coded bytes (a records::Layout, say), to compare as a whole.
inline Bytes ToBytes(std::span<const std::uint8_t> bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace testing_support
