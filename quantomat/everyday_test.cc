// A saver's everyday cases of the quantomat program, each as it was and as
// it is: the command, the exit status, standard error as a person reads it
// (German, under C.UTF-8), and what the report or standard output holds.
// "was" says what the program did before, and where that left a trace in
// the output (gone), the trace must not come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

const std::string kQuantomat = QUANTOMAT_LAUNCHER;

struct everyday_case {
  const char* name;
  std::vector<std::string> args;
  std::string csv;  // written to plaene.csv when not empty
  int status;
  std::string err;       // standard error, exactly
  std::string report;    // UTF-8 text the report file holds, as code page 437; "" none wanted
  std::string out;       // text standard output holds; "" none wanted
  const char* was;       // what the program did before
  std::string gone = {};  // a text of before that stands nowhere now
};

const std::vector<std::string> kFestgeld2025 = {"festgeld", "--zinssatz", "3", "--von", "01.01.2025",
                                                "--bis", "01.01.2026", "--verzinsung", "J"};

// The command line with options replaced or added.
std::vector<std::string> plus(std::vector<std::string> args, const std::vector<std::string>& more) {
  for (std::size_t k = 0; k + 1 < more.size(); k += 2) {
    bool replaced = false;
    for (std::size_t a = 1; a + 1 < args.size(); ++a) {
      if (args[a] == more[k]) {
        args[a + 1] = more[k + 1];
        replaced = true;
      }
    }
    if (!replaced) args.insert(args.end(), {more[k], more[k + 1]});
  }
  if (more.size() % 2 == 1) args.push_back(more.back());
  return args;
}

