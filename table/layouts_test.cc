// The table's layouts: their coded bytes (written out here by hand, or
// decoded by a decoder of this file's own and compared with the layouts'
// notation), and the records they give, column by column, through the real
// RecordWriter and LaidOutWrite into an in-memory OS.
//
// Print column = record position - 1 (the first byte of a report record is
// its ASA carriage-control byte), so in a raw record string `r`, print column
// c is r[c] (0-based index = position - 1 = c).
#include "table/layouts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/item.h"
#include "records/laid_out_write.h"
#include "records/layout.h"
#include "records/record_writer.h"
#include "tests/fake_os.h"
#include "tests/test_support.h"

namespace table {
namespace {

using records::CarriageControl;
using records::Item;
using records::Layout;

using testing_support::Bytes;
using testing_support::ToBytes;

// ---------------------------------------------------------------------------
// A decoder of the coded form (the code table), written independently of
// records::LayoutCursor: gives the notation as text, e.g. 22X,"Temp",I4,/ .
// Checks every structural rule on the way (sizes, zero bytes, padding, begin
// first, end last) and reports violations as test failures.

std::uint32_t Word32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}
std::uint32_t Word16(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8);
}

std::string Notation(Layout layout) {
  const Bytes b = ToBytes(layout);
  std::string out;
  auto add = [&](const std::string& d) {
    if (!out.empty() && out.back() != '(' && d != ")") out += ',';
    out += d;
  };
  EXPECT_EQ(b.size() % 4, 0u);
  EXPECT_GE(b.size(), 8u);
  if (b.size() < 8) return "<short>";
  EXPECT_EQ(b[0], 54) << "first item is not begin";
  std::size_t at = 0;
  bool ended = false;
  while (at < b.size()) {
    EXPECT_FALSE(ended) << "items after end at " << at;
    const std::uint8_t code = b[at];
    switch (code) {
      case 54:  // begin
      case 55:  // end
      case 57:  // group end
      case 69:  // $
      case 58:  // BN
        EXPECT_EQ(b[at + 1], 0);
        EXPECT_EQ(b[at + 2], 0);
        EXPECT_EQ(b[at + 3], 0);
        if (code == 54) {
          EXPECT_EQ(at, 0u) << "begin not first";
        }
        if (code == 55) ended = true;
        if (code == 57) add(")");
        if (code == 69) add("$");
        if (code == 58) add("BN");
        at += 4;
        break;
      case 56:  // group begin
        EXPECT_EQ(b[at + 1], 0);
        add(std::to_string(Word16(b, at + 2)) + "(");
        at += 4;
        break;
      case 71: {  // slash
        EXPECT_EQ(b[at + 1], 0);
        const std::uint32_t k = Word16(b, at + 2);
        EXPECT_EQ(k, 1u) << "each slash of the notation is its own item";
        for (std::uint32_t i = 0; i < k; ++i) add("/");
        at += 4;
        break;
      }
      case 28: {  // literal
        EXPECT_EQ(b[at + 1], 0);
        const std::uint32_t length = Word16(b, at + 2);
        const std::size_t size = 4 + (length + 3) / 4 * 4;
        EXPECT_LE(at + size, b.size());
        std::string text(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                         b.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
        for (std::size_t p = at + 4 + length; p < at + size; ++p) {
          EXPECT_EQ(b[p], 0) << "literal padding not zero at " << p;
        }
        add("\"" + text + "\"");
        at += size;
        break;
      }
      case 14:    // nX
      case 36:    // Iw
      case 33: {  // Fw.d
        EXPECT_EQ(b[at + 1], 0);
        EXPECT_EQ(b[at + 2], 0);
        const std::uint32_t word1 = Word32(b, at + 4);
        const std::uint32_t word2 = Word32(b, at + 8);
        if (code == 14) {
          EXPECT_EQ(b[at + 3], 0);
          EXPECT_EQ(word1, 1u);
          add(std::to_string(word2) + "X");
        } else {
          std::string repeat = word1 == 1 ? "" : std::to_string(word1);
          if (code == 36) {
            EXPECT_EQ(b[at + 3], 0);
            add(repeat + "I" + std::to_string(word2));
          } else {
            add(repeat + "F" + std::to_string(word2) + "." + std::to_string(b[at + 3]));
          }
        }
        at += 12;
        break;
      }
      default: ADD_FAILURE() << "unknown code " << int{code} << " at " << at; return out;
    }
  }
  EXPECT_TRUE(ended) << "no end item";
  EXPECT_EQ(b[b.size() - 4], 55) << "last item is not end";
  return out;
}

std::string Q(std::string_view text) { return "\"" + std::string(text) + "\""; }

// ---------------------------------------------------------------------------
// Records through the real writer.

struct Capture {
  static constexpr platform::Handle kHandle{9};
  testing_support::FakeOs os;
  records::DeviceLine line;  // fresh, like a newly opened channel
  records::RecordBuffer buffer;
  records::RecordWriter writer;

  explicit Capture(CarriageControl carriage) : writer(os, kHandle, carriage, line, buffer) {}

  std::string Write(Layout layout, std::span<const Item> items = {}) {
    const std::size_t before = os.written(kHandle).size();
    const records::Failure failure = records::LaidOutWrite(writer, layout, items);
    EXPECT_FALSE(failure) << failure.number;
    return os.written(kHandle).substr(before);
  }
};

// The raw records of one laid-out write under list carriage control (each
// record is written unchanged and ended by CR LF).
std::vector<std::string> Records(Layout layout, std::span<const Item> items = {}) {
  Capture capture(CarriageControl::kList);
  std::string bytes = capture.Write(layout, items);
  std::vector<std::string> records;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find("\r\n");
    if (end == std::string::npos) {
      ADD_FAILURE() << "record without CR LF: " << bytes;
      break;
    }
    records.push_back(bytes.substr(0, end));
    bytes.erase(0, end + 2);
  }
  return records;
}

