#include "launcher/savings_plan.h"

#include <algorithm>
#include <chrono>

namespace quantomat::launcher::savings_plan {
namespace {

using std::chrono::sys_days;
// Interest numerators reach about 10^22: beyond 64 bits, well within 128.
__extension__ typedef __int128 wide;
__extension__ typedef unsigned __int128 unsigned_wide;

int step_of(const terms& plan) { return static_cast<int>(plan.every); }

bool before(date a, date b) { return sys_days(a) < sys_days(b); }
date earlier(date a, date b) { return before(b, a) ? b : a; }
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

// Kapital / ((1 + j)^w * (1 + j * r / 12)), j the inflation, rounded half up.
std::int64_t in_money_of_start(std::int64_t capital, int inflation, int w, int r) {
  if (inflation == 0 || capital == 0) return capital;
  mpz_class num, den;
  mpz_ui_pow_ui(num.get_mpz_t(), 10000, static_cast<unsigned long>(w));
  mpz_ui_pow_ui(den.get_mpz_t(), static_cast<unsigned long>(10000 + inflation), static_cast<unsigned long>(w));
  num *= mpz_class(static_cast<long>(capital)) * 120000;
  den *= 120000L + static_cast<long>(inflation) * r;
  mpz_class rounded = (2 * num + den) / (2 * den);
  return static_cast<std::int64_t>(rounded.get_si());
}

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
  const date start = plan.start;
  const date end = figures::months_after(start, plan.months);
  t.end = end;
  const int every = calendar_months(plan.credited);
  const bool calendar = every > 0;
  const figures::day_count method = plan.method;
  const bool act_act = method == figures::day_count::act_act;
  const long unit = year_unit(method);
  const wide denominator = static_cast<wide>(100000) * unit;
  const withholding withhold = with_taxes != nullptr ? (*with_taxes)() : withholding{};
  rising_rate rate(plan, keep_steps ? &t.rises : nullptr);

  // A boundary's place on the method's count; under 30/360 a last day of
  // February counts as the 30th everywhere but at the plan's end.
  const auto place = [&](date d) {
    return figures::day_place(d, method, sys_days(d) != sys_days(end));
  };
  const auto next_credit_after = [&](date d, int& anniversary) {
    if (calendar) return earlier(next_calendar_boundary(d, every), end);
    return earlier(figures::months_after(start, 12L * ++anniversary), end);
  };
  int credit_anniversary = 0, row_anniversary = 0;
  const auto next_row_after = [&](date d) {
    if (calendar) return earlier(next_calendar_boundary(d, 12), end);
    return earlier(figures::months_after(start, 12L * ++row_anniversary), end);
  };

  std::int64_t balance = 0;
  wide accrued = 0;
  row current;
  current.closes = next_row_after(start);
  current.dated = calendar ? day_before(current.closes) : current.closes;
  credit open_credit;  // the stretches of the credit under way (steps)

  const auto outgrew = [&] {
    if (balance <= kLargestFigure) return false;
    t.outgrown = outgrowth{t.rows.size(), current.dated};
    return true;
  };
  const auto pay = [&](std::int64_t amount, date when) {
    if (amount <= 0) return;
    balance += amount;
    current.payments += amount;
    t.total_payments += amount;
    if (keep_rows) t.payments.push_back({when, mpz_class(static_cast<long>(amount))});
  };

  // The start: the start capital, and the first rate in advance.
  pay(plan.start_capital, start);
  int next_period = 0;  // the next period whose rate is yet to be paid
  if (!in_arrears && count > 0) pay(rate.of_period(next_period++), start);
  if (outgrew()) return t;

  date previous = start;
  long previous_place = place(start);
  date credit_at = next_credit_after(start, credit_anniversary);
  const auto payment_date = [&](int k) {
    return figures::months_after(start, static_cast<long>(k + in_arrears) * step);
  };
  date pay_at = next_period < count ? payment_date(next_period) : end;

  while (before(previous, end)) {
    const date next = earlier(earlier(credit_at, pay_at), end);
    // Interest on the balance from the event before to this one.
    const long next_place = place(next);
    const long days = next_place - previous_place;
    if (balance > 0 && days > 0 && plan.interest > 0) {
      long leap = 0;
      wide weight = days;
      if (act_act) {
        for (const figures::days_of_year& part : figures::days_by_year_length(previous, next, days, method)) {
          if (part.year_length == 366) leap = part.days;
        }
        weight = static_cast<wide>(days - leap) * 366 + static_cast<wide>(leap) * 365;
      }
      const wide earned = static_cast<wide>(balance) * plan.interest * weight;
      accrued += earned;
      if (keep_steps) {
        stretch s{previous, next, days, leap, balance,
                  mpq_class(wide_to_mpz(earned), wide_to_mpz(denominator))};
        s.interest.canonicalize();
        open_credit.accrued += s.interest;
        open_credit.stretches.push_back(std::move(s));
      }
    }
    const bool at_end = sys_days(next) == sys_days(end);

    // On one boundary: the credit, its tax, the payment in arrears, the
    // row's close, the payment in advance.
    if (sys_days(next) == sys_days(credit_at)) {
      const auto interest = static_cast<std::int64_t>((2 * accrued + denominator) / (2 * denominator));
      accrued = 0;
      const date dated = calendar ? day_before(next) : next;
      const std::int64_t tax = withhold && interest > 0 ? withhold(dated, interest) : 0;
      balance += interest - tax;
      current.interest += interest;
      current.taxes += tax;
      t.total_interest += interest;
      t.total_taxes += tax;
      if (keep_steps) {
        open_credit.boundary = next;
        open_credit.dated = dated;
        open_credit.interest = interest;
        open_credit.tax = tax;
        open_credit.balance_after = balance;
        t.credits.push_back(std::move(open_credit));
        open_credit = credit{};
      }
      if (outgrew()) return t;
      if (!at_end) credit_at = next_credit_after(next, credit_anniversary);
    }
    const bool payment_here = next_period < count && sys_days(next) == sys_days(pay_at);
    if (payment_here && in_arrears) {
      pay(rate.of_period(next_period++), next);
      if (outgrew()) return t;
    }
    if (sys_days(next) == sys_days(current.closes)) {
      current.capital = balance;
      if (plan.inflation || keep_rows) {
        const long months = figures::whole_months(start, next);
        current.whole_years = static_cast<int>(months / 12);
        current.remaining_months = static_cast<int>(months % 12);
      }
      if (plan.inflation) {
        current.purchasing_power =
            in_money_of_start(balance, *plan.inflation, current.whole_years, current.remaining_months);
      }
      if (keep_rows) t.rows.push_back(current);
      current = row{};
      if (!at_end) {
        current.closes = next_row_after(next);
        current.dated = calendar ? day_before(current.closes) : current.closes;
      }
    }
    if (payment_here && !in_arrears) {
      pay(rate.of_period(next_period++), next);
      if (outgrew()) return t;
    }
    if (payment_here) pay_at = next_period < count ? payment_date(next_period) : end;
    previous = next;
    previous_place = next_place;
  }
  t.end_capital = balance;
  return t;
}

std::optional<long> annual_rate(const table& t) {
  return rendite::annual_rate(t.payments, t.end, mpz_class(static_cast<long>(t.end_capital)));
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
