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
#include "launcher/plan_report.h"
#include "launcher/savings_plan.h"
#include "launcher/tables.h"

namespace quantomat::launcher {
namespace {

using language::text;
namespace say = phrases;

// The names verzinsung, zinsmethode and waehrung take; the rows of
// methods.h give the first two their German names for a form.
using figures::kCompoundingNames;
using figures::kDayCountNames;
// Shown as the choices of the option and listed again by read_titles in its fault. The typed text
// itself is read by currency_named.
constexpr std::string_view kCurrencyNames[] = {"DM", "EUR"};

// A title is not required and has no default. reader::typed hands even an empty one to
// input::title, so each title has either a value or a recorded fault by the time finished pads it.
constexpr option_info kTitel1{"titel1", "Titel 1",
                              {"Erste Titelzeile des Berichts, höchstens 58 Zeichen",
                               "First title line of the report, at most 58 characters"},
                              "Angebot für Familie Muster", "", false, 1};
constexpr option_info kTitel2{"titel2", "Titel 2",
                              {"Zweite Titelzeile des Berichts, höchstens 58 Zeichen",
                               "Second title line of the report, at most 58 characters"},
                              "Sparkasse Musterstadt", "", false, 1};
// The currency, by the input that dates the report when none is given; a
// form says so where it is chosen, so that no label has to guess it.
constexpr std::string_view kByDate =
    "Ohne Wahl rechnet ein Bericht, der vor dem 01.01.2002 beginnt, in DM, sonst in EUR.";
// One of four entries for the same input, which differ only in the input their help names as the
// one that dates the report. first_day reads that same input for the same reports, so the two must
// be changed together. The default stays empty: an empty text is what sends read_titles to the
// date.
constexpr option_info kWaehrungStart{
    "waehrung", "Währung",
    {"Die Währung, die der Bericht nennt: DM oder EUR; ohne Angabe DM, wenn --start vor 2002 "
     "liegt, sonst EUR; die Zahlen sind dieselben",
     "The currency the report names: DM or EUR; when not given, DM if --start is before 2002, "
     "else EUR; the figures are the same numbers"},
    "EUR", "", false, 1, false, kCurrencyNames, kByDate};
// For zielkapital and zielrente, which give a year only. first_day takes its 1 January, so 2001 is
// in DM and 2002 in EUR.
constexpr option_info kWaehrungSparjahr{
    "waehrung", "Währung",
    {"Die Währung, die der Bericht nennt: DM oder EUR; ohne Angabe DM, wenn --sparjahr vor 2002 "
     "liegt, sonst EUR; die Zahlen sind dieselben",
     "The currency the report names: DM or EUR; when not given, DM if --sparjahr is before 2002, "
     "else EUR; the figures are the same numbers"},
    "EUR", "", false, 1, false, kCurrencyNames, kByDate};
// For festgeld, by the exact day: --von 31.12.2001 is in DM and 01.01.2002 in EUR.
constexpr option_info kWaehrungVon{
    "waehrung", "Währung",
    {"Die Währung, die der Bericht nennt: DM oder EUR; ohne Angabe DM, wenn --von vor dem "
     "01.01.2002 liegt, sonst EUR; die Zahlen sind dieselben",
     "The currency the report names: DM or EUR; when not given, DM if --von is before "
     "01.01.2002, else EUR; the figures are the same numbers"},
    "EUR", "", false, 1, false, kCurrencyNames, kByDate};
// For sparplan, whose --beginn may be a month alone. plan_start makes that the first of the month,
// so 12/2001 is in DM and 01/2002 in EUR.
constexpr option_info kWaehrungBeginn{
    "waehrung", "Währung",
    {"Die Währung, die der Bericht nennt: DM oder EUR; ohne Angabe DM, wenn --beginn vor dem "
     "01.01.2002 liegt, sonst EUR; die Zahlen sind dieselben",
     "The currency the report names: DM or EUR; when not given, DM if --beginn is before "
     "01.01.2002, else EUR; the figures are the same numbers"},
    "EUR", "", false, 1, false, kCurrencyNames, kByDate};
// With datei as the default an empty field still parses, which finished counts on when it writes
// the mode as the last parameter.
constexpr option_info kAusgabe{"ausgabe", "Ausgabe",
                               {"Wohin der Bericht geht: datei (an QUANTOMA.TXT anhängen), "
                                "epson-doppeldruck, epson-fett oder pcl (der Drucker)",
                                "Where the report goes: datei (append to QUANTOMA.TXT), "
                                "epson-doppeldruck, epson-fett or pcl (the printer)"},
                               "datei", "datei", false, 1, false, input::kOutputs};
// Takes no value of its own in the table, yet read_output reads ja or nein under this name; the
// default nein covers an input that was left out.
constexpr option_info kRechenweg{"rechenweg", "Rechenweg",
                                 {"Auch zeigen, wie jede Zahl zustande kam: auf der Standardausgabe "
                                  "oder mit --pdf, --html, --png oder --svg auf eigenen Seiten nach "
                                  "dem Bericht",
                                  "Also print how each figure came about: on standard output, or with "
                                  "--pdf, --html, --png or --svg on pages of its own after the report"},
                                 "ja", "nein", false, 0};
// For the two table reports only. The savings goals have entries of their own under the same name,
// because they also take 0 years.
constexpr option_info kLaufzeit{"laufzeit", "Laufzeit (Jahre)",
                                {"Laufzeit in ganzen Jahren, 1 bis 99",
                                 "Duration in whole years, 1 to 99"},
                                "10", "", true, 1};
constexpr option_info kStart{"start", "Beginn (MM/JJJJ)",
                             {"Monat und Jahr der ersten Einzahlung, MM/JJJJ",
                              "Month and year of the first payment, MM/JJJJ"},
                             "01/1996", "",
                             true, 1};
// The default 0 means that a missing premium still parses, so table_report needs no case for it.
constexpr option_info kAgio{"agio", "Zuschlag/Agio (%)",
                            {"Zuschlag in Prozent, von jeder Einzahlung abgezogen, 0 bis 99,99",
                             "Premium in percent deducted from each payment, 0 to 99,99"},
                            "3",
                            "0", false, 1};
// The 3 at the end is the number of values. reader::typed looks at it to ask for three rates
// instead of one value when the input is missing.
constexpr option_info kZins{"zins", "Zinssätze (%)",
                            {"Drei jährliche Zinssätze in Prozent, durch Leerzeichen getrennt",
                             "Three yearly interest rates in percent, separated by spaces"},
                            "5,5 6,5 7,5", "", true, 3};
constexpr option_info kRendite{"rendite", "Jährliche Rendite (%)",
                               {"Jährliche Rendite in Prozent, 0 bis 99,99",
                                "Yearly return in percent, 0 to 99,99"},
                               "6,5", "", true, 1};
// This year does two things in savings_goal: it gives the currency when none is typed, and it is
// the first year of the tables the figures are checked with. Added to the duration it must stay at
// 9999 or below.
constexpr option_info kSparjahr{"sparjahr", "Jahr der ersten Sparrate",
                                {"Jahr der ersten monatlichen Sparrate und der Einmalanlage",
                                 "Year of the first monthly payment and of the one-time deposit"},
                                "1996", "", true, 1};
// Neither required nor given a default, because an empty field has a meaning here: a pension
// without drawdown. savings_goal and drawdown treat an empty text and N alike.
constexpr option_info kKapitalverzehr{
    "kapitalverzehr", "Kapitalverzehr (Jahre)",
    {"Jahre, in denen die Rente das Kapital aufbraucht, 1 bis 99; leer oder N wie "
     "--ohne-kapitalverzehr",
     "Years over which the pension uses up the capital, 1 to 99; empty or N as "
     "--ohne-kapitalverzehr"},
    "20", "", false, 1};

// Each table like this is the one list of a report's inputs. The reader turns down names that are
// not in it and takes defaults and required marks from it, and option_names lists them in this
// order. An input that a report's function reads must therefore have an entry here under the same
// name.
constexpr option_info kRatenplan[] = {
    kTitel1, kTitel2,
    {"einzahlung", "Monatliche Einzahlung",
     {"Monatliche Einzahlung in ganzen DM oder EUR (--waehrung), bis 9.999",
      "Monthly payment in whole DM or EUR (--waehrung), up to 9.999"},
     "100", "", true, 1, true},
    kStart, kLaufzeit, kAgio, kZins, kWaehrungStart, kAusgabe, kRechenweg};
// einzahlung and start have entries of their own here because their wording differs from
// ratenplan's: one payment instead of one a month. table_report reads both reports by the same
// names and allows 7 digits before the comma here against 4 there.
constexpr option_info kEinmalplan[] = {
    kTitel1, kTitel2,
    {"einzahlung", "Einzahlung",
     {"Einmal eingezahlter Betrag in ganzen DM oder EUR (--waehrung), bis 9.999.999",
      "Amount paid in once, in whole DM or EUR (--waehrung), up to 9.999.999"},
     "10.000", "", true, 1, true},
    {"start", "Einzahlung am (MM/JJJJ)",
     {"Monat und Jahr der Einzahlung, MM/JJJJ", "Month and year of the payment, MM/JJJJ"}, "01/1996", "",
     true, 1},
    kLaufzeit, kAgio, kZins, kWaehrungStart, kAusgabe, kRechenweg};
// Its laufzeit starts at 0 where the table reports start at 1: with no years of saving the capital
// is there at once, and savings_goal adds a note for that.
constexpr option_info kZielkapital[] = {
    kTitel1, kTitel2,
    {"endkapital", "Gewünschtes Endkapital",
     {"Gewünschtes Endkapital in ganzen DM oder EUR (--waehrung), bis 99.999.999",
      "Final capital wanted, in whole DM or EUR (--waehrung), up to 99.999.999"},
     "50.000", "", true, 1, true},
    {"laufzeit", "Laufzeit des Sparvertrages (Jahre)",
     {"Sparjahre, 0 bis 99", "Years of saving, 0 to 99"}, "10", "",
     true, 1},
    kRendite, kSparjahr, kKapitalverzehr, kWaehrungSparjahr, kAusgabe, kRechenweg};
// The same inputs as zielkapital but for the goal, which is the pension here. savings_goal chooses
// between rente and endkapital by the report, and the widths of the computed figures with it.
constexpr option_info kZielrente[] = {
    kTitel1, kTitel2,
    {"rente", "Gewünschte monatliche Rente",
     {"Gewünschte monatliche Rente in ganzen DM oder EUR (--waehrung), bis 999.999",
      "Monthly pension wanted, in whole DM or EUR (--waehrung), up to 999.999"},
     "1.000", "", true, 1, true},
    {"laufzeit", "Laufzeit des Sparvertrages (Jahre)",
     {"Sparjahre, 0 bis 99", "Years of saving, 0 to 99"}, "20", "",
     true, 1},
    kRendite, kSparjahr, kKapitalverzehr, kWaehrungSparjahr, kAusgabe, kRechenweg};
// titel2 has its own entry because an empty one is not left empty here: festgeld fills it with the
// day count and the crediting. The label and the help tell the person so before the report is
// made.
constexpr option_info kFestgeld[] = {
    kTitel1,
    {"titel2", "Titel 2",
     {"Zweite Titelzeile des Berichts, höchstens 58 Zeichen; ohne Angabe nennt sie die "
      "Zinsmethode und die Gutschrift, wie act/360 (Euro-Zinsmethode), monatliche Gutschrift",
      "Second title line of the report, at most 58 characters; when not given it names the day "
      "count and the crediting, as in act/360 (Euro-Zinsmethode), monatliche Gutschrift"},
     "Sparkasse Musterstadt", "", false, 1, false, {},
     "Leer gelassen nennt sie die Zinsmethode und die Gutschrift."},
    {"kapital", "Kapital",
     {"Kapital in DM oder EUR (--waehrung) mit bis zu zwei Dezimalstellen, bis 9.999.999.999,99",
      "Capital in DM or EUR (--waehrung) with up to two decimals, up to 9.999.999.999,99"},
     "10.000,00", "", true, 1, true},
    {"zinssatz", "Zinssatz (%)", {"Jährlicher Zinssatz in Prozent, 0 bis 99,99",
                                  "Yearly interest rate in percent, 0 to 99,99"}, "5,5", "", true,
     1},
    {"von", "Anlagedatum (TT.MM.JJJJ)", {"Anlagedatum, TT.MM.JJJJ; der Tag wird verzinst",
                                "Start date, TT.MM.JJJJ; it earns interest"},
     "01.01.1996", "", true, 1},
    {"bis", "Enddatum (TT.MM.JJJJ)",
     {"Enddatum, TT.MM.JJJJ, nicht vor dem Anlagedatum; der Tag wird nicht verzinst",
      "End date, TT.MM.JJJJ, not before the start; it earns no interest"}, "31.12.1997", "",
     true, 1},
    {"verzinsung", "Verzinsung (J/M/T/K)",
     {"Verzinsung: J jährlich, M monatlich, T täglich, K einmalig am Ende der Anlagezeit",
      "Compounding: J yearly, M monthly, T daily, K once at the end of the term"},
     "J", "", true, 1, false, kCompoundingNames},
    {"zinsmethode", "Zinsmethode",
     {"Zählweise der Zinstage: 30/360 (deutsche Zinsmethode), 30E/360 (europäische "
      "Zinsmethode), act/360 (Euro-Zinsmethode), act/365 (englische Zinsmethode) oder act/act "
      "(effektive Zinsmethode: ein Tag eines Schaltjahres zählt 1/366 Jahr, jeder andere 1/365); "
      "auch mit ihren Namen, wie deutsch, europaeisch, euro, englisch oder effektiv",
      "Day count: 30/360 (deutsche Zinsmethode), 30E/360 (europäische Zinsmethode), act/360 "
      "(Euro-Zinsmethode), act/365 (englische Zinsmethode) or act/act (effektive Zinsmethode: a "
      "day of a leap year counts 1/366 of a year, any other 1/365); also by their names, as "
      "deutsch, europaeisch, euro, englisch or effektiv"},
     "30/360", "30/360", false, 1, false, kDayCountNames},
    kWaehrungVon, kAusgabe, kRechenweg};

// sparplan's choices, as typed (either case); the spellings with umlauts
// that people type are read as the same.
constexpr std::string_view kRhythmNames[] = {"monatlich", "vierteljaehrlich", "halbjaehrlich", "jaehrlich"};
// Same order as kTimingsOf, since named takes the value at the index of the name it found.
constexpr std::string_view kTimingNames[] = {"vorschuessig", "nachschuessig"};
// Same order as kCreditingsOf. A name added here needs its value at the same place there, or the
// names after it would stand for another crediting.
constexpr std::string_view kCreditNames[] = {"jahresende", "jahrestag", "halbjaehrlich",
                                             "vierteljaehrlich", "monatlich"};
// Same order as kUnknownsOf, and also as the values of the enumeration unknown itself: solved_for
// takes a name from here by the number of the unknown.
constexpr std::string_view kUnknownNames[] = {"sparrate", "anfangskapital", "laufzeit", "zins"};

// The table marks only beginn as required. What else is needed depends on gesucht, so
// sparplan_report checks it: the interest unless it is solved for, and years or months unless the
// duration is. The defaults of 0 for both amounts let either be left out, and a plan with nothing
// saved at all is caught later.
constexpr option_info kSparplan[] = {
    kTitel1, kTitel2,
    {"anfangskapital", "Anfangskapital",
     {"Am ersten Tag eingezahlt, in DM oder EUR mit bis zu zwei Dezimalstellen, bis 99.999.999,99",
      "Paid in on the first day, in DM or EUR with up to two decimals, up to 99.999.999,99"},
     "5.000,00", "0", false, 1, true},
    {"sparrate", "Sparrate",
     {"In jeder Periode gezahlt (--rhythmus), bis 99.999.999,99",
      "Paid each period (--rhythmus), up to 99.999.999,99"},
     "150,50", "0", false, 1, true, {}, {}, true},
    {"rhythmus", "Rhythmus der Sparrate",
     {"Periode der Sparrate: monatlich, vierteljaehrlich, halbjaehrlich oder jaehrlich",
      "Period of the rate: monatlich, vierteljaehrlich, halbjaehrlich or jaehrlich"},
     "monatlich", "monatlich", false, 1, false, kRhythmNames},
    {"zahlung", "Zahlung",
     {"Zahlungsweise: vorschuessig (zu Beginn jeder Periode) oder nachschuessig (an ihrem Ende)",
      "Timing: vorschuessig (at the start of each period) or nachschuessig (at its end)"},
     "vorschuessig", "vorschuessig", false, 1, false, kTimingNames},
    {"beginn", "Beginn (TT.MM.JJJJ)",
     {"Erster Tag des Plans, TT.MM.JJJJ (oder JJJJ-MM-TT; MM/JJJJ ist der 1. des Monats)",
      "First day of the plan, TT.MM.JJJJ (or JJJJ-MM-TT; MM/JJJJ is the 1st of the month)"},
     "01.01.2026", "", true, 1},
    {"jahre", "Laufzeit (Jahre)",
     {"Laufzeit in ganzen Jahren, 0 bis 99; mit --monate zusammen, wie --jahre 20 --monate 6",
      "Duration in whole years, 0 to 99; together with --monate, as in --jahre 20 --monate 6"},
     "25", "", false, 1, false, {}, {}, true},
    {"monate", "Laufzeit (Monate)",
     {"Laufzeit in Monaten, allein oder zu --jahre hinzu; in allem 1 bis 1.199 Monate, eine "
      "ganze Zahl von Perioden",
      "Duration in months, alone or added to --jahre; 1 to 1.199 months in all, a whole number "
      "of periods"},
     "6", "", false, 1},
    {"dynamik-prozent", "Dynamik (%)",
     {"Die Sparrate steigt an jedem Jahrestag des Beginns um diesen Prozentsatz (auf den Cent "
      "gerundet), bis 99,99",
      "The rate rises on each anniversary of the start by this percentage (rounded to the "
      "cent), up to 99,99"},
     "2", "", false, 1},
    {"dynamik-betrag", "Dynamik (Betrag)",
     {"Die Sparrate steigt an jedem Jahrestag des Beginns um diesen Betrag",
      "The rate rises on each anniversary of the start by this amount"},
     "10,00", "", false, 1, true},
    {"zins", "Zinssatz (% p.a.)",
     {"Nominaler Jahreszins in Prozent, 0 bis 99,999, bis zu drei Dezimalstellen (erforderlich, "
      "außer mit --gesucht zins)",
      "Nominal yearly rate in percent, 0 to 99,999, up to three decimals (required, except with "
      "--gesucht zins)"},
     "3", "", false, 1, false, {}, {}, true},
    {"gutschrift", "Zinsgutschrift",
     {"Wann die Zinsen gutgeschrieben werden: jahresende, jahrestag, halbjaehrlich, "
      "vierteljaehrlich oder monatlich",
      "When interest is credited: jahresende, jahrestag, halbjaehrlich, vierteljaehrlich or "
      "monatlich"},
     "jahresende", "jahresende", false, 1, false, kCreditNames},
    {"zinsmethode", "Zinsmethode",
     {"Zählweise der Zinstage: 30/360 (deutsche Zinsmethode), 30E/360 (europäische "
      "Zinsmethode), act/360 (Euro-Zinsmethode), act/365 (englische Zinsmethode) oder act/act "
      "(effektive Zinsmethode: ein Tag eines Schaltjahres zählt 1/366 Jahr, jeder andere 1/365); "
      "auch mit ihren Namen, wie deutsch, europaeisch, euro, englisch oder effektiv",
      "Day count: 30/360 (deutsche Zinsmethode), 30E/360 (europäische Zinsmethode), act/360 "
      "(Euro-Zinsmethode), act/365 (englische Zinsmethode) or act/act (effektive Zinsmethode: a "
      "day of a leap year counts 1/366 of a year, any other 1/365); also by their names, as "
      "deutsch, europaeisch, euro, englisch or effektiv"},
     "30/360", "30/360", false, 1, false, kDayCountNames},
    {"inflation", "Inflation (% p.a.)",
     {"Jährliche Inflation in Prozent, 0 bis 99,99, für die Spalte Kaufkraft",
      "Yearly inflation in percent, 0 to 99,99, for the column Kaufkraft"},
     "2", "", false, 1},
    {"endkapital", "Gewünschtes Endkapital",
     {"Das Endkapital, das mit --gesucht erreicht werden soll, bis 99.999.999,99",
      "The end capital to reach with --gesucht, up to 99.999.999,99"},
     "100.000,00", "", false, 1, true},
    {"gesucht", "Gesucht",
     {"Die Zahl, die das Endkapital erreichen soll: sparrate, anfangskapital, laufzeit oder zins",
      "The figure that is to reach the end capital: sparrate, anfangskapital, laufzeit or zins"},
     "sparrate", "", false, 1, false, kUnknownNames},
    kWaehrungBeginn,
    kAusgabe, kRechenweg};

// The reports in the order all_reports gives them. report_named searches this list, so a kind that
// is left out here cannot be found by its name.
constexpr report_kind kReports[] = {report_kind::ratenplan, report_kind::einmalplan,
                                    report_kind::zielkapital, report_kind::zielrente,
                                    report_kind::festgeld, report_kind::sparplan};

// Built from figures::kCompoundings when compiling, so the form offers exactly the ways the
// calculation knows, in the same order, without a second list to keep in step.
constexpr auto kCompoundingChoices = [] {
  std::array<choice, std::size(figures::kCompoundings)> choices{};
  for (std::size_t k = 0; k < choices.size(); ++k) {
    choices[k] = {figures::kCompoundings[k].name, figures::kCompoundings[k].label};
  }
  return choices;
}();
// As above for the day counts: name and label come from figures::kDayCounts, and a row added there
// appears here too.
constexpr auto kDayCountChoices = [] {
  std::array<choice, std::size(figures::kDayCounts)> choices{};
  for (std::size_t k = 0; k < choices.size(); ++k) {
    choices[k] = {figures::kDayCounts[k].name, figures::kDayCounts[k].label};
  }
  return choices;
}();
// No choice is the currency by the report's date.
constexpr choice kCurrencies[] = {
    {"", "nach Datum (DM vor 2002)"}, {"DM", "DM"}, {"EUR", "EUR"}};
// Each pair is the text that is handed on and the label a person reads. The first must be a name
// from kRhythmNames; the second may carry umlauts.
constexpr choice kRhythms[] = {{"monatlich", "monatlich"},
                               {"vierteljaehrlich", "vierteljährlich"},
                               {"halbjaehrlich", "halbjährlich"},
                               {"jaehrlich", "jährlich"}};
// The first texts must be those of kTimingNames.
constexpr choice kTimings[] = {{"vorschuessig", "vorschüssig (zu Beginn jeder Periode)"},
                               {"nachschuessig", "nachschüssig (am Ende jeder Periode)"}};
// The first texts must be those of kCreditNames. The labels add the days of the credit, which the
// bare names leave open.
constexpr choice kCreditings[] = {{"jahresende", "am Jahresende"},
                                  {"jahrestag", "am Jahrestag des Beginns"},
                                  {"halbjaehrlich", "halbjährlich (30.06. und 31.12.)"},
                                  {"vierteljaehrlich", "vierteljährlich (Quartalsende)"},
                                  {"monatlich", "monatlich (Monatsende)"}};
// The empty text stands for no unknown: reader::given is false for it, so sparplan_report takes
// all figures as typed and then refuses a wanted end capital.
constexpr choice kUnknowns[] = {{"", "nichts (alle Zahlen gegeben)"},
                                {"sparrate", "die Sparrate"},
                                {"anfangskapital", "das Anfangskapital"},
                                {"laufzeit", "die Laufzeit"},
                                {"zins", "den Zinssatz"}};


// How the savings reports count: the rule of ratenplan's table, which the
// savings goals share; for --help, in both languages.
constexpr language::phrase kSavingsRule{
    "Zwölf Einzahlungen zu Beginn jedes Monats, Zinsen einmal im Jahr gutgeschrieben,\n"
    "jede Einzahlung mit dem Jahreszins für die Monate, die sie stand: die\n"
    "Einzahlungen eines Jahres bringen so viel wie f = 12 + 6,5 * i Einzahlungen an\n"
    "seinem Ende (i = p/100), und jedes Kapital C am Jahresende wird\n"
    "C * (1 + i) + Einzahlung * f, auf den Pfennig oder Cent gerundet.\n",
    "Twelve payments at the start of each month, interest credited once a year, each\n"
    "payment earning the year's interest for the months it stood: a year's payments\n"
    "earn as f = 12 + 6,5 * i payments at its end (i = p/100), and each year-end\n"
    "capital C becomes C * (1 + i) + payment * f, rounded to the Pfennig or cent.\n"
};

// The 6,5 in f is (12 + 11 + ... + 1) / 12 = 78 / 12: the first payment of a year stands twelve
// months, the last one month. At 6 % that makes f = 12 + 6,5 * 0,06 = 12,39, and with s(10) =
// 13,1808 the 100 DM a month come to 16.331,00. The figure in the text is 0,02 higher because the
// table rounds each year's capital.
constexpr language::phrase kRatenplanExample{
    "Bankrechner, die jeden Monat zu i/12 gutschreiben, enden höher: 100 DM im Monat\n"
    "über 10 Jahre zu 6 % enden hier bei 16.331,02 DM (100 * 12,39 * s(10) =\n"
    "16.331,00 vor der jährlichen Rundung, s(10) = (1,06^10 - 1) / 0,06), monatlich\n"
    "zu 0,5 % verzinst bei 16.469,87 DM.\n",
    "Banks' calculators that credit every month at i/12 end higher: 100 DM a month\n"
    "for 10 years at 6 % end at 16.331,02 DM here (100 * 12,39 * s(10) = 16.331,00\n"
    "before the yearly rounding, s(10) = (1,06^10 - 1) / 0,06), at 16.469,87 DM\n"
    "compounded monthly at 0,5 %.\n"};

// Does not share the savings rule: one deposit has no f, and its capital is cut behind four
// decimals rather than rounded to two. Worked out, 1,06^10 is 1,790848, so 10.000 DM become
// 17.908,48.
constexpr language::phrase kEinmalplanMethod{
    "Die Zinsen werden einmal im Jahr zum Zinssatz gutgeschrieben, eine Einzahlung D\n"
    "wächst also in n Jahren auf D * (1 + i)^n (i = p/100; das Kapital wird mit vier\n"
    "Nachkommastellen geführt, jedes Jahr dahinter abgeschnitten und mit zwei\n"
    "gerundet gedruckt).\n"
    "Bankrechner, die jeden Monat zu i/12 gutschreiben, enden höher: 10.000 DM über\n"
    "10 Jahre zu 6 % enden hier bei 17.908,48 DM, monatlich zu 0,5 % bei\n"
    "18.193,97 DM.\n",
    "Interest is credited once a year at the rate, so a deposit D grows to\n"
    "D * (1 + i)^n in n years (i = p/100; the capital is carried with four decimals,\n"
    "cut off behind them each year, and printed rounded to two). Banks' calculators\n"
    "that credit every month at i/12 end higher: 10.000 DM for 10 years at 6 % end at\n"
    "17.908,48 DM here, at 18.193,97 DM compounded monthly at 0,5 %.\n"
};

// Used by both savings goals. The deposit of the example is 50.000 / 1,075^15 = 50.000 / 2,958877
// = 16.898,3, rounded up to 16.899. Rounding up is what keeps the goal reached, so a change of the
// rounding in the figures has to be told here too.
constexpr language::phrase kSavingsFigures{
    "Mit q = 1 + i und s(n) = (q^n - 1) / i (n bei 0 %) ist die monatliche Sparrate\n"
    "E / (f * s(n)) und die Einmalanlage E / q^n, jeweils auf ganze DM oder EUR\n"
    "aufgerundet, und 1 DM oder EUR mehr, wo die Tabelle von ratenplan oder\n"
    "einmalplan (die jedes Jahreskapital rundet) damit unter E enden würde: beide\n"
    "Tabellen erreichen E.\n"
    "Beispiel: 50.000 DM nach 15 Jahren zu 7,5 % brauchen hier 154 DM im Monat\n"
    "(f = 12,4875, s(15) = 26,1184, 50.000 / 326,15 = 153,30); Bankrechner, die jeden\n"
    "Monat zu 7,5/12 % verzinsen, verlangen etwa 2 % weniger, 151 DM (die\n"
    "Einmalanlage ist hier 16.899 DM, dort 16.290 DM).\n",
    "With q = 1 + i and s(n) = (q^n - 1) / i (n at 0 %), the monthly savings rate is\n"
    "E / (f * s(n)) and the one-time deposit E / q^n, each rounded up to whole DM or\n"
    "EUR, and 1 DM or EUR more where the table of ratenplan or einmalplan (which\n"
    "rounds every year's capital) would end below E with it: both tables reach E.\n"
    "Worked case: 50.000 DM after 15 years at 7,5 % take 154 DM a month here\n"
    "(f = 12,4875, s(15) = 26,1184, 50.000 / 326,15 = 153,30); banks' calculators\n"
    "that compound every month at 7,5/12 % ask about 2 % less, 151 DM (the deposit is\n"
    "16.899 DM here, 16.290 DM there).\n"
};

// Rounded down, so that the capital is enough for the pension named. Without drawdown the pension
// lives on the interest alone: 50.000 at 7,5 % give 50.000 * 0,075 / 12,4875 = 300,30, so 300 a
// month.
constexpr language::phrase kZielkapitalPension{
    "Die Rente, zu Beginn jedes Monats gezahlt, ist E * q^m / (f * s(m)) mit\n"
    "Kapitalverzehr über m Jahre, E * i / f ohne, auf ganze DM oder EUR abgerundet.\n",
    "The pension, paid at the start of each month, is E * q^m / (f * s(m)) with\n"
    "drawdown over m years, E * i / f without, rounded down to whole DM or EUR.\n"
};

// The inverse of the pension rule, rounded up for the same reason: a pension of 1.000 at 7,5 %
// without drawdown needs 1.000 * 12,4875 / 0,075 = 166.500. At 0 % that division has no result, a
// case savings_goal turns down with a fault on the return.
constexpr language::phrase kZielrenteCapital{
    "Das Endkapital E ist R * f * s(m) / q^m mit Kapitalverzehr über m Jahre,\n"
    "R * f / i ohne, auf ganze DM oder EUR aufgerundet (R die Rente, zu Beginn jedes\n"
    "Monats gezahlt).\n",
    "The final capital E is R * f * s(m) / q^m with drawdown over m years, R * f / i\n"
    "without, rounded up to whole DM or EUR (R the pension, paid at the start of each\n"
    "month).\n"
};

// Begins with its own empty line and heading, unlike the phrases above, which method_of puts after
// a shared heading. The example is 10.000 * 0,04 * 365 / 360 = 405,56. German and English state
// the same rules and have to be changed together.
constexpr language::phrase kFestgeldMethod{
    "\nWie die Zinsen berechnet werden:\n"
    "Die Zinstage laufen von --von (der Tag wird verzinst) bis --bis (er wird nicht\n"
    "verzinst). 30/360 (deutsche Zinsmethode) zählt jeden Monat mit 30 Tagen: einen\n"
    "31. als 30., und den letzten Februartag am Anfang als 30., wenn der Zeitraum in\n"
    "einem späteren Monat endet. 30E/360 (europäische Zinsmethode, wie TAGE360(...;\n"
    "WAHR) der Tabellenkalkulationen) nimmt nur einen 31. als 30.: 28.02.-31.03. sind\n"
    "32 Tage. act/360 (Euro-Zinsmethode), act/365 (englische) und act/act (effektive\n"
    "Zinsmethode) zählen Kalendertage. Jeder Tag bringt p/100 / B des Kapitals, B\n"
    "das Jahr dieses Tages: 360 bei 30/360, 30E/360 und act/360, 365 bei act/365;\n"
    "bei act/act 366 in einem Schaltjahr, sonst 365. J schreibt jedes ganze Jahr gut\n"
    "und M jeden ganzen Monat (360 und 30 Tage bei 30/360 und 30E/360; bei act bis zu\n"
    "den Jahres- oder Monatstagen von --von), dann die übrigen Tage; K schreibt\n"
    "einmal am Ende gut; T verzinst jeden Tag. Jede Gutschrift bringt die Zinsen\n"
    "ihrer eigenen Tage, auf den Pfennig oder Cent gerundet: bei act/360 bringt ein\n"
    "ganzes Jahr von 365 Tagen 365/360 des Zinssatzes, 10.000 DM zu 4 % vom\n"
    "01.01.2025 bis 01.01.2026 bringen 405,56 DM.\n",
    "\nHow the interest is worked out:\n"
    "The interest days run from --von (it earns) to --bis (it does not). 30/360\n"
    "(deutsche Zinsmethode) counts every month as 30 days: a 31st as the 30th, and\n"
    "the last day of February as the 30th at the start when the period ends in a\n"
    "later month. 30E/360 (europäische Zinsmethode, as spreadsheets'\n"
    "TAGE360(...;WAHR)) only takes a 31st as the 30th: 28.02.-31.03. is 32 days.\n"
    "act/360 (Euro-Zinsmethode), act/365 (englische) and act/act (effektive\n"
    "Zinsmethode) count calendar days. Each day earns p/100 / B of the capital, B the\n"
    "year of that day: 360 for 30/360, 30E/360 and act/360, 365 for act/365; under\n"
    "act/act 366 in a leap year and 365 otherwise. J credits each whole year and M\n"
    "each whole month (360 and 30 days under 30/360 and 30E/360; under act up to the\n"
    "anniversaries or monthly dates of --von), then the days left over; K credits\n"
    "once at the end; T compounds every day. Each credit pays the interest of its own\n"
    "days, rounded to the Pfennig or cent: under act/360 a whole year of 365 days\n"
    "earns 365/360 of the rate, 10.000 DM at 4 % from 01.01.2025 to 01.01.2026 earn\n"
    "405,56 DM.\n"
};

// Carries its own heading as well. In the example the twelve payments earn 12/12, 11/12 and so on
// down to 1/12 of a year's interest, 6,5 years of one payment in all, hence 100 * 0,03 * 6,5 =
// 19,50.
constexpr language::phrase kSparplanMethod{
    "\nWie der Sparplan rechnet:\n"
    "Wie ein Sparkonto der Bank, auf den Cent: das Anfangskapital am ersten Tag, die\n"
    "Sparrate in jeder Periode (vorschüssig an ihrem Beginn, nachschüssig an ihrem\n"
    "Ende), die Zinsen zwischen zwei Zahlungen auf den Kontostand nach der\n"
    "Zinsmethode, an jeder Zinsgutschrift auf den Cent gerundet (ab einem halben Cent\n"
    "aufgerundet) und danach mitverzinst. Die Dynamik erhöht die Sparrate an jedem\n"
    "Jahrestag des Beginns. Eine Zeile je Jahr: zum 31.12. (bei jahrestag zu jedem\n"
    "Jahrestag) und zum Ende. Die Rendite p.a. ist der interne Zinsfuß der Zahlungen\n"
    "über Kalendertage, wie XINTZINSFUSS einer Tabellenkalkulation.\n"
    "Beispiel: 100 EUR im Monat ab 01.01.2026 zu 3 % für ein Jahr (30/360, Gutschrift\n"
    "am Jahresende): Zahlung m bringt (13 - m)/12 der Jahreszinsen, zusammen\n"
    "100 * 3 % * 6,5 = 19,50 EUR; Endkapital 1.219,50 EUR, Rendite 3,00 %.\n"
    "Mit --endkapital und --gesucht wird eine Zahl gesucht: die Laufzeit als kleinste\n"
    "Zahl von Perioden, deren Tabelle das Endkapital erreicht; Sparrate und\n"
    "Anfangskapital (auf den Cent) und Zinssatz (auf 0,001 %) durch Halbieren des\n"
    "ganzen Bereichs: die Tabelle der Zahl erreicht das Endkapital, die eines\n"
    "Schritts weniger nicht.\n",
    "\nHow the savings plan counts:\n"
    "As a bank's savings account, to the cent: the start capital on the first day,\n"
    "the rate each period (vorschuessig at its start, nachschuessig at its end),\n"
    "interest between two payments on the balance by the day count, credited at each\n"
    "credit rounded half up to the cent and compounded from then on. The Dynamik\n"
    "raises the rate on each anniversary of the start. One row a year: at each 31.12.\n"
    "(with jahrestag at each anniversary) and at the end. The yearly return is the\n"
    "internal rate of the payments over calendar days, as spreadsheets' XIRR.\n"
    "Worked case: 100 EUR a month from 01.01.2026 at 3 % for a year (30/360, credit\n"
    "at the year's end): payment m earns (13 - m)/12 of a year's interest, together\n"
    "100 * 3 % * 6,5 = 19,50 EUR; end capital 1.219,50 EUR, return 3,00 %.\n"
    "With --endkapital and --gesucht one figure is solved for: the duration as the\n"
    "smallest number of periods whose table reaches the end capital; the rate and\n"
    "the start capital (to the cent) and the rate of interest (to 0,001 %) by halving\n"
    "the whole range: the figure's table reaches the end capital, one step less does\n"
    "not.\n"};

constexpr language::phrase kHowTheTableCounts{"\nWie die Tabelle rechnet:\n",
                                              "\nHow the table counts:\n"};
// Names E before the formulas use it: for zielkapital the end capital is the input. zielrente has
// the heading without it, since kZielrenteCapital explains E itself.
constexpr language::phrase kHowTheFiguresCapital{
    "\nWie die Zahlen berechnet werden (E das Endkapital):\n",
    "\nHow the figures are worked out (E the final capital):\n"};
constexpr language::phrase kHowTheFigures{"\nWie die Zahlen berechnet werden:\n",
                                          "\nHow the figures are worked out:\n"};
// Stands before kSavingsRule in the savings goals, because that rule speaks of a table and these
// two reports print none of their own.
constexpr language::phrase kRuleOfRatenplan{"Die Sparregel ist die von ratenplan:\n",
                                            "The savings rule is that of ratenplan:\n"};

// A whole number as exactly width digits, zero-padded.
std::string digits(const mpz_class& value, int width) {
  // Pads but does not cut: digits(7, 2) is "07", while 123 in a width of 2 stays "123" and would
  // shift the fields that follow. Callers therefore make sure first that the value fits, by
  // reader::fits, by the range of the parser or by a limit of their own.
  std::string s = value.get_str();
  if (s.size() < static_cast<std::size_t>(width)) {
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  }
  return s;
}
// Lets int and long arguments go straight in; the padding is done in one place, above.
std::string digits(long value, int width) { return digits(mpz_class(value), width); }

// The largest value of a field of width digits.
mpz_class largest(int width) {
  // For a width of 4 this is 10^4 - 1 = 9999. It is worked out in whole numbers without a limit,
  // so a field of 18 digits needs no special care.
  mpz_class ten;
  mpz_ui_pow_ui(ten.get_mpz_t(), 10, static_cast<unsigned long>(width));
  return ten - 1;
}

// The value counts units of its last decimal: an amount in cents or a rate in hundredths of a
// percent goes in with 2 decimals, a count of days with 0.
std::string german(const mpz_class& value, int decimals) {
  return input::german_digits(value.get_str(), decimals);
}

// Collects the inputs of one report and every fault found in them.
class reader {
 public:
  // Keeps a reference to the inputs, and typed and peek hand out views into their texts, so the
  // inputs must outlive the reader and what was read from it.
  reader(report_kind report, const inputs& given) : report_(report), given_(given) {
    const std::span<const option_info> options = options_of(report);
    // Names that are not options of the report are recorded first, before any value is read, so
    // they come at the head of the errors. Reading goes on after them, and the person sees the
    // remaining faults in the same run.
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
    // Records a fault when a required input is missing, so a second call for the same required
    // name would record it twice. Code that only wants to look, such as first_day, uses peek.
    const option_info& option = info(name);
    const std::string_view value = peek(name);
    // An empty title passes as a value; for the other inputs an empty text means that there is no
    // default either.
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
    // Nothing can mean two things to the caller: an optional input that was left out, without a
    // fault, or a fault that is now in errors. Callers that must tell them apart ask given or ok.
    const std::optional<std::string_view> value = typed(name);
    if (!value) return std::nullopt;
    input::parsed<T> result = parser(*value);
    // A fault is collected and not thrown, so the caller goes on to its next input and one run
    // tells all it can find.
    if (!result) fail(name, std::move(result.error));
    // A parser does not know which option it reads for, so its notes get the option's name here.
    // finished passes them on with the report.
    for (text& note : result.notes) notes.push_back(text(say::note_of_option, std::string(name), std::move(note)));
    return std::move(result.value);
  }

