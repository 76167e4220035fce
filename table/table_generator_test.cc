// TableGenerator through the real record engine: a ReportSink that makes
// laid-out writes through records::RecordWriter under ASA carriage control
// into an in-memory OS, on a fresh DeviceLine like a freshly opened report
// channel, then closes it (the owed LF). The tests assert the exact bytes the
// report channel receives, against expectations built here from the paging,
// layout, carriage-control and field-editing rules, and against golden files
// derived by tests/golden/make_golden.py.
#include "table/table_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/printed_sheets.h"
#include "records/field_editing.h"
#include "records/laid_out_write.h"
#include "records/record_writer.h"
#include "table/layouts.h"
#include "table/saturation_pressure.h"
#include "tests/fake_os.h"
#include "tests/test_support.h"

namespace table {
namespace {

using records::Item;
using records::Layout;
using testing_support::Bits;

// Which layout constant a write used.
enum class Kind { kHeader01, kHeader1, kHeader10, kTenths, kUnits, kBlank, kEject, kOther };

bool Same(Layout a, Layout b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

Kind KindOf(Layout layout) {
  if (Same(layout, HeaderPitch01)) return Kind::kHeader01;
  if (Same(layout, HeaderPitch1)) return Kind::kHeader1;
  if (Same(layout, HeaderPitch10)) return Kind::kHeader10;
  if (Same(layout, RowTenths)) return Kind::kTenths;
  if (Same(layout, RowUnits)) return Kind::kUnits;
  if (Same(layout, BlankRecord)) return Kind::kBlank;
  if (Same(layout, PageEject)) return Kind::kEject;
  return Kind::kOther;
}

struct StopTable {};

// The report channel: ASA carriage control on a fresh device.
class AsaSink : public ReportSink {
 public:
  static constexpr platform::Handle kHandle{9};

  struct Call {
    Kind kind;
    std::vector<Item> items;
  };

  // Throws StopTable at the write after `limit` writes (none when negative).
  explicit AsaSink(long limit = -1) : limit_(limit) {}

  void Write(Layout layout, std::span<const Item> items) override {
    if (limit_ >= 0 && static_cast<long>(calls.size()) == limit_) throw StopTable{};
    calls.push_back({KindOf(layout), std::vector<Item>(items.begin(), items.end())});
    const records::Failure failure = records::LaidOutWrite(writer_, layout, items);
    if (failure) throw std::runtime_error("write failed: " + std::to_string(failure.number));
  }

  // The channel's close: settles the owed LF. Returns everything written.
  std::string Close() {
    EXPECT_FALSE(records::SettleOwedLine(os_, line_, kHandle));
    return os_.written(kHandle);
  }
  std::string written() const { return os_.written(kHandle); }

  std::vector<Call> calls;

 private:
  long limit_;
  testing_support::FakeOs os_;
  records::DeviceLine line_;
  records::RecordBuffer buffer_;
  records::RecordWriter writer_{os_, kHandle, records::CarriageControl::kAsa, line_, buffer_};
};

std::string RunTable(float tmin, float tmax, std::int32_t pitch_number) {
  AsaSink sink;
  TableGenerator(sink, tmin, tmax, pitch_number);
  return sink.Close();
}

// ---------------------------------------------------------------------------
// The expectation, built independently of the layouts and the field editing.

// Iw, w = 4.
std::string I4(std::int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() > 4) return "****";
  return std::string(4 - text.size(), ' ') + text;
}

// F7.1 or F7.0 of a finite, normal (or zero) binary32 value or NaN/infinity.
// |v| * 10 is exact in binary64 (24 + 4 bits), so std::round (a half away
// from zero) rounds the exact binary32 value.
std::string F7(float v, int d) {
  if (std::isnan(v)) return d == 0 ? "*******" : " NaN   ";
  if (std::isinf(v) || std::fabs(v) >= 1e7f) return "*******";
  EXPECT_TRUE(v == 0 || std::fabs(v) >= 1.17549435e-38f) << "subnormal";
  const double scaled = std::round(std::fabs(static_cast<double>(v)) * (d == 1 ? 10.0 : 1.0));
  const auto n = static_cast<std::int64_t>(scaled);
  const std::int64_t integer = d == 1 ? n / 10 : n;
  std::string sign = v < 0 && n != 0 ? "-" : "";
  std::string text = sign + (integer != 0 ? std::to_string(integer) : "") + "." +
                     (d == 1 ? std::to_string(n % 10) : "");
  if (text.size() > 7) return "*******";
  if (integer == 0 && text.size() < 7) text.insert(sign.size(), "0");
  return std::string(7 - text.size(), ' ') + text;
}

// The column temperature as the table forms it: binary32(base + i * pitch)
// formed in binary64 (at pitch number 1 as i / 10).
float Column(float base, int i, int pitch_number) {
  const double step = pitch_number == 1   ? i / 10.0
                      : pitch_number == 2 ? static_cast<double>(i)
                                          : i * 10.0;
  return static_cast<float>(static_cast<double>(base) + step);
}

enum Row { kTenths, kUnits };

class Expected {
 public:
  explicit Expected(int pitch_number) : pitch_(pitch_number) {}

