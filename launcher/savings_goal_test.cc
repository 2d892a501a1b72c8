// The savings goals against the module tables: for random goals, durations
// and returns, ratenplan with the printed monthly savings rate and
// einmalplan with the printed one-time deposit, run in process, end at or
// above the final capital, and each printed figure is the exact ceiling of
// E / (f s(n)) or E / q^n, or the first whole DM above it whose table
// reaches the goal.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>

#include "launcher/launcher.h"
#include "tests/report_bytes.h"

namespace quantomat::launcher {
namespace {

// What a table ends at: the capital of the first rate in the last row, in
// Pfennig, or nothing when that row shows the overflow mark.
struct end_of_table {
  bool overflowed = false;
  mpz_class pfennig;
};

// The last table row of a report as the file gets it: the month and year
// end in column 15 with "/" in column 11, the first capital ends in
// column 34.
end_of_table last_row(const std::string& report) {
  std::string last;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find("\r\n", start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    if (line.size() == 72 && line[10] == '/' && line.compare(0, 8, "        ") == 0) last = line;
    start = end + 2;
  }
  end_of_table e;
  if (last.empty()) {
    ADD_FAILURE() << "no table row in\n" << testing::visible(report);
    return e;
  }
  const std::string capital = last.substr(15, 19);
  if (capital.find('*') != std::string::npos) {
    e.overflowed = true;
    return e;
  }
  std::string digits;
  for (char c : capital) {
    if (c >= '0' && c <= '9') digits += c;
  }
  e.pfennig = mpz_class(digits, 10);
  return e;
}

std::string rate_text(int hundredths) {
  return std::to_string(hundredths / 100) + "," + std::to_string(hundredths / 10 % 10) +
         std::to_string(hundredths % 10);
}

std::string zeros(const std::string& digits, std::size_t width) {
  return std::string(width - std::min(width, digits.size()), '0') + digits;
}

// The table of ratenplan (a monthly payment) or einmalplan (a deposit) for
// an amount over the years at the rate, run in process from the module's
// own parameter list: no titles, January 2000, no premium, the rate in all
// three columns, the report file's bytes.
end_of_table table_end(report_kind report, const mpz_class& amount, int years, int rate) {
  prepared_report p;
  p.report = report;
  const std::string rate_digits = zeros(std::to_string(rate), 4);
  p.parameters = {std::string(58, ' '),
                  "",
                  std::string(58, ' '),
                  zeros(amount.get_str(), report == report_kind::ratenplan ? 4 : 7),
                  "01",
                  "2000",
                  zeros(std::to_string(years), 2),
                  "0000",
                  rate_digits,
                  rate_digits,
                  rate_digits,
                  "4"};
  const built_report built = build(p);
  EXPECT_EQ(built.outcome.what, report_outcome::kind::completed) << built.outcome.fault;
  return last_row(built.bytes);
}

mpz_class ceiling(const mpq_class& x) {
  mpz_class r;
  mpz_cdiv_q(r.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
  return r;
}

// The exact figures: ceil(E / (f s(n))) and ceil(E / q^n), by the sums of
// the powers of q rather than by the closed form.
struct exact_figures {
  mpz_class rate, deposit;
};
exact_figures exact(const mpz_class& goal, int years, int rate) {
  mpq_class i(rate, 10000);
  i.canonicalize();
  const mpq_class q = 1 + i;
  const mpq_class f = 12 + i * mpq_class(13, 2);
  mpq_class q_n = 1, s_n = 0;  // s(n) = 1 + q + ... + q^(n-1)
  for (int k = 0; k < years; ++k) {
    s_n += q_n;
    q_n *= q;
  }
  return {ceiling(mpq_class(goal) / (f * s_n)), ceiling(mpq_class(goal) / q_n)};
}

// Checks one printed figure against its table and its exact ceiling;
// counts the figures the table raised.
void check_figure(std::string_view what, report_kind table, const mpz_class& printed,
                  const mpz_class& ceil, const mpz_class& goal, int years, int rate,
                  long largest, long& raised) {
  SCOPED_TRACE(std::string(what) + " " + printed.get_str() + ", exact ceiling " + ceil.get_str());
  ASSERT_GE(printed, ceil);
  if (ceil > largest) {  // no table to ask
    EXPECT_EQ(printed, ceil);
    return;
  }
  const end_of_table end = table_end(table, printed, years, rate);
  if (!end.overflowed) {
    EXPECT_GE(end.pfennig, goal * 100) << "the table ends below the goal";
  } else if (printed == ceil) {
    return;  // the exact figure stands where the column overflows
  }
  if (printed == ceil) return;
  ++raised;
  for (mpz_class k = ceil; k < printed; ++k) {
    const end_of_table below = table_end(table, k, years, rate);
    EXPECT_TRUE(!below.overflowed && below.pfennig < goal * 100)
        << k.get_str() << " DM would have reached the goal already";
  }
}

struct band {
  std::string_view name;
  report_kind report;
  int first_year, last_year;
  int goals;
};

void PrintTo(const band& b, std::ostream* out) { *out << b.name; }

class RandomSavingsGoalTest : public ::testing::TestWithParam<band> {};

#ifdef QUANTOMAT_SANITIZED
constexpr int kShare = 10;  // a tenth of the goals under the sanitizers
#else
constexpr int kShare = 1;
#endif

TEST_P(RandomSavingsGoalTest, TablesReachTheGoalWithThePrintedFigures) {
  const band& b = GetParam();
  const int goals = b.goals / kShare;
  std::mt19937_64 random(static_cast<unsigned long>(b.first_year * 7919 + b.last_year) +
                         (b.report == report_kind::zielrente ? 104729u : 0u));
  std::uniform_int_distribution<int> years(b.first_year, b.last_year);
  std::uniform_int_distribution<int> usual_rate(0, 1500), any_rate(0, 9999), which(0, 9);
  std::uniform_real_distribution<double> magnitude(0, b.report == report_kind::zielkapital ? 8 : 6);
  std::uniform_int_distribution<int> drawdown(0, 99);
  long raised = 0, cases = 0;
  for (int attempt = 0; cases < goals && attempt < 4 * goals; ++attempt) {
    const long goal = std::max(1L, static_cast<long>(std::pow(10.0, magnitude(random))));
    const int n = years(random);
    const int rate = which(random) < 8 ? usual_rate(random) : any_rate(random);
    const int m = drawdown(random);
    const bool for_pension = b.report == report_kind::zielrente;
    const preparation p = prepare(b.report, {{for_pension ? "rente" : "endkapital",
                                              std::to_string(goal)},
                                             {"laufzeit", std::to_string(n)},
                                             {"rendite", rate_text(rate)},
                                             {"sparjahr", "2000"},
                                             {"kapitalverzehr", m == 0 ? "N" : std::to_string(m)}});
    if (!p.report) continue;  // a capital beyond its field, or no capital at 0 %
    ++cases;
    const std::vector<std::string>& list = p.report->parameters;
    const mpz_class capital(list.at(7), 10), savings_rate(list.at(8), 10), deposit(list.at(9), 10);
    SCOPED_TRACE("goal " + capital.get_str() + " DM, " + std::to_string(n) + " years at " +
                 rate_text(rate) + " %");
    const exact_figures e = exact(capital, n, rate);
    // ratenplan takes up to 9.999 DM a month, and a total of payments up to 9.999.999,99 DM.
    check_figure("savings rate", report_kind::ratenplan, savings_rate, e.rate, capital, n, rate,
                 std::min(9999L, 999999999L / (1200L * n)), raised);
    check_figure("deposit", report_kind::einmalplan, deposit, e.deposit, capital, n, rate,
                 9999999, raised);
    if (HasFailure()) return;
  }
  EXPECT_EQ(cases, goals) << "too few goals that fit their fields";
  RecordProperty("raised", static_cast<int>(raised));
  std::printf("%d goals, %ld figures raised by the table\n", goals, raised);
}

// 100 000 goals in all, in bands of durations that ctest runs side by side.
INSTANTIATE_TEST_SUITE_P(
    Bands, RandomSavingsGoalTest,
    ::testing::Values(band{"Zielkapital1To12Years", report_kind::zielkapital, 1, 12, 6250},
                      band{"Zielkapital13To25Years", report_kind::zielkapital, 13, 25, 6250},
                      band{"Zielkapital26To37Years", report_kind::zielkapital, 26, 37, 6250},
                      band{"Zielkapital38To50Years", report_kind::zielkapital, 38, 50, 6250},
                      band{"Zielkapital51To62Years", report_kind::zielkapital, 51, 62, 6250},
                      band{"Zielkapital63To75Years", report_kind::zielkapital, 63, 75, 6250},
                      band{"Zielkapital76To87Years", report_kind::zielkapital, 76, 87, 6250},
                      band{"Zielkapital88To99Years", report_kind::zielkapital, 88, 99, 6250},
                      band{"Zielrente1To12Years", report_kind::zielrente, 1, 12, 6250},
                      band{"Zielrente13To25Years", report_kind::zielrente, 13, 25, 6250},
                      band{"Zielrente26To37Years", report_kind::zielrente, 26, 37, 6250},
                      band{"Zielrente38To50Years", report_kind::zielrente, 38, 50, 6250},
                      band{"Zielrente51To62Years", report_kind::zielrente, 51, 62, 6250},
                      band{"Zielrente63To75Years", report_kind::zielrente, 63, 75, 6250},
                      band{"Zielrente76To87Years", report_kind::zielrente, 76, 87, 6250},
                      band{"Zielrente88To99Years", report_kind::zielrente, 88, 99, 6250}),
    [](const ::testing::TestParamInfo<band>& info) { return std::string(info.param.name); });

// The case that made the rule: the exact deposit ceil(274 / 1,045^66) = 15
// DM ends at 273,99 in einmalplan's table, which cuts every year's capital
// to 1/100 Pfennig; 16 DM is the first that reaches 274.
TEST(SavingsGoalTableTest, Deposit274After66YearsAt4Point5IsRaisedTo16) {
  const preparation p = prepare(report_kind::zielkapital, {{"endkapital", "274"},
                                                           {"laufzeit", "66"},
                                                           {"rendite", "4,5"},
                                                           {"sparjahr", "2000"},
                                                           {"kapitalverzehr", "N"}});
  ASSERT_TRUE(p.report);
  EXPECT_EQ(exact(274, 66, 450).deposit, 15);
  EXPECT_EQ(p.report->parameters.at(9), "00000016");
  EXPECT_EQ(table_end(report_kind::einmalplan, 15, 66, 450).pfennig, 27399);
  EXPECT_GE(table_end(report_kind::einmalplan, 16, 66, 450).pfennig, 27400);
  EXPECT_TRUE(p.report->notes.empty());
}

}  // namespace
}  // namespace quantomat::launcher
