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
      {"", std::nullopt},   {"USD", std::nullopt}, {"Euro", std::nullopt}, {"€", currency::eur},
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

TEST(CurrencyTest, LabelsOfAmountsHoldInEitherCurrency) {
  for (report_kind report : all_reports()) {
    int amounts = 0;
    for (const option_info& o : options_of(report)) {
      if (o.amount) {
        ++amounts;
        EXPECT_EQ(label_of(o), std::string(o.label) + " (DM oder EUR)");
      } else {
        EXPECT_EQ(label_of(o), o.label);
      }
    }
    // One amount a person gives in each report; sparplan's start capital,
    // rate, Dynamik by an amount and goal.
    EXPECT_EQ(amounts, report == report_kind::sparplan ? 4 : 1) << name_of(report);
  }
  EXPECT_EQ(label_of(options_of(report_kind::festgeld)[2]), "Kapital (DM oder EUR)");
}

// Where the first day of each report is, and a value of it.
struct dated_report {
  report_kind report;
  inputs given;              // without the input that dates it
  std::string_view dated_by;  // start, sparjahr or von
};

const std::vector<dated_report>& dated_reports() {
  static const std::vector<dated_report> cases = {
      {report_kind::ratenplan, {{"einzahlung", "100"}, {"laufzeit", "2"}, {"zins", "5 6 7"}}, "start"},
      {report_kind::einmalplan, {{"einzahlung", "10.000"}, {"laufzeit", "2"}, {"zins", "5 6 7"}}, "start"},
      {report_kind::zielkapital,
       {{"endkapital", "50.000"}, {"laufzeit", "10"}, {"rendite", "5"}, {"kapitalverzehr", "20"}},
       "sparjahr"},
      {report_kind::zielrente,
       {{"rente", "1.000"}, {"laufzeit", "10"}, {"rendite", "5"}, {"kapitalverzehr", "20"}},
       "sparjahr"},
      {report_kind::festgeld,
       {{"kapital", "10.000,00"}, {"zinssatz", "5"}, {"bis", "31.12.2030"}, {"verzinsung", "J"}},
       "von"},
  };
  return cases;
}

// The last day before the euro and the first day of it, as each report
// dates itself.
std::pair<std::string, std::string> around_the_euro(std::string_view dated_by) {
  if (dated_by == "start") return {"12/2001", "01/2002"};
  if (dated_by == "sparjahr") return {"2001", "2002"};
  return {"31.12.2001", "01.01.2002"};
}

// A first day with a fault of its own.
std::string faulty_day(std::string_view dated_by) {
  if (dated_by == "start") return "13/2001";
  if (dated_by == "sparjahr") return "20x1";
  return "32.12.2001";
}

TEST(CurrencyTest, ByTheFirstDayUnlessWaehrungSaysOtherwise) {
  for (const dated_report& c : dated_reports()) {
    SCOPED_TRACE(std::string(name_of(c.report)));
    const auto [before, from] = around_the_euro(c.dated_by);
    struct unit_case {
      std::string first_day;
      std::string_view waehrung;  // "" not given
      currency unit;
    };
    const unit_case cases[] = {
        {before, "", currency::dm},     {from, "", currency::eur},
        {before, "EUR", currency::eur}, {from, "DM", currency::dm},
        {from, "  ", currency::eur},  // nothing but spaces is not given
    };
    for (const unit_case& u : cases) {
      inputs given = c.given;
      given[std::string(c.dated_by)] = u.first_day;
      if (!u.waehrung.empty()) given["waehrung"] = u.waehrung;
      EXPECT_EQ(prepared(c.report, given).unit, u.unit) << u.first_day << " " << u.waehrung;
    }
  }
}

