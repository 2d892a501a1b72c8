// The inputs of each report, their checks and the parameter lists.
#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "frame/parameters.h"
#include "launcher/figures.h"
#include "launcher/input.h"
#include "launcher/launcher.h"
#include "launcher/phrases.h"

namespace quantomat::launcher {
namespace {

using language::text;
namespace say = phrases;

constexpr std::string_view kCompoundings[] = {"J", "M", "T", "K"};
constexpr std::string_view kDayCounts[] = {"30/360", "act/360", "act/365"};

constexpr option_info kTitel1{"titel1", "Titel 1",
                              {"erste Titelzeile des Berichts, höchstens 58 Zeichen",
                               "first title line of the report, at most 58 characters"},
                              "Angebot für Familie Muster", "", false, 1};
constexpr option_info kTitel2{"titel2", "Titel 2",
                              {"zweite Titelzeile des Berichts, höchstens 58 Zeichen",
                               "second title line of the report, at most 58 characters"},
                              "Sparkasse Musterstadt", "", false, 1};
constexpr option_info kAusgabe{"ausgabe", "Ausgabe",
                               {"wohin der Bericht geht: datei (an QUANTOMA.TXT anhängen), "
                                "epson-doppeldruck, epson-fett oder pcl (der Drucker)",
                                "where the report goes: datei (append to QUANTOMA.TXT), "
                                "epson-doppeldruck, epson-fett or pcl (the printer)"},
                               "datei", "datei", false, 1, input::kOutputs};
constexpr option_info kLaufzeit{"laufzeit", "Laufzeit (Jahre)",
                                {"Laufzeit in ganzen Jahren, 0 bis 99",
                                 "duration in whole years, 0 to 99"},
                                "10", "", true, 1};
constexpr option_info kStart{"start", "Beginn (MM/JJJJ)",
                             {"Monat und Jahr der ersten Zahlung, MM/JJJJ",
                              "month and year of the first payment, MM/JJJJ"},
                             "01/1996", "",
                             true, 1};
constexpr option_info kAgio{"agio", "Zuschlag/Agio (%)",
                            {"Zuschlag in Prozent, von jeder Zahlung abgezogen, 0 bis 99,99",
                             "premium in percent deducted from each payment, 0 to 99,99"},
                            "3",
                            "0", false, 1};
constexpr option_info kZins{"zins", "Zinssätze (%)",
                            {"drei jährliche Zinssätze in Prozent, durch Leerzeichen getrennt",
                             "three yearly interest rates in percent, separated by spaces"},
                            "5,5 6,5 7,5", "", true, 3};
constexpr option_info kRendite{"rendite", "Jährliche Rendite (%)",
                               {"jährliche Rendite in Prozent, 0 bis 99,99",
                                "yearly return in percent, 0 to 99,99"},
                               "6,5", "", true, 1};
constexpr option_info kSparjahr{"sparjahr", "Jahr der ersten Sparrate",
                                {"Jahr der ersten monatlichen Sparrate und der Einmalanlage",
                                 "year of the first monthly payment and of the one-time deposit"},
                                "1996", "", true, 1};
constexpr option_info kKapitalverzehr{
    "kapitalverzehr", "Kapitalverzehr (Jahre, leer = ohne)",
    {"Jahre, in denen die Rente das Kapital aufbraucht, 1 bis 99; leer oder N für eine Rente "
     "ohne Kapitalverzehr (--ohne-kapitalverzehr)",
     "years over which the pension uses up the capital, 1 to 99; empty or N for a pension "
     "without drawdown (--ohne-kapitalverzehr)"},
    "20", "", false, 1};

constexpr option_info kRatenplan[] = {
    kTitel1, kTitel2,
    {"einzahlung", "Monatliche Einzahlung (DM)", {"monatliche Einzahlung in ganzen DM, bis 9.999", "monthly payment in whole DM, up to 9.999"},
     "100", "", true, 1},
    kStart, kLaufzeit, kAgio, kZins, kAusgabe};
constexpr option_info kEinmalplan[] = {
    kTitel1, kTitel2,
    {"einzahlung", "Einzahlung (DM)", {"einmal eingezahlter Betrag in ganzen DM, bis 9.999.999",
                            "amount paid in once, in whole DM, up to 9.999.999"},
     "10.000", "", true, 1},
    {"start", "Einzahlung am (MM/JJJJ)", {"Monat und Jahr der Einzahlung, MM/JJJJ", "month and year of the payment, MM/JJJJ"}, "01/1996", "",
     true, 1},
    kLaufzeit, kAgio, kZins, kAusgabe};
constexpr option_info kZielkapital[] = {
    kTitel1, kTitel2,
    {"endkapital", "Gewünschtes Endkapital (DM)",
     {"gewünschtes Endkapital in ganzen DM, bis 99.999.999",
      "final capital wanted, in whole DM, up to 99.999.999"}, "50.000", "", true, 1},
    {"laufzeit", "Laufzeit des Sparvertrages (Jahre)",
     {"Sparjahre, 0 bis 99", "years of saving, 0 to 99"}, "10", "",
     true, 1},
    kRendite, kSparjahr, kKapitalverzehr, kAusgabe};
constexpr option_info kZielrente[] = {
    kTitel1, kTitel2,
    {"rente", "Gewünschte monatliche Rente (DM)",
     {"gewünschte monatliche Rente in ganzen DM, bis 999.999",
      "monthly pension wanted, in whole DM, up to 999.999"}, "1.000", "", true, 1},
    {"laufzeit", "Laufzeit des Sparvertrages (Jahre)",
     {"Sparjahre, 0 bis 99", "years of saving, 0 to 99"}, "20", "",
     true, 1},
    kRendite, kSparjahr, kKapitalverzehr, kAusgabe};
constexpr option_info kFestgeld[] = {
    kTitel1, kTitel2,
    {"kapital", "Kapital (DM)", {"Kapital in DM mit bis zu zwei Dezimalstellen, bis 9.999.999.999,99",
                             "capital in DM with up to two decimals, up to 9.999.999.999,99"},
     "10.000,00", "", true, 1},
    {"zinssatz", "Zinssatz (%)", {"jährlicher Zinssatz in Prozent, 0 bis 99,99",
                               "yearly interest rate in percent, 0 to 99,99"}, "5,5", "", true,
     1},
    {"von", "Anlagedatum (TT.MM.JJJJ)", {"Anlagedatum, TT.MM.JJJJ; der Tag wird verzinst",
                                "start date, TT.MM.JJJJ; it earns interest"},
     "01.01.1996", "", true, 1},
    {"bis", "Enddatum (TT.MM.JJJJ)",
     {"Enddatum, TT.MM.JJJJ, nicht vor dem Anlagedatum; der Tag wird nicht verzinst",
      "end date, TT.MM.JJJJ, not before the start; it earns no interest"}, "31.12.1997", "",
     true, 1},
    {"verzinsung", "Verzinsung (J/M/T/K)",
     {"Verzinsung: J jährlich, M monatlich, T täglich, K einmal am Ende",
      "compounding: J yearly, M monthly, T daily, K once at the end"},
     "J", "", true, 1, kCompoundings},
    {"zinsmethode", "Zinsmethode",
     {"Zinstage: 30/360 (deutsche Methode), act/360 oder act/365",
      "day count: 30/360 (German), act/360 or act/365"},
     "30/360", "30/360", false, 1, kDayCounts},
    kAusgabe};

constexpr report_kind kReports[] = {report_kind::ratenplan, report_kind::einmalplan,
                                    report_kind::zielkapital, report_kind::zielrente,
                                    report_kind::festgeld};

// A whole number as exactly width digits, zero-padded.
std::string digits(const mpz_class& value, int width) {
  std::string s = value.get_str();
  if (s.size() < static_cast<std::size_t>(width)) {
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  }
  return s;
}
std::string digits(long value, int width) { return digits(mpz_class(value), width); }

// The largest value of a field of width digits.
mpz_class largest(int width) {
  mpz_class ten;
  mpz_ui_pow_ui(ten.get_mpz_t(), 10, static_cast<unsigned long>(width));
  return ten - 1;
}

std::string german(const mpz_class& value, int decimals) {
  return input::german_digits(value.get_str(), decimals);
}

// Collects the inputs of one report and every fault found in them.
class reader {
 public:
  reader(report_kind report, const inputs& given) : report_(report), given_(given) {
    const std::span<const option_info> options = options_of(report);
    for (const auto& entry : given) {
      const std::string& name = entry.first;
      const bool known = std::any_of(options.begin(), options.end(),
                                     [&](const option_info& o) { return o.name == name; });
      if (!known) fail(input::shown_name(name), not_an_option(report, name));
    }
  }

