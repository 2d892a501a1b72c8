// The Rechenweg: the running totals of the table reports against an
// independent computation (launcher/expected_rechenweg.py prints them), the
// totals adding up to each printed capital, and the form of the text.
#include "launcher/rechenweg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "launcher/launcher.h"

namespace quantomat::launcher {
namespace {

prepared_report prepared(report_kind report, const inputs& given) {
  preparation p = prepare(report, given);
  EXPECT_TRUE(p.errors.empty()) << p.errors.front().option << ": " << p.errors.front().message;
  return p.report.value_or(prepared_report{});
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// A German amount ("1.234,56") in Pfennig; -1 for anything else.
long long pfennig(const std::string& text) {
  long long value = 0;
  int digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      ++digits;
    } else if (c != '.' && c != ',') {
      return -1;
    }
  }
  return digits >= 3 && text[text.size() - 3] == ',' ? value : -1;
}

// The year rows of a rate's block, each as its six words: the rate line and
// the two heading lines come first; lines after the rows say why they end.
std::vector<std::vector<std::string>> rows_of(const rechenweg_block& block) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t k = 3; k < block.lines.size(); ++k) {
    std::vector<std::string> w = words(block.lines[k]);
    if (w.size() != 6 || w[0].find('/') == std::string::npos) break;
    rows.push_back(std::move(w));
  }
  return rows;
}

struct table_case {
  const char* name;
  report_kind report;
  inputs given;
  std::size_t rows[3];  // the rows of each rate (fewer than the years after an overflow)
  // Per rate the first rows and, after "...", the last ones:
  // "M/JJJJ paid interest paid_so_far interest_so_far capital".
  std::vector<std::string> expected[3];
  const char* overflow_from[3];  // the row whose capital overflows, or nullptr
};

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

class TableRechenweg : public ::testing::TestWithParam<table_case> {};
void PrintTo(const table_case& c, std::ostream* os) { *os << c.name; }

