#include "launcher/savings_plan.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quantomat::launcher::savings_plan {
namespace {

using std::chrono::sys_days;
// Interest numerators reach about 10^22: beyond 64 bits, well within 128.
__extension__ typedef __int128 wide;
__extension__ typedef unsigned __int128 unsigned_wide;

int step_of(const terms& plan) { return static_cast<int>(plan.every); }

date day_before(date d) { return date{sys_days(d) - std::chrono::days(1)}; }

// The months between two credits of a calendar kind; 0 for anniversaries.
int calendar_months(crediting kind) {
  switch (kind) {
    case crediting::year_end: return 12;
    case crediting::half_yearly: return 6;
    case crediting::quarterly: return 3;
    case crediting::monthly: return 1;
    case crediting::anniversary: return 0;
  }
  return 12;
}

// The first day of a month strictly after d whose month lies a whole number
// of `every` months after January: the boundary after a month end (1), a
// quarter end (3), 30.06. or 31.12. (6), or 31.12. (12).
date next_calendar_boundary(date d, int every) {
  long index = static_cast<int>(d.year()) * 12L + static_cast<unsigned>(d.month());  // next month, 0-based
  while (index % 12 % every != 0) ++index;
  return std::chrono::year{static_cast<int>(index / 12)} /
         std::chrono::month{static_cast<unsigned>(index % 12 + 1)} / 1;
}

// The year B of the method as one common unit: interest in cents on a
// stretch is balance * interest * weight / (100000 * unit), where weight is
// the days (times unit / B for the days of each year length).
long year_unit(figures::day_count method) {
  switch (method) {
    case figures::day_count::act_365: return 365;
    case figures::day_count::act_act: return 365L * 366;
    case figures::day_count::german_30_360:
    case figures::day_count::european_30_360:
    case figures::day_count::act_360: return 360;
  }
  return 360;
}

mpz_class wide_to_mpz(wide v) {
  // Non-negative values only: two halves of 64 bits.
  const auto high = static_cast<unsigned long>(static_cast<unsigned_wide>(v) >> 64);
  const auto low = static_cast<unsigned long>(static_cast<unsigned_wide>(v));
  mpz_class r(high);
  r <<= 64;
  r += mpz_class(low);
  return r;
}

// The rate of each period, with its Dynamik steps taken in order as the
// periods reach each anniversary.
class rising_rate {
 public:
  rising_rate(const terms& plan, std::vector<rise>* rises) : plan_(plan), rate_(plan.rate), rises_(rises) {}

  std::int64_t of_period(int k) {
    const int steps = k * step_of(plan_) / 12;
    while (taken_ < steps) {
      ++taken_;
      const std::int64_t before = rate_;
      switch (plan_.rise.how) {
        case dynamics::kind::none: break;
        case dynamics::kind::percent:
          rate_ = (2 * rate_ * (10000 + plan_.rise.by) + 10000) / 20000;
          break;
        case dynamics::kind::amount: rate_ += plan_.rise.by; break;
      }
      if (rises_ != nullptr) rises_->push_back({figures::months_after(plan_.start, 12L * taken_), before, rate_});
    }
    return rate_;
  }

 private:
  const terms& plan_;
  std::int64_t rate_;
  int taken_ = 0;
  std::vector<rise>* rises_;
};

// A row's capital in the money of the start: Kapital / ((1 + j)^w *
// (1 + j * r / 12)), j the inflation, w whole years and r months, rounded
// half up. The powers grow with the rows, a year at a time.
class purchasing_power {
 public:
  explicit purchasing_power(int inflation) : inflation_(inflation) {}

  std::int64_t of(std::int64_t capital, int w, int r) {
    if (inflation_ == 0 || capital == 0) return capital;
    // In long double first: its error, a few 10^-5 of a cent at most, is
    // far below the margin to a half kept here; only a quotient that near a
    // half of a cent is worked out exactly.
    const long double j = static_cast<long double>(inflation_) / 10000;
    while (quick_years_ < w) {
      quick_growth_ *= 1 + j;
      ++quick_years_;
    }
    const long double quick = static_cast<long double>(capital) / (quick_growth_ * (1 + j * r / 12)) + 0.5L;
    const long double whole = std::floor(quick);
    if (quick - whole > 1e-3L && quick - whole < 1 - 1e-3L) return static_cast<std::int64_t>(whole);
    return exactly(capital, w, r);
  }

 private:
  std::int64_t exactly(std::int64_t capital, int w, int r) {
    while (years_ < w) {
      start_money_ *= 10000;
      later_money_ *= 10000 + inflation_;
      ++years_;
    }
    const mpz_class num = start_money_ * static_cast<long>(capital) * 120000;
    const mpz_class den = later_money_ * (120000L + static_cast<long>(inflation_) * r);
    const mpz_class rounded = (2 * num + den) / (2 * den);
    return static_cast<std::int64_t>(rounded.get_si());
  }

