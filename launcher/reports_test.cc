// The inputs of each report: the parameter lists they give, and every
// fault with its exact message.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/methods.h"
#include "modules/einmalplan/einmalplan.h"
#include "modules/ratenplan/ratenplan.h"
#include "tests/report_bytes.h"

namespace quantomat::launcher {
namespace {

// Fills a title with spaces to the 58 bytes of a title field. It counts bytes, so an umlaut has to
// come in as its single code page 437 byte (\x81 for ü), not as two bytes of UTF-8. A title longer
// than 58 would make 58 - title.size() wrap round to a huge count, and std::string would throw.
std::string padded(std::string_view title) {
  return std::string(title) + std::string(58 - title.size(), ' ');
}

// The inputs with some replaced ("" removes one).
inputs with(inputs base, const inputs& changes) {
  // An empty value is stored, not erased: the option stays in the map with the text "", and it is
  // prepare that takes this as not given, as MissingCapital expects. base is a copy, so the
  // constants below can be passed again and again.
  for (const auto& [name, value] : changes) base[name] = value;
  return base;
}

// A valid input that leaves out the titles, the agio and the output, so a test that uses it as it
// stands also sees those defaults. Tests overlay one or a few entries on such a base, which ties a
// fault to the entry they changed.
const inputs kRatenplan = {{"einzahlung", "100"}, {"start", "01/1996"}, {"laufzeit", "10"},
                           {"zins", "5,5 6,5 7,5"}};
// The start has a point here and a slash in kRatenplan, so both spellings get read: "03.1996" must
// become the two fields "03" and "1996".
const inputs kEinmalplan = {{"einzahlung", "10.000"}, {"start", "03.1996"}, {"laufzeit", "5"},
                            {"agio", "2"}, {"zins", "5 6 7"}};
// kapitalverzehr is a number of years or N. "20" fills two fields of the list, the flag "J" and
// the count "20"; N fills them with "N" and "00".
const inputs kZielkapital = {{"endkapital", "50.000"}, {"laufzeit", "10"}, {"rendite", "6,5"},
                             {"sparjahr", "1996"}, {"kapitalverzehr", "20"}};
// The reverse of kZielkapital: the monthly pension is given and the capital it needs is computed.
// 1.000 a month for 20 years at 6,5 % needs 136.878, which the list carries as "000136878".
const inputs kZielrente = {{"rente", "1.000"}, {"laufzeit", "20"}, {"rendite", "6,5"},
                           {"sparjahr", "2000"}, {"kapitalverzehr", "20"}};
// On 30/360 these dates are 719 days apart, 1 * 360 + 11 * 30 + 29, because the 31st counts as the
// 30th. The interest is 550,00 for the first year and 10.550 * 5,5 % * 359 / 360 = 578,64 for the
// rest, together the 1.128,64 expected in the list as "000000000000112864".
const inputs kFestgeld = {{"kapital", "10.000,00"}, {"zinssatz", "5,5"}, {"von", "01.01.1996"},
                          {"bis", "31.12.1997"}, {"verzinsung", "J"}};
// The base for sparplan in the arbitrary-bytes test, which overwrites one option of it at a time.
const inputs kSparplan = {{"anfangskapital", "1.000,00"}, {"sparrate", "100"}, {"beginn", "01.01.2026"},
                          {"jahre", "3"}, {"zins", "3,125"}};

// Compares whole lists, so a field that moves, changes its width or loses its leading zeros fails
// here. The modules read their parameters by position, and a list of the right values in the wrong
// order would be a different report.
TEST(ParameterListTest, EachReportInItsModulesOrderAndWidths) {
  struct list_case {
    std::string_view name;
    report_kind report;
    inputs given;
    // One string for each field, in list order. In all these cases the field at index 1, between
    // the two title lines, is empty and not padded.
    std::vector<std::string> expected;
  };
  // Percentages travel as hundredths without a comma: 5,5 is "0550" and an agio of 3 is "0300".
  // The last field is the output: epson-doppeldruck 1, epson-fett 2, pcl 3, datei 4. Computed
  // figures are in the list too: zielkapital's deposit is 50.000 / 1,065^10 = 26.636,27, rounded
  // up to "00026637", and its pension without drawdown is 50.000 * 0,065 / 12,4225 = 261,6,
  // rounded down to "0000261".
  const list_case cases[] = {
      {"Ratenplan", report_kind::ratenplan,
       with(kRatenplan, {{"titel1", "Angebot für Familie Müller"}, {"agio", "3"}}),
       {padded("Angebot f\x81r Familie M\x81ller"), "", padded(""), "0100", "01", "1996", "10",
        "0300", "0550", "0650", "0750", "4"}},
      {"Einmalplan", report_kind::einmalplan,
       with(kEinmalplan, {{"titel2", "Sparkasse Musterstadt"}, {"ausgabe", "epson-fett"}}),
       {padded(""), "", padded("Sparkasse Musterstadt"), "0010000", "03", "1996", "05", "0200",
        "0500", "0600", "0700", "2"}},
      {"ZielkapitalWithDrawdown", report_kind::zielkapital, kZielkapital,
       {padded(""), "", padded(""), "0000365", "10", "0650", "J", "00050000", "0000299",
        "00026637", "20", "1996", "2006", "4"}},
      {"ZielkapitalWithout", report_kind::zielkapital,
       with(kZielkapital, {{"kapitalverzehr", "N"}, {"ausgabe", "pcl"}}),
       {padded(""), "", padded(""), "0000261", "10", "0650", "N", "00050000", "0000299",
        "00026637", "00", "1996", "2006", "3"}},
      {"Zielrente", report_kind::zielrente, with(kZielrente, {{"ausgabe", "epson-doppeldruck"}}),
       {padded(""), "", padded(""), "001000", "20", "0650", "J", "000136878", "00000284",
        "000038846", "20", "2000", "2020", "1"}},
      // Without a second title line of its own, festgeld names its terms there.
      {"Festgeld", report_kind::festgeld, kFestgeld,
       {padded(""), "", padded("30/360 (deutsche Zinsmethode), j\x84hrliche Gutschrift"), "000001000000", "1996", "01", "01", "1997", "12", "31",
        "000000000000112864", "000000000001112864", "J", "0550", "00719", "029", "00011", "001",
        "4"}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.name);
    const preparation p = prepare(c.report, c.given);
    // Prints the faults before the assertion below ends the test; the assertion by itself would
    // say no more than that there is no report.
    for (const input_error& e : p.errors) ADD_FAILURE() << e.option << ": " << e.message;
    // Has to be an ASSERT, since the next lines dereference p.report. It leaves the whole test, so
    // the cases after a failing one do not run.
    ASSERT_TRUE(p.report);
    EXPECT_EQ(p.report->report, c.report);
    EXPECT_EQ(p.report->parameters, c.expected);
  }
}

// Runs festgeld with a given day count and crediting and looks at the two title fields. The line
// of terms is put together in code page 437, which is why the expected texts spell ä as \x84.
TEST(FestgeldTitleTest, WithoutASecondTitleLineTheReportNamesItsTerms) {
  struct title_case {
    // Both as a user types them: the method by its short form or by a name such as "effektiv", the
    // code in either case ("j" is read as J).
    std::string_view method, code;
    std::string_view titel2;    // as typed; "" not given
    std::string_view expected;  // code page 437
  };
  // A second title of nothing but spaces counts as not given and is replaced by the terms. A title
  // with a leading space is a title, and the space is kept.
  const title_case cases[] = {
      {"act/360", "M", "", "act/360 (Euro-Zinsmethode), monatliche Gutschrift"},
      // The longest method with the longest crediting: 56 characters.
      {"30E/360", "M", "", "30E/360 (europ\x84ische Zinsmethode), monatliche Gutschrift"},
      {"30/360", "K", "", "30/360 (deutsche Zinsmethode), Gutschrift am Ende"},
      {"effektiv", "T", "   ", "act/act (effektive Zinsmethode), t\x84gliche Gutschrift"},
      {"englisch", "j", "", "act/365 (englische Zinsmethode), j\x84hrliche Gutschrift"},
      // A title given stands.
      {"act/360", "M", "Angebot Bank A", "Angebot Bank A"},
      {"act/360", "M", " Angebot", " Angebot"},
  };
  for (const title_case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::string(c.code));
    // The views are turned into strings by hand because std::string has no implicit conversion
    // from string_view.
    inputs given = with(kFestgeld, {{"zinsmethode", std::string(c.method)},
                                    {"verzinsung", std::string(c.code)}});
    // Sets the option only for a title that was given, so the "" cases have no titel2 entry at
    // all, and an empty entry is not what they test.
    if (!c.titel2.empty()) given["titel2"] = c.titel2;
    const preparation p = prepare(report_kind::festgeld, given);
    ASSERT_TRUE(p.report);
    // Index 2 is the second title line and index 0 the first. at() throws on a list that is too
    // short, where [] would read past its end.
    EXPECT_EQ(p.report->parameters.at(2), padded(c.expected));
    EXPECT_EQ(p.report->parameters.at(0), padded(""));  // the first line stays empty
  }
  // Every method with every crediting fits the line.
  for (const figures::day_count_row& method : figures::kDayCounts) {
    // Walks the same tables the launcher provides, so a method or crediting added there is tried
    // here without a new case. The exact wording is pinned by the cases above.
    for (const figures::compounding_row& code : figures::kCompoundings) {
      const preparation p = prepare(report_kind::festgeld,
                                    with(kFestgeld, {{"zinsmethode", std::string(method.name)},
                                                     {"verzinsung", std::string(code.name)}}));
      // There is no SCOPED_TRACE in these loops, so the message itself has to name the pair that
      // failed.
      ASSERT_TRUE(p.report) << method.name << " " << code.name;
      // The line must open with the method's name from the table, such as 30E/360. The full line
      // is streamed so that a failure shows what stood there.
      EXPECT_TRUE(p.report->parameters.at(2).starts_with(method.name)) << p.report->parameters.at(2);
    }
  }
}

TEST(KeyFiguresTest, WhatAPersonLooksForFirstWithItsUnit) {
  // The worked cases of the reports' manual pages: festgeld 715 days on
  // 30/360, 550,00 for the first year, then rnd(10.550 * 5,5 % * 355 / 360)
  // = 572,19; zielkapital r = ceil(50.000 / (12,4875 * s(15))) = 154,
  // deposit ceil(50.000 / 1,075^15) = 16.899, pension
  // floor(50.000 * 1,075^15 / (12,4875 * s(15))) = 453; zielrente E =
  // ceil(2.000 * 12,4225 / 0,065) = 382.231, r = 523, deposit 79.175.
  struct figures_case {
    // The cases have no name of their own; the trace below uses the report's name, which the two
    // zielkapital cases share.
    report_kind report;
    inputs given;
    // Label and value as shown to the user, in order. An empty list means that the report has no
    // key figures, as for ratenplan.
    std::vector<std::pair<std::string, std::string>> expected;
  };
  // No input names a currency, yet the values carry one: the cases that begin in 1996 and 2001 are
  // in DM, those of 2010 and 2026 in EUR. The years in the labels are worked out as well: 2010 +
  // 15 = 2025 for the pension, 2001 + 25 = 2026 for the capital. For festgeld 550,00 + 572,19 =
  // 1.122,19, and with the capital 11.122,19.
  const figures_case cases[] = {
      {report_kind::festgeld,
       {{"kapital", "10.000,00"}, {"zinssatz", "5,5"}, {"von", "05.01.1996"}, {"bis", "31.12.1997"},
        {"verzinsung", "J"}},
       {{"Zinsertrag", "1.122,19 DM"}, {"Auszahlungsbetrag", "11.122,19 DM"}}},
      {report_kind::zielkapital,
       {{"endkapital", "50.000"}, {"laufzeit", "15"}, {"rendite", "7,5"}, {"sparjahr", "2010"},
        {"kapitalverzehr", "15"}},
       {{"Monatliche Rente ab 2025", "453,00 EUR"},
        {"Monatliche Sparrate ab 2010", "154,00 EUR"},
        {"Einmalige Einlage im Jahr 2010", "16.899,00 EUR"}}},
      {report_kind::zielrente,
       {{"rente", "2.000"}, {"laufzeit", "25"}, {"rendite", "6,5"}, {"sparjahr", "2001"},
        {"kapitalverzehr", "N"}},
       {{"Endkapital im Jahr 2026", "382.231,00 DM"},
        {"Monatliche Sparrate ab 2001", "523,00 DM"},
        {"Einmalige Einlage im Jahr 2001", "79.175,00 DM"}}},
      // A goal of 0: the figures are 0, not an empty field.
      {report_kind::zielkapital,
       {{"endkapital", "0"}, {"laufzeit", "5"}, {"rendite", "5"}, {"sparjahr", "2026"},
        {"kapitalverzehr", "N"}},
       {{"Monatliche Rente ab 2031", "0,00 EUR"},
        {"Monatliche Sparrate ab 2026", "0,00 EUR"},
        {"Einmalige Einlage im Jahr 2026", "0,00 EUR"}}},
      {report_kind::ratenplan, kRatenplan, {}},
  };
  for (const figures_case& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.report)));
    const preparation p = prepare(c.report, c.given);
    ASSERT_TRUE(p.report);
    std::vector<std::pair<std::string, std::string>> figures;
    // Copied into pairs of strings so that one EXPECT_EQ compares number, order and text together
    // and prints both lists when they differ.
    for (const key_figure& f : key_figures(*p.report)) figures.emplace_back(f.label, f.value);
    EXPECT_EQ(figures, c.expected);
  }
}

