// The table of each report for a spreadsheet, against the tables that
// expected_sheets.py works out from each report's own rule.
#include "launcher/sheets.h"

#include <gtest/gtest.h>

#include "tests/report_bytes.h"

namespace quantomat::launcher {
namespace {

// One report to prepare and the exact CSV text its table must give, line ends included.
struct sheet_case {
  const char* what;
  report_kind report;
  inputs given;
  std::string expected;  // without the byte order mark
};

// Each case runs the whole way from typed inputs through prepare, table_of and csv, so a changed
// figure, column order or number format shows up as a difference in the text.
TEST(SheetsTest, EachReportsTableHoldsItsOwnFigures) {
  // Some figures can be checked by hand. In the einmalplan, 10.000 less 5 % leaves 9500, and 9500
  // × 1,05 is the 9975,00 of the first row. In the festgeld J case the rest runs 355 days: 10550 ×
  // 5,5 % × 355/360 is 572,19. In the first sparplan, 1219,50 / 1,02 gives the Kaufkraft 1195,59.
  const sheet_case cases[] = {
      {"ratenplan: the year as printed, a column per rate",
       report_kind::ratenplan,
       {{"einzahlung", "100"}, {"start", "03/1996"}, {"laufzeit", "3"}, {"agio", "5"},
        {"zins", "5 6,5 8"}},
       "Jahr;Kapital zu 5,00 %;Kapital zu 6,50 %;Kapital zu 8,00 %\r\n"
       "1997;1170,88;1180,14;1189,40\r\n"
       "1998;2400,30;2436,99;2473,95\r\n"
       "1999;3691,19;3775,53;3861,27\r\n"},
      {"ratenplan: a capital printed as the overflow mark is an empty field",
       report_kind::ratenplan,
       {{"einzahlung", "9.999"}, {"start", "01/1996"}, {"laufzeit", "12"}, {"zins", "1 50 99"}},
       "Jahr;Kapital zu 1,00 %;Kapital zu 50,00 %;Kapital zu 99,00 %\r\n"
       "1997;120637,94;152484,75;184331,57\r\n"
       "1998;242482,25;381211,88;551151,39\r\n"
       "1999;365545,01;724302,57;1281122,83\r\n"
       "2000;489838,40;1238938,61;2733766,00\r\n"
       "2001;615374,72;2010892,67;5624525,91\r\n"
       "2002;742166,40;3168823,76;11377138,13\r\n"
       "2003;870226,00;4905720,39;22824836,44\r\n"
       "2004;999566,20;7511065,34;45605756,08\r\n"
       "2005;1130199,80;11419082,76;90939786,16\r\n"
       "2006;1262139,73;17281108,89;\r\n"
       "2007;1395399,06;26074148,09;\r\n"
       "2008;1529990,99;39263706,89;\r\n"},
      {"einmalplan",
       report_kind::einmalplan,
       {{"einzahlung", "10.000"}, {"start", "01/1995"}, {"laufzeit", "7"}, {"agio", "5"},
        {"zins", "5 6 7,5"}},
       "Jahr;Kapital zu 5,00 %;Kapital zu 6,00 %;Kapital zu 7,50 %\r\n"
       "1996;9975,00;10070,00;10212,50\r\n"
       "1997;10473,75;10674,20;10978,44\r\n"
       "1998;10997,44;11314,65;11801,82\r\n"
       "1999;11547,31;11993,53;12686,96\r\n"
       "2000;12124,67;12713,14;13638,48\r\n"
       "2001;12730,91;13475,93;14661,36\r\n"
       "2002;13367,45;14284,49;15760,97\r\n"},
      {"festgeld J under 30/360: the whole year, then the rest",
       report_kind::festgeld,
       {{"kapital", "10.000,00"}, {"zinssatz", "5,5"}, {"von", "05.01.1996"},
        {"bis", "31.12.1997"}, {"verzinsung", "J"}},
       "Von;Bis;Zinstage;Kapital vorher;Zinsen;Kapital nachher\r\n"
       "05.01.1996;05.01.1997;360;10000,00;550,00;10550,00\r\n"
       "05.01.1997;31.12.1997;355;10550,00;572,19;11122,19\r\n"},
      {"festgeld M under act/360: monthly dates from the 31st",
       report_kind::festgeld,
       {{"kapital", "10.000,00"}, {"zinssatz", "3"}, {"von", "31.01.2026"},
        {"bis", "15.04.2026"}, {"verzinsung", "M"}, {"zinsmethode", "act/360"},
        {"waehrung", "EUR"}},
       "Von;Bis;Zinstage;Kapital vorher;Zinsen;Kapital nachher\r\n"
       "31.01.2026;28.02.2026;28;10000,00;23,33;10023,33\r\n"
       "28.02.2026;31.03.2026;31;10023,33;25,89;10049,22\r\n"
       "31.03.2026;15.04.2026;15;10049,22;12,56;10061,78\r\n"},
      {"festgeld T: the days compounded, one row",
       report_kind::festgeld,
       {{"kapital", "250.000,00"}, {"zinssatz", "4,75"}, {"von", "01.03.2026"},
        {"bis", "01.06.2026"}, {"verzinsung", "T"}, {"zinsmethode", "act/360"},
        {"waehrung", "EUR"}},
       "Von;Bis;Zinstage;Kapital vorher;Zinsen;Kapital nachher\r\n"
       "01.03.2026;01.06.2026;92;250000,00;3053,01;253053,01\r\n"},
      {"zielkapital with drawdown",
       report_kind::zielkapital,
       {{"endkapital", "50.000"}, {"laufzeit", "15"}, {"rendite", "7,5"}, {"sparjahr", "2010"},
        {"kapitalverzehr", "15"}},
       "Endkapital;Laufzeit;Rendite;Kapitalverzehr;Monatsrente;Sparrate;Einlage;Sparjahr;"
       "Ergebnisjahr\r\n"
       "50000,00;15;7,50;15;453,00;154,00;16899,00;2010;2025\r\n"},
      {"zielrente without drawdown",
       report_kind::zielrente,
       {{"rente", "2.000"}, {"laufzeit", "25"}, {"rendite", "6,5"}, {"sparjahr", "2001"},
        {"kapitalverzehr", "N"}},
       "Endkapital;Laufzeit;Rendite;Kapitalverzehr;Monatsrente;Sparrate;Einlage;Sparjahr;"
       "Ergebnisjahr\r\n"
       "382231,00;25;6,50;ohne;2000,00;523,00;79175,00;2001;2026\r\n"},
      // The figures of launcher/savings_plan_test_expected.py.
      {"sparplan with inflation: the Kaufkraft last",
       report_kind::sparplan,
       {{"sparrate", "100"}, {"beginn", "01.01.2026"}, {"jahre", "2"}, {"zins", "3"}, {"inflation", "2"}},
       "Datum;Einzahlungen;Zinsen;Kapital;Kaufkraft\r\n"
       "31.12.2026;1200,00;19,50;1219,50;1195,59\r\n"
       "31.12.2027;1200,00;56,09;2475,59;2379,46\r\n"},
      {"sparplan on anniversaries, without inflation: no Kaufkraft",
       report_kind::sparplan,
       {{"sparrate", "150"}, {"rhythmus", "vierteljaehrlich"}, {"zahlung", "nachschuessig"},
        {"gutschrift", "jahrestag"}, {"zinsmethode", "act/act"}, {"beginn", "31.01.2024"}, {"jahre", "2"},
        {"zins", "2,875"}},
       "Datum;Einzahlungen;Zinsen;Kapital\r\n"
       "31.01.2025;600,00;6,51;606,51\r\n"
       "31.01.2026;600,00;23,96;1230,47\r\n"},
  };
  for (const sheet_case& c : cases) {
    // Names the case in the output of each check that fails below it.
    SCOPED_TRACE(c.what);
    const preparation p = prepare(c.report, c.given);
    // ASSERT leaves the test here, because the lines below dereference the report. The message is
    // evaluated only on failure, so errors.front() is not reached for a report that was prepared.
    ASSERT_TRUE(p.report) << p.errors.front().message.german();
    const std::string bytes = spreadsheet::csv(sheets::table_of(*p.report));
    // The mark is a literal of its own, added at run time. Written in one literal with the text,
    // the escape \xBF would also swallow the hex digits that follow it, such as the "Da" of
    // "Datum".
    EXPECT_EQ(bytes, "\xEF\xBB\xBF" + c.expected) << testing::visible(bytes);
    // Holds the promise that columns_of alone names the columns of the full table, which a caller
    // relies on when it compares headers before building any table.
    EXPECT_EQ(sheets::columns_of(*p.report), sheets::table_of(*p.report).columns);
  }
}

// The table is the same whichever output the report goes to.
TEST(SheetsTest, PrinterReportGivesTheSameTable) {
  // A start in the middle of a year, over two years, with all other options left at their
  // defaults.
  const inputs given = {{"einzahlung", "250"}, {"start", "07/2001"}, {"laufzeit", "2"},
                        {"zins", "3 4 5"}};
  inputs printed = given;
  // The one difference between the two sets of inputs, so a difference between the tables can only
  // come from the output.
  printed["ausgabe"] = "pcl";
  const preparation to_file = prepare(report_kind::ratenplan, given);
  const preparation to_printer = prepare(report_kind::ratenplan, printed);
  // Both reports are dereferenced below, so the test ends here if either is absent.
  ASSERT_TRUE(to_file.report && to_printer.report);
  const std::string file_table = spreadsheet::csv(sheets::table_of(*to_file.report));
  EXPECT_EQ(spreadsheet::csv(sheets::table_of(*to_printer.report)), file_table);
  // Equality alone would also hold for two tables without rows. The line end before 2003 makes
  // sure that it opens a row and is not part of an amount.
  EXPECT_NE(file_table.find("\r\n2003;"), std::string::npos) << testing::visible(file_table);
}

}  // namespace
}  // namespace quantomat::launcher