  void Header() {
    Line(std::string(21, ' ') + "***** Morvandelquistor(Ver.1.10) *****" + std::string(11, ' ') +
         "Unit: Pa");
    const std::string_view notice = pitch_ == 1   ? kNoticePitch01
                                    : pitch_ == 2 ? kNoticePitch1
                                                  : kNoticePitch10;
    Line(std::string(21, ' ') + std::string(notice));
    Line("");
    std::string headings = "Temp" + std::string(72, ' ');
    for (int k = 0; k < 10; ++k) {
      const std::string h = pitch_ == 1   ? "0." + std::to_string(k)
                            : pitch_ == 2 ? std::to_string(k)
                                          : std::to_string(k) + "0";
      // ends in print column 13 + 7k (index 12 + 7k)
      headings.replace(static_cast<std::size_t>(13 + 7 * k) - h.size(), h.size(), h);
    }
    Line(headings);
    Line("");
    skeleton_ += "H ";
  }

  // A row labelled `label` whose columns start at `base`, written with the
  // layout the test names.
  void RowAt(std::int64_t label, float base, Row layout) {
    std::string line = I4(label) + (layout == kTenths ? "   " : "  ");
    for (int i = 0; i < 10; ++i) {
      line += F7(SaturationPressure(Column(base, i, pitch_)), layout == kTenths ? 1 : 0);
    }
    Line(line);
    skeleton_ += (label >= -999 && label <= 9999 ? std::to_string(label) : "****") +
                 (layout == kTenths ? "t " : "u ");
  }
  void Blank() {
    Line("");
    skeleton_ += "B ";
  }
  void Eject() {
    bytes_ += "\f\r";  // an owed LF is dropped before FF
    owed_ = true;
    skeleton_ += "E ";
  }
  std::string Close() {
    if (owed_) bytes_ += "\n";
    owed_ = false;
    return bytes_;
  }
  std::string skeleton() const { return skeleton_.substr(0, skeleton_.size() - 1); }

 private:
  void Line(const std::string& text) {
    if (owed_) bytes_ += "\n";
    bytes_ += text + "\r";
    owed_ = true;
  }

  int pitch_;
  bool owed_ = false;  // a fresh device
  std::string bytes_;
  std::string skeleton_;
};

// The structure of the channel's bytes, read back: "H" a header (its five
// lines), "<label>t" / "<label>u" a row of 77 / 76 print columns, "B" an empty
// line, "E" a page eject. Checks the line ends on the way.
std::string Skeleton(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t cr = bytes.find('\r', at);
    if (cr == std::string::npos) {
      EXPECT_EQ(bytes.substr(at), "\n") << "only the closing LF follows the last CR";
      break;
    }
    lines.push_back(bytes.substr(at, cr - at));
    at = cr + 1;
  }
  std::string out;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n];
    if (n == 0) {
      EXPECT_NE(line.substr(0, 1), "\n") << "the first line on a fresh channel has no LF";
    } else if (line.substr(0, 1) == "\n") {
      line.erase(0, 1);
    } else if (line != "\f") {
      ADD_FAILURE() << "line " << n << " lacks the LF owed by the line before";
    }
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "line " << n;
    if (line.substr(0, 1) == "\f") {
      EXPECT_EQ(line, "\f") << "line " << n;
      out += "E ";
      continue;
    }
    if (line.rfind(std::string(21, ' ') + "*****", 0) == 0) {
      out += "H ";
      n += 4;
    } else if (line.empty()) {
      out += "B ";
    } else {
      std::string label = line.substr(0, 4);
      label.erase(0, label.find_first_not_of(' '));
      out += label + (line.size() == 77 ? "t " : line.size() == 76 ? "u " : "? ");
    }
  }
  return out.substr(0, out.empty() ? 0 : out.size() - 1);
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The print line of the row labelled `label` (first match) and its value k.
std::string RowLine(const std::string& bytes, std::int64_t label) {
  const std::size_t at = bytes.find("\n" + I4(label));
  EXPECT_NE(at, std::string::npos) << "no row " << label;
  if (at == std::string::npos) return {};
  return bytes.substr(at + 1, bytes.find('\r', at) - at - 1);
}
std::string Field(const std::string& line, int k) {
  const bool tenths = line.size() == 77;
  const std::size_t first = static_cast<std::size_t>((tenths ? 8 : 7) + 7 * k);  // print column
  return line.substr(first - 1, 7);
}

void ExpectTable(const std::string& actual, Expected& expected) {
  EXPECT_EQ(Skeleton(actual), expected.skeleton());
  EXPECT_EQ(actual, expected.Close());
}

// A row of a table of one page: its label, the temperature of its first
// column and the layout it is written with.
struct PageRow {
  std::int64_t label;
  float base;
  Row layout;
};

// Runs the table from `tmin` to `tmax` into `sink` and checks that it is one
// page, the header, `rows` and the eject, byte for byte, and that its
// structure read back is `skeleton`. Returns the channel's bytes.
std::string ExpectOnePage(AsaSink& sink, float tmin, float tmax, int pitch_number,
                          std::initializer_list<PageRow> rows, const std::string& skeleton) {
  TableGenerator(sink, tmin, tmax, pitch_number);
  const std::string actual = sink.Close();
  Expected e(pitch_number);
  e.Header();
  for (const PageRow& row : rows) e.RowAt(row.label, row.base, row.layout);
  e.Eject();
  ExpectTable(actual, e);
  EXPECT_EQ(Skeleton(actual), skeleton);
  return actual;
}

