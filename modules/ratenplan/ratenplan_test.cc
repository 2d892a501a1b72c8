/*
 * Checks the ratenplan report: its figures, its line layout, the grouping of the table and the
 * marking of overflow. Each test changes a few fields of the valid default inputs and compares
 * whole printed lines, found by their index in the report. The expected amounts depend on the
 * module's rounding to cents at each stored step, so a change in the order of calculation can show
 * up here as a difference of one cent.
 */
#include "modules/ratenplan/ratenplan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/module_reports.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

// Rates and agio carry two decimals without a comma, so "0650" is 6,50 %. The members are views
// and need text that outlives the call.
struct inputs {
  std::string_view einzahlung = "0100";
  std::string_view startmonat = "03";
  std::string_view startjahr = "1996";
  std::string_view laufzeit = "03";
  std::string_view agio = "0500";
  std::string_view zins1 = "0500";
  std::string_view zins2 = "0650";
  std::string_view zins3 = "0800";
  std::string_view mode = "4";
};

std::string report(const inputs& in) {
  return report_of(ratenplan::run_report,
                   {"Titel eins", "ignoriert", "Titel zwei", in.einzahlung, in.startmonat,
                    in.startjahr, in.laufzeit, in.agio, in.zins1, in.zins2, in.zins3, in.mode});
}

// A table row: label at 9 to 15, capitals ending in columns 34, 53 and 72.
std::string row(std::string_view label, std::string_view k1, std::string_view k2,
                std::string_view k3) {
  // Each start column is the column after the last one, less the length: "3/1997" begins in 10,
  // "12/1997" in 9, and "1.170,88" in 27 so that it ends in 34.
  return line({{static_cast<int>(16 - label.size()), label},
               {static_cast<int>(35 - k1.size()), k1},
               {static_cast<int>(54 - k2.size()), k2},
               {static_cast<int>(73 - k3.size()), k3}});
}

// Three rows do not fill a group of five, so the blank line before the notes comes from the end of
// the table. Mode 4 goes to the file and mode 2 to the printer; the table lines are the same for
// both.
TEST(RatenplanReportTest, WorkedExampleInFileAndPrinterModes) {
  for (char mode : {'4', '2'}) {
    inputs in;
    // Declared outside the inputs because in.mode is only a view of it.
    const std::string mode_text(1, mode);
    in.mode = mode_text;
    const std::string expected =
        title_block(mode, {{21, "Zinsberechnung für regelmäßige Zahlungen"}}) + blank() +
        line({{6, "Monatlicher Einzahlungsbetrag:"}, {64, "100,00"}, {71, "DM"}}) +
        line({{6, "Monatlicher Anlagebetrag"}}) +
        line({{6, "(nach Abzug von"}, {23, "5,00"}, {27, "% Zuschlag/Agio):"}, {65, "95,00"}, {71, "DM"}}) +
        blank() +
        line({{6, "Gesamtsumme der Einzahlungen:"}, {62, "3.600,00"}, {71, "DM"}}) +
        blank() +
        line({{6, "Monat/Jahr"}, {30, "5,00%"}, {49, "6,50%"}, {68, "8,00%"}}) +
        rule() + blank() +
        line({{10, "3/1997"}, {27, "1.170,88"}, {46, "1.180,14"}, {65, "1.189,40"}}) +
        line({{10, "3/1998"}, {27, "2.400,30"}, {46, "2.436,99"}, {65, "2.473,95"}}) +
        line({{10, "3/1999"}, {27, "3.691,19"}, {46, "3.775,53"}, {65, "3.861,27"}}) +
        blank() + table_notes(mode) + std::string(kReportEnd);
    EXPECT_TRUE(same_report(expected, report(in))) << "mode " << mode;
  }
}

