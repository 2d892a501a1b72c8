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
#include "launcher/tables.h"

namespace quantomat::launcher {
namespace {

using language::text;
namespace say = phrases;

// The names verzinsung, zinsmethode and waehrung take, for parsing and typo
// hints; kCompoundings, kDayCounts and kCurrencies below give them their
// German names for a form, in the same order.
constexpr std::string_view kCompoundingNames[] = {"J", "M", "T", "K"};
constexpr std::string_view kDayCountNames[] = {"30/360", "30E/360", "act/360", "act/365", "act/act"};
constexpr std::string_view kCurrencyNames[] = {"DM", "EUR"};

constexpr option_info kTitel1{"titel1", "Titel 1",
                              {"erste Titelzeile des Berichts, höchstens 58 Zeichen",
                               "first title line of the report, at most 58 characters"},
                              "Angebot für Familie Muster", "", false, 1};
constexpr option_info kTitel2{"titel2", "Titel 2",
                              {"zweite Titelzeile des Berichts, höchstens 58 Zeichen",
                               "second title line of the report, at most 58 characters"},
                              "Sparkasse Musterstadt", "", false, 1};
constexpr option_info kWaehrung{"waehrung", "Währung",
                                {"die Währung, die der Bericht nennt: DM oder EUR; die Zahlen sind "
                                 "dieselben",
                                 "the currency the report names: DM or EUR; the figures are the "
                                 "same numbers"},
                                "EUR", "DM", false, 1, false, kCurrencyNames};
constexpr option_info kAusgabe{"ausgabe", "Ausgabe",
                               {"wohin der Bericht geht: datei (an QUANTOMA.TXT anhängen), "
                                "epson-doppeldruck, epson-fett oder pcl (der Drucker)",
                                "where the report goes: datei (append to QUANTOMA.TXT), "
                                "epson-doppeldruck, epson-fett or pcl (the printer)"},
                               "datei", "datei", false, 1, false, input::kOutputs};
constexpr option_info kRechenweg{"rechenweg", "Rechenweg",
                                 {"auch zeigen, wie jede Zahl zustande kam: auf der Standardausgabe, "
                                  "oder mit --pdf, --html, --png oder --svg auf eigenen Seiten nach "
                                  "dem Bericht",
                                  "also print how each figure came about: on standard output, or with "
                                  "--pdf, --html, --png or --svg on pages of its own after the report"},
                                 "ja", "nein", false, 0};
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
    {"einzahlung", "Monatliche Einzahlung",
     {"monatliche Einzahlung in ganzen DM oder EUR (--waehrung), bis 9.999",
      "monthly payment in whole DM or EUR (--waehrung), up to 9.999"},
     "100", "", true, 1, true},
    kStart, kLaufzeit, kAgio, kZins, kWaehrung, kAusgabe, kRechenweg};
constexpr option_info kEinmalplan[] = {
    kTitel1, kTitel2,
    {"einzahlung", "Einzahlung",
     {"einmal eingezahlter Betrag in ganzen DM oder EUR (--waehrung), bis 9.999.999",
      "amount paid in once, in whole DM or EUR (--waehrung), up to 9.999.999"},
     "10.000", "", true, 1, true},
    {"start", "Einzahlung am (MM/JJJJ)",
     {"Monat und Jahr der Einzahlung, MM/JJJJ", "month and year of the payment, MM/JJJJ"}, "01/1996", "",
     true, 1},
    kLaufzeit, kAgio, kZins, kWaehrung, kAusgabe, kRechenweg};
constexpr option_info kZielkapital[] = {
    kTitel1, kTitel2,
    {"endkapital", "Gewünschtes Endkapital",
     {"gewünschtes Endkapital in ganzen DM oder EUR (--waehrung), bis 99.999.999",
      "final capital wanted, in whole DM or EUR (--waehrung), up to 99.999.999"},
     "50.000", "", true, 1, true},
    {"laufzeit", "Laufzeit des Sparvertrages (Jahre)",
     {"Sparjahre, 0 bis 99", "years of saving, 0 to 99"}, "10", "",
     true, 1},
    kRendite, kSparjahr, kKapitalverzehr, kWaehrung, kAusgabe, kRechenweg};
constexpr option_info kZielrente[] = {
    kTitel1, kTitel2,
    {"rente", "Gewünschte monatliche Rente",
     {"gewünschte monatliche Rente in ganzen DM oder EUR (--waehrung), bis 999.999",
      "monthly pension wanted, in whole DM or EUR (--waehrung), up to 999.999"},
     "1.000", "", true, 1, true},
    {"laufzeit", "Laufzeit des Sparvertrages (Jahre)",
     {"Sparjahre, 0 bis 99", "years of saving, 0 to 99"}, "20", "",
     true, 1},
    kRendite, kSparjahr, kKapitalverzehr, kWaehrung, kAusgabe, kRechenweg};
constexpr option_info kFestgeld[] = {
    kTitel1, kTitel2,
    {"kapital", "Kapital",
     {"Kapital in DM oder EUR (--waehrung) mit bis zu zwei Dezimalstellen, bis 9.999.999.999,99",
      "capital in DM or EUR (--waehrung) with up to two decimals, up to 9.999.999.999,99"},
     "10.000,00", "", true, 1, true},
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
     "J", "", true, 1, false, kCompoundingNames},
    {"zinsmethode", "Zinsmethode",
     {"Zinstage: 30/360 (deutsche Zinsmethode), 30E/360 (europäische), act/360 "
      "(Euro-Zinsmethode), act/365 (englische) oder act/act (effektive Zinsmethode, ISDA)",
      "day count: 30/360 (deutsche Zinsmethode), 30E/360 (europäische), act/360 "
      "(Euro-Zinsmethode), act/365 (englische) or act/act (effektive Zinsmethode, ISDA)"},
     "30/360", "30/360", false, 1, false, kDayCountNames},
    kWaehrung, kAusgabe, kRechenweg};

