/*
 * Runs the einmalplan report on parameter texts and compares what it prints with lines written out
 * by hand. Each test starts from the defaults in inputs and changes a few fields; report turns
 * them into the output, and row and row_index give the text and the place of a table row. The
 * split lines come without their line end, so the tests put CR LF back before comparing. Besides
 * the figures they cover the grouping of rows and the overflow marks.
 */
#include "modules/einmalplan/einmalplan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/module_reports.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

// The defaults are 10000 DM from 1/1995 for one year with 5,00 % premium. Designated initializers
// must name the fields in this order. The members are views, so the text behind them must outlive
// the struct.
struct inputs {
  std::string_view einzahlung = "0010000";
  std::string_view startmonat = "01";
  std::string_view startjahr = "1995";
  std::string_view laufzeit = "01";
  std::string_view agio = "0500";
  std::string_view zins1 = "0500";
  std::string_view zins2 = "0600";
  std::string_view zins3 = "0750";
  std::string_view mode = "4";
};

// The second parameter is one the module ignores; it is filled here so that it would show up if it
// were ever printed.
std::string report(const inputs& in) {
  return report_of(einmalplan::run_report,
                   {"Titel eins", "ignoriert", "Titel zwei", in.einzahlung, in.startmonat,
                    in.startjahr, in.laufzeit, in.agio, in.zins1, in.zins2, in.zins3, in.mode});
}

// A table row: label at 9 to 15, capitals ending in columns 34, 53 and 72.
std::string row(std::string_view label, std::string_view k1, std::string_view k2,
                std::string_view k3) {
  // Each start is one past the last column less the length: "9.975,00" has 8 characters and starts
  // at 35 - 8 = 27.
  return line({{static_cast<int>(16 - label.size()), label},
               {static_cast<int>(35 - k1.size()), k1},
               {static_cast<int>(54 - k2.size()), k2},
               {static_cast<int>(73 - k3.size()), k3}});
}

// Row n is line 16 + n + (n - 1) / 5 (0-based): title block (8 lines),
// blank, three input lines, blank, heading, rule, blank.
std::size_t row_index(int n) { return static_cast<std::size_t>(15 + n + (n - 1) / 5); }

TEST(EinmalplanReportTest, WorkedExampleInFileAndPrinterModes) {
  for (char mode : {'4', '3'}) {
    inputs in;
    // A named string, because in.mode only views it and is read later in report.
    const std::string mode_text(1, mode);
    in.mode = mode_text;
    // The capital after the premium is 9500; times 1,05, 1,06 and 1,075 it gives the three figures
    // of the single row.
    const std::string expected =
        title_block(mode, {{22, "Zinsberechnungen für eine Einmalanlage"}}) + blank() +
        line({{6, "Einzahlungsbetrag:"}, {61, "10.000,00"}, {71, "DM"}}) +
        line({{6, "Anlagebetrag"}}) +
        line({{6, "(nach Abzug von"}, {23, "5,00"}, {27, "% Zuschlag/Agio):"}, {62, "9.500,00"}, {71, "DM"}}) +
        blank() +
        line({{6, "Monat/Jahr"}, {30, "5,00%"}, {49, "6,00%"}, {68, "7,50%"}}) +
        rule() + blank() +
        line({{10, "1/1996"}, {27, "9.975,00"}, {45, "10.070,00"}, {64, "10.212,50"}}) +
        blank() + table_notes(mode) + std::string(kReportEnd);
    EXPECT_TRUE(same_report(expected, report(in))) << "mode " << mode;
  }
}

TEST(EinmalplanReportTest, Figures) {
  struct figure_case {
    inputs in;
    int row;                 // table row (1 = first year)
    std::string_view label;  // month-and-year label
    std::string_view k1, k2, k3;
  };
  // With equal rates the three columns must agree in each row, so a mix-up of state between them
  // would show. In sixfifty the middle rate is zero, and its column has to stay at 2500 less 1 %,
  // which is 2.475,00.
  const inputs five{.laufzeit = "06", .zins2 = "0500", .zins3 = "0500"};
  const inputs sixfifty{.einzahlung = "0002500", .laufzeit = "30", .agio = "0100",
                        .zins1 = "0650", .zins2 = "0000", .zins3 = "0650"};
  // In the last case 0995 plus one is 996: the leading zero prints as a space and the label keeps
  // its width.
  const figure_case cases[] = {
      {five, 1, "1/1996", "9.975,00", "9.975,00", "9.975,00"},
      {five, 2, "1/1997", "10.473,75", "10.473,75", "10.473,75"},
      {five, 3, "1/1998", "10.997,44", "10.997,44", "10.997,44"},
      {five, 4, "1/1999", "11.547,31", "11.547,31", "11.547,31"},
      {five, 5, "1/2000", "12.124,67", "12.124,67", "12.124,67"},
      {five, 6, "1/2001", "12.730,91", "12.730,91", "12.730,91"},
      {sixfifty, 10, "1/2005", "4.645,91", "2.475,00", "4.645,91"},
      {sixfifty, 30, "1/2025", "16.370,55", "2.475,00", "16.370,55"},
      {{.startmonat = "12"}, 1, "12/1996", "9.975,00", "10.070,00", "10.212,50"},
      {{.startjahr = "0995"}, 1, "1/ 996", "9.975,00", "10.070,00", "10.212,50"},
  };
  for (const figure_case& c : cases) {
    const std::vector<std::string> lines = lines_of(report(c.in));
    // Ends the test before a report that is too short is read past its end.
    ASSERT_LT(row_index(c.row), lines.size());
    EXPECT_EQ(lines[row_index(c.row)] + "\r\n", row(c.label, c.k1, c.k2, c.k3)) << "row " << c.row;
  }
}

