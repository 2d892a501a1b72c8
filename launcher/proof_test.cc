// Running the modules in process. They prove the savings-goal figures: ratenplan with the monthly
// savings rate and einmalplan with the one-time deposit, at the return as
// their rate and over the same years, end at or above the final capital,
// and one DM less falls short.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "modules/festgeld/festgeld.h"
#include "tests/report_bytes.h"

namespace quantomat::launcher {
namespace {

// The capital at the first rate in the last table row, in Pfennig.
long long last_capital(const std::string& report) {
  // Group 1 takes the whole marks with their dots, group 2 the two Pfennig digits. The space after
  // them ties the match to a complete first column. Both patterns are static, so they are compiled
  // once and not on each call.
  static const std::regex row(R"(^ +\d{1,2}/\d{4} +([0-9.]+),(\d\d) )");
  static const std::regex marked(R"(^ +\d{1,2}/\d{4} +\*)");
  long long last = -1;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find("\r\n", start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    std::smatch m;
    // Returning here, not skipping the row, keeps the last readable row above from passing as the
    // final capital. The caller then sees -1 and fails its check.
    if (std::regex_search(line, marked)) return -1;  // the capital outgrew its column
    if (std::regex_search(line, m, row)) {
      std::string whole = m[1];
      std::erase(whole, '.');
      // "1.128,64" gives 1128 × 100 + 64 = 112864.
      last = std::stoll(whole) * 100 + std::stoll(m[2]);
    }
    // Steps over CR LF. After a last line without it, start lies past the end and the loop stops.
    start = end + 2;
  }
  return last;
}

// The table report's last capital for a monthly payment or a deposit.
long long table_end(report_kind report, long amount, const std::string& years,
                    const std::string& rate) {
  // The same rate goes into all three rate columns, since last_capital reads just the first.
  const preparation p = prepare(report, {{"einzahlung", std::to_string(amount)},
                                         {"start", "01/1996"},
                                         {"laufzeit", years},
                                         {"zins", rate + " " + rate + " " + rate}});
  // ADD_FAILURE and the EXPECT macros let the function go on and return a value; the ASSERT macros
  // would need a void function. A report that can't be prepared yields -1.
  for (const input_error& e : p.errors) ADD_FAILURE() << e.option << ": " << e.message;
  if (!p.report) return -1;
  const built_report built = build(*p.report);
  EXPECT_EQ(built.outcome.what, report_outcome::kind::completed) << built.outcome.fault;
  const long long capital = last_capital(built.bytes);
  EXPECT_GE(capital, 0) << testing::visible(built.bytes);
  return capital;
}

// For each case the prepared figures are checked from both sides: the amount reaches the goal in
// the table module, and one DM less misses it. Together this proves the smallest whole amount, not
// just a sufficient one.
TEST(SavingsGoalProofTest, TheTableModulesReachTheGoal) {
  struct proof_case {
    std::string_view name;
    report_kind report;
    inputs given;
  };
  const proof_case cases[] = {
      {"Zielkapital", report_kind::zielkapital,
       {{"endkapital", "50.000"}, {"laufzeit", "10"}, {"rendite", "6,5"}, {"kapitalverzehr", "20"}}},
      {"ZielkapitalLong", report_kind::zielkapital,
       {{"endkapital", "1.000.000"}, {"laufzeit", "40"}, {"rendite", "8"}}},
      {"ZielkapitalOneYear", report_kind::zielkapital,
       {{"endkapital", "10.000"}, {"laufzeit", "1"}, {"rendite", "5"}}},
      {"ZielkapitalNoughtPercent", report_kind::zielkapital,
       {{"endkapital", "50.000"}, {"laufzeit", "10"}, {"rendite", "0"}, {"kapitalverzehr", "20"}}},
      {"ZielkapitalOddRate", report_kind::zielkapital,
       {{"endkapital", "120.000"}, {"laufzeit", "25"}, {"rendite", "7,25"}}},
      {"ZielkapitalNinetyNineYears", report_kind::zielkapital,
       {{"endkapital", "90.000.000"}, {"laufzeit", "99"}, {"rendite", "6"}}},
      {"ZielkapitalHighRate", report_kind::zielkapital,
       {{"endkapital", "5.000.000"}, {"laufzeit", "12"}, {"rendite", "25"}}},
      {"ZielrenteWithDrawdown", report_kind::zielrente,
       {{"rente", "1.000"}, {"laufzeit", "20"}, {"rendite", "6,5"}, {"kapitalverzehr", "20"}}},
      {"ZielrenteWithout", report_kind::zielrente,
       {{"rente", "1.500"}, {"laufzeit", "15"}, {"rendite", "4"}, {"kapitalverzehr", "N"}}},
      {"ZielrenteLong", report_kind::zielrente,
       {{"rente", "2.500"}, {"laufzeit", "30"}, {"rendite", "5,5"}, {"kapitalverzehr", "25"}}},
      {"ZielrenteNoughtPercent", report_kind::zielrente,
       {{"rente", "800"}, {"laufzeit", "35"}, {"rendite", "0"}, {"kapitalverzehr", "10"}}},
  };
  for (const proof_case& c : cases) {
    SCOPED_TRACE(c.name);
    inputs given = c.given;
    given["sparjahr"] = "1996";
    const preparation p = prepare(c.report, given);
    for (const input_error& e : p.errors) ADD_FAILURE() << e.option << ": " << e.message;
    ASSERT_TRUE(p.report);
    const std::vector<std::string>& list = p.report->parameters;
    // The goal comes from the prepared list and not from the inputs, because the zielrente cases
    // give a pension and no final capital. The list holds whole DM, table_end answers in Pfennig,
    // hence the factor 100.
    const long long goal = std::stoll(list[7]) * 100;
    const long rate = std::stol(list[8]);
    const long deposit = std::stol(list[9]);
    const std::string years = given["laufzeit"];
    const std::string rendite = given["rendite"];
    // A larger rate could not be put to ratenplan at all, so the case stops here instead of
    // failing in table_end for another reason.
    ASSERT_LE(rate, 9999) << "the case must fit ratenplan's payment field";
    EXPECT_GE(table_end(report_kind::ratenplan, rate, years, rendite), goal) << "rate " << rate;
    EXPECT_LT(table_end(report_kind::ratenplan, rate - 1, years, rendite), goal) << "rate " << rate;
    EXPECT_GE(table_end(report_kind::einmalplan, deposit, years, rendite), goal)
        << "deposit " << deposit;
    EXPECT_LT(table_end(report_kind::einmalplan, deposit - 1, years, rendite), goal)
        << "deposit " << deposit;
  }
}

}  // namespace
}  // namespace quantomat::launcher