// A row's write carries the pressures of its ten column temperatures, from
// `base` on.
void ExpectRowPressures(const AsaSink::Call& call, float base, int pitch_number) {
  ASSERT_EQ(call.items.size(), 11u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(call.items[1 + static_cast<std::size_t>(i)].real,
              SaturationPressure(Column(base, i, pitch_number)))
        << "column " << i;
  }
}

// The pressures of a row's first and last columns, at the temperatures given.
void ExpectFirstAndLastPressures(const AsaSink::Call& call, float first, float last) {
  ASSERT_EQ(call.items.size(), 11u);
  EXPECT_EQ(call.items[1].real, SaturationPressure(first));
  EXPECT_EQ(call.items[10].real, SaturationPressure(last));
}

// ---------------------------------------------------------------------------
// The edge cases of table generation.

TEST(TableGeneratorTest, ElevenRowsAtPitchNumber2) {
  const std::string actual = RunTable(0.0f, 100.0f, 2);
  EXPECT_EQ(Skeleton(actual), "H 0t 10t 20t 30u 40u B 50u 60u 70u 80u 90u B 100u E");
  Expected e(2);
  e.Header();
  e.RowAt(0, 0.0f, kTenths);
  e.RowAt(10, 10.0f, kTenths);
  e.RowAt(20, 20.0f, kTenths);
  e.RowAt(30, 30.0f, kUnits);
  e.RowAt(40, 40.0f, kUnits);
  e.Blank();
  for (int label = 50; label <= 90; label += 10) e.RowAt(label, static_cast<float>(label), kUnits);
  e.Blank();
  e.RowAt(100, 100.0f, kUnits);
  e.Eject();
  ExpectTable(actual, e);
  // The row labelled 0 holds 0, 1, ..., 9 degrees; the last 100 to 109.
  EXPECT_NE(actual.find("\n   0     611.2  657.1"), std::string::npos);
  EXPECT_NE(actual.find("\n 100  101419.105093."), std::string::npos);
  // The table's last bytes: the last row's CR, the eject (FF CR), the close's LF.
  EXPECT_EQ(actual.substr(actual.size() - 4), "\r\f\r\n");
}

TEST(TableGeneratorTest, HundredAndOneRowsAtPitchNumber1) {
  const std::string actual = RunTable(0.0f, 100.0f, 1);
  Expected e(1);
  e.Header();
  for (int label = 0; label <= 100; ++label) {
    e.RowAt(label, static_cast<float>(label), label < 30 ? kTenths : kUnits);
    if ((label + 1) % 5 == 0) e.Blank();
    if ((label + 1) % 40 == 0) {
      e.Eject();
      e.Header();
    }
  }
  e.Eject();
  ExpectTable(actual, e);
  // Three pages: 40 + 40 + 21 rows.
  EXPECT_TRUE(StartsWith(Skeleton(actual), "H 0t 1t 2t 3t 4t B 5t 6t ")) << Skeleton(actual);
  EXPECT_NE(Skeleton(actual).find("38u 39u B E H 40u"), std::string::npos);
  EXPECT_NE(Skeleton(actual).find("78u 79u B E H 80u"), std::string::npos);
  EXPECT_TRUE(EndsWith(Skeleton(actual), " 98u 99u B 100u E")) << Skeleton(actual);
}

TEST(TableGeneratorTest, Row25AtPitchNumber1HoldsThePressuresAt25_0To25_9) {
  AsaSink sink;
  TableGenerator(sink, 0.0f, 100.0f, 1);
  int found = 0;
  for (const AsaSink::Call& call : sink.calls) {
    if (call.kind != Kind::kTenths && call.kind != Kind::kUnits) continue;
    ASSERT_EQ(call.items.size(), 11u);
    ASSERT_EQ(call.items[0].kind, Item::Kind::kInteger);
    if (call.items[0].integer != 25) continue;
    ++found;
    EXPECT_EQ(call.kind, Kind::kTenths);
    for (int i = 0; i < 10; ++i) {
      const float t = static_cast<float>(25.0 + i / 10.0);
      ASSERT_EQ(call.items[1 + static_cast<std::size_t>(i)].kind, Item::Kind::kReal);
      const float p = call.items[1 + static_cast<std::size_t>(i)].real;
      EXPECT_EQ(p, SaturationPressure(t)) << "column " << i << " (" << t << " degrees)";
    }
  }
  EXPECT_EQ(found, 1);
}