constexpr report_kind kReports[] = {report_kind::ratenplan, report_kind::einmalplan,
                                    report_kind::zielkapital, report_kind::zielrente,
                                    report_kind::festgeld};

constexpr choice kCompoundings[] = {{"J", "jährlich"},
                                    {"M", "monatlich"},
                                    {"T", "täglich"},
                                    {"K", "einmalig am Ende der Anlagezeit"}};
constexpr choice kDayCounts[] = {{"30/360", "30/360 (deutsche Zinsmethode)"},
                                 {"30E/360", "30E/360 (europäische Zinsmethode)"},
                                 {"act/360", "act/360 (Euro-Zinsmethode)"},
                                 {"act/365", "act/365 (englische Zinsmethode)"},
                                 {"act/act", "act/act (effektive Zinsmethode)"}};
constexpr choice kCurrencies[] = {{"DM", "DM"}, {"EUR", "EUR"}};

// How the savings reports count: the rule of ratenplan's table, which the
// savings goals share; for --help, in both languages.
constexpr language::phrase kSavingsRule{
    "Zwölf Zahlungen zu Beginn jedes Monats, Zinsen einmal im Jahr gutgeschrieben,\n"
    "jede Zahlung mit dem Jahreszins für die Monate, die sie stand: die Zahlungen\n"
    "eines Jahres bringen so viel wie f = 12 + 6,5 * i Zahlungen an seinem Ende\n"
    "(i = p/100), und jedes Kapital C am Jahresende wird C * (1 + i) + Zahlung * f,\n"
    "auf den Pfennig gerundet.\n",
    "Twelve payments at the start of each month, interest credited once a year, each\n"
    "payment earning the year's interest for the months it stood: a year's payments\n"
    "earn as f = 12 + 6,5 * i payments at its end (i = p/100), and each year-end\n"
    "capital C becomes C * (1 + i) + payment * f, rounded to the Pfennig.\n"};

