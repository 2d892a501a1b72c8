// The figures of the savings goals and of festgeld, through prepare(), each
// against a value worked out independently with exact fractions
// (launcher/figures_test_expected.py prints them).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "launcher/figures.h"
#include "launcher/launcher.h"

namespace quantomat::launcher {
namespace {

// The parameter at a position counted from 1, as the manual pages number it.
std::string parameter(const prepared_report& report, int position) {
  // at() checks the index, so a position past the end of the list ends the test with an exception
  // instead of reading foreign memory. Position 0 would wrap to a huge index and end the same way.
  return report.parameters.at(static_cast<std::size_t>(position - 1));
}

// Pads on the left to the fixed width of a parameter field: zeros("550", 4) gives "0550". The
// digits must not be longer than the width, because the subtraction is unsigned and would wrap to
// a huge count.
std::string zeros(std::string digits, std::size_t width) {
  return std::string(width - digits.size(), '0') + digits;
}

// Runs prepare() and turns each input error into a test failure. Without a report it returns an
// empty one, so callers have to check the number of parameters before they read a position.
prepared_report prepared(report_kind report, const inputs& given) {
  preparation p = prepare(report, given);
  // ADD_FAILURE records the error and goes on, so several errors of one call are all listed. The
  // ASSERT macros return without a value and could not be used in a function that returns a
  // report.
  for (const input_error& e : p.errors) ADD_FAILURE() << e.option << ": " << e.message;
  return p.report.value_or(prepared_report{});
}

// One row of the festgeld table: what is typed, then what the parameters must hold. The amounts
// are digit strings without leading zeros; the test pads them to the width of their field.
struct festgeld_case {
  std::string_view name;
  std::string_view pfennig;  // capital in Pfennig
  int rate;                  // hundredths of a percent
  std::string_view von, bis, method;
  char code;
  // days are the interest days, while years, months and period_days express the same period as a
  // calendar length. Both depend on the method: 28.02.2023 to 31.03.2023 is 32 days or 1 month 2
  // days under 30E/360, but 30 days or 1 month 0 days under 30/360.
  int days, years, months, period_days;
  std::string_view interest, payout;  // Pfennig
};

// Capital 100.000,00 is given as "100000,00" and so on: the cases give the
// capital in Pfennig and the test writes it in German notation.
std::string german_amount(std::string_view pfennig) {
  // At least three digits are needed so that one is left before the comma: "5" becomes "005" and
  // then "0,05". "1000000" becomes "10000,00", without points between the groups.
  std::string p(pfennig);
  if (p.size() < 3) p.insert(0, 3 - p.size(), '0');
  return p.substr(0, p.size() - 2) + "," + p.substr(p.size() - 2);
}
// The remainder has to keep its leading zero. A rate of 1 is written "0,01"; without the padding
// it would read "0,1", which is ten times as much.
std::string german_rate(int rate) {
  return std::to_string(rate / 100) + "," + zeros(std::to_string(rate % 100), 2);
}

// Each row goes through the same text parsing as a typed command, and the results are read back
// from the parameter list. OnceGerman by hand: 1000000 Pfennig * 0,055 * 719/360 = 109847,2, so
// 109847 Pfennig of interest and a payout of 1109847. MaxCapital at 99,99 % gives
// 999899999999,0001 and thus 999899999999. LargestPayout fills all 18 digits of the payout field.
TEST(FestgeldFiguresTest, InterestDaysPeriodInterestAndPayout) {
  // Pasted from launcher/figures_test_expected.py: every compounding code under every day count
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
  // All rows run in one test, so a wrong row does not keep the later ones from being checked.
  for (const festgeld_case& c : cases) {
    // The expectations below stand on the same lines for each row; the trace adds the row's name
    // to a failure, without which it could not be told which case went wrong.
    SCOPED_TRACE(c.name);
    // The options are passed as text in German notation, for instance kapital "10000,00" and
    // zinssatz "5,50" for the first row, so the parsing of the input is tested along with the
    // calculation.
    const prepared_report r = prepared(
        report_kind::festgeld, {{"kapital", german_amount(c.pfennig)},
                                {"zinssatz", german_rate(c.rate)},
                                {"von", std::string(c.von)},
                                {"bis", std::string(c.bis)},
                                {"verzinsung", std::string(1, c.code)},
                                {"zinsmethode", std::string(c.method)}});
    // Positions up to 18 are read below, so a list of another length is passed over here. An
    // ASSERT would leave the whole test and skip the remaining rows; errors from prepare() have
    // already been recorded by prepared().
    if (r.parameters.size() != 19) continue;
    // The capital is handed over in Pfennig with twelve digits, which the 999999999999 of
    // MaxCapital fills completely.
    EXPECT_EQ(parameter(r, 4), zeros(std::string(c.pfennig), 12));
    EXPECT_EQ(parameter(r, 11), zeros(std::string(c.interest), 18));
    EXPECT_EQ(parameter(r, 12), zeros(std::string(c.payout), 18));
    EXPECT_EQ(parameter(r, 13), std::string(1, c.code));
    // The rate stands in hundredths of a percent: 5,50 % is "0550", and the largest rate in the
    // table, 99,99 %, is "9999".
    EXPECT_EQ(parameter(r, 14), zeros(std::to_string(c.rate), 4));
    // Five digits hold at most 99999 days, the figure that the MaxDays rows reach exactly.
    EXPECT_EQ(parameter(r, 15), zeros(std::to_string(c.days), 5));
    // The calendar length follows from the smallest unit to the largest: days, months, years. The
    // widths differ too, with three, five and three digits, so swapping two positions shows up.
    EXPECT_EQ(parameter(r, 16), zeros(std::to_string(c.period_days), 3));
    EXPECT_EQ(parameter(r, 17), zeros(std::to_string(c.months), 5));
    EXPECT_EQ(parameter(r, 18), zeros(std::to_string(c.years), 3));
  }
}

// No zinsmethode is given, so this also fixes which method applies by default. From 28.02.1991 to
// 10.03.1991 the last day of February counts as a 30th: 30 + 10 - 30 = 10 days, where 30E/360
// gives 12. From 10.01.2001 to 28.02.2001 the end stays at 28: 30 + 18 = 48 days.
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
    // These cases have no names, so the two dates identify the row in a failure.
    SCOPED_TRACE(std::string(c.von) + " - " + std::string(c.bis));
    const prepared_report r =
        prepared(report_kind::festgeld, {{"kapital", "1000"}, {"zinssatz", "5"},
                                         {"von", std::string(c.von)}, {"bis", std::string(c.bis)},
                                         {"verzinsung", "K"}});
    // Here a wrong length ends the test at once, since the read at position 15 depends on it.
    ASSERT_EQ(r.parameters.size(), 19u);
    EXPECT_EQ(parameter(r, 15), zeros(std::to_string(c.days), 5));
  }
}

