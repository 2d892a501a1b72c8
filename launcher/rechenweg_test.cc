// The Rechenweg: the running totals of the table reports, the festgeld
// Zinsstaffel and the savings-goal formulas against an independent
// computation (launcher/rechenweg_test_expected.py prints them), the totals adding
// up to each printed capital, the Zinsstaffel to the report's Zinsertrag and
// Auszahlungsbetrag, and the form of the text.
#include "launcher/rechenweg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "launcher/launcher.h"

namespace quantomat::launcher {
namespace {

// Runs prepare() for cases whose inputs are meant to be accepted and hands back the finished
// report. An error is recorded as a failure here but does not stop the calling test: the function
// returns a value, and the fatal ASSERT_ macros can be used only where the enclosing function
// returns void.
prepared_report prepared(report_kind report, const inputs& given) {
  preparation p = prepare(report, given);
  // The streamed operands are evaluated only when the check fails, so errors.front() is not
  // touched while the vector is empty. On failure the first error's option and message show which
  // input was turned down.
  EXPECT_TRUE(p.errors.empty()) << p.errors.front().option << ": " << p.errors.front().message;
  // With no report to return, a default-constructed one stands in, so the optional is not
  // dereferenced while empty and the caller's own checks then run against that blank report.
  return p.report.value_or(prepared_report{});
}

// Splits at whitespace by stream extraction, so a run of spaces counts as one separator and no
// empty word comes out. A blank line gives an empty vector, which callers test for before they
// look at the first word. Column padding is lost here, which lets the tests compare the contents
// of a table row without its layout.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Puts exactly one space between words and none at the ends, so a padded table row taken through
// words() and then through this function can be compared with an expected row written with single
// spaces. The parameter hides the function words() inside the body.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  // The separator goes in front of each word but the first, told apart by the result still being
  // empty.
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// A German amount ("1.234,56") in Pfennig; -1 for anything else.
long long pfennig(const std::string& text) {
  // The amount is collected as an integer in hundredths by skipping the dots and the comma, so
  // sums in the tests are exact and no floating point is involved: "1.234,56" becomes 123456.
  long long value = 0;
  // Counted apart from the length of the text because the final check needs to know that there are
  // enough real digits for one place before the comma and two after it.
  int digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      ++digits;
    } else if (c != '.' && c != ',') {
      // A minus sign, a letter or a byte of a multi-byte character makes the whole text something
      // other than an amount. Since valid results are zero or more, -1 cannot be mistaken for one.
      return -1;
    }
  }
  // The digit count is tested first: three digits mean at least three characters, so size() - 3
  // cannot wrap below zero. The comma must stand third from the end. "0,00" has three digits and
  // gives 0, while a day count such as "360" has three digits but no comma and gives -1.
  return digits >= 3 && text[text.size() - 3] == ',' ? value : -1;
}

// The year rows of a rate's block, each as its six words: the rate line and
// the two heading lines come first; lines after the rows say why they end.
std::vector<std::vector<std::string>> rows_of(const rechenweg_block& block) {
  // Collects rows until the first line that does not look like one. A rate whose table stops early
  // therefore gives fewer rows, and the caller compares the count with what it expects.
  std::vector<std::vector<std::string>> rows;
  // Starting at index 3 passes over the rate line and the headings. A block of three lines or
  // fewer simply gives no rows, since the loop condition fails at once.
  for (std::size_t k = 3; k < block.lines.size(); ++k) {
    std::vector<std::string> w = words(block.lines[k]);
    // A row has six words and its first holds the slash of month/year, as in "3/1997 1.140,00
    // 30,88 1.140,00 30,88 1.170,88". The size is tested before w[0] is read, so a blank line ends
    // the rows without an access out of range. A six-word sentence is kept out by the missing
    // slash in its first word.
    if (w.size() != 6 || w[0].find('/') == std::string::npos) break;
    // The words can be moved out because w is declared anew in each pass of the loop.
    rows.push_back(std::move(w));
  }
  return rows;
}

// One report of the table kind with its inputs and what its three rate blocks must show. The
// arrays are indexed by rate in the order of the zins input, so the entries at one index in rows,
// expected and overflow_from belong together and have to be changed together.
struct table_case {
  const char* name;
  report_kind report;
  // Option names with their values as text in German notation. The three rates share one value,
  // separated by spaces, as in "5 6,5 8".
  inputs given;
  std::size_t rows[3];  // the rows of each rate (fewer than the years after an overflow)
  // Per rate the first rows and, after "...", the last ones:
  // "M/JJJJ paid interest paid_so_far interest_so_far capital".
  std::vector<std::string> expected[3];
  const char* overflow_from[3];  // the row whose capital overflows, or nullptr
};

// In the first case a deposit of 100 less 5 % agio leaves 95,00 a month, so 1.140,00 a year. At 5
// % the first year earns 95,00 × 0,05 × 6,5 = 30,875, printed as 30,88. The second earns 1.170,88
// × 0,05 + 30,875 = 89,419, printed as 89,42. The other cases cover a zero rate, a deposit reduced
// to an odd amount of Pfennig, a rate whose table ends after 9 of 40 years, and single deposits,
// which show 0,00 as paid from the second year on.
const table_case kTableCases[] = {
    {"RatenplanWithPremium", report_kind::ratenplan,
     {{"einzahlung", "100"}, {"start", "03/1996"}, {"laufzeit", "3"}, {"agio", "5"}, {"zins", "5 6,5 8"}},
     {3, 3, 3},
     {{"3/1997 1.140,00 30,88 1.140,00 30,88 1.170,88", "3/1998 1.140,00 89,42 2.280,00 120,30 2.400,30",
       "3/1999 1.140,00 150,89 3.420,00 271,19 3.691,19"},
      {"3/1997 1.140,00 40,14 1.140,00 40,14 1.180,14", "3/1998 1.140,00 116,85 2.280,00 156,99 2.436,99",
       "3/1999 1.140,00 198,54 3.420,00 355,53 3.775,53"},
      {"3/1997 1.140,00 49,40 1.140,00 49,40 1.189,40", "3/1998 1.140,00 144,55 2.280,00 193,95 2.473,95",
       "3/1999 1.140,00 247,32 3.420,00 441,27 3.861,27"}},
     {nullptr, nullptr, nullptr}},
    {"RatenplanHalfPfennigAndZeroRate", report_kind::ratenplan,
     {{"einzahlung", "37"}, {"start", "12/2000"}, {"laufzeit", "6"}, {"agio", "3,33"}, {"zins", "0 1,25 10,75"}},
     {6, 6, 6},
     {{"12/2001 429,24 0,00 429,24 0,00 429,24", "...", "12/2006 429,24 0,00 2.575,44 0,00 2.575,44"},
      {"12/2001 429,24 2,91 429,24 2,91 432,15", "12/2002 429,24 8,31 858,48 11,22 869,70",
       "12/2003 429,24 13,78 1.287,72 25,00 1.312,72", "12/2004 429,24 19,32 1.716,96 44,32 1.761,28",
       "12/2005 429,24 24,92 2.146,20 69,24 2.215,44", "12/2006 429,24 30,60 2.575,44 99,84 2.675,28"},
      {"12/2001 429,24 24,99 429,24 24,99 454,23", "12/2002 429,24 73,82 858,48 98,81 957,29",
       "12/2003 429,24 127,90 1.287,72 226,71 1.514,43", "12/2004 429,24 187,80 1.716,96 414,51 2.131,47",
       "12/2005 429,24 254,13 2.146,20 668,64 2.814,84", "12/2006 429,24 327,59 2.575,44 996,23 3.571,67"}},
     {nullptr, nullptr, nullptr}},
    {"RatenplanOverflowsItsColumn", report_kind::ratenplan,
     {{"einzahlung", "9.999"}, {"start", "01/1990"}, {"laufzeit", "40"}, {"zins", "0 12 99,99"}},
     {40, 40, 9},
     {{"1/1991 119.988,00 0,00 119.988,00 0,00 119.988,00", "...",
       "1/2030 119.988,00 0,00 4.799.520,00 0,00 4.799.520,00"},
      {"1/1991 119.988,00 7.799,22 119.988,00 7.799,22 127.787,22",
       "1/1992 119.988,00 23.133,69 239.976,00 30.932,91 270.908,91",
       "1/1993 119.988,00 40.308,29 359.964,00 71.241,20 431.205,20", "...",
       "1/2028 119.988,00 8.343.595,03 4.559.544,00 73.369.004,15 77.928.548,15",
       "1/2029 119.988,00 9.359.225,00 4.679.532,00 82.728.229,15 87.407.761,15",
       "1/2030 119.988,00 10.496.730,56 4.799.520,00 93.224.959,71 98.024.479,71"},
      {"1/1991 119.988,00 64.987,00 119.988,00 64.987,00 184.975,00",
       "1/1992 119.988,00 249.943,50 239.976,00 314.930,50 554.906,50",
       "1/1993 119.988,00 619.838,01 359.964,00 934.768,51 1.294.732,51", "...",
       "1/1998 119.988,00 23.548.526,33 959.904,00 46.194.498,25 47.154.402,25",
       "1/1999 119.988,00 47.214.673,81 1.079.892,00 93.409.172,06 94.489.064,06"}},
     {nullptr, nullptr, "1/2000"}},
    {"EinmalplanWithPremium", report_kind::einmalplan,
     {{"einzahlung", "10.000"}, {"start", "01/1995"}, {"laufzeit", "7"}, {"agio", "5"}, {"zins", "5 6 7,5"}},
     {7, 7, 7},
     {{"1/1996 9.500,00 475,00 9.500,00 475,00 9.975,00", "1/1997 0,00 498,75 9.500,00 973,75 10.473,75",
       "1/1998 0,00 523,69 9.500,00 1.497,44 10.997,44", "1/1999 0,00 549,87 9.500,00 2.047,31 11.547,31",
       "1/2000 0,00 577,36 9.500,00 2.624,67 12.124,67", "1/2001 0,00 606,24 9.500,00 3.230,91 12.730,91",
       "1/2002 0,00 636,54 9.500,00 3.867,45 13.367,45"},
      {"1/1996 9.500,00 570,00 9.500,00 570,00 10.070,00", "...",
       "1/2002 0,00 808,56 9.500,00 4.784,49 14.284,49"},
      {"1/1996 9.500,00 712,50 9.500,00 712,50 10.212,50", "1/1997 0,00 765,94 9.500,00 1.478,44 10.978,44",
       "1/1998 0,00 823,38 9.500,00 2.301,82 11.801,82", "1/1999 0,00 885,14 9.500,00 3.186,96 12.686,96",
       "1/2000 0,00 951,52 9.500,00 4.138,48 13.638,48", "1/2001 0,00 1.022,88 9.500,00 5.161,36 14.661,36",
       "1/2002 0,00 1.099,61 9.500,00 6.260,97 15.760,97"}},
     {nullptr, nullptr, nullptr}},
    {"EinmalplanSmallDepositCutToFourDecimals", report_kind::einmalplan,
     {{"einzahlung", "15"}, {"start", "06/2000"}, {"laufzeit", "5"}, {"zins", "4,5 0 99,99"}},
     {5, 5, 5},
     {{"6/2001 15,00 0,68 15,00 0,68 15,68", "6/2002 0,00 0,70 15,00 1,38 16,38",
       "6/2003 0,00 0,74 15,00 2,12 17,12", "6/2004 0,00 0,77 15,00 2,89 17,89",
       "6/2005 0,00 0,80 15,00 3,69 18,69"},
      {"6/2001 15,00 0,00 15,00 0,00 15,00", "...", "6/2005 0,00 0,00 15,00 0,00 15,00"},
      {"6/2001 15,00 15,00 15,00 15,00 30,00", "6/2002 0,00 29,99 15,00 44,99 59,99",
       "6/2003 0,00 59,99 15,00 104,98 119,98", "6/2004 0,00 119,97 15,00 224,95 239,95",
       "6/2005 0,00 239,93 15,00 464,88 479,88"}},
     {nullptr, nullptr, nullptr}},
};

