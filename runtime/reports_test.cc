/*
 * Checks the report module through its public calls: the code and severity of each catalogued
 * number, the exact bytes of each formatted line, how names are escaped in each code set, how
 * system error lines are cut, and the bounds of ReportLine. Each expected line is compared whole,
 * CR LF included, through Str.
 */
#include "runtime/reports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {
namespace {

// Copies the line's view into a std::string so that gtest can compare and print it.
std::string Str(const ReportLine& line) { return std::string(line.view()); }

// --- Report codes and exit statuses ---

struct CodeCase {
  int number;
  std::uint32_t code;
  Severity severity;
};

TEST(ReportCodeTest, CodesOfTheCatalogue) {
  // Severe codes carry 3 in bits 31-30 (0xC0000000), and report 200, an error, carries 2
  // (0x80000000); the low 16 bits hold the number, as 29 = 0x1D.
  const CodeCase cases[] = {
      {9, 0xC0000009u, Severity::kSevere},   {10, 0xC000000Au, Severity::kSevere},
      {22, 0xC0000016u, Severity::kSevere},  {24, 0xC0000018u, Severity::kSevere},
      {28, 0xC000001Cu, Severity::kSevere},  {29, 0xC000001Du, Severity::kSevere},
      {30, 0xC000001Eu, Severity::kSevere},  {38, 0xC0000026u, Severity::kSevere},
      {39, 0xC0000027u, Severity::kSevere},  {41, 0xC0000029u, Severity::kSevere},
      {42, 0xC000002Au, Severity::kSevere},  {43, 0xC000002Bu, Severity::kSevere},
      {47, 0xC000002Fu, Severity::kSevere},  {157, 0xC000009Du, Severity::kSevere},
      {165, 0xC00000A5u, Severity::kSevere}, {168, 0xC00000A8u, Severity::kSevere},
      {200, 0x800000C8u, Severity::kError},  {201, 0xC00000C9u, Severity::kSevere},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.number);
    std::optional<CatalogueEntry> entry = MessageCatalogue(c.number);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->code.value(), c.code);
    EXPECT_EQ(entry->code.number(), c.number);
    EXPECT_EQ(entry->code.severity(), c.severity);
    EXPECT_EQ(entry->code.severe(), c.severity == Severity::kSevere);
    // CodeOf must agree with the catalogue for every listed number.
    EXPECT_EQ(CodeOf(c.number).value(), c.code);
  }
}

TEST(ReportCodeTest, TheExamplesOfTheText) {
  EXPECT_EQ(CodeOf(29).value(), 0xC000001Du);
  EXPECT_EQ(CodeOf(200).value(), 0x800000C8u);
  EXPECT_EQ(CodeOf(201).value(), 0xC00000C9u);
  EXPECT_FALSE(CodeOf(200).severe());
  EXPECT_TRUE(CodeOf(201).severe());
}

TEST(ReportCodeTest, BitsBetweenClassAndNumberAreZero) {
  for (int number :
       {9, 10, 22, 24, 28, 29, 30, 38, 39, 41, 42, 43, 47, 64, 66, 157, 165, 168, 200, 201}) {
    SCOPED_TRACE(number);
    // Bits 29 to 16 must stay zero, since only the class and the number are set.
    EXPECT_EQ(CodeOf(number).value() & 0x3FFF0000u, 0u);
    EXPECT_EQ(CodeOf(number).value() & 0xFFFFu, static_cast<std::uint32_t>(number));
  }
}

TEST(ReportCodeTest, InfoClassIsBitsZeroOne) {
  // kInfo is 1, so 1 << 30 = 0x40000000, and OR 5 gives 0x40000005.
  EXPECT_EQ(ReportCode(Severity::kInfo, 5).value(), 0x40000005u);
  EXPECT_EQ(ReportCode(Severity::kInfo, 5).severity(), Severity::kInfo);
  EXPECT_FALSE(ReportCode(Severity::kInfo, 5).severe());
}

TEST(ReportCodeTest, UnknownNumberIsNotInTheCatalogueAndCountsAsSevere) {
  // 12345 is absent from the table, and CodeOf still builds a severe code for the uncatalogued
  // 1234 that keeps its number.
  EXPECT_FALSE(MessageCatalogue(12345).has_value());
  EXPECT_TRUE(CodeOf(1234).severe());
  EXPECT_EQ(CodeOf(1234).number(), 1234);
}

// --- The report line ---

struct LineCase {
  int number;
  int unit;
  std::string_view name;
  std::string_view expected;
};