// The upper edge of each tested field: these inputs must still give a report, and the named field
// must hold the value unclipped. BadInputTest has the matching values just past several of these
// edges.
TEST(ParameterListTest, LargestValuesThatStillFit) {
  struct fit_case {
    std::string_view name;
    report_kind report;
    inputs given;
    // Counts from 1, unlike the indexes used elsewhere in these tests; the check below subtracts
    // 1.
    int position;
    std::string_view expected;
  };
  const fit_case cases[] = {
      {"RatenplanPayment", report_kind::ratenplan, with(kRatenplan, {{"einzahlung", "9.999"}}), 4, "9999"},
      {"RatenplanTotalOf83Years", report_kind::ratenplan,
       with(kRatenplan, {{"einzahlung", "9.999"}, {"laufzeit", "83"}}), 7, "83"},
      {"RatenplanLastYear9999", report_kind::ratenplan,
       with(kRatenplan, {{"start", "12/9900"}, {"laufzeit", "99"}}), 6, "9900"},
      {"EinmalplanPayment", report_kind::einmalplan, with(kEinmalplan, {{"einzahlung", "9.999.999,00"}}), 4, "9999999"},
      {"RatesAndAgio", report_kind::einmalplan, with(kEinmalplan, {{"agio", "99,99"}, {"zins", "99,99 0 0,01"}}), 8, "9999"},
      {"ZielkapitalGoal", report_kind::zielkapital, with(kZielkapital, {{"endkapital", "99.999.999"}}), 8, "99999999"},
      {"ZielkapitalResultYear", report_kind::zielkapital,
       with(kZielkapital, {{"sparjahr", "9900"}, {"laufzeit", "99"}}), 13, "9999"},
      {"ZielrentePension", report_kind::zielrente, with(kZielrente, {{"rente", "999.999"}}), 4, "999999"},
      {"FestgeldCapital", report_kind::festgeld, with(kFestgeld, {{"kapital", "9.999.999.999,99"}}), 4, "999999999999"},
      {"FestgeldYear9999", report_kind::festgeld,
       with(kFestgeld, {{"von", "01.01.9999"}, {"bis", "31.12.9999"}}), 8, "9999"},
      {"FestgeldYearOne", report_kind::festgeld,
       with(kFestgeld, {{"von", "01.01.0001"}, {"bis", "02.01.0001"}, {"zinsmethode", "act/365"}}), 5, "0001"},
  };
  for (const fit_case& c : cases) {
    SCOPED_TRACE(c.name);
    const preparation p = prepare(c.report, c.given);
    for (const input_error& e : p.errors) ADD_FAILURE() << e.option << ": " << e.message;
    ASSERT_TRUE(p.report);
    // The position is an int, so the cast avoids a sign conversion on the way into at().
    EXPECT_EQ(p.report->parameters.at(static_cast<std::size_t>(c.position - 1)), c.expected);
  }
}

