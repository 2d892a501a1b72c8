/*
 * Checks the reports of zielkapital and zielrente, first as complete texts and then decision by
 * decision. The inputs struct holds a valid parameter set for zielkapital, and a test overrides
 * only the fields it is about. The report helper puts them in the order of the parameter list and
 * runs one of the two wrappers through report_of. Expected lines are built with the shared
 * helpers, with amount placing the values that carry a currency.
 */
#include "modules/sparziel/sparziel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/module_reports.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

// The default widths are those of zielkapital. A zielrente call has to replace rente, endkapital,
// sparrate and einlage, whose parameters have 6, 9, 8 and 9 digits. The members are views, so a
// string behind one must outlive the call to report.
struct inputs {
  std::string_view rente = "0001500";
  std::string_view laufzeit = "00";
  std::string_view rendite = "0750";
  std::string_view verzehr = "J";
  std::string_view endkapital = "00050000";
  std::string_view sparrate = "0000250";
  std::string_view einlage = "00012000";
  std::string_view verzehrjahre = "15";
  std::string_view sparjahr = "2010";
  std::string_view ergebnisjahr = "2030";
  std::string_view mode = "4";
};

// The wrappers fix the module and leave the currency at its default, which is why the amounts
// below end in DM.
report_outcome run_zielkapital(std::span<const std::string_view> p, report_target& t) {
  return sparziel::run_report(sparziel::zielkapital, p, t);
}
report_outcome run_zielrente(std::span<const std::string_view> p, report_target& t) {
  return sparziel::run_report(sparziel::zielrente, p, t);
}

std::string report(report_function run, const inputs& in) {
  // The fourteen texts follow the order of the parameter list. The second is the ignored
  // parameter, and its text appears in none of the expected reports.
  return report_of(run, {"Titel eins", "ignoriert", "Titel zwei", in.rente, in.laufzeit, in.rendite,
                         in.verzehr, in.endkapital, in.sparrate, in.einlage, in.verzehrjahre,
                         in.sparjahr, in.ergebnisjahr, in.mode});
}

// An amount line: label from column 6, value ending in column 72, "DM" in 74.
std::string amount(std::initializer_list<at> label, std::string_view value) {
  std::vector<at> texts(label);
  // A value of n characters starts in column 73 - n: "50.000,00" has nine and starts in column 64.
  // Counting bytes works because the amounts are ASCII.
  texts.push_back({static_cast<int>(73 - value.size()), value});
  texts.push_back({74, "DM"});
  return line(texts);
}

// Covers the drawdown variant with the default inputs. The duration of 00 prints as a single 0 in
// column 72 and also brings the advice into the notes.
TEST(ZielkapitalReportTest, CompleteReportInFileAndPrinterModes) {
  for (char mode : {'4', '1'}) {
    const std::string mode_text(1, mode);
    const emphasis e = emphasis_of(mode);
    const std::string expected =
        title_block(mode, {{11, "Ein bestimmtes Endkapital erreichen  --  mit Kapitalverzehr"}}) +
        blank(8) + text("Eckdaten für die Berechnung:") + text("────────────────────────────") + blank() +
        amount({{6, "Gewünschtes Endkapital:"}}, "50.000,00") + blank() +
        line({{6, "Laufzeit des Sparvertrages (in Jahren):"}, {72, "0"}}) + blank() +
        line({{6, "jährliche Rendite:"}, {69, "7,50"}, {74, "%"}}) + blank() +
        line({{6, "Kapitalverzehr (in Jahren):"}, {71, "15"}}) + blank(8) +
        text("Rechenergebnisse:") + text("─────────────────") + blank() +
        amount({{6, "Monatliche Rente ab dem Jahr"}, {35, "2030"}, {39, ":"}}, "1.500,00") + blank(2) +
        e.on + amount({{6, "Erforderliche monatliche Sparrate ab dem Jahr"}, {52, "2010"}, {56, ":"}}, "250,00") +
        e.off + blank() + text("oder") + blank() +
        e.on + amount({{6, "Erforderliche einmalige Einlage im Jahr"}, {46, "2010"}, {50, ":"}}, "12.000,00") +
        blank(8) + expected_result_notes(mode, true, true) + std::string(kReportEnd);
    inputs in;
    // The view refers to mode_text, which lives until the end of this pass and so outlasts the
    // report call.
    in.mode = mode_text;
    EXPECT_TRUE(same_report(expected, report(run_zielkapital, in))) << "mode " << mode;
  }
}

