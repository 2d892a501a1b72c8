// The figures the savings-goal and festgeld reports print, computed with
// exact rationals and rounded only where stated: the savings goals once at
// the end to whole DM, festgeld at each interest credit to the Pfennig.
//
// Rates are hundredths of a percent (650 is 6,50 %); with i = rate / 10000,
// q = 1 + i, f = 12 + 6,5 i (twelve payments at the start of each month as
// one yearly amount) and s(k) = (q^k - 1) / i, or k when i = 0.
#pragma once

#include <gmpxx.h>

#include <chrono>
#include <optional>

namespace quantomat::launcher::figures {

// The monthly savings rate that reaches the goal after n years of saving:
// ceil(goal / (f s(n))) whole DM; 0 for n = 0.
mpz_class monthly_savings_rate(const mpz_class& goal, int years, int rate);

// The one-time deposit that grows to the goal in n years: ceil(goal / q^n).
mpz_class one_time_deposit(const mpz_class& goal, int years, int rate);

// The monthly pension, paid at the start of each month, that a capital
// gives: with drawdown over m years floor(E q^m / (f s(m))), without
// drawdown floor(E i / f) (the capital stays whole).
mpz_class monthly_pension(const mpz_class& capital, int rate, std::optional<int> drawdown_years);

// The capital a monthly pension needs: with drawdown ceil(R f s(m) / q^m),
// without ceil(R f / i); nothing when i = 0 without drawdown (no capital
// suffices).
std::optional<mpz_class> capital_for_pension(const mpz_class& pension, int rate,
                                             std::optional<int> drawdown_years);

enum class day_count { german_30_360, act_360, act_365 };
enum class compounding : char { yearly = 'J', monthly = 'M', daily = 'T', once = 'K' };
using date = std::chrono::year_month_day;

// The interest days from one date to a later one: the start day earns
// interest, the end day does not. 30/360 counts every month as 30 days (a
// 31st as the 30th; the last day of February as the 30th at the start when
// the period ends in a later month); act counts calendar days.
long interest_days(date from, date to, day_count method);

// The period line: years, months and days.
struct period {
  long years = 0;
  long months = 0;
  long days = 0;
};
// 30/360 splits the interest days; act counts whole months forward from
// the start (each on the start's own day, or the month's last day), then
// the days after the last whole month.
period period_of(date from, date to, day_count method);

// The payout in Pfennig of a capital in Pfennig at the rate from one date
// to a later one, by the compounding code: J and M credit each whole year
// or month and then the rest days, K once simple interest, T daily
// compounding; each credit rounded half up to the Pfennig.
mpz_class payout(const mpz_class& capital, int rate, date from, date to, day_count method,
                 compounding code);

}  // namespace quantomat::launcher::figures
