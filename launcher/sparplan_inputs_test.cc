// sparplan through prepare(): its inputs as people type them, every fault
// as one message under its option, the currency of its start, and solved
// figures whose tables reach the goal where one step less does not.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "launcher/input.h"
#include "launcher/launcher.h"
#include "launcher/plan_report.h"

namespace quantomat::launcher {
namespace {

// Builds a case from a base by naming only what differs; base is taken by value, so kPlan itself
// stays as it is. For example, {{"jahre", ""}, {"monate", "7"}} on kPlan drops jahre, adds monate
// and keeps sparrate, beginn and zins.
inputs with(inputs base, const inputs& changes) {
  for (const auto& [name, value] : changes) {
    // An empty value means "take this option out", so a case cannot use this helper to pass an
    // option that is given but empty.
    if (value.empty()) {
      base.erase(name);
    } else {
      base[name] = value;
    }
  }
  return base;
}

// A plan that is complete and free of faults, so a fault in a test comes from the changes made to
// it. It runs over exactly one calendar year, which gives one row when interest is credited at the
// year's end.
const inputs kPlan = {{"sparrate", "100"}, {"beginn", "01.01.2026"}, {"jahre", "1"}, {"zins", "3"}};

// A copy of the prepared plan (the preparation may be a temporary).
plan_report plan_of(const preparation& p) {
  if (!p.report || p.report->plan == nullptr) {
    // ADD_FAILURE and not ASSERT, because a function that returns a value cannot use the ASSERT
    // macros. The first error is named if there is one; a report without a plan may have none.
    ADD_FAILURE() << (p.errors.empty() ? "no plan" : p.errors.front().option + ": " + p.errors.front().message.german());
    // The test goes on with an empty plan, so callers check the number of rows before they index
    // into them.
    return {};
  }
  return *p.report->plan;
}

// Each fault: its option and its German message, and nothing written (no
// report prepared).
TEST(SparplanInputsTest, EachFaultIsOneMessageUnderItsOption) {
  struct fault_case {
    const char* what;
    inputs given;
    std::string option;
    // The exact text. It is worded to read on from the option's name: "dynamik-betrag" and then
    // "und dynamik-prozent sind beide angegeben".
    std::string message;
  };
  const fault_case cases[] = {
      {"not a whole number of periods", with(kPlan, {{"jahre", ""}, {"monate", "7"}, {"rhythmus", "vierteljaehrlich"}}),
       "monate", "\"7\" ergibt eine Laufzeit von 7 Monaten, keine ganze Zahl von Perioden der Sparrate "
                 "(vierteljaehrlich, alle 3 Monate); geben Sie ein Vielfaches von 3 Monaten an, wie 6"},
      {"more than 99 years 11 months", with(kPlan, {{"jahre", "99"}, {"monate", "12"}}), "monate",
       "\"12\" ergibt eine Laufzeit von 1.200 Monaten, mehr als 99 Jahre und 11 Monate (1.199 Monate); "
       "geben Sie eine kürzere Laufzeit an"},
      {"100 years", with(kPlan, {{"jahre", "100"}}), "jahre",
       "\"100\" liegt außerhalb des Bereichs; geben Sie ganze Jahre von 0 bis 99 an"},
      {"1.200 months", with(kPlan, {{"jahre", ""}, {"monate", "1200"}}), "monate",
       "\"1200\" liegt außerhalb des Bereichs; geben Sie ganze Monate von 0 bis 1.199 an"},
      {"no duration", with(kPlan, {{"jahre", "0"}}), "jahre",
       "\"0\" ergibt eine Laufzeit von 0 Monaten; eine Laufzeit geht von 1 Monat bis 99 Jahre und 11 "
       "Monate (1.199 Monate)"},
      {"duration missing", with(kPlan, {{"jahre", ""}}), "jahre",
       "fehlt; geben Sie die Laufzeit in Jahren (jahre), in Monaten (monate) oder in beiden an, etwa "
       "20 Jahre und 6 Monate"},
      {"a rate of 100 %", with(kPlan, {{"zins", "100"}}), "zins",
       "\"100\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,999"},
      {"a rate with four decimals", with(kPlan, {{"zins", "3,1234"}}), "zins",
       "\"3,1234\" hat 4 Dezimalstellen; ein Prozentsatz hat höchstens 3, wie 6,125"},
      {"a Dynamik of 100 %", with(kPlan, {{"dynamik-prozent", "100"}}), "dynamik-prozent",
       "\"100\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,99"},
      {"an inflation with three decimals", with(kPlan, {{"inflation", "2,125"}}), "inflation",
       "\"2,125\" hat 3 Dezimalstellen; ein Prozentsatz hat höchstens 2, wie 6,25"},
      {"an amount with three decimals", with(kPlan, {{"sparrate", "100,001"}}), "sparrate",
       "\"100,001\" hat 3 Dezimalstellen; erlaubt sind höchstens 2, wie in 10.000,50"},
      {"an amount above 99.999.999,99", with(kPlan, {{"anfangskapital", "100.000.000"}}), "anfangskapital",
       "\"100.000.000\" passt nicht in sein Feld im Bericht; der größte Betrag ist 99.999.999,99"},
      {"both Dynamik options", with(kPlan, {{"dynamik-prozent", "2"}, {"dynamik-betrag", "5"}}), "dynamik-betrag",
       "und dynamik-prozent sind beide angegeben; die Sparrate steigt entweder um einen Prozentsatz "
       "oder um einen Betrag: geben Sie eines davon an"},
      {"Dynamik past its column", with(kPlan, {{"sparrate", "99.999.999,99"}, {"jahre", "40"}, {"dynamik-prozent", "10"}}),
       "dynamik-prozent",
       "\"10\" lässt das Kapital in der Zeile vom 31.12.2031 über seine Spalte im Bericht hinaus "
       "wachsen (höchstens 9.999.999.999,99 EUR); nehmen Sie eine kleinere Sparrate, Dynamik oder Laufzeit"},
      {"payments alone past the column", with(kPlan, {{"sparrate", "99.999.999,99"}, {"jahre", "99"}, {"zins", "0"}}),
       "sparrate",
       "\"99.999.999,99\" lässt das Kapital in der Zeile vom 31.12.2034 über seine Spalte im Bericht "
       "hinaus wachsen (höchstens 9.999.999.999,99 EUR); nehmen Sie eine kleinere Sparrate, Dynamik "
       "oder Laufzeit"},
      {"solving without a goal", with(kPlan, {{"sparrate", ""}, {"gesucht", "sparrate"}}), "gesucht",
       "\"sparrate\" braucht ein Endkapital, das erreicht werden soll; geben Sie endkapital an, etwa 100.000,00"},
      {"a goal without an unknown", with(kPlan, {{"endkapital", "5.000"}}), "endkapital",
       "ist angegeben, aber keine gesuchte Zahl; geben Sie mit gesucht an, was das Endkapital "
       "erreichen soll: sparrate, anfangskapital, laufzeit oder zins"},
      {"the unknown also given", with(kPlan, {{"gesucht", "zins"}, {"endkapital", "5.000"}}), "zins",
       "ist angegeben, wird aber gesucht (gesucht zins); lassen Sie es weg oder suchen Sie eine andere Zahl"},
      {"a duration also given", with(kPlan, {{"gesucht", "laufzeit"}, {"endkapital", "5.000"}}), "jahre",
       "ist angegeben, wird aber gesucht (gesucht laufzeit); lassen Sie es weg oder suchen Sie eine andere Zahl"},
      {"a goal out of reach", with(kPlan, {{"sparrate", "0,01"}, {"zins", "0"}, {"jahre", ""}, {"gesucht", "laufzeit"}, {"endkapital", "100.000"}}),
       "endkapital",
       "100.000,00 EUR ist mit keiner Laufzeit bis 99 Jahre 11 Monate zu erreichen; die längste "
       "Laufzeit ergibt ein Endkapital von 11,99 EUR"},
      {"a goal out of reach by any rate", with(kPlan, {{"zins", ""}, {"gesucht", "zins"}, {"endkapital", "10.000"}}),
       "endkapital",
       "10.000,00 EUR ist mit keinem Zinssatz bis 99,999 % zu erreichen; der größte Zinssatz ergibt "
       "ein Endkapital von 1.849,99 EUR"},
      {"a goal of nothing", with(kPlan, {{"sparrate", ""}, {"gesucht", "sparrate"}, {"endkapital", "0"}}),
       "endkapital", "\"0\" erreicht der Plan auch ganz ohne Sparen; geben Sie ein Endkapital über 0 an"},
      {"nothing saved while the rate of interest is solved for",
       with(kPlan, {{"sparrate", "0"}, {"zins", ""}, {"gesucht", "zins"}, {"endkapital", "100"}}), "sparrate",
       "und anfangskapital sind beide 0, so wird nichts gespart; geben Sie eine Sparrate, ein "
       "Anfangskapital oder beides an"},
      {"nothing saved", with(kPlan, {{"sparrate", "0"}}), "sparrate",
       "und anfangskapital sind beide 0, so wird nichts gespart; geben Sie eine Sparrate, ein "
       "Anfangskapital oder beides an"},
      {"a date before 01.01.0001", with(kPlan, {{"beginn", "31.12.0000"}}), "beginn",
       "\"31.12.0000\" hat das Jahr 0000; Jahre gehen von 0001 bis 9999"},
      {"a plan ending after 9999", with(kPlan, {{"beginn", "02.01.9999"}}), "beginn",
       "der Plan endet am 01.01.10000, nach dem Jahr 9999, das der Bericht als letztes druckt; "
       "beginnen Sie früher oder nehmen Sie eine kürzere Laufzeit"},
      {"a month of the year 0", with(kPlan, {{"beginn", "13/2026"}}), "beginn",
       "\"13/2026\" hat keinen Monat 13; Monate gehen von 01 bis 12"},
      {"a mistyped rhythm", with(kPlan, {{"rhythmus", "monatlch"}}), "rhythmus",
       "\"monatlch\" ist kein Rhythmus; gemeint ist wohl \"monatlich\""},
      {"a mistyped credit", with(kPlan, {{"gutschrift", "quartal"}}), "gutschrift",
       "\"quartal\" ist keine Zinsgutschrift; möglich sind jahresende, jahrestag, halbjaehrlich, "
       "vierteljaehrlich oder monatlich"},
      {"an amount in the other currency", with(kPlan, {{"sparrate", "100 DM"}}), "sparrate",
       "\"100 DM\" ist in DM, der Bericht rechnet aber in EUR; geben Sie den Betrag in EUR an, wie 10.000,50 EUR"},
  };
  for (const fault_case& c : cases) {
    const preparation p = prepare(report_kind::sparplan, c.given);
    EXPECT_FALSE(p.report) << c.what;
    // Exactly one error: a fault must not draw a second message about what follows from it. This
    // has to be an ASSERT since errors[0] is read next, and on failure it prints the second
    // message, if any, as the one to look into.
    ASSERT_EQ(p.errors.size(), 1u) << c.what << ": " << (p.errors.size() > 1 ? p.errors[1].message.german() : "");
    // The option matters as much as the text, as faults that involve two options are reported
    // under one of them: a duration too long by its months is under monate, a missing duration
    // under jahre.
    EXPECT_EQ(p.errors[0].option, c.option) << c.what;
    EXPECT_EQ(p.errors[0].message.german(), c.message) << c.what;
  }
}

// The currency by the start: DM before 01.01.2002, EUR from then on, unless
// waehrung says otherwise; an amount in the report's unit is taken, and
// while the start does not parse, an amount in either is (the start's fault
// is the one named).
TEST(SparplanInputsTest, CurrencyOfTheStart) {
  struct unit_case {
    inputs given;
    std::optional<currency> unit;  // nothing: a fault
  };
  // The first two starts are one day apart, on either side of the change. The two cases with
  // waehrung go against the date in both directions, and the last one shows that an amount's own
  // unit does not override the date.
  const unit_case cases[] = {
      {with(kPlan, {{"beginn", "31.12.2001"}}), currency::dm},
      {with(kPlan, {{"beginn", "01.01.2002"}}), currency::eur},
      {with(kPlan, {{"beginn", "12/2001"}, {"sparrate", "100 DM"}}), currency::dm},
      {with(kPlan, {{"beginn", "2002-01-01"}, {"sparrate", "100 EUR"}}), currency::eur},
      {with(kPlan, {{"beginn", "01.01.1999"}, {"waehrung", "EUR"}, {"sparrate", "100 €"}}), currency::eur},
      {with(kPlan, {{"beginn", "01.01.2026"}, {"waehrung", "dm"}}), currency::dm},
      {with(kPlan, {{"beginn", "01.01.1999"}, {"sparrate", "100 EUR"}}), std::nullopt},
  };
  for (const unit_case& c : cases) {
    const preparation p = prepare(report_kind::sparplan, c.given);
    // at() needs both options in each case; kPlan supplies them and no case takes them out.
    SCOPED_TRACE(c.given.at("beginn") + " " + c.given.at("sparrate"));
    // Compares presence on both sides, so one line covers the cases that must prepare and the one
    // that must fail. Past it, a unit in the case means there is a report to read.
    ASSERT_EQ(p.report.has_value(), c.unit.has_value());
    if (c.unit) {
      EXPECT_EQ(p.report->unit, *c.unit);
    }
  }
  // With day 32 there is no start to take a currency from. Were one assumed all the same, "100 DM"
  // could add a second error, which the count of one rules out.
  const preparation bad_start = prepare(report_kind::sparplan, with(kPlan, {{"beginn", "32.01.2026"}, {"sparrate", "100 DM"}}));
  ASSERT_EQ(bad_start.errors.size(), 1u);
  EXPECT_EQ(bad_start.errors[0].option, "beginn");
}

// The worked figures through prepare: the rows and the results the report
// prints.
TEST(SparplanInputsTest, WorkedFigures) {
  // Amounts below are in cents.
  const plan_report monthly = plan_of(prepare(report_kind::sparplan, with(kPlan, {{"inflation", "2"}})));
  // An ASSERT, because the lines below index the row.
  ASSERT_EQ(monthly.value.zeilen.size(), 1u);
  // Twelve payments of 100,00 at the start of each month earn 12, 11, down to 1 months of
  // interest, 78 in all: 100 × 3 % × 78/12 = 19,50.
  EXPECT_EQ(monthly.value.zeilen[0].zinsen, 1950);
  EXPECT_EQ(monthly.value.zeilen[0].kapital, 121950);
  // One year at 2 %: 121950 / 1,02 is 119558,8, rounded to 119559. An absent kaufkraft compares
  // unequal here and is not dereferenced.
  EXPECT_EQ(monthly.value.zeilen[0].kaufkraft, 119559);
  // In hundredths of a percent: 3,00 %, the same as the interest rate given.
  EXPECT_EQ(monthly.value.rendite, 300);

  // Starts in July, so its one year falls into two calendar years and gives two rows. The options
  // are typed with umlauts here, while other cases use the ae and ue spellings.
  const plan_report quarterly = plan_of(prepare(
      report_kind::sparplan,
      with(kPlan, {{"rhythmus", "vierteljährlich"}, {"zahlung", "nachschüssig"}, {"beginn", "01.07.2026"}, {"zins", "4"}})));
  ASSERT_EQ(quarterly.value.zeilen.size(), 2u);
  EXPECT_EQ(quarterly.value.zeilen[0].einzahlungen, 20000);
  // Paid at the end of each quarter, the first 100,00 earns one quarter at 4 %, which is 1,00, and
  // the second earns nothing before the year's end.
  EXPECT_EQ(quarterly.value.zeilen[0].zinsen, 100);
  EXPECT_EQ(quarterly.value.zeilen[0].kapital, 20100);
  // 201,00 earns half a year, 4,02, and the first payment of the new year one quarter, 1,00:
  // together 5,02. With two more payments the capital is 201,00 + 200,00 + 5,02 = 406,02.
  EXPECT_EQ(quarterly.value.zeilen[1].zinsen, 502);
  EXPECT_EQ(quarterly.value.zeilen[1].kapital, 40602);

  // Without interest only the Dynamik is at work: 1.200,00 in the first year and 10 % more,
  // 1.320,00, in the second make 2.520,00.
  const plan_report rising = plan_of(prepare(
      report_kind::sparplan, with(kPlan, {{"sparrate", "1.200"}, {"rhythmus", "jaehrlich"}, {"zahlung", "nachschuessig"},
                                          {"dynamik-prozent", "10"}, {"zins", "0"}, {"jahre", "2"}})));
  EXPECT_EQ(rising.value.endkapital, 252000);

  const plan_report solved = plan_of(prepare(
      report_kind::sparplan, with(kPlan, {{"sparrate", ""}, {"anfangskapital", "5.000"}, {"dynamik-prozent", "2"},
                                          {"jahre", "25"}, {"endkapital", "100.000"}, {"gesucht", "sparrate"}})));
  // The rate is solved in whole cents, so the end capital need not meet the goal exactly: 162,01 a
  // month ends at 100.008,00, which is 8,00 above it.
  EXPECT_EQ(solved.value.sparrate, 16201);
  EXPECT_EQ(solved.value.endkapital, 10000800);
  // The plan also records which of its figures was solved for.
  EXPECT_EQ(solved.value.berechnet, sparplan::gesucht::sparrate);
}

#ifdef QUANTOMAT_SANITIZED
// A multiple of 4, as is the other count, so the four unknowns get equal shares: 5 cases each
// here, 50 each with 200.
constexpr int kRandomGoals = 20;
#else
constexpr int kRandomGoals = 200;
#endif

// Random goals for each unknown, typed as a person types them: the printed
// figure's table reaches the goal and one step less does not.
TEST(SparplanInputsTest, PrintedFigureReachesTheGoalAndOneStepLessDoesNot) {
  // The fixed seed lets a run of the same build draw the same cases again, so the case number in a
  // failure is enough to find it. An added or removed draw changes the cases after it.
  std::mt19937_64 random(20502050);
  const char* unknowns[] = {"sparrate", "anfangskapital", "laufzeit", "zins"};
  const char* rhythms[] = {"monatlich", "vierteljaehrlich", "halbjaehrlich", "jaehrlich"};
  const char* credits[] = {"jahresende", "jahrestag", "halbjaehrlich", "vierteljaehrlich", "monatlich"};
  const char* methods[] = {"30/360", "30E/360", "act/360", "act/365", "act/act"};
  int checked = 0;
  for (int n = 0; n < kRandomGoals; ++n) {
    // Taken in turn and not at random, so no unknown is left out by chance.
    const std::string unknown = unknowns[n % 4];
    const int rhythm = static_cast<int>(random() % 4);
    // Months in one period of the rhythm, in the order of rhythms: the two lists share one index
    // and must be changed together.
    constexpr int kSteps[] = {1, 3, 6, 12};
    const int step = kSteps[rhythm];
    // Days stop at 28, so the date exists in any month. The years 1990 to 2049 lie on both sides
    // of the currency change, and the amounts are typed without a unit, so they fit either
    // currency. The goal is drawn in cents, from 1.000,00 up to 10.000.999,99.
    inputs given = {{"beginn", std::to_string(1 + random() % 28) + "." + std::to_string(1 + random() % 12) + "." +
                                   std::to_string(1990 + random() % 60)},
                    {"rhythmus", rhythms[rhythm]},
                    {"zahlung", random() % 2 == 0 ? "vorschuessig" : "nachschuessig"},
                    {"gutschrift", credits[random() % 5]},
                    {"zinsmethode", methods[random() % 5]},
                    {"gesucht", unknown},
                    {"endkapital", input::german(static_cast<std::int64_t>(100000 + random() % 10'000'000'00ULL), 2)}};
    // The figure sought must be left out, since giving it as well is a fault. The others are drawn
    // as integers and written with their decimals, here 0,00 to 999,99.
    if (unknown != "sparrate") given["sparrate"] = input::german(static_cast<std::int64_t>(random() % 100000), 2);
    if (unknown != "anfangskapital") given["anfangskapital"] = input::german(static_cast<std::int64_t>(random() % 5'000'000), 2);
    // Three decimals, as many as this option takes: 0,000 to 8,999 %.
    if (unknown != "zins") given["zins"] = input::german(static_cast<std::int64_t>(random() % 9000), 3);
    // Whole periods only, as another number of months is a fault: for vierteljaehrlich this draws
    // 1 to 100 periods, so 3 to 300 months.
    if (unknown != "laufzeit") given["monate"] = std::to_string(step * (1 + static_cast<int>(random() % (300 / step))));
    // About one case in three has a rising payment, by at most 4,99 %.
    if (random() % 3 == 0) given["dynamik-prozent"] = input::german(static_cast<std::int64_t>(random() % 500), 2);
    const preparation p = prepare(report_kind::sparplan, given);
    // A drawn goal may have no solution, so a case without a report is skipped and not failed; the
    // count after the loop limits how many.
    if (!p.report) continue;  // out of reach, or nothing saved
    ++checked;
    const plan_report& r = *p.report->plan;
    SCOPED_TRACE("case " + std::to_string(n) + ": " + unknown + " for " + given["endkapital"]);
    // solved is dereferenced below, so a plan that does not say what it solved for ends the test.
    ASSERT_TRUE(r.solved);
    EXPECT_GE(r.value.endkapital, r.goal);
    // Its unit depends on the unknown: cents for the two amounts, thousandths of a percent for the
    // interest, and whole periods, not months, for the duration.
    const std::int64_t figure = r.solution.value;
    // The smallest value the unknown can take: one period for a duration, 0 for the rest. A figure
    // already there has no step below it to try.
    const std::int64_t least = *r.solved == savings_plan::unknown::duration ? 1 : 0;
    if (figure > least) {
      // Computes the plan again with only the solved figure lowered by one step, all other terms
      // kept. Only the end capital is read from the result, so end_only is enough detail.
      const savings_plan::table less =
          savings_plan::compute(savings_plan::with_value(r.terms, *r.solved, figure - 1), savings_plan::detail::end_only);
      // Strictly less: if the lower figure also met the goal, the solver would not have found the
      // smallest one.
      EXPECT_LT(less.end_capital, r.goal);
    }
    // The figure the report prints is the one solved for.
    switch (*r.solved) {
      case savings_plan::unknown::rate: EXPECT_EQ(r.value.sparrate, figure); break;
      case savings_plan::unknown::start_capital: EXPECT_EQ(r.value.anfangskapital, figure); break;
      case savings_plan::unknown::interest: EXPECT_EQ(r.value.zins, figure); break;
      case savings_plan::unknown::duration:
        // The report gives years and months, the solver periods. For vierteljaehrlich, 7 periods
        // are 21 months, so 1 year and 9 months: 12 × 1 + 9 = 7 × 3.
        EXPECT_EQ(12 * r.value.jahre + r.value.monate, figure * step);
        break;
    }
  }
  // Keeps the skipping in check: without it the test would pass even if no goal at all was solved.
  // More than half must be, so at least 101 of 200 or 11 of 20.
  EXPECT_GT(checked, kRandomGoals / 2);
}

}  // namespace
}  // namespace quantomat::launcher