  // The text of the input, without spaces around it (titles as given), or
  // its default; nothing when neither is there, a fault when it is required.
  std::optional<std::string_view> typed(std::string_view name) {
    const option_info& option = info(name);
    std::string_view value;
    if (auto it = given_.find(name); it != given_.end()) {
      value = name.starts_with("titel") ? std::string_view(it->second) : input::trimmed(it->second);
    }
    if (value.empty()) value = option.default_value;
    if (!value.empty() || name.starts_with("titel")) return value;
    if (option.required) {
      fail(name, text(option.values == 3 ? say::missing_rates : say::missing_value,
                      std::string(option.example)));
    }
    return std::nullopt;
  }

  // The input parsed, or nothing with its fault recorded.
  template <class T>
  std::optional<T> parse(std::string_view name,
                         const std::function<input::parsed<T>(std::string_view)>& parser) {
    const std::optional<std::string_view> value = typed(name);
    if (!value) return std::nullopt;
    input::parsed<T> result = parser(*value);
    if (!result) fail(name, std::move(result.error));
    for (text& note : result.notes) notes.push_back(text(say::note_of_option, std::string(name), std::move(note)));
    return std::move(result.value);
  }

  void fail(std::string_view option, text message) {
    errors.push_back({std::string(option), std::move(message)});
  }