  // The text of the input or its default, as typed would give it, without
  // a fault when there is neither: empty then.
  std::string_view peek(std::string_view name) const {
    // The view points into the inputs or into the option's default, so nothing is copied and it
    // holds only as long as they do.
    std::string_view value;
    if (auto it = given_.find(name); it != given_.end()) {
      value = name.starts_with("titel") ? std::string_view(it->second) : input::trimmed(it->second);
    }
    // A field of spaces is empty after trimming and so takes the default too. A title is not
    // trimmed, so one made of spaces stays as typed.
    return value.empty() ? info(name).default_value : value;
  }

  // Whether the person gave the input: a value other than spaces, whatever
  // its default.
  bool given(std::string_view name) const {
    // Looks past the default on purpose of its question: a typed 0 for sparrate counts as given,
    // the same 0 from the default does not. sparplan_report needs this difference to refuse a
    // figure that is also solved for.
    const auto it = given_.find(name);
    return it != given_.end() && !input::trimmed(it->second).empty();
  }

  // The option is the name under which the fault is shown. For a fault of several inputs together
  // the caller picks the one that the person would most likely change.
  void fail(std::string_view option, text message) {
    errors.push_back({std::string(option), std::move(message)});
  }

  // A computed figure that its report field must hold; a fault naming the
  // figure and the field's largest value otherwise.
  bool fits(std::string_view option, const language::phrase& figure, const mpz_class& value,
            int width, int decimals = 0) {
    // The width counts digits with the decimals among them: 9 digits with 2 decimals hold up to
    // 9.999.999,99. The limit itself still fits. The message names the figure, what it came to,
    // the limit and the currency, which may be unknown at this point.
    if (value <= largest(width)) return true;
    const text in = input::unit_named(unit);
    fail(option, text(say::figure_too_large, text(figure), german(value, decimals),
                      german(largest(width), decimals), in));
    return false;
  }

