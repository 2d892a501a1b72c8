// The launcher's messages in both languages, and what people write besides
// the canonical notation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/input.h"
#include "launcher/launcher.h"
#include "launcher/phrases.h"

namespace quantomat::launcher {
namespace {

// Checks the message catalogue directly and everything else through prepare, without running a
// report itself. Those cases take one of three constant input sets, let with lay the input under
// test over a copy, and compare the resulting parameter list, faults or notes exactly. The sets
// must stay sound and free of notes of their own: a fault or note that shows up is then due to the
// changed input, and the exact counts and lists below hold.
TEST(CatalogTest, EveryMessageHasBothLanguages) {
  for (const language::phrase* p : phrases::kAll) {
    // The fault comes back as text and empty means none, so a failure prints what is wrong with
    // the phrase.
    EXPECT_EQ(language::phrase_fault(*p), "");
  }
  for (report_kind report : all_reports()) {
    for (const option_info& o : options_of(report)) {
      // Without the trace a failure in these nested loops would not say which report's option it
      // came from.
      SCOPED_TRACE(std::string(name_of(report)) + " " + std::string(o.name));
      EXPECT_EQ(language::phrase_fault(o.help), "");
      // Catches a help line copied into both languages, which the check for a fault need not
      // notice.
      EXPECT_NE(o.help.german, o.help.english);
    }
  }
}

// The base comes by value, so the shared constants stay unchanged. A name the base has is
// overwritten; one it lacks is added, as agio is for ratenplan.
inputs with(inputs base, const inputs& changes) {
  for (const auto& [name, value] : changes) base[name] = value;
  return base;
}

const inputs kRatenplan = {{"einzahlung", "100"}, {"start", "01/1996"}, {"laufzeit", "10"},
                           {"zins", "5,5 6,5 7,5"}};
// Starts before 01.01.2002 and names no waehrung, so the report is in DM. The currency cases below
// rely on that: with a later start their expected messages would no longer fit.
const inputs kFestgeld = {{"kapital", "10.000,00"}, {"zinssatz", "5,5"}, {"von", "01.01.1996"},
                          {"bis", "31.12.1997"}, {"verzinsung", "J"}};
const inputs kZielkapital = {{"endkapital", "50.000"}, {"laufzeit", "10"}, {"rendite", "6,5"},
                             {"sparjahr", "1996"}, {"kapitalverzehr", "20"}};

// Compares lists, not texts, so the two spellings only have to mean the same value.
TEST(NotationTest, EverydaySpellingsGiveTheListOfTheCanonicalForm) {
  struct notation_case {
    std::string_view name;
    report_kind report;
    inputs base;
    std::string option;
    std::string everyday;
    std::string canonical;
  };
  const notation_case cases[] = {
      {"PercentAfterARate", report_kind::festgeld, kFestgeld, "zinssatz", "6,5%", "6,5"},
      {"PercentAfterASpace", report_kind::festgeld, kFestgeld, "zinssatz", "6,5 %", "6,5"},
      {"PercentAfterANoBreakSpace", report_kind::festgeld, kFestgeld, "zinssatz", "6,5\u00A0%", "6,5"},
      {"PercentOnEachOfThree", report_kind::ratenplan, kRatenplan, "zins", "5,5 % 6,5% 7,5 %",
       "5,5 6,5 7,5"},
      {"PercentOnTheAgio", report_kind::ratenplan, kRatenplan, "agio", "3 %", "3"},
      {"CurrencyAfterAnAmount", report_kind::festgeld, kFestgeld, "kapital", "10.000 DM", "10.000"},
      {"CurrencyWithoutSpace", report_kind::festgeld, kFestgeld, "kapital", "10.000DM", "10.000"},
      {"CurrencyInSmallLetters", report_kind::festgeld, kFestgeld, "kapital", "10.000,50 dm",
       "10.000,50"},
      {"DashForNoPfennig", report_kind::festgeld, kFestgeld, "kapital", "10.000,-", "10.000,00"},
      {"TwoDashes", report_kind::festgeld, kFestgeld, "kapital", "10.000,--", "10.000,00"},
      {"DashAndCurrency", report_kind::festgeld, kFestgeld, "kapital", "10.000,- DM", "10.000"},
      {"DashInAWholeField", report_kind::zielkapital, kZielkapital, "endkapital", "50.000,-",
       "50000"},
      {"SpaceBetweenThousands", report_kind::festgeld, kFestgeld, "kapital", "10 000,00",
       "10.000,00"},
      {"NoBreakSpaceBetweenThousands", report_kind::festgeld, kFestgeld, "kapital",
       "1\u00A0000\u00A0000,00", "1.000.000,00"},
      {"NarrowNoBreakSpace", report_kind::festgeld, kFestgeld, "kapital", "10\u202F000", "10000"},
      {"SpacesAndCurrency", report_kind::zielkapital, kZielkapital, "endkapital", "50 000 DM",
       "50.000"},
      {"IsoStartDate", report_kind::festgeld, kFestgeld, "von", "1996-01-01", "01.01.1996"},
      {"IsoEndDate", report_kind::festgeld, kFestgeld, "bis", "1997-12-31", "31.12.1997"},
  };
  for (const notation_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides differ in this one input alone, so a difference in the lists can only come from
    // its spelling.
    const preparation everyday = prepare(c.report, with(c.base, {{c.option, c.everyday}}));
    const preparation canonical = prepare(c.report, with(c.base, {{c.option, c.canonical}}));
    // Printed before the assertion below, which would only say that there is no report, not why.
    for (const input_error& e : everyday.errors) ADD_FAILURE() << e.option << ": " << e.message;
    // Guards the access further down. A failed ASSERT leaves the whole test, so the remaining
    // cases do not run either.
    ASSERT_TRUE(everyday.report);
    ASSERT_TRUE(canonical.report);
    // The whole list is compared, figures computed from the input included. A sparplan case would
    // prove little here, since its list holds only the output mode.
    EXPECT_EQ(everyday.report->parameters, canonical.report->parameters);
  }
}

TEST(NotationTest, NearMissesStayFaultsThatNameTheirFault) {
  struct miss_case {
    std::string_view name;
    std::string option;
    std::string typed;
    std::string german;
  };
  // Every row is laid over the festgeld set, so an option named here must be one of festgeld's.
  const miss_case cases[] = {
      {"OtherCurrency", "kapital", "10.000,- EUR",
       "\"10.000,- EUR\" ist in EUR, der Bericht rechnet aber in DM; geben Sie den Betrag in DM "
       "an, wie 10.000,50 DM"},
      {"EuroSign", "kapital", "10.000 €",
       "\"10.000 €\" ist in EUR, der Bericht rechnet aber in DM; geben Sie den Betrag in DM an, "
       "wie 10.000,50 DM"},
      {"NoCurrency", "kapital", "10.000 Mark",
       "\"10.000 Mark\" endet auf \"Mark\", das keine Währung ist; nach dem Betrag steht "
       "höchstens die Währung DM, wie 10.000,50 DM"},
      {"CurrencyAlone", "kapital", "DM",
       "\"DM\" ist kein Betrag; schreiben Sie Ziffern mit einem Komma vor den Dezimalstellen, wie "
       "10.000,50"},
      {"CurrencyFirst", "kapital", "DM 10.000",
       "\"DM 10.000\" ist kein Betrag; schreiben Sie Ziffern mit einem Komma vor den "
       "Dezimalstellen, wie 10.000,50"},
      {"ThreeDashes", "kapital", "10.000,---",
       "\"10.000,---\" ist kein Betrag; schreiben Sie Ziffern mit einem Komma vor den "
       "Dezimalstellen, wie 10.000,50"},
      {"SpaceInTheDecimals", "kapital", "10 000,5 0",
       "\"10 000,5 0\" ist kein Betrag; schreiben Sie Ziffern mit einem Komma vor den "
       "Dezimalstellen, wie 10.000,50"},
      {"SpaceBeforeFourDigits", "kapital", "1 0000",
       "\"1 0000\" hat ein Leerzeichen, auf das nicht drei Ziffern folgen; ein Leerzeichen steht "
       "nur zwischen Tausendern, wie in 10 000,50"},
      {"TwoPercents", "zinssatz", "6,5 %%",
       "\"6,5 %%\" ist kein Prozentsatz; schreiben Sie eine Zahl von 0 bis 99,99, wie 6,5 "
       "oder 6,5 %"},
      {"PercentOfHundred", "zinssatz", "100 %",
       "\"100 %\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,99"},
      {"IsoWithTwoDigitYear", "von", "96-01-01",
       "\"96-01-01\" hat kein vierstelliges Jahr; schreiben Sie JJJJ-MM-TT, wie 1996-01-05"},
      {"IsoMonthThirteen", "von", "1996-13-01",
       "\"1996-13-01\" hat keinen Monat 13; Monate gehen von 01 bis 12"},
      {"DayFirstWithDashes", "von", "01-01-1996",
       "\"01-01-1996\" ist kein Datum; schreiben Sie TT.MM.JJJJ, wie 05.01.1996 (oder JJJJ-MM-TT, "
       "wie 1996-01-05)"},
  };
  for (const miss_case& c : cases) {
    SCOPED_TRACE(c.name);
    const preparation p = prepare(report_kind::festgeld, with(kFestgeld, {{c.option, c.typed}}));
    // Exactly one fault: a bad input must not bring follow-on faults from figures that depend on
    // it. The assertion also guards the index below.
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0].option, c.option);
    EXPECT_EQ(p.errors[0].message.german(), c.german);
  }
}