namespace quantomat::launcher {
namespace {

prepared_report festgeld_report() {
  const preparation p = prepare(report_kind::festgeld,
                                {{"kapital", "10.000,00"}, {"zinssatz", "5,5"},
                                 {"von", "01.01.1996"}, {"bis", "31.12.1997"},
                                 {"verzinsung", "J"}, {"titel1", "Grüße"}});
  EXPECT_TRUE(p.report);
  // EXPECT does not stop the function, so a failed preparation still has to return something: an
  // empty report, with the failure already recorded.
  return p.report.value_or(prepared_report{});
}

TEST(RunTest, TheModuleGetsTheListInProcess) {
  const prepared_report report = festgeld_report();
  // The same list straight into the module gives the same bytes.
  const std::vector<std::string_view> list(report.parameters.begin(), report.parameters.end());
  memory_target direct;
  // The views in list point into report.parameters, so report has to outlive this call.
  ASSERT_EQ(festgeld::run_report(list, direct).what, report_outcome::kind::completed);
  memory_target target;
  const report_outcome outcome = run(report, target);
  EXPECT_EQ(outcome.what, report_outcome::kind::completed);
  EXPECT_EQ(target.file, direct.file);
  // The title arrives in code page 437, ü as 81 and ß as E1. The literal is split because the e
  // would otherwise be read as a third hex digit of the escape.
  EXPECT_NE(target.file.find("Gr\x81\xE1" "e"), std::string::npos);
  // No zinsmethode is given, so 30/360 applies: 719 interest days. The first 360 bring 550,00, the
  // other 359 bring 10.550,00 × 5,5 % × 359/360 = 578,64, together 1.128,64.
  EXPECT_NE(target.file.find("1.128,64"), std::string::npos);      // Zinsertrag
  EXPECT_NE(target.file.find("11.128,64"), std::string::npos);     // Auszahlungsbetrag
  EXPECT_TRUE(target.printer.empty());
}

TEST(RunTest, BuildGivesTheFileOrThePrinterBytes) {
  const prepared_report report = festgeld_report();
  const built_report file = build(report);
  EXPECT_EQ(file.outcome.what, report_outcome::kind::completed);
  EXPECT_EQ(file.bytes.find('\x1b'), std::string::npos);
  const built_report printed = build(with_mode(report, report_mode::epson_emphasized));
  EXPECT_EQ(printed.outcome.what, report_outcome::kind::completed);
  // ESC E followed by the carriage return; the literal is split so that E does not become part of
  // the hex escape.
  EXPECT_NE(printed.bytes.find("\x1b" "E\r"), std::string::npos);
  EXPECT_GT(printed.bytes.size(), file.bytes.size());
}

// The expected bytes are built before a thread starts. Four threads then build 50 reports each and
// count differences in an atomic, as a plain int would be a data race.
TEST(RunTest, BuildsFromSeveralThreadsAreTheSerialOnes) {
  const preparation p = prepare(report_kind::ratenplan, {{"einzahlung", "250"},
                                                          {"start", "06/1990"},
                                                          {"laufzeit", "40"},
                                                          {"zins", "5 6 7"}});
  ASSERT_TRUE(p.report);
  const prepared_report a = *p.report;
  const prepared_report b = festgeld_report();
  const std::string expected_a = build(a).bytes, expected_b = build(b).bytes;
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 50; ++k) {
        // Neighbouring threads start with different reports and each thread alternates, so both
        // kinds of report tend to be built at the same time. t is captured by value because the
        // loop goes on changing it.
        const bool first = (t + k) % 2 == 0;
        if (build(first ? a : b).bytes != (first ? expected_a : expected_b)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace quantomat::launcher