// The print lines of one laid-out write under ASA carriage control on a fresh
// device: the bytes split at CR, each line's leading LF (the one owed by the
// line before) taken off; the first must have none.
std::vector<std::string> PrintLines(Layout layout, std::span<const Item> items = {}) {
  Capture capture(CarriageControl::kAsa);
  std::string bytes = capture.Write(layout, items);
  std::vector<std::string> lines;
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\r');
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\r');
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR: " << bytes;
      break;
    }
    std::string line = bytes.substr(0, end);
    if (lines.empty()) {
      EXPECT_NE(line.substr(0, 1), "\n") << "the first record on a fresh channel has no LF";
    } else {
      EXPECT_EQ(line.substr(0, 1), "\n") << "line " << lines.size() + 1 << " lacks its LF";
      line.erase(0, 1);
    }
    lines.push_back(line);
    bytes.erase(0, end + 1);
  }
  return lines;
}

// The text in print columns first..last (1-based, inclusive) of a print line
// (index = column - 1); blanks past its end.
std::string Columns(const std::string& line, std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t c = first; c <= last; ++c) out += c - 1 < line.size() ? line[c - 1] : ' ';
  return out;
}

// A print line built by placing texts at print columns (1-based), blanks in
// between: the expectation is constructed independently of the layout.
std::string PlaceAt(std::initializer_list<std::pair<std::size_t, std::string_view>> texts) {
  std::string line;
  for (const auto& [column, text] : texts) {
    if (line.size() < column - 1 + text.size()) line.resize(column - 1 + text.size(), ' ');
    line.replace(column - 1, text.size(), text);
  }
  return line;
}

// ---------------------------------------------------------------------------
// Coded bytes written out by hand.

// The rows' notation; the coded bytes of such a layout are the encoder's own
// tests (records/layout_test.cc).
TEST(LayoutBytesTest, RowLayoutsDecodeToTheirNotation) {
  EXPECT_EQ(Notation(RowUnits), "\" \",I4,2X,10F7.0");
  EXPECT_EQ(Notation(RowTenths), "\" \",I4,3X,10F7.1");
}

TEST(LayoutBytesTest, BlankRecordAndPageEject) {
  const Bytes blank = {0x36, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x01, 0x00,
                       0x20, 0x00, 0x00, 0x00, 0x37, 0x00, 0x00, 0x00};
  const Bytes eject = {0x36, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x01, 0x00,
                       0x31, 0x00, 0x00, 0x00, 0x37, 0x00, 0x00, 0x00};
  EXPECT_EQ(ToBytes(BlankRecord), blank);
  EXPECT_EQ(ToBytes(PageEject), eject);
  EXPECT_EQ(Notation(BlankRecord), "\" \"");
  EXPECT_EQ(Notation(PageEject), "\"1\"");
}

