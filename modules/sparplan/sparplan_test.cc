/*
 * Checks the text of the savings plan report against lines typed out column by column. Each test
 * fills a plan with finished figures, passes it through the report helper, which runs the module
 * into a memory target, and compares what comes back. Layout and wording are tested here, while
 * the arithmetic of a plan is not. The worked plan is shared: one test compares its complete
 * report in four modes, another changes a few of its fields per case and looks at one line.
 */
#include "modules/sparplan/sparplan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/module_reports.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;
using sparplan::datum;

// The chrono operators accept any numbers without checking them, so a date such as 30 February
// would be built and merely report ok() as false. Callers pass real calendar days.
datum on(int y, unsigned m, unsigned d) {
  return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// The mode must be a byte that mode_of_byte recognises, because its result is dereferenced
// directly; the tests pass '1' to '4'.
std::string report(const sparplan::plan& p, char mode, currency unit) {
  memory_target target;
  const report_outcome outcome =
      sparplan::run_report(p, *mode_of_byte(mode), target, unit);
  // An EXPECT lets the helper go on after a failure and return the text, so the caller's
  // comparison still shows what was written. An ASSERT could not be used in a function that
  // returns a value.
  EXPECT_EQ(outcome.what, report_outcome::kind::completed);
  EXPECT_FALSE(target.is_open);
  // Mode 4 is the file mode and its text collects in the target's file buffer; modes 1 to 3
  // collect in the printer buffer.
  return mode == '4' ? target.file : target.printer;
}

// 100 EUR a month from 01.01.2026 at 3 % for a year, with 2 % inflation:
// the worked figures of the plan's rule.
sparplan::plan worked_plan() {
  // Fields not set here keep their defaults, and the expected report relies on them: no start
  // capital, a monthly rate in advance, no Dynamik, credit at the year's end, the German day count
  // and no taxes.
  sparplan::plan p;
  p.titel1 = "Titel eins";
  p.titel2 = "Titel zwei";
  p.sparrate = 10000;
  // The interest rate is in thousandths of a percent, while inflation and return are in
  // hundredths: 3000 prints as 3,000 and 200 as 2,00.
  p.zins = 3000;
  p.beginn = on(2026, 1, 1);
  p.jahre = 1;
  p.inflation = 200;
  // Twelve rates of 100,00 give 1.200,00. Paid in advance, they earn interest for 12, 11, down to
  // 1 months, 78 in all, and 78 x 100,00 x 3 % / 12 is 19,50. The purchasing power is 1.219,50 /
  // 1,02, rounded to 1.195,59.
  p.zeilen = {{on(2026, 12, 31), 120000, 1950, 0, 121950, 119559}};
  // With a single row the totals repeat that row's figures. They are set separately because the
  // report prints these fields and does not add up the rows.
  p.summe_einzahlungen = 120000;
  p.summe_zinsen = 1950;
  p.endkapital = 121950;
  p.rendite = 300;
  return p;
}

// Every line written out by hand from the report's columns: the input
// block's amounts end in column 69 with the unit at 71, the table's
// columns end in 34, 53 and 72.
TEST(SparplanReportTest, CompleteReportInEveryMode) {
  for (char mode : {'1', '2', '3', '4'}) {
    // The sequences around the end capital line depend on the mode, so they are looked up for each
    // pass instead of being typed into the expected text.
    const emphasis e = emphasis_of(mode);
    const std::string expected =
        title_block(mode, {{37, "Sparplan"}}) + blank() +
        line({{6, "Anfangskapital:"}, {66, "0,00"}, {71, "EUR"}}) +
        line({{6, "Sparrate monatlich vorschüssig:"}, {64, "100,00"}, {71, "EUR"}}) +
        line({{6, "Dynamik (jährliche Erhöhung der Sparrate):"}, {65, "keine"}}) +
        line({{6, "Zinssatz p.a.:"}, {65, "3,000"}, {71, "%"}}) +
        line({{6, "Zinsgutschrift:"}, {57, "am Jahresende"}}) +
        line({{6, "Zinsmethode:"}, {41, "30/360 (deutsche Zinsmethode)"}}) +
        line({{6, "Beginn:"}, {60, "01.01.2026"}}) +
        line({{6, "Laufzeit:"}, {64, "1 Jahr"}}) +
        line({{6, "Inflation p.a. (für die Kaufkraft):"}, {66, "2,00"}, {71, "%"}}) + blank() +
        line({{6, "Datum"}, {23, "Einzahlungen"}, {48, "Zinsen"}, {66, "Kapital"}}) +
        line({{64, "Kaufkraft"}}) + rule() + blank() +
        line({{6, "31.12.2026"}, {27, "1.200,00"}, {49, "19,50"}, {65, "1.219,50"}}) +
        line({{65, "1.195,59"}}) + blank() + rule() +
        line({{6, "Summe"}, {27, "1.200,00"}, {49, "19,50"}}) + blank() + e.on +
        line({{6, "Endkapital am"}, {20, "31.12.2026"}, {30, ":"}, {62, "1.219,50"}, {71, "EUR"}}) + e.off +
        line({{6, "Summe der Einzahlungen:"}, {62, "1.200,00"}, {71, "EUR"}}) +
        line({{6, "Summe der Zinsen:"}, {65, "19,50"}, {71, "EUR"}}) +
        line({{6, "Rendite p.a.:"}, {66, "3,00"}, {71, "%"}}) + blank() + table_notes(mode) +
        std::string(kReportEnd);
    EXPECT_TRUE(same_report(expected, report(worked_plan(), mode, currency::eur))) << "mode " << mode;
    // The program's expected files of this plan hold these very bytes.
    std::ifstream in(std::string(QUANTOMAT_EXPECTED_DIR) + "/sparplan_worked_mode" + mode + ".txt", std::ios::binary);
    // The file is opened in binary so that its CR LF pairs and control bytes arrive unchanged. If
    // it cannot be opened, this stream stays empty and the comparison below fails.
    std::ostringstream file;
    file << in.rdbuf();
    EXPECT_TRUE(same_report(expected, file.str())) << "mode " << mode;
  }
}

// A solved rate with taxes: "(berechnet)", the goal, the Steuern column,
// its sum, the return before and after taxes and the notes' own sentence
// on taxes; six rows, a blank line after the fifth; the widest figures.
TEST(SparplanReportTest, SolvedFigureTaxesAndWidestColumns) {
  sparplan::plan p;
  p.titel1 = "Titel eins";
  p.titel2 = "Titel zwei";
  // In cents, so this is 99.999.999,99. It starts in column 57 and ends in column 69 like the
  // other amounts of the input block.
  p.anfangskapital = 9999999999;
  p.sparrate = 5000;
  p.takt = sparplan::rhythmus::vierteljaehrlich;
  p.zeitpunkt = sparplan::zahlung::nachschuessig;
  p.dynamik_art = sparplan::plan::dynamik::betrag;
  // With the kind set to betrag this value is in cents and prints as 10,00 with the currency. With
  // prozent it would be hundredths of a percent, as in the 2,50 % case of the last test.
  p.dynamik_wert = 1000;
  p.zins = 99999;
  p.zinsgutschrift = sparplan::gutschrift::jahrestag;
  p.methode = sparplan::zinsmethode::act_act;
  p.beginn = on(1999, 3, 15);
  // The duration is printed as given and is not checked against the rows: 5 years and 9 months
  // from 15.03.1999 end on 15.12.2004, yet the end capital line expects 15.03.2005, the date of
  // the last row.
  p.jahre = 5;
  p.monate = 9;
  p.berechnet = sparplan::gesucht::sparrate;
  p.zielkapital = 5000000;
  p.mit_steuern = true;
  // The plan holds these lines in code page 437 while this source is in UTF-8, so they are
  // converted here. The report prints them as they are, one line for each entry.
  p.steuer_eckdaten = {cp437("Steuern: Zinsabschlag, Freibetrag 6.100,00 DM im Jahr")};
  p.steuer_hinweis = {cp437("Zinsabschlag und Solidaritätszuschlag sind einbehalten;"),
                      cp437("vor 2009 eine Vorauszahlung auf die Einkommensteuer.")};
  for (int k = 0; k < 6; ++k) {
    p.zeilen.push_back({on(2000 + k, 3, 15), 999999999999 - k, 100 * k, k, 999999999999, std::nullopt});
  }
  // This is the widest amount the column takes and not the sum of the six rows, which would be
  // about six times as large. The report must print the field as it stands.
  p.summe_einzahlungen = 999999999999;
  // Here the totals do match the rows: 100 x (0 + 1 + 2 + 3 + 4 + 5) is 1500 cents, and the taxes
  // add up to 15 cents.
  p.summe_zinsen = 1500;
  p.summe_steuern = 15;
  p.endkapital = 999999999999;
  p.rendite = 17183;
  // An empty return prints as "entfällt" instead of a number. Leaving only the one before taxes
  // empty shows that the two return lines are decided separately.
  p.rendite_vor_steuern = std::nullopt;
  // Sixteen characters wide. It starts in column 19 to end in 34 for the payments, in 57 to end in
  // 72 for the capital, and in 54 to end in 69 in the results below the table.
  const std::string big = "9.999.999.999,99";
  std::string rows;
  const char* big_less[] = {"9.999.999.999,99", "9.999.999.999,98", "9.999.999.999,97",
                            "9.999.999.999,96", "9.999.999.999,95", "9.999.999.999,94"};
  const char* zinsen[] = {"0,00", "1,00", "2,00", "3,00", "4,00", "5,00"};
  const char* steuern[] = {"0,00", "0,01", "0,02", "0,03", "0,04", "0,05"};
  for (int k = 0; k < 6; ++k) {
    const std::string date = "15.03." + std::to_string(2000 + k);
    // The interest column ends in column 53, so an amount of n characters starts in column 54 - n;
    // "0,00" starts in column 50. The amounts are plain ASCII, which makes bytes and columns the
    // same.
    const int z = 54 - static_cast<int>(std::string_view(zinsen[k]).size());
    rows += line({{6, date}, {19, big_less[k]}, {z, zinsen[k]}, {57, big}}) + line({{50, steuern[k]}});
    // The blank line comes after the fifth row, where k is 4. The sixth row then stands alone
    // before the blank line that closes the table.
    if (k == 4) rows += blank();
  }
  // The notes are typed out here because, with taxes withheld, they end in the plan's own two
  // sentences, where the first test can use table_notes. The text is for mode 4 and has no
  // emphasis sequences around the end capital.
  const std::string expected =
      title_block('4', {{37, "Sparplan"}}) + blank() +
      line({{6, "Anfangskapital:"}, {57, "99.999.999,99"}, {71, "DM"}}) +
      line({{6, "Sparrate vierteljährlich nachschüssig (berechnet):"}, {65, "50,00"}, {71, "DM"}}) +
      line({{6, "Dynamik (jährliche Erhöhung der Sparrate):"}, {65, "10,00"}, {71, "DM"}}) +
      line({{6, "Zinssatz p.a.:"}, {64, "99,999"}, {71, "%"}}) +
      line({{6, "Zinsgutschrift:"}, {46, "am Jahrestag des Beginns"}}) +
      line({{6, "Zinsmethode:"}, {39, "act/act (effektive Zinsmethode)"}}) +
      line({{6, "Beginn:"}, {60, "15.03.1999"}}) +
      line({{6, "Laufzeit:"}, {50, "5 Jahre und 9 Monate"}}) +
      text("Steuern: Zinsabschlag, Freibetrag 6.100,00 DM im Jahr") +
      line({{6, "Gewünschtes Endkapital:"}, {61, "50.000,00"}, {71, "DM"}}) + blank() +
      line({{6, "Datum"}, {23, "Einzahlungen"}, {48, "Zinsen"}, {66, "Kapital"}}) +
      line({{47, "Steuern"}}) + rule() + blank() + rows + blank() + rule() +
      line({{6, "Summe"}, {19, big}, {49, "15,00"}}) + line({{50, "0,15"}}) + blank() +
      line({{6, "Endkapital am"}, {20, "15.03.2005"}, {30, ":"}, {54, big}, {71, "DM"}}) +
      line({{6, "Summe der Einzahlungen:"}, {54, big}, {71, "DM"}}) +
      line({{6, "Summe der Zinsen:"}, {65, "15,00"}, {71, "DM"}}) +
      line({{6, "Summe der Steuern:"}, {66, "0,15"}, {71, "DM"}}) +
      line({{6, "Rendite p.a. vor Steuern:"}, {62, "entfällt"}}) +
      line({{6, "Rendite p.a. nach Steuern:"}, {64, "171,83"}, {71, "%"}}) + blank() + rule() + blank() +
      text("Hinweise:") + text("Die angegebenen Werte sind nur Rechenbeispiele und können keinen Auf-") +
      text("schluß über die künftige Wertentwicklung geben.") +
      text("Die Zahlen sind sorgfältig zusammengestellt worden.") +
      text("Für die Richtigkeit kann jedoch keine Haftung übernommen werden.") +
      text("Zinsabschlag und Solidaritätszuschlag sind einbehalten;") +
      text("vor 2009 eine Vorauszahlung auf die Einkommensteuer.") + std::string(kReportEnd);
  EXPECT_TRUE(same_report(expected, report(p, '4', currency::dm)));
}

// The lines that change with the Dynamik and with each solved figure.
TEST(SparplanReportTest, DynamikAndSolvedFigureLines) {
  struct line_case {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(sparplan::plan&);
    std::size_t line;  // 0-based report line
    std::string expected;
  };
  // The indexes count from the top of the worked plan's report: 9 is the start capital, 10 the
  // rate, 16 the duration and 17 the inflation. Index 18 is normally the blank line after the
  // input block and holds the goal once a figure was solved for. A line added to the report above
  // one of these moves the indexes after it.
  const line_case cases[] = {
      {"Dynamik in percent", [](sparplan::plan& p) { p.dynamik_art = sparplan::plan::dynamik::prozent; p.dynamik_wert = 250; },
       11, line({{6, "Dynamik (jährliche Erhöhung der Sparrate):"}, {66, "2,50"}, {71, "%"}})},
      {"solved start capital", [](sparplan::plan& p) { p.berechnet = sparplan::gesucht::anfangskapital; p.anfangskapital = 123456; },
       9, line({{6, "Anfangskapital (berechnet):"}, {62, "1.234,56"}, {71, "EUR"}})},
      {"solved rate of interest", [](sparplan::plan& p) { p.berechnet = sparplan::gesucht::zins; p.zins = 4321; },
       12, line({{6, "Zinssatz p.a. (berechnet):"}, {65, "4,321"}, {71, "%"}})},
      {"solved duration", [](sparplan::plan& p) { p.berechnet = sparplan::gesucht::laufzeit; p.jahre = 12; p.monate = 11; },
       16, line({{6, "Laufzeit (berechnet):"}, {48, "12 Jahre und 11 Monate"}})},
      {"a duration of one month", [](sparplan::plan& p) { p.jahre = 0; p.monate = 1; },
       16, line({{6, "Laufzeit:"}, {63, "1 Monat"}})},
      {"a duration of years and one month", [](sparplan::plan& p) { p.jahre = 1; p.monate = 1; },
       16, line({{6, "Laufzeit:"}, {52, "1 Jahr und 1 Monat"}})},
      {"the goal after the input block", [](sparplan::plan& p) { p.berechnet = sparplan::gesucht::zins; p.zielkapital = 10000000; },
       18, line({{6, "Gewünschtes Endkapital:"}, {60, "100.000,00"}, {71, "EUR"}})},
      {"a half-yearly rate in advance", [](sparplan::plan& p) { p.takt = sparplan::rhythmus::halbjaehrlich; },
       10, line({{6, "Sparrate halbjährlich vorschüssig:"}, {64, "100,00"}, {71, "EUR"}})},
      {"a yearly rate", [](sparplan::plan& p) { p.takt = sparplan::rhythmus::jaehrlich; },
       10, line({{6, "Sparrate jährlich vorschüssig:"}, {64, "100,00"}, {71, "EUR"}})},
      {"credits each quarter", [](sparplan::plan& p) { p.zinsgutschrift = sparplan::gutschrift::vierteljaehrlich; },
       13, line({{6, "Zinsgutschrift:"}, {55, "vierteljährlich"}})},
      {"act/360", [](sparplan::plan& p) { p.methode = sparplan::zinsmethode::act_360; },
       14, line({{6, "Zinsmethode:"}, {44, "act/360 (Euro-Zinsmethode)"}})},
      {"no return without a payment before the end", [](sparplan::plan& p) { p.rendite.reset(); },
       32, line({{6, "Rendite p.a.:"}, {62, "entfällt"}})},
  };
  for (const line_case& c : cases) {
    // A fresh plan for each case keeps the change of one case from reaching the next.
    sparplan::plan p = worked_plan();
    c.change(p);
    const std::vector<std::string> lines = lines_of(report(p, '4', currency::eur));
    // This has to be an ASSERT: a report that is too short would otherwise be indexed past its end
    // on the next line. A failure here also ends the remaining cases.
    ASSERT_LT(c.line, lines.size()) << c.what;
    // The expected line ends in CR LF and the split lines do not, so the ending is put back before
    // comparing. The message counts lines from 1.
    EXPECT_EQ(visible(lines[c.line] + "\r\n"), visible(c.expected)) << c.what << ", line " << c.line + 1;
  }
}

}  // namespace
}  // namespace quantomat