TEST(RatenplanReportTest, Figures) {
  struct figure_case {
    inputs in;
    int row;                // table row (1 = first year)
    std::string_view label;  // month-and-year label
    std::string_view k1, k2, k3;
  };
  // The 7 % case can be followed by hand: 12.000 + 10 × 7 × 6,50 = 12.455,00 in year 1, then
  // 12.455,00 + 12.455,00 × 1,07 = 25.781,85 in year 2. At 0 % only the payments add up, so year 2
  // is twice 3.862,92. The last case shows that a leading zero of the year prints as a space.
  const figure_case cases[] = {
      {{}, 1, "3/1997", "1.170,88", "1.180,14", "1.189,40"},
      {{}, 2, "3/1998", "2.400,30", "2.436,99", "2.473,95"},
      {{}, 3, "3/1999", "3.691,19", "3.775,53", "3.861,27"},
      {{.einzahlung = "1000", .laufzeit = "05", .agio = "0000", .zins1 = "0700", .zins2 = "0700", .zins3 = "0700"},
       1, "3/1997", "12.455,00", "12.455,00", "12.455,00"},
      {{.einzahlung = "1000", .laufzeit = "05", .agio = "0000", .zins1 = "0700", .zins2 = "0700", .zins3 = "0700"},
       2, "3/1998", "25.781,85", "25.781,85", "25.781,85"},
      {{.einzahlung = "1000", .laufzeit = "05", .agio = "0000", .zins1 = "0700", .zins2 = "0700", .zins3 = "0700"},
       5, "3/2001", "71.625,45", "71.625,45", "71.625,45"},
      {{.einzahlung = "0333", .laufzeit = "03", .agio = "0333", .zins1 = "0000", .zins2 = "0000", .zins3 = "0000"},
       2, "3/1998", "7.725,84", "7.725,84", "7.725,84"},
      {{.startmonat = "12"}, 1, "12/1997", "1.170,88", "1.180,14", "1.189,40"},
      {{.startmonat = "01", .startjahr = "0995"}, 1, "1/ 996", "1.170,88", "1.180,14", "1.189,40"},
  };
  for (const figure_case& c : cases) {
    const std::vector<std::string> lines = lines_of(report(c.in));
    // Row 1 is line 19: title block (8 lines), blank, three input lines,
    // blank, total, blank, heading, rule, blank; a blank after every fifth.
    const std::size_t index = static_cast<std::size_t>(17 + c.row + (c.row - 1) / 5);
    ASSERT_LT(index, lines.size());
    EXPECT_EQ(lines[index] + "\r\n", row(c.label, c.k1, c.k2, c.k3)) << "row " << c.row;
  }
}

TEST(RatenplanReportTest, PremiumAndTotalLines) {
  const std::vector<std::string> lines =
      lines_of(report({.einzahlung = "0333", .agio = "0333", .zins1 = "0000", .zins2 = "0000", .zins3 = "0000"}));
  // 3,33 % of 333 is 11,0889, which leaves 321,9111 and prints as 321,91.
  EXPECT_EQ(lines[11] + "\r\n",
            line({{6, "(nach Abzug von"}, {23, "3,33"}, {27, "% Zuschlag/Agio):"}, {64, "321,91"}, {71, "DM"}}));
  // Twelve times the rounded 321,91 is 3.862,92; from the unrounded amount it would be 3.862,93.
  EXPECT_EQ(lines[18] + "\r\n", row("3/1997", "3.862,92", "3.862,92", "3.862,92"));

  // The total is taken before the agio of 10 %: 1000 × 12 × 99 = 1.188.000,00, although only
  // 900,00 a month is invested.
  const std::vector<std::string> total = lines_of(report({.einzahlung = "1000", .laufzeit = "99", .agio = "1000"}));
  EXPECT_EQ(total[11] + "\r\n",
            line({{6, "(nach Abzug von"}, {22, "10,00"}, {27, "% Zuschlag/Agio):"}, {64, "900,00"}, {71, "DM"}}));
  EXPECT_EQ(total[13] + "\r\n",
            line({{6, "Gesamtsumme der Einzahlungen:"}, {58, "1.188.000,00"}, {71, "DM"}}));
}

// Returns the table as R (row) and B (blank line), from the line after the
// blank under the heading rule to the rule of the notes block.
std::string table_shape(const std::string& report_bytes) {
  const std::vector<std::string> lines = lines_of(report_bytes);
  std::string shape;
  // Index 18 is the first table row, or the blank line when there are no rows. Byte 0xC4 is the
  // horizontal line in code page 437; it ends the scan, as table rows contain only digits, spaces
  // and punctuation.
  for (std::size_t i = 18; i < lines.size() && lines[i].find('\xC4') == std::string::npos; ++i) {
    shape += lines[i].empty() ? 'B' : 'R';
  }
  return shape;
}

