#include "dialogue/table_request.h"

#include <cstdint>

namespace dialogue {

bool BoundIsUsable(float bound) {
  // NaN fails both comparisons; -2^31 itself fits.
  return bound >= -2147483648.0f && bound < 2147483648.0f;
}

std::string JobTitle(const TableRequest& request) {
  auto whole = [](float bound) { return std::to_string(static_cast<std::int32_t>(bound)); };
  return "morvandelquistor " + whole(request.tmin) + " to " + whole(request.tmax) +
         " deg C, pitch " + std::string(request.pitch.label);
}

}  // namespace dialogue
