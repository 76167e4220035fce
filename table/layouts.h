// The table's layouts: page headers, rows, blank line and page eject.
#pragma once

#include <string_view>

#include "records/layout.h"

namespace table {

using records::CodedLayout;
using records::Encode;
using records::F;
using records::I;
using records::Lit;
using records::Slash;
using records::X;

// "***** Morvandelquistor(Ver.1.10) *****" (38 bytes)
inline constexpr std::string_view kTitle = "***** Morvandelquistor(Ver.1.10) *****";
inline constexpr std::string_view kUnit = "Unit: Pa";
// Header notices: 33 bytes beside the 1- and 10-degree tables, 42 beside the
// 0.1-degree table.
inline constexpr std::string_view kNoticePitch1 = "Sonntag (1990) - columns 1.0 degC";
inline constexpr std::string_view kNoticePitch10 = "Sonntag (1990) - columns 10 deg C";
inline constexpr std::string_view kNoticePitch01 = "Sonntag (1990) over water - cols 0.1 deg C";

// Five records each: the title (print columns 22-59) and "Unit: Pa" (71-78),
// the notice (from column 22), an empty record, the column headings (each
// ending in print column 13 + 7k, over the decimal points of the rows) and a
// second empty record. The first skipped blank of a line is its
// carriage-control byte.
// (Laid out by hand: a line of the notation for each record.)
// clang-format off
inline constexpr CodedLayout HeaderPitch10 = Encode({
    X(22), Lit(kTitle), X(11), Lit(kUnit), Slash(),
    X(22), Lit(kNoticePitch10), Slash(), Slash(),
    X(1), Lit("Temp"), X(7), Lit("00"), X(5), Lit("10"), X(5), Lit("20"), X(5), Lit("30"),
    X(5), Lit("40"), X(5), Lit("50"), X(5), Lit("60"), X(5), Lit("70"), X(5), Lit("80"),
    X(5), Lit("90"), Slash(),
});

inline constexpr CodedLayout HeaderPitch1 = Encode({
    X(22), Lit(kTitle), X(11), Lit(kUnit), Slash(),
    X(22), Lit(kNoticePitch1), Slash(), Slash(),
    X(1), Lit("Temp"), X(8), Lit("0"), X(6), Lit("1"), X(6), Lit("2"), X(6), Lit("3"),
    X(6), Lit("4"), X(6), Lit("5"), X(6), Lit("6"), X(6), Lit("7"), X(6), Lit("8"),
    X(6), Lit("9"), Slash(),
});

inline constexpr CodedLayout HeaderPitch01 = Encode({
    X(22), Lit(kTitle), X(11), Lit(kUnit), Slash(),
    X(22), Lit(kNoticePitch01), Slash(), Slash(),
    X(1), Lit("Temp"), X(6), Lit("0.0"), X(4), Lit("0.1"), X(4), Lit("0.2"), X(4), Lit("0.3"),
    X(4), Lit("0.4"), X(4), Lit("0.5"), X(4), Lit("0.6"), X(4), Lit("0.7"), X(4), Lit("0.8"),
    X(4), Lit("0.9"), Slash(),
});
// clang-format on

// Rows: the label in print columns 1-4, the decimal point of value k in
// column 13 + 7k in both layouts.
inline constexpr CodedLayout RowTenths = Encode({Lit(" "), I(4), X(3), F(7, 1).Times(10)});
inline constexpr CodedLayout RowUnits = Encode({Lit(" "), I(4), X(2), F(7, 0).Times(10)});

inline constexpr CodedLayout BlankRecord = Encode({Lit(" ")});
inline constexpr CodedLayout PageEject = Encode({Lit("1")});

}  // namespace table