  // Counts faults of any kind, also those of the titles or the output. Values may be taken out of
  // their optionals once this is true and the input was read with a default or as required.
  bool ok() const { return errors.empty(); }

  // In the order found, which follows the form because each report reads its inputs in that order.
  // The list is moved out at the end, after which the reader must not be used again.
  std::vector<input_error> errors;
  // The currency of the report, once read: the unit of the messages;
  // nothing while it is not known (the date it goes by is faulty).
  std::optional<currency> unit;
  // What the parsers had to say about how they read the inputs.
  std::vector<text> notes;

 private:
  // An unknown name would get the entry of titel1, which is neither required nor has a default, so
  // a misspelt name in the code would read as an empty input without any fault. Names passed in
  // must match the report's table.
  const option_info& info(std::string_view name) const {
    for (const option_info& o : options_of(report_)) {
      if (o.name == name) return o;
    }
    return kTitel1;  // every name asked for is in the table
  }

  report_kind report_;
  const inputs& given_;
};

// The first day of the plan: TT.MM.JJJJ or JJJJ-MM-TT, or MM/JJJJ (also
// MM.JJJJ) for the first of that month.
input::parsed<figures::date> plan_start(std::string_view typed) {
  using result = input::parsed<figures::date>;
  // A slash, or exactly one dot and no hyphen, means a month: 01/2026 and 01.2026 do. 01.01.2026
  // has two dots and 2026-01-01 has hyphens, so both go to the date parser, as does anything
  // unreadable, whose fault then speaks of a date.
  const bool month_only = typed.find('/') != std::string_view::npos ||
                          (std::count(typed.begin(), typed.end(), '.') == 1 &&
                           typed.find('-') == std::string_view::npos);
  if (!month_only) return input::date(typed);
  const input::parsed<input::month_and_year> month = input::month_year(typed);
  // The fault is carried over by hand because the two results have different types.
  if (!month) return result::fail(month.error);
  return result::ok(std::chrono::year{month.value->year} /
                    std::chrono::month{static_cast<unsigned>(month.value->month)} / 1);
}

// The first day of the report's plan or span as typed (the first of its
// month or year where it gives no day), which its currency goes by when
// none is given; nothing while that input is missing or faulty, which its
// own fault tells.
std::optional<std::chrono::year_month_day> first_day(report_kind report, const reader& r) {
  using namespace std::chrono;
  // Parses the same text that the report's own function will parse again later. Going through peek
  // and dropping the error here keeps a bad date from being reported twice. Each case must read
  // the input that the currency's help names for that report.
  switch (report) {
    case report_kind::ratenplan:
    case report_kind::einmalplan: {
      const input::parsed<input::month_and_year> start = input::month_year(r.peek("start"));
      if (!start) return std::nullopt;
      return year(start.value->year) / month(static_cast<unsigned>(start.value->month)) / 1;
    }
    case report_kind::zielkapital:
    case report_kind::zielrente: {
      const input::parsed<int> first = input::year(r.peek("sparjahr"));
      if (!first) return std::nullopt;
      return year(*first.value) / January / 1;
    }
    case report_kind::festgeld: {
      const input::parsed<year_month_day> from = input::date(r.peek("von"));
      if (!from) return std::nullopt;
      return *from.value;
    }
    case report_kind::sparplan: {
      const input::parsed<year_month_day> start = plan_start(r.peek("beginn"));
      if (!start) return std::nullopt;
      return *start.value;
    }
  }
  return std::nullopt;
}

// The titles, the currency and the mode: the parts every report shares.
struct common {
  // Empty only after a fault. finished takes the texts out of them once the reader is without
  // errors.
  std::optional<std::string> titel1, titel2;
  // Read with the titles, before the amounts, so that their parsers and
  // messages can take it; a fault in it is told where the form shows it.
  // Nothing while it is not known: waehrung or the date it goes by is
  // faulty, and the amounts may then name either currency, so that the one
  // fault is told once.
  std::optional<currency> unit;
  // Held back until read_output, since the currency stands near the end of the form while it has
  // to be known before the first amount is read.
  std::optional<text> unit_fault;
  // Filled by read_output, so empty until then; the same goes for rechenweg.
  std::optional<report_mode> mode;
  std::optional<bool> rechenweg;
};
// Must run before any amount is read: the amount parsers look at the unit kept here, and
// reader::fits names the copy set in the reader. Reading the currency later would leave both
// without one.
common read_titles(reader& r, report_kind report) {
  common c;
  c.titel1 = r.parse<std::string>("titel1", input::title);
  c.titel2 = r.parse<std::string>("titel2", input::title);
  const std::string_view typed = r.typed("waehrung").value_or("");
  if (typed.empty()) {
    // Without a typed currency and with a faulty date the unit stays empty and nothing is recorded
    // here; the fault of the date comes when the report reads it.
    if (const auto first = first_day(report, r)) c.unit = currency_on(*first);
  } else if (const std::optional<currency> unit = currency_named(typed)) {
    c.unit = *unit;
  } else {
    c.unit_fault = input::not_a_choice(typed, kCurrencyNames, say::currency_not,
                                       say::currency_choices);
  }
  // The reader gets the unit for its messages even when it is unknown; input::unit_named is given
  // the empty optional then.
  r.unit = c.unit;
  return c;
}
// Accepts ja, j, nein and n in either case. An empty text does not arrive here through the reader,
// since the option defaults to nein.
input::parsed<bool> yes_or_no(std::string_view typed) {
  using result = input::parsed<bool>;
  std::string lower(typed);
  // Changes only A to Z and does not depend on the locale; other bytes, such as those of an
  // umlaut, pass through and make the text fail below.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; });
  if (lower == "ja" || lower == "j") return result::ok(true);
  if (lower == "nein" || lower == "n") return result::ok(false);
  return result::fail(text(say::yes_no_not, input::quoted(typed)));
}

// The currency, the output and the Rechenweg come last on every form.
void read_output(reader& r, common& c) {
  // Records the fault that read_titles found, so that it comes after those of the amounts and
  // dates, where the field stands on the form.
  if (c.unit_fault) r.fail("waehrung", *c.unit_fault);
  c.mode = r.parse<report_mode>("ausgabe", input::output);
  c.rechenweg = r.parse<bool>("rechenweg", yes_or_no);
}

// Fills the title with spaces to the fixed width of its field. The title must not be longer than
// kTitleWidth: the subtraction is unsigned and would wrap round to a huge count. size counts
// bytes, so the width is one in bytes.
std::string padded(const std::string& title) {
  return title + std::string(static_cast<std::size_t>(kTitleWidth) - title.size(), ' ');
}

// The common end of each report's function: either all the faults or a report with its parameters.
// The list is the first title, an empty entry, the second title, the report's own values in the
// order given, and the mode as one character. The readers of the list go by position, so the order
// of the values is fixed.
preparation finished(reader& r, report_kind report, const common& c,
                     std::vector<std::string> values, std::vector<text> notes = {}) {
  // Passing this check is what allows the optionals below to be opened: without a fault both
  // titles, the mode and the Rechenweg were read.
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  prepared_report p;
  p.report = report;
  // Known here: the date it goes by has no fault.
  p.unit = c.unit.value_or(currency::dm);
  p.parameters = {padded(*c.titel1), "", padded(*c.titel2)};
  for (std::string& v : values) p.parameters.push_back(std::move(v));
  // The mode's number is itself the character that goes into the list, here and in the code letter
  // of festgeld.
  p.parameters.push_back(std::string(1, static_cast<char>(*c.mode)));
  // Notes on how inputs were read come first, then those on the result that the report's function
  // passed in.
  p.notes = std::move(r.notes);
  for (text& note : notes) p.notes.push_back(std::move(note));
  p.rechenweg = *c.rechenweg;
  return {std::move(p), {}};
}

// A note on the capitals that outgrew their column, by the first row of
// each rate; nothing when every capital fits. The report is the one kept
// in prepared.built.
std::optional<text> overflow_note(report_kind report, const prepared_report& prepared,
                                  const std::array<int, 3>& rates) {
  // The report as built for the file; without a '*' anywhere it shows no
  // mark, and its rows need no reading.
  const bool built = prepared.built && prepared.built->outcome.what == report_outcome::kind::completed;
  // A report that was not completed gives an empty text here and so no note. The search for a '*'
  // saves reading the table in the usual case; a title with a '*' only costs that reading, since
  // the rows decide.
  const std::string_view bytes = built ? std::string_view(prepared.built->bytes) : std::string_view();
  if (bytes.find('*') == std::string_view::npos) return std::nullopt;
  const std::vector<tables::row> rows = tables::rows_of(bytes);
  struct first_mark {
    std::size_t row;
    int rate;
  };
  std::vector<first_mark> marks;
  // One pass per rate column. Only the first row without a capital is kept, as the note tells from
  // when on a column no longer holds its figures.
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (!rows[k].capital[c]) {
        marks.push_back({k, rates[c]});
        break;
      }
    }
  }
  if (marks.empty()) return std::nullopt;
  // By row, so the note begins with the rate that outgrows its column first, mostly not the first
  // one typed. With rates 5,5 6,5 7,5 and marks in rows 60, 50 and 45 it names 7,50, 6,50 and then
  // 5,50. Rates that start in the same row keep the order typed, which is why the sort is stable.
  std::stable_sort(marks.begin(), marks.end(),
                   [](const first_mark& a, const first_mark& b) { return a.row < b.row; });
  // The column of ratenplan is one digit narrower than that of einmalplan, so the limit and the
  // row of stars quoted in the note differ.
  const bool monthly = report == report_kind::ratenplan;
  std::vector<text> parts = {text(say::overflow_first, german(mpz_class(marks[0].rate), 2),
                                  rows[marks[0].row].month_year,
                                  monthly ? "99.999.999,99" : "999.999.999,99",
                                  std::string(unit_of(prepared.unit)),
                                  monthly ? "**.***.***,**" : "***.***.***,**")};
  // The first mark gave the whole sentence with limit and currency; the others add only their rate
  // and month, and the full stop comes last as a part of its own.
  for (std::size_t k = 1; k < marks.size(); ++k) {
    parts.push_back(text(say::overflow_more, german(mpz_class(marks[k].rate), 2),
                         rows[marks[k].row].month_year));
  }
  parts.push_back(text("."));
  return text::joined(std::move(parts), "");
}