// Each fault in both languages: the German that a C or German locale
// shows, and the English of an English locale.
struct fault_text {
  // The option the fault is shown beside. It need not be the one that was changed: too many
  // interest days are laid to bis. A name that is not printable appears quoted and escaped, as in
  // "von\x1B[2J".
  std::string option;
  std::string german;
  std::string english;
};

// Pins the exact wording, so a changed message has to be changed here in both languages. Dates,
// amounts and percentages keep the German notation in the English text too, as in 99,99 and
// 05.01.1996.
TEST(BadInputTest, EveryFaultWithItsMessageInBothLanguages) {
  struct bad_case {
    std::string_view name;
    report_kind report;
    // A valid base with a few entries replaced, so a fault can be put down to the change.
    inputs given;
    // In the order in which prepare reports them, since the comparison goes index by index.
    // EveryFaultAtOnce shows that prepare goes on after the first fault: four bad entries give
    // four messages.
    std::vector<fault_text> expected;
  };
  // One character more than a title holds. The message quotes the first 40 characters and then
  // "...", so a very long input cannot flood the line.
  const std::string long_title(59, 'x');
  // The option names in the order in which festgeld offers them, shared by both languages. An
  // option added to festgeld has to be added here in its place.
  const std::string festgeld_options =
      "titel1, titel2, kapital, zinssatz, von, bis, verzinsung, zinsmethode, waehrung, ausgabe, rechenweg";
  // Starts with a space because each case puts the quoted input in front of it. The same holds for
  // the other shared endings below.
  const std::string outputs_de =
      " ist keine Ausgabe; möglich sind datei (QUANTOMA.TXT), epson-doppeldruck, epson-fett oder "
      "pcl (der Drucker)";
  const std::string outputs_en =
      " is not an output; give datei (QUANTOMA.TXT), epson-doppeldruck, epson-fett or pcl (the "
      "printer)";
  // For a point with fewer than three digits after it, where the user may have meant a decimal
  // point: "1.00" is refused, not read as 1 or as 100. "10000.000" gets another message, because
  // three digits do follow its point and the group before it is what is too long.
  const std::string point_de =
      " hat einen \".\", auf den nicht drei Ziffern folgen; Dezimalstellen stehen nach einem "
      "Komma, wie in 1,50 (ein \".\" nur zwischen Tausendern, wie in 10.000)";
  const std::string point_en =
      " has a \".\" that is not followed by three digits; use a comma for decimals, as in 1,50 "
      "(a \".\" only between thousands, as in 10.000)";
  // Begins after the verb, so that one character ("hat") and several ("haben") can share it. The
  // cases also fix that a character is named once however often it occurs, and that a control
  // character such as U+000A is given by its number alone.
  const std::string title_de =
      " kein Byte in Codepage 437; ein Titel nimmt Buchstaben, Ziffern und Zeichen der Codepage "
      "437, etwa ä, ö, ü und ß";
  const std::string title_en =
      " no code page 437 byte; a title takes letters, digits and signs of code page 437, such as "
      "ä, ö, ü and ß";
  const bad_case cases[] = {
      {"ThirtiethOfFebruary", report_kind::festgeld, with(kFestgeld, {{"von", "30.02.1996"}}),
       {{"von", "\"30.02.1996\" ist kein Kalenderdatum: der Februar 1996 hat 29 Tage",
         "\"30.02.1996\" is not a calendar date: February 1996 has 29 days"}}},
      {"LeapDayOfACommonYear", report_kind::festgeld, with(kFestgeld, {{"bis", "29.02.1999"}}),
       {{"bis", "\"29.02.1999\" ist kein Kalenderdatum: der Februar 1999 hat 28 Tage",
         "\"29.02.1999\" is not a calendar date: February 1999 has 28 days"}}},
      {"NoLeapDayIn1900", report_kind::festgeld, with(kFestgeld, {{"von", "29.02.1900"}}),
       {{"von", "\"29.02.1900\" ist kein Kalenderdatum: der Februar 1900 hat 28 Tage",
         "\"29.02.1900\" is not a calendar date: February 1900 has 28 days"}}},
      {"IsoLeapDayOfACommonYear", report_kind::festgeld, with(kFestgeld, {{"bis", "1999-02-29"}}),
       {{"bis", "\"1999-02-29\" ist kein Kalenderdatum: der Februar 1999 hat 28 Tage",
         "\"1999-02-29\" is not a calendar date: February 1999 has 28 days"}}},
      {"MonthThirteen", report_kind::festgeld, with(kFestgeld, {{"von", "01.13.1996"}}),
       {{"von", "\"01.13.1996\" hat keinen Monat 13; Monate gehen von 01 bis 12",
         "\"01.13.1996\" has no month 13; months go from 01 to 12"}}},
      {"DayThirtyTwo", report_kind::festgeld, with(kFestgeld, {{"von", "32.01.1996"}}),
       {{"von", "\"32.01.1996\" ist kein Kalenderdatum: der Januar 1996 hat 31 Tage",
         "\"32.01.1996\" is not a calendar date: January 1996 has 31 days"}}},
      {"NotADate", report_kind::festgeld, with(kFestgeld, {{"von", "1996/01/01"}}),
       {{"von", "\"1996/01/01\" ist kein Datum; schreiben Sie TT.MM.JJJJ, wie 05.01.1996 (oder "
                "JJJJ-MM-TT, wie 1996-01-05)",
         "\"1996/01/01\" is not a date; write TT.MM.JJJJ, as in 05.01.1996 (or JJJJ-MM-TT, as "
         "in 1996-01-05)"}}},
      {"TwoDigitYear", report_kind::festgeld, with(kFestgeld, {{"von", "01.01.96"}}),
       {{"von", "\"01.01.96\" hat kein vierstelliges Jahr; schreiben Sie TT.MM.JJJJ, wie 05.01.1996",
         "\"01.01.96\" has no four-digit year; write TT.MM.JJJJ, as in 05.01.1996"}}},
      {"EndBeforeStart", report_kind::festgeld, with(kFestgeld, {{"bis", "31.12.1995"}}),
       {{"bis", "\"31.12.1995\" liegt vor dem Anlagedatum 01.01.1996; das Enddatum darf nicht vor "
                "dem Anlagedatum liegen",
         "\"31.12.1995\" is before the start date 01.01.1996; the end date must be on or after "
         "the start date"}}},
      {"DotInTheDecimals", report_kind::festgeld, with(kFestgeld, {{"kapital", "1.00"}}),
       {{"kapital", "\"1.00\"" + point_de, "\"1.00\"" + point_en}}},
      {"DotBeforeTheDecimals", report_kind::festgeld, with(kFestgeld, {{"kapital", "10.000.50"}}),
       {{"kapital", "\"10.000.50\"" + point_de, "\"10.000.50\"" + point_en}}},
      {"GroupOfFour", report_kind::festgeld, with(kFestgeld, {{"kapital", "10000.000"}}),
       {{"kapital", "\"10000.000\" ist kein Betrag; ein \".\" steht nur zwischen Gruppen von drei "
                    "Ziffern, wie in 10.000,50",
         "\"10000.000\" is not an amount; a \".\" may only stand between groups of three digits, "
         "as in 10.000,50"}}},
      {"ThreeDecimals", report_kind::festgeld, with(kFestgeld, {{"kapital", "100,505"}}),
       {{"kapital", "\"100,505\" hat 3 Dezimalstellen; erlaubt sind höchstens 2, wie in 10.000,50",
         "\"100,505\" has 3 decimals; at most 2 are allowed, as in 10.000,50"}}},
      {"NegativeCapital", report_kind::festgeld, with(kFestgeld, {{"kapital", "-100"}}),
       {{"kapital", "\"-100\" ist negativ; Beträge gehen von 0 bis 9.999.999.999,99",
         "\"-100\" is negative; amounts go from 0 to 9.999.999.999,99"}}},
      {"CapitalTooLarge", report_kind::festgeld, with(kFestgeld, {{"kapital", "10.000.000.000"}}),
       {{"kapital", "\"10.000.000.000\" passt nicht in sein Feld im Bericht; der größte Betrag ist "
                    "9.999.999.999,99",
         "\"10.000.000.000\" does not fit its report field; the largest amount is "
         "9.999.999.999,99"}}},
      {"CapitalInAnotherCurrency", report_kind::festgeld, with(kFestgeld, {{"kapital", "10.000 EUR"}}),
       {{"kapital", "\"10.000 EUR\" ist in EUR, der Bericht rechnet aber in DM; geben Sie den "
                    "Betrag in DM an, wie 10.000,50 DM",
         "\"10.000 EUR\" is in EUR, but the report is in DM; give the amount in DM, as in "
         "10.000,50 DM"}}},
      {"CapitalInNoCurrency", report_kind::festgeld, with(kFestgeld, {{"kapital", "10.000 Taler"}}),
       {{"kapital", "\"10.000 Taler\" endet auf \"Taler\", das keine Währung ist; nach dem Betrag "
                    "steht höchstens die Währung DM, wie 10.000,50 DM",
         "\"10.000 Taler\" ends in \"Taler\", which is no currency; after the amount only the "
         "currency DM may follow, as in 10.000,50 DM"}}},
      {"SpaceBeforeTwoDigits", report_kind::festgeld, with(kFestgeld, {{"kapital", "10 00,00"}}),
       {{"kapital", "\"10 00,00\" hat ein Leerzeichen, auf das nicht drei Ziffern folgen; ein "
                    "Leerzeichen steht nur zwischen Tausendern, wie in 10 000,50",
         "\"10 00,00\" has a space that is not followed by three digits; a space only stands "
         "between thousands, as in 10 000,50"}}},
      {"PointsAndSpaces", report_kind::festgeld, with(kFestgeld, {{"kapital", "1.000 000"}}),
       {{"kapital", "\"1.000 000\" trennt Tausender mit \".\" und mit Leerzeichen; nehmen Sie eines "
                    "davon, wie in 1.000.000",
         "\"1.000 000\" separates thousands with \".\" and with spaces; use one of them, as in "
         "1.000.000"}}},
      {"RateOfHundred", report_kind::festgeld, with(kFestgeld, {{"zinssatz", "100"}}),
       {{"zinssatz", "\"100\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,99",
         "\"100\" is 100 % or more; percentages go from 0 to 99,99"}}},
      {"NegativeRate", report_kind::festgeld, with(kFestgeld, {{"zinssatz", "-1"}}),
       {{"zinssatz", "\"-1\" ist negativ; Prozentsätze gehen von 0 bis 99,99",
         "\"-1\" is negative; percentages go from 0 to 99,99"}}},
      {"RateWithThreeDecimals", report_kind::festgeld, with(kFestgeld, {{"zinssatz", "5,555"}}),
       {{"zinssatz", "\"5,555\" hat 3 Dezimalstellen; ein Prozentsatz hat höchstens 2, wie 6,25",
         "\"5,555\" has 3 decimals; a percentage has at most 2, as in 6,25"}}},
      {"PercentFirst", report_kind::festgeld, with(kFestgeld, {{"zinssatz", "% 5,5"}}),
       {{"zinssatz", "\"% 5,5\" ist kein Prozentsatz; schreiben Sie eine Zahl von 0 bis "
                     "99,99, wie 6,5 oder 6,5 %",
         "\"% 5,5\" is not a percentage; write a number from 0 to 99,99, as in 6,5 or 6,5 %"}}},
      {"UnknownCompounding", report_kind::festgeld, with(kFestgeld, {{"verzinsung", "X"}}),
       {{"verzinsung", "\"X\" ist keine Verzinsung; möglich sind J (jährlich), M (monatlich), T "
                       "(täglich) oder K (einmalig am Ende der Anlagezeit)",
         "\"X\" is not a compounding; give J (yearly), M (monthly), T (daily) or K (once at the "
         "end of the term)"}}},
      {"UnknownDayCount", report_kind::festgeld, with(kFestgeld, {{"zinsmethode", "act/366"}}),
       {{"zinsmethode", "\"act/366\" ist keine Zinsmethode; möglich sind 30/360 (deutsche "
                        "Zinsmethode), 30E/360 (europäische Zinsmethode), act/360 "
                        "(Euro-Zinsmethode), act/365 (englische Zinsmethode) oder act/act "
                        "(effektive Zinsmethode), auch mit ihren Namen: deutsch, europaeisch, "
                        "euro, englisch, effektiv",
         "\"act/366\" is not a day count; give 30/360 (deutsche Zinsmethode), 30E/360 (europäische "
         "Zinsmethode), act/360 (Euro-Zinsmethode), act/365 (englische Zinsmethode) or act/act "
         "(effektive Zinsmethode), also by their names: deutsch, europaeisch, euro, englisch, "
         "effektiv"}}},
      {"MisspeltDayCount", report_kind::festgeld, with(kFestgeld, {{"zinsmethode", "act/356"}}),
       {{"zinsmethode", "\"act/356\" ist keine Zinsmethode; gemeint ist wohl \"act/365\"",
         "\"act/356\" is not a day count; did you mean \"act/365\"?"}}},
      {"FarDayCount", report_kind::festgeld, with(kFestgeld, {{"zinsmethode", "taggenau"}}),
       {{"zinsmethode", "\"taggenau\" ist keine Zinsmethode; möglich sind 30/360 (deutsche "
                        "Zinsmethode), 30E/360 (europäische Zinsmethode), act/360 "
                        "(Euro-Zinsmethode), act/365 (englische Zinsmethode) oder act/act "
                        "(effektive Zinsmethode), auch mit ihren Namen: deutsch, europaeisch, "
                        "euro, englisch, effektiv",
         "\"taggenau\" is not a day count; give 30/360 (deutsche Zinsmethode), 30E/360 (europäische "
         "Zinsmethode), act/360 (Euro-Zinsmethode), act/365 (englische Zinsmethode) or act/act "
         "(effektive Zinsmethode), also by their names: deutsch, europaeisch, euro, englisch, "
         "effektiv"}}},
      {"UnknownOutput", report_kind::festgeld, with(kFestgeld, {{"ausgabe", "drucker"}}),
       {{"ausgabe", "\"drucker\"" + outputs_de, "\"drucker\"" + outputs_en}}},
      {"MisspeltOutput", report_kind::festgeld, with(kFestgeld, {{"ausgabe", "epson-fet"}}),
       {{"ausgabe", "\"epson-fet\" ist keine Ausgabe; gemeint ist wohl \"epson-fett\"",
         "\"epson-fet\" is not an output; did you mean \"epson-fett\"?"}}},
      {"TitleTooLong", report_kind::festgeld, with(kFestgeld, {{"titel1", long_title}}),
       {{"titel1", "\"" + std::string(40, 'x') + "...\" hat 59 Zeichen; ein Titel fasst höchstens 58",
         "\"" + std::string(40, 'x') + "...\" has 59 characters; a title holds at most 58"}}},
      {"TitleOutsideCodePage437", report_kind::festgeld, with(kFestgeld, {{"titel2", "Preis ✓"}}),
       {{"titel2", "das Zeichen \"✓\" (U+2713) hat" + title_de,
         "the character \"✓\" (U+2713) has" + title_en}}},
      {"TitleWithThreeCharactersOutside", report_kind::festgeld,
       with(kFestgeld, {{"titel2", "✓ 😀 ✓ ₽"}}),
       {{"titel2", "die Zeichen \"✓\" (U+2713), \"😀\" (U+1F600) und \"₽\" (U+20BD) haben" + title_de,
         "the characters \"✓\" (U+2713), \"😀\" (U+1F600) and \"₽\" (U+20BD) have" + title_en}}},
      {"TitleWithALineBreak", report_kind::festgeld, with(kFestgeld, {{"titel1", "eins\nzwei"}}),
       {{"titel1", "das Zeichen (U+000A) hat" + title_de, "the character (U+000A) has" + title_en}}},
      {"TooManyInterestDays", report_kind::festgeld, with(kFestgeld, {{"bis", "01.01.2300"}}),
       {{"bis", "der Zeitraum hat 109.440 Zinstage, mehr als ihr Feld im Bericht fasst (höchstens "
                "99.999)",
         "the period has 109.440 interest days, more than their report field holds (at most "
         "99.999)"}}},
      {"OneInterestDayTooMany", report_kind::festgeld,
       with(kFestgeld, {{"von", "01.01.1900"}, {"bis", "11.10.2177"}}),
       {{"bis", "der Zeitraum hat 100.000 Zinstage, mehr als ihr Feld im Bericht fasst (höchstens "
                "99.999)",
         "the period has 100.000 interest days, more than their report field holds (at most "
         "99.999)"}}},
      {"PayoutTooLarge", report_kind::festgeld,
       with(kFestgeld, {{"kapital", "9.999.999.999,99"}, {"zinssatz", "99,99"},
                        {"bis", "01.01.2016"}, {"von", "01.01.1996"}}),
       {{"kapital", "die Auszahlung ist größer, als ihr Feld im Bericht fasst (höchstens "
                    "9.999.999.999.999.999,99 DM)",
         "the payout comes to more than its report field holds (at most "
         "9.999.999.999.999.999,99 DM)"}}},
      {"MissingCapital", report_kind::festgeld, with(kFestgeld, {{"kapital", ""}}),
       {{"kapital", "der Wert fehlt; geben Sie einen an, etwa 10.000,00",
         "the value is missing; give one such as 10.000,00"}}},
      {"UnknownOption", report_kind::festgeld, with(kFestgeld, {{"zins", "5"}}),
       {{"zins", "keine Option von festgeld; möglich sind " + festgeld_options,
         "not an option of festgeld; give one of " + festgeld_options}}},
      {"MisspeltOption", report_kind::festgeld, with(kFestgeld, {{"kapitel", "5"}}),
       {{"kapitel", "keine Option von festgeld; gemeint ist wohl kapital",
         "not an option of festgeld; did you mean kapital?"}}},
      {"UnknownOptionWithAnEscape", report_kind::festgeld, with(kFestgeld, {{"von\x1b[2J", "1"}}),
       {{"\"von\\x1B[2J\"", "keine Option von festgeld; möglich sind " + festgeld_options,
         "not an option of festgeld; give one of " + festgeld_options}}},
      {"EveryFaultAtOnce", report_kind::festgeld,
       with(kFestgeld, {{"kapital", "1.0"}, {"zinssatz", "100"}, {"von", "30.02.1996"},
                        {"ausgabe", "x"}}),
       {{"kapital", "\"1.0\"" + point_de, "\"1.0\"" + point_en},
        {"zinssatz", "\"100\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,99",
         "\"100\" is 100 % or more; percentages go from 0 to 99,99"},
        {"von", "\"30.02.1996\" ist kein Kalenderdatum: der Februar 1996 hat 29 Tage",
         "\"30.02.1996\" is not a calendar date: February 1996 has 29 days"},
        {"ausgabe", "\"x\"" + outputs_de, "\"x\"" + outputs_en}}},
      {"TwoRatesForThree", report_kind::ratenplan, with(kRatenplan, {{"zins", "5,5 6,5"}}),
       {{"zins", "\"5,5 6,5\" nennt 2 Zinssätze; geben Sie genau drei an, durch Leerzeichen "
                 "getrennt, wie 5,5 6,5 7,5",
         "\"5,5 6,5\" gives 2 rates; give exactly three rates separated by spaces, as in 5,5 6,5 "
         "7,5"}}},
      {"OneRateForThree", report_kind::ratenplan, with(kRatenplan, {{"zins", "5,5 %"}}),
       {{"zins", "\"5,5 %\" nennt 1 Zinssatz; geben Sie genau drei an, durch Leerzeichen getrennt, "
                 "wie 5,5 6,5 7,5",
         "\"5,5 %\" gives 1 rate; give exactly three rates separated by spaces, as in 5,5 6,5 "
         "7,5"}}},
      {"OneOfThreeRatesTooHigh", report_kind::ratenplan, with(kRatenplan, {{"zins", "5,5 100 7"}}),
       {{"zins", "Zinssatz 2: \"100\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,99",
         "rate 2: \"100\" is 100 % or more; percentages go from 0 to 99,99"}}},
      {"DecimalsInAWholeDmField", report_kind::ratenplan, with(kRatenplan, {{"einzahlung", "100,50"}}),
       {{"einzahlung", "\"100,50\" hat Dezimalstellen; dieses Feld nimmt ganze DM, wie 100 oder 100,00",
         "\"100,50\" has decimals; this field takes whole DM, as in 100 or 100,00"}}},
      {"PaymentTooLarge", report_kind::ratenplan, with(kRatenplan, {{"einzahlung", "10.000"}}),
       {{"einzahlung", "\"10.000\" passt nicht in sein Feld im Bericht; der größte Betrag ist 9.999",
         "\"10.000\" does not fit its report field; the largest amount is 9.999"}}},
      {"PaymentWithCurrencyTooLarge", report_kind::ratenplan, with(kRatenplan, {{"einzahlung", "10.000 DM"}}),
       {{"einzahlung", "\"10.000 DM\" passt nicht in sein Feld im Bericht; der größte Betrag ist 9.999",
         "\"10.000 DM\" does not fit its report field; the largest amount is 9.999"}}},
      {"NegativePayment", report_kind::ratenplan, with(kRatenplan, {{"einzahlung", "-5"}}),
       {{"einzahlung", "\"-5\" ist negativ; Beträge gehen von 0 bis 9.999",
         "\"-5\" is negative; amounts go from 0 to 9.999"}}},
      {"AgioOfHundred", report_kind::ratenplan, with(kRatenplan, {{"agio", "100"}}),
       {{"agio", "\"100\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,99",
         "\"100\" is 100 % or more; percentages go from 0 to 99,99"}}},
      {"StartMonthThirteen", report_kind::ratenplan, with(kRatenplan, {{"start", "13/1996"}}),
       {{"start", "\"13/1996\" hat keinen Monat 13; Monate gehen von 01 bis 12",
         "\"13/1996\" has no month 13; months go from 01 to 12"}}},
      {"HundredYears", report_kind::ratenplan, with(kRatenplan, {{"laufzeit", "100"}}),
       {{"laufzeit", "\"100\" liegt außerhalb des Bereichs; geben Sie ganze Jahre von 1 bis 99 an",
         "\"100\" is out of range; give whole years from 1 to 99"}}},
      {"HalfAYear", report_kind::ratenplan, with(kRatenplan, {{"laufzeit", "2,5"}}),
       {{"laufzeit", "\"2,5\" ist keine Anzahl von Jahren; geben Sie ganze Jahre von 1 bis 99 an",
         "\"2,5\" is not a number of years; give whole years from 1 to 99"}}},
      // A table of no years would be a report with no row and nothing to tell.
      {"NoYears", report_kind::ratenplan, with(kRatenplan, {{"laufzeit", "0"}}),
       {{"laufzeit", "\"0\" sind 0 Jahre, und die Tabelle hätte keine einzige Zeile; geben Sie "
                     "ganze Jahre von 1 bis 99 an",
         "\"0\" is 0 years, which leaves the table without a single row; give whole years from 1 "
         "to 99"}}},
      {"NoYearsOfADeposit", report_kind::einmalplan, with(kEinmalplan, {{"laufzeit", "00"}}),
       {{"laufzeit", "\"00\" sind 0 Jahre, und die Tabelle hätte keine einzige Zeile; geben Sie "
                     "ganze Jahre von 1 bis 99 an",
         "\"00\" is 0 years, which leaves the table without a single row; give whole years from 1 "
         "to 99"}}},
      {"LastRowPastYear9999", report_kind::ratenplan,
       with(kRatenplan, {{"start", "01/9950"}, {"laufzeit", "50"}}),
       {{"start", "die letzte Zeile fällt in das Jahr 10000, mehr als ihr Feld im Bericht fasst "
                  "(höchstens 9999)",
         "the last row comes to the year 10000, more than its report field holds (at most "
         "9999)"}}},
      {"TotalOfPaymentsTooLarge", report_kind::ratenplan,
       with(kRatenplan, {{"einzahlung", "9.999"}, {"laufzeit", "84"}}),
       {{"einzahlung", "die Summe der Einzahlungen beträgt 10.078.992,00 DM, mehr als sein Feld im "
                       "Bericht fasst (höchstens 9.999.999,99 DM)",
         "the total of payments comes to 10.078.992,00 DM, more than its report field holds (at "
         "most 9.999.999,99 DM)"}}},
      {"MissingRates", report_kind::ratenplan, with(kRatenplan, {{"zins", " "}}),
       {{"zins", "die Zinssätze fehlen; geben Sie drei an, etwa 5,5 6,5 7,5",
         "the rates are missing; give three such as 5,5 6,5 7,5"}}},
      {"DepositTooLarge", report_kind::einmalplan, with(kEinmalplan, {{"einzahlung", "10.000.000"}}),
       {{"einzahlung", "\"10.000.000\" passt nicht in sein Feld im Bericht; der größte Betrag ist "
                       "9.999.999",
         "\"10.000.000\" does not fit its report field; the largest amount is 9.999.999"}}},
      {"GoalTooLarge", report_kind::zielkapital, with(kZielkapital, {{"endkapital", "100.000.000"}}),
       {{"endkapital", "\"100.000.000\" passt nicht in sein Feld im Bericht; der größte Betrag ist "
                       "99.999.999",
         "\"100.000.000\" does not fit its report field; the largest amount is 99.999.999"}}},
      {"GoalWithPfennig", report_kind::zielkapital, with(kZielkapital, {{"endkapital", "50.000,50"}}),
       {{"endkapital", "\"50.000,50\" hat Dezimalstellen; dieses Feld nimmt ganze DM, wie 100 oder "
                       "100,00",
         "\"50.000,50\" has decimals; this field takes whole DM, as in 100 or 100,00"}}},
      {"PensionTooLarge", report_kind::zielkapital,
       with(kZielkapital, {{"endkapital", "92.501.376"}, {"laufzeit", "5"}, {"rendite", "99,99"},
                           {"kapitalverzehr", "1"}}),
       {{"endkapital", "die monatliche Rente beträgt 10.000.000 DM, mehr als sein Feld im Bericht "
                       "fasst (höchstens 9.999.999 DM)",
         "the monthly pension comes to 10.000.000 DM, more than its report field holds (at most "
         "9.999.999 DM)"}}},
      {"NoDrawdownYears", report_kind::zielkapital, with(kZielkapital, {{"kapitalverzehr", "0"}}),
       {{"kapitalverzehr", "\"0\" liegt außerhalb des Bereichs; geben Sie ganze Jahre von 1 bis 99 "
                           "an, oder N für eine Rente ohne Kapitalverzehr",
         "\"0\" is out of range; give whole years from 1 to 99, or N for a pension without "
         "drawdown"}}},
      {"TwoDigitSavingYear", report_kind::zielkapital, with(kZielkapital, {{"sparjahr", "96"}}),
       {{"sparjahr", "\"96\" ist kein Jahr; schreiben Sie vier Ziffern, wie 1996",
         "\"96\" is not a year; write four digits, as in 1996"}}},
      {"PensionYearPast9999", report_kind::zielkapital,
       with(kZielkapital, {{"sparjahr", "9901"}, {"laufzeit", "99"}}),
       {{"sparjahr", "das Jahr, in dem die Rente beginnt, wäre 10000, mehr als sein Feld im "
                     "Bericht fasst (höchstens 9999)",
         "the year the pension starts comes to 10000, more than its report field holds (at most "
         "9999)"}}},
      {"NoughtPercentWithoutDrawdown", report_kind::zielrente,
       with(kZielrente, {{"rendite", "0"}, {"kapitalverzehr", ""}}),
       {{"rendite", "eine Rendite von 0 % bringt keine Zinsen, aus denen eine Rente ohne "
                    "Kapitalverzehr gezahlt werden könnte; geben Sie eine Rendite über 0 an oder "
                    "eine Rente mit Kapitalverzehr",
         "a return of 0 % earns no interest to pay a pension without drawdown from; give a "
         "return above 0 or a pension with drawdown"}}},
      {"CapitalNeededTooLarge", report_kind::zielrente,
       with(kZielrente, {{"rente", "8.333"}, {"rendite", "0,01"}, {"kapitalverzehr", "N"}}),
       {{"rente", "das nötige Endkapital beträgt 1.000.014.165 DM, mehr als sein Feld im Bericht "
                  "fasst (höchstens 999.999.999 DM)",
         "the final capital needed comes to 1.000.014.165 DM, more than its report field holds "
         "(at most 999.999.999 DM)"}}},
      {"HugeCapitalNeededIsOneFault", report_kind::zielrente,
       with(kZielrente, {{"rente", "999.999"}, {"rendite", "0,01"}, {"kapitalverzehr", "N"},
                         {"laufzeit", "1"}}),
       {{"rente", "das nötige Endkapital beträgt 120.006.379.994 DM, mehr als sein Feld im "
                  "Bericht fasst (höchstens 999.999.999 DM)",
         "the final capital needed comes to 120.006.379.994 DM, more than its report field holds "
         "(at most 999.999.999 DM)"}}},
      {"PensionGoalTooLarge", report_kind::zielrente, with(kZielrente, {{"rente", "1.000.000"}}),
       {{"rente", "\"1.000.000\" passt nicht in sein Feld im Bericht; der größte Betrag ist 999.999",
         "\"1.000.000\" does not fit its report field; the largest amount is 999.999"}}},
      {"CapitalYearPast9999", report_kind::zielrente,
       with(kZielrente, {{"sparjahr", "9990"}, {"laufzeit", "10"}}),
       {{"sparjahr", "das Jahr, in dem das Endkapital erreicht ist, wäre 10000, mehr als sein Feld "
                     "im Bericht fasst (höchstens 9999)",
         "the year the final capital is reached comes to 10000, more than its report field holds "
         "(at most 9999)"}}},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    const preparation p = prepare(c.report, c.given);
    // A fault and a report exclude each other: one bad entry is enough for prepare to give no list
    // at all.
    EXPECT_FALSE(p.report);
    // Stops on a different number of faults, because the loop below indexes p.errors by the length
    // of the expected list.
    ASSERT_EQ(p.errors.size(), c.expected.size());
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_EQ(p.errors[k].option, c.expected[k].option);
      // The language is passed in, so the result does not hang on the locale of the machine that
      // runs the tests.
      EXPECT_EQ(p.errors[k].message.in(language::spoken::german), c.expected[k].german);
      EXPECT_EQ(p.errors[k].message.in(language::spoken::english), c.expected[k].english);
    }
  }
}

