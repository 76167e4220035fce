/*
 * Checks whether a bound can make a table, gives it in whole degrees, and builds a printed table's
 * job title.
 */
#include "dialogue/table_request.h"

#include <cstdint>

namespace dialogue {

// 2^31 is excluded, so the cast in WholeDegrees fits for a usable bound.
bool BoundIsUsable(float bound) {
  // NaN fails both comparisons; -2^31 itself fits.
  return bound >= -2147483648.0f && bound < 2147483648.0f;
}

std::string WholeDegrees(float bound) { return std::to_string(static_cast<std::int32_t>(bound)); }

std::string JobTitle(const TableRequest& request) {
  return "morvandelquistor " + WholeDegrees(request.tmin) + " to " + WholeDegrees(request.tmax) +
         " deg C, pitch " + std::string(request.pitch.label);
}

}  // namespace dialogue