// Carries no state of its own; it only ties the test below to table_case, so that GetParam()
// returns one entry of kTableCases per run.
class TableRechenweg : public ::testing::TestWithParam<table_case> {};
// GoogleTest finds this overload through the namespace of its argument and uses it to print the
// parameter. It has to stay in the same namespace as table_case; otherwise the parameter is
// printed in the library's generic form instead of by name.
void PrintTo(const table_case& c, std::ostream* os) { *os << c.name; }

// Checks a table in two independent ways. First the printed numbers must agree with each other,
// row by row, whatever the right values are. Then selected rows must match the expected text
// exactly. The first finds slips in carrying totals over the whole table, the second finds a table
// that is consistent in itself but wrong.
TEST_P(TableRechenweg, RunningTotalsAddUpToEachPrintedCapital) {
  const table_case& c = GetParam();
  // The text is kept in a local variable because the block references taken further down point
  // into it.
  const rechenweg_text text = rechenweg(prepared(c.report, c.given));
  // Fatal on purpose: the loop indexes blocks 1 to 3 without a further check.
  ASSERT_EQ(text.blocks.size(), 4u);  // the explanation, then one block per rate
  for (int rate = 0; rate < 3; ++rate) {
    SCOPED_TRACE("rate " + std::to_string(rate + 1));
    // Block 0 holds the explanation, so the block of a rate is found one place further on than its
    // index in the case.
    const rechenweg_block& block = text.blocks[static_cast<std::size_t>(rate) + 1];
    const std::vector<std::vector<std::string>> rows = rows_of(block);
    // Must stop the test on a mismatch, because the comparison with the last expected rows counts
    // back from rows.size() and would otherwise compare the wrong years or reach below index 0.
    ASSERT_EQ(rows.size(), c.rows[rate]);
    // Every row: the year's payments and interest carried into the totals,
    // and the totals adding up to the capital.
    long long paid = 0, earned = 0, before = 0;
    // The totals start at zero for each rate, since the blocks are separate tables that do not
    // carry over into one another.
    for (const std::vector<std::string>& row : rows) {
      SCOPED_TRACE(joined(row));
      // These two columns are the figures of the single year; the columns after them are running
      // totals and are only compared, not added up.
      const long long year_paid = pfennig(row[1]), year_interest = pfennig(row[2]);
      // Stops at text that is not an amount. The -1 that pfennig() returns for it would otherwise
      // go into the totals and make the later rows fail for no reason of their own.
      ASSERT_GE(year_paid, 0);
      ASSERT_GE(year_interest, 0);
      paid += year_paid;
      earned += year_interest;
      // In the first case at 5 % the second row brings paid to 114000 + 114000 = 228000 and earned
      // to 3088 + 8942 = 12030, in Pfennig. The row has to print these as 2.280,00 and 120,30.
      EXPECT_EQ(pfennig(row[3]), paid);
      EXPECT_EQ(pfennig(row[4]), earned);
      // The capital as the sum of the two running totals: 228000 + 12030 = 240030, printed as
      // 2.400,30.
      EXPECT_EQ(pfennig(row[5]), paid + earned);
      // The same capital reached from the previous row: 117088 + 114000 + 8942 = 240030. This is
      // the step a reader follows from one year to the next. In the first row the previous capital
      // is 0.
      EXPECT_EQ(pfennig(row[5]), before + year_paid + year_interest);
      // Taken from the printed row and not from the sum, so the next step is checked against the
      // figure a reader would actually carry forward.
      before = pfennig(row[5]);
    }
    // The rows as the independent computation has them.
    const std::vector<std::string>& expected = c.expected[rate];
    // Declared outside the loop because its final value marks where the head of the expected list
    // ended, either at the "..." or at the end of the list.
    std::size_t k = 0;
    for (; k < expected.size() && expected[k] != "..."; ++k) {
      // A guard for an expected list longer than the table; rows[k] has no range check of its own.
      ASSERT_LT(k, rows.size());
      EXPECT_EQ(joined(rows[k]), expected[k]);
    }
    // Compares the entries after "..." from the last one backwards. With no "..." in the list, k
    // equals its size and the loop does not run. With seven entries and "..." at index 3, tail
    // takes the values 6, 5 and 4 and stops before the marker itself.
    for (std::size_t tail = expected.size() - 1; k < expected.size() && tail > k; --tail) {
      // The distance from the end is the same in both lists, which is what lets a short expected
      // list be laid against a long table: for 40 rows, tail 6, 5 and 4 of seven entries meet rows
      // 39, 38 and 37.
      const std::size_t from_end = expected.size() - 1 - tail;
      EXPECT_EQ(joined(rows[rows.size() - 1 - from_end]), expected[tail]);
    }
    const std::string last_line = block.lines.back();
    // A rate with an overflow must name the first row left out. In the 99,99 % case nine rows run
    // from 1/1991 to 1/1999, so the sentence has to begin with "Ab 1/2000".
    if (c.overflow_from[rate] != nullptr) {
      std::string all;
      // The sentence is searched in the whole block, so other lines may stand around it. The line
      // breaks are kept in the joined text, so the searched phrase itself must stand on one line.
      for (const std::string& l : block.lines) all += l + "\n";
      EXPECT_NE(all.find(std::string("Ab ") + c.overflow_from[rate] + " ist das Kapital zu groß"),
                std::string::npos)
          << all;
    } else {
      // Without an overflow nothing may follow the table: the last line of the block must itself
      // be a row of six words.
      EXPECT_EQ(words(block.lines.back()).size(), 6u) << last_line;
    }
  }
}

// The name field becomes part of the test name, so it has to be unique among the cases and consist
// of characters GoogleTest accepts there, which leaves out spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(Cases, TableRechenweg, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The capitals are the report's own: each row's capital stands in the
// report the module prints, in the row of that month and year.
TEST(RechenwegTest, CapitalsAreThoseOfTheReport) {
  // Both table reports print month/year and three capitals in the same columns, so one search
  // serves for the two of them. The inputs include an agio and rates with decimals to make the
  // capitals come out uneven.
  for (report_kind report : {report_kind::ratenplan, report_kind::einmalplan}) {
    const prepared_report p =
        prepared(report, {{"einzahlung", "250"}, {"start", "07/1999"}, {"laufzeit", "12"},
                          {"agio", "1,5"}, {"zins", "3,25 6 9,99"}});
    // Builds the module's report from the same prepared_report the Rechenweg is made from, so a
    // difference found below cannot come from different inputs.
    const std::string bytes = build(p).bytes;
    const rechenweg_text text = rechenweg(p);
    for (std::size_t rate = 0; rate < 3; ++rate) {
      // at() throws if a block is missing, which ends this test with a failure instead of reading
      // past the end of the vector.
      const auto rows = rows_of(text.blocks.at(rate + 1));
      // One row for each of the 12 years of laufzeit. Without this check an empty table would
      // pass, because the loop below would have nothing to compare.
      ASSERT_EQ(rows.size(), 12u);
      for (const auto& row : rows) {
        // The report's row: month/year at column 9, capitals ending at 34, 53, 72.
        const std::string when = std::string(row[0].size() == 6 ? " " : "") + row[0];
        // The line break in front ties the match to the start of a line, and the eight spaces
        // bring the date to column 9. A one-digit month was given a leading space just above, so
        // "7/2000" is searched as " 7/2000" and both forms take up seven characters.
        const std::size_t at = bytes.find("\r\n        " + when);
        ASSERT_NE(at, std::string::npos) << when;
        // Adding 2 skips the "\r\n" that was part of the match, and 72 characters reach to the end
        // of the third capital's column.
        const std::string report_row = bytes.substr(at + 2, 72);
        // After splitting, word 0 is the date and words 1 to 3 are the capitals in rate order,
        // hence rate + 1. On the other side, row[5] is the capital column of the Rechenweg.
        EXPECT_EQ(words(report_row).at(rate + 1), row[5]) << report_row;
      }
    }
  }
}

