// The CSV writer: each kind of field, the formula guard, the quoting and
// the frame of the file (byte order mark, header, CR LF).
#include "launcher/spreadsheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/report_bytes.h"

namespace quantomat::launcher::spreadsheet {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// The cases build each cell through the converting constructors, so they also check the kind and
// the decimals that those set. A new kind needs its own cases here.
TEST(SpreadsheetFieldTest, EachKindAsGermanSpreadsheetsReadIt) {
  struct field_case {
    const char* what;
    cell value;
    std::string_view expected;
  };
  // The amounts cover the zero padding (1 becomes "001", then "0,01") and the smallest int64,
  // whose magnitude 9223372036854775808 has no positive int64. The texts set near misses beside
  // the triggers: "1,5" holds a comma but no separator, and "A=1" has its sign in second place, so
  // both stay bare.
  const field_case cases[] = {
      {"empty", empty{}, ""},
      {"amount zero", amount{0}, "0,00"},
      {"amount one cent", amount{1}, "0,01"},
      {"amount below a unit", amount{99}, "0,99"},
      {"amount without thousands separator", amount{123456789}, "1234567,89"},
      {"negative amount", amount{-5}, "-0,05"},
      {"negative amount of units", amount{-123450}, "-1234,50"},
      {"the largest payout", amount{999999999999999999}, "9999999999999999,99"},
      {"the smallest int64", amount{std::numeric_limits<std::int64_t>::min()},
       "-92233720368547758,08"},
      {"whole", whole{1997}, "1997"},
      {"whole zero", whole{0}, "0"},
      {"negative whole", whole{-3}, "-3"},
      {"rate of two decimals", rate{650, 2}, "6,50"},
      {"rate zero", rate{0, 2}, "0,00"},
      {"rate of three decimals", rate{3125, 3}, "3,125"},
      {"rate below one", rate{5, 3}, "0,005"},
      {"date", date{year{2026}, month{12}, day{31}}, "31.12.2026"},
      {"date with one-digit day and month", date{year{1996}, month{1}, day{5}}, "05.01.1996"},
      {"date of a small year", date{year{800}, month{3}, day{1}}, "01.03.0800"},
      {"plain text", text{"ohne"}, "ohne"},
      {"text with spaces and umlauts", text{"Kapital zu 5,00 %"}, "Kapital zu 5,00 %"},
      {"empty text", text{""}, ""},
      {"text with the separator", text{"a;b"}, "\"a;b\""},
      {"text with a quote", text{"Bank \"Nord\""}, "\"Bank \"\"Nord\"\"\""},
      {"text with a line feed", text{"zwei\nZeilen"}, "\"zwei\nZeilen\""},
      {"text with a CR LF", text{"a\r\nb"}, "\"a\r\nb\""},
      {"text with a comma only", text{"1,5"}, "1,5"},
      {"formula =", text{"=1+1"}, "\"'=1+1\""},
      {"formula +", text{"+49 30"}, "\"'+49 30\""},
      {"formula -", text{"-2+3"}, "\"'-2+3\""},
      {"formula @", text{"@SUMME(A1)"}, "\"'@SUMME(A1)\""},
      {"formula after a tab", text{"\t=1"}, "\"'\t=1\""},
      {"formula after a CR", text{"\r=1"}, "\"'\r=1\""},
      {"formula with a quote and a separator",
       text{"=HYPERLINK(\"x\";\"y\")"}, "\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\""},
      {"formula sign later in the text", text{"A=1"}, "A=1"},
  };
  for (const field_case& c : cases) {
    // Names the case in a failure message, since all cases share one check.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(field(c.value), c.expected) << testing::visible(field(c.value));
  }
}

TEST(SpreadsheetFileTest, ByteOrderMarkHeaderAndCrLfLines) {
  // The empty cell stands in the middle of its row, so it must still leave both separators
  // ("1998;;"), or the text after it would move one column to the left.
  const table t{{"Jahr", "Kapital zu 5,00 %", "Bank; Filiale"},
                {{whole{1997}, amount{117088}, text{"Nord"}},
                 {whole{1998}, empty{}, text{"=SUMME(B2)"}}}};
  const std::string expected =
      "\xEF\xBB\xBF"
      "Jahr;Kapital zu 5,00 %;\"Bank; Filiale\"\r\n"
      "1997;1170,88;Nord\r\n"
      "1998;;\"'=SUMME(B2)\"\r\n";
  // Compares the whole file at once, which also fixes that the mark stands once at the front and
  // that the last line ends in CR LF too.
  EXPECT_EQ(csv(t), expected) << testing::visible(csv(t));
  // The pieces of a file written as it comes make the same bytes.
  std::string pieces = header(t.columns);
  // A row is a vector of cells and converts to the span that line takes.
  for (const row& r : t.rows) pieces += line(r);
  EXPECT_EQ(pieces, expected);
}

TEST(SpreadsheetFileTest, ATableWithoutRowsIsItsHeader) {
  // The hex escape ends at "V", which is no hex digit. A first column name starting with a digit
  // or with A to F would be drawn into the escape, and the literal would have to be split after
  // the mark, as in the test above.
  EXPECT_EQ(csv({{"Von", "Bis"}, {}}), "\xEF\xBB\xBFVon;Bis\r\n");
}

}  // namespace
}  // namespace quantomat::launcher::spreadsheet