TEST(LayoutBytesTest, NoticesHaveTheirByteLengths) {
  EXPECT_EQ(kNoticePitch10.size(), 33u);
  EXPECT_EQ(kNoticePitch1.size(), 33u);
  EXPECT_EQ(kNoticePitch01.size(), 42u);
  EXPECT_EQ(kTitle.size(), 38u);
  EXPECT_EQ(kTitle, "***** Morvandelquistor(Ver.1.10) *****");
  EXPECT_EQ(kUnit, "Unit: Pa");
}

// The headers: decoded and compared with the notation.
std::string HeaderTop(std::string_view notice) {
  return "22X," + Q("***** Morvandelquistor(Ver.1.10) *****") + ",11X," + Q("Unit: Pa") +
         ",/,22X," + Q(notice) + ",/,/,1X," + Q("Temp");
}

TEST(LayoutBytesTest, HeaderPitch10DecodesToItsNotation) {
  std::string expected = HeaderTop(kNoticePitch10) + ",7X,\"00\"";
  for (const char* h : {"10", "20", "30", "40", "50", "60", "70", "80", "90"}) {
    expected += std::string(",5X,\"") + h + "\"";
  }
  expected += ",/";
  EXPECT_EQ(Notation(HeaderPitch10), expected);
}

TEST(LayoutBytesTest, HeaderPitch1DecodesToItsNotation) {
  std::string expected = HeaderTop(kNoticePitch1) + ",8X,\"0\"";
  for (const char* h : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    expected += std::string(",6X,\"") + h + "\"";
  }
  expected += ",/";
  EXPECT_EQ(Notation(HeaderPitch1), expected);
}

TEST(LayoutBytesTest, HeaderPitch01DecodesToItsNotation) {
  std::string expected = HeaderTop(kNoticePitch01) + ",6X,\"0.0\"";
  for (const char* h : {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}) {
    expected += std::string(",4X,\"") + h + "\"";
  }
  expected += ",/";
  EXPECT_EQ(Notation(HeaderPitch01), expected);
}

// ---------------------------------------------------------------------------
// The headers' records and print columns.

struct HeaderCase {
  const char* name;
  Layout layout;
  std::string_view notice;
  // heading k's text
  std::string (*heading)(int k);
};

const HeaderCase kHeaders[] = {
    {"HeaderPitch10", HeaderPitch10, kNoticePitch10, [](int k) { return std::to_string(k) + "0"; }},
    {"HeaderPitch1", HeaderPitch1, kNoticePitch1, [](int k) { return std::to_string(k); }},
    {"HeaderPitch01", HeaderPitch01, kNoticePitch01,
     [](int k) { return "0." + std::to_string(k); }},
};

TEST(HeaderRecordsTest, FiveRecordsWithTheirPrintColumns) {
  for (const HeaderCase& h : kHeaders) {
    SCOPED_TRACE(h.name);
    const std::vector<std::string> records = Records(h.layout);
    ASSERT_EQ(records.size(), 5u);
    // Every record holds no carriage-control byte other than a blank.
    const std::string& title = records[0];
    const std::string& notice = records[1];
    const std::string& headings = records[3];
    EXPECT_EQ(records[2], "") << "record 3 is empty";
    EXPECT_EQ(records[4], "") << "record 5 is empty";

    // Title line: title 22-59, "Unit: Pa" 71-78, width 78 (79 bytes with
    // the carriage-control blank).
    EXPECT_EQ(title.size(), 79u);
    EXPECT_EQ(title[0], ' ');
    EXPECT_EQ(title.substr(1, 21), std::string(21, ' '));
    EXPECT_EQ(title.substr(22, 38), "***** Morvandelquistor(Ver.1.10) *****");  // columns 22-59
    EXPECT_EQ(title.substr(60, 11), std::string(11, ' '));                      // 60-70
    EXPECT_EQ(title.substr(71, 8), "Unit: Pa");                                 // 71-78

    // Notice line: 21 blanks, the notice from column 22.
    EXPECT_EQ(notice.size(), 1 + 21 + h.notice.size());
    EXPECT_EQ(notice.substr(0, 22), std::string(22, ' '));
    EXPECT_EQ(notice.substr(22), h.notice);

    // Headings: "Temp" 1-4, heading k ends in column 13 + 7k, the last in 76.
    EXPECT_EQ(headings.size(), 77u);
    EXPECT_EQ(headings[0], ' ');
    EXPECT_EQ(headings.substr(1, 4), "Temp");
    std::string expected(77, ' ');
    expected.replace(1, 4, "Temp");
    for (int k = 0; k < 10; ++k) {
      const std::string text = h.heading(k);
      const std::size_t last = 13 + 7 * static_cast<std::size_t>(k);
      SCOPED_TRACE("heading " + std::to_string(k));
      EXPECT_EQ(headings.substr(last + 1 - text.size(), text.size()), text);
      EXPECT_EQ(headings.substr(last + 1, 1), last == 76 ? "" : " ");
      expected.replace(last + 1 - text.size(), text.size(), text);
    }
    EXPECT_EQ(headings, expected);
  }
}