// Plain text of at most 80 columns with the report's figures, in the
// report's currency.
TEST(RechenwegTest, EveryReportHasOne) {
  // Each case names text that must appear and, where given, text that must not; lacks defaults to
  // empty so that a case can omit it. A "\n" at the ends of a text ties it to line boundaries. The
  // pairs with and without EUR make sure that a report in one currency does not speak of the
  // other's small coin. In the first festgeld case one year, 11 months and 25 days give 360 + 11 ×
  // 30 + 25 = 715 Zinstage.
  const struct {
    report_kind report;
    inputs given;
    std::vector<std::string> holds;
    std::vector<std::string> lacks = {};
  } cases[] = {
      {report_kind::ratenplan,
       {{"einzahlung", "9.999"}, {"start", "12/9900"}, {"laufzeit", "83"}, {"agio", "99,99"},
        {"zins", "99,99 99,99 99,99"}},
       {"So wurde gerechnet: Zinsberechnung für regelmäßige Zahlungen", "9.999,00 EUR ab 12/9900;",
        "99,99 % Zuschlag/Agio", "Zinssatz 99,99 %"}},
      {report_kind::einmalplan,
       {{"einzahlung", "9.999.999"}, {"start", "01/1900"}, {"laufzeit", "99"}, {"zins", "0 5 9"}},
       {"So wurde gerechnet: Zinsberechnung für eine Einmalanlage", "9.999.999,00 DM im Monat 1/1900;"}},
      {report_kind::zielkapital,
       {{"endkapital", "50.000"}, {"laufzeit", "15"}, {"rendite", "7,5"}, {"sparjahr", "2010"},
        {"kapitalverzehr", "15"}},
       {"Ein bestimmtes Endkapital erreichen", "Im Bericht: 154,00 EUR\n", "Im Bericht: 16.899,00 EUR\n",
        "Im Bericht: 453,00 EUR Rente, Endkapital 50.000,00 EUR\n"}},
      {report_kind::zielrente,
       {{"rente", "2.000"}, {"laufzeit", "25"}, {"rendite", "6,5"}, {"sparjahr", "2001"},
        {"kapitalverzehr", "N"}},
       {"Eine bestimmte Monatsrente erreichen", "aufgerundet auf volle DM: E = 382.231 DM\n",
        "ohne Kapitalverzehr"}},
      {report_kind::festgeld,
       {{"kapital", "10.000,00"}, {"zinssatz", "5,5"}, {"von", "05.01.1996"}, {"bis", "31.12.1997"},
        {"verzinsung", "J"}},
       {"Zinsen nach Tagen", "\nZinstage: 715 (1 Jahr, 11 Monate, 25 Tage)\n",
        "\nSumme der Zinsen = Zinsertrag: 1.122,19 DM\n",
        "\nAuszahlungsbetrag = 10.000,00 + 1.122,19 = 11.122,19 DM\n",
        "\nauf den Pfennig gerundet (ab einem halben Pfennig aufgerundet);\n"}},
      {report_kind::festgeld,
       {{"kapital", "10.000,00"}, {"zinssatz", "5,5"}, {"von", "05.01.1996"}, {"bis", "31.12.1997"},
        {"verzinsung", "M"}, {"waehrung", "EUR"}},
       {"\nSumme der Zinsen = Zinsertrag: 1.151,47 EUR\n",
        "\nauf den Cent gerundet (ab einem halben Cent aufgerundet);\n"}},
      {report_kind::zielkapital,
       {{"endkapital", "274"}, {"laufzeit", "66"}, {"rendite", "4,5"}, {"sparjahr", "2000"},
        {"kapitalverzehr", "N"}, {"waehrung", "EUR"}},
       {"\naufgerundet auf volle EUR: 15 EUR\n", "\nIm Bericht: 16,00 EUR\n"}},
      {report_kind::ratenplan,
       {{"einzahlung", "100"}, {"start", "01/1996"}, {"laufzeit", "3"}, {"zins", "5 6 7"},
        {"waehrung", "EUR"}},
       {"\nauf den Cent gerundet (ab einem halben Cent aufgerundet).\n"}, {"Pfennig"}},
      {report_kind::einmalplan,
       {{"einzahlung", "1.000"}, {"start", "01/1996"}, {"laufzeit", "3"}, {"zins", "5 6 7"},
        {"waehrung", "EUR"}},
       {"\nCent gerundet. Zinsen des Jahres"}, {"Pfennig"}},
      {report_kind::einmalplan,
       {{"einzahlung", "1.000"}, {"start", "01/1996"}, {"laufzeit", "3"}, {"zins", "5 6 7"}},
       {"\nPfennig gerundet. Zinsen des Jahres"}, {"Cent"}},
  };
  for (const auto& c : cases) {
    // Goes through lines_of(), so the heading and the blank lines between blocks are held to the
    // same limits as the rest of the text.
    const std::vector<std::string> lines = lines_of(rechenweg(prepared(c.report, c.given)));
    std::string all;
    for (const std::string& l : lines) {
      int columns = 0;
      // Counts characters, not bytes: in UTF-8 the bytes after the first of a character have 10 as
      // their top two bits and are left out. "für" takes four bytes but counts as three columns.
      // Using size() would turn down lines with umlauts, × or … that do fit.
      for (char ch : l) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      EXPECT_LE(columns, 80) << l;
      // An escape, carriage return, form feed or tab would make the visible width differ from the
      // count above.
      EXPECT_EQ(l.find_first_of("\x1b\r\f\t"), std::string::npos) << l;
      // Every line is closed with "\n", the last one too, so a search text that ends in "\n" can
      // match at the very end.
      all += l + "\n";
    }
    // The whole text is added to the message, since a missing phrase alone does not show whether a
    // number, the wording or the place of a line break has changed.
    for (const std::string& h : c.holds) EXPECT_NE(all.find(h), std::string::npos) << h << "\n" << all;
    for (const std::string& l : c.lacks) EXPECT_EQ(all.find(l), std::string::npos) << l << "\n" << all;
  }
}

// ---------------------------------------------------------------------------
// festgeld and the savings goals, against launcher/rechenweg_test_expected.py.

// The lines as one text, each run of spaces and line breaks as one space, so
// that a sentence or an equation reads the same wherever it was broken.
std::string flowing(const std::vector<std::string>& lines) {
  // Unlike joined(), this runs over several lines and treats the step from one line to the next
  // like a space within a line. Indentation and blank lines vanish. A phrase may therefore match
  // across two blocks, so the key lines say that the text is present, not where it was broken.
  std::string out;
  for (const std::string& l : lines) {
    for (const std::string& w : words(l)) out += (out.empty() ? "" : " ") + w;
  }
  return out;
}

// The same form check as in EveryReportHasOne, shared by the festgeld, savings goal and sparplan
// tests. Its checks are non-fatal, so one run reports each line that is too long or holds a
// control character.
void expect_plain_lines(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    int columns = 0;
    // A byte is counted unless it continues a UTF-8 character, so the limit of 80 applies to
    // characters.
    for (char ch : l) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    EXPECT_LE(columns, 80) << l;
    EXPECT_EQ(l.find_first_of("\x1b\r\f\t"), std::string::npos) << l;
  }
}

// Pfennig in German notation: 1234567 is "12.345,67".
std::string german_amount(long long pfennig) {
  // The inverse of pfennig() for amounts of zero or more, used to write a report's figures the way
  // the Rechenweg prints them. The parameter hides the function pfennig() inside the body.
  std::string whole = std::to_string(pfennig / 100), out;
  for (std::size_t k = 0; k < whole.size(); ++k) {
    // A dot goes in wherever the number of digits still to come is a multiple of three. For
    // "12345" that is at k = 2, with three digits left, giving "12.345". The test k > 0 keeps a
    // dot from leading a number such as "123".
    if (k > 0 && (whole.size() - k) % 3 == 0) out += '.';
    out += whole[k];
  }
  const long long cents = pfennig % 100;
  // Cents below ten need the added zero: 1205 would otherwise end in ",5" and read as 12,50
  // instead of 12,05.
  return out + "," + (cents < 10 ? "0" : "") + std::to_string(cents);
}

// Looks at the shape alone: ten characters with dots at index 2 and 5, as in "31.01.2023". An
// amount of ten characters is written like "100.000,00", with its dot at index 3, so the amounts
// of a row are not taken for dates.
bool is_date(const std::string& w) { return w.size() == 10 && w[2] == '.' && w[5] == '.'; }

// The rows of the Zinsstaffel, each as its words: the lines below the
// headings, a row too wide for one line continued on the next.
std::vector<std::vector<std::string>> staffel_rows(const rechenweg_text& text) {
  // Rebuilds the logical rows of the table from its printed lines. A wide row has to be put
  // together again before its columns can be counted: the last one of the LargestCapital case has
  // two dates, a day count and three amounts of 24 characters, about 100 columns against the limit
  // of 80.
  std::vector<std::vector<std::string>> rows;
  for (const rechenweg_block& block : text.blocks) {
    // The block is recognised by its first line, which must be exactly this text. The emptiness
    // test comes first because front() needs at least one line.
    if (block.lines.empty() || block.lines.front() != "Zinsstaffel:") continue;
    // The column headings are indented like the rows. Until the first date has been seen, indented
    // lines are taken as headings and skipped.
    bool in_rows = false;
    for (std::size_t k = 1; k < block.lines.size(); ++k) {
      const std::vector<std::string> w = words(block.lines[k]);
      // The table ends at a blank line or at one that is not indented, such as the sentences that
      // explain it. Testing w.empty() first also covers an empty line, for which front() would be
      // undefined.
      if (w.empty() || block.lines[k].front() != ' ') break;
      // A line that begins with a date opens a new row. Its continuation begins with an amount or
      // a note, so the first word is enough to tell the two apart.
      if (is_date(w.front())) {
        in_rows = true;
        rows.push_back(w);
      } else if (in_rows) {
        // Appended to the row opened last; in_rows guarantees that there is one.
        rows.back().insert(rows.back().end(), w.begin(), w.end());
      }
    }
  }
  return rows;
}

// The amount after "label:" in the module's report ("     Zinsertrag:   899,71").
long long report_amount(const std::string& bytes, const std::string& label) {
  // The five spaces and the colon keep the label from matching inside a longer word or a sentence.
  // A label that is absent gives -1, the same value pfennig() gives for text that is not an
  // amount, so the caller's comparison fails in both cases.
  const std::size_t at = bytes.find("     " + label + ":");
  if (at == std::string::npos) return -1;
  // Cuts out the rest of the line up to its carriage return; the amount is its last word whatever
  // the padding. If no carriage return follows, the length becomes very large and substr() stops
  // at the end of the report. The list of words cannot be empty because it holds at least the
  // label.
  const std::vector<std::string> w = words(bytes.substr(at, bytes.find('\r', at) - at));
  return pfennig(w.back());
}

// One festgeld report with its inputs and what its Zinsstaffel must show. The inputs have to name
// zinsmethode, since the test reads it to find out which columns a row has.
struct festgeld_case {
  const char* name;
  inputs given;
  // The number of rows of the Zinsstaffel, one per credit of interest, with the remaining days
  // after the last whole period as a row of their own.
  std::size_t credits;
  // The first rows and, after "...", the last ones:
  // "von bis Zinstage [davon im Schaltjahr] vorher Zinsen nachher".
  std::vector<std::string> rows;
  std::vector<std::string> holds;  // key lines, as flowing text
};

