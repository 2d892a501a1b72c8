// The savings plan's table against plans worked out apart from it with
// exact fractions (launcher/savings_plan_test_expected.py prints the table of
// cases), the savings rule it agrees with, and solving for each unknown.
#include "launcher/savings_plan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "launcher/input.h"

namespace quantomat::launcher::savings_plan {
namespace {

constexpr auto monthly = rhythm::monthly;
constexpr auto quarterly = rhythm::quarterly;
constexpr auto half_yearly = rhythm::half_yearly;
constexpr auto yearly = rhythm::yearly;
constexpr auto in_advance = timing::in_advance;
constexpr auto in_arrears = timing::in_arrears;
constexpr auto percent = dynamics::kind::percent;
constexpr auto amount = dynamics::kind::amount;
constexpr auto year_end = crediting::year_end;
constexpr auto anniversary = crediting::anniversary;
constexpr auto german = figures::day_count::german_30_360;
constexpr auto european = figures::day_count::european_30_360;
constexpr auto act_360 = figures::day_count::act_360;
constexpr auto act_365 = figures::day_count::act_365;
constexpr auto act_act = figures::day_count::act_act;
constexpr auto half_year_ends = crediting::half_yearly;
constexpr auto quarter_ends = crediting::quarterly;
constexpr auto month_ends = crediting::monthly;

date on(int y, unsigned m, unsigned d) {
  return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

std::string cents(std::int64_t c) { return input::german_digits(std::to_string(c), 2); }
// Cents as the script prints them: no thousands points.
std::string plain(std::int64_t c) {
  std::string s = cents(c);
  std::erase(s, '.');
  return s;
}

std::string row_text(const row& r) {
  std::string text = figures::date_text(r.dated) + " " + plain(r.payments) + " " + plain(r.interest) +
                     " " + plain(r.capital);
  if (r.purchasing_power) text += " " + plain(*r.purchasing_power);
  return text;
}

mpz_class floor_of_half_up(const mpq_class& x) {
  mpz_class r;
  const mpq_class shifted = x + mpq_class(1, 2);
  mpz_fdiv_q(r.get_mpz_t(), shifted.get_num_mpz_t(), shifted.get_den_mpz_t());
  return r;
}

struct plan_case {
  const char* name;
  terms plan;
  std::size_t rows;
  std::vector<std::string> shown;  // every row, or the first two and the last two
  std::string paid, credited, end;
  std::optional<long> rendite;
};

TEST(SavingsPlanTest, TablesOfIndependentlyWorkedPlans) {
  // Pasted from launcher/savings_plan_test_expected.py: each rhythm, timing, credit kind and method at least once, Dynamik by percent
  // and by amount, inflation, starts on a 31st and on 29.02., one month, and
  // 99 years 11 months; the first five are the worked figures of the plan's
  // rule (before taxes).
  const plan_case cases[] = {
      {"WorkedMonthly", {0, 10000, monthly, in_advance, {}, 3000, year_end, german, on(2026, 1, 1), 12, 200},
       1, {"31.12.2026 1200,00 19,50 1219,50 1195,59"},
       "1200,00", "19,50", "1219,50", 300},
      {"WorkedQuarterlyInArrears", {0, 10000, quarterly, in_arrears, {}, 4000, year_end, german, on(2026, 7, 1), 12, std::nullopt},
       2, {"31.12.2026 200,00 1,00 201,00", "30.06.2027 200,00 5,02 406,02"},
       "400,00", "6,02", "406,02", 407},
      {"WorkedYearlyDynamik", {0, 120000, yearly, in_arrears, {percent, 1000}, 0, year_end, german, on(2026, 1, 1), 24, std::nullopt},
       2, {"31.12.2026 1200,00 0,00 1200,00", "31.12.2027 1320,00 0,00 2520,00"},
       "2520,00", "0,00", "2520,00", 0},
      {"WorkedStartCapitalAnniversary", {1000000, 0, monthly, in_advance, {}, 4000, anniversary, german, on(2026, 1, 1), 24, std::nullopt},
       2, {"01.01.2027 10000,00 400,00 10400,00", "01.01.2028 0,00 416,00 10816,00"},
       "10000,00", "816,00", "10816,00", 400},
      {"WorkedDmThreeYears", {20000000, 0, monthly, in_advance, {}, 6000, year_end, german, on(1996, 1, 1), 36, std::nullopt},
       3, {"31.12.1996 200000,00 12000,00 212000,00", "31.12.1997 0,00 12720,00 224720,00", "31.12.1998 0,00 13483,20 238203,20"},
       "200000,00", "38203,20", "238203,20", 599},
      {"HalfYearlyCreditsAct360", {500000, 15050, monthly, in_advance, {percent, 200}, 3250, half_year_ends, act_360, on(2026, 3, 15), 30, 210},
       3, {"31.12.2026 6505,00 153,64 6658,64 6555,39", "31.12.2027 1836,10 251,85 8746,59 8433,86", "14.09.2028 1246,50 220,21 10213,30 9695,68"},
       "9587,60", "625,70", "10213,30", 333},
      {"QuarterlyCreditsAct365InArrears", {0, 30000, quarterly, in_arrears, {amount, 2500}, 2125, quarter_ends, act_365, on(2025, 11, 1), 36, std::nullopt},
       4, {"31.12.2025 0,00 0,00 0,00", "31.12.2026 1200,00 13,92 1213,92", "31.12.2027 1300,00 41,09 2555,01", "31.10.2028 1400,00 56,92 4011,93"},
       "3900,00", "111,93", "4011,93", 214},
      {"MonthlyCreditsActAct", {123456, 5000, monthly, in_arrears, {}, 4999, month_ends, act_act, on(2027, 12, 31), 27, 175},
       4, {"31.12.2027 1234,56 0,17 1234,73 1234,73", "31.12.2028 600,00 77,22 1911,95 1879,07", "31.12.2029 600,00 111,89 2623,84 2534,36", "30.03.2030 150,00 32,73 2806,57 2699,05"},
       "2584,56", "222,01", "2806,57", 511},
      {"ThirtyFirstGerman", {0, 7500, monthly, in_advance, {}, 2750, anniversary, german, on(2026, 1, 31), 18, std::nullopt},
       2, {"31.01.2027 900,00 13,41 913,41", "31.07.2027 450,00 16,17 1379,58"},
       "1350,00", "29,58", "1379,58", 277},
      {"ThirtyFirstEuropean", {0, 7500, monthly, in_arrears, {amount, 500}, 2750, month_ends, european, on(2026, 1, 31), 18, 300},
       2, {"31.12.2026 825,00 9,60 834,60 812,26", "30.07.2027 555,00 17,22 1406,82 1345,66"},
       "1380,00", "26,82", "1406,82", 279},
      {"LeapDayGermanAnniversary", {1000000, 0, monthly, in_advance, {}, 5000, anniversary, german, on(2024, 2, 29), 48, std::nullopt},
       4, {"28.02.2025 10000,00 500,00 10500,00", "28.02.2026 0,00 525,00 11025,00", "28.02.2027 0,00 551,25 11576,25", "29.02.2028 0,00 577,20 12153,45"},
       "10000,00", "2153,45", "12153,45", 499},
      {"LeapYearTwentyEighthGerman", {1000000, 0, monthly, in_advance, {}, 5000, anniversary, german, on(2024, 2, 28), 36, std::nullopt},
       3, {"28.02.2025 10000,00 502,78 10502,78", "28.02.2026 0,00 525,14 11027,92", "28.02.2027 0,00 548,33 11576,25"},
       "10000,00", "1576,25", "11576,25", 500},
      {"LeapDayEuropeanAnniversary", {1000000, 0, monthly, in_advance, {}, 5000, anniversary, european, on(2024, 2, 29), 48, std::nullopt},
       4, {"28.02.2025 10000,00 498,61 10498,61", "28.02.2026 0,00 524,93 11023,54", "28.02.2027 0,00 551,18 11574,72", "29.02.2028 0,00 580,34 12155,06"},
       "10000,00", "2155,06", "12155,06", 500},
      {"LeapDayRatesActAct", {0, 20000, monthly, in_advance, {percent, 350}, 3125, year_end, act_act, on(2024, 2, 29), 40, 180},
       4, {"31.12.2024 2200,00 29,20 2229,20 2196,26", "31.12.2025 2477,00 105,74 4811,94 4657,00", "31.12.2026 2563,75 187,71 7563,40 7190,44", "28.06.2027 1101,25 124,47 8789,12 8281,41"},
       "8342,00", "447,12", "8789,12", 314},
      {"HalfYearlyRatesInAdvance", {250000, 60000, half_yearly, in_advance, {percent, 500}, 1875, anniversary, european, on(2001, 9, 30), 60, std::nullopt},
       5, {"30.09.2002 3700,00 63,75 3763,75", "30.09.2003 1260,00 88,29 5112,04", "30.09.2004 1323,00 114,46 6549,50", "30.09.2005 1389,16 142,34 8081,00", "30.09.2006 1458,62 172,03 9711,65"},
       "9130,78", "580,87", "9711,65", 187},
      {"YearlyRatesActAct", {0, 240000, yearly, in_advance, {amount, 12000}, 6500, year_end, act_act, on(1998, 6, 1), 60, 150},
       6, {"31.12.1998 2400,00 91,46 2491,46 2469,85", "31.12.1999 2520,00 257,98 5269,44 5146,53", "31.12.2000 2640,00 442,85 8352,29 8036,93", "31.12.2001 2760,00 648,08 11760,37 11149,09", "31.12.2002 2880,00 874,18 15514,55 14490,77", "31.05.2003 0,00 417,19 15931,74 14788,80"},
       "13200,00", "2731,74", "15931,74", 653},
      {"HalfYearlyInArrearsMonthlyCredits", {0, 90000, half_yearly, in_arrears, {}, 999, month_ends, act_365, on(2010, 8, 31), 42, std::nullopt},
       5, {"31.12.2010 0,00 0,00 0,00", "31.12.2011 1800,00 10,60 1810,60", "31.12.2012 1800,00 28,85 3639,45", "31.12.2013 1800,00 47,16 5486,61", "27.02.2014 900,00 8,72 6395,33"},
       "6300,00", "95,33", "6395,33", 100},
      {"YearlyInArrearsQuarterlyCredits", {1000, 100000, yearly, in_arrears, {percent, 9999}, 12345, quarter_ends, german, on(1999, 2, 28), 48, 9999},
       5, {"31.12.1999 10,00 1,07 11,07 6,04", "31.12.2000 1000,00 109,30 1120,37 305,58", "31.12.2001 1999,90 359,08 3479,35 474,53", "31.12.2002 3999,60 878,26 8357,21 569,92", "27.02.2003 7998,80 163,35 16519,36 1032,67"},
       "15008,30", "1511,06", "16519,36", 1290},
      {"QuarterlyInAdvanceHalfYearly", {0, 45000, quarterly, in_advance, {}, 7777, half_year_ends, german, on(2030, 5, 31), 33, std::nullopt},
       4, {"31.12.2030 1350,00 35,40 1385,40", "31.12.2031 1800,00 174,96 3360,36", "31.12.2032 1800,00 331,54 5491,90", "27.02.2033 0,00 67,62 5559,52"},
       "4950,00", "609,52", "5559,52", 792},
      {"OneMonth", {100000, 10000, monthly, in_advance, {}, 6000, year_end, act_360, on(2026, 6, 10), 1, 250},
       1, {"09.07.2026 1100,00 5,50 1105,50 1103,20"},
       "1100,00", "5,50", "1105,50", 626},
      {"OneMonthInArrears", {0, 10000, monthly, in_arrears, {}, 6000, anniversary, german, on(2026, 6, 10), 1, std::nullopt},
       1, {"10.07.2026 100,00 0,00 100,00"},
       "100,00", "0,00", "100,00", std::nullopt},
      {"NoInterest", {100, 2500, monthly, in_advance, {amount, 100}, 0, month_ends, act_act, on(2026, 1, 1), 25, std::nullopt},
       3, {"31.12.2026 301,00 0,00 301,00", "31.12.2027 312,00 0,00 613,00", "31.01.2028 27,00 0,00 640,00"},
       "640,00", "0,00", "640,00", 0},
      {"NinetyNineYearsElevenMonths", {500000, 15050, monthly, in_advance, {percent, 200}, 3000, year_end, german, on(1926, 3, 1), 1199, 200},
       101, {"31.12.1926 6505,00 145,69 6650,69 6541,66", "31.12.1927 1836,10 229,28 8716,07 8405,08", "31.12.2025 12784,40 66243,02 2280220,52 315777,56", "31.01.2026 1068,86 5703,22 2286992,60 316197,04"},
       "567783,66", "1719208,94", "2286992,60", 300},
      {"NinetyNineYearsElevenMonthsActAct", {0, 1000, monthly, in_arrears, {amount, 10}, 1500, month_ends, act_act, on(1900, 12, 31), 1199, std::nullopt},
       101, {"31.12.1900 0,00 0,00 0,00", "31.12.1901 120,00 0,84 120,84", "31.12.1999 237,60 555,11 37436,35", "29.11.2000 218,90 517,02 38172,27"},
       "17920,10", "20252,17", "38172,27", 151},
      {"LargestRateOneYear", {0, 9999999999, monthly, in_advance, {}, 99999, month_ends, act_360, on(9998, 1, 1), 12, std::nullopt},
       1, {"31.12.9998 1199999999,88 917871637,67 2117871637,55"},
       "1199999999,88", "917871637,67", "2117871637,55", 16463},
  };
  for (const plan_case& c : cases) {
    SCOPED_TRACE(c.name);
    const table t = compute(c.plan, detail::rows);
    ASSERT_FALSE(t.outgrown);
    ASSERT_EQ(t.rows.size(), c.rows);
    std::vector<std::string> shown;
    for (std::size_t k = 0; k < t.rows.size(); ++k) {
      if (t.rows.size() <= 6 || k < 2 || k + 2 >= t.rows.size()) shown.push_back(row_text(t.rows[k]));
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(plain(t.total_payments), c.paid);
    EXPECT_EQ(plain(t.total_interest), c.credited);
    EXPECT_EQ(plain(t.end_capital), c.end);
    EXPECT_EQ(t.end_capital, t.rows.back().capital);
    EXPECT_EQ(annual_rate(t), c.rendite);
  }
}


#ifdef QUANTOMAT_SANITIZED
constexpr int kRandomCases = 40;
#else
constexpr int kRandomCases = 400;
#endif

mpq_class of(std::int64_t cents) { return mpq_class(static_cast<long>(cents)); }

// Monthly in advance from a 1 January, credited at the year's end under
// 30/360: rate m of a year earns (13 - m)/12 of a year's interest, so a
// year takes a capital K to K (1 + i) + R (12 + 6,5 i) before rounding,
// the savings rule of the table reports; and the credit is that interest
// rounded half up.
TEST(SavingsPlanTest, AgreesWithTheSavingsRuleBeforeRounding) {
  std::mt19937_64 random(20260101);
  for (int n = 0; n < kRandomCases; ++n) {
    terms plan;
    plan.start_capital = static_cast<std::int64_t>(random() % 10'000'000'000ULL);
    plan.rate = static_cast<std::int64_t>(random() % 100'000'000ULL);
    plan.interest = static_cast<int>(random() % 100'000);
    plan.start = on(1900 + static_cast<int>(random() % 200), 1, 1);
    plan.months = 12 * (1 + static_cast<int>(random() % 30));
    if (random() % 2 == 0) plan.rise = {percent, static_cast<std::int64_t>(random() % 1000)};
    const table t = compute(plan, detail::steps);
    if (t.outgrown) continue;
    SCOPED_TRACE("case " + std::to_string(n));
    ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(plan.months / 12));
    ASSERT_EQ(t.credits.size(), t.rows.size());
    mpq_class i(plan.interest, 100000);
    i.canonicalize();
    std::int64_t capital = plan.start_capital;
    for (std::size_t y = 0; y < t.rows.size(); ++y) {
      const mpq_class rate = of(rate_of_period(plan, static_cast<int>(12 * y)));
      const mpq_class rule = of(capital) * (1 + i) + rate * (12 + mpq_class(13, 2) * i);
      EXPECT_EQ(of(capital) + 12 * rate + t.credits[y].accrued, rule) << "year " << y;
      const mpz_class rounded = floor_of_half_up(t.credits[y].accrued);
      EXPECT_EQ(mpz_class(static_cast<long>(t.credits[y].interest)), rounded) << "year " << y;
      capital = t.rows[y].capital;
    }
  }
}

// A start capital alone, credited on each anniversary under 30/360 or
// 30E/360, takes K <- K + rnd(K i) each year: every year of the plan is 360
// interest days. Not so from 29.02. under 30E/360 (359 days to 28.02.), nor
// under 30/360 from a February end or from 28.02. of a leap year, whose
// anniversaries in common years are February ends, counted as the 30th
// inside the plan (362 days in the first year): the random starts avoid
// them.
TEST(SavingsPlanTest, StartCapitalAloneOnAnniversariesEarnsTheRateEachYear) {
  std::mt19937_64 random(29022024);
  for (int n = 0; n < kRandomCases; ++n) {
    terms plan;
    plan.start_capital = 1 + static_cast<std::int64_t>(random() % 10'000'000'000ULL);
    plan.interest = static_cast<int>(random() % 100'000);
    plan.credited = anniversary;
    plan.method = random() % 2 == 0 ? german : european;
    plan.start = on(1900 + static_cast<int>(random() % 200), 1 + static_cast<unsigned>(random() % 12),
                    1 + static_cast<unsigned>(random() % 28));
    if (plan.start.month() == std::chrono::February && plan.start.day() >= std::chrono::day{28} &&
        plan.method == german) {
      continue;
    }
    plan.months = 12 * (1 + static_cast<int>(random() % 40));
    const table t = compute(plan, detail::rows);
    if (t.outgrown) continue;
    SCOPED_TRACE("case " + std::to_string(n));
    mpq_class i(plan.interest, 100000);
    i.canonicalize();
    mpz_class k(static_cast<long>(plan.start_capital));
    for (const row& r : t.rows) {
      k += floor_of_half_up(mpq_class(k) * i);
      EXPECT_EQ(mpz_class(static_cast<long>(r.capital)), k) << figures::date_text(r.dated);
    }
  }
}

// Every row's Kaufkraft against the exact quotient Kapital / ((1 + j)^w *
// (1 + j r / 12)), rounded half up, on random plans: the quick way and the
// exact one near a half must agree.
TEST(SavingsPlanTest, PurchasingPowerIsTheExactQuotientRounded) {
  std::mt19937_64 random(1952);
  long rows = 0;
  for (int n = 0; n < kRandomCases; ++n) {
    terms plan;
    plan.start_capital = static_cast<std::int64_t>(random() % 10'000'000'000ULL);
    plan.rate = static_cast<std::int64_t>(random() % 1'000'000ULL);
    plan.interest = static_cast<int>(random() % 10'000);
    plan.credited = random() % 2 == 0 ? year_end : anniversary;
    plan.start = on(1950 + static_cast<int>(random() % 100), 1 + static_cast<unsigned>(random() % 12), 1);
    plan.months = 1 + static_cast<int>(random() % 600);
    plan.inflation = static_cast<int>(random() % 10'000);
    const table t = compute(plan, detail::rows);
    if (t.outgrown) continue;
    for (const row& r : t.rows) {
      ++rows;
      mpz_class up, down;
      mpz_ui_pow_ui(up.get_mpz_t(), static_cast<unsigned long>(10000 + *plan.inflation),
                    static_cast<unsigned long>(r.whole_years));
      mpz_ui_pow_ui(down.get_mpz_t(), 10000, static_cast<unsigned long>(r.whole_years));
      mpq_class factor(up * (120000 + static_cast<long>(*plan.inflation) * r.remaining_months), down * 120000);
      factor.canonicalize();
      const mpz_class expected = floor_of_half_up(of(r.capital) / factor);
      ASSERT_EQ(mpz_class(static_cast<long>(r.purchasing_power.value_or(-1))), expected)
          << "case " << n << ", " << figures::date_text(r.dated);
    }
  }
  EXPECT_GT(rows, 0);
}

// A random plan of every kind, rates and amounts in reach of solving.
terms random_plan(std::mt19937_64& random) {
  constexpr rhythm rhythms[] = {monthly, quarterly, half_yearly, yearly};
  constexpr crediting credits[] = {year_end, anniversary, half_year_ends, quarter_ends, month_ends};
  constexpr figures::day_count methods[] = {german, european, act_360, act_365, act_act};
  terms plan;
  plan.every = rhythms[random() % 4];
  plan.paid = random() % 2 == 0 ? in_advance : in_arrears;
  plan.credited = credits[random() % 5];
  plan.method = methods[random() % 5];
  plan.start = on(1950 + static_cast<int>(random() % 100), 1 + static_cast<unsigned>(random() % 12),
                  1 + static_cast<unsigned>(random() % 31 % 28));
  const int step = static_cast<int>(plan.every);
  plan.months = step * (1 + static_cast<int>(random() % (360 / step)));
  plan.start_capital = static_cast<std::int64_t>(random() % 1'000'000'00ULL);
  plan.rate = static_cast<std::int64_t>(random() % 500'000ULL);
  plan.interest = static_cast<int>(random() % 12'000);
  switch (random() % 3) {
    case 0: break;
    case 1: plan.rise = {percent, static_cast<std::int64_t>(random() % 800)}; break;
    default: plan.rise = {amount, static_cast<std::int64_t>(random() % 5'000)}; break;
  }
  return plan;
}

// Solving for each unknown: the figure's table reaches the goal and one step
// less does not; a goal out of reach names the largest end capital.
TEST(SavingsPlanTest, SolvedFigureReachesTheGoalAndOneStepLessDoesNot) {
  std::mt19937_64 random(100008);
  constexpr unknown unknowns[] = {unknown::rate, unknown::start_capital, unknown::duration, unknown::interest};
  int found = 0, unreached = 0;
  for (int n = 0; n < kRandomCases; ++n) {
    const unknown which = unknowns[n % 4];
    terms plan = random_plan(random);
    if (which == unknown::duration && plan.every == monthly) plan.months = std::min(plan.months, 120);
    const std::int64_t base = compute(plan, detail::end_only).end_capital;
    const std::int64_t goal =
        1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(3 * base + 100'000'00));
    const solution s = solve(plan, which, goal);
    SCOPED_TRACE("case " + std::to_string(n) + ", goal " + cents(goal));
    const auto end_with = [&](std::int64_t value) {
      const table t = compute(with_value(plan, which, value), detail::end_only);
      EXPECT_FALSE(t.outgrown);
      return t.end_capital;
    };
    switch (s.what) {
      case solution::outcome::found: {
        ++found;
        EXPECT_GE(end_with(s.value), goal) << s.value;
        const std::int64_t least = which == unknown::duration ? 1 : 0;
        if (s.value > least) {
          EXPECT_LT(end_with(s.value - 1), goal) << s.value;
        }
        ASSERT_FALSE(s.last_tries.empty());
        EXPECT_EQ(s.last_tries.back().value, s.value);
        if (s.last_tries.size() == 2) {
          EXPECT_EQ(s.last_tries.front().value, s.value - 1);
        }
        break;
      }
      case solution::outcome::unreached:
        ++unreached;
        EXPECT_EQ(s.largest, end_with(largest_value(which, plan)));
        EXPECT_LT(s.largest, goal);
        break;
      case solution::outcome::outgrown: ADD_FAILURE() << "no Dynamik here drives a figure past its column"; break;
    }
  }
  EXPECT_GT(found, kRandomCases / 2);
  std::printf("random goals: %d found, %d out of reach\n", found, unreached);
  // Out of reach by any rate of interest: 100,00 a month for a year at
  // 99,999 % gives 1.200,00 + 100,00 × 0,99999 × 6,5 = 1.849,99 (rounded).
  terms plan;
  plan.rate = 10000;
  plan.start = on(2026, 1, 1);
  plan.months = 12;
  const solution s = solve(plan, unknown::interest, 200000);
  EXPECT_EQ(s.what, solution::outcome::unreached);
  EXPECT_EQ(s.largest, 184999);
  // Out of reach in 99 years 11 months at 0 %: 1.199 cents.
  plan.rate = 1;
  plan.interest = 0;
  const solution longest = solve(plan, unknown::duration, 1200);
  EXPECT_EQ(longest.what, solution::outcome::unreached);
  EXPECT_EQ(longest.largest, 1199);
  EXPECT_EQ(longest.tries, 1199);
}

// The worked figure: 5.000 EUR start, 2 % Dynamik, 3 %, 25 years from
// 01.01.2026, a goal of 100.000: 162,01 a month, ending at 100.008,00.
TEST(SavingsPlanTest, WorkedSolveForTheRate) {
  terms plan;
  plan.start_capital = 500000;
  plan.rise = {percent, 200};
  plan.interest = 3000;
  plan.start = on(2026, 1, 1);
  plan.months = 300;
  const solution s = solve(plan, unknown::rate, 10000000);
  ASSERT_EQ(s.what, solution::outcome::found);
  EXPECT_EQ(s.value, 16201);
  EXPECT_EQ(compute(with_value(plan, unknown::rate, 16201), detail::end_only).end_capital, 10000800);
  ASSERT_EQ(s.last_tries.size(), 2u);
  EXPECT_EQ(s.last_tries[0].value, 16200);
  EXPECT_LT(s.last_tries[0].end_capital, 10000000);
}

// A Dynamik that doubles the rate each year drives the capital past its
// column: the table stops in the row where the balance passes it, and a
// solve whose figure would overflow says so.
TEST(SavingsPlanTest, OutgrownTablesNameTheirFirstRow) {
  terms plan;
  plan.rate = 100;
  plan.every = yearly;
  plan.rise = {percent, 9999};
  plan.start = on(2000, 1, 1);
  plan.months = 12 * 50;
  // The rates 1,00, then each rnd(R * 1,9999): the one paid on 01.01.2033
  // (857.815.198,505... rounded, 8.578.151.985,05) brings the balance to
  // 17.157.161.870,09; it opens the row of 2033.
  const table t = compute(plan, detail::rows);
  ASSERT_TRUE(t.outgrown);
  EXPECT_EQ(t.outgrown->row, 33u);
  EXPECT_EQ(figures::date_text(t.outgrown->dated), "31.12.2033");
  plan.rate = 0;
  const solution s = solve(plan, unknown::rate, 100000);
  EXPECT_EQ(s.what, solution::outcome::outgrown);
  EXPECT_EQ(s.value, 1);
}

// The tax hook: each table makes a fresh withholding, which is called at
// each credit in date order with the credit's date and interest; its tax
// leaves the account there (and earns nothing after), never more than the
// interest. By hand: 10.000,00 at 4 % on anniversaries, a quarter of each
// credit withheld: 400,00 less 100,00, then 4 % of 10.300,00 = 412,00 less
// 103,00: 10.609,00.
TEST(SavingsPlanTest, TaxWithheldAtEachCredit) {
  terms plan;
  plan.start_capital = 1000000;
  plan.interest = 4000;
  plan.credited = anniversary;
  plan.start = on(2026, 1, 1);
  plan.months = 24;
  int made = 0;
  std::vector<std::string> calls;
  const taxes quarter = [&] {
    ++made;
    return withholding([&](date on_day, std::int64_t interest) {
      calls.push_back(figures::date_text(on_day) + " " + plain(interest));
      return interest / 4;
    });
  };
  const table t = compute(plan, detail::rows, &quarter);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"01.01.2027 400,00", "01.01.2028 412,00"}));
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].taxes, 10000);
  EXPECT_EQ(t.rows[0].capital, 1030000);
  EXPECT_EQ(t.rows[1].taxes, 10300);
  EXPECT_EQ(t.end_capital, 1060900);
  EXPECT_EQ(t.total_taxes, 20300);
  // A hook that asks too much takes the interest, no more.
  const taxes greedy = [] { return withholding([](date, std::int64_t interest) { return 2 * interest; }); };
  EXPECT_EQ(compute(plan, detail::end_only, &greedy).end_capital, 1000000);
  // Solving makes one withholding for each table it tries.
  made = 0;
  const solution s = solve(plan, unknown::start_capital, 1060900, &quarter);
  EXPECT_EQ(s.value, 1000000);
  EXPECT_EQ(made, s.tries);
}

}  // namespace
}  // namespace quantomat::launcher::savings_plan