constexpr language::phrase kRatenplanExample{
    "Bankrechner, die jeden Monat zu i/12 gutschreiben, enden höher: 100 DM im Monat\n"
    "über 10 Jahre zu 6 % enden hier bei 16.331,02 DM (100 * 12,39 * s(10) = 16.331,00\n"
    "vor der jährlichen Rundung, s(10) = (1,06^10 - 1) / 0,06), monatlich zu 0,5 %\n"
    "verzinst bei 16.469,87 DM.\n",
    "Banks' calculators that credit every month at i/12 end higher: 100 DM a month\n"
    "for 10 years at 6 % end at 16.331,02 DM here (100 * 12,39 * s(10) = 16.331,00\n"
    "before the yearly rounding, s(10) = (1,06^10 - 1) / 0,06), at 16.469,87 DM\n"
    "compounded monthly at 0,5 %.\n"};

constexpr language::phrase kEinmalplanMethod{
    "Die Zinsen werden einmal im Jahr zum Zinssatz gutgeschrieben, eine Einzahlung D\n"
    "wächst also in n Jahren auf D * (1 + i)^n (i = p/100; das Kapital wird auf 1/100\n"
    "Pfennig geführt, jedes Jahr abgeschnitten und auf den Pfennig gerundet gedruckt).\n"
    "Bankrechner, die jeden Monat zu i/12 gutschreiben, enden höher: 10.000 DM über\n"
    "10 Jahre zu 6 % enden hier bei 17.908,48 DM, monatlich zu 0,5 % bei 18.193,97 DM.\n",
    "Interest is credited once a year at the rate, so a deposit D grows to\n"
    "D * (1 + i)^n in n years (i = p/100; the capital is carried to 1/100 Pfennig,\n"
    "cut off each year, and printed rounded to the Pfennig). Banks' calculators that\n"
    "credit every month at i/12 end higher: 10.000 DM for 10 years at 6 % end at\n"
    "17.908,48 DM here, at 18.193,97 DM compounded monthly at 0,5 %.\n"};

constexpr language::phrase kSavingsFigures{
    "Mit q = 1 + i und s(n) = (q^n - 1) / i (n bei 0 %) ist die monatliche Sparrate\n"
    "E / (f * s(n)) und die Einmalanlage E / q^n, jeweils auf ganze DM aufgerundet,\n"
    "und eine DM mehr, wo die Tabelle von ratenplan oder einmalplan (die jedes\n"
    "Jahreskapital rundet) damit unter E enden würde: beide Tabellen erreichen E.\n"
    "Beispiel: 50.000 DM nach 15 Jahren zu 7,5 % brauchen hier 154 DM im Monat\n"
    "(f = 12,4875, s(15) = 26,1184, 50.000 / 326,15 = 153,30); Bankrechner, die jeden\n"
    "Monat zu 7,5/12 % verzinsen, verlangen etwa 2 % weniger, 151 DM (die Einmalanlage\n"
    "ist hier 16.899 DM, dort 16.290 DM).\n",
    "With q = 1 + i and s(n) = (q^n - 1) / i (n at 0 %), the monthly savings rate is\n"
    "E / (f * s(n)) and the one-time deposit E / q^n, each rounded up to whole DM,\n"
    "and one DM more where the table of ratenplan or einmalplan (which rounds every\n"
    "year's capital) would end below E with it: both tables reach E.\n"
    "Worked case: 50.000 DM after 15 years at 7,5 % take 154 DM a month here\n"
    "(f = 12,4875, s(15) = 26,1184, 50.000 / 326,15 = 153,30); banks' calculators\n"
    "that compound every month at 7,5/12 % ask about 2 % less, 151 DM (the deposit is\n"
    "16.899 DM here, 16.290 DM there).\n"};

constexpr language::phrase kZielkapitalPension{
    "Die Rente, zu Beginn jedes Monats gezahlt, ist E * q^m / (f * s(m)) mit\n"
    "Kapitalverzehr über m Jahre, E * i / f ohne, auf ganze DM abgerundet.\n",
    "The pension, paid at the start of each month, is E * q^m / (f * s(m)) with\n"
    "drawdown over m years, E * i / f without, rounded down to whole DM.\n"};

