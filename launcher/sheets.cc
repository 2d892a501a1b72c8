/*
 * Turns a prepared report into the table a spreadsheet gets: column names from columns_of, and
 * those names plus the rows from table_of. Both switch on the report kind and, for all but
 * ratenplan and einmalplan, walk the same constant column list, so a name and its cells stay in
 * step as long as both apply the same test for shown columns. The figures come from the parameter
 * list, from the rows and credits that tables hands back, or from the plan held by the report.
 * Amounts travel as integers in hundredths of the currency unit.
 */
#include "launcher/sheets.h"

#include <gmpxx.h>

#include <charconv>
#include <cstdint>
#include <string_view>

#include "launcher/figures.h"
#include "launcher/input.h"
#include "launcher/plan_report.h"
#include "launcher/tables.h"

namespace quantomat::launcher::sheets {
namespace {

using spreadsheet::amount;
using spreadsheet::cell;
using spreadsheet::empty;
using spreadsheet::rate;
using spreadsheet::text;
using spreadsheet::whole;

// A digit field of the list (the launcher wrote it) as a number.
std::int64_t field(const prepared_report& report, std::size_t index) {
  // at() throws when the list is too short, so a wrong index cannot read past its end.
  const std::string& digits = report.parameters.at(index);
  std::int64_t value = 0;
  // from_chars leaves value at its 0 when the text does not begin with a number, as with an empty
  // field, and it stops at the first character that is no digit.
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// ---------------------------------------------------------------------------
// ratenplan, einmalplan: the year and the capital at each of the three rates.

// The rates are parameters 9 to 11.
constexpr std::size_t kFirstRate = 8;

// The rates are part of the names, so two reports of the same kind have different headers once
// their rates differ.
std::vector<std::string> table_report_columns(const prepared_report& report) {
  std::vector<std::string> columns = {"Jahr"};
  for (std::size_t k = 0; k < 3; ++k) {
    // The list holds a rate in hundredths of a percent: 650 is printed with two decimals as
    // "Kapital zu 6,50 %".
    columns.push_back("Kapital zu " + input::german(field(report, kFirstRate + k), 2) + " %");
  }
  return columns;
}

// "3/1997" is 1997.
whole year_of(const std::string& month_year) {
  // Without a slash find gives npos, and npos + 1 wraps to 0, so the whole text is then read as
  // the year. The view points into month_year and must not outlive it.
  const std::string_view year = std::string_view(month_year).substr(month_year.find('/') + 1);
  whole w;
  std::from_chars(year.data(), year.data() + year.size(), w.value);
  return w;
}

std::vector<spreadsheet::row> table_report_rows(const prepared_report& report) {
  std::vector<spreadsheet::row> rows;
  for (const tables::row& printed : tables::rows_of(report)) {
    spreadsheet::row r = {year_of(printed.month_year)};
    for (const std::optional<std::int64_t>& capital : printed.capital) {
      // An absent capital still takes a cell; leaving it out would move the later capitals of the
      // row under the wrong rate.
      r.push_back(capital ? cell(amount{*capital}) : cell(empty{}));
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// ---------------------------------------------------------------------------
// festgeld: the Zinsstaffel, one row a credit.

amount pfennig(const mpz_class& value) { return {static_cast<std::int64_t>(value.get_si())}; }

// A column of the Zinsstaffel: its name, its cell of a credit, and which
// reports have it (every report where not given).
struct staffel_column {
  const char* name;
  // A plain function pointer, which a lambda without captures converts to; this is what lets the
  // whole column list be constexpr.
  cell (*of)(const figures::credit& k);
  bool (*shown)(const prepared_report& r) = nullptr;
};
bool has(const staffel_column& c, const prepared_report& r) {
  // The null test has to come first, since a column without a condition has nothing to call.
  return c.shown == nullptr || c.shown(r);
}

// clang-format off
constexpr staffel_column kZinsstaffel[] = {
    {"Von",             [](const figures::credit& k) -> cell { return k.from; }},
    {"Bis",             [](const figures::credit& k) -> cell { return k.to; }},
    {"Zinstage",        [](const figures::credit& k) -> cell { return whole{k.days}; }},
    {"Kapital vorher",  [](const figures::credit& k) -> cell { return pfennig(k.capital_before); }},
    {"Zinsen",          [](const figures::credit& k) -> cell { return pfennig(k.interest); }},
    {"Kapital nachher", [](const figures::credit& k) -> cell { return pfennig(k.capital_after); }},
};
// clang-format on

// ---------------------------------------------------------------------------
// zielkapital, zielrente: the figures of the list, one row. Amounts are
// whole DM or EUR.

amount units(const prepared_report& r, std::size_t index) { return {field(r, index) * 100}; }

struct goal_column {
  const char* name;
  // Takes the whole report, because these kinds have a single row. Currency amounts go through
  // units, which multiplies by 100: a 50000 in the list becomes 500000 0 hundredths and prints as
  // 50000,00.
  cell (*of)(const prepared_report& r);
};
// clang-format off
constexpr goal_column kSavingsGoal[] = {
    {"Endkapital",     [](const prepared_report& r) -> cell { return units(r, 7); }},
    {"Laufzeit",       [](const prepared_report& r) -> cell { return whole{field(r, 4)}; }},
    {"Rendite",        [](const prepared_report& r) -> cell { return rate{field(r, 5), 2}; }},
    {"Kapitalverzehr", [](const prepared_report& r) -> cell {
       // Parameter index 6 decides and index 10 holds the years, so index 10 is read only after a
       // "J".
       return r.parameters.at(6) == "J" ? cell(whole{field(r, 10)}) : cell(text{"ohne"}); }},
    {"Monatsrente",    [](const prepared_report& r) -> cell { return units(r, 3); }},
    {"Sparrate",       [](const prepared_report& r) -> cell { return units(r, 8); }},
    {"Einlage",        [](const prepared_report& r) -> cell { return units(r, 9); }},
    {"Sparjahr",       [](const prepared_report& r) -> cell { return whole{field(r, 11)}; }},
    {"Ergebnisjahr",   [](const prepared_report& r) -> cell { return whole{field(r, 12)}; }},
};
// clang-format on

// ---------------------------------------------------------------------------
// sparplan: the year table as the report prints it, a row a year; Steuern
// and Kaufkraft where they were asked for.

bool plan_taxes(const prepared_report& r) { return r.plan != nullptr && r.plan->value.mit_steuern; }
// Testing plan first lets columns_of run on a report without a plan; the column is then left out.
bool plan_inflation(const prepared_report& r) { return r.plan != nullptr && r.plan->value.inflation.has_value(); }

struct plan_column {
  const char* name;
  cell (*of)(const sparplan::zeile& z);
  // Asks the report and not the row, so a column is there for all rows or for none.
  bool (*shown)(const prepared_report& r) = nullptr;
};
// clang-format off
constexpr plan_column kPlanTable[] = {
    {"Datum",        [](const sparplan::zeile& z) -> cell { return z.am; }},
    {"Einzahlungen", [](const sparplan::zeile& z) -> cell { return amount{z.einzahlungen}; }},
    {"Zinsen",       [](const sparplan::zeile& z) -> cell { return amount{z.zinsen}; }},
    {"Steuern",      [](const sparplan::zeile& z) -> cell { return amount{z.steuern}; }, plan_taxes},
    {"Kapital",      [](const sparplan::zeile& z) -> cell { return amount{z.kapital}; }},
    {"Kaufkraft",    [](const sparplan::zeile& z) -> cell {
       // The column is chosen by the report, the value by the row: a row without one gets an empty
       // cell and keeps its width.
       return z.kaufkraft ? cell(amount{*z.kaufkraft}) : cell(empty{}); }, plan_inflation},
};
// clang-format on

}  // namespace

std::vector<std::string> columns_of(const prepared_report& report) {
  switch (report.report) {
    case report_kind::ratenplan:
    case report_kind::einmalplan: return table_report_columns(report);
    case report_kind::festgeld: {
      std::vector<std::string> names;
      for (const staffel_column& c : kZinsstaffel) {
        // Must stay the same test as in table_of, or names and cells drift apart.
        if (has(c, report)) names.emplace_back(c.name);
      }
      return names;
    }
    case report_kind::zielkapital:
    case report_kind::zielrente: {
      std::vector<std::string> names;
      for (const goal_column& c : kSavingsGoal) names.emplace_back(c.name);
      return names;
    }
    case report_kind::sparplan: {
      std::vector<std::string> names;
      for (const plan_column& c : kPlanTable) {
        if (c.shown == nullptr || c.shown(report)) names.emplace_back(c.name);
      }
      return names;
    }
  }
  // Reached only by a kind that no case above handles; it gets no columns.
  return {};
}

spreadsheet::table table_of(const prepared_report& report) {
  // The names are set before any row, so a report without rows still has its header.
  spreadsheet::table t{columns_of(report), {}};
  switch (report.report) {
    case report_kind::ratenplan:
    case report_kind::einmalplan: t.rows = table_report_rows(report); break;
    case report_kind::festgeld:
      // The loop binds to a member of the result, which keeps that result alive through the loop
      // should it be a temporary.
      for (const figures::credit& k : tables::zinsstaffel_of(report).schedule.credits) {
        spreadsheet::row r;
        for (const staffel_column& c : kZinsstaffel) {
          if (has(c, report)) r.push_back(c.of(k));
        }
        t.rows.push_back(std::move(r));
      }
      break;
    case report_kind::zielkapital:
    case report_kind::zielrente: {
      spreadsheet::row r;
      for (const goal_column& c : kSavingsGoal) r.push_back(c.of(report));
      t.rows.push_back(std::move(r));
      break;
    }
    case report_kind::sparplan:
      // Without a plan the table is the header alone.
      if (report.plan == nullptr) break;
      for (const sparplan::zeile& z : report.plan->value.zeilen) {
        spreadsheet::row r;
        for (const plan_column& c : kPlanTable) {
          if (c.shown == nullptr || c.shown(report)) r.push_back(c.of(z));
        }
        t.rows.push_back(std::move(r));
      }
      break;
  }
  return t;
}

}  // namespace quantomat::launcher::sheets