  int inflation_;
  int quick_years_ = 0;
  long double quick_growth_ = 1;  // (1 + j)^w, a year at a time
  int years_ = 0;
  mpz_class start_money_ = 1, later_money_ = 1;  // 10000^w and (10000 + inflation)^w
};

// A boundary and its day number, compared often.
struct moment {
  date day;
  long number = 0;
};
moment at(date d) { return {d, sys_days(d).time_since_epoch().count()}; }
const moment& earliest(const moment& a, const moment& b) { return b.number < a.number ? b : a; }

}  // namespace

int periods(const terms& plan) { return plan.months / step_of(plan); }

std::int64_t rate_of_period(const terms& plan, int k) {
  rising_rate rate(plan, nullptr);
  return rate.of_period(k);
}

table compute(const terms& plan, detail what, const taxes* with_taxes) {
  table t;
  const bool keep_rows = what != detail::end_only;
  const bool keep_steps = what == detail::steps;
  const int step = step_of(plan);
  const int count = periods(plan);
  const int in_arrears = plan.paid == timing::in_arrears ? 1 : 0;
  const moment start = at(plan.start);
  const moment end = at(figures::months_after(plan.start, plan.months));
  t.end = end.day;
  const int every = calendar_months(plan.credited);
  const bool calendar = every > 0;
  const figures::day_count method = plan.method;
  const bool act_act = method == figures::day_count::act_act;
  const long unit = year_unit(method);
  const wide denominator = static_cast<wide>(100000) * unit;
  const withholding withhold = with_taxes != nullptr ? (*with_taxes)() : withholding{};
  rising_rate rate(plan, keep_steps ? &t.rises : nullptr);
  purchasing_power power(plan.inflation.value_or(0));

  // A boundary's place on the method's count; under 30/360 a last day of
  // February counts as the 30th everywhere but at the plan's end.
  const auto place = [&](const moment& m) {
    return figures::day_place(m.day, method, m.number != end.number);
  };
  int credit_anniversary = 0, row_anniversary = 0;
  const auto next_credit_after = [&](const moment& m) {
    if (calendar) return earliest(at(next_calendar_boundary(m.day, every)), end);
    return earliest(at(figures::months_after(plan.start, 12L * ++credit_anniversary)), end);
  };
  const auto next_row_after = [&](const moment& m) {
    if (calendar) return earliest(at(next_calendar_boundary(m.day, 12)), end);
    return earliest(at(figures::months_after(plan.start, 12L * ++row_anniversary)), end);
  };
  const auto printed = [&](const moment& m) { return calendar ? day_before(m.day) : m.day; };

  std::int64_t balance = 0;
  wide accrued = 0;
  row current;
  moment row_close = next_row_after(start);
  current.closes = row_close.day;
  current.dated = printed(row_close);
  credit open_credit;  // the stretches of the credit under way (steps)

  const auto outgrew = [&] {
    if (balance <= kLargestFigure) return false;
    t.outgrown = outgrowth{t.rows.size(), current.dated};
    return true;
  };
  const auto pay = [&](std::int64_t amount, const moment& when) {
    if (amount <= 0) return;
    balance += amount;
    current.payments += amount;
    t.total_payments += amount;
    if (keep_rows) t.payments.push_back({end.number - when.number, amount});
  };

  // The start: the start capital, and the first rate in advance.
  if (keep_rows) t.payments.reserve(static_cast<std::size_t>(count) + 1);
  pay(plan.start_capital, start);
  int next_period = 0;  // the next period whose rate is yet to be paid
  if (!in_arrears && count > 0) pay(rate.of_period(next_period++), start);
  if (outgrew()) return t;

  moment previous = start;
  long previous_place = place(start);
  moment credit_at = next_credit_after(start);
  const auto payment_at = [&](int k) {
    return next_period < count ? at(figures::months_after(plan.start, static_cast<long>(k + in_arrears) * step))
                               : end;
  };
  moment pay_at = payment_at(next_period);

  while (previous.number < end.number) {
    const moment next = earliest(earliest(credit_at, pay_at), end);
    // Interest on the balance from the event before to this one.
    const long next_place = place(next);
    const long days = next_place - previous_place;
    if (balance > 0 && days > 0 && plan.interest > 0) {
      long leap = 0;
      wide weight = days;
      if (act_act) {
        for (const figures::days_of_year& part :
             figures::days_by_year_length(previous.day, next.day, days, method)) {
          if (part.year_length == 366) leap = part.days;
        }
        weight = static_cast<wide>(days - leap) * 366 + static_cast<wide>(leap) * 365;
      }
      const wide earned = static_cast<wide>(balance) * plan.interest * weight;
      accrued += earned;
      if (keep_steps) {
        stretch s{previous.day, next.day, days, leap, balance,
                  mpq_class(wide_to_mpz(earned), wide_to_mpz(denominator))};
        s.interest.canonicalize();
        open_credit.accrued += s.interest;
        open_credit.stretches.push_back(std::move(s));
      }
    }
    const bool at_end = next.number == end.number;

    // On one boundary: the credit, its tax, the payment in arrears, the
    // row's close, the payment in advance.
    if (next.number == credit_at.number) {
      const auto interest = static_cast<std::int64_t>((2 * accrued + denominator) / (2 * denominator));
      accrued = 0;
      const date dated = printed(next);
      // The tax leaves the account at the credit; at most the interest.
      const std::int64_t tax =
          withhold && interest > 0 ? std::clamp<std::int64_t>(withhold(dated, interest), 0, interest) : 0;
      balance += interest - tax;
      current.interest += interest;
      current.taxes += tax;
      t.total_interest += interest;
      t.total_taxes += tax;
      if (keep_steps) {
        open_credit.boundary = next.day;
        open_credit.dated = dated;
        open_credit.interest = interest;
        open_credit.tax = tax;
        open_credit.balance_after = balance;
        t.credits.push_back(std::move(open_credit));
        open_credit = credit{};
      }
      if (outgrew()) return t;
      if (!at_end) credit_at = next_credit_after(next);
    }
    const bool payment_here = next_period < count && next.number == pay_at.number;
    if (payment_here && in_arrears) {
      pay(rate.of_period(next_period++), next);
      if (outgrew()) return t;
    }
    if (next.number == row_close.number) {
      current.capital = balance;
      if (keep_rows) {
        const long months = figures::whole_months(plan.start, next.day);
        current.whole_years = static_cast<int>(months / 12);
        current.remaining_months = static_cast<int>(months % 12);
        if (plan.inflation) {
          current.purchasing_power = power.of(balance, current.whole_years, current.remaining_months);
        }
        t.rows.push_back(current);
      }
      current = row{};
      if (!at_end) {
        row_close = next_row_after(next);
        current.closes = row_close.day;
        current.dated = printed(row_close);
      }
    }
    if (payment_here && !in_arrears) {
      pay(rate.of_period(next_period++), next);
      if (outgrew()) return t;
    }
    if (payment_here) pay_at = payment_at(next_period);
    previous = next;
    previous_place = next_place;
  }
  t.end_capital = balance;
  return t;
}