// The years of a table report, 1 to 99: over 0 years its table would have
// no row and its report nothing to tell.
input::parsed<int> table_years(std::string_view typed) {
  // Allowing 0 in the first try separates a typed 0, which gets its own message, from a text that
  // is no duration at all. The latter is parsed again with 1 as the least, only for a fault that
  // names the right range.
  input::parsed<int> n = input::years(typed, 0);
  if (n && *n.value == 0) return input::parsed<int>::fail(text(say::table_no_years, input::quoted(typed)));
  return n ? n : input::years(typed, 1);  // whose fault names 1 to 99
}

// ratenplan and einmalplan: the values as given.
preparation table_report(report_kind report, const inputs& given, preparing what) {
  // Reads all inputs first, then checks what depends on two of them, and builds the table only
  // when nothing is wrong. The order of the reads is the order of the faults.
  reader r(report, given);
  common c = read_titles(r, report);
  const int payment_digits = report == report_kind::ratenplan ? 4 : 7;
  const auto payment = r.parse<std::int64_t>("einzahlung", [&](std::string_view t) {
    // Captures the unit by reference from the common part filled just above. Amounts come back in
    // cents even where only whole DM or EUR are allowed, hence the divisions by 100 further down.
    return input::amount(t, payment_digits, true, c.unit);
  });
  const auto start = r.parse<input::month_and_year>("start", input::month_year);
  const auto years = r.parse<int>("laufzeit", table_years);
  const auto agio = r.parse<int>("agio", [](std::string_view t) { return input::rate(t); });
  const auto rates = r.parse<std::array<int, 3>>("zins", input::three_rates);
  read_output(r, c);
  // The table runs on to the year of the start plus the duration, and a year has four digits:
  // 01/9990 over 10 years would reach 10000 and is refused.
  if (start && years && start->year + *years > 9999) {
    r.fail("start", text(say::last_row_year, std::to_string(start->year + *years)));
  }
  if (report == report_kind::ratenplan && payment && years) {
    // Each value may be in range and the sum still too large: 9.999 a month over 99 years are
    // 9.999 * 12 * 99 = 11.878.812, above the 9.999.999,99 that nine digits with two decimals
    // hold. The product starts from an mpz_class, so it cannot overflow, and the last factor 100
    // turns it into cents.
    r.fits("einzahlung", say::figure_total_of_payments, mpz_class(*payment / 100) * 12 * *years * 100,
           9, 2);
  }
  // From here on the optionals are opened without further tests, so this return has to stay ahead
  // of them.
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  preparation p = finished(r, report, c,
                           tables::table_values(report, *payment / 100, start->month,
                                                start->year, *years, *agio, *rates));
  // A caller that wants only the faults is spared building the table; it gets the parameters but
  // no note about an outgrown column.
  if (what == preparing::faults_only) return p;
  // The table is built here for its note; the report keeps the bytes, so
  // that writing it to the report file does not build it again.
  p.report->built = build_to_keep(with_mode(*p.report, report_mode::report_file));
  // The note reads the bytes stored in built, so it has to come after they are set.
  if (const auto note = overflow_note(report, *p.report, *rates)) p.report->notes.push_back(*note);
  return p;
}