// Feeds each option's own example back through prepare and build, so the examples a user is shown
// have to work together and not just one by one.
TEST(OptionsTest, EveryReportsExamplesMakeAReport) {
  for (report_kind report : all_reports()) {
    SCOPED_TRACE(std::string(name_of(report)));
    // name_of and report_named must undo each other for each kind.
    EXPECT_EQ(report_named(name_of(report)), report);
    inputs examples;
    for (const option_info& o : options_of(report)) {
      // An option needs a label and a help text in both languages, as a user may see either.
      EXPECT_FALSE(o.label.empty());
      EXPECT_FALSE(o.help.german.empty());
      EXPECT_FALSE(o.help.english.empty());
      // Collects the examples into one input. That works as it stands for reports whose options
      // can all be given together; sparplan needs the step below.
      examples[std::string(o.name)] = o.example;
    }
    if (report == report_kind::sparplan) {
      // The Dynamik by an amount excludes the one by a percentage, and the
      // unknown with its goal excludes the figure it stands for: each is
      // made a report of its own.
      for (const inputs& apart : {inputs{{"dynamik-betrag", ""}, {"gesucht", ""}, {"endkapital", ""}},
                                  inputs{{"dynamik-prozent", ""}, {"gesucht", ""}, {"endkapital", ""}},
                                  inputs{{"dynamik-betrag", ""}, {"sparrate", ""}}}) {
        // A fresh copy for each round, since each round takes away a different set of options.
        inputs one = examples;
        // Uses the names alone; the empty values are there because inputs is a map. Erasing makes
        // the option truly absent, where with() would leave it in place with an empty text.
        for (const auto& [name, value] : apart) one.erase(name);
        const preparation p = prepare(report, one);
        for (const input_error& e : p.errors) ADD_FAILURE() << e.option << ": " << e.message;
        ASSERT_TRUE(p.report);
      }
      // Leaves the same set as the third round above: the Dynamik by a percentage, and the unknown
      // with its goal in place of the sparrate. With all examples still in, the prepare below
      // would refuse the contradictory options. This set is thus also built, while the first two
      // are just prepared.
      examples.erase("dynamik-betrag");
      examples.erase("sparrate");
    }
    const preparation p = prepare(report, examples);
    for (const input_error& e : p.errors) ADD_FAILURE() << e.option << ": " << e.message;
    ASSERT_TRUE(p.report);
    // The module takes the list: count and widths are its own.
    const built_report built = build(*p.report);
    // The fault text is streamed so that a module which refuses the list says why.
    EXPECT_EQ(built.outcome.what, report_outcome::kind::completed) << built.outcome.fault;
    EXPECT_FALSE(built.bytes.empty());
    // The common options are on every form: titles first, the output and
    // the Rechenweg last.
    const auto options = options_of(report);
    // Guards the indexes below. With fewer than two options, size() - 2 would wrap round to a huge
    // index, and four is what the named options need.
    ASSERT_GE(options.size(), 4u);
    EXPECT_EQ(options[0].name, "titel1");
    EXPECT_EQ(options[1].name, "titel2");
    EXPECT_EQ(options[options.size() - 2].name, "ausgabe");
    EXPECT_EQ(options.back().name, "rechenweg");
  }
  // A name that belongs to no report gives an empty optional, not some default report.
  EXPECT_EQ(report_named("zinsen"), std::nullopt);
}

