/*
 * Computes savings-goal and fixed-deposit figures on GMP rationals and integers, so no binary
 * floating point enters a result. Both savings entry points fill the rate and term values first,
 * then the drawdown values, then the capital, and last derive the monthly rate and the deposit,
 * which are checked against a caller-supplied table. The deposit side turns two dates into
 * interest days, cuts the period into stretches and passes the running capital from one credit to
 * the next. Intermediate values stay in the returned structs, and later steps read them from
 * there.
 */
#include "launcher/figures.h"

#include <algorithm>

namespace quantomat::launcher::figures {
namespace {

using std::chrono::sys_days;

// a / b in lowest terms, as GMP's rational functions require.
mpq_class ratio(long a, long b) {
  mpq_class r(a, b);
  r.canonicalize();
  return r;
}

mpq_class interest(int rate) { return ratio(rate, 10000); }

// Numerator and denominator are raised separately. An exponent of 0 gives 1, which is what q^n
// needs for a goal without saving years.
mpq_class power(const mpq_class& base, unsigned long k) {
  mpz_class num, den;
  mpz_pow_ui(num.get_mpz_t(), base.get_num_mpz_t(), k);
  mpz_pow_ui(den.get_mpz_t(), base.get_den_mpz_t(), k);
  mpq_class r(num, den);
  r.canonicalize();
  return r;
}

// 13 * rate / 20000 is 6,5 * rate / 10000 in whole numbers. The 6,5 is (12 + 11 + ... + 1) / 12,
// the interest months of twelve payments made at the start of each month. Rate 650 gives 12 +
// 0,4225.
mpq_class yearly_factor(int rate) { return mpq_class(12) + ratio(13L * rate, 20000); }

// Rate 0 needs its own branch because the closed form divides by i. With 2 years at rate 500 the
// result is (1,1025 - 1) / 0,05 = 2,05, that is 1 + 1,05.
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

// The exact figure's ceiling, raised by whole DM until the table ends at
// or above the goal, its column overflows or there is no table to ask.
goal_figure proven(const mpq_class& exact, savings_table table, const mpz_class& goal, int years,
                   int rate, const table_oracle& tables) {
  goal_figure g;
  g.exact = exact;
  g.ceiling = ceiling(exact);
  g.printed = g.ceiling;
  // This must come before the table limit and the loop: the oracle takes only years above 0. The
  // plain ceiling then stands as the printed figure.
  if (years == 0) {
    g.not_asked = goal_figure::unasked::no_saving_phase;
    return g;
  }
  const mpz_class goal_pfennig = goal * 100;
  const mpz_class largest = largest_table_amount(table, years);
  // The limit is tested before each question, so the oracle gets no amount beyond its field. If
  // ceiling 100 falls short and 101 reaches the goal, added is 1 and answers holds two entries.
  // When raising runs past the limit, printed is an amount without an answer of its own.
  while (true) {
    if (g.printed > largest) {
      g.not_asked = goal_figure::unasked::beyond_field;
      return g;
    }
    // The reference points into answers and holds only until the next emplace_back, so it is used
    // within this pass alone.
    const table_end& end = g.answers.emplace_back(tables(table, g.printed, years, rate));
    if (end.what == table_end::kind::overflowed || end.pfennig >= goal_pfennig) return g;
    ++g.printed;
    ++g.added;
  }
}

savings_goal goal_base(int years, int rate) {
  savings_goal s;
  s.rate = rate;
  s.years = years;
  s.i = interest(rate);
  s.q = 1 + s.i;
  s.f = yearly_factor(rate);
  s.s_n = annuity_sum(years, rate);
  s.q_n = power(s.q, static_cast<unsigned long>(years));
  return s;
}

// Needs rate and q from goal_base. The 1 and 0 stored without drawdown are placeholders, and
// callers branch before dividing by s_m. A given drawdown must be above 0 years, since s_m is a
// divisor in savings_goal_for_capital.
void pension_base(savings_goal& s, std::optional<int> drawdown_years) {
  pension_figures& p = s.pension;
  p.drawdown_years = drawdown_years;
  p.q_m = drawdown_years ? power(s.q, static_cast<unsigned long>(*drawdown_years)) : mpq_class(1);
  p.s_m = drawdown_years ? annuity_sum(*drawdown_years, s.rate) : mpq_class(0);
}

// Reads pension.capital, so the caller must set it first. With years 0, s_n is 0 and the monthly
// rate is set to 0 instead of dividing; q_n is then 1, so the deposit equals the goal.
void savings_figures(savings_goal& s, const table_oracle& tables) {
  const mpq_class goal(s.pension.capital);
  const mpq_class exact_rate = s.years == 0 ? mpq_class(0) : goal / (s.f * s.s_n);
  s.savings_rate =
      proven(exact_rate, savings_table::ratenplan, s.pension.capital, s.years, s.rate, tables);
  s.deposit =
      proven(goal / s.q_n, savings_table::einmalplan, s.pension.capital, s.years, s.rate, tables);
}

long days_between(date from, date to) { return (sys_days(to) - sys_days(from)).count(); }

bool counts_by_30(day_count method) {
  return method == day_count::german_30_360 || method == day_count::european_30_360;
}

mpq_class share_of(const std::vector<days_of_year>& parts, int rate) {
  mpq_class sum = 0;
  for (const days_of_year& p : parts) sum += ratio(p.days, p.year_length);
  return interest(rate) * sum;
}

}  // namespace

date months_after(date start, long k) {
  const std::chrono::year_month ym =
      std::chrono::year_month(start.year(), start.month()) + std::chrono::months(k);
  const std::chrono::day last =
      std::chrono::year_month_day_last(ym.year(), ym.month() / std::chrono::last).day();
  // Takes the smaller of the start's day and the month's last day: 31.01.2023 plus one month is
  // 28.02.2023, plus two is 31.03.2023.
  return ym / (start.day() < last ? start.day() : last);
}

// Starts from the difference of the calendar months and steps back while that date lies past the
// end. From 15.01. to 14.03. the difference is 2, but 15.03. is too late, so the result is 1.
long whole_months(date from, date to) {
  long k = (static_cast<int>(to.year()) - static_cast<int>(from.year())) * 12L +
           (static_cast<long>(static_cast<unsigned>(to.month())) -
            static_cast<long>(static_cast<unsigned>(from.month())));
  while (k > 0 && sys_days(months_after(from, k)) > sys_days(to)) --k;
  return k;
}

bool last_of_february(date d) {
  return d.month() == std::chrono::February &&
         d.day() ==
             std::chrono::year_month_day_last(d.year(), std::chrono::February / std::chrono::last)
                 .day();
}

// The fixed-length methods take the days as given and ignore the dates; act/act ignores the days
// and counts from the dates.
std::vector<days_of_year> days_by_year_length(date from, date to, long days, day_count method) {
  switch (method) {
    case day_count::german_30_360:
    case day_count::european_30_360:
    case day_count::act_360: return {{360, days}};
    case day_count::act_365: return {{365, days}};
    case day_count::act_act: break;
  }
  // Each calendar year contributes its overlap with the stretch, end day excluded. From 01.12.2023
  // to 01.02.2024 that is 31 common and 31 leap days.
  long common = 0, leap = 0;
  for (int y = static_cast<int>(from.year()); y <= static_cast<int>(to.year()); ++y) {
    const sys_days first = std::max(sys_days(from), sys_days(std::chrono::year{y} / 1 / 1));
    const sys_days end = std::min(sys_days(to), sys_days(std::chrono::year{y + 1} / 1 / 1));
    if (end <= first) continue;
    (std::chrono::year{y}.is_leap() ? leap : common) += (end - first).count();
  }
  std::vector<days_of_year> parts;
  // An empty stretch still yields one part of 365 with 0 days, so the result has at least one
  // entry.
  if (common > 0 || leap == 0) parts.push_back({365, common});
  if (leap > 0) parts.push_back({366, leap});
  return parts;
}

std::string date_text(date d) {
  const auto two = [](unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  const int year = static_cast<int>(d.year());
  const std::string y = std::to_string(year);
  return two(static_cast<unsigned>(d.day())) + "." + two(static_cast<unsigned>(d.month())) + "." +
         std::string(y.size() < 4 ? 4 - y.size() : 0, '0') + y;
}

mpz_class largest_table_amount(savings_table table, int years) {
  if (table == savings_table::einmalplan) return 9999999;
  // The total limit in Pfennig is divided by 12 payments of 100 Pfennig per DM and year. Through
  // 83 years the cap of 9999 decides; at 100 years the total does, giving 8333. Years 0 would
  // divide by zero and gets the cap.
  const long by_total = years == 0 ? 9999 : 999999999L / (1200L * years);
  return std::min(9999L, by_total);
}

savings_goal savings_goal_for_capital(const mpz_class& capital, int years, int rate,
                                      std::optional<int> drawdown_years,
                                      const table_oracle& tables) {
  savings_goal s = goal_base(years, rate);
  pension_base(s, drawdown_years);
  pension_figures& p = s.pension;
  p.capital = capital;
  // Both branches are wrapped in mpq_class because GMP's expression templates give them different
  // types, which the conditional operator could not join.
  p.exact = drawdown_years ? mpq_class(mpq_class(capital) * p.q_m / (s.f * p.s_m))
                           : mpq_class(mpq_class(capital) * s.i / s.f);
  // Rounded down so that the capital can bear the pension: 100000 DM at rate 650 without drawdown
  // gives 523,24 and so 523.
  p.pension = floor_of(p.exact);
  savings_figures(s, tables);
  return s;
}

savings_goal savings_goal_for_pension(const mpz_class& pension, int years, int rate,
                                      std::optional<int> drawdown_years,
                                      const table_oracle& tables) {
  savings_goal s = goal_base(years, rate);
  pension_base(s, drawdown_years);
  pension_figures& p = s.pension;
  p.pension = pension;
  // Must return before the division by s.i, which is 0 here. The term values from goal_base remain
  // filled in.
  if (!drawdown_years && rate == 0) {
    p.capital_suffices = false;
    return s;
  }
  p.exact = drawdown_years ? mpq_class(mpq_class(pension) * s.f * p.s_m / p.q_m)
                           : mpq_class(mpq_class(pension) * s.f / s.i);
  // Rounded up so that the capital covers the pension. The savings figures then aim at this whole
  // amount, not at the exact one.
  p.capital = ceiling(p.exact);
  savings_figures(s, tables);
  return s;
}

long day_place(date d, day_count method, bool february_end_as_30) {
  if (!counts_by_30(method)) return sys_days(d).time_since_epoch().count();
  long day = static_cast<unsigned>(d.day());
  if (day == 31) day = 30;
  if (method == day_count::german_30_360 && february_end_as_30 && last_of_february(d)) day = 30;
  return 360L * static_cast<int>(d.year()) + 30L * static_cast<unsigned>(d.month()) + day;
}

// From 28.02.2023 to 31.03.2023, 30/360 gives 120 - 90 = 30 days and 30E/360 gives 120 - 88 = 32.
long interest_days(date from, date to, day_count method) {
  if (!counts_by_30(method)) return days_between(from, to);
  // Months are compared with their years. Without this test a period from 28.02.2023 to the same
  // day would count 28 - 30 = -2 days under 30/360.
  const long later_month = static_cast<int>(to.year()) * 12L + static_cast<unsigned>(to.month()) >
                           static_cast<int>(from.year()) * 12L + static_cast<unsigned>(from.month());
  return day_place(to, method) - day_place(from, method, later_month);
}

period period_of(date from, date to, day_count method) {
  if (counts_by_30(method)) {
    const long t = interest_days(from, to, method);
    // 400 interest days become 1 year, 1 month and 10 days.
    return {t / 360, t % 360 / 30, t % 30};
  }
  const long k = whole_months(from, to);
  return {k / 12, k % 12, days_between(months_after(from, k), to)};
}

credit_schedule festgeld_schedule(const mpz_class& capital, int rate, date from, date to,
                                  day_count method, compounding code) {
  credit_schedule s;
  s.method = method;
  s.code = code;
  s.rate = rate;
  s.interest_days = interest_days(from, to, method);
  s.length = period_of(from, to, method);
  s.capital = capital;
  const bool by_30 = counts_by_30(method);
  // One stretch credited on the capital c: days counted by the method
  // unless given (a 30/360 year or month is 360 or 30 days by definition).
  const auto credited = [&](const mpz_class& c, date a, date b, std::optional<long> days) {
    credit k;
    k.from = a;
    k.to = b;
    k.dated_days = interest_days(a, b, method);
    k.days = days.value_or(k.dated_days);
    k.by_year = days_by_year_length(a, b, k.days, method);
    k.share = share_of(k.by_year, rate);
    k.capital_before = c;
    k.interest = rounded(mpq_class(c) * k.share);
    k.capital_after = c + k.interest;
    return k;
  };
  mpz_class c = capital;
  switch (code) {
    case compounding::yearly:
    case compounding::monthly: {
      const long step = code == compounding::yearly ? 12 : 1;
      long periods = 0;
      if (by_30) {
        // Periods come from the day count, not the calendar: 31.01.2023 to 28.02.2023 is 28 days
        // under 30/360, so no full month, although whole_months gives 1.
        periods = s.interest_days / (step * 30);
      } else {
        periods = whole_months(from, to) / step;
      }
      // Under the 30-day methods a period's date can pass the end: 31.01.2023 to 30.03.2023 holds
      // 60 days, but two months on is 31.03., so the end date is used.
      const auto clamped = [&](date d) { return sys_days(d) > sys_days(to) ? to : d; };
      for (long k = 0; k < periods; ++k) {
        const date a = clamped(months_after(from, k * step));
        const date b = clamped(months_after(from, (k + 1) * step));
        std::optional<long> days;
        if (by_30) days = step * 30;
        s.credits.push_back(credited(c, a, b, days));
        c = s.credits.back().capital_after;
      }
      const date a = clamped(months_after(from, periods * step));
      std::optional<long> rest;
      // Taking the rest from the total keeps the days of all credits adding up to interest_days.
      // The act methods leave it unset, and credited counts the dates.
      if (by_30) rest = s.interest_days % (step * 30);
      credit last = credited(c, a, to, rest);
      // Keeping an empty stretch when it is the only credit also guarantees that back() on the
      // next line has an element.
      if (last.days > 0 || s.credits.empty()) s.credits.push_back(std::move(last));
      c = s.credits.back().capital_after;
      break;
    }
    case compounding::once:
      s.credits.push_back(credited(capital, from, to, s.interest_days));
      c = s.credits.back().capital_after;
      break;
    case compounding::daily: {
      credit k;
      k.from = from;
      k.to = to;
      k.days = s.interest_days;
      k.dated_days = s.interest_days;
      k.by_year = days_by_year_length(from, to, k.days, method);
      // The share here is the simple one, without compounding; the interest below comes from the
      // powers instead.
      k.share = share_of(k.by_year, rate);
      k.capital_before = capital;
      // K prod over the year lengths of ((10000 B + rate) / (10000 B))^d, in
      // whole numbers: the power has millions of bits at 99 999 days, too
      // many for reducing fractions.
      mpz_class num = 1, den = 1;
      for (const days_of_year& part : k.by_year) {
        mpz_class n, d;
        // At rate 650 and year length 360 each day multiplies by 3600650 / 3600000. A part with 0
        // days contributes 1.
        mpz_ui_pow_ui(n.get_mpz_t(), static_cast<unsigned long>(10000 * part.year_length + rate),
                      static_cast<unsigned long>(part.days));
        mpz_ui_pow_ui(d.get_mpz_t(), static_cast<unsigned long>(10000 * part.year_length),
                      static_cast<unsigned long>(part.days));
        num *= n;
        den *= d;
      }
      // The values before the rounding, for showing how it came about.
      const auto cut = [&](const mpz_class& value, unsigned long places, bool& was_cut) {
        // Scales by 10^places and divides rounding down; a remainder other than 0 means that
        // digits were lost.
        mpz_class scaled, out, rest;
        mpz_ui_pow_ui(scaled.get_mpz_t(), 10, places);
        scaled *= value;
        mpz_fdiv_qr(out.get_mpz_t(), rest.get_mpz_t(), scaled.get_mpz_t(), den.get_mpz_t());
        was_cut = rest != 0;
        return out;
      };
      // Both cuts must run before num and den are changed for the rounding below, since cut reads
      // den by reference.
      s.daily_growth = cut(num, 12, s.daily_growth_cut);
      s.daily_unrounded = cut(capital * num, 6, s.daily_unrounded_cut);
      // Half up in whole numbers: floor(x + 1/2) with x = a / b is floor((2a + b) / (2b)), so 7/2
      // gives 16 / 4 = 4. This line needs den before it is doubled.
      num = 2 * capital * num + den;
      den *= 2;
      mpz_fdiv_q(k.capital_after.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
      k.interest = k.capital_after - capital;
      c = k.capital_after;
      s.credits.push_back(std::move(k));
      break;
    }
  }
  s.payout = c;
  for (const credit& k : s.credits) {
    for (const days_of_year& part : k.by_year) {
      if (part.days > 0 && std::find(s.year_lengths.begin(), s.year_lengths.end(),
                                     part.year_length) == s.year_lengths.end()) {
        s.year_lengths.push_back(part.year_length);
      }
    }
  }
  // With no interest days at all, the lengths the method could use are listed, so the list is not
  // empty.
  if (s.year_lengths.empty()) {
    s.year_lengths = method == day_count::act_act   ? std::vector<int>{365, 366}
                     : method == day_count::act_365 ? std::vector<int>{365}
                                                    : std::vector<int>{360};
  }
  // Credits are visited by date, so a leap year may have put 366 ahead of 365.
  std::sort(s.year_lengths.begin(), s.year_lengths.end());
  return s;
}

}  // namespace quantomat::launcher::figures