TEST(HeaderRecordsTest, HeadingColumnsAsListed) {
  // As print lines on the report channel (carriage control consumed).
  const std::vector<std::string> p10 = PrintLines(HeaderPitch10);
  const std::vector<std::string> p1 = PrintLines(HeaderPitch1);
  const std::vector<std::string> p01 = PrintLines(HeaderPitch01);
  ASSERT_EQ(p10.size(), 5u);
  ASSERT_EQ(p1.size(), 5u);
  ASSERT_EQ(p01.size(), 5u);
  EXPECT_EQ(Columns(p10[3], 1, 4), "Temp");
  EXPECT_EQ(Columns(p10[3], 12, 13), "00");
  EXPECT_EQ(Columns(p10[3], 19, 20), "10");
  EXPECT_EQ(Columns(p10[3], 75, 76), "90");
  EXPECT_EQ(Columns(p1[3], 13, 13), "0");
  EXPECT_EQ(Columns(p1[3], 20, 20), "1");
  EXPECT_EQ(Columns(p1[3], 76, 76), "9");
  EXPECT_EQ(Columns(p01[3], 11, 13), "0.0");
  EXPECT_EQ(Columns(p01[3], 18, 20), "0.1");
  EXPECT_EQ(Columns(p01[3], 74, 76), "0.9");
  for (const auto* lines : {&p10, &p1, &p01}) {
    EXPECT_EQ((*lines)[3].size(), 76u);
    EXPECT_EQ((*lines)[0].size(), 78u) << "title line width 78";
    EXPECT_EQ(Columns((*lines)[0], 22, 59), "***** Morvandelquistor(Ver.1.10) *****");
    EXPECT_EQ(Columns((*lines)[0], 71, 78), "Unit: Pa");
    EXPECT_EQ(Columns((*lines)[0], 1, 21), std::string(21, ' '));
    EXPECT_EQ((*lines)[2], "");
    EXPECT_EQ((*lines)[4], "");
  }
  EXPECT_EQ(Columns(p10[1], 22, 54), kNoticePitch10);
  EXPECT_EQ(Columns(p1[1], 22, 54), kNoticePitch1);
  EXPECT_EQ(Columns(p01[1], 22, 63), kNoticePitch01);
  EXPECT_EQ(p10[1].size(), 54u);
  EXPECT_EQ(p01[1].size(), 63u);
  EXPECT_EQ(Columns(p01[1], 1, 21), std::string(21, ' '));
}

TEST(HeaderRecordsTest, ExactReportChannelBytes) {
  // A header on a fresh report channel: T CR, then LF T CR for each further
  // record, LF CR for the empty ones.
  Capture capture(CarriageControl::kAsa);
  const std::string bytes = capture.Write(HeaderPitch1);
  const std::string title = std::string(21, ' ') + "***** Morvandelquistor(Ver.1.10) *****" +
                            std::string(11, ' ') + "Unit: Pa";
  const std::string headings =
      "Temp        0      1      2      3      4      5      6      7      8      9";
  EXPECT_EQ(bytes, title + "\r\n" + std::string(21, ' ') + std::string(kNoticePitch1) + "\r\n\r\n" +
                       headings + "\r\n\r");
  EXPECT_EQ(capture.line.state, records::LineState::AfterReturn);
}