TEST(TableGeneratorTest, EveryColumnTemperatureIsRoundedOnceFromTheRealTmin) {
  // Pitch number 1 from -99.607 and from -99.817 up to 1 (101 rows each):
  // every pressure is that of binary32(base + i / 10) with base =
  // binary32(TMIN + m), both formed in binary64. Near 0 degrees two other
  // ways of forming the column temperature (adding the step rounded to
  // binary32 in binary32 arithmetic, or the step as i * 0.1f) give other
  // temperatures whose pressures differ in the last bit (found by a search
  // with tests/tools/pressure), so the check has teeth: those columns are
  // counted too.
  for (const float tmin : {-99.607f, -99.817f}) {
    SCOPED_TRACE(tmin);
    AsaSink sink;
    TableGenerator(sink, tmin, 1.0f, 1);
    int rows = 0;
    int rounded_step_differs = 0;
    int float_step_differs = 0;
    for (const AsaSink::Call& call : sink.calls) {
      if (call.kind != Kind::kTenths && call.kind != Kind::kUnits) continue;
      const std::int64_t m = rows++;
      ASSERT_EQ(call.items[0].integer, -99 + m);
      const float base = static_cast<float>(static_cast<double>(tmin) + static_cast<double>(m));
      for (int i = 0; i < 10; ++i) {
        const float t = static_cast<float>(static_cast<double>(base) + i / 10.0);
        const float p = call.items[1 + static_cast<std::size_t>(i)].real;
        ASSERT_EQ(p, SaturationPressure(t)) << "row " << m << " column " << i;
        const float rounded_step = base + static_cast<float>(i / 10.0);
        const float float_step = static_cast<float>(
            static_cast<double>(base) + static_cast<double>(static_cast<float>(i) * 0.1f));
        if (SaturationPressure(rounded_step) != p) ++rounded_step_differs;
        if (SaturationPressure(float_step) != p) ++float_step_differs;
      }
    }
    EXPECT_EQ(rows, 101);
    EXPECT_GT(rounded_step_differs, 0);
    EXPECT_GT(float_step_differs, 0);
  }
}

TEST(TableGeneratorTest, TwoRowsAtPitchNumber3) {
  AsaSink sink;
  const std::string actual = ExpectOnePage(
      sink, 0.0f, 100.0f, 3, {{0, 0.0f, kTenths}, {100, 100.0f, kUnits}}, "H 0t 100u E");
  // Row 0 holds 0, 10, ..., 90 degrees; row 100 holds 100, 110, ..., 190.
  // Both rows start below kTooWideFrom, so all their pressures are computed,
  // those past it too (their fields show asterisks, below).
  ASSERT_EQ(sink.calls.size(), 4u);
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE("row " + std::to_string(100 * r));
    const AsaSink::Call& call = sink.calls[1 + static_cast<std::size_t>(r)];
    EXPECT_EQ(call.items[0].integer, 100 * r);
    ExpectRowPressures(call, static_cast<float>(100 * r), 3);
  }
  // 180 and 190 degrees are too wide for F7.0 (from about 179.7 on).
  const std::string row100 = RowLine(actual, 100);
  EXPECT_EQ(Field(row100, 7), F7(SaturationPressure(170.0f), 0)) << "170 degrees fits";
  EXPECT_NE(Field(row100, 7), "*******");
  EXPECT_EQ(Field(row100, 8), "*******") << "180 degrees does not";
  EXPECT_EQ(Field(row100, 9), "*******");
}

TEST(TableGeneratorTest, RowsStartingFromTheThresholdAreNotComputed) {
  // Rows 170 to 200 at pitch number 2, in one block: row 170 is computed
  // (its last column, 179 degrees, still fits); rows 180 to 200 start past
  // kTooWideFrom, so they carry +inf, and every field of theirs shows
  // asterisks.
  AsaSink sink;
  TableGenerator(sink, 170.0f, 200.0f, 2);
  const std::string actual = sink.Close();
  EXPECT_EQ(Skeleton(actual), "H 170u 180u 190u 200u E");
  ASSERT_EQ(sink.calls.size(), 6u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(sink.calls[1].items[1 + static_cast<std::size_t>(i)].real,
              SaturationPressure(static_cast<float>(170 + i)));
  }
  for (int r = 1; r <= 3; ++r) {
    const AsaSink::Call& call = sink.calls[1 + static_cast<std::size_t>(r)];
    for (std::size_t i = 1; i < call.items.size(); ++i) {
      EXPECT_EQ(call.items[i].real, std::numeric_limits<float>::infinity())
          << "row " << 170 + 10 * r << " column " << i - 1;
    }
    const std::string row = RowLine(actual, 170 + 10 * r);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Field(row, i), "*******");
  }
  EXPECT_NE(Field(RowLine(actual, 170), 9), "*******") << "179 degrees fits";
}

TEST(TableGeneratorTest, From20_5To21_0AtPitchNumber1) {
  AsaSink sink;
  ExpectOnePage(sink, 20.5f, 21.0f, 1, {{20, 20.5f, kTenths}, {21, 21.5f, kTenths}}, "H 20t 21t E");
  ASSERT_EQ(sink.calls.size(), 4u);
  // Row 20 holds 20.5 .. 21.4, row 21 holds 21.5 .. 22.4.
  ExpectRowPressures(sink.calls[1], 20.5f, 1);
  ExpectRowPressures(sink.calls[2], 21.5f, 1);
  ExpectFirstAndLastPressures(sink.calls[1], 20.5f, 21.4f);
  ExpectFirstAndLastPressures(sink.calls[2], 21.5f, 22.4f);
}

TEST(TableGeneratorTest, FromMinus5_5To5_0AtPitchNumber2) {
  AsaSink sink;
  ExpectOnePage(sink, -5.5f, 5.0f, 2, {{-5, -5.5f, kTenths}, {5, 4.5f, kTenths}}, "H -5t 5t E");
  ASSERT_EQ(sink.calls.size(), 4u);
  ExpectFirstAndLastPressures(sink.calls[1], -5.5f, 3.5f);
  ExpectFirstAndLastPressures(sink.calls[2], 4.5f, 13.5f);
}