// The first 20 cases cross five day-count methods with the four values of verzinsung over the same
// dates. With J there are three rows, two years and a rest; with M 26, one for each month; with T
// and K a single one. The 30-day methods count 2 × 360 + 2 × 30 = 780 days, the act methods 365 +
// 366 + 59 = 790. The later cases take up leap days, month ends, a term shorter than a year, equal
// dates, a half Pfennig and the largest capital.
const festgeld_case kFestgeldCases[] = {
    {"YearlyGermanAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "J"}, {"zinsmethode", "30/360"}},
     3, {"31.01.2023 31.01.2024 360 10.000,00 400,00 10.400,00", "31.01.2024 31.01.2025 360 10.400,00 416,00 10.816,00", "31.01.2025 31.03.2025 60 10.816,00 72,11 10.888,11"},
     {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 780 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 360/360 = 400,0000 EUR gerundet: 400,00 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Resttage nach dem letzten ganzen Jahr: 60 vom 31.01.2025 bis zum 31.03.2025 (letzte Zeile).",
      "Summe der Zinsen = Zinsertrag: 888,11 EUR",
      "Auszahlungsbetrag = 10.000,00 + 888,11 = 10.888,11 EUR"}},
    {"MonthlyGermanAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "M"}, {"zinsmethode", "30/360"}},
     26, {"31.01.2023 28.02.2023 30 10.000,00 33,33 10.033,33 Monat = 30 Tage", "28.02.2023 31.03.2023 30 10.033,33 33,44 10.066,77", "...", "31.01.2025 28.02.2025 30 10.831,44 36,10 10.867,54 Monat = 30 Tage", "28.02.2025 31.03.2025 30 10.867,54 36,23 10.903,77"},
     {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 780 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 30/360 = 33,3333… EUR gerundet: 33,33 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Monat = 30 Tage: bei 30/360 hat ein ganzer Monat immer 30 Zinstage, auch wo seine Daten anders zählen: 31.01.2023 bis 28.02.2023 allein sind 28 Tage.",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 903,77 EUR",
      "Auszahlungsbetrag = 10.000,00 + 903,77 = 10.903,77 EUR"}},
    {"DailyGermanAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "T"}, {"zinsmethode", "30/360"}},
     1, {"31.01.2023 31.03.2025 780 10.000,00 905,28 10.905,28"},
     {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 780 (2 Jahre, 2 Monate, 0 Tage)",
      "Auszahlungsbetrag = Kapital × (1 + 4,00 % / 360)^780 = 10.000,00 × 1,090527857776… = 10.905,27857776… EUR",
      "einmal auf den Cent gerundet (ab einem halben Cent aufgerundet): 10.905,28 EUR",
      "Summe der Zinsen = Zinsertrag: 905,28 EUR",
      "Auszahlungsbetrag = 10.000,00 + 905,28 = 10.905,28 EUR"}},
    {"OnceGermanAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "K"}, {"zinsmethode", "30/360"}},
     1, {"31.01.2023 31.03.2025 780 10.000,00 866,67 10.866,67"},
     {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 780 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 780/360 = 866,6666… EUR gerundet: 866,67 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Summe der Zinsen = Zinsertrag: 866,67 EUR",
      "Auszahlungsbetrag = 10.000,00 + 866,67 = 10.866,67 EUR"}},
    {"YearlyEuropeanAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "J"}, {"zinsmethode", "30E/360"}},
     3, {"31.01.2023 31.01.2024 360 10.000,00 400,00 10.400,00", "31.01.2024 31.01.2025 360 10.400,00 416,00 10.816,00", "31.01.2025 31.03.2025 60 10.816,00 72,11 10.888,11"},
     {"30E/360 (europäische Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 780 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 360/360 = 400,0000 EUR gerundet: 400,00 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Resttage nach dem letzten ganzen Jahr: 60 vom 31.01.2025 bis zum 31.03.2025 (letzte Zeile).",
      "Summe der Zinsen = Zinsertrag: 888,11 EUR",
      "Auszahlungsbetrag = 10.000,00 + 888,11 = 10.888,11 EUR"}},
    {"MonthlyEuropeanAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "M"}, {"zinsmethode", "30E/360"}},
     26, {"31.01.2023 28.02.2023 30 10.000,00 33,33 10.033,33 Monat = 30 Tage", "28.02.2023 31.03.2023 30 10.033,33 33,44 10.066,77 Monat = 30 Tage", "...", "31.01.2025 28.02.2025 30 10.831,44 36,10 10.867,54 Monat = 30 Tage", "28.02.2025 31.03.2025 30 10.867,54 36,23 10.903,77 Monat = 30 Tage"},
     {"30E/360 (europäische Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 780 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 30/360 = 33,3333… EUR gerundet: 33,33 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Monat = 30 Tage: bei 30E/360 hat ein ganzer Monat immer 30 Zinstage, auch wo seine Daten anders zählen: 31.01.2023 bis 28.02.2023 allein sind 28 Tage.",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 903,77 EUR",
      "Auszahlungsbetrag = 10.000,00 + 903,77 = 10.903,77 EUR"}},
    {"DailyEuropeanAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "T"}, {"zinsmethode", "30E/360"}},
     1, {"31.01.2023 31.03.2025 780 10.000,00 905,28 10.905,28"},
     {"30E/360 (europäische Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 780 (2 Jahre, 2 Monate, 0 Tage)",
      "Auszahlungsbetrag = Kapital × (1 + 4,00 % / 360)^780 = 10.000,00 × 1,090527857776… = 10.905,27857776… EUR",
      "einmal auf den Cent gerundet (ab einem halben Cent aufgerundet): 10.905,28 EUR",
      "Summe der Zinsen = Zinsertrag: 905,28 EUR",
      "Auszahlungsbetrag = 10.000,00 + 905,28 = 10.905,28 EUR"}},
    {"OnceEuropeanAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "K"}, {"zinsmethode", "30E/360"}},
     1, {"31.01.2023 31.03.2025 780 10.000,00 866,67 10.866,67"},
     {"30E/360 (europäische Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 780 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 780/360 = 866,6666… EUR gerundet: 866,67 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Summe der Zinsen = Zinsertrag: 866,67 EUR",
      "Auszahlungsbetrag = 10.000,00 + 866,67 = 10.866,67 EUR"}},
    {"YearlyAct360Across29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "J"}, {"zinsmethode", "act/360"}},
     3, {"31.01.2023 31.01.2024 365 10.000,00 405,56 10.405,56", "31.01.2024 31.01.2025 366 10.405,56 423,16 10.828,72", "31.01.2025 31.03.2025 59 10.828,72 70,99 10.899,71"},
     {"act/360 (Euro-Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 365/360 = 405,5555… EUR gerundet: 405,56 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Resttage nach dem letzten ganzen Jahr: 59 vom 31.01.2025 bis zum 31.03.2025 (letzte Zeile).",
      "Summe der Zinsen = Zinsertrag: 899,71 EUR",
      "Auszahlungsbetrag = 10.000,00 + 899,71 = 10.899,71 EUR"}},
    {"MonthlyAct360Across29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "M"}, {"zinsmethode", "act/360"}},
     26, {"31.01.2023 28.02.2023 28 10.000,00 31,11 10.031,11", "28.02.2023 31.03.2023 31 10.031,11 34,55 10.065,66", "...", "31.01.2025 28.02.2025 28 10.844,62 33,74 10.878,36", "28.02.2025 31.03.2025 31 10.878,36 37,47 10.915,83"},
     {"act/360 (Euro-Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 28/360 = 31,1111… EUR gerundet: 31,11 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 915,83 EUR",
      "Auszahlungsbetrag = 10.000,00 + 915,83 = 10.915,83 EUR"}},
    {"DailyAct360Across29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "T"}, {"zinsmethode", "act/360"}},
     1, {"31.01.2023 31.03.2025 790 10.000,00 917,40 10.917,40"},
     {"act/360 (Euro-Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "Auszahlungsbetrag = Kapital × (1 + 4,00 % / 360)^790 = 10.000,00 × 1,091740161425… = 10.917,40161425… EUR",
      "einmal auf den Cent gerundet (ab einem halben Cent aufgerundet): 10.917,40 EUR",
      "Summe der Zinsen = Zinsertrag: 917,40 EUR",
      "Auszahlungsbetrag = 10.000,00 + 917,40 = 10.917,40 EUR"}},
    {"OnceAct360Across29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "K"}, {"zinsmethode", "act/360"}},
     1, {"31.01.2023 31.03.2025 790 10.000,00 877,78 10.877,78"},
     {"act/360 (Euro-Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 790/360 = 877,7777… EUR gerundet: 877,78 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Summe der Zinsen = Zinsertrag: 877,78 EUR",
      "Auszahlungsbetrag = 10.000,00 + 877,78 = 10.877,78 EUR"}},
    {"YearlyAct365Across29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "J"}, {"zinsmethode", "act/365"}},
     3, {"31.01.2023 31.01.2024 365 10.000,00 400,00 10.400,00", "31.01.2024 31.01.2025 366 10.400,00 417,14 10.817,14", "31.01.2025 31.03.2025 59 10.817,14 69,94 10.887,08"},
     {"act/365 (englische Zinsmethode): jeder Tag bringt 1/365 des Jahreszinses.",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 365/365 = 400,0000 EUR gerundet: 400,00 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Resttage nach dem letzten ganzen Jahr: 59 vom 31.01.2025 bis zum 31.03.2025 (letzte Zeile).",
      "Summe der Zinsen = Zinsertrag: 887,08 EUR",
      "Auszahlungsbetrag = 10.000,00 + 887,08 = 10.887,08 EUR"}},
    {"MonthlyAct365Across29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "M"}, {"zinsmethode", "act/365"}},
     26, {"31.01.2023 28.02.2023 28 10.000,00 30,68 10.030,68", "28.02.2023 31.03.2023 31 10.030,68 34,08 10.064,76", "...", "31.01.2025 28.02.2025 28 10.832,62 33,24 10.865,86", "28.02.2025 31.03.2025 31 10.865,86 36,91 10.902,77"},
     {"act/365 (englische Zinsmethode): jeder Tag bringt 1/365 des Jahreszinses.",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 28/365 = 30,6849… EUR gerundet: 30,68 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 902,77 EUR",
      "Auszahlungsbetrag = 10.000,00 + 902,77 = 10.902,77 EUR"}},
    {"DailyAct365Across29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "T"}, {"zinsmethode", "act/365"}},
     1, {"31.01.2023 31.03.2025 790 10.000,00 904,28 10.904,28"},
     {"act/365 (englische Zinsmethode): jeder Tag bringt 1/365 des Jahreszinses.",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "Auszahlungsbetrag = Kapital × (1 + 4,00 % / 365)^790 = 10.000,00 × 1,090428348105… = 10.904,28348105… EUR",
      "einmal auf den Cent gerundet (ab einem halben Cent aufgerundet): 10.904,28 EUR",
      "Summe der Zinsen = Zinsertrag: 904,28 EUR",
      "Auszahlungsbetrag = 10.000,00 + 904,28 = 10.904,28 EUR"}},
    {"OnceAct365Across29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "K"}, {"zinsmethode", "act/365"}},
     1, {"31.01.2023 31.03.2025 790 10.000,00 865,75 10.865,75"},
     {"act/365 (englische Zinsmethode): jeder Tag bringt 1/365 des Jahreszinses.",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 790/365 = 865,7534… EUR gerundet: 865,75 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Summe der Zinsen = Zinsertrag: 865,75 EUR",
      "Auszahlungsbetrag = 10.000,00 + 865,75 = 10.865,75 EUR"}},
    {"YearlyActActAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "J"}, {"zinsmethode", "act/act"}},
     3, {"31.01.2023 31.01.2024 365 30 10.000,00 399,91 10.399,91", "31.01.2024 31.01.2025 366 336 10.399,91 416,09 10.816,00", "31.01.2025 31.03.2025 59 0 10.816,00 69,93 10.885,93"},
     {"act/act (effektive Zinsmethode): ein Tag bringt 1/365 des Jahreszinses,",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "davon 424 Tage in Gemeinjahren (je 1/365) und 366 Tage in Schaltjahren (je 1/366)",
      "Erste Zeile: 10.000,00 × 4,00 % × (335/365 + 30/366) = 399,9101… EUR gerundet: 399,91 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Resttage nach dem letzten ganzen Jahr: 59 vom 31.01.2025 bis zum 31.03.2025 (letzte Zeile).",
      "Summe der Zinsen = Zinsertrag: 885,93 EUR",
      "Auszahlungsbetrag = 10.000,00 + 885,93 = 10.885,93 EUR"}},
    {"MonthlyActActAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "M"}, {"zinsmethode", "act/act"}},
     26, {"31.01.2023 28.02.2023 28 0 10.000,00 30,68 10.030,68", "28.02.2023 31.03.2023 31 0 10.030,68 34,08 10.064,76", "...", "31.01.2025 28.02.2025 28 0 10.831,43 33,24 10.864,67", "28.02.2025 31.03.2025 31 0 10.864,67 36,91 10.901,58"},
     {"act/act (effektive Zinsmethode): ein Tag bringt 1/365 des Jahreszinses,",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "davon 424 Tage in Gemeinjahren (je 1/365) und 366 Tage in Schaltjahren (je 1/366)",
      "Erste Zeile: 10.000,00 × 4,00 % × 28/365 = 30,6849… EUR gerundet: 30,68 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 901,58 EUR",
      "Auszahlungsbetrag = 10.000,00 + 901,58 = 10.901,58 EUR"}},
    {"DailyActActAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "T"}, {"zinsmethode", "act/act"}},
     1, {"31.01.2023 31.03.2025 790 366 10.000,00 903,09 10.903,09"},
     {"act/act (effektive Zinsmethode): ein Tag bringt 1/365 des Jahreszinses,",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "davon 424 Tage in Gemeinjahren (je 1/365) und 366 Tage in Schaltjahren (je 1/366)",
      "Auszahlungsbetrag = Kapital × (1 + 4,00 % / 365)^424 × (1 + 4,00 % / 366)^366 = 10.000,00 × 1,090308868731… = 10.903,08868731… EUR",
      "einmal auf den Cent gerundet (ab einem halben Cent aufgerundet): 10.903,09 EUR",
      "Summe der Zinsen = Zinsertrag: 903,09 EUR",
      "Auszahlungsbetrag = 10.000,00 + 903,09 = 10.903,09 EUR"}},
    {"OnceActActAcross29Feb", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "31.01.2023"}, {"bis", "31.03.2025"}, {"verzinsung", "K"}, {"zinsmethode", "act/act"}},
     1, {"31.01.2023 31.03.2025 790 366 10.000,00 864,66 10.864,66"},
     {"act/act (effektive Zinsmethode): ein Tag bringt 1/365 des Jahreszinses,",
      "Zinstage: 790 (2 Jahre, 2 Monate, 0 Tage)",
      "davon 424 Tage in Gemeinjahren (je 1/365) und 366 Tage in Schaltjahren (je 1/366)",
      "Erste Zeile: 10.000,00 × 4,00 % × (424/365 + 366/366) = 864,6575… EUR gerundet: 864,66 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Summe der Zinsen = Zinsertrag: 864,66 EUR",
      "Auszahlungsbetrag = 10.000,00 + 864,66 = 10.864,66 EUR"}},
    {"MonthByMonthAct360", {{"kapital", "10.000,00"}, {"zinssatz", "6"}, {"von", "01.01.2024"}, {"bis", "01.05.2024"}, {"verzinsung", "M"}, {"zinsmethode", "act/360"}},
     4, {"01.01.2024 01.02.2024 31 10.000,00 51,67 10.051,67", "01.02.2024 01.03.2024 29 10.051,67 48,58 10.100,25", "01.03.2024 01.04.2024 31 10.100,25 52,18 10.152,43", "01.04.2024 01.05.2024 30 10.152,43 50,76 10.203,19"},
     {"act/360 (Euro-Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 121 (0 Jahre, 4 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 6,00 % × 31/360 = 51,6666… EUR gerundet: 51,67 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 203,19 EUR",
      "Auszahlungsbetrag = 10.000,00 + 203,19 = 10.203,19 EUR"}},
    {"Year366Act360", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "01.01.2024"}, {"bis", "01.01.2025"}, {"verzinsung", "J"}, {"zinsmethode", "act/360"}},
     1, {"01.01.2024 01.01.2025 366 10.000,00 406,67 10.406,67"},
     {"act/360 (Euro-Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 366 (1 Jahr, 0 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 4,00 % × 366/360 = 406,6666… EUR gerundet: 406,67 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 406,67 EUR",
      "Auszahlungsbetrag = 10.000,00 + 406,67 = 10.406,67 EUR"}},
    {"YearAcross29FebActAct", {{"kapital", "10.000,00"}, {"zinssatz", "4"}, {"von", "01.07.2003"}, {"bis", "01.07.2004"}, {"verzinsung", "J"}, {"zinsmethode", "act/act"}},
     1, {"01.07.2003 01.07.2004 366 182 10.000,00 400,55 10.400,55"},
     {"act/act (effektive Zinsmethode): ein Tag bringt 1/365 des Jahreszinses,",
      "Zinstage: 366 (1 Jahr, 0 Monate, 0 Tage)",
      "davon 184 Tage in Gemeinjahren (je 1/365) und 182 Tage in Schaltjahren (je 1/366)",
      "Erste Zeile: 10.000,00 × 4,00 % × (184/365 + 182/366) = 400,5509… EUR gerundet: 400,55 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 400,55 EUR",
      "Auszahlungsbetrag = 10.000,00 + 400,55 = 10.400,55 EUR"}},
    {"MonthAcross29FebActAct", {{"kapital", "10.000,00"}, {"zinssatz", "5"}, {"von", "15.02.2024"}, {"bis", "15.03.2024"}, {"verzinsung", "K"}, {"zinsmethode", "act/act"}},
     1, {"15.02.2024 15.03.2024 29 29 10.000,00 39,62 10.039,62"},
     {"act/act (effektive Zinsmethode): ein Tag bringt 1/365 des Jahreszinses,",
      "Zinstage: 29 (0 Jahre, 1 Monat, 0 Tage)",
      "davon 0 Tage in Gemeinjahren (je 1/365) und 29 Tage in Schaltjahren (je 1/366)",
      "Erste Zeile: 10.000,00 × 5,00 % × 29/366 = 39,6174… EUR gerundet: 39,62 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Summe der Zinsen = Zinsertrag: 39,62 EUR",
      "Auszahlungsbetrag = 10.000,00 + 39,62 = 10.039,62 EUR"}},
    {"MonthAcross29FebAct365Daily", {{"kapital", "10.000,00"}, {"zinssatz", "5"}, {"von", "15.02.2024"}, {"bis", "15.03.2024"}, {"verzinsung", "T"}, {"zinsmethode", "act/365"}},
     1, {"15.02.2024 15.03.2024 29 10.000,00 39,80 10.039,80"},
     {"act/365 (englische Zinsmethode): jeder Tag bringt 1/365 des Jahreszinses.",
      "Zinstage: 29 (0 Jahre, 1 Monat, 0 Tage)",
      "Auszahlungsbetrag = Kapital × (1 + 5,00 % / 365)^29 = 10.000,00 × 1,003980230831… = 10.039,80230831… EUR",
      "einmal auf den Cent gerundet (ab einem halben Cent aufgerundet): 10.039,80 EUR",
      "Summe der Zinsen = Zinsertrag: 39,80 EUR",
      "Auszahlungsbetrag = 10.000,00 + 39,80 = 10.039,80 EUR"}},
    {"RestOnlyGerman", {{"kapital", "5.000,00"}, {"zinssatz", "4"}, {"von", "31.01.1996"}, {"bis", "15.03.1996"}, {"verzinsung", "M"}, {"zinsmethode", "30/360"}},
     2, {"31.01.1996 29.02.1996 30 5.000,00 16,67 5.016,67 Monat = 30 Tage", "29.02.1996 15.03.1996 15 5.016,67 8,36 5.025,03"},
     {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 45 (0 Jahre, 1 Monat, 15 Tage)",
      "Erste Zeile: 5.000,00 × 4,00 % × 30/360 = 16,6666… DM gerundet: 16,67 DM",
      "auf den Pfennig gerundet (ab einem halben Pfennig aufgerundet);",
      "Monat = 30 Tage: bei 30/360 hat ein ganzer Monat immer 30 Zinstage, auch wo seine Daten anders zählen: 31.01.1996 bis 29.02.1996 allein sind 29 Tage.",
      "Resttage nach dem letzten ganzen Monat: 15 vom 29.02.1996 bis zum 15.03.1996 (letzte Zeile).",
      "Summe der Zinsen = Zinsertrag: 25,03 DM",
      "Auszahlungsbetrag = 5.000,00 + 25,03 = 5.025,03 DM"}},
    {"MonthFrom31JanuaryEuropean", {{"kapital", "10.000,00"}, {"zinssatz", "5"}, {"von", "31.01.1991"}, {"bis", "15.03.1991"}, {"verzinsung", "M"}, {"zinsmethode", "30E/360"}},
     2, {"31.01.1991 28.02.1991 30 10.000,00 41,67 10.041,67 Monat = 30 Tage", "28.02.1991 15.03.1991 15 10.041,67 20,92 10.062,59 Rest: 45 - 30"},
     {"30E/360 (europäische Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 45 (0 Jahre, 1 Monat, 15 Tage)",
      "Erste Zeile: 10.000,00 × 5,00 % × 30/360 = 41,6666… DM gerundet: 41,67 DM",
      "auf den Pfennig gerundet (ab einem halben Pfennig aufgerundet);",
      "Monat = 30 Tage: bei 30E/360 hat ein ganzer Monat immer 30 Zinstage, auch wo seine Daten anders zählen: 31.01.1991 bis 28.02.1991 allein sind 28 Tage.",
      "Rest: die Zinstage der ganzen Anlage (45) weniger die der ganzen Monate (30); 28.02.1991 bis 15.03.1991 allein sind 17 Tage.",
      "Resttage nach dem letzten ganzen Monat: 15 vom 28.02.1991 bis zum 15.03.1991 (letzte Zeile).",
      "Summe der Zinsen = Zinsertrag: 62,59 DM",
      "Auszahlungsbetrag = 10.000,00 + 62,59 = 10.062,59 DM"}},
    {"YearsFrom29FebruaryGerman", {{"kapital", "10.000,00"}, {"zinssatz", "5"}, {"von", "29.02.2024"}, {"bis", "15.03.2026"}, {"verzinsung", "J"}, {"zinsmethode", "30/360"}},
     3, {"29.02.2024 28.02.2025 360 10.000,00 500,00 10.500,00 Jahr = 360 Tage", "28.02.2025 28.02.2026 360 10.500,00 525,00 11.025,00 Jahr = 360 Tage", "28.02.2026 15.03.2026 15 11.025,00 22,97 11.047,97"},
     {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 735 (2 Jahre, 0 Monate, 15 Tage)",
      "Erste Zeile: 10.000,00 × 5,00 % × 360/360 = 500,0000 EUR gerundet: 500,00 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Jahr = 360 Tage: bei 30/360 hat ein ganzes Jahr immer 360 Zinstage, auch wo seine Daten anders zählen: 29.02.2024 bis 28.02.2025 allein sind 358 Tage.",
      "Resttage nach dem letzten ganzen Jahr: 15 vom 28.02.2026 bis zum 15.03.2026 (letzte Zeile).",
      "Summe der Zinsen = Zinsertrag: 1.047,97 EUR",
      "Auszahlungsbetrag = 10.000,00 + 1.047,97 = 11.047,97 EUR"}},
    {"NoWholeYearAct365", {{"kapital", "1.000,00"}, {"zinssatz", "3"}, {"von", "01.01.2024"}, {"bis", "01.06.2024"}, {"verzinsung", "J"}, {"zinsmethode", "act/365"}},
     1, {"01.01.2024 01.06.2024 152 1.000,00 12,49 1.012,49"},
     {"act/365 (englische Zinsmethode): jeder Tag bringt 1/365 des Jahreszinses.",
      "Zinstage: 152 (0 Jahre, 5 Monate, 0 Tage)",
      "Erste Zeile: 1.000,00 × 3,00 % × 152/365 = 12,4931… EUR gerundet: 12,49 EUR",
      "auf den Cent gerundet (ab einem halben Cent aufgerundet);",
      "Kein ganzes Jahr: die Zeile sind die 152 Resttage.",
      "Summe der Zinsen = Zinsertrag: 12,49 EUR",
      "Auszahlungsbetrag = 1.000,00 + 12,49 = 1.012,49 EUR"}},
    {"EqualDates", {{"kapital", "10.000,00"}, {"zinssatz", "5"}, {"von", "15.06.1996"}, {"bis", "15.06.1996"}, {"verzinsung", "J"}, {"zinsmethode", "30/360"}},
     1, {"15.06.1996 15.06.1996 0 10.000,00 0,00 10.000,00"},
     {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 0 (0 Jahre, 0 Monate, 0 Tage)",
      "Erste Zeile: 10.000,00 × 5,00 % × 0/360 = 0,0000 DM gerundet: 0,00 DM",
      "auf den Pfennig gerundet (ab einem halben Pfennig aufgerundet);",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 0,00 DM",
      "Auszahlungsbetrag = 10.000,00 + 0,00 = 10.000,00 DM"}},
    {"HalfPfennigRoundsUp", {{"kapital", "0,50"}, {"zinssatz", "1"}, {"von", "01.01.2001"}, {"bis", "01.01.2002"}, {"verzinsung", "K"}, {"zinsmethode", "30/360"}},
     1, {"01.01.2001 01.01.2002 360 0,50 0,01 0,51"},
     {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 360 (1 Jahr, 0 Monate, 0 Tage)",
      "Erste Zeile: 0,50 × 1,00 % × 360/360 = 0,0050 DM gerundet: 0,01 DM",
      "auf den Pfennig gerundet (ab einem halben Pfennig aufgerundet);",
      "Summe der Zinsen = Zinsertrag: 0,01 DM",
      "Auszahlungsbetrag = 0,50 + 0,01 = 0,51 DM"}},
    {"LargestCapital", {{"kapital", "9.999.999.999,99"}, {"zinssatz", "99,99"}, {"von", "01.01.1996"}, {"bis", "01.01.2015"}, {"verzinsung", "J"}, {"zinsmethode", "30/360"}},
     19, {"01.01.1996 01.01.1997 360 9.999.999.999,99 9.998.999.999,99 19.998.999.999,98", "01.01.1997 01.01.1998 360 19.998.999.999,98 19.997.000.099,98 39.996.000.099,96", "...", "01.01.2013 01.01.2014 360 1.309.606.333.532.097,73 1.309.475.372.898.744,52 2.619.081.706.430.842,25", "01.01.2014 01.01.2015 360 2.619.081.706.430.842,25 2.618.819.798.260.199,17 5.237.901.504.691.041,42"},
     {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
      "Zinstage: 6.840 (19 Jahre, 0 Monate, 0 Tage)",
      "Erste Zeile: 9.999.999.999,99 × 99,99 % × 360/360 = 9.998.999.999,9900… DM gerundet: 9.998.999.999,99 DM",
      "auf den Pfennig gerundet (ab einem halben Pfennig aufgerundet);",
      "Es bleiben keine Resttage.",
      "Summe der Zinsen = Zinsertrag: 5.237.891.504.691.041,43 DM",
      "Auszahlungsbetrag = 9.999.999.999,99 + 5.237.891.504.691.041,43 = 5.237.901.504.691.041,42 DM"}},
};