TEST_P(TableRechenweg, RunningTotalsAddUpToEachPrintedCapital) {
  const table_case& c = GetParam();
  const rechenweg_text text = rechenweg(prepared(c.report, c.given));
  ASSERT_EQ(text.blocks.size(), 4u);  // the explanation, then one block per rate
  for (int rate = 0; rate < 3; ++rate) {
    SCOPED_TRACE("rate " + std::to_string(rate + 1));
    const rechenweg_block& block = text.blocks[static_cast<std::size_t>(rate) + 1];
    const std::vector<std::vector<std::string>> rows = rows_of(block);
    ASSERT_EQ(rows.size(), c.rows[rate]);
    // Every row: the year's payments and interest carried into the totals,
    // and the totals adding up to the capital.
    long long paid = 0, earned = 0, before = 0;
    for (const std::vector<std::string>& row : rows) {
      SCOPED_TRACE(joined(row));
      const long long year_paid = pfennig(row[1]), year_interest = pfennig(row[2]);
      ASSERT_GE(year_paid, 0);
      ASSERT_GE(year_interest, 0);
      paid += year_paid;
      earned += year_interest;
      EXPECT_EQ(pfennig(row[3]), paid);
      EXPECT_EQ(pfennig(row[4]), earned);
      EXPECT_EQ(pfennig(row[5]), paid + earned);
      EXPECT_EQ(pfennig(row[5]), before + year_paid + year_interest);
      before = pfennig(row[5]);
    }
    // The rows as the independent computation has them.
    const std::vector<std::string>& expected = c.expected[rate];
    std::size_t k = 0;
    for (; k < expected.size() && expected[k] != "..."; ++k) {
      ASSERT_LT(k, rows.size());
      EXPECT_EQ(joined(rows[k]), expected[k]);
    }
    for (std::size_t tail = expected.size() - 1; k < expected.size() && tail > k; --tail) {
      const std::size_t from_end = expected.size() - 1 - tail;
      EXPECT_EQ(joined(rows[rows.size() - 1 - from_end]), expected[tail]);
    }
    const std::string last_line = block.lines.back();
    if (c.overflow_from[rate] != nullptr) {
      std::string all;
      for (const std::string& l : block.lines) all += l + "\n";
      EXPECT_NE(all.find(std::string("Ab ") + c.overflow_from[rate] + " ist das Kapital zu groß"),
                std::string::npos)
          << all;
    } else {
      EXPECT_EQ(words(block.lines.back()).size(), 6u) << last_line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TableRechenweg, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The capitals are the report's own: each row's capital stands in the
// report the module prints, in the row of that month and year.
TEST(RechenwegTest, CapitalsAreThoseOfTheReport) {
  for (report_kind report : {report_kind::ratenplan, report_kind::einmalplan}) {
    const prepared_report p =
        prepared(report, {{"einzahlung", "250"}, {"start", "07/1999"}, {"laufzeit", "12"},
                          {"agio", "1,5"}, {"zins", "3,25 6 9,99"}});
    const std::string bytes = build(p).bytes;
    const rechenweg_text text = rechenweg(p);
    for (std::size_t rate = 0; rate < 3; ++rate) {
      const auto rows = rows_of(text.blocks.at(rate + 1));
      ASSERT_EQ(rows.size(), 12u);
      for (const auto& row : rows) {
        // The report's row: month/year at column 9, capitals ending at 34, 53, 72.
        const std::string when = std::string(row[0].size() == 6 ? " " : "") + row[0];
        const std::size_t at = bytes.find("\r\n        " + when);
        ASSERT_NE(at, std::string::npos) << when;
        const std::string report_row = bytes.substr(at + 2, 72);
        EXPECT_EQ(words(report_row).at(rate + 1), row[5]) << report_row;
      }
    }
  }
}

// Plain text of at most 80 columns; the savings goals and festgeld show
// their report's figures.
TEST(RechenwegTest, EveryReportHasOne) {
  const struct {
    report_kind report;
    inputs given;
    std::vector<std::string> holds;
  } cases[] = {
      {report_kind::ratenplan,
       {{"einzahlung", "9.999"}, {"start", "12/9900"}, {"laufzeit", "83"}, {"agio", "99,99"},
        {"zins", "99,99 99,99 99,99"}},
       {"So wurde gerechnet: Zinsberechnung für regelmäßige Zahlungen", "9.999,00 DM ab 12/9900;",
        "99,99 % Zuschlag/Agio", "Zinssatz 99,99 %"}},
      {report_kind::ratenplan,
       {{"einzahlung", "100"}, {"start", "01/1996"}, {"laufzeit", "0"}, {"zins", "5 6 7"}},
       {"Zinssatz 7,00 %\nDie Laufzeit ist 0 Jahre: der Bericht hat keine Zeile"}},
      {report_kind::einmalplan,
       {{"einzahlung", "9.999.999"}, {"start", "01/1900"}, {"laufzeit", "99"}, {"zins", "0 5 9"}},
       {"So wurde gerechnet: Zinsberechnung für eine Einmalanlage", "9.999.999,00 DM im Monat 1/1900;"}},
      {report_kind::zielkapital,
       {{"endkapital", "50.000"}, {"laufzeit", "15"}, {"rendite", "7,5"}, {"sparjahr", "2010"},
        {"kapitalverzehr", "15"}},
       {"Ein bestimmtes Endkapital erreichen", "Endkapital: 50.000,00 DM",
        "Monatliche Rente: 453,00 DM, 15 Jahre Kapitalverzehr", "Monatliche Sparrate: 154,00 DM",
        "Einmalige Einlage: 16.899,00 DM"}},
      {report_kind::zielrente,
       {{"rente", "2.000"}, {"laufzeit", "25"}, {"rendite", "6,5"}, {"sparjahr", "2001"},
        {"kapitalverzehr", "N"}},
       {"Eine bestimmte Monatsrente erreichen", "Endkapital: 382.231,00 DM", "ohne Kapitalverzehr"}},
      {report_kind::festgeld,
       {{"kapital", "10.000,00"}, {"zinssatz", "5,5"}, {"von", "05.01.1996"}, {"bis", "31.12.1997"},
        {"verzinsung", "J"}},
       {"Zinsen nach Tagen", "Kapital: 10.000,00 DM, Zinssatz 5,50 %",
        "vom 05.01.1996 bis zum 31.12.1997: 715 Zinstage", "Zinsertrag: 1.122,19 DM",
        "Auszahlungsbetrag: 11.122,19 DM"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = lines_of(rechenweg(prepared(c.report, c.given)));
    std::string all;
    for (const std::string& l : lines) {
      int columns = 0;
      for (char ch : l) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      EXPECT_LE(columns, 80) << l;
      EXPECT_EQ(l.find_first_of("\x1b\r\f\t"), std::string::npos) << l;
      all += l + "\n";
    }
    for (const std::string& h : c.holds) EXPECT_NE(all.find(h), std::string::npos) << h << "\n" << all;
  }
}

TEST(RechenwegTest, WantedByTheRechenwegInput) {
  const inputs base = {{"einzahlung", "100"}, {"start", "01/1996"}, {"laufzeit", "2"}, {"zins", "5 6 7"}};
  struct flag_case {
    const char* value;
    bool wanted;
  };
  for (const flag_case& c : {flag_case{"", false}, {"nein", false}, {"N", false}, {"ja", true},
                             {"J", true}, {"Ja", true}}) {
    inputs given = base;
    given["rechenweg"] = c.value;
    EXPECT_EQ(prepared(report_kind::ratenplan, given).rechenweg, c.wanted) << c.value;
  }
  inputs bad = base;
  bad["rechenweg"] = "vielleicht";
  const preparation p = prepare(report_kind::ratenplan, bad);
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_EQ(p.errors[0].option, "rechenweg");
  EXPECT_EQ(p.errors[0].message, "\"vielleicht\" is neither ja nor nein; give ja or nein");
}

}  // namespace
}  // namespace quantomat::launcher