// The first page of a table from 0 at pitch number 1: the header, rows 0 to
// 39 with a blank line after every fifth, and the page eject.
void FirstPageFrom0(Expected& e) {
  e.Header();
  for (int label = 0; label < 40; ++label) {
    e.RowAt(label, static_cast<float>(label), label < 30 ? kTenths : kUnits);
    if (label % 5 == 4) e.Blank();
  }
  e.Eject();
}

TEST(TableGeneratorTest, ExactlyFortyRowsEndWithAPageHoldingOnlyAHeader) {
  const std::string actual = RunTable(0.0f, 39.0f, 1);
  EXPECT_EQ(Skeleton(actual),
            "H 0t 1t 2t 3t 4t B 5t 6t 7t 8t 9t B 10t 11t 12t 13t 14t B 15t 16t 17t 18t 19t B "
            "20t 21t 22t 23t 24t B 25t 26t 27t 28t 29t B 30u 31u 32u 33u 34u B "
            "35u 36u 37u 38u 39u B E H E");
  Expected e(1);
  FirstPageFrom0(e);
  e.Header();
  e.Eject();
  ExpectTable(actual, e);
  // The bytes around the page break: row 39, the blank line, FF CR, the
  // header's first line after an LF, and at the end FF CR and the close's LF.
  EXPECT_NE(actual.find("\r\n\r\f\r\n" + std::string(21, ' ') + "*****"), std::string::npos);
  EXPECT_EQ(actual.substr(actual.size() - 6), "\r\n\r\f\r\n");
}

TEST(TableGeneratorTest, FortyOneRowsPutTheLastAloneUnderTheSecondHeader) {
  const std::string actual = RunTable(0.0f, 40.0f, 1);
  const std::string skeleton = Skeleton(actual);
  EXPECT_TRUE(EndsWith(skeleton, " 37u 38u 39u B E H 40u E")) << skeleton;
  Expected e(1);
  FirstPageFrom0(e);
  e.Header();
  e.RowAt(40, 40.0f, kUnits);
  e.Eject();  // no blank line before it
  ExpectTable(actual, e);
}

// TableValues gives the rows of the table: the column temperatures as the
// table forms them and, for every one of them, SaturationPressure's value,
// also where the table shows asterisks without computing it; the pressures
// that the table edits are the same values.
TEST(TableValuesTest, TheTablesColumnsAndEveryPressure) {
  class Rows final : public ValueSink {
   public:
    void Row(std::span<const float> celsius, std::span<const float> pascals) override {
      ASSERT_EQ(celsius.size(), 10u);
      ASSERT_EQ(pascals.size(), 10u);
      rows.emplace_back(celsius.begin(), celsius.end());
      pressures.emplace_back(pascals.begin(), pascals.end());
    }
    std::vector<std::vector<float>> rows;
    std::vector<std::vector<float>> pressures;
  };
  const std::tuple<float, float, std::int32_t> tables[] = {
      {-10.5f, 50.3f, 1}, {170.0f, 300.0f, 2}, {-5.0f, 300.0f, 3}, {20.5f, 21.0f, 1}};
  for (const auto& [tmin, tmax, pitch] : tables) {
    SCOPED_TRACE(::testing::Message() << tmin << " to " << tmax << ", pitch " << pitch);
    Rows values;
    TableValues(values, tmin, tmax, pitch);
    ASSERT_EQ(static_cast<std::int64_t>(values.rows.size()), TableRowCount(tmin, tmax, pitch));
    const double row_step = pitch == 1 ? 1.0 : pitch == 2 ? 10.0 : 100.0;
    AsaSink table;
    TableGenerator(table, tmin, tmax, pitch);
    std::size_t row = 0;
    for (const AsaSink::Call& call : table.calls) {
      if (call.kind != Kind::kTenths && call.kind != Kind::kUnits) continue;
      const auto base =
          static_cast<float>(static_cast<double>(tmin) + static_cast<double>(row) * row_step);
      for (int i = 0; i < 10; ++i) {
        const float t = values.rows[row][static_cast<std::size_t>(i)];
        const float p = values.pressures[row][static_cast<std::size_t>(i)];
        EXPECT_EQ(Bits(t), Bits(Column(base, i, pitch))) << row << " " << i;
        EXPECT_EQ(Bits(p), Bits(SaturationPressure(t))) << t;
        // The table edits the same pressure, but for a row that starts from
        // kTooWideFrom on: asterisks, from +inf in its items.
        const bool skipped = values.rows[row][0] >= kTooWideFrom;
        const float edited = call.items[1 + static_cast<std::size_t>(i)].real;
        EXPECT_EQ(Bits(edited), Bits(skipped ? std::numeric_limits<float>::infinity() : p)) << t;
      }
      ++row;
    }
    EXPECT_EQ(row, values.rows.size());
  }
}

