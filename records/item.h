// One output item of a laid-out write: a 32-bit integer for an Iw field or a
// binary32 real for an Fw.d field.
#pragma once

#include <cstdint>

namespace records {

struct Item {
  enum class Kind : std::uint8_t { kInteger, kReal };
  Kind kind;
  union {
    std::int32_t integer;
    float real;
  };

  static constexpr Item Integer(std::int32_t value) {
    Item item{Kind::kInteger, {}};
    item.integer = value;
    return item;
  }
  static constexpr Item Real(float value) {
    Item item{Kind::kReal, {}};
    item.real = value;
    return item;
  }
};

}  // namespace records