constexpr language::phrase kZielrenteCapital{
    "Das Endkapital E ist R * f * s(m) / q^m mit Kapitalverzehr über m Jahre,\n"
    "R * f / i ohne, auf ganze DM aufgerundet (R die Rente, zu Beginn jedes Monats\n"
    "gezahlt).\n",
    "The final capital E is R * f * s(m) / q^m with drawdown over m years, R * f / i\n"
    "without, rounded up to whole DM (R the pension, paid at the start of each\n"
    "month).\n"};

constexpr language::phrase kFestgeldMethod{
    "\nWie die Zinsen berechnet werden:\n"
    "Die Zinstage laufen von --von (der Tag wird verzinst) bis --bis (er wird nicht\n"
    "verzinst). 30/360 (deutsche Zinsmethode) zählt jeden Monat mit 30 Tagen: einen\n"
    "31. als 30., und den letzten Februartag am Anfang als 30., wenn der Zeitraum in\n"
    "einem späteren Monat endet. 30E/360 (europäische Zinsmethode, wie TAGE360(...;\n"
    "WAHR) der Tabellenkalkulationen) nimmt nur einen 31. als 30.: 28.02.-31.03. sind\n"
    "32 Tage. act/360 (Euro-Zinsmethode), act/365 (englische) und act/act (effektive,\n"
    "ISDA) zählen Kalendertage. Jeder Tag bringt p/100 / B des Kapitals, B das Jahr\n"
    "dieses Tages: 360 bei 30/360, 30E/360 und act/360, 365 bei act/365; bei act/act\n"
    "366 in einem Schaltjahr, sonst 365. J schreibt jedes ganze Jahr gut und M jeden\n"
    "ganzen Monat (360 und 30 Tage bei 30/360 und 30E/360; bei act bis zu den\n"
    "Jahres- oder Monatstagen von --von), dann die übrigen Tage; K schreibt einmal am\n"
    "Ende gut; T verzinst jeden Tag. Jede Gutschrift bringt die Zinsen ihrer eigenen\n"
    "Tage, auf den Pfennig gerundet: bei act/360 bringt ein ganzes Jahr von 365 Tagen\n"
    "365/360 des Zinssatzes, 10.000 DM zu 4 % vom 01.01.2025 bis 01.01.2026 bringen\n"
    "405,56 DM.\n",
    "\nHow the interest is worked out:\n"
    "The interest days run from --von (it earns) to --bis (it does not). 30/360\n"
    "(deutsche Zinsmethode) counts every month as 30 days: a 31st as the 30th, and\n"
    "the last day of February as the 30th at the start when the period ends in a\n"
    "later month. 30E/360 (europäische Zinsmethode, as spreadsheets'\n"
    "TAGE360(...;WAHR)) only takes a 31st as the 30th: 28.02.-31.03. is 32 days.\n"
    "act/360 (Euro-Zinsmethode), act/365 (englische) and act/act (effektive, ISDA)\n"
    "count calendar days. Each day earns p/100 / B of the capital, B the year of that\n"
    "day: 360 for 30/360, 30E/360 and act/360, 365 for act/365; under act/act 366 in\n"
    "a leap year and 365 otherwise. J credits each whole year and M each whole month\n"
    "(360 and 30 days under 30/360 and 30E/360; under act up to the anniversaries or\n"
    "monthly dates of --von), then the days left over; K credits once at the end;\n"
    "T compounds every day. Each credit pays the interest of its own days, rounded to\n"
    "the Pfennig: under act/360 a whole year of 365 days earns 365/360 of the rate,\n"
    "10.000 DM at 4 % from 01.01.2025 to 01.01.2026 earn 405,56 DM.\n"};

constexpr language::phrase kHowTheTableCounts{"\nWie die Tabelle rechnet:\n",
                                              "\nHow the table counts:\n"};
constexpr language::phrase kHowTheFiguresCapital{
    "\nWie die Zahlen berechnet werden (E das Endkapital):\n",
    "\nHow the figures are worked out (E the final capital):\n"};
constexpr language::phrase kHowTheFigures{"\nWie die Zahlen berechnet werden:\n",
                                          "\nHow the figures are worked out:\n"};