// An empty fixture that passes one festgeld_case to the test for each instance.
class FestgeldRechenweg : public ::testing::TestWithParam<festgeld_case> {};
// Prints a case by its name; like the overload for table_case, it is found through the namespace
// of the parameter type.
void PrintTo(const festgeld_case& c, std::ostream* os) { *os << c.name; }

// Checks the key sentences, then recomputes the chain of credits from the printed rows, compares
// its end with the module's report and finally lays selected rows against the expected ones. The
// form of the text is checked on the lines as printed, the sentences on the flowing text, so a
// changed line break does not matter to the latter.
TEST_P(FestgeldRechenweg, ZinsstaffelAddsUpToTheReport) {
  const festgeld_case& c = GetParam();
  const prepared_report p = prepared(report_kind::festgeld, c.given);
  const rechenweg_text text = rechenweg(p);
  const std::vector<std::string> lines = lines_of(text);
  expect_plain_lines(lines);
  const std::string all = flowing(lines);
  for (const std::string& h : c.holds) EXPECT_NE(all.find(h), std::string::npos) << h << "\n" << all;

  const std::vector<std::vector<std::string>> rows = staffel_rows(text);
  // Must be fatal, because rows.front() is read just below and an empty vector has no front.
  ASSERT_EQ(rows.size(), c.credits) << all;
  const bool act_act = c.given.at("zinsmethode") == "act/act";
  // For act/act a row has one more column, the days that fall in a leap year, so the capital
  // before the credit moves from index 3 to 4. The interest and the capital after it follow at + 1
  // and + 2, so before_at alone places the three amounts.
  const std::size_t before_at = act_act ? 4 : 3;
  // Each row carries its capital into the next; the interest adds up to
  // the report's Zinsertrag, the last capital is its Auszahlungsbetrag.
  long long interest = 0, capital = pfennig(rows.front()[before_at]);
  for (const std::vector<std::string>& row : rows) {
    SCOPED_TRACE(joined(row));
    // The figures, then what says why the days are not what the dates count.
    ASSERT_GE(row.size(), before_at + 3);
    // Whatever stands after the third amount is a note. For "31.01.2023 28.02.2023 30 10.000,00
    // 33,33 10.033,33 Monat = 30 Tage" it starts at index 3 + 3 = 6. The size check before it
    // keeps the start iterator from passing the end.
    const std::string note = joined({row.begin() + static_cast<long>(before_at) + 3, row.end()});
    // An unknown remainder fails here. This also catches a line that staffel_rows() attached to a
    // row by mistake, since its words would end up in the note.
    EXPECT_TRUE(note.empty() || note.starts_with("Monat = 30 Tage") || note.starts_with("Jahr = 360 Tage") ||
                note.starts_with("Rest: "))
        << note;
    // In the first row this holds by itself, as capital was set from that row. From the second row
    // on it shows that the amount carried over is the one the row above ended with.
    EXPECT_EQ(pfennig(row[before_at]), capital);
    // Here the interest is already rounded, so the addition must come out to the Pfennig:
    // 10.400,00 + 416,00 = 10.816,00.
    EXPECT_EQ(pfennig(row[before_at + 2]), capital + pfennig(row[before_at + 1]));
    // In the yearly act/360 case this adds 405,56 + 423,16 + 70,99 = 899,71, the Zinsertrag the
    // report must show.
    interest += pfennig(row[before_at + 1]);
    capital = pfennig(row[before_at + 2]);
  }
  // The report comes from the same prepared_report as the rows, so the two comparisons below tie
  // the Zinsstaffel to what the module itself prints.
  const std::string report = build(p).bytes;
  EXPECT_EQ(interest, report_amount(report, "Zinsertrag"));
  // After the loop capital holds the last row's closing amount, 10.899,71 in the yearly act/360
  // case.
  EXPECT_EQ(capital, report_amount(report, "Auszahlungsbetrag"));

  std::size_t k = 0;
  // Stops at "..." or at the end of the list. Unlike the table test it relies on at(), which
  // throws when the expected list has more rows than the table.
  for (; k < c.rows.size() && c.rows[k] != "..."; ++k) EXPECT_EQ(joined(rows.at(k)), c.rows[k]);
  // The decrement sits in the condition after the test of k, so with no "..." the loop ends before
  // tail is changed. With five entries and "..." at index 2, tail becomes 4 and then 3, and the
  // loop ends when it reaches 2.
  for (std::size_t tail = c.rows.size(); k < c.rows.size() && --tail > k;) {
    // c.rows.size() - tail counts from the end, starting at 1. For 26 rows and five expected
    // entries, tail 4 gives row 25, the last, and tail 3 gives row 24.
    EXPECT_EQ(joined(rows.at(rows.size() - (c.rows.size() - tail))), c.rows[tail]);
  }
}