// The text is compared as a whole because its length has to stay at ten characters: day and month
// are filled up to two digits and the year to four, as 987 shows with "0987".
TEST(FestgeldFiguresTest, DatesAreWrittenWithTwoDigitDayAndMonth) {
  using namespace std::chrono;
  // The operator / of std::chrono builds the date in the order year, month, day, the reverse of
  // the text that is expected.
  EXPECT_EQ(figures::date_text(year{1996} / 3 / 1), "01.03.1996");
  EXPECT_EQ(figures::date_text(year{2024} / 2 / 29), "29.02.2024");
  EXPECT_EQ(figures::date_text(year{2177} / 12 / 31), "31.12.2177");
  EXPECT_EQ(figures::date_text(year{987} / 10 / 9), "09.10.0987");
}

// One row for a goal given as final capital. laufzeit is the number of years of saving and
// kapitalverzehr the years over which the capital is drawn down, with "N" for no drawdown.
struct zielkapital_case {
  std::string_view name;
  std::string_view endkapital;
  int laufzeit;
  std::string_view rendite, kapitalverzehr;
  // Savings rate and deposit are rounded up so that the goal is reached, the pension is rounded
  // down so that the capital lasts. ZeroReturnWithDrawdown shows both: 50000 / 120 = 416,67 gives
  // 417, and 50000 / 240 = 208,33 gives 208.
  std::string_view rate, deposit, pension;  // whole DM
};

