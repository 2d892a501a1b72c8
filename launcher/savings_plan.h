// A savings plan as a bank's savings account keeps it, to the cent: a start
// capital on the first day and a rate each period, rising by a Dynamik at
// each anniversary; interest accrues exactly between consecutive events on
// the balance between them and is credited, rounded half up to the cent, at
// each credit boundary. The table has one row a year. Solving finds the one
// unknown figure whose table reaches a goal, by bisection on the table
// itself.
//
// Dates are boundaries: a boundary is the start of its day, and interest
// days run from one boundary to the next by the method (figures.h). Months
// are always added to the start (never chained); a day the month lacks is
// its last day. The plan ends at the boundary start + months.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "launcher/figures.h"
#include "launcher/rendite.h"

namespace quantomat::launcher::savings_plan {

using figures::date;

// The period of the rate, in months.
enum class rhythm : int { monthly = 1, quarterly = 3, half_yearly = 6, yearly = 12 };
// Whether a period's rate is paid on its first boundary or on its last.
enum class timing { in_advance, in_arrears };
// When interest is credited: year_end, half_yearly, quarterly and monthly on
// the first day after each 31.12., 30.06./31.12., quarter end or month end
// within the plan; anniversary on each anniversary of the start; every kind
// also at the end.
enum class crediting { year_end, anniversary, half_yearly, quarterly, monthly };

// How the rate rises for the periods that begin on or after each anniversary
// of the start: by a percentage, R <- rnd(R * (1 + P/100)) step by step, or
// by an amount, R <- R + B.
struct dynamics {
  enum class kind { none, percent, amount };
  kind how = kind::none;
  std::int64_t by = 0;  // hundredths of a percent (percent), or cents (amount)
};

// Everything a plan is made of.
struct terms {
  std::int64_t start_capital = 0;  // cents, paid in at the start
  std::int64_t rate = 0;           // cents, paid each period
  rhythm every = rhythm::monthly;
  timing paid = timing::in_advance;
  dynamics rise;
  int interest = 0;  // nominal yearly rate in thousandths of a percent (3000 is 3,000 %)
  crediting credited = crediting::year_end;
  figures::day_count method = figures::day_count::german_30_360;
  date start;
  int months = 0;  // the duration: a whole number of periods
  std::optional<int> inflation;  // yearly, in hundredths of a percent, for the Kaufkraft
};

// The most a figure of the table may be: 9.999.999.999,99.
inline constexpr std::int64_t kLargestFigure = 999'999'999'999;
// The longest plan: 99 years and 11 months.
inline constexpr int kMostMonths = 1199;

// The tax withheld at one credit. It is called at each credit in date order
// with the credit's date (the boundary for anniversary crediting, the day
// before it for the calendar kinds) and its interest in cents, and returns
// the cents that leave the account at the credit, from 0 to the interest.
// It may keep state (an allowance used up within a year).
using withholding = std::function<std::int64_t(date credited_on, std::int64_t interest)>;
// Makes a fresh withholding for each table computed, so that every table
// (and every trial of a solve) starts from the same state.
using taxes = std::function<withholding()>;

// What a computation keeps beyond the end figures.
enum class detail {
  end_only,  // the end capital and the totals (solving)
  rows,      // and the rows and the payments (the report)
  steps,     // and every credit's stretches and each rise of the rate (the Rechenweg)
};

// One stretch between two consecutive events, on the balance between them.
struct stretch {
  date from, to;
  long days = 0;       // interest days by the method
  long leap_days = 0;  // of them, under act/act, the days of leap years
  std::int64_t balance = 0;  // cents
  mpq_class interest;        // balance * rate * days / B, exactly, in cents
};

// One credit: the interest accrued since the credit before, rounded half
// up to the cent (the remainder is dropped), and the tax withheld on it.
struct credit {
  date boundary;  // where it is booked
  date dated;     // its printed (and taxed) date
  std::vector<stretch> stretches;  // detail::steps only
  mpq_class accrued;               // detail::steps only: the exact sum, in cents
  std::int64_t interest = 0;
  std::int64_t tax = 0;
  std::int64_t balance_after = 0;  // after the credit and its tax
};

// One rise of the rate at an anniversary (detail::steps).
struct rise {
  date from;  // the anniversary: the first period it applies to begins here
  std::int64_t before = 0, after = 0;
};

// One row of the table: from the boundary the row before closed at (or the
// start) to its closing boundary: a year-end (calendar kinds), an
// anniversary, or the end.
struct row {
  date closes;  // the closing boundary
  date dated;   // the printed date: the boundary, or the day before for the calendar kinds
  std::int64_t payments = 0;  // paid in during the row (the start capital in the first)
  std::int64_t interest = 0;  // credited during the row
  std::int64_t taxes = 0;     // withheld during the row
  std::int64_t capital = 0;   // the balance at the closing boundary after its credit, tax
                              // and a payment in arrears there, before one in advance
  std::optional<std::int64_t> purchasing_power;  // the capital in the money of the start
  // The whole years and remaining months from the start to the closing
  // boundary, for the purchasing power.
  int whole_years = 0, remaining_months = 0;
};

// Where a figure first outgrew kLargestFigure: the row whose span holds the
// moment the balance passed it.
struct outgrowth {
  std::size_t row = 0;  // index of the row
  date dated;           // that row's printed date
};

struct table {
  date end;
  std::vector<row> rows;                    // detail::rows and up
  std::vector<credit> credits;              // detail::steps
  std::vector<rise> rises;                  // detail::steps
  // detail::rows and up: every payment above 0, by its days before the end.
  std::vector<rendite::flow> payments;
  std::int64_t end_capital = 0;
  std::int64_t total_payments = 0, total_interest = 0, total_taxes = 0;
  // Set when the balance outgrew kLargestFigure: the table stops there, and
  // its figures are not whole.
  std::optional<outgrowth> outgrown;
};

// The number of periods of a plan: months / the rhythm's months.
int periods(const terms& plan);
// The rate of period k (0-based) after its Dynamik steps.
std::int64_t rate_of_period(const terms& plan, int k);

// Computes the table of a plan. The plan's months are a whole number of
// periods, 1 to kMostMonths; with_taxes, when given, withholds at each
// credit.
table compute(const terms& plan, detail what, const taxes* with_taxes = nullptr);

// The yearly return of the table (rendite.h): its payments compounded to
// the end boundary sum to its end capital; nothing without a payment before
// the end. Needs detail::rows.
std::optional<long> annual_rate(const table& t);

// ---------------------------------------------------------------------------
// Solving for one unknown

enum class unknown { rate, start_capital, duration, interest };

// One trial: the unknown's value and where its table ended.
struct trial {
  std::int64_t value = 0;  // cents, periods, or thousandths of a percent
  std::int64_t end_capital = 0;
  bool outgrown = false;  // the table overflowed a column: counts as reaching
  bool reaches = false;
};

struct solution {
  enum class outcome {
    found,      // value is the smallest figure (of the search) whose table reaches the goal
    unreached,  // no value in range reaches it; largest is the end capital at the range's end
    outgrown,   // the figure found overflows its table
  };
  outcome what = outcome::found;
  std::int64_t value = 0;
  std::int64_t largest = 0;  // unreached: the largest end capital the range gives
  // The last two trials in the order they were made (one when the first
  // value already reaches), for showing how the figure was found.
  std::vector<trial> last_tries;
  long tries = 0;
};

// The largest value of each unknown: 99.999.999,99 for the amounts, 99,999 %
// for the rate, and for the duration the most periods of the rhythm.
std::int64_t largest_value(unknown which, const terms& plan);

// Finds the unknown for which the table (end capital after taxes) reaches
// the goal. The duration is the smallest number of periods, tried one after
// another from 1. The amounts (in cents) and the interest (in steps of
// 0,001) are found by bisection on the table: 0 if 0 reaches; otherwise
// lo = 0, hi = the largest value (unreached if it does not reach), and while
// hi - lo > 1 the middle mid = (lo + hi) / 2 (rounded down) becomes hi where
// it reaches and lo where not; the figure is hi. A trial whose table
// overflows counts as reaching; the figure found must not overflow. The
// plan's own value of the unknown is ignored.
solution solve(const terms& plan, unknown which, std::int64_t goal,
               const taxes* with_taxes = nullptr);

// The plan with the unknown set to a value.
terms with_value(terms plan, unknown which, std::int64_t value);

}  // namespace quantomat::launcher::savings_plan
