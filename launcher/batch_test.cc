// Batch mode: the CSV rows, their checks, and the reports they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/csv.h"
#include "launcher/launcher.h"

namespace quantomat::launcher {
namespace {

// Checks how CSV text is split into rows and how prepare_batch turns those rows into prepared
// reports or a list of faults. The first two tests call csv::read alone and compare fields, line
// numbers and faults in the quoting. The others hand a report kind and a CSV text, at times with
// common inputs, to prepare_batch and look at the reports and errors of the batch. Several hold
// its reports against what prepare and build give for the same inputs typed singly. Faults are
// compared as the text that describe makes of them, so wording, line and order all count. The
// tests share no state.
TEST(CsvTest, RowsAndFields) {
  struct csv_case {
    std::string_view name;
    std::string_view text;
    std::vector<std::vector<std::string>> rows;
    std::vector<long> lines;
  };
  const csv_case cases[] = {
      {"Plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"CrLfAndNoFinalLineEnd", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"QuotedCommaAndQuote", "a\n\"10.000,50\",\"sagte \"\"ja\"\"\"\n",
       {{"a"}, {"10.000,50", "sagte \"ja\""}}, {1, 2}},
      {"LineBreakInQuotes", "titel1,x\n\"eins\nzwei\",3\n4,5\n",
       {{"titel1", "x"}, {"eins\nzwei", "3"}, {"4", "5"}}, {1, 2, 4}},
      {"EmptyFields", ",,\n", {{"", "", ""}}, {1}},
      {"BlankLinesSkipped", "a\n\n1\r\n\r\n2\n", {{"a"}, {"1"}, {"2"}}, {1, 3, 5}},
      {"ByteOrderMark", "\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}, {1}},
      {"LoneCrAtTheEnd", "a,b\r", {{"a", "b"}}, {1}},
      {"SpacesKept", " a , b \n", {{" a ", " b "}}, {1}},
      {"Semicolons", "a;b\n10,5;\"x;y\"\n", {{"a", "b"}, {"10,5", "x;y"}}, {1, 2}},
      {"CommaInTheHeaderMeansCommas", "a,b;c\n1;2,3\n", {{"a", "b;c"}, {"1;2", "3"}}, {1, 2}},
  };
  for (const csv_case& c : cases) {
    SCOPED_TRACE(c.name);
    const csv::table t = csv::read(c.text);
    ASSERT_FALSE(t.fault_line) << t.fault;
    // Stops the test when the number of rows is off, since the loop below indexes records by the
    // positions of the expected rows.
    ASSERT_EQ(t.records.size(), c.rows.size());
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      EXPECT_EQ(t.records[k].fields, c.rows[k]);
      EXPECT_EQ(t.records[k].line, c.lines[k]);
    }
  }
}

// A fault in the quoting leaves a fault line, a message and no records, even though each text
// opens with a good row that was read before the fault.
TEST(CsvTest, BrokenQuotes) {
  struct fault_case {
    std::string_view name;
    std::string_view text;
    long line;
    std::string_view fault;
  };
  const fault_case cases[] = {
      {"Unclosed", "a\n\"10,5\n\n", 2, "a quoted field is not closed; end it with a double quote"},
      {"TextAfterClosingQuote", "a\n\"10\"x\n", 2,
       "a quoted field goes on after its closing quote; double a quote inside a quoted field"},
      {"QuoteInsideAField", "a\n\n1\"0\n", 3,
       "a double quote inside a field that does not start with one; put the field in double "
       "quotes and double the quote"},
  };
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    const csv::table t = csv::read(c.text);
    // Has to stop here on failure, because the next check dereferences the optional.
    ASSERT_TRUE(t.fault_line);
    EXPECT_EQ(*t.fault_line, c.line);
    EXPECT_EQ(t.fault.english(), c.fault);
    EXPECT_TRUE(t.records.empty());
  }
}

// A row must yield the parameters that its inputs give when typed singly. An empty cell counts as
// not given, so the first preparation leaves out zinsmethode and the second leaves out titel1, the
// cells that are empty in their rows.
TEST(BatchTest, ARowGivesTheReportOfTheSameInputs) {
  const std::string csv =
      "kapital,zinssatz,von,bis,verzinsung,zinsmethode,titel1\n"
      "\"10.000,00\",\"5,5\",01.01.1996,31.12.1997,J,,Erste Anlage\n"
      "\"1.000,00\",3,15.03.1995,02.11.1998,T,act/365,\n";
  // titel2 and ausgabe have no column in this text, so both rows take them from these common
  // inputs.
  const batch b = prepare_batch(report_kind::festgeld, csv, {{"titel2", "Bank"}, {"ausgabe", "pcl"}});
  // Adds a failure for each error without stopping, so a broken batch lists all its faults before
  // the size check ends the test.
  for (const batch_error& e : b.errors) ADD_FAILURE() << describe(e, "f.csv");
  ASSERT_EQ(b.reports.size(), 2u);
  const preparation first =
      prepare(report_kind::festgeld, {{"kapital", "10.000,00"}, {"zinssatz", "5,5"},
                                      {"von", "01.01.1996"}, {"bis", "31.12.1997"},
                                      {"verzinsung", "J"}, {"titel1", "Erste Anlage"},
                                      {"titel2", "Bank"}, {"ausgabe", "pcl"}});
  const preparation second =
      prepare(report_kind::festgeld, {{"kapital", "1.000,00"}, {"zinssatz", "3"},
                                      {"von", "15.03.1995"}, {"bis", "02.11.1998"},
                                      {"verzinsung", "T"}, {"zinsmethode", "act/365"},
                                      {"titel2", "Bank"}, {"ausgabe", "pcl"}});
  // Both optionals are dereferenced below, so a single preparation that failed must end the test
  // here.
  ASSERT_TRUE(first.report && second.report);
  EXPECT_EQ(b.reports[0].parameters, first.report->parameters);
  EXPECT_EQ(b.reports[1].parameters, second.report->parameters);
  // The common ausgabe has to reach the last row too, where pcl comes out as the mode pcl_bold.
  EXPECT_EQ(output_mode(b.reports[1]), report_mode::pcl_bold);
}

// The header has semicolons and no comma, so 10.000,00 and 5,5 need no quotes. The byte order mark
// must not stick to kapital. csv::read keeps the spaces around zinssatz, so prepare_batch has to
// recognise the option in spite of them.
TEST(BatchTest, ASpreadsheetsSemicolonsAndDecimalCommas) {
  const std::string csv =
      "\xEF\xBB\xBFkapital; zinssatz ;von;bis;verzinsung\r\n"
      "10.000,00;5,5;01.01.1996;31.12.1997;J\r\n";
  const batch b = prepare_batch(report_kind::festgeld, csv);
  for (const batch_error& e : b.errors) ADD_FAILURE() << describe(e, "f.csv");
  ASSERT_EQ(b.reports.size(), 1u);
  // The parameters hold hundredths padded with zeros: 10.000,00 becomes 1000000 in twelve digits,
  // and 5,5 becomes 550 in four.
  EXPECT_EQ(b.reports[0].parameters[3], "000001000000");
  EXPECT_EQ(b.reports[0].parameters[13], "0550");
}

// The three rows differ only in their kapitalverzehr cell, while the common inputs give 30. A
// column named in the header wins over the common input in each row, whatever its cell holds.
TEST(BatchTest, AColumnOverridesTheCommonInputsEvenWhenEmpty) {
  const std::string csv =
      "endkapital,laufzeit,rendite,sparjahr,kapitalverzehr\n"
      "50.000,10,\"6,5\",1996,\n"
      "50.000,10,\"6,5\",1996,N\n"
      "50.000,10,\"6,5\",1996,20\n";
  const batch b = prepare_batch(report_kind::zielkapital, csv, {{"kapitalverzehr", "30"}});
  for (const batch_error& e : b.errors) ADD_FAILURE() << describe(e, "f.csv");
  ASSERT_EQ(b.reports.size(), 3u);
  // The empty cell gives N, just as the typed N of the next row does. The common 30 must not fill
  // it; a number, such as the 20 of the third row, gives J.
  EXPECT_EQ(b.reports[0].parameters[6], "N");
  EXPECT_EQ(b.reports[1].parameters[6], "N");
  EXPECT_EQ(b.reports[2].parameters[6], "J");
  EXPECT_EQ(b.reports[2].parameters[10], "20");
}

TEST(BatchTest, EveryFaultOfEveryRowAndNoReport) {
  struct batch_case {
    std::string_view name;
    std::string_view csv;
    std::vector<std::string> expected;  // describe() of each fault in English, file "plan.csv"
  };
  const batch_case cases[] = {
      {"BadRows",
       "einzahlung,start,laufzeit,zins\n"
       "100,01/1996,10,5 6 7\n"
       "100,13/1996,10,5 6\n"
       "\"100,50\",01/1996,10,5 6 7\n",
       {"plan.csv:3: start: \"13/1996\" has no month 13; months go from 01 to 12",
        "plan.csv:3: zins: \"5 6\" gives 2 rates; give exactly three rates separated by spaces, "
        "as in 5,5 6,5 7,5",
        "plan.csv:4: einzahlung: \"100,50\" has decimals; this field takes whole DM, as in 100 "
        "or 100,00"}},
      {"LinesCountTheLineBreaksInQuotes",
       "titel1,einzahlung,start,laufzeit,zins\n"
       "\"zwei\nZeilen\",100,01/1996,10,5 6 7\n"
       "x,100,01/1996,100,5 6 7\n",
       {"plan.csv:2: titel1: the character (U+000A) has no code page 437 byte; a title takes "
        "letters, digits and signs of code page 437, such as ä, ö, ü and ß",
        "plan.csv:4: laufzeit: \"100\" is out of range; give whole years from 1 to 99"}},
      {"UnknownAndDoubledColumns",
       "einzahlung,start,start,dauer,\n1,2,3,4,5\n",
       {"plan.csv:1: start: two columns have this name; give each option only once",
        "plan.csv:1: dauer: not an option of ratenplan; the columns are named by the options "
        "titel1, titel2, einzahlung, start, laufzeit, agio, zins, waehrung, ausgabe, rechenweg",
        "plan.csv:1: a column has no name; the columns are named by the options titel1, titel2, "
        "einzahlung, start, laufzeit, agio, zins, waehrung, ausgabe, rechenweg"}},
      {"FieldCount",
       "einzahlung,start,laufzeit,zins\n100,01/1996,10\n",
       {"plan.csv:2: the row has 3 fields, but the header names 4 columns"}},
      {"MissingInput",
       "einzahlung,start,laufzeit\n100,01/1996,10\n",
       {"plan.csv:2: zins: the rates are missing; give three such as 5,5 6,5 7,5"}},
      {"Empty", "", {"plan.csv:1: the file has no header row; the first row names the columns "
                     "with option names, as in einzahlung,start"}},
      {"HeaderOnly", "einzahlung,start,laufzeit,zins\r\n",
       {"plan.csv:1: the file has no rows below its header"}},
      {"BrokenQuote", "einzahlung,start,laufzeit,zins\n\"100,01/1996,10,5 6 7\n",
       {"plan.csv:2: a quoted field is not closed; end it with a double quote"}},
  };
  for (const batch_case& c : cases) {
    SCOPED_TRACE(c.name);
    const batch b = prepare_batch(report_kind::ratenplan, c.csv);
    EXPECT_TRUE(b.reports.empty());
    // The whole list is compared, so a missing, extra or reordered fault fails as well as a wrong
    // word.
    std::vector<std::string> described;
    for (const batch_error& e : b.errors) {
      // English has to be asked for; without a language, describe answers in German, as the next
      // test relies on.
      described.push_back(describe(e, "plan.csv", language::spoken::english));
    }
    EXPECT_EQ(described, c.expected);
  }
}

// Covers the German wording and, beyond the cases above, the suggestions for misspelt names:
// einzahlng is answered with einzahlung alone, while dauer gets the whole list of options.
TEST(BatchTest, TheFaultsInGerman) {
  struct batch_case {
    std::string_view name;
    std::string_view csv;
    std::vector<std::string> expected;  // describe() of each fault in German
  };
  const batch_case cases[] = {
      {"BadRows",
       "einzahlung,start,laufzeit,zins\n"
       "100,13/1996,10,5 6\n",
       {"plan.csv:2: start: \"13/1996\" hat keinen Monat 13; Monate gehen von 01 bis 12",
        "plan.csv:2: zins: \"5 6\" nennt 2 Zinssätze; geben Sie genau drei an, durch "
        "Leerzeichen getrennt, wie 5,5 6,5 7,5"}},
      {"MisspeltAndUnknownColumns",
       "einzahlng,start,start,dauer,\n1,2,3,4,5\n",
       {"plan.csv:1: einzahlng: keine Option von ratenplan; gemeint ist wohl einzahlung",
        "plan.csv:1: start: zwei Spalten tragen diesen Namen; geben Sie jede Option nur einmal an",
        "plan.csv:1: dauer: keine Option von ratenplan; die Spalten heißen wie die Optionen "
        "titel1, titel2, einzahlung, start, laufzeit, agio, zins, waehrung, ausgabe, rechenweg",
        "plan.csv:1: eine Spalte hat keinen Namen; die Spalten heißen wie die Optionen titel1, "
        "titel2, einzahlung, start, laufzeit, agio, zins, waehrung, ausgabe, rechenweg"}},
      {"FieldCount", "einzahlung,start,laufzeit,zins\n100,01/1996,10\n",
       {"plan.csv:2: die Zeile hat 3 Felder, die Kopfzeile nennt aber 4 Spalten"}},
      {"MissingInput", "einzahlung,start,laufzeit\n100,01/1996,10\n",
       {"plan.csv:2: zins: die Zinssätze fehlen; geben Sie drei an, etwa 5,5 6,5 7,5"}},
      {"Empty", "",
       {"plan.csv:1: die Datei hat keine Kopfzeile; die erste Zeile benennt die Spalten mit "
        "Optionsnamen, wie in einzahlung,start"}},
      {"HeaderOnly", "einzahlung,start,laufzeit,zins\r\n",
       {"plan.csv:1: die Datei hat keine Zeilen unter ihrer Kopfzeile"}},
      {"BrokenQuote", "einzahlung,start,laufzeit,zins\n\"100,01/1996,10,5 6 7\n",
       {"plan.csv:2: ein Feld in Anführungszeichen ist nicht geschlossen; beenden Sie es mit "
        "einem Anführungszeichen"}},
      {"MisspeltChoice", "einzahlung,start,laufzeit,zins,ausgabe\n100,01/1996,10,5 6 7,epson-fet\n",
       {"plan.csv:2: ausgabe: \"epson-fet\" ist keine Ausgabe; gemeint ist wohl \"epson-fett\""}},
  };
  for (const batch_case& c : cases) {
    SCOPED_TRACE(c.name);
    const batch b = prepare_batch(report_kind::ratenplan, c.csv);
    std::vector<std::string> described;
    for (const batch_error& e : b.errors) described.push_back(describe(e, "plan.csv"));
    EXPECT_EQ(described, c.expected);
  }
}

// Both sides are joined in row order, so a report that is swapped, dropped or altered by being
// part of a batch changes the joined bytes.
TEST(BatchTest, BuiltReportsAreTheSingleReportsInOrder) {
  std::string csv = "einzahlung,start,laufzeit,zins\n";
  std::string expected;
  for (int k = 1; k <= 20; ++k) {
    // Payments run from 50 to 1000 and the years are multiples of 14 up to 98, within the 1 to 99
    // that laufzeit takes: k = 1 gives 28, k = 6 gives 98, k = 7 gives 14. Neighbouring rows
    // differ in both values, so a swap shows.
    const std::string payment = std::to_string(50 * k), years = std::to_string((k % 7 + 1) * 14);
    // The rates hold decimal commas while the header makes the comma the separator, so this field
    // must be quoted.
    csv += payment + ",03/1990," + years + ",\"4,5 5 5,5\"\n";
    const preparation p = prepare(report_kind::ratenplan, {{"einzahlung", payment},
                                                            {"start", "03/1990"},
                                                            {"laufzeit", years},
                                                            {"zins", "4,5 5 5,5"}});
    ASSERT_TRUE(p.report);
    expected += build(*p.report).bytes;
  }
  const batch b = prepare_batch(report_kind::ratenplan, csv);
  ASSERT_EQ(b.reports.size(), 20u);
  std::string bytes;
  for (const prepared_report& r : b.reports) {
    const built_report built = build(r);
    // Checked before the bytes are joined, so that a report that did not complete shows up as such
    // and not as a mere difference in bytes.
    ASSERT_EQ(built.outcome.what, report_outcome::kind::completed);
    bytes += built.bytes;
  }
  EXPECT_EQ(bytes, expected);
}

// sparplan in a batch: a column per option (the Dynamik's names with their
// dash), a solved figure, each row the single report of its inputs, and a
// row's fault named with its line and option.
TEST(BatchTest, SavingsPlansByTheirOptions) {
  // Semicolons separate here, so 250,50 and 4,125 stay unquoted. Each row takes another path: Anna
  // a term in years with inflation, Bernd an empty sparrate that gesucht asks for, with endkapital
  // as the goal, and Clara a term in months.
  const std::string csv =
      "titel1;sparrate;beginn;jahre;monate;zins;dynamik-prozent;inflation;gesucht;endkapital;anfangskapital\n"
      "Anna;100;01.01.2026;1;;3;;2;;;\n"
      "Bernd;;01.01.2026;25;;3;2;;sparrate;100.000;5.000\n"
      "Clara;250,50;15.03.1999;;18;4,125;;;;;\n";
  const batch b = prepare_batch(report_kind::sparplan, csv);
  // The streamed part is evaluated only when the check fails, so errors.front() is not called on
  // an empty list.
  ASSERT_TRUE(b.errors.empty()) << b.errors.front().option << ": " << b.errors.front().message;
  ASSERT_EQ(b.reports.size(), 3u);
  // Only the filled cells of each row appear here, because an empty cell must act like an option
  // left out, as monate does for Anna.
  const std::vector<inputs> singles = {
      {{"titel1", "Anna"}, {"sparrate", "100"}, {"beginn", "01.01.2026"}, {"jahre", "1"}, {"zins", "3"},
       {"inflation", "2"}},
      {{"titel1", "Bernd"}, {"beginn", "01.01.2026"}, {"jahre", "25"}, {"zins", "3"}, {"dynamik-prozent", "2"},
       {"gesucht", "sparrate"}, {"endkapital", "100.000"}, {"anfangskapital", "5.000"}},
      {{"titel1", "Clara"}, {"sparrate", "250,50"}, {"beginn", "15.03.1999"}, {"monate", "18"}, {"zins", "4,125"}},
  };
  for (std::size_t k = 0; k < singles.size(); ++k) {
    const preparation p = prepare(report_kind::sparplan, singles[k]);
    ASSERT_TRUE(p.report) << k;
    EXPECT_EQ(build(b.reports[k]).bytes, build(*p.report).bytes) << "row " << k + 2;
  }
  EXPECT_EQ(b.reports[2].unit, currency::dm);  // a start before 2002

  const batch faulty = prepare_batch(report_kind::sparplan,
                                     "sparrate,beginn,jahre,zins,dynamik-betrag,dynamik-prozent\n"
                                     "100,01.01.2026,1,3,,\n"
                                     "100,01.01.2026,1,3,5,2\n");
  ASSERT_EQ(faulty.errors.size(), 1u);
  // The message opens with "und" because describe puts the option name before it and the sentence
  // runs on from that name.
  EXPECT_EQ(describe(faulty.errors[0], "plaene.csv"),
            "plaene.csv:3: dynamik-betrag: und dynamik-prozent sind beide angegeben; die Sparrate steigt "
            "entweder um einen Prozentsatz oder um einen Betrag: geben Sie eines davon an");
  EXPECT_TRUE(faulty.reports.empty());
}

}  // namespace
}  // namespace quantomat::launcher