TEST(RatenplanReportTest, RowGrouping) {
  struct grouping_case {
    std::string_view laufzeit;
    std::string shape;
  };
  // Nineteen full groups end with row 95; rows 96 to 99 form a short group, which gets its blank
  // line from the final "B".
  std::string ninety_nine;
  for (int i = 1; i <= 99; ++i) ninety_nine += i % 5 == 0 ? "RB" : "R";
  ninety_nine += "B";
  const grouping_case cases[] = {
      {"00", "B"}, {"05", "RRRRRB"}, {"07", "RRRRRBRRB"}, {"10", "RRRRRBRRRRRB"}, {"99", ninety_nine},
      // Not two digits: the rows are the value the field loads as, at most 99.
      {"  ", "B"}, {" 7", "RRRRRBRRB"}, {"9:", ninety_nine},
  };
  // "00" checks the empty table, which still has one blank line, and "05" and "10" that a full
  // last group does not get two.
  for (const grouping_case& c : cases) {
    EXPECT_EQ(table_shape(report({.laufzeit = c.laufzeit})), c.shape) << "laufzeit " << c.laufzeit;
  }
}

TEST(RatenplanReportTest, OverflowIsMarked) {
  // 9999 DM a month for 99 years: 11 878 812,00 DM does not fit digits(9, 2).
  const std::vector<std::string> total = lines_of(report({.einzahlung = "9999", .laufzeit = "99"}));
  // Asterisks replace the digit places, while the dots and the comma of the layout remain.
  EXPECT_EQ(total[13] + "\r\n",
            line({{6, "Gesamtsumme der Einzahlungen:"}, {58, "*.***.***,**"}, {71, "DM"}}));

  // At 99,99 % the first column passes 99 999 999,99 DM in year 10 and
  // stays marked; the other columns go on.
  const std::vector<std::string> lines = lines_of(
      report({.einzahlung = "9999", .laufzeit = "15", .agio = "0000", .zins1 = "9999", .zins2 = "0000", .zins3 = "0500"}));
  // Year 9 is still below the limit. Its index is 17 + 9 + 1, the last 1 being the blank line
  // after row 5; year 15 comes after two such lines and has index 34.
  EXPECT_EQ(lines[27] + "\r\n", row("3/2005", "94.489.064,06", "1.079.892,00", "1.358.888,14"));
  EXPECT_EQ(lines[28] + "\r\n", row("3/2006", "**.***.***,**", "1.199.880,00", "1.550.070,22"));
  EXPECT_EQ(lines[34] + "\r\n", row("3/2011", "**.***.***,**", "1.799.820,00", "2.659.292,01"));

  // Rows after the year 9999 are marked.
  const std::vector<std::string> years = lines_of(report({.startjahr = "9998", .laufzeit = "02"}));
  // startjahr "9998" gives 9999 in the first row, the last year that fits. The mark concerns the
  // year alone: the month and the capitals of the second row are unaffected.
  EXPECT_EQ(years[18] + "\r\n", row("3/9999", "1.170,88", "1.180,14", "1.189,40"));
  EXPECT_EQ(years[19] + "\r\n", row("3/****", "2.400,30", "2.436,99", "2.473,95"));
}

// Guards against state left between runs, such as a capital that does not start again from zero.
TEST(RatenplanReportTest, SameParametersGiveTheSameReportTwice) {
  memory_target target;
  const std::vector<std::string_view> parameters = {"Titel eins", "x", "Titel zwei", "0100", "03", "1996",
                                                    "03", "0500", "0500", "0650", "0800", "4"};
  ASSERT_EQ(ratenplan::run_report(parameters, target).what, report_outcome::kind::completed);
  const std::string first = target.file;
  ASSERT_EQ(ratenplan::run_report(parameters, target).what, report_outcome::kind::completed);
  // The target appends, so two equal reports must stand one after the other.
  EXPECT_EQ(target.file, first + first);
}

}  // namespace
}  // namespace quantomat