TEST(TypoTest, AChoiceOrOptionInAnotherCaseGetsItsSpelling) {
  const preparation output = prepare(report_kind::festgeld, with(kFestgeld, {{"ausgabe", "Datei"}}));
  ASSERT_EQ(output.errors.size(), 1u);
  EXPECT_EQ(output.errors[0].message.german(),
            "\"Datei\" ist keine Ausgabe; gemeint ist wohl \"datei\"");
  // The map tells case apart, so "Kapital" stands beside the base's sound "kapital". The required
  // input is still there, and the unknown name is the only fault.
  const preparation option = prepare(report_kind::festgeld, with(kFestgeld, {{"Kapital", "1"}}));
  ASSERT_EQ(option.errors.size(), 1u);
  EXPECT_EQ(option.errors[0].message.german(),
            "keine Option von festgeld; gemeint ist wohl kapital");
  // The compounding and the day count take either case.
  EXPECT_TRUE(prepare(report_kind::festgeld, with(kFestgeld, {{"verzinsung", "m"},
                                                               {"zinsmethode", "ACT/365"}}))
                  .report);
}

TEST(TitleTest, TypographicSignsAreWrittenAsOnATypewriterWithANoteEach) {
  const preparation p = prepare(
      report_kind::festgeld,
      with(kFestgeld, {{"titel1", "„Sparen“ – ‚jetzt‘… für 5 €"}, {"titel2", "Meyer’s — Bank"}}));
  for (const input_error& e : p.errors) ADD_FAILURE() << e.option << ": " << e.message;
  ASSERT_TRUE(p.report);
  // Counts bytes, so the text must already be in code page 437, one byte a character, and at most
  // 58 long; beyond that the unsigned subtraction would wrap. "Meyer's - Bank" has 14 bytes and
  // gets 44 spaces.
  const auto padded = [](std::string t) { return t + std::string(58 - t.size(), ' '); };
  // \x81 is ü in code page 437. The hex escape ends there because r is no hex digit.
  EXPECT_EQ(p.report->parameters[0], padded("\"Sparen\" - 'jetzt'... f\x81r 5 EUR"));
  // Index 2, because the list's second entry is the empty one between the titles.
  EXPECT_EQ(p.report->parameters[2], padded("Meyer's - Bank"));
  std::vector<std::string> german, english;
  for (const language::text& note : p.report->notes) {
    german.push_back(note.german());
    english.push_back(note.english());
  }
  const std::string typewriter = ", wie auf einer Schreibmaschine";
  // The whole vector is compared, so order counts: titel1 before titel2, and within a title the
  // signs as they occur. The ü is converted without a note.
  EXPECT_EQ(german, (std::vector<std::string>{
                        "titel1: „ steht im Bericht als \"" + typewriter,
                        "titel1: “ steht im Bericht als \"" + typewriter,
                        "titel1: – steht im Bericht als -" + typewriter,
                        "titel1: ‚ steht im Bericht als '" + typewriter,
                        "titel1: ‘ steht im Bericht als '" + typewriter,
                        "titel1: … steht im Bericht als ..." + typewriter,
                        "titel1: € steht im Bericht als EUR" + typewriter,
                        "titel2: ’ steht im Bericht als '" + typewriter,
                        "titel2: — steht im Bericht als -" + typewriter,
                    }));
  EXPECT_EQ(english.front(), "titel1: „ is written as \" in the report, as on a typewriter");
  // The replacements count towards the 58 characters as what is printed.
  const preparation long_one =
      prepare(report_kind::festgeld, with(kFestgeld, {{"titel1", std::string(56, 'x') + "…"}}));
  // 56 letters and one sign are 57 characters as typed, which would fit; the sign becomes three
  // dots, which makes 59.
  ASSERT_EQ(long_one.errors.size(), 1u);
  // The dots after the 40 letters mark where the quoted value is cut; they are not the replaced
  // sign.
  EXPECT_EQ(long_one.errors[0].message.english(),
            "\"" + std::string(40, 'x') + "...\" has 59 characters; a title holds at most 58");
}

}  // namespace
}  // namespace quantomat::launcher