const everyday_case kCases[] = {
    // The currency by the date, and amounts typed with it.
    {"EuroAmountInAEuroReport", plus(kFestgeld2025, {"--kapital", "10.000 EUR", "--waehrung", "EUR"}), "",
     0, "", "Zinsertrag:", "",
     "refused: the report's currency did not reach the amount parser",
     "der Bericht rechnet aber in DM"},
    {"EuroByTheDateOf2025", plus(kFestgeld2025, {"--kapital", "10.000 EUR"}), "", 0, "", "Zinsertrag:", "",
     "refused: a plan of 2025 was in DM unless --waehrung EUR was typed",
     "der Bericht rechnet aber in DM"},
    {"DmAmountInAReportOf2025", plus(kFestgeld2025, {"--kapital", "10.000 DM"}), "", 2,
     "quantomat festgeld: --kapital: \"10.000 DM\" ist in DM, der Bericht rechnet aber in EUR; geben "
     "Sie den Betrag in EUR an, wie 10.000,50 EUR\n",
     "", "", "taken, and the report written in DM"},
    {"RatenplanOf2025NamesEur",
     {"ratenplan", "--einzahlung", "100", "--start", "01/2025", "--laufzeit", "1", "--zins", "1", "2", "3"},
     "", 0, "", "Monatlicher Einzahlungsbetrag:                            100,00 EUR\r\n", "",
     "the same line in DM", "100,00 DM"},
    {"RatenplanOf1996StaysDm",
     {"ratenplan", "--einzahlung", "100", "--start", "03/1996", "--laufzeit", "3", "--zins", "5", "6,5", "8"},
     "", 0, "", "Monatlicher Einzahlungsbetrag:                            100,00 DM\r\n", "",
     "the same, byte for byte"},
    {"AFaultyDateIsTheOneFault", plus(kFestgeld2025, {"--kapital", "10.000 EUR", "--von", "32.01.1996"}), "", 2,
     "quantomat festgeld: --von: \"32.01.1996\" ist kein Kalenderdatum: der Januar 1996 hat 31 Tage\n", "", "",
     "a second fault first, at the amount: ist in EUR, der Bericht rechnet aber in DM",
     "der Bericht rechnet aber"},
    {"BatchWithAWaehrungColumn", {"festgeld", "--csv", "plaene.csv"},
     "kapital,zinssatz,von,bis,verzinsung,waehrung\n10.000 EUR,5,01.01.1996,01.01.1997,J,EUR\n"
     "10.000 DM,5,01.01.1996,01.01.1997,J,\n",
     0, "", "Zinsertrag:", "", "refused: plaene.csv:2: kapital: ... der Bericht rechnet aber in DM",
     "der Bericht rechnet aber in DM"},
    {"BatchRowInTheOtherUnit", {"festgeld", "--csv", "plaene.csv"},
     "kapital,zinssatz,von,bis,verzinsung\n10.000 DM,5,01.01.2026,01.01.2027,J\n", 2,
     "plaene.csv:2: kapital: \"10.000 DM\" ist in DM, der Bericht rechnet aber in "
     "EUR; geben Sie den Betrag in EUR an, wie 10.000,50 EUR\n",
     "", "", "taken, and the report written in DM"},
    // festgeld names its terms where no second title line is given.
    {"FestgeldNamesItsTerms", plus(kFestgeld2025, {"--kapital", "10.000", "--zinsmethode", "act/360", "--verzinsung", "M"}),
     "", 0, "", "\r\n           act/360 (Euro-Zinsmethode), monatliche Gutschrift", "",
     "a blank second title line: two printouts of one offer told nothing of the method"},
    {"AGivenTitleStands", plus(kFestgeld2025, {"--kapital", "10.000", "--titel2", "Angebot Bank A"}), "", 0, "",
     "\r\n           Angebot Bank A", "", "the same", "Zinsmethode), j"},
    // The day counts by every name a person types.
    {"ThirtyThreeSixtyE", plus(kFestgeld2025, {"--kapital", "10.000", "--zinsmethode", "30/360E"}), "", 0, "",
     "30E/360 (europäische Zinsmethode), jährliche Gutschrift", "",
     "refused with the hint \"30/360\", the other method", "gemeint ist wohl \"30/360\""},
    {"Deutsche", plus(kFestgeld2025, {"--kapital", "10.000", "--zinsmethode", "deutsche"}), "", 0, "",
     "30/360 (deutsche Zinsmethode), jährliche Gutschrift", "", "refused with the list of methods",
     "ist keine Zinsmethode"},
    {"Europaeisch", plus(kFestgeld2025, {"--kapital", "10.000", "--zinsmethode", "europaeisch"}), "", 0, "",
     "30E/360 (europäische Zinsmethode), jährliche Gutschrift", "", "refused with the list of methods",
     "ist keine Zinsmethode"},
    {"ThirtyE360", plus(kFestgeld2025, {"--kapital", "10.000", "--zinsmethode", "30E360"}), "", 0, "",
     "30E/360 (europäische Zinsmethode), jährliche Gutschrift", "", "refused with the list of methods",
     "ist keine Zinsmethode"},
    {"IsdaIsTheEffectiveMethod", plus(kFestgeld2025, {"--kapital", "10.000", "--zinsmethode", "ISDA"}), "", 0, "",
     "act/act (effektive Zinsmethode), jährliche Gutschrift", "", "refused with the list of methods",
     "ist keine Zinsmethode"},
    {"ATypoGetsTheNearestName", plus(kFestgeld2025, {"--kapital", "10.000", "--zinsmethode", "deutsh"}), "", 2,
     "quantomat festgeld: --zinsmethode: \"deutsh\" ist keine Zinsmethode; gemeint ist wohl \"deutsch\"\n",
     "", "", "the list of the five short names"},
    // A table of no years.
    {"RatenplanOfNoYears",
     {"ratenplan", "--einzahlung", "100", "--start", "01/2025", "--laufzeit", "0", "--zins", "1", "2", "3"},
     "", 2,
     "quantomat ratenplan: --laufzeit: \"0\" sind 0 Jahre, und die Tabelle hätte keine einzige Zeile; "
     "geben Sie ganze Jahre von 1 bis 99 an\n",
     "", "", "a report with no rows and no note, exit status 0"},
    {"EinmalplanOfNoYears",
     {"einmalplan", "--einzahlung", "1.000", "--start", "01/2025", "--laufzeit", "00", "--zins", "1", "2", "3"},
     "", 2,
     "quantomat einmalplan: --laufzeit: \"00\" sind 0 Jahre, und die Tabelle hätte keine einzige Zeile; "
     "geben Sie ganze Jahre von 1 bis 99 an\n",
     "", "", "a report with no rows and no note, exit status 0"},
    // The Rechenweg says why a 30E/360 month is 30 days: 31.01.-28.02.1991
    // alone counts 28 (both days as the 30th, then 30 - 30 + 28); 10.000 *
    // 5 % * 30 / 360 = 41,67; the rest 45 - 30 = 15 days on 10.041,67 is
    // 20,92 (the dates 28.02.-15.03. alone count 17).
    {"RechenwegNamesTheThirtyDayMonth",
     {"festgeld", "--kapital", "10.000", "--zinssatz", "5", "--von", "31.01.1991", "--bis", "15.03.1991",
      "--verzinsung", "M", "--zinsmethode", "30E/360", "--rechenweg"},
     "", 0, "", "",
     "  31.01.1991  28.02.1991     30  10.000,00   41,67  10.041,67  Monat = 30 Tage\n"
     "  28.02.1991  15.03.1991     15  10.041,67   20,92  10.062,59  Rest: 45 - 30\n"
     "Monat = 30 Tage: bei 30E/360 hat ein ganzer Monat immer 30 Zinstage, auch wo\n"
     "seine Daten anders zählen: 31.01.1991 bis 28.02.1991 allein sind 28 Tage.\n",
     "the rows without a word of why 30 days stand where the dates count 28"},
};

class EverydayCases : public ::testing::TestWithParam<everyday_case> {};
void PrintTo(const everyday_case& c, std::ostream* os) { *os << c.name; }

TEST_P(EverydayCases, AsItIsNow) {
  const everyday_case& c = GetParam();
  SCOPED_TRACE(std::string("before: ") + c.was);
  scratch_dir dir;
  if (!c.csv.empty()) dir.write("plaene.csv", c.csv);
  std::vector<std::string> args = {"-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES", "LANG=C.UTF-8",
                                   kQuantomat};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const run_result r = run_program("/usr/bin/env", args, {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, c.status) << r.err;
  EXPECT_EQ(r.err, c.err);
  const std::optional<std::string> report = dir.read("QUANTOMA.TXT");
  if (c.status != 0) {
    EXPECT_FALSE(report) << "nothing is written";
  }
  if (!c.report.empty()) {
    ASSERT_TRUE(report);
    EXPECT_NE(report->find(cp437(c.report)), std::string::npos) << visible(*report);
  }
  if (!c.out.empty()) {
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
  if (!c.gone.empty()) {
    EXPECT_EQ(r.err.find(c.gone), std::string::npos) << r.err;
    if (report) {
      EXPECT_EQ(report->find(cp437(c.gone)), std::string::npos) << visible(*report);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EverydayCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quantomat