constexpr language::phrase kRuleOfRatenplan{"Die Sparregel ist die von ratenplan:\n",
                                            "The savings rule is that of ratenplan:\n"};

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
    const std::string in(unit_of(unit));
    fail(option, text(say::figure_too_large, text(figure), german(value, decimals),
                      german(largest(width), decimals), in));
    return false;
  }

  bool ok() const { return errors.empty(); }

  std::vector<input_error> errors;
  // The currency of the report, once read: the unit of the messages.
  currency unit = currency::dm;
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

// The titles, the currency and the mode: the parts every report shares.
struct common {
  std::optional<std::string> titel1, titel2;
  // Read with the titles, before the amounts, so that their parsers and
  // messages can take it; a fault in it is told where the form shows it.
  currency unit = currency::dm;
  std::optional<text> unit_fault;
  std::optional<report_mode> mode;
  std::optional<bool> rechenweg;
};
common read_titles(reader& r) {
  common c;
  c.titel1 = r.parse<std::string>("titel1", input::title);
  c.titel2 = r.parse<std::string>("titel2", input::title);
  const std::string_view typed = r.typed("waehrung").value_or("");
  if (const std::optional<currency> unit = currency_named(typed)) {
    c.unit = *unit;
  } else {
    c.unit_fault = input::not_a_choice(input::trimmed(typed), kCurrencyNames, say::currency_not,
                                       say::currency_choices);
  }
  r.unit = c.unit;
  return c;
}
input::parsed<bool> yes_or_no(std::string_view typed) {
  using result = input::parsed<bool>;
  std::string lower(typed);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; });
  if (lower == "ja" || lower == "j") return result::ok(true);
  if (lower == "nein" || lower == "n") return result::ok(false);
  return result::fail(text(say::yes_no_not, input::quoted(typed)));
}

// The currency, the output and the Rechenweg come last on every form.
void read_output(reader& r, common& c) {
  if (c.unit_fault) r.fail("waehrung", *c.unit_fault);
  c.mode = r.parse<report_mode>("ausgabe", input::output);
  c.rechenweg = r.parse<bool>("rechenweg", yes_or_no);
}

std::string padded(const std::string& title) {
  return title + std::string(static_cast<std::size_t>(kTitleWidth) - title.size(), ' ');
}

preparation finished(reader& r, report_kind report, const common& c,
                     std::vector<std::string> values, std::vector<text> notes = {}) {
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  prepared_report p;
  p.report = report;
  p.unit = c.unit;
  p.parameters = {padded(*c.titel1), "", padded(*c.titel2)};
  for (std::string& v : values) p.parameters.push_back(std::move(v));
  p.parameters.push_back(std::string(1, static_cast<char>(*c.mode)));
  p.notes = std::move(r.notes);
  for (text& note : notes) p.notes.push_back(std::move(note));
  p.rechenweg = *c.rechenweg;
  return {std::move(p), {}};
}

// A note on the capitals that outgrew their column, by the first row of
// each rate; nothing when every capital fits.
std::optional<text> overflow_note(report_kind report, const prepared_report& prepared,
                                  const std::array<int, 3>& rates) {
  const std::vector<tables::row> rows = tables::rows_of(prepared);
  struct first_mark {
    std::size_t row;
    int rate;
  };
  std::vector<first_mark> marks;
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (!rows[k].capital[c]) {
        marks.push_back({k, rates[c]});
        break;
      }
    }
  }
  if (marks.empty()) return std::nullopt;
  std::stable_sort(marks.begin(), marks.end(),
                   [](const first_mark& a, const first_mark& b) { return a.row < b.row; });
  const bool monthly = report == report_kind::ratenplan;
  std::vector<text> parts = {text(say::overflow_first, german(mpz_class(marks[0].rate), 2),
                                  rows[marks[0].row].month_year,
                                  monthly ? "99.999.999,99" : "999.999.999,99",
                                  std::string(unit_of(prepared.unit)),
                                  monthly ? "**.***.***,**" : "***.***.***,**")};
  for (std::size_t k = 1; k < marks.size(); ++k) {
    parts.push_back(text(say::overflow_more, german(mpz_class(marks[k].rate), 2),
                         rows[marks[k].row].month_year));
  }
  parts.push_back(text("."));
  return text::joined(std::move(parts), "");
}

