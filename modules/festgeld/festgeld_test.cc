/*
 * Checks the festgeld report as printed text. The inputs struct holds a full set of valid
 * parameters, a test overrides the fields it is about, and parameters() puts them in the order the
 * module expects. One test compares the complete report, one picks single lines by their index,
 * and one writes two reports into the same target to show that nothing carries over from the first
 * to the second.
 */
#include "modules/festgeld/festgeld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/module_reports.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

// The defaults are independent figures and need not add up: capital 10.000.000,00 and interest
// 5.500,00 stand beside a payout of 105.500,00, because the report prints what it is given. The
// members are views, so text assigned to them must outlive the report call.
struct inputs {
  std::string_view kapital = "001000000000";
  std::string_view anlagejahr = "1996";
  std::string_view anlagemonat = "01";
  std::string_view anlagetag = "05";
  std::string_view endjahr = "1997";
  std::string_view endmonat = "12";
  std::string_view endtag = "31";
  std::string_view zinsertrag = "000000000000550000";
  std::string_view auszahlung = "000000000010550000";
  std::string_view verzinsung = "J";
  std::string_view zinssatz = "0550";
  std::string_view zinstage = "00720";
  std::string_view tage = "026";
  std::string_view monate = "00011";
  std::string_view jahre = "001";
  std::string_view mode = "4";
};

// The order here is that of kParameters in festgeld.cc. The second entry is the ignored one; its
// text appears nowhere in the expected report.
std::vector<std::string_view> parameters(const inputs& in) {
  return {"Titel eins", "ignoriert", "Titel zwei", in.kapital, in.anlagejahr, in.anlagemonat,
          in.anlagetag, in.endjahr, in.endmonat, in.endtag, in.zinsertrag, in.auszahlung,
          in.verzinsung, in.zinssatz, in.zinstage, in.tage, in.monate, in.jahre, in.mode};
}

std::string report(const inputs& in) { return report_of(festgeld::run_report, parameters(in)); }

// A value line: label from column 6, value ending in column 75.
std::string value_line(std::string_view label, std::string_view value) {
  // Column 76 less the length gives the start: "5,50" has 4 characters, starts in 72 and ends in
  // 75.
  return line({{6, label}, {static_cast<int>(76 - value.size()), value}});
}

TEST(FestgeldReportTest, CompleteReportInFileAndPrinterModes) {
  for (char mode : {'4', '2'}) {
    // A named string, because in.mode below only views it and is read later, when the report runs.
    const std::string mode_text(1, mode);
    const emphasis e = emphasis_of(mode);
    const std::string expected =
        title_block(mode, {{24, "Z I N S E N   N A C H   T A G E N"}}) + blank(8) +
        text("Eckdaten für die Berechnung:") + text("────────────────────────────") + blank() +
        value_line("Kapital:", "10.000.000,00") + blank() +
        value_line("Zinssatz:", "5,50") + blank() +
        value_line("Anlagedatum:", "05.01.1996") + blank() +
        value_line("Enddatum:", "31.12.1997") + blank() +
        text("jährliche Verzinsung") + blank(6) +
        text("Rechenergebnisse:") + text("─────────────────") + blank() +
        value_line("Anzahl der Zinstage:", "720") + blank() +
        line({{6, "Tage / Monate / Jahre"}, {67, "26/11/  1"}}) + blank(2) + e.on +
        value_line("Zinsertrag:", "5.500,00") + blank() +
        value_line("Auszahlungsbetrag:", "105.500,00") + blank(8) +
        expected_result_notes(mode, false, false) + std::string(kReportEnd);
    inputs in;
    in.mode = mode_text;
    EXPECT_TRUE(same_report(expected, report(in))) << "mode " << mode;
  }
}

TEST(FestgeldReportTest, Columns) {
  struct column_case {
    inputs in;
    std::size_t line;        // 0-based report line
    std::string expected;    // the whole line
  };
  const column_case cases[] = {
      {{.kapital = "000000000000"}, 19, line({{6, "Kapital:"}, {72, "0,00"}})},
      {{.zinsertrag = "000000000000000000"}, 42, line({{6, "Zinsertrag:"}, {72, "0,00"}})},
      {{.auszahlung = "000000000000000000"}, 44, line({{6, "Auszahlungsbetrag:"}, {72, "0,00"}})},
      {{.zinssatz = "0550"}, 21, line({{6, "Zinssatz:"}, {72, "5,50"}})},
      {{.zinssatz = "1200"}, 21, line({{6, "Zinssatz:"}, {71, "12,00"}})},
      {{.anlagejahr = "0996", .anlagemonat = "01", .anlagetag = "05"}, 23, line({{6, "Anlagedatum:"}, {66, "05.01.0996"}})},
      {{.endjahr = "2000", .endmonat = "02", .endtag = "09"}, 25, line({{6, "Enddatum:"}, {66, "09.02.2000"}})},
      {{.tage = "123", .monate = "00011", .jahre = "000"}, 39, line({{6, "Tage / Monate / Jahre"}, {67, "23/11/  0"}})},
      {{.tage = "005", .monate = "00000", .jahre = "123"}, 39, line({{6, "Tage / Monate / Jahre"}, {68, "5/ 0/123"}})},
      {{.zinstage = "00365"}, 37, line({{6, "Anzahl der Zinstage:"}, {73, "365"}})},
      {{.zinstage = "01000"}, 37, line({{6, "Anzahl der Zinstage:"}, {71, "1.000"}})},
      {{.zinsertrag = "123456789012345678"}, 42, line({{6, "Zinsertrag:"}, {52, "1.234.567.890.123.456,78"}})},
      {{.verzinsung = "J"}, 27, text("jährliche Verzinsung")},
      {{.verzinsung = "M"}, 27, text("monatliche Verzinsung")},
      {{.verzinsung = "T"}, 27, text("tägliche Verzinsung")},
      {{.verzinsung = "K"}, 27, text("einmalige Verzinsung am Ende der Anlagezeit")},
      {{.verzinsung = "j"}, 27, blank()},
      {{.verzinsung = "X"}, 27, blank()},
  };
  for (const column_case& c : cases) {
    // The lines come back without their line ends, so "\r\n" is added again before the comparison.
    const std::vector<std::string> lines = lines_of(report(c.in));
    ASSERT_LT(c.line, lines.size());
    EXPECT_EQ(visible(lines[c.line] + "\r\n"), visible(c.expected)) << "line " << c.line + 1;
  }
}

TEST(FestgeldReportTest, UnknownCompoundingCodeAfterAKnownOnePrintsNoText) {
  // Both runs append to this one target, so the second report begins where the first ends.
  memory_target target;
  ASSERT_EQ(festgeld::run_report(parameters({.verzinsung = "K"}), target).what,
            report_outcome::kind::completed);
  ASSERT_EQ(festgeld::run_report(parameters({.verzinsung = "x"}), target).what,
            report_outcome::kind::completed);
  // The same report run by itself gives the length at which to cut the file; the next check makes
  // sure that the cut is right.
  const std::string first = report({.verzinsung = "K"});
  ASSERT_EQ(target.file.substr(0, first.size()), first);
  const std::vector<std::string> second = lines_of(target.file.substr(first.size()));
  EXPECT_EQ(second[27], "");
  // The search starts after the first report, which rightly contains the word.
  EXPECT_EQ(target.file.find("einmalige", first.size()), std::string::npos);
}

}  // namespace
}  // namespace quantomat
