#include "launcher/figures.h"

namespace quantomat::launcher::figures {
namespace {

using std::chrono::sys_days;

mpq_class interest(int rate) { return mpq_class(rate, 10000); }

mpq_class power(const mpq_class& base, unsigned long k) {
  mpz_class num, den;
  mpz_pow_ui(num.get_mpz_t(), base.get_num_mpz_t(), k);
  mpz_pow_ui(den.get_mpz_t(), base.get_den_mpz_t(), k);
  mpq_class r(num, den);
  r.canonicalize();
  return r;
}

mpq_class yearly_factor(int rate) { return mpq_class(12) + mpq_class(13 * rate, 20000); }

mpq_class annuity_sum(int years, int rate) {
  if (rate == 0) return mpq_class(years);
  const mpq_class i = interest(rate);
  return (power(1 + i, static_cast<unsigned long>(years)) - 1) / i;
}

mpz_class ceiling(const mpq_class& x) {
  mpz_class r;
  mpz_cdiv_q(r.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
  return r;
}

mpz_class floor_of(const mpq_class& x) {
  mpz_class r;
  mpz_fdiv_q(r.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
  return r;
}

// Half up to a whole Pfennig, of a non-negative amount in Pfennig.
mpz_class rounded(const mpq_class& x) { return floor_of(x + mpq_class(1, 2)); }

bool last_of_february(date d) {
  return d.month() == std::chrono::February &&
         d.day() ==
             std::chrono::year_month_day_last(d.year(), std::chrono::February / std::chrono::last)
                 .day();
}

// The date k months after the start, on the start's own day or the
// month's last day.
date months_after(date start, long k) {
  const std::chrono::year_month ym =
      std::chrono::year_month(start.year(), start.month()) + std::chrono::months(k);
  const std::chrono::day last =
      std::chrono::year_month_day_last(ym.year(), ym.month() / std::chrono::last).day();
  return ym / (start.day() < last ? start.day() : last);
}

long days_between(date from, date to) { return (sys_days(to) - sys_days(from)).count(); }

// The whole months from the start up to the end, counted forward.
long whole_months(date from, date to) {
  long k = (static_cast<int>(to.year()) - static_cast<int>(from.year())) * 12L +
           (static_cast<long>(static_cast<unsigned>(to.month())) -
            static_cast<long>(static_cast<unsigned>(from.month())));
  while (k > 0 && sys_days(months_after(from, k)) > sys_days(to)) --k;
  return k;
}

int year_days(day_count method) { return method == day_count::act_365 ? 365 : 360; }

}  // namespace

mpz_class monthly_savings_rate(const mpz_class& goal, int years, int rate) {
  if (years == 0) return 0;
  return ceiling(mpq_class(goal) / (yearly_factor(rate) * annuity_sum(years, rate)));
}

mpz_class one_time_deposit(const mpz_class& goal, int years, int rate) {
  return ceiling(mpq_class(goal) / power(1 + interest(rate), static_cast<unsigned long>(years)));
}

mpz_class monthly_pension(const mpz_class& capital, int rate, std::optional<int> drawdown_years) {
  if (drawdown_years) {
    const int m = *drawdown_years;
    return floor_of(mpq_class(capital) * power(1 + interest(rate), static_cast<unsigned long>(m)) /
                    (yearly_factor(rate) * annuity_sum(m, rate)));
  }
  return floor_of(mpq_class(capital) * interest(rate) / yearly_factor(rate));
}

std::optional<mpz_class> capital_for_pension(const mpz_class& pension, int rate,
                                             std::optional<int> drawdown_years) {
  if (drawdown_years) {
    const int m = *drawdown_years;
    return ceiling(mpq_class(pension) * yearly_factor(rate) * annuity_sum(m, rate) /
                   power(1 + interest(rate), static_cast<unsigned long>(m)));
  }
  if (rate == 0) return std::nullopt;
  return ceiling(mpq_class(pension) * yearly_factor(rate) / interest(rate));
}

long interest_days(date from, date to, day_count method) {
  if (method != day_count::german_30_360) return days_between(from, to);
  const long y1 = static_cast<int>(from.year()), y2 = static_cast<int>(to.year());
  const long m1 = static_cast<unsigned>(from.month()), m2 = static_cast<unsigned>(to.month());
  long d1 = static_cast<unsigned>(from.day()), d2 = static_cast<unsigned>(to.day());
  const bool later_month = y2 * 12 + m2 > y1 * 12 + m1;
  if (d1 == 31 || (last_of_february(from) && later_month)) d1 = 30;
  if (d2 == 31) d2 = 30;
  return 360 * (y2 - y1) + 30 * (m2 - m1) + (d2 - d1);
}

period period_of(date from, date to, day_count method) {
  if (method == day_count::german_30_360) {
    const long t = interest_days(from, to, method);
    return {t / 360, t % 360 / 30, t % 30};
  }
  const long k = whole_months(from, to);
  return {k / 12, k % 12, days_between(months_after(from, k), to)};
}

mpz_class payout(const mpz_class& capital, int rate, date from, date to, day_count method,
                 compounding code) {
  const long t = interest_days(from, to, method);
  const long b = year_days(method);
  const mpq_class i = interest(rate);
  // Simple interest for some days on the capital, in Pfennig.
  const auto for_days = [&](const mpz_class& c, long days) {
    return rounded(mpq_class(c) * i * days / b);
  };
  mpz_class c = capital;
  switch (code) {
    case compounding::yearly:
    case compounding::monthly: {
      const bool yearly = code == compounding::yearly;
      long periods = 0;
      long rest = 0;
      if (method == day_count::german_30_360) {
        const long length = yearly ? 360 : 30;
        periods = t / length;
        rest = t % length;
      } else {
        const long k = whole_months(from, to);
        periods = yearly ? k / 12 : k;
        rest = days_between(months_after(from, yearly ? periods * 12 : periods), to);
      }
      const mpq_class per_period = yearly ? i : i / 12;
      for (long k = 0; k < periods; ++k) c += rounded(mpq_class(c) * per_period);
      c += for_days(c, rest);
      break;
    }
    case compounding::once:
      c += for_days(capital, t);
      break;
    case compounding::daily:
      // K (10000 b + rate)^t / (10000 b)^t, in whole numbers: the power
      // has millions of bits at 99 999 days, too many for reducing fractions.
      mpz_class num, den;
      mpz_ui_pow_ui(num.get_mpz_t(), static_cast<unsigned long>(10000 * b + rate),
                    static_cast<unsigned long>(t));
      mpz_ui_pow_ui(den.get_mpz_t(), static_cast<unsigned long>(10000 * b),
                    static_cast<unsigned long>(t));
      num = 2 * capital * num + den;
      den *= 2;
      mpz_fdiv_q(c.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
      break;
  }
  return c;
}

}  // namespace quantomat::launcher::figures