// Covers the other side of the choices: no drawdown, a duration of 25 years and therefore no
// advice. A result year of 0000 leaves columns 29 to 32 blank before the colon, the final capital
// fills its nine digits, and a deposit of zero prints as 0,00.
TEST(ZielrenteReportTest, CompleteReportInFileAndPrinterModes) {
  for (char mode : {'4', '3'}) {
    const std::string mode_text(1, mode);
    const emphasis e = emphasis_of(mode);
    const std::string expected =
        title_block(mode, {{11, "Eine bestimmte Monatsrente erreichen  -  ohne Kapitalverzehr"}}) +
        blank(8) + text("Eckdaten für die Berechnung:") + text("────────────────────────────") + blank() +
        amount({{6, "Gewünschte monatliche Rente:"}}, "2.000,00") + blank() +
        line({{6, "Laufzeit des Sparvertrages (in Jahren):"}, {71, "25"}}) + blank() +
        line({{6, "jährliche Rendite:"}, {68, "10,25"}, {74, "%"}}) + blank() +
        text("Rentenzahlungen erfolgen ohne Kapitalverzehr") + blank(8) +
        text("Rechenergebnisse:") + text("─────────────────") + blank() +
        amount({{6, "Das Endkapital im Jahr"}, {33, ":"}}, "999.999.999,00") + blank(2) +
        e.on + amount({{6, "Erforderliche monatliche Sparrate ab dem Jahr"}, {52, "1998"}, {56, ":"}}, "12.345.678,00") +
        e.off + blank() + text("oder") + blank() +
        e.on + amount({{6, "Erforderliche einmalige Einlage im Jahr"}, {46, "1998"}, {50, ":"}}, "0,00") +
        blank(8) + expected_result_notes(mode, true, false) + std::string(kReportEnd);
    const std::string mode_byte(1, mode);
    // The drawdown years keep their default of 15, but with N they are not printed.
    EXPECT_TRUE(same_report(expected,
                            report(run_zielrente, {.rente = "002000", .laufzeit = "25", .rendite = "1025",
                                                   .verzehr = "N", .endkapital = "999999999",
                                                   .sparrate = "12345678", .einlage = "000000000",
                                                   .sparjahr = "1998", .ergebnisjahr = "0000",
                                                   .mode = mode_byte})))
        << "mode " << mode;
  }
}

// Runs the drawdown byte and the duration through their combinations in mode 4. The small j and
// the blank show that an unknown byte gets the title without drawdown but neither of the two
// drawdown lines.
TEST(ZielkapitalReportTest, Decisions) {
  struct decision_case {
    std::string_view verzehr;   // parameter 7
    std::string_view laufzeit;  // parameter 5
    std::string_view title_end;
    bool drawdown_line;    // "Kapitalverzehr (in Jahren):" printed
    bool no_drawdown_line;  // "Rentenzahlungen erfolgen ohne Kapitalverzehr" printed
    bool advice;
    int lines;  // report lines (LF count)
  };
  // J or N: 62 lines before the closing CR FF; neither drawdown line: one fewer.
  const decision_case cases[] = {
      {"J", "00", "--  mit Kapitalverzehr", true, false, true, 62},
      {"N", "00", "-  ohne Kapitalverzehr", false, true, true, 62},
      {"j", "00", "-  ohne Kapitalverzehr", false, false, true, 61},
      {" ", "10", "-  ohne Kapitalverzehr", false, false, false, 61},
      {"J", "10", "--  mit Kapitalverzehr", true, false, false, 62},
  };
  for (const decision_case& c : cases) {
    const std::string r = report(run_zielkapital, {.laufzeit = c.laufzeit, .verzehr = c.verzehr});
    const std::vector<std::string> lines = lines_of(r);
    // Index 6 is the title line that names the variant. Only its end is compared, since the
    // beginning is the same with and without drawdown.
    EXPECT_EQ(lines[6].substr(lines[6].size() - c.title_end.size()), c.title_end) << c.verzehr;
    // The search text includes "(in Jahren):" because the word Kapitalverzehr alone also occurs in
    // the title.
    EXPECT_EQ(r.find("Kapitalverzehr (in Jahren):") != std::string::npos, c.drawdown_line) << c.verzehr;
    EXPECT_EQ(r.find("Rentenzahlungen erfolgen") != std::string::npos, c.no_drawdown_line) << c.verzehr;
    // This phrase belongs to the advice in the notes, which depends on the duration alone and not
    // on the drawdown byte.
    EXPECT_EQ(r.find("nach einem Jahr beginnen!") != std::string::npos, c.advice) << c.laufzeit;
    // The closing CR FF contains no LF and so adds nothing to the count.
    EXPECT_EQ(static_cast<int>(std::count(r.begin(), r.end(), '\n')), c.lines) << c.verzehr;
    if (c.drawdown_line) {
      // The label fills columns 6 to 32, and 38 spaces lead up to the 15 in columns 71 and 72.
      // Spelling out the spaces checks the column without relying on the line helper.
      EXPECT_NE(r.find(cp437("Kapitalverzehr (in Jahren):") + std::string(38, ' ') + "15\r\n"), std::string::npos);
    }
  }
}

// Zero amounts must still print as 0,00, while a zero year leaves its four columns blank.
TEST(ZielkapitalReportTest, ZeroAmountsAndYears) {
  const std::vector<std::string> lines =
      lines_of(report(run_zielkapital, {.rente = "0000000", .sparrate = "0000000", .sparjahr = "0000"}));
  // With the default J the pension is at index 37 and the savings rate, after two blank lines, at
  // index 40. Here the result year is still 2030, so only the amount is zero.
  EXPECT_EQ(lines[37] + "\r\n", amount({{6, "Monatliche Rente ab dem Jahr"}, {35, "2030"}, {39, ":"}}, "0,00"));
  // The payment year of 0000 is missing from the expected line, and the colon keeps its place in
  // column 56.
  EXPECT_EQ(lines[40] + "\r\n", amount({{6, "Erforderliche monatliche Sparrate ab dem Jahr"}, {56, ":"}}, "0,00"));
}

}  // namespace
}  // namespace quantomat