TEST(CurrencyTest, AnAmountInTheReportsUnitIsTakenTheOtherIsAFault) {
  for (const dated_report& c : dated_reports()) {
    SCOPED_TRACE(std::string(name_of(c.report)));
    const auto [before, from] = around_the_euro(c.dated_by);
    const option_info* amount = nullptr;
    for (const option_info& o : options_of(c.report)) {
      if (o.amount) amount = &o;
    }
    ASSERT_NE(amount, nullptr);
    const std::string name(amount->name);
    const std::string typed = c.given.at(name);
    struct unit_case {
      std::string first_day;  // "" a faulty one
      std::string_view waehrung;
      std::string_view unit_typed;
      std::vector<std::string> faults;  // the inputs named, in order
    };
    const std::string dated(c.dated_by);
    const unit_case cases[] = {
        {from, "", "EUR", {}},
        {from, "", "DM", {name}},
        {before, "", "DM", {}},
        {before, "", "EUR", {name}},
        {from, "DM", "DM", {}},
        {before, "EUR", "EUR", {}},
        {before, "EUR", "DM", {name}},
        // A faulty date is its one fault: the amount may name either unit.
        {"", "", "DM", {dated}},
        {"", "", "EUR", {dated}},
        // So is a faulty currency.
        {from, "USD", "DM", {"waehrung"}},
    };
    for (const unit_case& u : cases) {
      inputs given = c.given;
      given[dated] = u.first_day.empty() ? faulty_day(c.dated_by) : u.first_day;
      if (!u.waehrung.empty()) given["waehrung"] = u.waehrung;
      given[name] = typed + " " + std::string(u.unit_typed);
      const preparation p = prepare(c.report, given);
      std::vector<std::string> named;
      for (const input_error& e : p.errors) named.push_back(e.option);
      EXPECT_EQ(named, u.faults) << given[dated] << " " << u.waehrung << " " << given[name];
      EXPECT_EQ(p.report.has_value(), u.faults.empty());
      if (u.faults == std::vector<std::string>{name}) {
        // The fault names the report's unit.
        const std::string report_unit = u.unit_typed == "DM" ? "EUR" : "DM";
        EXPECT_NE(p.errors[0].message.german().find("der Bericht rechnet aber in " + report_unit),
                  std::string::npos)
            << p.errors[0].message;
      }
    }
  }
}

TEST(CurrencyTest, ABatchGoesByEachRowsDateOrItsWaehrungColumn) {
  // Rows of 2001 and 2002 without a currency, and one of 2026 in DM.
  const batch b = prepare_batch(report_kind::festgeld,
                                "kapital,zinssatz,von,bis,verzinsung,waehrung\n"
                                "10.000 DM,5,31.12.2001,31.12.2003,J,\n"
                                "10.000 EUR,5,01.01.2002,31.12.2003,J,\n"
                                "10.000 DM,5,01.01.2026,31.12.2027,J,DM\n");
  ASSERT_TRUE(b.errors.empty()) << b.errors.front().option << ": " << b.errors.front().message;
  ASSERT_EQ(b.reports.size(), 3u);
  EXPECT_EQ(b.reports[0].unit, currency::dm);
  EXPECT_EQ(b.reports[1].unit, currency::eur);
  EXPECT_EQ(b.reports[2].unit, currency::dm);
  // The other unit is the row's fault, naming its unit.
  const batch wrong = prepare_batch(report_kind::festgeld,
                                    "kapital,zinssatz,von,bis,verzinsung,waehrung\n"
                                    "10.000 EUR,5,31.12.2001,31.12.2003,J,\n"
                                    "10.000 DM,5,01.01.2026,31.12.2027,J,EUR\n");
  ASSERT_EQ(wrong.errors.size(), 2u);
  EXPECT_EQ(describe(wrong.errors[0], "f.csv"),
            "f.csv:2: kapital: \"10.000 EUR\" ist in EUR, der Bericht rechnet aber in DM; geben Sie "
            "den Betrag in DM an, wie 10.000,50 DM");
  EXPECT_EQ(describe(wrong.errors[1], "f.csv"),
            "f.csv:3: kapital: \"10.000 DM\" ist in DM, der Bericht rechnet aber in EUR; geben Sie "
            "den Betrag in EUR an, wie 10.000,50 EUR");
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