// A page printer that the program drives itself takes kSheetLines lines and
// kSheetColumns columns a sheet (platform/printed_sheets.h): each page of a
// table is one sheet, its lines where the page has them, and nothing follows
// the last page eject.
TEST(TableGeneratorTest, EachPageIsOneSheetOfAPagePrinter) {
  class Sheets final : public platform::SheetPrinter {
   public:
    int PrintSheet(std::span<const platform::Strike> strikes) override {
      std::vector<std::string> sheet;
      for (const platform::Strike& strike : strikes) {
        EXPECT_LE(strike.text.size(), static_cast<std::size_t>(platform::kSheetColumns));
        sheet.push_back(std::to_string(strike.line) + ":" + strike.text);
      }
      printed.push_back(sheet);
      return 0;
    }
    std::vector<std::vector<std::string>> printed;
  };
  const std::tuple<float, float, std::int32_t> tables[] = {
      {0.0f, 199.0f, 1}, {-10.5f, 120.0f, 1}, {0.0f, 100.0f, 2}};
  for (const auto& [tmin, tmax, pitch] : tables) {
    SCOPED_TRACE(::testing::Message() << tmin << " to " << tmax << ", pitch " << pitch);
    const std::string table = RunTable(tmin, tmax, pitch);
    // The pages as a reader of the bytes sees them: lines end at LF, a page
    // at FF; each line with text on it, by its number on the page.
    std::vector<std::vector<std::string>> pages(1);
    int line = 0;
    std::string text;
    for (const char c : table) {
      if (c == '\n' || c == '\f') {
        if (!text.empty()) pages.back().push_back(std::to_string(line) + ":" + text);
        text.clear();
        ++line;
        if (c == '\f') pages.emplace_back(), line = 0;
      } else if (c != '\r') {
        text.push_back(c);
      }
    }
    ASSERT_TRUE(pages.back().empty() && text.empty());  // the last page eject ends the table
    pages.pop_back();

    Sheets printer;
    platform::PrintedSheets sheets(platform::kSheetLines, printer);
    EXPECT_EQ(sheets.Take(table), 0);
    EXPECT_EQ(sheets.Finish(), 0);
    EXPECT_EQ(printer.printed, pages);
  }
}

TEST(TableGeneratorTest, Label29TakesRowTenthsAndLabel30RowUnits) {
  AsaSink sink;
  ExpectOnePage(
      sink, 28.0f, 31.0f, 1,
      {{28, 28.0f, kTenths}, {29, 29.0f, kTenths}, {30, 30.0f, kUnits}, {31, 31.0f, kUnits}},
      "H 28t 29t 30u 31u E");
  ASSERT_EQ(sink.calls.size(), 6u);
  EXPECT_EQ(sink.calls[2].kind, Kind::kTenths);
  EXPECT_EQ(sink.calls[3].kind, Kind::kUnits);
}

TEST(TableGeneratorTest, NegativeLabelsTakeRowTenthsAndTheTestIsOnTheLabelAlone) {
  // At pitch number 2 from 25.5: the row labelled 25 starts at 25.5, the next
  // (label 35) at 35.5; from -35.5 the row labelled -35 holds -35.5 .. -26.5.
  EXPECT_EQ(Skeleton(RunTable(25.5f, 35.0f, 2)), "H 25t 35u E");
  EXPECT_EQ(Skeleton(RunTable(-35.5f, -20.0f, 2)), "H -35t -25t E");
}

TEST(TableGeneratorTest, LabelsThatDoNotFitI4AreAsterisks) {
  // 9990 .. 10010 at pitch number 1: labels from 10000 on are "****"; the
  // pressures there are +infinity ("*******" in F7.0).
  const std::string actual = RunTable(9990.0f, 10010.0f, 1);
  Expected e(1);
  e.Header();
  for (int label = 9990; label <= 10010; ++label) {
    e.RowAt(label, static_cast<float>(label), kUnits);
    if ((label - 9990) % 5 == 4) e.Blank();
  }
  e.Eject();
  ExpectTable(actual, e);
  EXPECT_EQ(Skeleton(actual),
            "H 9990u 9991u 9992u 9993u 9994u B 9995u 9996u 9997u 9998u 9999u B "
            "****u ****u ****u ****u ****u B ****u ****u ****u ****u ****u B ****u E");
  EXPECT_NE(actual.find("\n9999  " + std::string(70, '*') + "\r"), std::string::npos);
  EXPECT_NE(actual.find("\n****  " + std::string(70, '*') + "\r"), std::string::npos);
}

TEST(TableGeneratorTest, LabelsBelowMinus999AreAsterisksAndNaNShows) {
  // -1000.5 .. -995: imin -1000; below -273.15 degrees the pressure is NaN,
  // which F7.1 writes as " NaN   ".
  const std::string actual = RunTable(-1000.5f, -995.0f, 1);
  Expected e(1);
  e.Header();
  for (int label = -1000; label <= -995; ++label) {
    e.RowAt(label, static_cast<float>(label) - 0.5f, kTenths);
    if ((label + 1000) % 5 == 4) e.Blank();
  }
  e.Eject();
  ExpectTable(actual, e);
  EXPECT_EQ(Skeleton(actual), "H ****t -999t -998t -997t -996t B -995t E");
  std::string nan_row = "-999   ";
  for (int i = 0; i < 10; ++i) nan_row += " NaN   ";
  EXPECT_NE(actual.find("\n" + nan_row + "\r"), std::string::npos);
}

