// The table's curve as a picture: one SVG 1.1 document (UTF-8, no script, no
// external file or font) that opens in any browser or document. The line goes
// through the table's own values, the binary32 temperatures and pressures the
// CSV has, never an interpolated one; both axes have ticks at round values
// (1, 2 and 5 times a power of ten; decades with minor ticks on a
// logarithmic axis), a light grid and their titles with units.
//
// The pressure axis is linear where the drawn pressures span less than two
// decades, logarithmic otherwise (or as asked). A value that an axis cannot
// show is left out and breaks the line: NaN (below -273.15 degrees) and +inf
// (from about 2452 degrees) on both, 0 (from -273.15 up to about -227
// degrees) on a logarithmic one. Where no value can be drawn, the chart says
// so in place of the line.
//
// Bounded whatever the range: the pressure rises with the temperature, so
// the first and the last value of each pixel column draw what every value
// would; those are found by bisection, and only they are computed. At most
// 2 x kPlotWidth points, whatever the table's length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "table/csv_table.h"

namespace table {

enum class PressureScale { kAuto, kLinear, kLog };

// The chart's words, in UTF-8.
struct ChartTexts {
  std::string title;
  std::string_view temperature_axis;  // "Temperature (°C)"
  std::string_view pressure_axis;     // "Saturation vapour pressure (Pa)"
  std::string_view nothing_to_draw;   // said where the line would be
};

// The picture's size and its plot area, in pixels from the top left.
inline constexpr int kChartWidth = 800;
inline constexpr int kChartHeight = 500;
inline constexpr int kPlotLeft = 90;
inline constexpr int kPlotTop = 60;
inline constexpr int kPlotWidth = 680;
inline constexpr int kPlotHeight = 370;

// Writes the chart of the table for these bounds and pitch number
// (TableGenerator's requirements) in blocks of whole lines, each ended by LF.
void SvgChart(LineSink& sink, float tmin, float tmax, std::int32_t pitch_number,
              PressureScale scale, const ChartTexts& texts);

}  // namespace table