// The case name is turned into the test's suffix, so one combination of method and credit can be
// run alone by filter.
INSTANTIATE_TEST_SUITE_P(Cases, FestgeldRechenweg, ::testing::ValuesIn(kFestgeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One savings goal with the sentences and equations its Rechenweg must contain. Unlike the table
// cases it lists no rows: the result is a chain of formulas, not a table.
struct goal_case {
  const char* name;
  report_kind report;
  inputs given;
  std::vector<std::string> holds;  // key lines, as flowing text
};

// The first case shows why the table check exists. 274 / 18,267334… = 14,9994…, rounded up to 15
// DM, yet the table rounds each year and ends at 273,99 DM, just below the goal, so one more DM is
// added and the report shows 16. The others cover using the capital up or keeping it, a return of
// 0 %, where s(n) is n itself, no saving phase at all, amounts above what the tables accept, and
// the way from a pension to the capital it needs.
const goal_case kGoalCases[] = {
    {"TableCheckAddsOneDM", report_kind::zielkapital, {{"endkapital", "274"}, {"laufzeit", "66"}, {"rendite", "4,50"}, {"sparjahr", "2000"}, {"kapitalverzehr", "N"}},
     {"Rendite p = 4,50 % im Jahr: i = p / 100 = 0,045, q = 1 + i = 1,045.",
      "f = 12 + 6,5 × i = 12 + 6,5 × 0,045 = 12,2925",
      "E × i / f = 274 × 0,045 / 12,2925 = 1,0030… DM",
      "abgerundet auf volle DM: 1 DM",
      "s(66) = (q^66 - 1) / i = (1,045^66 - 1) / 0,045 = 383,718533…",
      "q^66 = 1,045^66 = 18,267334…",
      "E / (f × s(n)) = 274 / (12,2925 × 383,718533…) = 0,0580… DM",
      "aufgerundet auf volle DM: 1 DM",
      "Probe mit der Tabelle von ratenplan: 1 DM im Monat über 66 Jahre zu 4,50 % enden bei 4.717,16 DM, mindestens dem Endkapital 274,00 DM.",
      "Im Bericht: 1,00 DM",
      "E / q^n = 274 / 18,267334… = 14,9994… DM",
      "aufgerundet auf volle DM: 15 DM",
      "Probe mit der Tabelle von einmalplan: 15 DM über 66 Jahre zu 4,50 % enden bei 273,99 DM, unter dem Endkapital 274,00 DM (die Tabelle rundet jedes Jahr).",
      "16 DM über 66 Jahre zu 4,50 % enden bei 292,26 DM, mindestens dem Endkapital 274,00 DM.",
      "Die Tabellenprobe hat 1 DM hinzugefügt: 15 + 1 = 16 DM.",
      "Im Bericht: 16,00 DM"}},
    {"WorkedCaseWithDrawdown", report_kind::zielkapital, {{"endkapital", "50.000"}, {"laufzeit", "15"}, {"rendite", "7,50"}, {"sparjahr", "2010"}, {"kapitalverzehr", "15"}},
     {"Rendite p = 7,50 % im Jahr: i = p / 100 = 0,075, q = 1 + i = 1,075.",
      "f = 12 + 6,5 × i = 12 + 6,5 × 0,075 = 12,4875",
      "q^15 = 1,075^15 = 2,958877…",
      "s(15) = (q^15 - 1) / i = (1,075^15 - 1) / 0,075 = 26,118364…",
      "E × q^m / (f × s(m)) = 50.000 × 2,958877… / (12,4875 × 26,118364…) = 453,6025… EUR",
      "abgerundet auf volle EUR: 453 EUR; nach 15 Jahren ist das Kapital aufgebraucht.",
      "s(15) = (q^15 - 1) / i = (1,075^15 - 1) / 0,075 = 26,118364…",
      "q^15 = 1,075^15 = 2,958877…",
      "E / (f × s(n)) = 50.000 / (12,4875 × 26,118364…) = 153,3022… EUR",
      "aufgerundet auf volle EUR: 154 EUR",
      "Probe mit der Tabelle von ratenplan: 154 EUR im Monat über 15 Jahre zu 7,50 % enden bei 50.227,59 EUR, mindestens dem Endkapital 50.000,00 EUR.",
      "Im Bericht: 154,00 EUR",
      "E / q^n = 50.000 / 2,958877… = 16.898,3009… EUR",
      "aufgerundet auf volle EUR: 16.899 EUR",
      "Probe mit der Tabelle von einmalplan: 16.899 EUR über 15 Jahre zu 7,50 % enden bei 50.002,07 EUR, mindestens dem Endkapital 50.000,00 EUR.",
      "Im Bericht: 16.899,00 EUR"}},
    {"NoSavingPhaseAtZeroReturn", report_kind::zielkapital, {{"endkapital", "50.000"}, {"laufzeit", "0"}, {"rendite", "0,00"}, {"sparjahr", "2000"}, {"kapitalverzehr", "N"}},
     {"Rendite p = 0,00 % im Jahr: i = p / 100 = 0, q = 1 + i = 1.",
      "f = 12 + 6,5 × i = 12 + 6,5 × 0 = 12",
      "Bei 0 % Rendite bringt das Kapital keine Zinsen: ohne Kapitalverzehr ist die Rente 0 DM.",
      "Ohne Sparphase (Laufzeit 0 Jahre) gibt es keine Sparrate: 0 DM.",
      "Endkapital selbst, 50.000 DM (keine Tabelle zu befragen).",
      "Im Bericht: 50.000,00 DM"}},
    {"ZeroReturnWithDrawdown", report_kind::zielkapital, {{"endkapital", "50.000"}, {"laufzeit", "10"}, {"rendite", "0,00"}, {"sparjahr", "2000"}, {"kapitalverzehr", "20"}},
     {"Rendite p = 0,00 % im Jahr: i = p / 100 = 0, q = 1 + i = 1.",
      "f = 12 + 6,5 × i = 12 + 6,5 × 0 = 12",
      "q^20 = 1^20 = 1",
      "s(20) = 20 (bei 0 % Rendite)",
      "E × q^m / (f × s(m)) = 50.000 × 1 / (12 × 20) = 208,3333… DM",
      "abgerundet auf volle DM: 208 DM; nach 20 Jahren ist das Kapital aufgebraucht.",
      "s(10) = 10 (bei 0 % Rendite)",
      "q^10 = 1^10 = 1",
      "E / (f × s(n)) = 50.000 / (12 × 10) = 416,6666… DM",
      "aufgerundet auf volle DM: 417 DM",
      "Probe mit der Tabelle von ratenplan: 417 DM im Monat über 10 Jahre zu 0,00 % enden bei 50.040,00 DM, mindestens dem Endkapital 50.000,00 DM.",
      "Im Bericht: 417,00 DM",
      "E / q^n = 50.000 / 1 = 50.000,0000 DM",
      "aufgerundet auf volle DM: 50.000 DM",
      "Probe mit der Tabelle von einmalplan: 50.000 DM über 10 Jahre zu 0,00 % enden bei 50.000,00 DM, mindestens dem Endkapital 50.000,00 DM.",
      "Im Bericht: 50.000,00 DM"}},
    {"RateBeyondTheTable", report_kind::zielkapital, {{"endkapital", "99.999.999"}, {"laufzeit", "1"}, {"rendite", "0,00"}, {"sparjahr", "2000"}, {"kapitalverzehr", "1"}},
     {"Rendite p = 0,00 % im Jahr: i = p / 100 = 0, q = 1 + i = 1.",
      "f = 12 + 6,5 × i = 12 + 6,5 × 0 = 12",
      "q^1 = 1^1 = 1",
      "s(1) = 1 (bei 0 % Rendite)",
      "E × q^m / (f × s(m)) = 99.999.999 × 1 / (12 × 1) = 8.333.333,2500 DM",
      "abgerundet auf volle DM: 8.333.333 DM; nach 1 Jahr ist das Kapital aufgebraucht.",
      "s(1) = 1 (bei 0 % Rendite)",
      "q^1 = 1^1 = 1",
      "E / (f × s(n)) = 99.999.999 / (12 × 1) = 8.333.333,2500 DM",
      "aufgerundet auf volle DM: 8.333.334 DM",
      "8.333.334 DM im Monat sind mehr, als die Tabelle von ratenplan aufnimmt (höchstens 9.999 DM): ohne Probe.",
      "Im Bericht: 8.333.334,00 DM",
      "E / q^n = 99.999.999 / 1 = 99.999.999,0000 DM",
      "aufgerundet auf volle DM: 99.999.999 DM",
      "99.999.999 DM sind mehr, als die Tabelle von einmalplan aufnimmt (höchstens 9.999.999 DM): ohne Probe.",
      "Im Bericht: 99.999.999,00 DM"}},
    {"PensionWithDrawdown", report_kind::zielrente, {{"rente", "2.000"}, {"laufzeit", "25"}, {"rendite", "6,50"}, {"sparjahr", "2001"}, {"kapitalverzehr", "20"}},
     {"Rendite p = 6,50 % im Jahr: i = p / 100 = 0,065, q = 1 + i = 1,065.",
      "f = 12 + 6,5 × i = 12 + 6,5 × 0,065 = 12,4225",
      "q^20 = 1,065^20 = 3,523645…",
      "s(20) = (q^20 - 1) / i = (1,065^20 - 1) / 0,065 = 38,825308…",
      "E = R × f × s(m) / q^m = 2.000 × 12,4225 × 38,825308… / 3,523645… = 273.754,8125… DM",
      "aufgerundet auf volle DM: E = 273.755 DM",
      "s(25) = (q^25 - 1) / i = (1,065^25 - 1) / 0,065 = 58,887678…",
      "q^25 = 1,065^25 = 4,827699…",
      "E / (f × s(n)) = 273.755 / (12,4225 × 58,887678…) = 374,2214… DM",
      "aufgerundet auf volle DM: 375 DM",
      "Probe mit der Tabelle von ratenplan: 375 DM im Monat über 25 Jahre zu 6,50 % enden bei 274.324,57 DM, mindestens dem Endkapital 273.755,00 DM.",
      "Im Bericht: 375,00 DM",
      "E / q^n = 273.755 / 4,827699… = 56.705,0667… DM",
      "aufgerundet auf volle DM: 56.706 DM",
      "Probe mit der Tabelle von einmalplan: 56.706 DM über 25 Jahre zu 6,50 % enden bei 273.759,50 DM, mindestens dem Endkapital 273.755,00 DM.",
      "Im Bericht: 56.706,00 DM"}},
    {"PensionWithoutDrawdown", report_kind::zielrente, {{"rente", "2.000"}, {"laufzeit", "25"}, {"rendite", "6,50"}, {"sparjahr", "2001"}, {"kapitalverzehr", "N"}},
     {"Rendite p = 6,50 % im Jahr: i = p / 100 = 0,065, q = 1 + i = 1,065.",
      "f = 12 + 6,5 × i = 12 + 6,5 × 0,065 = 12,4225",
      "E = R × f / i = 2.000 × 12,4225 / 0,065 = 382.230,7692… DM",
      "aufgerundet auf volle DM: E = 382.231 DM",
      "s(25) = (q^25 - 1) / i = (1,065^25 - 1) / 0,065 = 58,887678…",
      "q^25 = 1,065^25 = 4,827699…",
      "E / (f × s(n)) = 382.231 / (12,4225 × 58,887678…) = 522,5074… DM",
      "aufgerundet auf volle DM: 523 DM",
      "Probe mit der Tabelle von ratenplan: 523 DM im Monat über 25 Jahre zu 6,50 % enden bei 382.591,31 DM, mindestens dem Endkapital 382.231,00 DM.",
      "Im Bericht: 523,00 DM",
      "E / q^n = 382.231 / 4,827699… = 79.174,5697… DM",
      "aufgerundet auf volle DM: 79.175 DM",
      "Probe mit der Tabelle von einmalplan: 79.175 DM über 25 Jahre zu 6,50 % enden bei 382.233,07 DM, mindestens dem Endkapital 382.231,00 DM.",
      "Im Bericht: 79.175,00 DM"}},
};

// An empty fixture that hands one goal_case to the test for each instance.
class SavingsGoalRechenweg : public ::testing::TestWithParam<goal_case> {};
// Prints a case by its name in place of the library's generic form.
void PrintTo(const goal_case& c, std::ostream* os) { *os << c.name; }

// Looks for each formula as a phrase in the flowing text, where an equation broken over two lines
// still matches. After that the closing figures are compared with the prepared report itself, so
// they are tested even where a case does not list them.
TEST_P(SavingsGoalRechenweg, FormulasWithTheirValues) {
  const goal_case& c = GetParam();
  const prepared_report p = prepared(c.report, c.given);
  const std::vector<std::string> lines = lines_of(rechenweg(p));
  expect_plain_lines(lines);
  const std::string all = flowing(lines);
  for (const std::string& h : c.holds) EXPECT_NE(all.find(h), std::string::npos) << h << "\n" << all;
  // The figures it ends with are the report's: rate, deposit, pension.
  const auto amount = [&](std::size_t index) {
    // The parameters hold whole DM or EUR as text. Multiplying by 100 gives Pfennig or Cent, so
    // "154" becomes 15400 and then "154,00". Both at() and stoll() throw if the entry is missing
    // or not a number.
    return german_amount(std::stoll(p.parameters.at(index)) * 100);
  };
  // The expected unit is taken from the prepared report, since some cases are in DM and others in
  // EUR. The leading space is part of the text searched for.
  const std::string unit = p.unit == currency::eur ? " EUR" : " DM";
  // The positions 8, 9, 3 and 7 in these lines rest on the order of the savings goal parameters.
  // If an entry is inserted or moved there, these numbers have to follow.
  EXPECT_NE(all.find("Im Bericht: " + amount(8) + unit), std::string::npos) << all;
  EXPECT_NE(all.find("Im Bericht: " + amount(9) + unit), std::string::npos) << all;
  // Pension and capital are searched as one phrase, so the two figures must stand together in the
  // right order and not just somewhere in the text.
  EXPECT_NE(all.find("Im Bericht: " + amount(3) + unit + " Rente, Endkapital " + amount(7) + unit),
            std::string::npos)
      << all;
}

// Gives each goal its own test, named after the case.
INSTANTIATE_TEST_SUITE_P(Cases, SavingsGoalRechenweg, ::testing::ValuesIn(kGoalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RechenwegTest, WantedByTheRechenwegInput) {
  // A small valid ratenplan, so that the rechenweg option is the one thing that differs between
  // the runs below.
  const inputs base = {{"einzahlung", "100"}, {"start", "01/1996"}, {"laufzeit", "2"}, {"zins", "5 6 7"}};
  struct flag_case {
    const char* value;
    bool wanted;
  };
  // The first element is written with its type because bare braces give the compiler nothing to
  // deduce the list's element type from. The values show that the short and the long form are
  // accepted, in upper and lower case.
  for (const flag_case& c : {flag_case{"", false}, {"nein", false}, {"N", false}, {"ja", true},
                             {"J", true}, {"Ja", true}}) {
    // A fresh copy for each value leaves base unchanged for the next pass and for the failing
    // input further down.
    inputs given = base;
    given["rechenweg"] = c.value;
    EXPECT_EQ(prepared(report_kind::ratenplan, given).rechenweg, c.wanted) << c.value;
  }
  // An answer that is neither yes nor no has to be refused as an error and not taken as no.
  inputs bad = base;
  bad["rechenweg"] = "vielleicht";
  // Calls prepare() directly, because prepared() would record the expected error as a failure of
  // the test.
  const preparation p = prepare(report_kind::ratenplan, bad);
  // Fatal, since errors[0] is read next. Asking for exactly one error also shows that the rest of
  // the inputs caused no complaint.
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_EQ(p.errors[0].option, "rechenweg");
  // The message quotes the value as given and exists in two languages. Both are compared in full,
  // so a change to one wording needs a change here as well.
  EXPECT_EQ(p.errors[0].message.english(), "\"vielleicht\" is neither ja nor nein; give ja or nein");
  EXPECT_EQ(p.errors[0].message.german(), "\"vielleicht\" ist weder ja noch nein; geben Sie ja oder nein an");
}

// sparplan: each credit with its stretches (balance, days, exact interest),
// their sum and its rounding, each Dynamik step, each row's inflation
// factor, and the last two tries of a solve; the figures worked by hand
// (the tries' end capitals from launcher/savings_plan_test_expected.py).
TEST(SparplanRechenwegTest, CreditsDynamikInflationAndTheLastTries) {
  // Local to this test: a name for the trace, the inputs of the plan and the phrases its Rechenweg
  // must contain.
  struct plan_case {
    const char* name;
    inputs given;
    std::vector<std::string> holds;  // key lines, as flowing text
  };
  // In the first plan 100,00 stands for 90 days at 4 % and earns 100 × 0,04 × 90 / 360 = 1,00.
  // With the next payment the balance is 201,00, which earns 2,01 in the following quarter, and
  // 301,00 then earns 3,01; the sum of 5,02 leads to 306,02 and, with the last payment, 406,02.
  // With inflation of 2 %, 1.219,50 / 1,02 gives 1.195,59. The solved plans show the last try that
  // falls short, 162,00, beside the first that reaches the goal, 162,01.
  const plan_case cases[] = {
      {"QuarterlyInArrears",
       {{"sparrate", "100"}, {"rhythmus", "vierteljaehrlich"}, {"zahlung", "nachschuessig"},
        {"beginn", "01.07.2026"}, {"jahre", "1"}, {"zins", "4"}},
       {"Zinsen eines Abschnitts = Kontostand × 4,000 % × Zinstage / 360,",
        "Gutschrift zum 31.12.2026:",
        "01.10.2026 01.01.2027 90 100,00 1,000000",
        "Summe 1,000000 EUR, gerundet 1,00 EUR; Kontostand danach 101,00 EUR, mit der Zahlung von "
        "100,00 EUR am selben Tag 201,00 EUR.",
        "Gutschrift zum 30.06.2027:",
        "01.01.2027 01.04.2027 90 201,00 2,010000 01.04.2027 01.07.2027 90 301,00 3,010000",
        "Summe 5,020000 EUR, gerundet 5,02 EUR; Kontostand danach 306,02 EUR, mit der Zahlung von "
        "100,00 EUR am selben Tag 406,02 EUR.",
        "Endkapital = Einzahlungen 400,00 + Zinsen 6,02 = 406,02 EUR",
        "auf zwei Stellen gerundet: 4,07 %."}},
      {"DynamikAndInflation",
       {{"sparrate", "100"}, {"beginn", "01.01.2026"}, {"jahre", "2"}, {"zins", "3"},
        {"dynamik-prozent", "10"}, {"inflation", "2"}},
       {"Dynamik: die Sparrate steigt für die Perioden ab jedem Jahrestag um 10,00 %, jede Stufe auf "
        "den Cent gerundet:",
        "01.01.2027 100,00 × (1 + 10,00 %) = 110,0000 EUR 110,00 EUR",
        "Summe 19,500000 EUR, gerundet 19,50 EUR; Kontostand danach 1.219,50 EUR, mit der Zahlung von "
        "110,00 EUR am selben Tag 1.329,50 EUR.",
        "Summe 58,035000 EUR, gerundet 58,04 EUR; Kontostand danach 2.597,54 EUR.",
        "31.12.2026 1 0 1,02000000 1.219,50 1.195,59",
        "31.12.2027 2 0 1,04040000 2.597,54 2.496,67"}},
      {"SolvedRate",
       {{"anfangskapital", "5.000"}, {"dynamik-prozent", "2"}, {"beginn", "01.01.2026"}, {"jahre", "25"},
        {"zins", "3"}, {"endkapital", "100.000"}, {"gesucht", "sparrate"}},
       {"Gesucht war die Sparrate, deren Tabelle 100.000,00 EUR erreicht, durch Halbieren des Bereichs "
        "von 0 bis 99.999.999,99 EUR",
        "162,00 EUR ergibt ein Endkapital von 99.999,03 EUR: reicht nicht",
        "162,01 EUR ergibt ein Endkapital von 100.008,00 EUR: erreicht das Ziel",
        "Gedruckt wird die Zahl, die das Ziel erreicht: 162,01 EUR."}},
      {"SolvedDuration",
       {{"sparrate", "100"}, {"beginn", "01.01.2026"}, {"zins", "0"}, {"endkapital", "1.000"},
        {"gesucht", "laufzeit"}},
       {"jede Zahl von Perioden der Reihe nach, von einer an; 10 Versuche.",
        "Die letzten beiden Versuche: 9 Monate ergibt ein Endkapital von 900,00 EUR: reicht nicht "
        "10 Monate ergibt ein Endkapital von 1.000,00 EUR: erreicht das Ziel",
        "der Plan endet mit dem 01.11.2026 (10 Monate)."}},
  };
  for (const plan_case& c : cases) {
    // The cases share one test body, so the trace is what names the plan in a failure message.
    SCOPED_TRACE(c.name);
    const prepared_report p = prepared(report_kind::sparplan, c.given);
    // The Rechenweg is asked for directly, so these cases do not have to set the rechenweg input.
    const std::vector<std::string> lines = lines_of(rechenweg(p));
    // Checked on the lines before they are joined, because flowing() drops the line breaks and
    // spacing this check is about.
    expect_plain_lines(lines);
    const std::string all = flowing(lines);
    // The rows of stretches are searched in the flowing text too, where two neighbouring rows read
    // as one phrase. That is how the second credit of the first plan checks both of its stretches
    // and their order at once.
    for (const std::string& h : c.holds) EXPECT_NE(all.find(h), std::string::npos) << h << "\n" << all;
  }
}

}  // namespace
}  // namespace quantomat::launcher