// Prepares bases that leave options out and looks at the fields those options would have filled.
TEST(OptionsTest, AbsentInputsTakeTheirDefaults) {
  const preparation p = prepare(report_kind::festgeld, kFestgeld);
  ASSERT_TRUE(p.report);
  EXPECT_EQ(p.report->parameters.back(), "4");             // ausgabe datei
  // The day count is seen in the number of days: 30/360 gives 719 for this term, while the
  // calendar has 730 days between the two dates.
  EXPECT_EQ(p.report->parameters.at(14), "00719");         // zinsmethode 30/360
  EXPECT_EQ(p.report->parameters.at(0), std::string(58, ' '));
  const preparation r = prepare(report_kind::ratenplan, kRatenplan);
  ASSERT_TRUE(r.report);
  // Index 7 is the agio field, which follows the two title lines, the empty field, the payment,
  // the start month and year, and the term.
  EXPECT_EQ(r.report->parameters.at(7), "0000");           // agio 0
  // Here the option is present with an empty text, which must work like an absent one and give a
  // pension without drawdown.
  const preparation z = prepare(report_kind::zielkapital, with(kZielkapital, {{"kapitalverzehr", ""}}));
  ASSERT_TRUE(z.report);
  EXPECT_EQ(z.report->parameters.at(6), "N");
}