TEST(TableGeneratorTest, Pitch3RowsLabelled10To29UseRowTenthsWithAsterisks) {
  // Row 10 holds 10 .. 100 degrees: 101419.03 Pa at 100 does not fit F7.1.
  {
    AsaSink sink;
    const std::string actual =
        ExpectOnePage(sink, 10.0f, 20.0f, 3, {{10, 10.0f, kTenths}}, "H 10t E");
    const std::string row = RowLine(actual, 10);
    EXPECT_EQ(row.size(), 77u);
    EXPECT_EQ(Field(row, 8), F7(SaturationPressure(90.0f), 1)) << "90 degrees fits";
    EXPECT_NE(Field(row, 8), "*******");
    EXPECT_EQ(Field(row, 9), "*******") << "100 degrees does not";
  }
  // Row 29 from 29.5: 109.5 and 119.5 degrees are too wide; 99.5 fits.
  {
    AsaSink sink;
    const std::string actual =
        ExpectOnePage(sink, 29.5f, 29.9f, 3, {{29, 29.5f, kTenths}}, "H 29t E");
    const std::string row = RowLine(actual, 29);
    EXPECT_NE(Field(row, 7), "*******") << "99.5 degrees fits";
    EXPECT_EQ(Field(row, 8), "*******") << "109.5 degrees does not";
    EXPECT_EQ(Field(row, 9), "*******");
  }
}

TEST(TableGeneratorTest, NoRowsWhenTheCountIsZeroOrLess) {
  // (imax - imin) / d + 1 <= 0: the header and the final page eject.
  for (const auto& [tmin, tmax, pitch] :
       {std::tuple{10.0f, -5.0f, 2}, std::tuple{100.0f, 0.0f, 2}, std::tuple{5.0f, -300.0f, 3}}) {
    SCOPED_TRACE(tmin);
    EXPECT_LE(TableRowCount(tmin, tmax, pitch), 0);
    Expected e(pitch);
    e.Header();
    e.Eject();
    ExpectTable(RunTable(tmin, tmax, pitch), e);
  }
  // The same whole degree: one row.
  EXPECT_EQ(Skeleton(RunTable(5.2f, 5.9f, 1)), "H 5t E");
  EXPECT_EQ(Skeleton(RunTable(0.5f, 9.9f, 2)), "H 0t E");
}

TEST(TableGeneratorTest, RowCounts) {
  EXPECT_EQ(TableRowCount(0.0f, 100.0f, 1), 101);
  EXPECT_EQ(TableRowCount(0.0f, 100.0f, 2), 11);
  EXPECT_EQ(TableRowCount(0.0f, 100.0f, 3), 2);
  EXPECT_EQ(TableRowCount(20.5f, 21.0f, 1), 2);
  EXPECT_EQ(TableRowCount(20.9f, 21.0f, 1), 2);
  EXPECT_EQ(TableRowCount(-5.5f, 5.0f, 2), 2);
  EXPECT_EQ(TableRowCount(-0.9f, 0.9f, 1), 1);  // both truncate to 0
  EXPECT_EQ(TableRowCount(-5.0f, 300.0f, 3), 4);
  EXPECT_EQ(TableRowCount(-150.0f, -50.0f, 3), 2);
  EXPECT_EQ(TableRowCount(-150.0f, -51.0f, 3), 1);  // 99 / 100 truncates to 0
}

// ---------------------------------------------------------------------------
// Bounds whose difference does not fit 32 bits: counted in 64 bits.

TEST(TableGeneratorTest, RowCountIsComputedIn64Bits) {
  // The extreme bounds whose truncations fit 32 bits: -2^31 and the largest
  // binary32 below 2^31. imax - imin = 4294967168, which wraps to -128 in 32
  // bits (count 0, no rows); in 64 bits the count is 42949672.
  const float low = -2147483648.0f;
  const float high = 2147483520.0f;
  EXPECT_EQ(std::nextafter(high, 3e9f), 2147483648.0f);
  EXPECT_EQ(TableRowCount(low, high, 3), 42949672);
  EXPECT_EQ(TableRowCount(low, high, 2), 429496717);
  EXPECT_EQ(TableRowCount(low, high, 1), 4294967169);
  EXPECT_EQ(TableRowCount(-2147483520.0f, 2147483520.0f, 1), 4294967041);
  EXPECT_EQ(TableRowCount(high, low, 1), -4294967167);
  // 2147483647 as a binary32 is 2^31, whose truncation does not fit 32 bits
  // (the dialogue refuses it); in 64 bits it still counts without wrapping.
  EXPECT_EQ(TableRowCount(low, 2147483647.0f, 3), 42949673);

  // The generator really writes rows: stop it after the header and three
  // rows and look at them.
  AsaSink sink(4);
  EXPECT_THROW(TableGenerator(sink, low, high, 3), StopTable);
  ASSERT_EQ(sink.calls.size(), 4u);
  EXPECT_EQ(sink.calls[0].kind, Kind::kHeader10);
  for (std::size_t m = 0; m < 3; ++m) {
    const AsaSink::Call& row = sink.calls[1 + m];
    EXPECT_EQ(row.kind, Kind::kTenths) << "negative labels";
    EXPECT_EQ(row.items[0].integer, -2147483648LL + 100 * static_cast<std::int64_t>(m));
    // Far below -273.15 degrees: NaN pressures.
    EXPECT_TRUE(std::isnan(row.items[1].real));
  }
  EXPECT_EQ(Skeleton(sink.written() + "\n"), "H ****t ****t ****t");
}

