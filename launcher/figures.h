// The figures the savings-goal and festgeld reports print, computed with
// exact rationals and rounded only where stated: the savings goals once at
// the end to whole DM, festgeld at each interest credit to the Pfennig.
// Each computation returns every intermediate value it went through, so
// that the printed figures and any account of how they came about are one
// computation.
//
// Rates are hundredths of a percent (650 is 6,50 %); with i = rate / 10000,
// q = 1 + i, f = 12 + 6,5 i (twelve payments at the start of each month as
// one yearly amount) and s(k) = (q^k - 1) / i, or k when i = 0.
#pragma once

#include <gmpxx.h>

#include <chrono>
#include <string>
#include <functional>
#include <optional>
#include <vector>

#include "launcher/methods.h"

namespace quantomat::launcher::figures {

// ---------------------------------------------------------------------------
// Savings goals

// The table report that proves a savings figure: ratenplan for the monthly
// savings rate, einmalplan for the one-time deposit.
enum class savings_table { ratenplan, einmalplan };

// What a table report printed in its last row, at the return, for an
// amount paid over some years.
struct table_end {
  enum class kind {
    capital,     // the capital as printed, in Pfennig
    overflowed,  // the capital outgrew its column and printed as the overflow mark
  };
  kind what = kind::capital;
  mpz_class pfennig;
};

// Asks the table report for the end of its table: the amount in whole DM
// (payment or deposit), the years and the rate. Called only for amounts the
// report's field holds and for years above 0.
using table_oracle =
    std::function<table_end(savings_table table, const mpz_class& amount, int years, int rate)>;

// The largest amount each table report takes over the years: 9.999 DM a
// month whose total of payments stays within 9.999.999,99 DM, 9.999.999 DM
// once.
mpz_class largest_table_amount(savings_table table, int years);

// How one savings figure (the monthly rate or the one-time deposit) came
// about: the exact quotient, its ceiling, and what the table report said.
struct goal_figure {
  mpq_class exact;        // E / (f s(n)) or E / q^n
  mpz_class ceiling;      // ceil(exact), whole DM
  mpz_class printed;      // ceiling + added
  long added = 0;         // whole DM the table needed beyond the ceiling
  // Why the table was not asked about the printed figure: n = 0, or the
  // figure is beyond what the table report takes; nothing when it was asked.
  enum class unasked { no_saving_phase, beyond_field };
  std::optional<unasked> not_asked;
  // The table's answers, from the ceiling up to the printed figure.
  std::vector<table_end> answers;
};

// The pension side of a savings goal.
struct pension_figures {
  std::optional<int> drawdown_years;  // m, or nothing without drawdown
  mpq_class q_m;                      // q^m (1 without drawdown)
  mpq_class s_m;                      // s(m) (0 without drawdown)
  // zielkapital: E q^m / (f s(m)) or E i / f, the exact monthly pension;
  // zielrente: R f s(m) / q^m or R f / i, the exact capital needed
  // (0 when i = 0 without drawdown: no capital suffices).
  mpq_class exact;
  mpz_class pension;  // whole DM: floor for zielkapital, as given for zielrente
  mpz_class capital;  // whole DM: as given for zielkapital, ceil for zielrente
  bool capital_suffices = true;  // false for zielrente at i = 0 without drawdown
};

// Every value of a savings goal from the goal to the printed figures.
struct savings_goal {
  int rate = 0;   // hundredths of a percent
  int years = 0;  // n
  mpq_class i, q, f;
  mpq_class s_n;  // s(n)
  mpq_class q_n;  // q^n
  pension_figures pension;
  goal_figure savings_rate;  // the monthly savings rate
  goal_figure deposit;       // the one-time deposit
};

// zielkapital: from a final capital E. The pension is floor(E q^m / (f
// s(m))) with drawdown over m years and floor(E i / f) without. The
// monthly savings rate is ceil(E / (f s(n))) (0 for n = 0) and the
// deposit ceil(E / q^n); each is raised by whole DM until the table report
// (asked through the oracle) ends at or above E, unless there is no table
// to ask (n = 0, a figure beyond the report's field) or its column
// overflows.
savings_goal savings_goal_for_capital(const mpz_class& capital, int years, int rate,
                                      std::optional<int> drawdown_years,
                                      const table_oracle& tables);

// zielrente: from a monthly pension R. The capital needed is ceil(R f s(m)
// / q^m) with drawdown, ceil(R f / i) without; at i = 0 without drawdown no
// capital suffices (pension.capital_suffices is false and the savings
// figures are left empty). Then as above from that capital.
savings_goal savings_goal_for_pension(const mpz_class& pension, int years, int rate,
                                      std::optional<int> drawdown_years,
                                      const table_oracle& tables);

// ---------------------------------------------------------------------------
// Festgeld

using date = std::chrono::year_month_day;

// A date as a person writes it: TT.MM.JJJJ.
std::string date_text(date d);

// The interest days from one date to a later one: the start day earns
// interest, the end day does not. 30/360 counts every month as 30 days (a
// 31st as the 30th; the last day of February as the 30th at the start when
// the period ends in a later month); 30E/360 only takes a 31st as the 30th;
// act counts calendar days.
long interest_days(date from, date to, day_count method);

// The place of a day on the method's count: the interest days from one day
// to a later one are the difference of their places. Under 30/360 and
// 30E/360 a 31st is the 30th, and under 30/360 the last day of February is
// the 30th where february_end_as_30 says so (interest_days: at a start
// whose period ends in a later month); act counts calendar days.
long day_place(date d, day_count method, bool february_end_as_30 = false);

// Whether the day is the last day of its year's February.
bool last_of_february(date d);

// The date k months after the start, on the start's own day or, where the
// month is shorter, on its last day (months are always counted from the
// start, never chained).
date months_after(date start, long k);

// The whole months from one date to a later one, counted forward from the
// first by months_after.
long whole_months(date from, date to);

// The period line: years, months and days.
struct period {
  long years = 0;
  long months = 0;
  long days = 0;
};
// 30/360 and 30E/360 split the interest days; act counts whole months
// forward from the start (each on the start's own day, or the month's last
// day), then the days after the last whole month.
period period_of(date from, date to, day_count method);

// Days that earn interest over the same year length B: 360, 365 or 366.
struct days_of_year {
  int year_length = 360;
  long days = 0;
};

// The interest days of a stretch by the year length B of each day: one part
// (360 or 365) except under act/act, whose days of common and leap years
// are two parts (365 first).
std::vector<days_of_year> days_by_year_length(date from, date to, long days, day_count method);

// One interest credit: the days from one date to another, and what they
// earned on the capital before them.
struct credit {
  date from, to;
  long days = 0;                      // interest days of the stretch
  // What the method counts from one date to the other: other than days
  // where a year or month of 30/360 or 30E/360 is 360 or 30 days whatever
  // its dates, and on the rest after such periods.
  long dated_days = 0;
  std::vector<days_of_year> by_year;  // the days by year length (two under act/act at most)
  mpq_class share;                    // i times the sum of 1/B over the days
  mpz_class capital_before;           // Pfennig
  mpz_class interest;                 // Pfennig: rnd(capital_before * share), or the
                                      // daily compounding's growth
  mpz_class capital_after;            // Pfennig
};

// The whole of a festgeld computation.
struct credit_schedule {
  day_count method = day_count::german_30_360;
  compounding code = compounding::once;
  int rate = 0;
  long interest_days = 0;
  period length;
  std::vector<int> year_lengths;  // the year lengths B the days were counted by
  // One entry per credit: J each whole year then the rest, M each whole
  // month then the rest, K one for the whole period. T is one entry as
  // well: the capital compounded every day, rnd(K * prod(1 + i / B)), with
  // no rounding in between. The rest is left out when it has no days
  // (unless it is the only credit). Under 30/360 and 30E/360 a year is
  // 360 and a month 30 interest days; the dates of such a period are
  // those a year or a month on from the start.
  std::vector<credit> credits;
  mpz_class capital;  // Pfennig
  mpz_class payout;   // Pfennig
  // T only: the growth prod(1 + i / B) over the days, cut to 12 decimals and
  // held as a whole number of 10^-12, and the payout before its one
  // rounding, cut to millionths of a Pfennig; 0 for the other codes.
  mpz_class daily_growth;
  mpz_class daily_unrounded;
  bool daily_growth_cut = false;     // whether digits were cut off the growth
  bool daily_unrounded_cut = false;  // whether digits were cut off the payout
  mpz_class interest() const { return payout - capital; }
};

// The festgeld figures of a capital in Pfennig at the rate from one date
// to a later one, by the day count and the compounding code. Each credit
// earns the interest of its own days, each day at p / (100 B) of its
// year B, rounded half up to the Pfennig.
credit_schedule festgeld_schedule(const mpz_class& capital, int rate, date from, date to,
                                  day_count method, compounding code);

}  // namespace quantomat::launcher::figures
