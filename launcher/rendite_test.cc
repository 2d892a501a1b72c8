/*
 * Checks annual_rate for dated payments in three ways: against a table of expected rates, on
 * inputs that have no rate, and on random payments against a bisection written out in the test.
 * That bisection solves the same equation by another path, with powers of 1 + r in long double
 * instead of Newton's steps on ln x, so an error in the search would show as a difference. Rates
 * are compared exactly, in hundredths of a percent, so the rounding is tested along with them.
 */
#include "launcher/rendite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace quantomat::launcher::rendite {
namespace {

using std::chrono::year;

// chrono builds a date from these numbers without checking it, so the cases must name real days.
figures::date on(int y, unsigned m, unsigned d) {
  return year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// Expected rates from a bisection in Python's decimal module at 60 digits.
TEST(RenditeTest, RatesOfSingleAndRepeatedPayments) {
  std::vector<payment> monthly;
  for (unsigned m = 1; m <= 12; ++m) monthly.push_back({on(2026, m, 1), 10000});
  std::vector<payment> ninety_nine_years;
  // 99 years of 12 payments are 1188: k = 0 is 01.01.1927 and k = 1187 is 01.12.2025, 31 days
  // before the end.
  for (int k = 0; k < 1188; ++k) {
    ninety_nine_years.push_back({on(1927 + k / 12, static_cast<unsigned>(k % 12 + 1), 1), 15050});
  }
  struct rate_case {
    const char* what;
    std::vector<payment> payments;
    figures::date end;
    mpz_class end_value;
    long expected;
  };
  const rate_case cases[] = {
      {"4 % over 365 days", {{on(2025, 1, 1), 10000}}, on(2026, 1, 1), 10400, 400},
      {"4 % over a leap year's 366 days (398,89)", {{on(2028, 1, 1), 10000}}, on(2029, 1, 1), 10400, 399},
      {"exactly 3,995 % rounds up", {{on(2025, 1, 1), 1000000}}, on(2026, 1, 1), 1039950, 400},
      {"a loss of 10 %", {{on(2025, 1, 1), 10000}}, on(2026, 1, 1), 9000, -1000},
      {"a payment on the end day earns nothing",
       {{on(2025, 1, 1), 10000}, {on(2026, 1, 1), 5000}}, on(2026, 1, 1), 15400, 400},
      {"100 a month for a year to 1.219,50 (300,15)", monthly, on(2027, 1, 1), 121950, 300},
      {"10.000 over two years to 10.758,27 (372,21)", {{on(2026, 1, 1), 1000000}}, on(2028, 1, 1),
       1075827, 372},
      {"99 years of 150,50 a month (627,75)", ninety_nine_years, on(2026, 1, 1), 1234567890, 628},
      {"1 Pfennig to 10^20 over 99 years (59,1791 %)", {{on(1900, 3, 1), 1}}, on(1999, 3, 1),
       mpz_class("100000000000000000000"), 5918},
  };
  for (const rate_case& c : cases) {
    EXPECT_EQ(annual_rate(c.payments, c.end, c.end_value), std::optional<long>(c.expected)) << c.what;
  }
}

TEST(RenditeTest, NoRateWithoutTimeOrWithoutAnEndValue) {
  const std::vector<payment> at_end = {{on(2026, 1, 1), 10000}};
  // The only payment falls on the end, so it is taken off the end value and no term is left to
  // grow.
  EXPECT_EQ(annual_rate(at_end, on(2026, 1, 1), 10400), std::nullopt);
  EXPECT_EQ(annual_rate({}, on(2026, 1, 1), 10400), std::nullopt);
  const std::vector<payment> before = {{on(2025, 1, 1), 10000}};
  EXPECT_EQ(annual_rate(before, on(2026, 1, 1), 0), std::nullopt);
}

// Random flows against a plain bisection on the rate in long double (a
// root this near a half of a hundredth is as good as never met at random).
TEST(RenditeTest, RandomFlowsAgreeWithABisection) {
  // The fixed seed repeats the same draws in each run of one build, so a failing case number can
  // be looked at again.
  std::mt19937_64 random(365);
  for (int n = 0; n < 120; ++n) {
    const figures::date end = on(2000 + static_cast<int>(random() % 50), 1 + static_cast<unsigned>(random() % 12), 1);
    std::vector<payment> flows;
    const int count = 1 + static_cast<int>(random() % 150);
    long double paid = 0;
    for (int k = 0; k < count; ++k) {
      const long days = 1 + static_cast<long>(random() % 20000);
      const long cents = 1 + static_cast<long>(random() % 10'000'000);
      flows.push_back({figures::date{std::chrono::sys_days(end) - std::chrono::days(days)}, cents});
      paid += static_cast<long double>(cents);
    }
    // Between 0.5 and 10.499 times what was paid, so that losses and gains both come up.
    const long double growth = 0.5L + static_cast<long double>(random() % 10000) / 1000;
    const mpz_class end_value(static_cast<long>(paid * growth));
    const auto sum_at = [&](long double r) {
      long double sum = 0;
      for (const payment& p : flows) {
        const long double days = static_cast<long double>(
            (std::chrono::sys_days(end) - std::chrono::sys_days(p.when)).count());
        sum += static_cast<long double>(p.cents.get_d()) * std::pow(1 + r, days / 365);
      }
      return sum;
    };
    long double lo = -0.99L, hi = 10;
    for (int step = 0; step < 90; ++step) {
      const long double mid = (lo + hi) / 2;
      (sum_at(mid) < static_cast<long double>(end_value.get_d()) ? lo : hi) = mid;
    }
    // Half up, as annual_rate rounds: 0.03995 gives floor(400.0) = 400 where it is met exactly.
    const long expected = static_cast<long>(std::floor(lo * 10000 + 0.5L));
    EXPECT_EQ(annual_rate(flows, end, end_value), std::optional<long>(expected)) << "case " << n;
  }
}

}  // namespace
}  // namespace quantomat::launcher::rendite