TEST(TableGeneratorTest, NaNLowerBoundGivesNaNPressures) {
  // A NaN bound truncates to -2^31: with -2^31 as the upper bound, one row at
  // pitch number 3, whose temperatures are all NaN, and so its pressures.
  AsaSink sink;
  TableGenerator(sink, std::numeric_limits<float>::quiet_NaN(), -2147483648.0f, 3);
  ASSERT_EQ(sink.calls.size(), 3u);  // header, the row, eject
  const AsaSink::Call& row = sink.calls[1];
  EXPECT_EQ(row.kind, Kind::kTenths);
  for (std::size_t i = 1; i < row.items.size(); ++i) {
    EXPECT_TRUE(std::isnan(row.items[i].real)) << "column " << i - 1;
  }
}

TEST(TableGeneratorTest, LabelsNearTheTopOfThe32BitRange) {
  // A table near 2^31 at pitch number 3: labels grow in 64 bits and stay
  // within 32 bits, as the last one is at most imax.
  const float tmin = 2147483136.0f;  // a binary32 (a multiple of 128)
  AsaSink sink;
  TableGenerator(sink, tmin, 2147483520.0f, 3);
  EXPECT_EQ(Skeleton(sink.Close()), "H ****u ****u ****u ****u E");
  ASSERT_EQ(sink.calls.size(), 6u);
  EXPECT_EQ(sink.calls[1].items[0].integer, 2147483136);
  EXPECT_EQ(sink.calls[4].items[0].integer, 2147483436);
  EXPECT_EQ(TableRowCount(tmin, 2147483520.0f, 3), 4);
}

// ---------------------------------------------------------------------------
// Golden files (tests/golden/, derived by make_golden.py): whole tables byte
// for byte, as the report channel receives them from its opening to its close.

std::string ReadGolden(const std::string& name) {
  const std::string path = std::string(MORV_SOURCE_DIR) + "/tests/golden/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TableGeneratorGoldenTest, WholeTablesByteForByte) {
  struct Case {
    const char* file;
    float tmin;
    float tmax;
    std::int32_t pitch_number;
  };
  const Case cases[] = {
      {"table_p2_0_100.txt", 0.0f, 100.0f, 2},
      {"table_p1_0_39.txt", 0.0f, 39.0f, 1},
      {"table_p3_m5_300.txt", -5.0f, 300.0f, 3},
      {"table_p1_m10.5_50.3.txt", -10.5f, 50.3f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string golden = ReadGolden(c.file);
    ASSERT_FALSE(golden.empty());
    const std::string actual = RunTable(c.tmin, c.tmax, c.pitch_number);
    EXPECT_EQ(actual.size(), golden.size());
    if (actual != golden) {
      std::size_t at = 0;
      while (at < actual.size() && at < golden.size() && actual[at] == golden[at]) ++at;
      ADD_FAILURE() << "first difference at byte " << at << ": got \""
                    << actual.substr(at > 40 ? at - 40 : 0, 80) << "\", golden \""
                    << golden.substr(at > 40 ? at - 40 : 0, 80) << "\"";
    }
  }
}

TEST(TableGeneratorGoldenTest, GoldenStructure) {
  // What the goldens hold, read back independently of the generator.
  EXPECT_EQ(Skeleton(ReadGolden("table_p2_0_100.txt")),
            "H 0t 10t 20t 30u 40u B 50u 60u 70u 80u 90u B 100u E");
  EXPECT_EQ(Skeleton(ReadGolden("table_p3_m5_300.txt")), "H -5t 95u 195u 295u E");
  const std::string p1 = Skeleton(ReadGolden("table_p1_m10.5_50.3.txt"));
  EXPECT_NE(p1.find("H -10t -9t"), std::string::npos);
  EXPECT_NE(p1.find("28t 29t B E H 30u 31u"), std::string::npos);
  EXPECT_TRUE(EndsWith(p1, " 48u 49u B 50u E")) << p1;
}

}  // namespace
// The table skips computing pressures that cannot fit their field. That is
// only sound if every temperature from kTooWideFrom up gives 999999.5 Pa or
// more (asterisks in F7.0 and F7.1 alike) and the one just below does not:
// checked here for every binary32 up to where the pressure is +inf (above it,
// the saturation-pressure tests show +inf throughout).
TEST(TooWideFromTest, EveryTemperatureFromTheThresholdIsTooWide) {
  const float below = std::nextafter(kTooWideFrom, 0.0f);
  EXPECT_LT(SaturationPressure(below), 999999.5f);
  std::uint64_t checked = 0;
  for (float t = kTooWideFrom; !std::isinf(SaturationPressure(t)); t = std::nextafter(t, 1e9f)) {
    ASSERT_GE(SaturationPressure(t), 999999.5f) << std::hexfloat << t;
    ++checked;
  }
  EXPECT_GT(checked, 30'000'000u);  // the whole range up to +inf was walked

  // Both row layouts show a value of 999999.5 or more as asterisks.
  char field[7];
  for (float p : {999999.5f, 3.0e38f, std::numeric_limits<float>::infinity()}) {
    records::EditReal(p, 7, 0, field);
    EXPECT_EQ(std::string(field, 7), "*******");
    records::EditReal(p, 7, 1, field);
    EXPECT_EQ(std::string(field, 7), "*******");
  }
}

}  // namespace table