// Whatever is typed, prepare answers with faults that are one printable
// line each, or with a list the module takes.
TEST(BadInputTest, ArbitraryBytesGivePrintableFaultsOrAReport) {
  // A fixed seed, so a failure can be repeated. The sequence of mt19937 is laid down by the
  // standard, and taking it with % avoids the library distributions, whose results may differ
  // between implementations.
  std::mt19937 random(20261221);
  // Digits, separators and code letters make many texts almost valid; the rest are control bytes,
  // a quote and bytes above 0x7F. Bytes are drawn singly, so the two bytes of ä can turn up apart,
  // and 0xFF occurs in no valid UTF-8.
  const std::string alphabet = std::string("0123456789.,/- NnJjMTKx") + "\x1b\n\r\t\"\xC3\xA4\xFF";
  // Must stand in the order of all_reports(), because the loop below takes bases[r] for the report
  // at index r without a check. A new kind of report needs its base added here, or the index runs
  // past the end.
  const std::vector<inputs> bases = {kRatenplan, kEinmalplan, kZielkapital, kZielrente, kFestgeld,
                                     kSparplan};
  // Count both outcomes, so that the test cannot pass by seeing one of them alone.
  int reports = 0, faults = 0;
  for (std::size_t r = 0; r < all_reports().size(); ++r) {
    const report_kind report = all_reports()[r];
    for (const option_info& option : options_of(report)) {
      // 300 texts for each option of each report, with the other options left at their valid base
      // values.
      for (int k = 0; k < 300; ++k) {
        std::string text;
        // 0 to 13 bytes. Length 0 tries the option as not given.
        const int length = static_cast<int>(random() % 14);
        for (int c = 0; c < length; ++c) text += alphabet[random() % alphabet.size()];
        const preparation p = prepare(report, with(bases[r], {{std::string(option.name), text}}));
        // Exactly one of the two must hold: a report without faults, or faults without a report.
        // Both together fail here, and so does neither.
        EXPECT_NE(p.report.has_value(), !p.errors.empty());
        for (const input_error& e : p.errors) {
          ++faults;
          // Joins the two languages so that one pass checks both texts.
          for (char c : e.message.german() + e.message.english()) {
            // The cast matters where char is signed: the UTF-8 bytes of an umlaut would be
            // negative there, count as less than 0x20 and fail. 0x7F is the delete character, the
            // one control code above the printable ASCII range.
            ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                << option.name << " " << ::testing::PrintToString(text) << ": " << e.message;
          }
        }
        if (p.report) {
          ++reports;
          // prepare promises a list the module accepts, so a refusal here means that a check in
          // prepare is looser than the module's own.
          ASSERT_EQ(build(*p.report).outcome.what, report_outcome::kind::completed)
              << option.name << " " << ::testing::PrintToString(text);
        }
      }
    }
  }
  // If one of these stays 0, the random texts no longer reach that branch and the checks inside it
  // have proved nothing.
  EXPECT_GT(reports, 0);
  EXPECT_GT(faults, 0);
}