// The drawdown: years, or nothing for a pension without drawdown.
input::parsed<std::optional<int>> drawdown(std::string_view text) {
  using result = input::parsed<std::optional<int>>;
  // Two levels of nothing: a failed result is a fault, a successful one without a number is a
  // pension without drawdown. They must not be mixed up, since only the first stops the report.
  if (text.empty() || text == "N" || text == "n") return result::ok(std::nullopt);
  input::parsed<int> years = input::years(text, 1);
  // The fault of the number parser is wrapped in one that also names the way to ask for no
  // drawdown.
  if (!years) return result::fail(language::text(say::drawdown_or_none, years.error));
  return result::ok(*years.value);
}

// zielkapital and zielrente.
preparation savings_goal(report_kind report, const inputs& given) {
  // Serves both directions: from the capital to the pension, or from the pension to the capital.
  // Then come the monthly rate and the deposit that reach that capital. The figures are whole DM
  // or EUR and have to fit fields of fixed width.
  reader r(report, given);
  common c = read_titles(r, report);
  const bool for_pension = report == report_kind::zielrente;
  // Field widths: pension, final capital, savings rate, deposit.
  const int pension_digits = for_pension ? 6 : 7;
  // A computed figure can be larger than what may be typed, so the widths differ by direction:
  // zielkapital takes a capital of 8 digits, while zielrente takes a pension of 6 and leaves 9 for
  // the capital it works out.
  const int capital_digits = for_pension ? 9 : 8;
  const int rate_digits = for_pension ? 8 : 7;
  const int deposit_digits = for_pension ? 9 : 8;
  const std::string_view goal_option = for_pension ? "rente" : "endkapital";
  const auto goal = r.parse<std::int64_t>(goal_option, [&](std::string_view t) {
    return input::amount(t, for_pension ? pension_digits : capital_digits, true, c.unit);
  });
  const auto years =
      r.parse<int>("laufzeit", [](std::string_view t) { return input::years(t, 0); });
  const auto rate = r.parse<int>("rendite", [](std::string_view t) { return input::rate(t); });
  const auto first_year = r.parse<int>("sparjahr", input::year);
  // The outer optional tells whether the input was sound, the inner one whether there is a
  // drawdown at all.
  std::optional<std::optional<int>> drawdown_years;
  if (r.typed("kapitalverzehr")) {
    drawdown_years = r.parse<std::optional<int>>("kapitalverzehr", drawdown);
  } else {
    // A sound answer of no drawdown. Assigning std::nullopt instead would empty the outer
    // optional, and the function would return below as after a fault, but with no fault recorded.
    drawdown_years = std::optional<int>{};
  }
  read_output(r, c);
  // The year the saving ends is printed in a field of four digits. The message speaks of the
  // capital or of the pension, whichever begins in that year.
  if (first_year && years && *first_year + *years > 9999) {
    r.fail("sparjahr", text(for_pension ? say::capital_year : say::pension_year,
                            std::to_string(*first_year + *years)));
  }
  // Only what the calculation needs is tested. A fault in a title, the output or the first year
  // does not stop it, so a figure that is too large is told in the same run; the check of ok
  // further down still keeps the report from being made.
  if (!goal || !years || !rate || !drawdown_years) return {std::nullopt, std::move(r.errors)};

  std::vector<text> notes;
  const text in = input::unit_named(c.unit);
  // The tables need some first year to count from. With a faulty or too late one they start in
  // 2000, which is enough to find the remaining faults, and no report comes out of it because the
  // fault is already recorded.
  const figures::table_oracle tables = tables::module_tables(
      first_year && *first_year + *years <= 9999 ? *first_year : 2000);
  // Both calls take the goal in whole DM or EUR, so the cents are divided off. The parser accepted
  // whole amounts only and nothing is lost.
  const figures::savings_goal figures =
      for_pension ? figures::savings_goal_for_pension(mpz_class(static_cast<long>(*goal / 100)),
                                                      *years, *rate, *drawdown_years, tables)
                  : figures::savings_goal_for_capital(mpz_class(static_cast<long>(*goal / 100)),
                                                      *years, *rate, *drawdown_years, tables);
  const mpz_class& capital = figures.pension.capital;
  const mpz_class& pension = figures.pension.pension;
  if (for_pension) {
    // Without drawdown a pension lives on the interest, so where no capital is enough for it there
    // are no figures to print, and the rest of the function would have nothing to work on.
    if (!figures.pension.capital_suffices) {
      r.fail("rendite", text(say::no_return_without_drawdown));
      return {std::nullopt, std::move(r.errors)};
    }
    // The rate and the deposit of a capital that does not fit say nothing more.
    if (!r.fits("rente", say::figure_capital_needed, capital, capital_digits)) {
      return {std::nullopt, std::move(r.errors)};
    }
  } else {
    // Does not return at once, unlike the branch above: the savings rate and the deposit depend on
    // the typed capital and not on the pension, so their own faults are still worth telling.
    r.fits("endkapital", say::figure_monthly_pension, pension, pension_digits);
    if (*rate == 0 && !*drawdown_years) notes.push_back(text(say::note_no_return, in));
  }
  const mpz_class& savings_rate = figures.savings_rate.printed;
  const mpz_class& deposit = figures.deposit.printed;
  // Told under the goal, the input that makes both figures too large; there is no field for the
  // rate or the deposit to show a fault at.
  r.fits(goal_option, say::figure_savings_rate, savings_rate, rate_digits);
  r.fits(goal_option, say::figure_deposit, deposit, deposit_digits);
  if (*years == 0) notes.push_back(text(say::note_no_saving, in));
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  // The order and the widths are the layout of the report's parameters. The return is in
  // hundredths of a percent, so 6,5 % is 0650. J or N tells whether the drawdown counts, and
  // without one its years are 00. The last year is the first plus the duration, four digits at
  // most by the check above.
  return finished(r, report, c,
                  {digits(pension, pension_digits), digits(*years, 2), digits(*rate, 4),
                   *drawdown_years ? "J" : "N", digits(capital, capital_digits),
                   digits(savings_rate, rate_digits), digits(deposit, deposit_digits),
                   digits(drawdown_years->value_or(0), 2), digits(*first_year, 4),
                   digits(*first_year + *years, 4)},
                  std::move(notes));
}