TEST(EinmalplanReportTest, InvestedAmountAndZeroAmount) {
  // 975,975 lies exactly between two cents and must go up; cutting it would print 975,97. Eight
  // title lines and a blank come first, so the three input lines are at 9 to 11.
  const std::vector<std::string> premium = lines_of(report({.einzahlung = "0001001", .agio = "0250"}));
  EXPECT_EQ(premium[11] + "\r\n",
            line({{6, "(nach Abzug von"}, {23, "2,50"}, {27, "% Zuschlag/Agio):"}, {64, "975,98"}, {71, "DM"}}));
  const std::vector<std::string> zero = lines_of(report({.einzahlung = "0000000", .agio = "1250"}));
  EXPECT_EQ(zero[9] + "\r\n", line({{6, "Einzahlungsbetrag:"}, {66, "0,00"}, {71, "DM"}}));
  EXPECT_EQ(zero[11] + "\r\n",
            line({{6, "(nach Abzug von"}, {22, "12,50"}, {27, "% Zuschlag/Agio):"}, {66, "0,00"}, {71, "DM"}}));
}

TEST(EinmalplanReportTest, RowGrouping) {
  struct grouping_case {
    std::string_view laufzeit;
    std::string shape;  // R a row, B a blank line, up to the notes rule
  };
  std::string ninety_nine;
  // Rows 5 to 95 bring 19 blank lines, and the one added after the loop follows row 99, which ends
  // no group of five.
  for (int i = 1; i <= 99; ++i) ninety_nine += i % 5 == 0 ? "RB" : "R";
  ninety_nine += "B";
  const grouping_case cases[] = {
      {"00", "B"}, {"05", "RRRRRB"}, {"07", "RRRRRBRRB"}, {"10", "RRRRRBRRRRRB"}, {"99", ninety_nine},
      // Not two digits: the rows are the value the field loads as, at most 99.
      {"  ", "B"}, {" 7", "RRRRRBRRB"}, {"9:", ninety_nine},
  };
  for (const grouping_case& c : cases) {
    const std::vector<std::string> lines = lines_of(report({.laufzeit = c.laufzeit}));
    std::string shape;
    // Byte C4 is the horizontal line of code page 437, so the scan stops at the rule above the
    // notes.
    for (std::size_t i = row_index(1); i < lines.size() && lines[i].find('\xC4') == std::string::npos; ++i) {
      shape += lines[i].empty() ? 'B' : 'R';
    }
    EXPECT_EQ(shape, c.shape) << "laufzeit " << c.laufzeit;
  }
}

TEST(EinmalplanReportTest, OverflowIsMarked) {
  // At 99,99 % the first capital passes 999 999 999,9999 DM in year 7 and
  // stays marked; the other columns go on.
  const std::vector<std::string> lines = lines_of(report(
      {.einzahlung = "9999999", .laufzeit = "09", .agio = "0000", .zins1 = "9999", .zins2 = "0000", .zins3 = "0100"}));
  // The last year that fits: 639.807.960,01 times 1,9999 is about 1.279 million, too much for nine
  // digits before the comma.
  EXPECT_EQ(lines[row_index(6)] + "\r\n", row("1/2001", "639.807.960,01", "9.999.999,00", "10.615.200,44"));
  EXPECT_EQ(lines[row_index(7)] + "\r\n", row("1/2002", "***.***.***,**", "9.999.999,00", "10.721.352,45"));
  EXPECT_EQ(lines[row_index(9)] + "\r\n", row("1/2004", "***.***.***,**", "9.999.999,00", "10.936.851,63"));

  // 9999 plus one needs a fifth digit, so the year is marked while the month and the capitals
  // still print.
  const std::vector<std::string> years = lines_of(report({.startjahr = "9999", .laufzeit = "01"}));
  EXPECT_EQ(years[row_index(1)] + "\r\n", row("1/****", "9.975,00", "10.070,00", "10.212,50"));
}

}  // namespace
}  // namespace quantomat