// Changing the output must not disturb the rest of the list, nor the report it was taken from.
TEST(ModeTest, AnotherModeReplacesOnlyTheLastParameter) {
  const preparation p = prepare(report_kind::ratenplan, kRatenplan);
  ASSERT_TRUE(p.report);
  const prepared_report printed = with_mode(*p.report, report_mode::pcl_bold);
  // The output field is the last one, and "3" is the value that the option pcl gives as well.
  EXPECT_EQ(printed.parameters.back(), "3");
  EXPECT_EQ(output_mode(printed), report_mode::pcl_bold);
  // with_mode returns a changed copy; the original must still be the datei report it was prepared
  // as.
  EXPECT_EQ(output_mode(*p.report), report_mode::report_file);
  // Compares everything before the last field. Both lists have at least that one field, as the
  // checks above have read it, so end() - 1 is valid.
  EXPECT_EQ(std::vector(printed.parameters.begin(), printed.parameters.end() - 1),
            std::vector(p.report->parameters.begin(), p.report->parameters.end() - 1));
}

}  // namespace
}  // namespace quantomat::launcher

namespace quantomat::launcher {
namespace {

// A capital that outgrows its table column: the module prints its overflow
// mark and the report's notes name the first row and the rate. 9.999.999 DM
// pass 999.999.999,99 DM in 1/2003 at 99 % and in 1/2010 at 40 % (python3
// fractions, the capital cut to 1/100 Pfennig each year); at 5 % never.
TEST(OverflowNoteTest, NamesTheFirstRowOfEachRateThatOutgrowsItsColumn) {
  // The capital has to grow about a hundredfold to pass the column. 1,99^6 is 62 and 1,99^7 is
  // 124, so 99 % passes after 7 years, in 2003; 1,4^13 is 79 and 1,4^14 is 111, so 40 % passes
  // after 14 years, in 2010. In 15 years 5 % does little more than double it.
  const preparation p = prepare(report_kind::einmalplan, {{"einzahlung", "9.999.999"},
                                                           {"start", "01/1996"},
                                                           {"laufzeit", "15"},
                                                           {"zins", "5 99 40"}});
  ASSERT_TRUE(p.report);
  // Both rates share one note. The assertion also guards the notes[0] below.
  ASSERT_EQ(p.report->notes.size(), 1u);
  // The rate of 5 %, which stays inside its column, is not mentioned. The limit and the printed
  // mark are explained for the first rate and not repeated for the second.
  EXPECT_EQ(p.report->notes[0].english(),
            "At 99,00 % the capital outgrows its column in 1/2003 (at most 999.999.999,99 DM) "
            "and is printed as ***.***.***,** from there on; at 40,00 % from 1/2010.");
  EXPECT_EQ(p.report->notes[0].german(),
            "Bei 99,00 % wächst das Kapital ab 1/2003 über seine Spalte hinaus (höchstens "
            "999.999.999,99 DM) und wird von da an als ***.***.***,** gedruckt; bei 40,00 % ab "
            "1/2010.");
  // The same deposit and rates, but after 6 years even 99 % has reached just 62 times the deposit,
  // so the table ends before an overflow and there must be no note.
  const preparation fits = prepare(report_kind::einmalplan, {{"einzahlung", "9.999.999"},
                                                              {"start", "01/1996"},
                                                              {"laufzeit", "6"},
                                                              {"zins", "5 99 40"}});
  ASSERT_TRUE(fits.report);
  EXPECT_TRUE(fits.report->notes.empty());
}

}  // namespace
}  // namespace quantomat::launcher