// Reads the inputs, then counts the interest days, then the credits, each step only when the one
// before gave something to work with. The faults found up to then are returned together.
preparation festgeld(const inputs& given) {
  reader r(report_kind::festgeld, given);
  common c = read_titles(r, report_kind::festgeld);
  const auto capital = r.parse<std::int64_t>(
      "kapital", [&](std::string_view t) { return input::amount(t, 10, false, c.unit); });
  const auto rate = r.parse<int>("zinssatz", [](std::string_view t) { return input::rate(t); });
  const auto from = r.parse<figures::date>("von", input::date);
  const auto to = r.parse<figures::date>("bis", input::date);
  const auto code = r.parse<figures::compounding>("verzinsung", input::compounding);
  const auto method = r.parse<figures::day_count>("zinsmethode", input::day_count);
  read_output(r, c);
  // Without a second title line of its own, the report names its terms,
  // so that two printouts of one offer say how they were counted.
  if (input::trimmed(r.peek("titel2")).empty() && method && code) {
    // The composed line goes through input::title just like a typed one, so it meets the same
    // rules. If it did not pass, the second title would stay as it was read.
    if (auto terms = input::title(figures::terms_of(*method, *code))) c.titel2 = std::move(terms.value);
  }
  // Equal dates are allowed and give no interest days. The check works on days since the epoch,
  // which makes a calendar date comparable in one step.
  if (from && to && std::chrono::sys_days(*to) < std::chrono::sys_days(*from)) {
    r.fail("bis", text(say::end_before_start, input::quoted(figures::date_text(*to)),
                       figures::date_text(*from)));
    return {std::nullopt, std::move(r.errors)};
  }
  // Tests the values that the calculation opens. A missing one has left its fault in the reader,
  // which is returned here.
  if (!capital || !rate || !from || !to || !code || !method) {
    return {std::nullopt, std::move(r.errors)};
  }
  const long days = figures::interest_days(*from, *to, *method);
  // The field for the interest days has five digits. The check stands before the schedule, so a
  // span that cannot be printed is not worked out credit by credit either.
  if (days > 99999) {
    r.fail("bis", text(say::too_many_days, german(mpz_class(days), 0)));
    return {std::nullopt, std::move(r.errors)};
  }
  const figures::credit_schedule schedule = figures::festgeld_schedule(
      mpz_class(static_cast<long>(*capital)), *rate, *from, *to, *method, *code);
  const figures::period& period = schedule.length;
  const mpz_class& payout = schedule.payout;
  // 18 digits with the cents, so up to 9.999.999.999.999.999,99. The interest has a field of the
  // same width and needs no check of its own, since the payout contains it.
  if (payout > largest(18)) {
    r.fail("kapital", text(say::payout_too_large, german(largest(18), 2), input::unit_named(c.unit)));
  }
  if (!r.ok()) return {std::nullopt, std::move(r.errors)};
  // The parts of a chrono date turn into int or unsigned; this brings both to the long that digits
  // takes, without a choice between its two forms.
  const auto part = [](auto v) { return static_cast<long>(v); };
  // The list holds capital, start and end as year, month and day, interest, payout, the letter of
  // the compounding, rate, interest days and the length as days, months and years. The capital's
  // 12 digits are ten before the comma and the two of the cents.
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
  // The day count is not among the parameters, so it travels beside them; the report exists only
  // when finished found no fault.
  if (p.report) p.report->day_count = *method;
  return p;
}

// ---------------------------------------------------------------------------
// sparplan

// The text with ä, ö and ü as ae, oe and ue, as the choices' names spell them.
std::string without_umlauts(std::string_view typed) {
  // The bytes are the two-byte UTF-8 forms of the six letters.
  constexpr std::pair<std::string_view, std::string_view> kSpelled[] = {
      {"\xC3\xA4", "ae"}, {"\xC3\xB6", "oe"}, {"\xC3\xBC", "ue"},
      {"\xC3\x84", "Ae"}, {"\xC3\x96", "Oe"}, {"\xC3\x9C", "Ue"}};
  std::string out;
  // At each place one of the six spellings is replaced or one byte is copied. All six begin with a
  // lead byte of UTF-8, so a match cannot start in the middle of another character, and other
  // characters come through unchanged. vierteljährlich becomes vierteljaehrlich.
  while (!typed.empty()) {
    bool spelled = false;
    for (const auto& [umlaut, letters] : kSpelled) {
      if (typed.starts_with(umlaut)) {
        out += letters;
        typed.remove_prefix(umlaut.size());
        spelled = true;
        break;
      }
    }
    if (!spelled) {
      out += typed.front();
      typed.remove_prefix(1);
    }
  }
  return out;
}

// One of sparplan's choices, by its names in either case.
template <class T, std::size_t N>
input::parsed<T> named(std::string_view typed, const std::string_view (&names)[N], const T (&values)[N],
                       const language::phrase& short_fault, const language::phrase& listed_fault) {
  using result = input::parsed<T>;
  // The index of the name is the index of the value; the template asks for tables of equal length,
  // but their order is for the tables to keep. The fault below quotes the text as typed, with its
  // umlauts.
  if (const auto k = input::choice(without_umlauts(typed), names, true)) return result::ok(values[*k]);
  return result::fail(input::not_a_choice(typed, names, short_fault, listed_fault));
}

using savings_plan::crediting;
using savings_plan::rhythm;
using savings_plan::timing;
using savings_plan::unknown;

// Value for value in the order of kRhythmNames. rhythm_name also searches this list the other way
// round, so each rhythm must appear in it.
constexpr rhythm kRhythmsOf[] = {rhythm::monthly, rhythm::quarterly, rhythm::half_yearly, rhythm::yearly};
constexpr timing kTimingsOf[] = {timing::in_advance, timing::in_arrears};
// In the order of kCreditNames.
constexpr crediting kCreditingsOf[] = {crediting::year_end, crediting::anniversary, crediting::half_yearly,
                                       crediting::quarterly, crediting::monthly};
// In the order of kUnknownNames; sparplan_report uses the pair to learn what is solved for before
// it reads anything else.
constexpr unknown kUnknownsOf[] = {unknown::rate, unknown::start_capital, unknown::duration,
                                   unknown::interest};

std::string_view rhythm_name(rhythm r) {
  // The way back from a value to its typed name. A rhythm missing from the list would give an
  // index one past the last name.
  const auto at = std::find(std::begin(kRhythmsOf), std::end(kRhythmsOf), r);
  return kRhythmNames[static_cast<std::size_t>(at - std::begin(kRhythmsOf))];
}

// What each unknown is called in the messages.
struct unknown_words {
  // Three wordings for three places in the messages: least names the solved figure when its plan
  // outgrows the columns, none and most go into the message of a goal that cannot be reached. They
  // are references to constants, so the struct can be returned by value.
  const language::phrase& least;
  const language::phrase& none;
  const language::phrase& most;
  std::string_view option;  // where the figure is given when it is not solved for
};
// Ties each unknown to its words. The return after the switch serves only a value outside the
// enumeration.
unknown_words words_of(unknown which) {
  switch (which) {
    case unknown::rate: return {say::least_rate, say::none_rate, say::most_rate, "sparrate"};
    case unknown::start_capital:
      return {say::least_start_capital, say::none_start_capital, say::most_start_capital, "anfangskapital"};
    case unknown::duration: return {say::least_duration, say::none_duration, say::most_duration, "jahre"};
    case unknown::interest: return {say::least_interest, say::none_interest, say::most_interest, "zins"};
  }
  return {say::least_rate, say::none_rate, say::most_rate, "sparrate"};
}

std::string cents_text(std::int64_t cents) { return input::german(cents, 2); }

// A value of an unknown as a person reads it: an amount, a rate, or a
// duration of years and months.
std::string unknown_value_text(unknown which, std::int64_t value, const savings_plan::terms& plan,
                               std::string_view unit) {
  // The whole number means something else for each unknown: cents for the two amounts, thousandths
  // of a percent for the interest, and periods for the duration.
  switch (which) {
    case unknown::rate:
    case unknown::start_capital: return cents_text(value) + " " + std::string(unit);
    case unknown::interest: return input::german(value, 3) + " %";
    case unknown::duration: {
      // The value of a rhythm is its length in months. 27 quarterly periods are 27 * 3 = 81
      // months, told as 6 Jahre 9 Monate.
      const long months = value * static_cast<int>(plan.every);
      return std::to_string(months / 12) + " Jahre " + std::to_string(months % 12) + " Monate";
    }
  }
  return {};
}

