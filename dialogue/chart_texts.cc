/*
 * Builds the words of a chart for a table request. Two fixed UTF-8 sets, one per language, give
 * the axis labels and the notice for an empty drawing. The title is empty in both sets and is
 * written afterwards from the request's range and pitch. The japanese flag picks both the set and
 * the title's wording.
 */
#include "dialogue/chart_texts.h"

#include <cstdint>
#include <string>

namespace dialogue {
namespace {

// In UTF-8; the degree sign is C2 B0.
const table::ChartTexts kEnglish = {
    .title = {},
    .temperature_axis =
        "Temperature (\xC2\xB0"
        "C)",
    .pressure_axis = "Saturation vapour pressure (Pa)",
    .nothing_to_draw = "No pressure in this range can be drawn",
};

// The fields are listed in their declaration order, as C++ designated initializers require.
const table::ChartTexts kJapanese = {
    .title = {},
    // 温度 (°C)
    .temperature_axis =
        "\xE6\xB8\xA9\xE5\xBA\xA6 (\xC2\xB0"
        "C)",
    // 飽和水蒸気圧 (Pa)
    .pressure_axis =
        "\xE9\xA3\xBD\xE5\x92\x8C\xE6\xB0\xB4\xE8\x92\xB8\xE6\xB0\x97\xE5\x9C\xA7 (Pa)",
    // この範囲には描ける圧力がありません
    .nothing_to_draw =
        "\xE3\x81\x93\xE3\x81\xAE\xE7\xAF\x84\xE5\x9B\xB2\xE3\x81\xAB\xE3\x81\xAF\xE6\x8F\x8F\xE3"
        "\x81\x91\xE3\x82\x8B\xE5\x9C\xA7\xE5\x8A\x9B\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81"
        "\xBE\xE3\x81\x9B\xE3\x82\x93",
};

}  // namespace

table::ChartTexts ChartTextsFor(const TableRequest& request, bool japanese) {
  const std::string tmin = WholeDegrees(request.tmin), tmax = WholeDegrees(request.tmax);
  const std::string pitch(request.pitch.label);
  table::ChartTexts texts = japanese ? kJapanese : kEnglish;
  // Literals are split wherever a hex escape is followed by a letter that is also a hex digit,
  // such as C, so the escape does not swallow it. The first + joins a literal to a std::string, so
  // each later + appends to that string.
  texts.title =
      japanese
          // 水の飽和水蒸気圧 Sonntag (1990): -40 〜 100 °C、刻み 1.0
          ? "\xE6\xB0\xB4\xE3\x81\xAE\xE9\xA3\xBD\xE5\x92\x8C\xE6\xB0\xB4\xE8\x92\xB8\xE6\xB0\x97"
            "\xE5\x9C\xA7 Sonntag (1990): " +
                tmin + " \xE3\x80\x9C " + tmax +
                " \xC2\xB0"
                "C\xE3\x80\x81\xE5\x88\xBB\xE3\x81\xBF " +
                pitch
          : "Saturation vapour pressure of water, Sonntag (1990): " + tmin + " to " + tmax +
                " \xC2\xB0"
                "C, pitch " +
                pitch;
  return texts;
}

}  // namespace dialogue