TEST(HeaderRecordsTest, NoRecordIsWiderThanTheTitleLine) {
  for (const HeaderCase& h : kHeaders) {
    for (const std::string& line : PrintLines(h.layout)) EXPECT_LE(line.size(), 78u);
  }
}

// ---------------------------------------------------------------------------
// Rows.

std::vector<Item> RowItems(std::int32_t label, std::initializer_list<float> values) {
  std::vector<Item> items = {Item::Integer(label)};
  for (float v : values) items.push_back(Item::Real(v));
  return items;
}

const std::initializer_list<float> kSampleValues = {
    611.2127f, 4246.44f, 0.25f, 2.5f, 0.04f, -0.06f, 99999.9f, 12345.75f, 1.0f, 101419.03f};

TEST(RowRecordsTest, RowTenthsRecord) {
  const std::vector<Item> items = RowItems(25, kSampleValues);
  const std::vector<std::string> records = Records(RowTenths, items);
  ASSERT_EQ(records.size(), 1u);
  // " " I4 3X 10F7.1, written out: 1 + 4 + 3 + 70 = 78 bytes.
  const std::string expected = std::string(" ") + "  25" + "   " + "  611.2" + " 4246.4" +
                               "    0.3" + "    2.5" + "    0.0" + "   -0.1" + "99999.9" +
                               "12345.8" + "    1.0" + "*******";
  EXPECT_EQ(records[0], expected);
  EXPECT_EQ(records[0].size(), 78u);
  // The same, placed by print column on the report channel.
  const std::vector<std::string> lines = PrintLines(RowTenths, items);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], PlaceAt({{1, "  25"},
                               {10, "611.2"},
                               {16, "4246.4"},
                               {26, "0.3"},
                               {33, "2.5"},
                               {40, "0.0"},
                               {46, "-0.1"},
                               {50, "99999.9"},
                               {57, "12345.8"},
                               {68, "1.0"},
                               {71, "*******"}}));
}

TEST(RowRecordsTest, RowUnitsRecord) {
  const std::vector<Item> items = RowItems(30, kSampleValues);
  const std::vector<std::string> records = Records(RowUnits, items);
  ASSERT_EQ(records.size(), 1u);
  // " " I4 2X 10F7.0: 1 + 4 + 2 + 70 = 77 bytes.
  const std::string expected = std::string(" ") + "  30" + "  " + "   611." + "  4246." +
                               "     0." + "     3." + "     0." + "     0." + "100000." +
                               " 12346." + "     1." + "101419.";
  EXPECT_EQ(records[0], expected);
  EXPECT_EQ(records[0].size(), 77u);
  const std::vector<std::string> lines = PrintLines(RowUnits, items);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], PlaceAt({{1, "  30"},
                               {10, "611."},
                               {16, "4246."},
                               {26, "0."},
                               {33, "3."},
                               {40, "0."},
                               {47, "0."},
                               {49, "100000."},
                               {57, "12346."},
                               {68, "1."},
                               {70, "101419."}}));
}

TEST(RowRecordsTest, DecimalPointInColumn13Plus7kUnitsDigitIn12Plus7k) {
  const std::initializer_list<float> values = {0.0f,  1.5f,     22.25f, 333.0f, 4444.4f,
                                               5.55f, 66666.6f, 7.0f,   0.96f,  9999.9f};
  struct Case {
    const char* name;
    Layout layout;
    bool tenths;
  };
  for (const Case& c : {Case{"RowTenths", RowTenths, true}, Case{"RowUnits", RowUnits, false}}) {
    const Layout layout = c.layout;
    const bool tenths = c.tenths;
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = PrintLines(layout, RowItems(-7, values));
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_EQ(line.size(), tenths ? 77u : 76u);
    EXPECT_EQ(Columns(line, 1, 4), "  -7");
    EXPECT_EQ(Columns(line, 5, tenths ? 7 : 6), tenths ? "   " : "  ");
    for (std::size_t k = 0; k < 10; ++k) {
      SCOPED_TRACE("value " + std::to_string(k));
      EXPECT_EQ(line[13 + 7 * k - 1], '.');
      const char units = line[12 + 7 * k - 1];
      EXPECT_TRUE(units >= '0' && units <= '9') << "units digit '" << units << "'";
      // The field is value k's columns: 8+7k..14+7k (RowTenths) or
      // 7+7k..13+7k (RowUnits), nothing else in between.
      const std::size_t first = (tenths ? 8 : 7) + 7 * k;
      const std::string field = Columns(line, first, first + 6);
      EXPECT_EQ(field.find('.'), tenths ? 5u : 6u);
    }
  }
}

