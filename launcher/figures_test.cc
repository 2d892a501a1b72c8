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
  const festgeld_case cases[] = {
      // One per compounding code and day count.
      {"YearlyGerman", "1000000", 550, "01.01.1996", "31.12.1997", "30/360", 'J', 719, 1, 11, 29, "112864", "1112864"},
      {"MonthlyGerman", "1000000", 550, "01.01.1996", "31.12.1997", "30/360", 'M', 719, 1, 11, 29, "115826", "1115826"},
      {"DailyGerman", "1000000", 550, "01.01.1996", "31.12.1997", "30/360", 'T', 719, 1, 11, 29, "116098", "1116098"},
      {"OnceGerman", "1000000", 550, "01.01.1996", "31.12.1997", "30/360", 'K', 719, 1, 11, 29, "109847", "1109847"},
      {"YearlyAct360", "1000000", 550, "01.01.1996", "31.12.1997", "act/360", 'J', 730, 1, 11, 30, "113670", "1113670"},
      {"MonthlyAct365", "1000000", 550, "01.01.1996", "31.12.1997", "act/365", 'M', 730, 1, 11, 30, "115926", "1115926"},
      {"DailyAct365", "1234567", 725, "15.03.1995", "02.11.1998", "act/365", 'T', 1328, 3, 7, 18, "372603", "1607170"},
      {"OnceAct360", "1234567", 725, "15.03.1995", "02.11.1998", "act/360", 'K', 1328, 3, 7, 18, "330178", "1564745"},
      // A start on the 31st.
      {"StartOn31st", "500000", 400, "31.01.1996", "15.03.1996", "30/360", 'K', 45, 0, 1, 15, "2500", "502500"},
      {"StartOn31stAct", "500000", 400, "31.01.1996", "15.03.1996", "act/365", 'M', 44, 0, 1, 15, "2492", "502492"},
      // A start on the last day of February, leap and common year.
      {"StartLastFebLeap", "2000000", 600, "29.02.2000", "28.03.2001", "30/360", 'J', 388, 1, 0, 28, "129893", "2129893"},
      {"StartLastFebLeapAct", "2000000", 600, "29.02.2000", "28.03.2001", "act/365", 'J', 393, 1, 0, 28, "129758", "2129758"},
      {"StartLastFebCommon", "2000000", 600, "28.02.1991", "10.03.1991", "30/360", 'K', 10, 0, 0, 10, "3333", "2003333"},
      {"StartLastFebCommonAct", "2000000", 600, "28.02.1991", "10.03.1991", "act/360", 'K', 10, 0, 0, 10, "3333", "2003333"},
      // An end on the 31st and on the last day of February.
      {"EndOn31st", "1000000", 500, "30.03.1996", "31.03.1996", "30/360", 'K', 0, 0, 0, 0, "0", "1000000"},
      {"EndOn31stAct", "1000000", 500, "01.01.1996", "31.01.1996", "act/360", 'M', 30, 0, 0, 30, "4167", "1004167"},
      {"EndLastFebCommon", "1000000", 500, "31.01.1991", "28.02.1991", "30/360", 'M', 28, 0, 0, 28, "3889", "1003889"},
      {"EndLastFebFromTenth", "1000000", 500, "10.01.2001", "28.02.2001", "30/360", 'K', 48, 0, 1, 18, "6667", "1006667"},
      {"EndLastFebLeapAct", "1000000", 500, "31.01.2000", "29.02.2000", "act/365", 'M', 29, 0, 1, 0, "4167", "1004167"},
      // Equal dates.
      {"EqualDates", "1000000", 500, "15.06.1996", "15.06.1996", "30/360", 'T', 0, 0, 0, 0, "0", "1000000"},
      {"EqualDatesLastFeb", "1000000", 500, "28.02.1991", "28.02.1991", "30/360", 'J', 0, 0, 0, 0, "0", "1000000"},
      // 99 999 interest days, the most the field holds.
      {"MaxDaysGerman", "100000", 100, "01.01.1900", "10.10.2177", "30/360", 'J', 99999, 277, 9, 9, "1486263", "1586263"},
      {"MaxDaysAct365Daily", "100000", 1, "01.01.1900", "15.10.2173", "act/365", 'T', 99999, 273, 9, 14, "2778", "102778"},
      // The largest capital; the largest payout that fits 16 integer digits.
      {"MaxCapital", "999999999999", 9999, "01.01.1996", "01.01.1997", "30/360", 'J', 360, 1, 0, 0, "999899999999", "1999899999998"},
      {"LargestPayout", "999999999999", 9999, "01.01.1996", "01.01.2015", "30/360", 'J', 6840, 19, 0, 0, "523789150469104143", "523790150469104142"},
      {"ZeroRate", "1000000", 0, "01.01.1996", "01.07.1996", "act/365", 'T', 182, 0, 6, 0, "0", "1000000"},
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
  EXPECT_EQ(none.report->notes[0].german(),
            "Mit 0 Sparjahren gibt es keine Sparphase: die monatliche Sparrate ist 0 DM, und die "
            "Einmalanlage ist das Endkapital selbst.");
  EXPECT_EQ(none.report->notes[0].english(),
            "With 0 years of saving there is no saving phase: the monthly savings rate is 0 DM "
            "and the one-time deposit is the final capital itself.");
  const preparation nought = prepare(report_kind::zielkapital,
                                     {{"endkapital", "50.000"}, {"laufzeit", "10"},
                                      {"rendite", "0"}, {"sparjahr", "1996"}});
  ASSERT_TRUE(nought.report);
  ASSERT_EQ(nought.report->notes.size(), 1u);
  EXPECT_EQ(nought.report->notes[0].german(),
            "Bei einer Rendite von 0 % bringt das Kapital nichts ein; ohne Kapitalverzehr ist die "
            "monatliche Rente daher 0 DM.");
  EXPECT_EQ(nought.report->notes[0].english(),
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