// ratenplan and einmalplan: the values as given.
preparation table_report(report_kind report, const inputs& given, preparing what) {
  reader r(report, given);
  common c = read_titles(r);
  const int payment_digits = report == report_kind::ratenplan ? 4 : 7;
  const auto payment = r.parse<std::int64_t>(
      "einzahlung", [&](std::string_view t) { return input::amount(t, payment_digits, true); });
  const auto start = r.parse<input::month_and_year>("start", input::month_year);
  const auto years =
      r.parse<int>("laufzeit", [](std::string_view t) { return input::years(t, 0); });
  const auto agio = r.parse<int>("agio", [](std::string_view t) { return input::rate(t); });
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
  preparation p = finished(r, report, c,
                           tables::table_values(report, *payment / 100, start->month,
                                                start->year, *years, *agio, *rates));
  if (what == preparing::faults_only) return p;
  // The table is built here for its note; the report keeps the bytes, so
  // that writing it to the report file does not build it again.
  p.report->built = build_to_keep(with_mode(*p.report, report_mode::report_file));
  if (const auto note = overflow_note(report, *p.report, *rates)) p.report->notes.push_back(*note);
  return p;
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
  const auto rate = r.parse<int>("rendite", [](std::string_view t) { return input::rate(t); });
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
  const std::string in(unit_of(c.unit));
  const figures::table_oracle tables = tables::module_tables(
      first_year && *first_year + *years <= 9999 ? *first_year : 2000);
  const figures::savings_goal figures =
      for_pension ? figures::savings_goal_for_pension(mpz_class(static_cast<long>(*goal / 100)),
                                                      *years, *rate, *drawdown_years, tables)
                  : figures::savings_goal_for_capital(mpz_class(static_cast<long>(*goal / 100)),
                                                      *years, *rate, *drawdown_years, tables);
  const mpz_class& capital = figures.pension.capital;
  const mpz_class& pension = figures.pension.pension;
  if (for_pension) {
    if (!figures.pension.capital_suffices) {
      r.fail("rendite", text(say::no_return_without_drawdown));
      return {std::nullopt, std::move(r.errors)};
    }
    // The rate and the deposit of a capital that does not fit say nothing more.
    if (!r.fits("rente", say::figure_capital_needed, capital, capital_digits)) {
      return {std::nullopt, std::move(r.errors)};
    }
  } else {
    r.fits("endkapital", say::figure_monthly_pension, pension, pension_digits);
    if (*rate == 0 && !*drawdown_years) notes.push_back(text(say::note_no_return, in));
  }
  const mpz_class& savings_rate = figures.savings_rate.printed;
  const mpz_class& deposit = figures.deposit.printed;
  r.fits(goal_option, say::figure_savings_rate, savings_rate, rate_digits);
  r.fits(goal_option, say::figure_deposit, deposit, deposit_digits);
  if (*years == 0) notes.push_back(text(say::note_no_saving, in));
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
  if (const auto k = input::choice(typed, kCompoundingNames, true)) return result::ok(codes[*k]);
  return result::fail(
      input::not_a_choice(typed, kCompoundingNames, say::compounding_not, say::compounding_choices));
}

input::parsed<figures::day_count> day_count_method(std::string_view typed) {
  using result = input::parsed<figures::day_count>;
  constexpr figures::day_count methods[] = {
      figures::day_count::german_30_360, figures::day_count::european_30_360,
      figures::day_count::act_360, figures::day_count::act_365, figures::day_count::act_act};
  if (const auto k = input::choice(typed, kDayCountNames, true)) return result::ok(methods[*k]);
  return result::fail(
      input::not_a_choice(typed, kDayCountNames, say::day_count_not, say::day_count_choices));
}

