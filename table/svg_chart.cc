#include "table/svg_chart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "table/pitch.h"
#include "table/saturation_pressure.h"
#include "table/table_generator.h"

namespace table {
namespace {

constexpr std::string_view kFonts = "'Noto Sans CJK JP','Yu Gothic','Hiragino Sans',sans-serif";

// --- Numbers as the document writes them: std::to_chars, the same bytes on
// every platform. ---

std::string Chars(double value, std::chars_format format, int precision) {
  char text[400];  // a fixed double of 1e308 has 309 digits
  const auto result = std::to_chars(text, text + sizeof text, value, format, precision);
  return std::string(text, result.ptr);
}

// A coordinate in pixels, to a hundredth, without trailing zeros.
std::string Coordinate(double pixels) {
  std::string text = Chars(pixels, std::chars_format::fixed, 2);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

// 10 to the power `exponent`, correctly rounded (read from its decimal).
double PowerOfTen(int exponent) {
  const std::string text = "1e" + std::to_string(exponent);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The decade of a positive value: the exponent e with 10^e <= value < 10^(e+1).
int Decade(double value) {
  int exponent = static_cast<int>(std::floor(std::log10(value)));
  if (PowerOfTen(exponent) > value) --exponent;
  if (PowerOfTen(exponent + 1) <= value) ++exponent;
  return exponent;
}

// A round step near `raw`: 1, 2 or 5 times 10^exponent.
struct Step {
  double size;
  int exponent;
};

Step RoundStep(double raw) {
  const int exponent = Decade(raw);
  const double power = PowerOfTen(exponent);
  const double mantissa = raw / power;
  if (mantissa < 1.5) return {power, exponent};
  if (mantissa < 3.5) return {2 * power, exponent};
  if (mantissa < 7.5) return {5 * power, exponent};
  return {PowerOfTen(exponent + 1), exponent + 1};
}

// A tick's value with the decimals its step needs, or in exponent form where
// the values are too large or too small for that to read well.
std::string TickLabel(double value, const Step& step, double largest) {
  if (value == 0) value = 0;  // no "-0"
  if (largest < 1e10 && step.exponent >= -6) {
    return Chars(value, std::chars_format::fixed, std::max(0, -step.exponent));
  }
  return Chars(value, std::chars_format::general, 6);
}

// --- The values: the table's, by their index, computed where asked. ---

// Where a pressure stands against what an axis can show: below (NaN, and on
// a logarithmic axis 0), shown, or above (+inf). Along the table the
// pressures go from below through shown to above.
enum class Side { kBelow, kShown, kAbove };

Side SideOf(float pascals, bool log) {
  if (std::isnan(pascals)) return Side::kBelow;
  if (std::isinf(pascals)) return Side::kAbove;
  if (log && !(pascals > 0)) return Side::kBelow;
  return Side::kShown;
}

class TableValuesByIndex {
 public:
  TableValuesByIndex(float tmin, float tmax, std::int32_t pitch_number)
      : tmin_(tmin),
        pitch_number_(pitch_number),
        count_(std::max<std::int64_t>(TableRowCount(tmin, tmax, pitch_number), 1) *
               static_cast<std::int64_t>(kColumns)) {}

  std::int64_t count() const { return count_; }
  float Celsius(std::int64_t k) const { return TableTemperature(tmin_, pitch_number_, k); }
  float Pascals(std::int64_t k) const { return SaturationPressure(Celsius(k)); }

  // The first index in [from, to) at which `holds` does, or `to`: `holds`
  // is false, then true, along the indices.
  template <typename Holds>
  static std::int64_t First(std::int64_t from, std::int64_t to, Holds holds) {
    while (from < to) {
      const std::int64_t middle = from + (to - from) / 2;
      if (holds(middle)) {
        to = middle;
      } else {
        from = middle + 1;
      }
    }
    return from;
  }

  // The indices [first, end) of the values an axis shows.
  struct Shown {
    std::int64_t first;
    std::int64_t end;
    bool empty() const { return first >= end; }
  };
  Shown ShownOn(bool log) const {
    const std::int64_t first =
        First(0, count_, [&](std::int64_t k) { return SideOf(Pascals(k), log) != Side::kBelow; });
    return {first, First(first, count_,
                         [&](std::int64_t k) { return SideOf(Pascals(k), log) == Side::kAbove; })};
  }

 private:
  float tmin_;
  std::int32_t pitch_number_;
  std::int64_t count_;
};

// Logarithmic where the shown pressures span two decades or more (or any
// is 0); linear where they span less, or where nothing is shown.
bool LogarithmicFits(const TableValuesByIndex& values) {
  const TableValuesByIndex::Shown shown = values.ShownOn(false);
  if (shown.empty()) return false;
  const double lowest = values.Pascals(shown.first);
  const double highest = values.Pascals(shown.end - 1);
  if (!(highest > 0)) return false;
  return !(lowest > 0) || highest / lowest >= 100;
}

// --- The axes ---

// An axis from `low` to `high` (on a logarithmic one, their decades) drawn
// from pixel `from` to pixel `to`.
struct Axis {
  double low;
  double high;
  double from;
  double to;
  bool log = false;
  // The pixel of a value, and of a position on the axis (the value itself
  // on a linear axis, its decimal logarithm on a logarithmic one).
  double At(double value) const { return AtPosition(log ? std::log10(value) : value); }
  double AtPosition(double position) const {
    return from + (position - low) / (high - low) * (to - from);
  }
};

struct Tick {
  double pixel;
  std::string label;               // empty for a minor tick
  bool superscript_label = false;  // "10" with the label as its exponent
};

std::vector<Tick> LinearTicks(const Axis& axis, const Step& step) {
  std::vector<Tick> ticks;
  const double largest = std::max(std::fabs(axis.low), std::fabs(axis.high));
  for (double n = std::ceil(axis.low / step.size); n * step.size <= axis.high; n += 1) {
    const double value = n * step.size;
    ticks.push_back({axis.At(value), TickLabel(value, step, largest)});
  }
  return ticks;
}

// Each decade (each k-th where there are more than ten), with minor ticks at
// 2 to 9 times it where there are twelve decades or fewer.
std::vector<Tick> DecadeTicks(const Axis& axis) {
  static constexpr std::array<double, 8> kLog10Of2To9 = {
      0.30102999566398120, 0.47712125471966244, 0.60205999132796240, 0.69897000433601886,
      0.77815125038364363, 0.84509804001425681, 0.90308998699194354, 0.95424250943932487};
  const int low = static_cast<int>(axis.low);
  const int high = static_cast<int>(axis.high);
  const int every = (high - low + 9) / 10;
  std::vector<Tick> ticks;
  for (int decade = low; decade <= high; ++decade) {
    if ((decade - low) % every == 0)
      ticks.push_back({axis.AtPosition(decade), std::to_string(decade)});
    if (high - low > 12 || decade == high) continue;
    for (double minor : kLog10Of2To9) ticks.push_back({axis.AtPosition(decade + minor), {}});
  }
  return ticks;
}

// --- The document ---

class Document {
 public:
  void Add(std::string_view text) { text_ += text; }
  template <typename... Parts>
  void Line(const Parts&... parts) {
    (text_ += ... += parts);
    text_ += '\n';
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A path of straight strokes, "M x y H x" or "M x y V y" each.
std::string Strokes(const std::vector<Tick>& ticks, bool vertical, double from, double to,
                    bool major) {
  std::string path;
  for (const Tick& tick : ticks) {
    if (tick.label.empty() == major) continue;
    const std::string at = Coordinate(tick.pixel);
    path += vertical ? "M" + at + " " + Coordinate(from) + "V" + Coordinate(to)
                     : "M" + Coordinate(from) + " " + at + "H" + Coordinate(to);
  }
  return path;
}

void AddPath(Document& doc, const std::string& path, std::string_view stroke) {
  if (path.empty()) return;
  doc.Line("<path d=\"", path, "\" stroke=\"", stroke, "\"/>");
}

}  // namespace

void SvgChart(LineSink& sink, float tmin, float tmax, std::int32_t pitch_number,
              PressureScale scale, const ChartTexts& texts) {
  const TableValuesByIndex values(tmin, tmax, pitch_number);
  const bool log =
      scale == PressureScale::kLog || (scale == PressureScale::kAuto && LogarithmicFits(values));
  const TableValuesByIndex::Shown shown = values.ShownOn(log);

  constexpr double left = kPlotLeft, right = kPlotLeft + kPlotWidth;
  constexpr double top = kPlotTop, bottom = kPlotTop + kPlotHeight;

  // The temperature axis: the table's first value to its last.
  Axis x{values.Celsius(0), values.Celsius(values.count() - 1), left, right};
  if (!(x.high > x.low)) x.high = x.low + 1;
  const Step x_step = RoundStep((x.high - x.low) / 6);
  const std::vector<Tick> x_ticks = LinearTicks(x, x_step);

  // The pressure axis: round values around the shown pressures.
  Axis y{0, 1, bottom, top, log};
  std::vector<Tick> y_ticks;
  if (!shown.empty()) {
    const double lowest = values.Pascals(shown.first);
    const double highest = values.Pascals(shown.end - 1);
    if (log) {
      const int top_decade = Decade(highest);
      y.low = Decade(lowest);
      y.high = top_decade + (PowerOfTen(top_decade) < highest ? 1 : 0);
      if (y.high == y.low) y.high = y.low + 1;
      y_ticks = DecadeTicks(y);
    } else {
      const double span = highest > lowest ? highest - lowest : highest > 0 ? highest : 1;
      const Step step = RoundStep(span / 5);
      y.low = std::floor(lowest / step.size) * step.size;
      y.high = std::ceil(highest / step.size) * step.size;
      if (!(y.high > y.low)) y.high = y.low + step.size;
      y_ticks = LinearTicks(y, step);
    }
  }

  Document doc;
  const std::string width = std::to_string(kChartWidth), height = std::to_string(kChartHeight);
  doc.Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  doc.Line("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"", width,
           "\" height=\"", height, "\" viewBox=\"0 0 ", width, " ", height, "\">");
  doc.Line("<title>", texts.title, "</title>");
  const std::string plot = "x=\"" + Coordinate(left) + "\" y=\"" + Coordinate(top) + "\" width=\"" +
                           std::to_string(kPlotWidth) + "\" height=\"" +
                           std::to_string(kPlotHeight) + "\"";
  doc.Line("<defs><clipPath id=\"plot\"><rect ", plot, "/></clipPath></defs>");
  doc.Line("<rect width=\"", width, "\" height=\"", height, "\" fill=\"#ffffff\"/>");
  doc.Line("<g font-family=\"", kFonts, "\" font-size=\"12\" fill=\"#000000\">");

  // The grid, light, then the plot's frame and the ticks.
  doc.Line("<g fill=\"none\" stroke-width=\"1\">");
  AddPath(doc, Strokes(y_ticks, false, left, right, false), "#f0f0f0");
  AddPath(doc,
          Strokes(x_ticks, true, top, bottom, true) + Strokes(y_ticks, false, left, right, true),
          "#d9d9d9");
  doc.Line("<rect ", plot, " stroke=\"#000000\"/>");
  AddPath(doc,
          Strokes(x_ticks, true, bottom, bottom + 5, true) +
              Strokes(y_ticks, false, left - 5, left, true) +
              Strokes(y_ticks, false, left - 3, left, false),
          "#000000");
  doc.Line("</g>");

  // The labels and the titles.
  for (const Tick& tick : x_ticks) {
    doc.Line("<text x=\"", Coordinate(tick.pixel), "\" y=\"", Coordinate(bottom + 19),
             "\" text-anchor=\"middle\">", tick.label, "</text>");
  }
  for (const Tick& tick : y_ticks) {
    if (tick.label.empty()) continue;
    const std::string at = "<text x=\"" + Coordinate(left - 8) + "\" y=\"" +
                           Coordinate(tick.pixel + 4) + "\" text-anchor=\"end\">";
    if (y.log) {  // 10 with the decade as its exponent
      doc.Line(at, "10<tspan dy=\"-6\" font-size=\"9\">", tick.label, "</tspan></text>");
    } else {
      doc.Line(at, tick.label, "</text>");
    }
  }
  doc.Line("<text x=\"", Coordinate(kChartWidth / 2.0), "\" y=\"32\" text-anchor=\"middle\" ",
           "font-size=\"15\">", texts.title, "</text>");
  doc.Line("<text x=\"", Coordinate((left + right) / 2), "\" y=\"", Coordinate(bottom + 48),
           "\" text-anchor=\"middle\">", texts.temperature_axis, "</text>");
  doc.Line("<text transform=\"translate(24 ", Coordinate((top + bottom) / 2),
           ") rotate(-90)\" text-anchor=\"middle\">", texts.pressure_axis, "</text>");

  if (shown.empty()) {
    doc.Line("<text x=\"", Coordinate((left + right) / 2), "\" y=\"",
             Coordinate((top + bottom) / 2), "\" text-anchor=\"middle\" font-size=\"15\" ",
             "fill=\"#555555\">", texts.nothing_to_draw, "</text>");
  } else {
    // The first and the last value of each pixel column; every value where
    // there are no more than two a column.
    std::vector<std::int64_t> indices;
    const std::int64_t count = shown.end - shown.first;
    if (count <= 2 * kPlotWidth) {
      for (std::int64_t k = shown.first; k < shown.end; ++k) indices.push_back(k);
    } else {
      auto column = [&](std::int64_t k) {
        return std::floor((double{values.Celsius(k)} - x.low) / (x.high - x.low) * kPlotWidth);
      };
      std::int64_t start = shown.first;
      for (int c = 1; c <= kPlotWidth && start < shown.end; ++c) {
        const std::int64_t next =
            c == kPlotWidth ? shown.end
                            : TableValuesByIndex::First(
                                  start, shown.end, [&](std::int64_t k) { return column(k) >= c; });
        if (next > start) {
          indices.push_back(start);
          if (next - 1 > start) indices.push_back(next - 1);
        }
        start = next;
      }
    }
    // A polyline for each run of shown values.
    doc.Line("<g clip-path=\"url(#plot)\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.5\" ",
             "stroke-linejoin=\"round\">");
    // Ten points a line.
    std::string points;
    int in_run = 0;
    auto end_run = [&] {
      if (!points.empty()) doc.Line("<polyline points=\"", points, "\"/>");
      points.clear();
      in_run = 0;
    };
    for (const std::int64_t k : indices) {
      const float pascals = values.Pascals(k);
      if (SideOf(pascals, log) != Side::kShown) {
        end_run();
        continue;
      }
      if (in_run++ > 0) points += in_run % 10 == 1 ? '\n' : ' ';
      points += Coordinate(x.At(values.Celsius(k)));
      points += ',';
      points += Coordinate(y.At(pascals));
    }
    end_run();
    doc.Line("</g>");
  }
  doc.Line("</g>");
  doc.Line("</svg>");
  sink.WriteLines(doc.text());
}

}  // namespace table