  // A computed figure that its report field must hold; a fault naming the
  // figure and the field's largest value otherwise.
  bool fits(std::string_view option, const language::phrase& figure, const mpz_class& value,
            int width, int decimals = 0) {
    if (value <= largest(width)) return true;
    fail(option, text(say::figure_too_large, text(figure), german(value, decimals),
                      german(largest(width), decimals)));
    return false;
  }

  bool ok() const { return errors.empty(); }

  std::vector<input_error> errors;
  // What the parsers had to say about how they read the inputs.
  std::vector<text> notes;

 private:
  const option_info& info(std::string_view name) const {
    for (const option_info& o : options_of(report_)) {
      if (o.name == name) return o;
    }
    return kTitel1;  // every name asked for is in the table
  }

  report_kind report_;
  const inputs& given_;
};

// The titles and the mode: the parts every report shares.
struct common {
  std::optional<std::string> titel1, titel2;
  std::optional<report_mode> mode;
};
common read_titles(reader& r) {
  common c;
  c.titel1 = r.parse<std::string>("titel1", input::title);
  c.titel2 = r.parse<std::string>("titel2", input::title);
  return c;
}
// The output comes last on every form.
void read_output(reader& r, common& c) { c.mode = r.parse<report_mode>("ausgabe", input::output); }

std::string padded(const std::string& title) {
  return title + std::string(static_cast<std::size_t>(kTitleWidth) - title.size(), ' ');
}

preparation finished(reader& r, report_kind report, const common& c,
                     std::vector<std::string> values, std::vector<text> notes = {}) {
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  prepared_report p;
  p.report = report;
  p.parameters = {padded(*c.titel1), "", padded(*c.titel2)};
  for (std::string& v : values) p.parameters.push_back(std::move(v));
  p.parameters.push_back(std::string(1, static_cast<char>(*c.mode)));
  p.notes = std::move(r.notes);
  for (text& note : notes) p.notes.push_back(std::move(note));
  return {std::move(p), {}};
}

// ratenplan and einmalplan: the values as given.
preparation table_report(report_kind report, const inputs& given) {
  reader r(report, given);
  common c = read_titles(r);
  const int payment_digits = report == report_kind::ratenplan ? 4 : 7;
  const auto payment = r.parse<std::int64_t>(
      "einzahlung", [&](std::string_view t) { return input::amount(t, payment_digits, true); });
  const auto start = r.parse<input::month_and_year>("start", input::month_year);
  const auto years =
      r.parse<int>("laufzeit", [](std::string_view t) { return input::years(t, 0); });
  const auto agio = r.parse<int>("agio", input::rate);
  const auto rates = r.parse<std::array<int, 3>>("zins", input::three_rates);
  read_output(r, c);
  if (start && years && start->year + *years > 9999) {
    r.fail("start", text(say::last_row_year, std::to_string(start->year + *years)));
  }
  if (report == report_kind::ratenplan && payment && years) {
    r.fits("einzahlung", say::figure_total_of_payments, mpz_class(*payment / 100) * 12 * *years * 100,
           9, 2);
  }
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  return finished(r, report, c,
                  {digits(*payment / 100, payment_digits), digits(start->month, 2),
                   digits(start->year, 4), digits(*years, 2), digits(*agio, 4),
                   digits((*rates)[0], 4), digits((*rates)[1], 4), digits((*rates)[2], 4)});
}

// The drawdown: years, or nothing for a pension without drawdown.
input::parsed<std::optional<int>> drawdown(std::string_view text) {
  using result = input::parsed<std::optional<int>>;
  if (text.empty() || text == "N" || text == "n") return result::ok(std::nullopt);
  input::parsed<int> years = input::years(text, 1);
  if (!years) return result::fail(language::text(say::drawdown_or_none, years.error));
  return result::ok(*years.value);
}

// zielkapital and zielrente.
preparation savings_goal(report_kind report, const inputs& given) {
  reader r(report, given);
  common c = read_titles(r);
  const bool for_pension = report == report_kind::zielrente;
  // Field widths: pension, final capital, savings rate, deposit.
  const int pension_digits = for_pension ? 6 : 7;
  const int capital_digits = for_pension ? 9 : 8;
  const int rate_digits = for_pension ? 8 : 7;
  const int deposit_digits = for_pension ? 9 : 8;
  const std::string_view goal_option = for_pension ? "rente" : "endkapital";
  const auto goal = r.parse<std::int64_t>(goal_option, [&](std::string_view t) {
    return input::amount(t, for_pension ? pension_digits : capital_digits, true);
  });
  const auto years =
      r.parse<int>("laufzeit", [](std::string_view t) { return input::years(t, 0); });
  const auto rate = r.parse<int>("rendite", input::rate);
  const auto first_year = r.parse<int>("sparjahr", input::year);
  std::optional<std::optional<int>> drawdown_years;
  if (r.typed("kapitalverzehr")) {
    drawdown_years = r.parse<std::optional<int>>("kapitalverzehr", drawdown);
  } else {
    drawdown_years = std::optional<int>{};
  }
  read_output(r, c);
  if (first_year && years && *first_year + *years > 9999) {
    r.fail("sparjahr", text(for_pension ? say::capital_year : say::pension_year,
                            std::to_string(*first_year + *years)));
  }
  if (!goal || !years || !rate || !drawdown_years) return {std::nullopt, std::move(r.errors)};

  std::vector<text> notes;
  mpz_class capital, pension;
  if (for_pension) {
    pension = mpz_class(static_cast<long>(*goal / 100));
    const std::optional<mpz_class> needed =
        figures::capital_for_pension(pension, *rate, *drawdown_years);
    if (!needed) {
      r.fail("rendite", text(say::no_return_without_drawdown));
      return {std::nullopt, std::move(r.errors)};
    }
    capital = *needed;
    // The rate and the deposit of a capital that does not fit say nothing more.
    if (!r.fits("rente", say::figure_capital_needed, capital, capital_digits)) {
      return {std::nullopt, std::move(r.errors)};
    }
  } else {
    capital = mpz_class(static_cast<long>(*goal / 100));
    pension = figures::monthly_pension(capital, *rate, *drawdown_years);
    r.fits("endkapital", say::figure_monthly_pension, pension, pension_digits);
    if (*rate == 0 && !*drawdown_years) notes.push_back(text(say::note_no_return));
  }
  const mpz_class savings_rate = figures::monthly_savings_rate(capital, *years, *rate);
  const mpz_class deposit = figures::one_time_deposit(capital, *years, *rate);
  r.fits(goal_option, say::figure_savings_rate, savings_rate, rate_digits);
  r.fits(goal_option, say::figure_deposit, deposit, deposit_digits);
  if (*years == 0) notes.push_back(text(say::note_no_saving));
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  return finished(r, report, c,
                  {digits(pension, pension_digits), digits(*years, 2), digits(*rate, 4),
                   *drawdown_years ? "J" : "N", digits(capital, capital_digits),
                   digits(savings_rate, rate_digits), digits(deposit, deposit_digits),
                   digits(drawdown_years->value_or(0), 2), digits(*first_year, 4),
                   digits(*first_year + *years, 4)},
                  std::move(notes));
}

input::parsed<figures::compounding> compounding_code(std::string_view typed) {
  using result = input::parsed<figures::compounding>;
  constexpr figures::compounding codes[] = {figures::compounding::yearly,
                                            figures::compounding::monthly,
                                            figures::compounding::daily, figures::compounding::once};
  if (const auto k = input::choice(typed, kCompoundings, true)) return result::ok(codes[*k]);
  return result::fail(
      input::not_a_choice(typed, kCompoundings, say::compounding_not, say::compounding_choices));
}

input::parsed<figures::day_count> day_count_method(std::string_view typed) {
  using result = input::parsed<figures::day_count>;
  constexpr figures::day_count methods[] = {figures::day_count::german_30_360,
                                            figures::day_count::act_360,
                                            figures::day_count::act_365};
  if (const auto k = input::choice(typed, kDayCounts, true)) return result::ok(methods[*k]);
  return result::fail(
      input::not_a_choice(typed, kDayCounts, say::day_count_not, say::day_count_choices));
}

std::string date_text(const figures::date& d) {
  return digits(static_cast<long>(static_cast<unsigned>(d.day())), 2) + "." +
         digits(static_cast<long>(static_cast<unsigned>(d.month())), 2) + "." +
         digits(static_cast<long>(static_cast<int>(d.year())), 4);
}

preparation festgeld(const inputs& given) {
  reader r(report_kind::festgeld, given);
  common c = read_titles(r);
  const auto capital = r.parse<std::int64_t>(
      "kapital", [](std::string_view t) { return input::amount(t, 10, false); });
  const auto rate = r.parse<int>("zinssatz", input::rate);
  const auto from = r.parse<figures::date>("von", input::date);
  const auto to = r.parse<figures::date>("bis", input::date);
  const auto code = r.parse<figures::compounding>("verzinsung", compounding_code);
  const auto method = r.parse<figures::day_count>("zinsmethode", day_count_method);
  read_output(r, c);
  if (from && to && std::chrono::sys_days(*to) < std::chrono::sys_days(*from)) {
    r.fail("bis", text(say::end_before_start, input::quoted(date_text(*to)), date_text(*from)));
    return {std::nullopt, std::move(r.errors)};
  }
  if (!capital || !rate || !from || !to || !code || !method) {
    return {std::nullopt, std::move(r.errors)};
  }
  const long days = figures::interest_days(*from, *to, *method);
  if (days > 99999) {
    r.fail("bis", text(say::too_many_days, german(mpz_class(days), 0)));
    return {std::nullopt, std::move(r.errors)};
  }
  const figures::period period = figures::period_of(*from, *to, *method);
  const mpz_class payout = figures::payout(mpz_class(static_cast<long>(*capital)), *rate, *from,
                                           *to, *method, *code);
  if (payout > largest(18)) {
    r.fail("kapital", text(say::payout_too_large, german(largest(18), 2)));
  }
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  const auto part = [](auto v) { return static_cast<long>(v); };
  return finished(
      r, report_kind::festgeld, c,
      {digits(static_cast<long>(*capital), 12), digits(part(static_cast<int>(from->year())), 4),
       digits(part(static_cast<unsigned>(from->month())), 2),
       digits(part(static_cast<unsigned>(from->day())), 2),
       digits(part(static_cast<int>(to->year())), 4),
       digits(part(static_cast<unsigned>(to->month())), 2),
       digits(part(static_cast<unsigned>(to->day())), 2),
       digits(payout - static_cast<long>(*capital), 18), digits(payout, 18),
       std::string(1, static_cast<char>(*code)), digits(*rate, 4), digits(days, 5),
       digits(period.days, 3), digits(period.months, 5), digits(period.years, 3)});
}

}  // namespace

std::span<const report_kind> all_reports() { return kReports; }

std::string_view name_of(report_kind report) {
  switch (report) {
    case report_kind::ratenplan: return "ratenplan";
    case report_kind::einmalplan: return "einmalplan";
    case report_kind::zielkapital: return "zielkapital";
    case report_kind::zielrente: return "zielrente";
    case report_kind::festgeld: return "festgeld";
  }
  return {};
}

std::optional<report_kind> report_named(std::string_view name) {
  for (report_kind report : kReports) {
    if (name_of(report) == name) return report;
  }
  return std::nullopt;
}

std::span<const option_info> options_of(report_kind report) {
  switch (report) {
    case report_kind::ratenplan: return kRatenplan;
    case report_kind::einmalplan: return kEinmalplan;
    case report_kind::zielkapital: return kZielkapital;
    case report_kind::zielrente: return kZielrente;
    case report_kind::festgeld: return kFestgeld;
  }
  return {};
}

text not_an_option(report_kind report, std::string_view name) {
  std::vector<std::string_view> names;
  for (const option_info& o : options_of(report)) names.push_back(o.name);
  const std::string_view near = language::nearest(name, names);
  if (!near.empty()) return text(say::not_an_option_near, std::string(name_of(report)), std::string(near));
  return text(say::not_an_option, std::string(name_of(report)), option_names(report));
}

std::string option_names(report_kind report) {
  std::string names;
  for (const option_info& o : options_of(report)) {
    names += (names.empty() ? "" : ", ") + std::string(o.name);
  }
  return names;
}

preparation prepare(report_kind report, const inputs& given) {
  switch (report) {
    case report_kind::ratenplan:
    case report_kind::einmalplan: return table_report(report, given);
    case report_kind::zielkapital:
    case report_kind::zielrente: return savings_goal(report, given);
    case report_kind::festgeld: return festgeld(given);
  }
  return {};
}

}  // namespace quantomat::launcher