preparation festgeld(const inputs& given) {
  reader r(report_kind::festgeld, given);
  common c = read_titles(r);
  const auto capital = r.parse<std::int64_t>(
      "kapital", [](std::string_view t) { return input::amount(t, 10, false); });
  const auto rate = r.parse<int>("zinssatz", [](std::string_view t) { return input::rate(t); });
  const auto from = r.parse<figures::date>("von", input::date);
  const auto to = r.parse<figures::date>("bis", input::date);
  const auto code = r.parse<figures::compounding>("verzinsung", compounding_code);
  const auto method = r.parse<figures::day_count>("zinsmethode", day_count_method);
  read_output(r, c);
  if (from && to && std::chrono::sys_days(*to) < std::chrono::sys_days(*from)) {
    r.fail("bis", text(say::end_before_start, input::quoted(figures::date_text(*to)),
                       figures::date_text(*from)));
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
  const figures::credit_schedule schedule = figures::festgeld_schedule(
      mpz_class(static_cast<long>(*capital)), *rate, *from, *to, *method, *code);
  const figures::period& period = schedule.length;
  const mpz_class& payout = schedule.payout;
  if (payout > largest(18)) {
    r.fail("kapital", text(say::payout_too_large, german(largest(18), 2), std::string(unit_of(c.unit))));
  }
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  const auto part = [](auto v) { return static_cast<long>(v); };
  preparation p = finished(
      r, report_kind::festgeld, c,
      {digits(static_cast<long>(*capital), 12), digits(part(static_cast<int>(from->year())), 4),
       digits(part(static_cast<unsigned>(from->month())), 2),
       digits(part(static_cast<unsigned>(from->day())), 2),
       digits(part(static_cast<int>(to->year())), 4),
       digits(part(static_cast<unsigned>(to->month())), 2),
       digits(part(static_cast<unsigned>(to->day())), 2),
       digits(schedule.interest(), 18), digits(payout, 18),
       std::string(1, static_cast<char>(*code)), digits(*rate, 4), digits(schedule.interest_days, 5),
       digits(period.days, 3), digits(period.months, 5), digits(period.years, 3)});
  if (p.report) p.report->day_count = *method;
  return p;
}

}  // namespace

std::span<const report_kind> all_reports() { return kReports; }

std::span<const choice> choices_of(std::string_view option) {
  if (option == "verzinsung") return kCompoundings;
  if (option == "zinsmethode") return kDayCounts;
  if (option == "waehrung") return kCurrencies;
  return {};
}

std::string method_of(report_kind report, language::spoken in) {
  const auto words = [in](const language::phrase& p) {
    return std::string(in == language::spoken::english ? p.english : p.german);
  };
  const std::string rule = words(kSavingsRule);
  switch (report) {
    case report_kind::ratenplan: return words(kHowTheTableCounts) + rule + words(kRatenplanExample);
    case report_kind::einmalplan: return words(kHowTheTableCounts) + words(kEinmalplanMethod);
    case report_kind::zielkapital:
      return words(kHowTheFiguresCapital) + words(kRuleOfRatenplan) + rule +
             words(kSavingsFigures) + words(kZielkapitalPension);
    case report_kind::zielrente:
      return words(kHowTheFigures) + words(kZielrenteCapital) + words(kRuleOfRatenplan) + rule +
             words(kSavingsFigures);
    case report_kind::festgeld: return words(kFestgeldMethod);
  }
  return {};
}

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

std::optional<currency> currency_named(std::string_view text) {
  text = input::trimmed(text);
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; });
  if (upper.empty() || upper == "DM") return currency::dm;
  if (upper == "EUR") return currency::eur;
  return std::nullopt;
}

std::string label_of(const option_info& option, currency unit) {
  std::string label(option.label);
  if (option.amount) label += " (" + std::string(unit_of(unit)) + ")";
  return label;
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

preparation prepare(report_kind report, const inputs& given, preparing what) {
  switch (report) {
    case report_kind::ratenplan:
    case report_kind::einmalplan: return table_report(report, given, what);
    case report_kind::zielkapital:
    case report_kind::zielrente: return savings_goal(report, given);
    case report_kind::festgeld: return festgeld(given);
  }
  return {};
}

}  // namespace quantomat::launcher