namespace quantomat::launcher {
namespace {

// The bytes the module itself gives for a list, into memory.
std::string module_bytes(const prepared_report& report) {
  // The views point into report.parameters, which outlives them because the caller holds the
  // report throughout the call.
  const std::vector<std::string_view> list(report.parameters.begin(), report.parameters.end());
  memory_target target;
  // Knows two modules: whatever is not ratenplan goes to einmalplan, so it may be called for these
  // two kinds alone. The currency goes in beside the list, as it is not one of the parameters.
  const report_outcome outcome = report.report == report_kind::ratenplan
                                     ? ratenplan::run_report(list, target, report.unit)
                                     : einmalplan::run_report(list, target, report.unit);
  // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a function
  // that returns a string.
  EXPECT_EQ(outcome.what, report_outcome::kind::completed);
  // The output field decides where the bytes went: into the file for the datei mode, to the
  // printer for the others.
  return output_mode(report) == report_mode::report_file ? target.file : target.printer;
}

// A table report is built while it is prepared and keeps those bytes; a
// report changed after preparing (another currency, mode, rate or title, as
// the web page and the renderer make them) must not get the kept bytes.
TEST(KeptBuildTest, ChangedReportsAreBuiltAfresh) {
  struct change_case {
    std::string_view name;
    report_kind report;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(prepared_report&);
  };
  // The currency is not in the parameter list, so comparing lists alone would not notice the Euro
  // cases. parameters[9] is the second of ratenplan's three rates, here moved from 6,50 to 9,00 %.
  // The new title keeps the field's 58 characters, so the list stays valid. "Unchanged" covers the
  // case where the kept bytes may be used.
  const change_case cases[] = {
      {"Unchanged", report_kind::ratenplan, [](prepared_report&) {}},
      {"Euro", report_kind::ratenplan, [](prepared_report& r) { r.unit = currency::eur; }},
      {"PrinterMode", report_kind::ratenplan,
       [](prepared_report& r) { r = with_mode(r, report_mode::epson_emphasized); }},
      {"AnotherRate", report_kind::ratenplan, [](prepared_report& r) { r.parameters[9] = "0900"; }},
      {"AnotherTitle", report_kind::einmalplan,
       [](prepared_report& r) { r.parameters[0] = std::string(58, 'X'); }},
      {"EinmalplanEuro", report_kind::einmalplan, [](prepared_report& r) { r.unit = currency::eur; }},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.name);
    const preparation p = prepare(c.report, c.report == report_kind::ratenplan ? kRatenplan : kEinmalplan);
    ASSERT_TRUE(p.report);
    // Without a kept build the cases below would pass without testing anything.
    ASSERT_TRUE(p.report->built);
    // The copy takes the kept build along. The lambdas that set unit or a parameter write the
    // field directly and leave built as it was, so it no longer fits the report.
    prepared_report changed = *p.report;
    c.change(changed);
    const std::string expected = module_bytes(changed);
    // build and run are checked separately, since both can hand out the kept bytes.
    EXPECT_EQ(testing::visible(build(changed).bytes), testing::visible(expected));
    memory_target target;
    EXPECT_EQ(run(changed, target).what, report_outcome::kind::completed);
    // Picks the buffer by the mode of the changed report, as module_bytes does, because
    // PrinterMode moves the output from the file to the printer.
    EXPECT_EQ(testing::visible(output_mode(changed) == report_mode::report_file ? target.file : target.printer),
              testing::visible(expected));
  }
}

// A batch's checking pass prepares for the faults only: the same faults and
// list, but nothing built, so no note on the table.
TEST(KeptBuildTest, PreparingForTheFaultsOnlyBuildsNothing) {
  // The input of OverflowNoteTest that produces a note, chosen because a note comes from the built
  // table and so shows whether a build took place.
  const inputs overflowing = {{"einzahlung", "9.999.999"}, {"start", "01/1996"}, {"laufzeit", "15"},
                              {"zins", "5 99 40"}};
  // A term of 100 years is past the limit of 99, so both ways must give the same fault and no
  // report.
  const inputs faulty = with(overflowing, {{"laufzeit", "100"}});
  for (const inputs& given : {overflowing, faulty}) {
    const preparation whole = prepare(report_kind::einmalplan, given);
    const preparation faults = prepare(report_kind::einmalplan, given, preparing::faults_only);
    // Must hold before the loop, which reads both lists by the same index.
    ASSERT_EQ(whole.errors.size(), faults.errors.size());
    for (std::size_t k = 0; k < whole.errors.size(); ++k) {
      EXPECT_EQ(whole.errors[k].option, faults.errors[k].option);
      EXPECT_EQ(whole.errors[k].message.german(), faults.errors[k].message.german());
    }
    // Once both agree on whether there is a report, testing one of them is enough to dereference
    // both.
    ASSERT_EQ(whole.report.has_value(), faults.report.has_value());
    // The faulty input ends here, as there is no list, note or build to compare.
    if (!whole.report) continue;
    // The list must not depend on the build: a batch that passes the check is later run with these
    // same parameters.
    EXPECT_EQ(whole.report->parameters, faults.report->parameters);
    // The single note covers both rates that overflow, 99 % and 40 %.
    EXPECT_EQ(whole.report->notes.size(), 1u);
    EXPECT_TRUE(faults.report->notes.empty());
    EXPECT_TRUE(whole.report->built);
    // No kept bytes here, so a later build of this report has to run the module.
    EXPECT_FALSE(faults.report->built);
  }
}

// The kept bytes go through the target as the module's own run would: an
// open that fails is the channel failure with its error, and nothing is
// committed.
TEST(KeptBuildTest, AFailingOpenIsAChannelFailure) {
  const preparation p = prepare(report_kind::ratenplan, kRatenplan);
  ASSERT_TRUE(p.report);
  memory_target target;
  // Set before run, so that the open within it fails with this error.
  target.open_failure = error_number::access_denied;
  const report_outcome outcome = run(*p.report, target);
  EXPECT_EQ(outcome.what, report_outcome::kind::channel_failure);
  // The target's own error has to come through unchanged, so that the user can be told the cause.
  EXPECT_EQ(outcome.error, error_number::access_denied);
  // kRatenplan names no output and so goes to the file, which makes target.file the buffer to look
  // at.
  EXPECT_TRUE(target.file.empty());
}

}  // namespace
}  // namespace quantomat::launcher