TEST(FormatReportLineTest, CatalogueEntries) {
  // Every catalogued number, formatted with the default Shift-JIS names. Entries whose text has no
  // placeholder are still given a unit and a name, which must not appear.
  const LineCase cases[] = {
      {29, 9, "PRN", "quavex: severe (29): file not found, unit 9, file PRN\r\n"},
      {9, 9, "PRN", "quavex: severe (9): permission to access file denied, unit 9, file PRN\r\n"},
      {10, 9, "PRN", "quavex: severe (10): cannot overwrite existing file, unit 9, file PRN\r\n"},
      {22, 5, "CONIN$", "quavex: severe (22): input record too long, unit 5, file CONIN$\r\n"},
      {24, 5, "CONIN$", "quavex: severe (24): end-of-file during read, unit 5, file CONIN$\r\n"},
      {28, 9, "\"Unknown\"", "quavex: severe (28): CLOSE error, unit 9, file \"Unknown\"\r\n"},
      {30, 9, "PRN", "quavex: severe (30): open failure, unit 9, file PRN\r\n"},
      {38, 6, "CONOUT$", "quavex: severe (38): error during write, unit 6, file CONOUT$\r\n"},
      {39, 5, "CONIN$", "quavex: severe (39): error during read, unit 5, file CONIN$\r\n"},
      {41, 6, "CONOUT$", "quavex: severe (41): insufficient virtual memory\r\n"},
      {42, 9, "PRN", "quavex: severe (42): no such device, unit 9, file PRN\r\n"},
      {43, 9, "PRN", "quavex: severe (43): file name specification error, unit 9, file PRN\r\n"},
      {47, 9, "PRN", "quavex: severe (47): write to READONLY file, unit 9, file PRN\r\n"},
      {64, 5, "CONIN$", "quavex: severe (64): input conversion error, unit 5, file CONIN$\r\n"},
      {66, 0, "CON",
       "quavex: severe (66): output statement overflows record, unit 0, file CON\r\n"},
      {157, 0, "", "quavex: severe (157): Program Exception - access violation\r\n"},
      {165, 0, "", "quavex: severe (165): Program Exception - arithmetic exception\r\n"},
      {168, 0, "", "quavex: severe (168): Program Exception - illegal instruction\r\n"},
      {200, 0, kControlC, "quavex: error (200): program aborting due to control-C event\r\n"},
      {200, 0, kControlBreak,
       "quavex: error (200): program aborting due to control-BREAK event\r\n"},
      {200, 0, kWindowClose, "quavex: error (200): program aborting due to window-CLOSE event\r\n"},
      {201, 0, "",
       "quavex: severe (201): Intel Pentium fdiv flaw detected, please update the "
       "processor\r\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(Str(FormatReportLine(c.number, c.unit, c.name)), c.expected);
  }
}

TEST(FormatReportLineTest, PlaceholderFreeTextIgnoresUnitAndName) {
  // Texts 201 and 41 have no %d or %s, so unit 9 and PRN leave no trace.
  EXPECT_EQ(Str(FormatReportLine(201, 9, "PRN")),
            "quavex: severe (201): Intel Pentium fdiv flaw detected, please update the "
            "processor\r\n");
  EXPECT_EQ(Str(FormatReportLine(41, 9, "PRN")),
            "quavex: severe (41): insufficient virtual memory\r\n");
}

TEST(FormatReportLineTest, UnitNumbersInDecimal) {
  EXPECT_EQ(Str(FormatReportLine(38, 0, "CON")),
            "quavex: severe (38): error during write, unit 0, file CON\r\n");
  EXPECT_EQ(Str(FormatReportLine(38, 99, "x")),
            "quavex: severe (38): error during write, unit 99, file x\r\n");
  // A negative unit is printed with its sign by AppendNumber.
  EXPECT_EQ(Str(FormatReportLine(38, -7, "x")),
            "quavex: severe (38): error during write, unit -7, file x\r\n");
}

// Each 0x83 lead has a trail of at least 0x40 that is not 0x7F, so Shift-JIS pairs them and keeps
// all six bytes.
TEST(FormatReportLineTest, NameBytesAreCopiedUnchanged) {
  // A Shift-JIS name and a full path stand as they are.
  EXPECT_EQ(Str(FormatReportLine(29, 5, "/cwd/\x83\x65\x83\x58\x83\x67.txt")),
            "quavex: severe (29): file not found, unit 5, file /cwd/\x83\x65\x83\x58\x83\x67.txt"
            "\r\n");
  // A percent sign in a name is not a placeholder.
  EXPECT_EQ(Str(FormatReportLine(29, 5, "a%d%s")),
            "quavex: severe (29): file not found, unit 5, file a%d%s\r\n");
}

// A name's control bytes would reach the terminal that shows the report: an
// escape sequence could retitle the window or rewrite the screen. They are
// written as \xHH; the report's own text and the name's other bytes stay.
TEST(FormatReportLineTest, ControlBytesOfANameAreMadeVisible) {
  // The explicit length of 17 keeps the embedded NUL byte, where the C-string constructor would
  // stop.
  const std::string name("/cwd/a\x1b]0;x\x07\r\n\x7f\0z", 17);
  // ESC, BEL, CR, LF, DEL and NUL each become \xHH in lower-case hex, while the printable ]0;x and
  // z stay.
  EXPECT_EQ(Str(FormatReportLine(29, 6, name)),
            "quavex: severe (29): file not found, unit 6, file "
            "/cwd/a\\x1b]0;x\\x07\\x0d\\x0a\\x7f\\x00z\r\n");
  // 0x82 0xA0 is a Shift-JIS pair and stays, and the backslash is printable; only the tab becomes
  // \x09.
  EXPECT_EQ(Str(FormatReportLine(29, 6, "\x82\xa0\\dir\t")),
            "quavex: severe (29): file not found, unit 6, file \x82\xa0\\dir\\x09\r\n");
}

// Where names are UTF-8, the C1 controls are escaped too, in their UTF-8
// form (U+009B, CSI) and as lone bytes; in Shift-JIS 0x9B leads a character
// and stays, as the bytes of a UTF-8 name's characters do.
TEST(FormatReportLineTest, C1ControlsOfAUtf8NameAreMadeVisible) {
  using platform::CodesetKind;
  const std::string prefix = "quavex: severe (29): file not found, unit 6, file ";
  // The literal is split so that the 2 after \x9b is not read as more hex digits of the escape.
  // The C2 9B pair is escaped as two bytes and the lone 9B as one.
  EXPECT_EQ(Str(FormatReportLine(29, 6,
                                 "/d/\xc2\x9b"
                                 "2J\x9b"
                                 "2J",
                                 CodesetKind::kUtf8)),
            prefix + "/d/\\xc2\\x9b2J\\x9b2J\r\n");
  // E6 B8 A9 is a valid three-byte character, and C2 A0 is U+00A0, just past the C1 range, so
  // nothing is escaped.
  EXPECT_EQ(Str(FormatReportLine(29, 6, "/d/\xe6\xb8\xa9\xc2\xa0", CodesetKind::kUtf8)),
            prefix + "/d/\xe6\xb8\xa9\xc2\xa0\r\n");
  // 0x9B is a Shift-JIS lead and 0x40 a valid trail, so the pair is kept.
  EXPECT_EQ(Str(FormatReportLine(29, 6, "/d/\x9b\x40", CodesetKind::kShiftJis)),
            prefix + "/d/\x9b\x40\r\n");
}

// --- The system-error line (strerror's text) ---

TEST(FormatSystemErrorLineTest, WithDescription) {
  // The description is copied after the prefix, and the error number does not appear.
  EXPECT_EQ(Str(FormatSystemErrorLine(std::string_view("No such file or directory"), 2)),
            "quavex: No such file or directory\r\n");
}

TEST(FormatSystemErrorLineTest, WithoutDescription) {
  // Without a description, the number is written in decimal at the end of the fallback text.
  EXPECT_EQ(Str(FormatSystemErrorLine(std::nullopt, 1234)),
            "quavex: FormatMessage failed for sysmem message number 1234\r\n");
  EXPECT_EQ(Str(FormatSystemErrorLine(std::nullopt, 5)),
            "quavex: FormatMessage failed for sysmem message number 5\r\n");
}

TEST(FormatSystemErrorLineTest, EmptyDescriptionIsStillADescription) {
  // An empty description that is present still takes the description branch, which gives only the
  // prefix and CR LF.
  EXPECT_EQ(Str(FormatSystemErrorLine(std::string_view(""), 7)), "quavex: \r\n");
}

TEST(FormatSystemErrorLineTest, DescriptionCutAt1024Bytes) {
  std::string long_text;
  // 1500 bytes cycling through a to z, so the content at the cut point can be checked.
  for (int i = 0; i < 1500; ++i) long_text.push_back(static_cast<char>('a' + i % 26));
  std::string line = Str(FormatSystemErrorLine(std::string_view(long_text), 99));
  EXPECT_EQ(line, "quavex: " + long_text.substr(0, 1024) + "\r\n");
  // 8 bytes of prefix, the 1024 kept bytes and the 2 bytes of CR LF.
  EXPECT_EQ(line.size(), 8u + 1024u + 2u);
}

TEST(FormatSystemErrorLineTest, DescriptionOfExactly1024BytesIsKept) {
  // At exactly the limit nothing is cut, because substr with a count equal to the size keeps the
  // whole text.
  std::string text(1024, 'x');
  EXPECT_EQ(Str(FormatSystemErrorLine(std::string_view(text), 99)), "quavex: " + text + "\r\n");
}

// A name longer than the line's room still gives a line ended by CR LF.
TEST(FormatReportLineTest, OverlongNameStillEndsWithCrLf) {
  // 4000 bytes exceed kCapacity, so Append drops the tail and EndLine gives up two bytes of the
  // name for CR LF.
  std::string name(4000, 'n');
  std::string line = Str(FormatReportLine(29, 5, name));
  ASSERT_GE(line.size(), 2u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  // rfind from position 0 checks that the line starts with the prefix.
  EXPECT_EQ(line.rfind("quavex: severe (29): file not found, unit 5, file nnn", 0), 0u);
  EXPECT_LE(line.size(), ReportLine::kCapacity);
}

TEST(ReportLineTest, AppendNumberExtremes) {
  ReportLine line;
  line.AppendNumber(0);
  line.Append(" ");
  // The int32 minimum and the uint32 maximum both fit in int64 and are printed in full, while zero
  // is a single digit.
  line.AppendNumber(-2147483648LL);
  line.Append(" ");
  line.AppendNumber(4294967295LL);
  EXPECT_EQ(line.view(), "0 -2147483648 4294967295");
}

}  // namespace
}  // namespace runtime
