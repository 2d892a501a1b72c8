// Reports in either currency: the EUR report is the DM report with the unit
// of each amount line written as EUR, and module calls on many threads
// give the bytes of one call at a time.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "tests/report_bytes.h"

namespace quantomat::launcher {
namespace {

using quantomat::testing::same_report;

struct report_case {
  report_kind report;
  inputs given;
  int amount_lines;  // lines that end in the unit, counted from the report's layout
};

// Each report with a title that holds "DM"; the amount lines are those of
// the layout: ratenplan payment, invested amount, total; einmalplan
// payment, invested amount; the savings goals goal, result, rate, deposit;
// festgeld prints no unit.
const std::vector<report_case>& report_cases() {
  static const std::vector<report_case> cases = {
      {report_kind::ratenplan,
       {{"titel1", "Sparplan in DM"}, {"einzahlung", "100"}, {"start", "01/1996"},
        {"laufzeit", "10"}, {"zins", "5,5 6,5 7,5"}},
       3},
      {report_kind::einmalplan,
       {{"titel1", "Anlage DM"}, {"titel2", "DM"}, {"einzahlung", "10.000"},
        {"start", "03.1996"}, {"laufzeit", "5"}, {"agio", "2"}, {"zins", "5 6 7"}},
       2},
      {report_kind::zielkapital,
       {{"titel1", "Ziel 50.000 DM"}, {"endkapital", "50.000"}, {"laufzeit", "10"},
        {"rendite", "6,5"}, {"sparjahr", "1996"}, {"kapitalverzehr", "20"}},
       4},
      {report_kind::zielrente,
       {{"titel2", "Rente in DM"}, {"rente", "1.000"}, {"laufzeit", "20"}, {"rendite", "6,5"},
        {"sparjahr", "2000"}, {"kapitalverzehr", "N"}},
       4},
      {report_kind::festgeld,
       {{"titel1", "Festgeld DM"}, {"kapital", "10.000,00"}, {"zinssatz", "5,5"},
        {"von", "01.01.1996"}, {"bis", "31.12.1997"}, {"verzinsung", "J"}},
       0},
  };
  return cases;
}

// The records of a report: each up to and with its CR and what follows it
// (LF, FF, or nothing for a control write).
std::vector<std::string> records_of(const std::string& bytes) {
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') continue;
    std::size_t end = i + 1;
    if (end < bytes.size() && (bytes[end] == '\n' || bytes[end] == '\f')) ++end;
    records.push_back(bytes.substr(start, end - start));
    start = end;
    i = end - 1;
  }
  if (start < bytes.size()) records.push_back(bytes.substr(start));
  return records;
}

// The DM report as it reads in EUR: a line whose text ends in " DM" at
// columns 71 and up (past the widest title, which ends in column 69) ends
// in " EUR"; every other byte as it is. Counts the lines changed.
std::string in_euro(const std::string& dm, int& changed) {
  std::string euro;
  changed = 0;
  for (std::string record : records_of(dm)) {
    const std::size_t text_end = record.find('\r');
    const std::string_view text(record.data(), text_end);
    if (record.compare(text_end, 2, "\r\n") == 0 && text.size() >= 72 && text.ends_with(" DM")) {
      record.replace(text_end - 2, 2, "EUR");
      ++changed;
    }
    euro += record;
  }
  return euro;
}

prepared_report prepared(report_kind report, inputs given) {
  const preparation p = prepare(report, given);
  EXPECT_TRUE(p.errors.empty()) << p.errors.front().option << ": " << p.errors.front().message;
  return p.report.value_or(prepared_report{});
}

TEST(CurrencyTest, EuroReportIsTheDmReportWithEachUnitWrittenAsEur) {
  for (const report_case& c : report_cases()) {
    for (const char* output : {"epson-doppeldruck", "epson-fett", "pcl", "datei"}) {
      SCOPED_TRACE(std::string(name_of(c.report)) + " " + output);
      inputs dm = c.given;
      dm["ausgabe"] = output;
      inputs eur = dm;
      eur["waehrung"] = "EUR";
      const built_report dm_report = build(prepared(c.report, dm));
      const built_report eur_report = build(prepared(c.report, eur));
      ASSERT_EQ(dm_report.outcome.what, report_outcome::kind::completed);
      ASSERT_EQ(eur_report.outcome.what, report_outcome::kind::completed);
      int changed = 0;
      EXPECT_TRUE(same_report(in_euro(dm_report.bytes, changed), eur_report.bytes));
      EXPECT_EQ(changed, c.amount_lines);
      // The titles hold "DM" and stay as typed.
      EXPECT_NE(eur_report.bytes.find(" DM"), std::string::npos);
      // Without the input, and with DM given, the report is the same.
      inputs given_dm = dm;
      given_dm["waehrung"] = "dm";
      EXPECT_EQ(build(prepared(c.report, given_dm)).bytes, dm_report.bytes);
    }
  }
}

TEST(CurrencyTest, ChoiceAndFaults) {
  struct choice_case {
    std::string_view text;
    std::optional<currency> unit;
  };
  const choice_case cases[] = {
      {"DM", currency::dm}, {"dm", currency::dm}, {" EUR ", currency::eur}, {"eur", currency::eur},
      {"", currency::dm},   {"USD", std::nullopt}, {"Euro", std::nullopt}, {"€", std::nullopt},
  };
  for (const choice_case& c : cases) EXPECT_EQ(currency_named(c.text), c.unit) << c.text;

  // A fault is told in form order, after the report's own inputs.
  inputs given = report_cases().front().given;
  given["waehrung"] = "USD";
  given["laufzeit"] = "x";
  const preparation p = prepare(report_kind::ratenplan, given);
  ASSERT_EQ(p.errors.size(), 2u);
  EXPECT_EQ(p.errors[0].option, "laufzeit");
  EXPECT_EQ(p.errors[1].option, "waehrung");
  EXPECT_EQ(p.errors[1].message.german(), "\"USD\" ist keine Währung der Berichte; geben Sie DM oder EUR an");
  EXPECT_EQ(p.errors[1].message.english(), "\"USD\" is not a currency of the reports; give DM or EUR");
}

TEST(CurrencyTest, MessagesAndNotesNameTheUnit) {
  // 9999 a month for 99 years: 11.878.812,00 does not fit the total's field.
  inputs given = {{"einzahlung", "9999"}, {"start", "01/1996"}, {"laufzeit", "99"},
                  {"zins", "5 6 7"}, {"waehrung", "EUR"}};
  const preparation p = prepare(report_kind::ratenplan, given);
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_EQ(p.errors[0].message.english(),
            "the total of payments comes to 11.878.812,00 EUR, more than its report field holds "
            "(at most 9.999.999,99 EUR)");
  const preparation none = prepare(
      report_kind::zielkapital, {{"endkapital", "50.000"}, {"laufzeit", "0"}, {"rendite", "5"},
                                 {"sparjahr", "1996"}, {"kapitalverzehr", "20"}, {"waehrung", "EUR"}});
  ASSERT_TRUE(none.report);
  ASSERT_EQ(none.report->notes.size(), 1u);
  EXPECT_NE(none.report->notes[0].english().find("is 0 EUR and"), std::string::npos) << none.report->notes[0];
  EXPECT_NE(none.report->notes[0].german().find("ist 0 EUR, und"), std::string::npos) << none.report->notes[0];
}

TEST(CurrencyTest, LabelsOfAmountsNameTheUnit) {
  for (report_kind report : all_reports()) {
    int amounts = 0;
    for (const option_info& o : options_of(report)) {
      const std::string dm = label_of(o, currency::dm);
      const std::string eur = label_of(o, currency::eur);
      if (o.amount) {
        ++amounts;
        EXPECT_EQ(dm, std::string(o.label) + " (DM)");
        EXPECT_EQ(eur, std::string(o.label) + " (EUR)");
      } else {
        EXPECT_EQ(dm, o.label);
        EXPECT_EQ(eur, o.label);
      }
    }
    // One amount a person gives in each report; sparplan's start capital,
    // rate, Dynamik by an amount and goal.
    EXPECT_EQ(amounts, report == report_kind::sparplan ? 4 : 1) << name_of(report);
  }
  EXPECT_EQ(label_of(options_of(report_kind::festgeld)[2], currency::eur), "Kapital (EUR)");
}

TEST(ConcurrentModuleCallsTest, ManyThreadsGiveTheBytesOfOneCallAtATime) {
  // Every report in every mode and both currencies, built one at a time.
  std::vector<prepared_report> reports;
  for (const report_case& c : report_cases()) {
    for (const char* output : {"epson-doppeldruck", "epson-fett", "pcl", "datei"}) {
      for (const char* unit : {"DM", "EUR"}) {
        inputs given = c.given;
        given["ausgabe"] = output;
        given["waehrung"] = unit;
        reports.push_back(prepared(c.report, given));
      }
    }
  }
  std::vector<std::string> expected;
  for (const prepared_report& r : reports) expected.push_back(build(r).bytes);

  // Then all of them on each of many threads at once, each thread starting
  // elsewhere in the list, so that different modules and the same module
  // run side by side.
  constexpr int kThreads = 16;
  constexpr int kRounds = 20;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < reports.size(); ++i) {
          const std::size_t k = (i + static_cast<std::size_t>(t) * 7) % reports.size();
          const built_report built = build(reports[k]);
          if (built.outcome.what != report_outcome::kind::completed || built.bytes != expected[k]) {
            ++mismatches[static_cast<std::size_t>(t)];
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace quantomat::launcher