// The rows include the ends of the ranges. LargestGoalOneYear at 0 % divides 99999999 by 12 to
// 8333333,25 twice: the rate becomes 8333334 and the pension 8333333. LargestPensionThatFits fills
// the seven digits of the pension field with 9999999.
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
    // As with festgeld, a row without its full list is passed over so that the next rows still
    // run. Position 13 is the highest one read.
    if (r.parameters.size() != 14) continue;
    EXPECT_EQ(parameter(r, 4), zeros(std::string(c.pension), 7));
    EXPECT_EQ(parameter(r, 9), zeros(std::string(c.rate), 7));
    EXPECT_EQ(parameter(r, 10), zeros(std::string(c.deposit), 8));
    // The last year is the first year of saving plus the term, so a term of 0 leaves 1996 itself
    // and 99 years end in 2095.
    EXPECT_EQ(parameter(r, 13), std::to_string(1996 + c.laufzeit));
  }
}

// The reverse of the row above: the monthly pension is given, and the capital behind it has to be
// worked out before the savings rate and the deposit that lead to it.
struct zielrente_case {
  std::string_view name;
  std::string_view rente;
  int laufzeit;
  std::string_view rendite, kapitalverzehr;
  std::string_view capital, rate, deposit;  // whole DM
};

// With no return the figures can be checked by hand. LargestPension needs 999999 * 12 = 11999988
// DM for one year, and saved over 60 months that is 199999,8, so 200000 DM a month. In
// NoSavingPhase the deposit equals the capital and the rate is 0.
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
    // Capital and deposit have nine digits here and the rate eight, so rate and deposit are each
    // one digit wider than for zielkapital. LargestCapitalThatFits needs that room: 999894158,
    // 999394361 and 16660668.
    EXPECT_EQ(parameter(r, 8), zeros(std::string(c.capital), 9));
    EXPECT_EQ(parameter(r, 9), zeros(std::string(c.rate), 8));
    EXPECT_EQ(parameter(r, 10), zeros(std::string(c.deposit), 9));
    EXPECT_EQ(parameter(r, 13), std::to_string(2000 + c.laufzeit));
  }
}

// Leaves out kapitalverzehr in all three calls, which means no drawdown. The first call meets the
// condition of one note, the second that of the other, and the third meets neither.
TEST(SavingsGoalFiguresTest, NotesForNoSavingPhaseAndANoughtPension) {
  const preparation none = prepare(report_kind::zielkapital,
                                   {{"endkapital", "50.000"}, {"laufzeit", "0"},
                                    {"rendite", "6,5"}, {"sparjahr", "1996"}});
  // The report is an optional, and following it with -> while it is empty would be undefined. The
  // ASSERT leaves the test before that, just as the next one guards the access to notes[0].
  ASSERT_TRUE(none.report);
  ASSERT_EQ(none.report->notes.size(), 1u);
  // One note carries both languages, so both texts are compared in full; a change of wording in
  // the phrases has to be made here as well.
  EXPECT_EQ(none.report->notes[0].german(),
            "Mit 0 Sparjahren gibt es keine Sparphase: die monatliche Sparrate ist 0 DM, und die "
            "Einmalanlage ist das Endkapital selbst.");
  EXPECT_EQ(none.report->notes[0].english(),
            "With 0 years of saving there is no saving phase: the monthly savings rate is 0 DM "
            "and the one-time deposit is the final capital itself.");
  // With a term of 10 years the first note must be gone, so the count of 1 also shows that the two
  // conditions are told apart.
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
  // The counterpart of the two cases above: an ordinary goal must come without a note, otherwise a
  // note issued for each report would still pass.
  const preparation plain = prepare(report_kind::zielkapital,
                                    {{"endkapital", "50.000"}, {"laufzeit", "10"},
                                     {"rendite", "6,5"}, {"sparjahr", "1996"}});
  ASSERT_TRUE(plain.report);
  EXPECT_TRUE(plain.report->notes.empty());
}

}  // namespace
}  // namespace quantomat::launcher