TEST(RowRecordsTest, LabelsRightJustifiedInColumns1To4) {
  struct Case {
    std::int32_t label;
    const char* columns;
  };
  const Case cases[] = {{0, "   0"},         {5, "   5"},     {-5, "  -5"},
                        {29, "  29"},        {-999, "-999"},  {9999, "9999"},
                        {-1000, "****"},     {10000, "****"}, {-2147483647 - 1, "****"},
                        {2147483647, "****"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (Layout layout : {Layout(RowTenths), Layout(RowUnits)}) {
      const std::vector<std::string> lines =
          PrintLines(layout, RowItems(c.label, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(Columns(lines[0], 1, 4), c.columns);
    }
  }
}

// A value too wide for its field fills exactly the field's columns with
// asterisks (which values are too wide is the field editing's own test).
TEST(RowRecordsTest, ValuesTooWideForTheirFieldsAreAsterisksInTheirColumns) {
  struct Case {
    const char* name;
    Layout layout;
    std::int32_t label;
    std::size_t first_column;  // of the second value's field
  };
  for (const Case& c :
       {Case{"RowTenths", RowTenths, 20, 15}, Case{"RowUnits", RowUnits, 180, 14}}) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines =
        PrintLines(c.layout, RowItems(c.label, {1.0f, 1e30f, 2.0f, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Columns(lines[0], c.first_column, c.first_column + 6), "*******");
    EXPECT_NE(lines[0][c.first_column - 2], '*');
    EXPECT_NE(lines[0][c.first_column + 6], '*');
  }
}

TEST(RowRecordsTest, RowUnitsWithAGroupRepeatGivesTheSameRecord) {
  // RowUnits may equally be written with 10(F7.0).
  static constexpr records::CodedLayout kGrouped =
      records::Encode({records::Lit(" "), records::I(4), records::X(2), records::Group(10),
                       records::F(7, 0), records::EndGroup()});
  EXPECT_EQ(Notation(kGrouped), "\" \",I4,2X,10(F7.0)");
  const std::vector<Item> items = RowItems(123, kSampleValues);
  EXPECT_EQ(Records(kGrouped, items), Records(RowUnits, items));
}

TEST(RowRecordsTest, ExactReportChannelBytesOnAFreshAndAnOwedLine) {
  Capture capture(CarriageControl::kAsa);
  const std::vector<Item> items = RowItems(0, {611.2127f, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::string row = "   0" + std::string(3, ' ') + "  611.2";
  for (int k = 1; k < 10; ++k) row += "    0.0";
  EXPECT_EQ(capture.Write(RowTenths, items), row + "\r");
  EXPECT_EQ(capture.Write(RowTenths, items), "\n" + row + "\r");
}

// ---------------------------------------------------------------------------
// Single records on their channels.

TEST(SingleRecordsTest, BlankRecordIsAnEmptyLine) {
  EXPECT_EQ(Records(BlankRecord), std::vector<std::string>{" "});
  Capture capture(CarriageControl::kAsa);
  EXPECT_EQ(capture.Write(BlankRecord), "\r");
  EXPECT_EQ(capture.Write(BlankRecord), "\n\r");
  EXPECT_EQ(capture.line.state, records::LineState::AfterReturn);
}

TEST(SingleRecordsTest, PageEjectIsFormFeedAndReturn) {
  EXPECT_EQ(Records(PageEject), std::vector<std::string>{"1"});
  Capture capture(CarriageControl::kAsa);
  EXPECT_EQ(capture.Write(PageEject), "\f\r");
  EXPECT_EQ(capture.Write(PageEject), "\f\r") << "an owed LF is dropped before FF";
  EXPECT_EQ(capture.line.state, records::LineState::AfterPageEject);  // owed, at a page's end
}

}  // namespace
}  // namespace table