// The plan's enumerations and those of the sparplan module are separate types. Switches like this
// one match them by name, so neither side depends on the order or the numbers of the other.
sparplan::rhythmus rhythmus_of(rhythm r) {
  switch (r) {
    case rhythm::monthly: return sparplan::rhythmus::monatlich;
    case rhythm::quarterly: return sparplan::rhythmus::vierteljaehrlich;
    case rhythm::half_yearly: return sparplan::rhythmus::halbjaehrlich;
    case rhythm::yearly: return sparplan::rhythmus::jaehrlich;
  }
  return sparplan::rhythmus::monatlich;
}
sparplan::gutschrift gutschrift_of(crediting c) {
  switch (c) {
    case crediting::year_end: return sparplan::gutschrift::jahresende;
    case crediting::anniversary: return sparplan::gutschrift::jahrestag;
    case crediting::half_yearly: return sparplan::gutschrift::halbjaehrlich;
    case crediting::quarterly: return sparplan::gutschrift::vierteljaehrlich;
    case crediting::monthly: return sparplan::gutschrift::monatlich;
  }
  return sparplan::gutschrift::jahresende;
}
// Five day counts to five; a value outside them falls back to the German method, the default of
// the option as well.
sparplan::zinsmethode zinsmethode_of(figures::day_count m) {
  switch (m) {
    case figures::day_count::german_30_360: return sparplan::zinsmethode::deutsch;
    case figures::day_count::european_30_360: return sparplan::zinsmethode::europaeisch;
    case figures::day_count::act_360: return sparplan::zinsmethode::act_360;
    case figures::day_count::act_365: return sparplan::zinsmethode::act_365;
    case figures::day_count::act_act: return sparplan::zinsmethode::act_act;
  }
  return sparplan::zinsmethode::deutsch;
}
// Here the empty optional is a case of its own: nothing solved for, all figures given.
sparplan::gesucht gesucht_of(std::optional<unknown> which) {
  if (!which) return sparplan::gesucht::nichts;
  switch (*which) {
    case unknown::rate: return sparplan::gesucht::sparrate;
    case unknown::start_capital: return sparplan::gesucht::anfangskapital;
    case unknown::duration: return sparplan::gesucht::laufzeit;
    case unknown::interest: return sparplan::gesucht::zins;
  }
  return sparplan::gesucht::nichts;
}

// The date a row or an end is printed with.
figures::date printed_end(const savings_plan::terms& plan) {
  // The plan ends at the start of the day after its last one: twelve months from 01.01.2026 end at
  // 01.01.2027, printed as 31.12.2026. With the credit on the anniversary the date itself is
  // printed, so the last row matches the rows of the earlier anniversaries.
  const figures::date end = figures::months_after(plan.start, plan.months);
  if (plan.credited == crediting::anniversary) return end;
  return figures::date{std::chrono::sys_days(end) - std::chrono::days(1)};
}

// The module's value from the terms and the table.
sparplan::plan value_of(const common& c, const savings_plan::terms& t, const savings_plan::table& table,
                        std::optional<unknown> solved, std::int64_t goal) {
  // Only copies and translates: nothing is calculated here but the yearly return. The titles are
  // opened without a test, so it must be called only after finished has produced a report.
  sparplan::plan v;
  v.titel1 = *c.titel1;
  v.titel2 = *c.titel2;
  v.anfangskapital = t.start_capital;
  v.sparrate = t.rate;
  v.takt = rhythmus_of(t.every);
  v.zeitpunkt = t.paid == timing::in_advance ? sparplan::zahlung::vorschuessig : sparplan::zahlung::nachschuessig;
  switch (t.rise.how) {
    case savings_plan::dynamics::kind::none: v.dynamik_art = sparplan::plan::dynamik::keine; break;
    case savings_plan::dynamics::kind::percent: v.dynamik_art = sparplan::plan::dynamik::prozent; break;
    case savings_plan::dynamics::kind::amount: v.dynamik_art = sparplan::plan::dynamik::betrag; break;
  }
  // Read together with the kind set above: hundredths of a percent for a percentage, cents for an
  // amount.
  v.dynamik_wert = t.rise.by;
  v.zins = t.interest;
  v.zinsgutschrift = gutschrift_of(t.credited);
  v.methode = zinsmethode_of(t.method);
  v.beginn = t.start;
  // The plan keeps its length in months alone; 30 months are shown as 2 years and 6 months.
  v.jahre = t.months / 12;
  v.monate = t.months % 12;
  v.inflation = t.inflation;
  v.berechnet = gesucht_of(solved);
  v.zielkapital = goal;
  for (const savings_plan::row& r : table.rows) {
    v.zeilen.push_back({r.dated, r.payments, r.interest, r.taxes, r.capital, r.purchasing_power});
  }
  v.summe_einzahlungen = table.total_payments;
  v.summe_zinsen = table.total_interest;
  v.summe_steuern = table.total_taxes;
  v.endkapital = table.end_capital;
  // May be nothing, as when no payment comes before the end. The caller then adds a note instead
  // of a figure.
  v.rendite = savings_plan::annual_rate(table);
  return v;
}