// The structures behind the figures: the festgeld credits and the savings
// goal's intermediate values, with values worked out by python3 fractions.
namespace quantomat::launcher {
namespace {

using namespace std::chrono;

// GMP does not reduce a fraction built from two numbers, and its comparison expects reduced ones.
// Without canonicalize(), 45/1000 would not compare equal to 9/200. The denominator must not be 0.
mpq_class fraction(long a, long b) {
  mpq_class r(a, b);
  r.canonicalize();
  return r;
}

// Each credit is rounded to whole Pfennig and then earns interest itself. 100000 * 0,12 * 31/360 =
// 1033,33 gives 1033; 101033 * 0,12 * 28/360 = 942,97 gives 943; 101976 * 0,12 * 5/360 = 169,96
// gives 170. Together that is 2146.
TEST(CreditScheduleTest, EachCreditWithItsDaysAndCapitals) {
  // 1.000,00 DM at 12 % from 15.01.2001 to 20.03.2001, monthly, act/360:
  // months of 31 and 28 days, then 5 days.
  const figures::credit_schedule s = figures::festgeld_schedule(
      100000, 1200, 2001y / 1 / 15, 2001y / 3 / 20, figures::day_count::act_360,
      figures::compounding::monthly);
  struct expected_credit {
    figures::date from, to;
    long days;
    long before, interest, after;
  };
  // The rows form a chain: each period begins on the day the previous one ended, and each
  // capital_before is the capital_after of the row above. The last row is the broken month that
  // remains at the end.
  const expected_credit expected[] = {
      {2001y / 1 / 15, 2001y / 2 / 15, 31, 100000, 1033, 101033},
      {2001y / 2 / 15, 2001y / 3 / 15, 28, 101033, 943, 101976},
      {2001y / 3 / 15, 2001y / 3 / 20, 5, 101976, 170, 102146},
  };
  // The loop uses one index for both lists, so their lengths must agree before it starts.
  ASSERT_EQ(s.credits.size(), std::size(expected));
  for (std::size_t k = 0; k < s.credits.size(); ++k) {
    SCOPED_TRACE(k);
    const figures::credit& c = s.credits[k];
    EXPECT_EQ(c.from, expected[k].from);
    EXPECT_EQ(c.to, expected[k].to);
    EXPECT_EQ(c.days, expected[k].days);
    // Under act/360 the year has one length, so the days of a credit are not divided up and there
    // is a single entry to look at.
    ASSERT_EQ(c.by_year.size(), 1u);
    EXPECT_EQ(c.by_year[0].year_length, 360);
    // The share is the rate times the days over the year, kept as an exact fraction: 12/100 *
    // 31/360 = 372/36000 = 31/3000 for the first credit. Rounding comes in when it is multiplied
    // by the capital.
    EXPECT_EQ(c.share, fraction(12 * expected[k].days, 36000));
    EXPECT_EQ(c.capital_before, expected[k].before);
    EXPECT_EQ(c.interest, expected[k].interest);
    EXPECT_EQ(c.capital_after, expected[k].after);
  }
  // The totals have to agree with the credits: 31 + 28 + 5 = 64 days, and 102146 - 100000 = 2146
  // Pfennig of interest.
  EXPECT_EQ(s.interest_days, 64);
  EXPECT_EQ(s.payout, 102146);
  EXPECT_EQ(s.interest(), 2146);
  EXPECT_EQ(s.year_lengths, std::vector<int>{360});
}

// Checks that a period over New Year is divided at the first of January, each part being measured
// against the length of its own year.
TEST(CreditScheduleTest, ActActSplitsTheDaysByTheirYear) {
  // 10.000,00 DM at 4 % from 01.07.2003 to 01.07.2004 once: 184 days of
  // 2003 over 365 and 182 of 2004 over 366, share 66887/1669875.
  const figures::credit_schedule s = figures::festgeld_schedule(
      1000000, 400, 2003y / 7 / 1, 2004y / 7 / 1, figures::day_count::act_act,
      figures::compounding::once);
  ASSERT_EQ(s.credits.size(), 1u);
  const figures::credit& c = s.credits[0];
  ASSERT_EQ(c.by_year.size(), 2u);
  // From 01.07. to the end of 2003 there are 31 + 31 + 30 + 31 + 30 + 31 = 184 days; the 182 days
  // of 2004 include 29.02. The entries are expected in the order of the years.
  EXPECT_EQ(c.by_year[0].year_length, 365);
  EXPECT_EQ(c.by_year[0].days, 184);
  EXPECT_EQ(c.by_year[1].year_length, 366);
  EXPECT_EQ(c.by_year[1].days, 182);
  EXPECT_EQ(c.share, fraction(66887, 1669875));
  EXPECT_EQ(c.interest, 40055);
  // The extra parentheses keep the comma inside the braces from being taken by the macro as a
  // separator of its arguments.
  EXPECT_EQ((s.year_lengths), (std::vector<int>{365, 366}));
  // Yearly: the same single credit.
  const figures::credit_schedule yearly = figures::festgeld_schedule(
      1000000, 400, 2003y / 7 / 1, 2004y / 7 / 1, figures::day_count::act_act,
      figures::compounding::yearly);
  // The period is exactly one year long, so yearly compounding has nothing to credit before the
  // end and must arrive at the same payout.
  ASSERT_EQ(yearly.credits.size(), 1u);
  EXPECT_EQ(yearly.payout, s.payout);
}

// An oracle that answers from a table of ends by amount, and records what
// it was asked.
struct fake_tables {
  std::map<long, figures::table_end> ends;
  std::vector<long> asked;
  // The returned function holds a pointer to this object, so the object has to stay alive and in
  // its place for as long as the function is used.
  figures::table_oracle oracle() {
    // The table, the term and the rate of return are ignored; the amount in whole DM alone selects
    // the answer. An end meant for the savings rate therefore also answers for a deposit of the
    // same amount.
    return [this](figures::savings_table, const mpz_class& amount, int, int) {
      asked.push_back(amount.get_si());
      const auto it = ends.find(amount.get_si());
      // An amount that a test did not list ends at a capital of 0 Pfennig, so it does not reach
      // any positive goal.
      return it == ends.end() ? figures::table_end{figures::table_end::kind::capital, 0}
                              : it->second;
    };
  }
};

// Follows the correction of a rounded figure by the table. The goal is 27400 Pfennig: a deposit of
// 15 DM ends at 27399, one Pfennig short, so 16 DM is asked next and reaches 29226. Hence two
// answers, 1 DM added and 16 printed. The savings rate of 1 DM reaches 27400 at once and stays as
// it is.
TEST(SavingsGoalStructureTest, TheIntermediateValuesAndTheTablesAnswers) {
  // 274 DM after 66 years at 4,5 % without drawdown: f = 4917/400,
  // exact deposit 14,9995 -> 15; the table says 273,99 for 15, 274,xx for 16.
  using kind = figures::table_end::kind;
  fake_tables t;
  t.ends = {{1, {kind::capital, 27400}}, {15, {kind::capital, 27399}}, {16, {kind::capital, 29226}}};
  const figures::savings_goal s =
      figures::savings_goal_for_capital(274, 66, 450, std::nullopt, t.oracle());
  EXPECT_EQ(s.i, fraction(45, 1000));
  EXPECT_EQ(s.q, fraction(1045, 1000));
  EXPECT_EQ(s.f, fraction(4917, 400));
  EXPECT_EQ(s.deposit.ceiling, 15);
  EXPECT_EQ(s.deposit.exact, mpq_class(274) / s.q_n);
  EXPECT_EQ(s.deposit.printed, 16);
  EXPECT_EQ(s.deposit.added, 1);
  ASSERT_EQ(s.deposit.answers.size(), 2u);
  EXPECT_EQ(s.deposit.answers[0].pfennig, 27399);
  // not_asked gives the reason why the table was left out; here it has to be empty because the
  // table did answer.
  EXPECT_FALSE(s.deposit.not_asked);
  EXPECT_EQ(s.savings_rate.ceiling, 1);  // 274 / (f s(66)) = 0,058
  EXPECT_EQ(s.savings_rate.printed, 1);
  EXPECT_EQ(s.savings_rate.added, 0);
  EXPECT_EQ(s.pension.pension, 1);  // floor(274 * 0,045 / 12,2925) = 1
  EXPECT_EQ(s.pension.capital, 274);
}

// Each block has its own fake_tables, so the list of asked amounts begins empty and an entry can
// come from that block's call alone.
TEST(SavingsGoalStructureTest, NoTableToAskOrAnOverflowLeaveTheExactFigure) {
  using kind = figures::table_end::kind;
  {
    // No saving phase: nothing is asked.
    fake_tables t;
    // With a term of 0 years no month is left to save in, so the rate is 0 and the deposit is the
    // goal itself.
    const figures::savings_goal s =
        figures::savings_goal_for_capital(50000, 0, 650, 20, t.oracle());
    EXPECT_TRUE(t.asked.empty());
    EXPECT_EQ(s.savings_rate.printed, 0);
    EXPECT_EQ(s.deposit.printed, 50000);
    EXPECT_EQ(s.deposit.not_asked, figures::goal_figure::unasked::no_saving_phase);
  }
  {
    // 99.999.999 DM in one year at 0 %: the rate 8.333.334 DM is beyond
    // ratenplan's field, the deposit 99.999.999 beyond einmalplan's.
    fake_tables t;
    const figures::savings_goal s =
        figures::savings_goal_for_capital(99999999, 1, 0, 1, t.oracle());
    // An empty list shows that the table was left alone, not merely that its answer was unused.
    EXPECT_TRUE(t.asked.empty());
    EXPECT_EQ(s.savings_rate.printed, 8333334);
    EXPECT_EQ(s.savings_rate.not_asked, figures::goal_figure::unasked::beyond_field);
    EXPECT_EQ(s.deposit.printed, 99999999);
  }
  {
    // A table that overflows: the exact figure stands.
    fake_tables t;
    t.ends = {{1, {kind::overflowed, 0}}};
    // Both figures come out as 1 DM, and the table answers overflowed for that amount. This must
    // not count as a goal missed, or the search would raise the amount further; added stays 0.
    const figures::savings_goal s =
        figures::savings_goal_for_capital(99999999, 99, 9999, 99, t.oracle());
    EXPECT_EQ(s.savings_rate.printed, 1);
    EXPECT_EQ(s.deposit.printed, 1);
    EXPECT_EQ(s.deposit.added, 0);
  }
  {
    // zielrente at 0 % without drawdown: no capital suffices, nothing asked.
    fake_tables t;
    // Capital that earns nothing and may not be touched cannot pay a pension of 1000 DM, however
    // large it is. The result is a flag instead of a figure.
    const figures::savings_goal s =
        figures::savings_goal_for_pension(1000, 10, 0, std::nullopt, t.oracle());
    EXPECT_FALSE(s.pension.capital_suffices);
    EXPECT_TRUE(t.asked.empty());
  }
}

// Two limits meet in ratenplan, the field of four digits and the total paid in. At 83 years the
// total would allow 9999999,99 / 996 = 10040, so the field decides with 9999; at 84 years
// 9999999,99 / 1008 = 9920,6 is the smaller one. A single deposit is not multiplied by the months,
// so einmalplan keeps 9999999 at 99 years.
TEST(SavingsGoalStructureTest, RatenplanTakesTotalsUpTo9999999Point99) {
  // 9.999.999,99 / (12 * 99) = 8.417,50...: 8.417 DM a month over 99 years.
  EXPECT_EQ(figures::largest_table_amount(figures::savings_table::ratenplan, 99), 8417);
  EXPECT_EQ(figures::largest_table_amount(figures::savings_table::ratenplan, 83), 9999);
  EXPECT_EQ(figures::largest_table_amount(figures::savings_table::ratenplan, 84), 9920);
  EXPECT_EQ(figures::largest_table_amount(figures::savings_table::einmalplan, 99), 9999999);
}

}  // namespace
}  // namespace quantomat::launcher
