// The figures of the savings goals and of festgeld, through prepare(), each
// against a value worked out independently with exact fractions
// (launcher/expected_figures.py prints them).
#include <gtest/gtest.h>

#include <string>

#include "launcher/launcher.h"

namespace quantomat::launcher {
namespace {

// The parameter at a position counted from 1, as the manual pages number it.
std::string parameter(const prepared_report& report, int position) {
  return report.parameters.at(static_cast<std::size_t>(position - 1));
}

std::string zeros(std::string digits, std::size_t width) {
  return std::string(width - digits.size(), '0') + digits;
}

prepared_report prepared(report_kind report, const inputs& given) {
  preparation p = prepare(report, given);
  for (const input_error& e : p.errors) ADD_FAILURE() << e.option << ": " << e.message;
  return p.report.value_or(prepared_report{});
}

struct festgeld_case {
  std::string_view name;
  std::string_view pfennig;  // capital in Pfennig
  int rate;                  // hundredths of a percent
  std::string_view von, bis, method;
  char code;
  int days, years, months, period_days;
  std::string_view interest, payout;  // Pfennig
};

// Capital 100.000,00 is given as "100000,00" and so on: the cases give the
// capital in Pfennig and the test writes it in German notation.
std::string german_amount(std::string_view pfennig) {
  std::string p(pfennig);
  if (p.size() < 3) p.insert(0, 3 - p.size(), '0');
  return p.substr(0, p.size() - 2) + "," + p.substr(p.size() - 2);
}
std::string german_rate(int rate) {
  return std::to_string(rate / 100) + "," + zeros(std::to_string(rate % 100), 2);
}

TEST(FestgeldFiguresTest, InterestDaysPeriodInterestAndPayout) {
  // Pasted from launcher/expected_figures.py: every compounding code under every day count
  // (the *Across29Feb rows), whole years of 365 and 366 days (J equals K), months of 28 to
  // 31 days under M act/360, periods across 29.02., 30E/360 month ends, the limits.
  const festgeld_case cases[] = {
      {"YearlyGerman", "1000000", 550, "01.01.1996", "31.12.1997", "30/360", 'J', 719, 1, 11, 29, "112864", "1112864"},
      {"MonthlyGerman", "1000000", 550, "01.01.1996", "31.12.1997", "30/360", 'M', 719, 1, 11, 29, "115826", "1115826"},
      {"DailyGerman", "1000000", 550, "01.01.1996", "31.12.1997", "30/360", 'T', 719, 1, 11, 29, "116098", "1116098"},
      {"OnceGerman", "1000000", 550, "01.01.1996", "31.12.1997", "30/360", 'K', 719, 1, 11, 29, "109847", "1109847"},
      {"YearlyAct360", "1000000", 550, "01.01.1996", "31.12.1997", "act/360", 'J', 730, 1, 11, 30, "114638", "1114638"},
      {"MonthlyAct365", "1000000", 550, "01.01.1996", "31.12.1997", "act/365", 'M', 730, 1, 11, 30, "115997", "1115997"},
      {"DailyAct365", "1234567", 725, "15.03.1995", "02.11.1998", "act/365", 'T', 1328, 3, 7, 18, "372603", "1607170"},
      {"OnceAct360", "1234567", 725, "15.03.1995", "02.11.1998", "act/360", 'K', 1328, 3, 7, 18, "330178", "1564745"},
      {"StartOn31st", "500000", 400, "31.01.1996", "15.03.1996", "30/360", 'K', 45, 0, 1, 15, "2500", "502500"},
      {"StartOn31stAct", "500000", 400, "31.01.1996", "15.03.1996", "act/365", 'M', 44, 0, 1, 15, "2414", "502414"},
      {"StartLastFebLeap", "2000000", 600, "29.02.2000", "28.03.2001", "30/360", 'J', 388, 1, 0, 28, "129893", "2129893"},
      {"StartLastFebLeapAct", "2000000", 600, "29.02.2000", "28.03.2001", "act/365", 'J', 393, 1, 0, 28, "129758", "2129758"},
      {"StartLastFebCommon", "2000000", 600, "28.02.1991", "10.03.1991", "30/360", 'K', 10, 0, 0, 10, "3333", "2003333"},
      {"StartLastFebCommonAct", "2000000", 600, "28.02.1991", "10.03.1991", "act/360", 'K', 10, 0, 0, 10, "3333", "2003333"},
      {"EndOn31st", "1000000", 500, "30.03.1996", "31.03.1996", "30/360", 'K', 0, 0, 0, 0, "0", "1000000"},
      {"EndOn31stAct", "1000000", 500, "01.01.1996", "31.01.1996", "act/360", 'M', 30, 0, 0, 30, "4167", "1004167"},
      {"EndLastFebCommon", "1000000", 500, "31.01.1991", "28.02.1991", "30/360", 'M', 28, 0, 0, 28, "3889", "1003889"},
      {"EndLastFebFromTenth", "1000000", 500, "10.01.2001", "28.02.2001", "30/360", 'K', 48, 0, 1, 18, "6667", "1006667"},
      {"EndLastFebLeapAct", "1000000", 500, "31.01.2000", "29.02.2000", "act/365", 'M', 29, 0, 1, 0, "3973", "1003973"},
      {"EqualDates", "1000000", 500, "15.06.1996", "15.06.1996", "30/360", 'T', 0, 0, 0, 0, "0", "1000000"},
      {"EqualDatesLastFeb", "1000000", 500, "28.02.1991", "28.02.1991", "30/360", 'J', 0, 0, 0, 0, "0", "1000000"},
      {"MaxDaysGerman", "100000", 100, "01.01.1900", "10.10.2177", "30/360", 'J', 99999, 277, 9, 9, "1486263", "1586263"},
      {"MaxDaysAct365Daily", "100000", 1, "01.01.1900", "15.10.2173", "act/365", 'T', 99999, 273, 9, 14, "2778", "102778"},
      {"MaxCapital", "999999999999", 9999, "01.01.1996", "01.01.1997", "30/360", 'J', 360, 1, 0, 0, "999899999999", "1999899999998"},
      {"LargestPayout", "999999999999", 9999, "01.01.1996", "01.01.2015", "30/360", 'J', 6840, 19, 0, 0, "523789150469104143", "523790150469104142"},
      {"ZeroRate", "1000000", 0, "01.01.1996", "01.07.1996", "act/365", 'T', 182, 0, 6, 0, "0", "1000000"},
      {"YearlyGermanAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "30/360", 'J', 780, 2, 2, 0, "88811", "1088811"},
      {"MonthlyGermanAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "30/360", 'M', 780, 2, 2, 0, "90377", "1090377"},
      {"DailyGermanAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "30/360", 'T', 780, 2, 2, 0, "90528", "1090528"},
      {"OnceGermanAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "30/360", 'K', 780, 2, 2, 0, "86667", "1086667"},
      {"YearlyEuropeanAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "30E/360", 'J', 780, 2, 2, 0, "88811", "1088811"},
      {"MonthlyEuropeanAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "30E/360", 'M', 780, 2, 2, 0, "90377", "1090377"},
      {"DailyEuropeanAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "30E/360", 'T', 780, 2, 2, 0, "90528", "1090528"},
      {"OnceEuropeanAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "30E/360", 'K', 780, 2, 2, 0, "86667", "1086667"},
      {"YearlyAct360Across29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/360", 'J', 790, 2, 2, 0, "89971", "1089971"},
      {"MonthlyAct360Across29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/360", 'M', 790, 2, 2, 0, "91583", "1091583"},
      {"DailyAct360Across29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/360", 'T', 790, 2, 2, 0, "91740", "1091740"},
      {"OnceAct360Across29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/360", 'K', 790, 2, 2, 0, "87778", "1087778"},
      {"YearlyAct365Across29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/365", 'J', 790, 2, 2, 0, "88708", "1088708"},
      {"MonthlyAct365Across29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/365", 'M', 790, 2, 2, 0, "90277", "1090277"},
      {"DailyAct365Across29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/365", 'T', 790, 2, 2, 0, "90428", "1090428"},
      {"OnceAct365Across29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/365", 'K', 790, 2, 2, 0, "86575", "1086575"},
      {"YearlyActActAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/act", 'J', 790, 2, 2, 0, "88593", "1088593"},
      {"MonthlyActActAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/act", 'M', 790, 2, 2, 0, "90158", "1090158"},
      {"DailyActActAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/act", 'T', 790, 2, 2, 0, "90309", "1090309"},
      {"OnceActActAcross29Feb", "1000000", 400, "31.01.2023", "31.03.2025", "act/act", 'K', 790, 2, 2, 0, "86466", "1086466"},
      {"Year365Act360Yearly", "1000000", 400, "01.01.2025", "01.01.2026", "act/360", 'J', 365, 1, 0, 0, "40556", "1040556"},
      {"Year365Act360Once", "1000000", 400, "01.01.2025", "01.01.2026", "act/360", 'K', 365, 1, 0, 0, "40556", "1040556"},
      {"Year366Act365Yearly", "1000000", 400, "01.01.2024", "01.01.2025", "act/365", 'J', 366, 1, 0, 0, "40110", "1040110"},
      {"Year366Act365Once", "1000000", 400, "01.01.2024", "01.01.2025", "act/365", 'K', 366, 1, 0, 0, "40110", "1040110"},
      {"Year366ActActYearly", "1000000", 400, "01.01.2024", "01.01.2025", "act/act", 'J', 366, 1, 0, 0, "40000", "1040000"},
      {"Year366ActActOnce", "1000000", 400, "01.01.2024", "01.01.2025", "act/act", 'K', 366, 1, 0, 0, "40000", "1040000"},
      {"YearAcross29FebActActYearly", "1000000", 400, "01.07.2003", "01.07.2004", "act/act", 'J', 366, 1, 0, 0, "40055", "1040055"},
      {"YearAcross29FebActActOnce", "1000000", 400, "01.07.2003", "01.07.2004", "act/act", 'K', 366, 1, 0, 0, "40055", "1040055"},
      {"YearFromMarchActActYearly", "1000000", 400, "01.03.2004", "01.03.2005", "act/act", 'J', 365, 1, 0, 0, "39908", "1039908"},
      {"Month28Act360", "1000000", 600, "01.02.2023", "01.03.2023", "act/360", 'M', 28, 0, 1, 0, "4667", "1004667"},
      {"Month29Act360", "1000000", 600, "01.02.2024", "01.03.2024", "act/360", 'M', 29, 0, 1, 0, "4833", "1004833"},
      {"Month30Act360", "1000000", 600, "01.04.2024", "01.05.2024", "act/360", 'M', 30, 0, 1, 0, "5000", "1005000"},
      {"Month31Act360", "1000000", 600, "01.01.2024", "01.02.2024", "act/360", 'M', 31, 0, 1, 0, "5167", "1005167"},
      {"FourMonthsAct360", "1000000", 600, "01.01.2024", "01.05.2024", "act/360", 'M', 121, 0, 4, 0, "20319", "1020319"},
      {"Across29FebActAct", "1000000", 500, "15.02.2024", "15.03.2024", "act/act", 'K', 29, 0, 1, 0, "3962", "1003962"},
      {"Across29FebAct365", "1000000", 500, "15.02.2024", "15.03.2024", "act/365", 'K', 29, 0, 1, 0, "3973", "1003973"},
      {"Across29FebGerman", "1000000", 500, "15.02.2024", "15.03.2024", "30/360", 'K', 30, 0, 1, 0, "4167", "1004167"},
      {"NewYearActAct", "1000000", 500, "15.12.2023", "15.01.2024", "act/act", 'K', 31, 0, 1, 0, "4241", "1004241"},
      {"EuropeanLastFebTo31Mar", "1000000", 500, "28.02.2023", "31.03.2023", "30E/360", 'K', 32, 0, 1, 2, "4444", "1004444"},
      {"GermanLastFebTo31Mar", "1000000", 500, "28.02.2023", "31.03.2023", "30/360", 'K', 30, 0, 1, 0, "4167", "1004167"},
      {"EuropeanLastFebLeapTo31Mar", "1000000", 500, "29.02.2024", "31.03.2024", "30E/360", 'K', 31, 0, 1, 1, "4306", "1004306"},
      {"European31JanToLastFeb", "1000000", 500, "31.01.2023", "28.02.2023", "30E/360", 'K', 28, 0, 0, 28, "3889", "1003889"},
      {"EuropeanLastFebTo10Mar", "2000000", 600, "28.02.1991", "10.03.1991", "30E/360", 'K', 12, 0, 0, 12, "4000", "2004000"},
      {"European30MarTo31Mar", "1000000", 500, "30.03.1996", "31.03.1996", "30E/360", 'K', 0, 0, 0, 0, "0", "1000000"},
      {"EuropeanMaxDays", "100000", 100, "01.01.1900", "10.10.2177", "30E/360", 'J', 99999, 277, 9, 9, "1486263", "1586263"},
      {"ActActMaxDaysDaily", "100000", 1, "01.01.1900", "15.10.2173", "act/act", 'T', 99999, 273, 9, 14, "2776", "102776"},
  };
  for (const festgeld_case& c : cases) {
    SCOPED_TRACE(c.name);
    const prepared_report r = prepared(
        report_kind::festgeld, {{"kapital", german_amount(c.pfennig)},
                                {"zinssatz", german_rate(c.rate)},
                                {"von", std::string(c.von)},
                                {"bis", std::string(c.bis)},
                                {"verzinsung", std::string(1, c.code)},
                                {"zinsmethode", std::string(c.method)}});
    if (r.parameters.size() != 19) continue;
    EXPECT_EQ(parameter(r, 4), zeros(std::string(c.pfennig), 12));
    EXPECT_EQ(parameter(r, 11), zeros(std::string(c.interest), 18));
    EXPECT_EQ(parameter(r, 12), zeros(std::string(c.payout), 18));
    EXPECT_EQ(parameter(r, 13), std::string(1, c.code));
    EXPECT_EQ(parameter(r, 14), zeros(std::to_string(c.rate), 4));
    EXPECT_EQ(parameter(r, 15), zeros(std::to_string(c.days), 5));
    EXPECT_EQ(parameter(r, 16), zeros(std::to_string(c.period_days), 3));
    EXPECT_EQ(parameter(r, 17), zeros(std::to_string(c.months), 5));
    EXPECT_EQ(parameter(r, 18), zeros(std::to_string(c.years), 3));
  }
}

TEST(FestgeldFiguresTest, TheWorkedDayCountsOfTheGermanMethod) {
  struct day_case {
    std::string_view von, bis;
    int days;
  };
  const day_case cases[] = {
      {"30.03.1996", "31.03.1996", 0},
      {"31.01.1991", "28.02.1991", 28},
      {"28.02.1991", "10.03.1991", 10},
      {"10.01.2001", "28.02.2001", 48},
  };
  for (const day_case& c : cases) {
    SCOPED_TRACE(std::string(c.von) + " - " + std::string(c.bis));
    const prepared_report r =
        prepared(report_kind::festgeld, {{"kapital", "1000"}, {"zinssatz", "5"},
                                         {"von", std::string(c.von)}, {"bis", std::string(c.bis)},
                                         {"verzinsung", "K"}});
    if (r.parameters.size() == 19) {
      EXPECT_EQ(parameter(r, 15), zeros(std::to_string(c.days), 5));
    }
  }
}

struct zielkapital_case {
  std::string_view name;
  std::string_view endkapital;
  int laufzeit;
  std::string_view rendite, kapitalverzehr;
  std::string_view rate, deposit, pension;  // whole DM
};

TEST(SavingsGoalFiguresTest, ZielkapitalRateDepositAndPension) {
  const zielkapital_case cases[] = {
      {"WithDrawdown", "50.000", 10, "6,5", "20", "299", "26637", "365"},
      {"WithoutDrawdown", "50.000", 10, "6,5", "N", "299", "26637", "261"},
      {"ZeroReturnWithDrawdown", "50.000", 10, "0", "20", "417", "50000", "208"},
      {"ZeroReturnWithoutDrawdown", "50.000", 10, "0", "", "417", "50000", "0"},
      {"NoSavingPhase", "50.000", 0, "6,5", "20", "0", "50000", "365"},
      {"NinetyNineYears", "99.999.999", 99, "99,99", "99", "1", "1", "5405054"},
      {"NinetyNineYearsSmallReturn", "99.999.999", 99, "0,01", "N", "83759", "99014933", "833"},
      {"LargestGoalOneYear", "99.999.999", 1, "0", "1", "8333334", "99999999", "8333333"},
      {"LargestPensionThatFits", "92.501.375", 5, "99,99", "1", "161324", "2891391", "9999999"},
      {"SmallestGoal", "1", 1, "99,99", "1", "1", "1", "0"},
      {"Ordinary", "120.000", 25, "7,25", "15", "147", "20857", "1073"},
  };
  for (const zielkapital_case& c : cases) {
    SCOPED_TRACE(c.name);
    const prepared_report r = prepared(
        report_kind::zielkapital, {{"endkapital", std::string(c.endkapital)},
                                   {"laufzeit", std::to_string(c.laufzeit)},
                                   {"rendite", std::string(c.rendite)},
                                   {"sparjahr", "1996"},
                                   {"kapitalverzehr", std::string(c.kapitalverzehr)}});
    if (r.parameters.size() != 14) continue;
    EXPECT_EQ(parameter(r, 4), zeros(std::string(c.pension), 7));
    EXPECT_EQ(parameter(r, 9), zeros(std::string(c.rate), 7));
    EXPECT_EQ(parameter(r, 10), zeros(std::string(c.deposit), 8));
    EXPECT_EQ(parameter(r, 13), std::to_string(1996 + c.laufzeit));
  }
}

struct zielrente_case {
  std::string_view name;
  std::string_view rente;
  int laufzeit;
  std::string_view rendite, kapitalverzehr;
  std::string_view capital, rate, deposit;  // whole DM
};

TEST(SavingsGoalFiguresTest, ZielrenteCapitalRateAndDeposit) {
  const zielrente_case cases[] = {
      {"WithDrawdown", "1.000", 20, "6,5", "20", "136878", "284", "38846"},
      {"WithoutDrawdown", "1.000", 20, "6,5", "", "191116", "397", "54239"},
      {"ZeroReturnWithDrawdown", "1.000", 20, "0", "20", "240000", "1000", "240000"},
      {"NoSavingPhase", "1.000", 0, "6,5", "20", "136878", "0", "136878"},
      {"NinetyNineYears", "999.999", 99, "99,99", "99", "18501182", "1", "1"},
      {"LargestPension", "999.999", 5, "0", "1", "11999988", "200000", "11999988"},
      {"LargestCapitalThatFits", "8.332", 5, "0,01", "N", "999894158", "16660668", "999394361"},
      {"Ordinary", "2.500", 30, "5,5", "25", "414407", "463", "83149"},
  };
  for (const zielrente_case& c : cases) {
    SCOPED_TRACE(c.name);
    const prepared_report r = prepared(
        report_kind::zielrente, {{"rente", std::string(c.rente)},
                                 {"laufzeit", std::to_string(c.laufzeit)},
                                 {"rendite", std::string(c.rendite)},
                                 {"sparjahr", "2000"},
                                 {"kapitalverzehr", std::string(c.kapitalverzehr)}});
    if (r.parameters.size() != 14) continue;
    EXPECT_EQ(parameter(r, 8), zeros(std::string(c.capital), 9));
    EXPECT_EQ(parameter(r, 9), zeros(std::string(c.rate), 8));
    EXPECT_EQ(parameter(r, 10), zeros(std::string(c.deposit), 9));
    EXPECT_EQ(parameter(r, 13), std::to_string(2000 + c.laufzeit));
  }
}

TEST(SavingsGoalFiguresTest, NotesForNoSavingPhaseAndANoughtPension) {
  const preparation none = prepare(report_kind::zielkapital,
                                   {{"endkapital", "50.000"}, {"laufzeit", "0"},
                                    {"rendite", "6,5"}, {"sparjahr", "1996"}});
  ASSERT_TRUE(none.report);
  ASSERT_EQ(none.report->notes.size(), 1u);
  EXPECT_EQ(none.report->notes[0],
            "With 0 years of saving there is no saving phase: the monthly savings rate is 0 DM "
            "and the one-time deposit is the final capital itself.");
  const preparation nought = prepare(report_kind::zielkapital,
                                     {{"endkapital", "50.000"}, {"laufzeit", "10"},
                                      {"rendite", "0"}, {"sparjahr", "1996"}});
  ASSERT_TRUE(nought.report);
  ASSERT_EQ(nought.report->notes.size(), 1u);
  EXPECT_EQ(nought.report->notes[0],
            "At a return of 0 % the capital earns nothing, so without drawdown the monthly "
            "pension is 0 DM.");
  const preparation plain = prepare(report_kind::zielkapital,
                                    {{"endkapital", "50.000"}, {"laufzeit", "10"},
                                     {"rendite", "6,5"}, {"sparjahr", "1996"}});
  ASSERT_TRUE(plain.report);
  EXPECT_TRUE(plain.report->notes.empty());
}

}  // namespace
}  // namespace quantomat::launcher