std::optional<long> annual_rate(const table& t) {
  return rendite::annual_rate(t.payments, mpz_class(static_cast<long>(t.end_capital)));
}

std::int64_t largest_value(unknown which, const terms& plan) {
  switch (which) {
    case unknown::rate:
    case unknown::start_capital: return 9'999'999'999;
    case unknown::interest: return 99'999;
    case unknown::duration: return kMostMonths / step_of(plan);
  }
  return 0;
}

terms with_value(terms plan, unknown which, std::int64_t value) {
  switch (which) {
    case unknown::rate: plan.rate = value; break;
    case unknown::start_capital: plan.start_capital = value; break;
    case unknown::interest: plan.interest = static_cast<int>(value); break;
    case unknown::duration: plan.months = static_cast<int>(value) * step_of(plan); break;
  }
  return plan;
}

solution solve(const terms& plan, unknown which, std::int64_t goal, const taxes* with_taxes) {
  solution s;
  const auto attempt = [&](std::int64_t value) {
    const table t = compute(with_value(plan, which, value), detail::end_only, with_taxes);
    trial tried{value, t.end_capital, t.outgrown.has_value(), false};
    tried.reaches = tried.outgrown || t.end_capital >= goal;
    ++s.tries;
    s.last_tries.push_back(tried);
    if (s.last_tries.size() > 2) s.last_tries.erase(s.last_tries.begin());
    return tried;
  };
  const auto settle = [&](const trial& found) {
    s.value = found.value;
    s.what = found.outgrown ? solution::outcome::outgrown : solution::outcome::found;
    return s;
  };
  const std::int64_t largest = largest_value(which, plan);
  if (which == unknown::duration) {
    for (std::int64_t n = 1; n <= largest; ++n) {
      const trial tried = attempt(n);
      if (tried.reaches) return settle(tried);
      s.largest = tried.end_capital;
    }
    s.what = solution::outcome::unreached;
    return s;
  }
  const trial at_zero = attempt(0);
  if (at_zero.reaches) return settle(at_zero);
  const trial at_largest = attempt(largest);
  if (!at_largest.reaches) {
    s.what = solution::outcome::unreached;
    s.largest = at_largest.end_capital;
    return s;
  }
  std::int64_t lo = 0, hi = largest;
  trial reached = at_largest, short_of = at_zero;
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    const trial tried = attempt(mid);
    if (tried.reaches) {
      hi = mid;
      reached = tried;
    } else {
      lo = mid;
      short_of = tried;
    }
  }
  // The two tries that settle it: one step short of the figure, and the figure.
  s.last_tries = {short_of, reached};
  return settle(reached);
}

}  // namespace quantomat::launcher::savings_plan