// Runs in stages: read each input, check those that depend on each other, solve for the unknown if
// there is one, count the table, and put the value together. A stage begins only when the ones
// before it left a plan that can be counted.
preparation sparplan_report(const inputs& given, preparing what) {
  reader r(report_kind::sparplan, given);
  // The currency: the one given, else that of the start (while the start
  // does not parse, an amount may name either; its fault is the start's).
  common c = read_titles(r, report_kind::sparplan);
  // Eight digits before the comma and up to two after it, for all amounts of this report; the unit
  // is the one read_titles has just settled.
  const auto money = [&](std::string_view t) { return input::amount(t, 8, false, c.unit); };
  const auto amount_of = [&](std::string_view name) { return r.parse<std::int64_t>(name, money); };

  // The unknown decides what is read; its own faults come in its place.
  std::optional<unknown> solved;
  // A first look without recording a fault, because the answer decides how the inputs before
  // gesucht are read. A word that is not understood counts as no unknown here; its fault is
  // recorded further down, where the field has its place.
  if (const auto k = input::choice(without_umlauts(r.peek("gesucht")), kUnknownNames, true)) {
    solved = kUnknownsOf[*k];
  }
  // A figure that is solved for must not be given as well.
  const auto solved_for = [&](unknown which, std::string_view name) {
    // Comparing the empty optional with a value makes them unequal, so without an unknown this is
    // false for each input and all are read as usual.
    if (solved != which) return false;
    if (r.given(name)) {
      // Takes the name by the number of the enumeration, which is why the order of kUnknownNames
      // must follow it. The return is still true after the fault, so the value is not read on top
      // of it.
      r.fail(name, text(say::unknown_also_given, std::string(kUnknownNames[static_cast<int>(which)])));
    }
    return true;
  };

  savings_plan::terms plan;
  // Goes false when a value the plan needs is missing or faulty. It is kept apart from the
  // reader's errors because a bad title or output should not hide the faults that several plan
  // inputs make together.
  bool sound = true;
  // Puts a parsed value into the plan or marks the plan as unsound. The fault itself was recorded
  // by the reader, and the field keeps what it had.
  const auto take = [&](auto&& value, auto& into) {
    if (value) {
      into = *value;
    } else {
      sound = false;
    }
  };
  if (!solved_for(unknown::start_capital, "anfangskapital")) take(amount_of("anfangskapital"), plan.start_capital);
  if (!solved_for(unknown::rate, "sparrate")) take(amount_of("sparrate"), plan.rate);
  const auto rhythm_named = [](std::string_view t) {
    return named(t, kRhythmNames, kRhythmsOf, say::rhythm_not, say::rhythm_choices);
  };
  take(r.parse<rhythm>("rhythmus", rhythm_named), plan.every);
  const auto timing_named = [](std::string_view t) {
    return named(t, kTimingNames, kTimingsOf, say::timing_not, say::timing_choices);
  };
  take(r.parse<timing>("zahlung", timing_named), plan.paid);
  take(r.parse<figures::date>("beginn", plan_start), plan.start);

  // The duration: years, months or both.
  std::optional<int> years, months;
  const bool duration_solved = solved_for(unknown::duration, "jahre");
  // Called for its fault alone: with the duration solved for, months must not be given any more
  // than years, and both are told when both were typed.
  solved_for(unknown::duration, "monate");
  if (!duration_solved) {
    // The two inputs are optional one by one, so each is read only when given; an empty one must
    // not make the plan unsound.
    if (r.given("jahre")) {
      years = r.parse<int>("jahre", [](std::string_view t) { return input::years(t, 0); });
      sound = sound && years;
    }
    if (r.given("monate")) {
      months = r.parse<int>("monate", [](std::string_view t) {
        // 0 is allowed in each part, as in 20 years and 0 months. Whether the sum is above 0 is
        // checked once both are known.
        return input::months(t, 0, savings_plan::kMostMonths);
      });
      sound = sound && months;
    }
    // At least one of them is needed, a rule the option table cannot express; the fault goes to
    // the first field.
    if (!r.given("jahre") && !r.given("monate")) {
      r.fail("jahre", text(say::duration_missing));
      sound = false;
    }
  }

  // The Dynamik: a percentage or an amount, not both.
  const bool by_percent = r.given("dynamik-prozent");
  const bool by_amount = r.given("dynamik-betrag");
  if (by_percent) {
    const auto p = r.parse<int>("dynamik-prozent", [](std::string_view t) { return input::rate(t); });
    if (p) plan.rise = {savings_plan::dynamics::kind::percent, *p}; else sound = false;
  }
  if (by_amount) {
    // The second kind is refused without being read, so one mistake gives one fault.
    if (by_percent) {
      r.fail("dynamik-betrag", text(say::both_dynamics));
      sound = false;
    } else {
      const auto b = amount_of("dynamik-betrag");
      if (b) plan.rise = {savings_plan::dynamics::kind::amount, *b}; else sound = false;
    }
  }

  if (!solved_for(unknown::interest, "zins")) {
    // The table does not mark the interest as required, because it may be the unknown. The missing
    // value is therefore told here, with an example as the reader would give it.
    if (!r.given("zins")) {
      r.fail("zins", text(say::missing_value, std::string("3,5")));
      sound = false;
    } else {
      // Three decimals here against two in the other reports, so the plan holds thousandths of a
      // percent: 3 % is 3000.
      take(r.parse<int>("zins", [](std::string_view t) { return input::rate(t, 3); }), plan.interest);
    }
  }
  const auto crediting_named = [](std::string_view t) {
    return named(t, kCreditNames, kCreditingsOf, say::crediting_not, say::crediting_choices);
  };
  take(r.parse<crediting>("gutschrift", crediting_named), plan.credited);
  take(r.parse<figures::day_count>("zinsmethode", input::day_count), plan.method);
  // Stays unset when not given, which is different from an inflation of 0: the column for the
  // purchasing power depends on whether it was asked for.
  if (r.given("inflation")) {
    const auto j = r.parse<int>("inflation", [](std::string_view t) { return input::rate(t); });
    if (j) plan.inflation = *j; else sound = false;
  }

  // The goal and its unknown.
  std::int64_t goal = 0;
  const bool goal_given = r.given("endkapital");
  if (goal_given) take(amount_of("endkapital"), goal);
  if (r.given("gesucht")) {
    const auto unknown_named = [](std::string_view t) {
      return named(t, kUnknownNames, kUnknownsOf, say::unknown_not, say::unknown_choices);
    };
    // The goal and the unknown need each other. The fault of a missing goal is added only to a
    // word that was understood; for another one its own fault is enough.
    if (r.parse<unknown>("gesucht", unknown_named) && !goal_given) {
      r.fail("gesucht", text(say::unknown_without_goal, input::quoted(r.peek("gesucht"))));
    }
  } else if (goal_given) {
    r.fail("endkapital", text(say::goal_without_unknown));
  }
  read_output(r, c);

  // The figures that depend on several inputs, once those are sound.
  const int step = static_cast<int>(plan.every);
  if (sound && !duration_solved) {
    const int total = 12 * years.value_or(0) + months.value_or(0);
    // The fault goes to the months when they were given, as the finer of the two fields, and
    // quotes what stands in it; the total in the message tells the rest.
    const std::string_view under = months ? "monate" : "jahre";
    const std::string typed = input::quoted(r.peek(under));
    if (total == 0) {
      r.fail(under, text(say::duration_zero, typed));
    } else if (total > savings_plan::kMostMonths) {
      r.fail(under, text(say::duration_too_long, typed, input::german(total, 0)));
    } else if (total % step != 0) {
      // Offers a duration that would do, the next lower whole number of periods: 20 months with
      // quarterly payments suggest 20 / 3 * 3 = 18. Below one period, as with 2 months, it offers
      // one full period, 3, as 0 would be no plan.
      const int below = total / step * step;
      const std::string example = below > 0 ? std::to_string(below) : std::to_string(step);
      r.fail(under, text(say::duration_not_periods, typed, input::german(total, 0),
                         std::string(rhythm_name(plan.every)),
                         std::to_string(step), example));
    }
    // Also set after one of the faults above; that does no harm, since the return below comes
    // before the plan is counted.
    plan.months = total;
  }
  // Nothing saved: both amounts 0, unless one is solved for.
  const bool amount_solved = solved == unknown::rate || solved == unknown::start_capital;
  if (sound && !amount_solved && plan.start_capital == 0 && plan.rate == 0) {
    r.fail("sparrate", text(say::nothing_saved));
  }
  // Beyond this point the plan is complete and each input was read, so the checks that follow can
  // count real tables. They return at their first fault, because each builds on the one before.
  if (!r.ok() || !sound) return {std::nullopt, std::move(r.errors)};

  // The currency is known here: had it not been, its own fault or that of the start would have
  // ended the function above.
  const std::string unit_text(unit_of(c.unit.value_or(currency::dm)));
  savings_plan::solution solution;
  if (solved) {
    if (*solved == unknown::duration) plan.months = step;  // the search sets it
    solution = savings_plan::solve(plan, *solved, goal);
    const unknown_words w = words_of(*solved);
    // The top of the range that the search may use for this unknown. The message shows it beside
    // the capital it leads to, so the person sees how far the goal is out of reach.
    const std::int64_t largest = savings_plan::largest_value(*solved, plan);
    switch (solution.what) {
      case savings_plan::solution::outcome::unreached:
        r.fail("endkapital", text(say::goal_unreached, cents_text(goal), unit_text, text(w.none),
                                  unknown_value_text(*solved, largest, plan, unit_text), text(w.most),
                                  cents_text(solution.largest)));
        return {std::nullopt, std::move(r.errors)};
      case savings_plan::solution::outcome::outgrown: {
        // The solution says that the table outgrows its columns but not when. Counting the plan
        // once more with the value found gives the date; the printed end serves when the table
        // names none.
        const savings_plan::table t =
            savings_plan::compute(savings_plan::with_value(plan, *solved, solution.value), savings_plan::detail::end_only);
        r.fail("endkapital",
               text(say::solved_outgrows_column, text(w.least),
                    unknown_value_text(*solved, solution.value, plan, unit_text),
                    figures::date_text(t.outgrown ? t.outgrown->dated : printed_end(plan)),
                    cents_text(savings_plan::kLargestFigure), unit_text));
        return {std::nullopt, std::move(r.errors)};
      }
      case savings_plan::solution::outcome::found: break;
    }
    // From here on the solved figure stands in the plan like a typed one, and the checks and the
    // table below need no case for it.
    plan = savings_plan::with_value(plan, *solved, solution.value);
    // A goal that needs no saving at all (0) has no plan to show.
    if (plan.start_capital == 0 && plan.rate == 0) {
      r.fail("endkapital", text(say::goal_without_saving, input::quoted(r.peek("endkapital"))));
      return {std::nullopt, std::move(r.errors)};
    }
  }
  // Dates are printed with four digits for the year. Tested only now because a solved duration is
  // not known earlier.
  if (static_cast<int>(printed_end(plan).year()) > 9999) {
    // A solved duration has no field with a value in it, so the goal that caused it takes the
    // fault.
    r.fail(solved == unknown::duration ? "endkapital" : "beginn",
           text(say::plan_after_9999, figures::date_text(printed_end(plan))));
    return {std::nullopt, std::move(r.errors)};
  }
  // For faults alone the end is enough and the rows are not kept; an outgrown column is looked for
  // in both cases.
  const savings_plan::table table = savings_plan::compute(
      plan, what == preparing::faults_only ? savings_plan::detail::end_only : savings_plan::detail::rows);
  if (table.outgrown) {
    // Looks for the input that most likely drove the figures past the column. A Dynamik comes
    // first, since it raises each later payment. Without one, payments that exceed the limit even
    // without interest point to the rate. What is left is the interest.
    std::string_view under = "zins";
    if (plan.rise.how == savings_plan::dynamics::kind::percent) {
      under = "dynamik-prozent";
    } else if (plan.rise.how == savings_plan::dynamics::kind::amount) {
      under = "dynamik-betrag";
    } else if (plan.start_capital + static_cast<std::int64_t>(savings_plan::periods(plan)) * plan.rate >
               savings_plan::kLargestFigure) {
      under = "sparrate";
    }
    // Quotes the input blamed and the date of the first row that no longer fits, so the person can
    // also see by how much to shorten the plan.
    r.fail(under, text(say::outgrows_column, input::quoted(r.peek(under)), figures::date_text(table.outgrown->dated),
                       cents_text(savings_plan::kLargestFigure), unit_text));
    return {std::nullopt, std::move(r.errors)};
  }
  preparation p = finished(r, report_kind::sparplan, c, {});
  // The reader may still hold no error at this point, but the report is an optional and the lines
  // below write into it.
  if (!p.report) return p;
  // The value's list is the mode byte alone.
  p.report->parameters = {p.report->parameters.back()};
  // Shared, so that copies of the prepared report point to one plan with its table instead of each
  // carrying its own.
  auto prepared = std::make_shared<plan_report>();
  prepared->terms = plan;
  prepared->solved = solved;
  prepared->goal = goal;
  prepared->solution = solution;
  if (what == preparing::faults_only) {
    // Enough to tell the table's columns: which were asked for.
    prepared->value.inflation = plan.inflation;
    // The value is left otherwise empty in this case, without titles, rows or sums, so such a
    // report is good for checking and for its columns but not for printing.
    p.report->plan = std::move(prepared);
    return p;
  }
  // Needs the table with its rows, which is why the case without them has returned before.
  prepared->value = value_of(c, plan, table, solved, goal);
  // A return needs money that stands for some time before the end; without it the report is still
  // made, and the note says why the figure is missing.
  if (!prepared->value.rendite) p.report->notes.push_back(text(say::no_return_before_end));
  p.report->plan = std::move(prepared);
  return p;
}

}  // namespace

std::span<const report_kind> all_reports() { return kReports; }

// Goes by the option's name alone, since an option of the same name has the same choices in each
// report that has it. The spans point to constants and stay valid. An empty one means that there
// is no list with labels for this option.
std::span<const choice> choices_of(std::string_view option) {
  if (option == "verzinsung") return kCompoundingChoices;
  if (option == "zinsmethode") return kDayCountChoices;
  if (option == "waehrung") return kCurrencies;
  if (option == "rhythmus") return kRhythms;
  if (option == "zahlung") return kTimings;
  if (option == "gutschrift") return kCreditings;
  if (option == "gesucht") return kUnknowns;
  return {};
}

// Puts the help on the method together from the phrases above, so the savings rule is written once
// and appears under the three reports that share it. einmalplan has a rule of its own and leaves
// it out.
std::string method_of(report_kind report, language::spoken in) {
  const auto words = [in](const language::phrase& p) {
    return std::string(in == language::spoken::english ? p.english : p.german);
  };
  const std::string rule = words(kSavingsRule);
  switch (report) {
    case report_kind::ratenplan: return words(kHowTheTableCounts) + rule + words(kRatenplanExample);
    case report_kind::einmalplan: return words(kHowTheTableCounts) + words(kEinmalplanMethod);
    case report_kind::zielkapital:
      // The rule comes before the formulas because they use the f and i it introduces.
      return words(kHowTheFiguresCapital) + words(kRuleOfRatenplan) + rule +
             words(kSavingsFigures) + words(kZielkapitalPension);
    // The capital comes first here, as it is what the pension typed is turned into, and the rate
    // and the deposit follow from it.
    case report_kind::zielrente:
      return words(kHowTheFigures) + words(kZielrenteCapital) + words(kRuleOfRatenplan) + rule +
             words(kSavingsFigures);
    case report_kind::festgeld: return words(kFestgeldMethod);
    case report_kind::sparplan: return words(kSparplanMethod);
  }
  return {};
}

// The names as typed and as shown in messages. report_named goes through this function, so the two
// directions cannot drift apart.
std::string_view name_of(report_kind report) {
  switch (report) {
    case report_kind::ratenplan: return "ratenplan";
    case report_kind::einmalplan: return "einmalplan";
    case report_kind::zielkapital: return "zielkapital";
    case report_kind::zielrente: return "zielrente";
    case report_kind::festgeld: return "festgeld";
    case report_kind::sparplan: return "sparplan";
  }
  return {};
}

// Compares exactly, with case; a name that does not match gives nothing and leaves the message to
// the caller.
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
    case report_kind::sparplan: return kSparplan;
  }
  return {};
}

// Trims first, so it can be given a raw field; the reader's texts are trimmed already.
std::optional<currency> currency_named(std::string_view text) {
  return input::currency_named(input::trimmed(text));
}

// The 1st of January 2002 itself is EUR, the day before it DM. Comparing days since the epoch
// needs a real date, which the parsers in first_day supply.
currency currency_on(std::chrono::year_month_day first_day) {
  using namespace std::chrono;
  return sys_days(first_day) < sys_days(year(2002) / January / 1) ? currency::dm : currency::eur;
}

// Adds both currencies to the label of an amount, because the label is made before the report's
// currency is known.
std::string label_of(const option_info& option) {
  std::string label(option.label);
  if (option.amount) label += " (DM oder EUR)";
  return label;
}

text not_an_option(report_kind report, std::string_view name) {
  std::vector<std::string_view> names;
  for (const option_info& o : options_of(report)) names.push_back(o.name);
  // Looks for a name close to the one typed. With one the message suggests it alone; without one
  // it lists all the options of the report, so the person can choose.
  const std::string_view near = language::nearest(name, names);
  if (!near.empty()) return text(say::not_an_option_near, std::string(name_of(report)), std::string(near));
  return text(say::not_an_option, std::string(name_of(report)), option_names(report));
}

std::string option_names(report_kind report) {
  std::string names;
  for (const option_info& o : options_of(report)) {
    // The separator goes before each name but the first, so none is left over at the end.
    names += (names.empty() ? "" : ", ") + std::string(o.name);
  }
  return names;
}

// The one way into this code from outside for a report. Only the table reports and sparplan look
// at what is wanted, since they alone have a table whose building can be spared; the other two do
// the same work either way. The result holds either a report or its faults.
preparation prepare(report_kind report, const inputs& given, preparing what) {
  switch (report) {
    case report_kind::ratenplan:
    case report_kind::einmalplan: return table_report(report, given, what);
    case report_kind::zielkapital:
    case report_kind::zielrente: return savings_goal(report, given);
    case report_kind::festgeld: return festgeld(given);
    case report_kind::sparplan: return sparplan_report(given, what);
  }
  return {};
}

}  // namespace quantomat::launcher
