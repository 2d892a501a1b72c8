// The quantomat program end to end, as a child process: a person's figures
// in, the module's report out.
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

const std::string kQuantomat = QUANTOMAT_LAUNCHER;

// These cases are worded in English: the program runs under an English
// locale (the German wording is checked in language_cases_test.cc).
const bool kEnglish = (english_locale_for_programs(), true);

// resize counts bytes, not characters, so a title has to be in code page 437 before it is padded:
// in UTF-8 an "ü" would use up two of the 58. A longer title is cut, and an empty one becomes 58
// blanks, which is what the parameter list holds for a title not given.
std::string padded(std::string title) {
  title.resize(58, ' ');
  return title;
}

// A title as the module gets it: code page 437 bytes padded to 58.
std::string title437(std::string_view utf8) { return padded(cp437(utf8)); }

// A person's figures for one report, with the option values by name.
struct figures {
  // Used twice: as the subcommand of quantomat and, through program_path, to find the module's own
  // program.
  std::string report;
  // A vector of pairs and not a map, so that the options reach the command line in the order
  // written here.
  std::vector<std::pair<std::string, std::string>> options;  // "--von", "05.01.1996"

  // The command line, with options changed or added ("" drops an option).
  std::vector<std::string> arguments(const std::map<std::string, std::string>& changes = {},
                                     std::vector<std::string> extra = {}) const {
    // Builds the line in three steps: the person's own options with changes put in place, then
    // changes for options the person doesn't have, then extra. A change used in the first step is
    // erased from left so that it isn't added a second time.
    std::vector<std::string> args = {report};
    std::map<std::string, std::string> left = changes;
    for (const auto& [option, value] : options) {
      auto changed = left.find(option);
      const bool is_changed = changed != left.end();
      const std::string v = is_changed ? changed->second : value;
      if (is_changed) left.erase(changed);
      // Only a change to "" drops an option. An empty value of the person's own, as
      // --ohne-kapitalverzehr has in kZielrente, stays on the line.
      if (v.empty() && is_changed) continue;
      append(args, option, v);
    }
    // An option the person doesn't have is not dropped when its change is "": it would be passed
    // with an empty argument. A caller that wants it left out must leave it out of changes.
    for (const auto& [option, value] : left) append(args, option, value);
    // The extra words go last and unchanged, so a test can put a flag, a stray word or an option
    // without its value at the very end.
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

 private:
  // Decides how many arguments an option takes: three or so for --zins, none for
  // --ohne-kapitalverzehr, one for the others.
  static void append(std::vector<std::string>& args, const std::string& option,
                     const std::string& value) {
    args.push_back(option);
    if (option == "--zins") {
      // Three values, as a shell splits them.
      std::size_t start = 0;
      // For "5 6,5 8" the blanks are at 1 and 5, which gives "5", "6,5" and, with npos ending the
      // loop, "8". The count isn't checked, so a test can pass two or four rates. An empty value
      // still gives one empty argument.
      while (start <= value.size()) {
        const std::size_t space = value.find(' ', start);
        args.push_back(value.substr(start, space - start));
        if (space == std::string::npos) break;
        start = space + 1;
      }
    } else if (option != "--ohne-kapitalverzehr") {
      // The flag --ohne-kapitalverzehr never gets here: its name stands alone on the line, as a
      // word after it would be a stray argument.
      args.push_back(value);
    }
  }
};

// The five sets below are whole and valid: run unchanged, each ends with status 0. The failing
// cases are made from them by changes, so a case differs from a good run only in what it names.
// Numbers are in German notation, with a comma for decimals and a point between thousands.
const figures kRatenplan = {"ratenplan",
                            {{"--titel1", "Sparplan Familie Müller"},
                             {"--titel2", "Vorschlag vom 21.12.2026"},
                             {"--einzahlung", "100"},
                             {"--start", "03/1996"},
                             {"--laufzeit", "3"},
                             {"--agio", "5"},
                             {"--zins", "5 6,5 8"}}};
const figures kEinmalplan = {"einmalplan",
                             {{"--titel1", "Einmalanlage Familie Muster"},
                              {"--einzahlung", "10.000"},
                              {"--start", "01/1995"},
                              {"--laufzeit", "7"},
                              {"--agio", "5"},
                              {"--zins", "5 6 7,5"}}};
// The savings year 2010 matters beyond the list of parameters: without --waehrung this report is
// worded in EUR, while the sets that start in the 1990s come out in DM.
const figures kZielkapital = {"zielkapital",
                              {{"--titel1", "Sparziel Endkapital"},
                               {"--endkapital", "50.000"},
                               {"--laufzeit", "15"},
                               {"--rendite", "7,5"},
                               {"--sparjahr", "2010"},
                               {"--kapitalverzehr", "15"}}};
// The empty value belongs to a flag; append writes the name and leaves the value out.
const figures kZielrente = {"zielrente",
                            {{"--titel1", "Sparziel Monatsrente"},
                             {"--rente", "2.000"},
                             {"--laufzeit", "25"},
                             {"--rendite", "6,5"},
                             {"--sparjahr", "2001"},
                             {"--ohne-kapitalverzehr", ""}}};
// There is no --titel2 here, and festgeld then fills the second title line itself with the day
// count and the crediting, as the parameter list below shows.
const figures kFestgeld = {"festgeld",
                           {{"--titel1", "Festgeld Familie Muster"},
                            {"--kapital", "10.000,00"},
                            {"--zinssatz", "5,5"},
                            {"--von", "05.01.1996"},
                            {"--bis", "31.12.1997"},
                            {"--verzinsung", "J"}}};

// Pointers to the sets above, so a loop over the reports works on the same objects that the single
// tests use.
const figures* const kAllFigures[] = {&kRatenplan, &kEinmalplan, &kZielkapital, &kZielrente,
                                      &kFestgeld};

// Empty lines in the middle are kept, since an empty parameter is a line of its own, and a newline
// at the very end adds no further line: "a\n\nb\n" gives "a", "" and "b". Text after the last
// newline still counts as a line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The number is passed as text to keep its leading zeros, as in "065". In the failures tested
// below this comes first on standard error, and the line in words follows it.
std::string diagnostic(std::string_view number) {
  return "\r\nRun time error number: " + std::string(number) + " \r\n";
}

// Stands for a report already in the file, 19 bytes long. It ends in "\r\f" as a report does, and
// tests look for these bytes unchanged in front of what a run appends, or alone after a run that
// fails.
constexpr std::string_view kOldBytes = "an earlier report\r\f";

// In zielkapital, f is 12 + 6,5 * 0,075 = 12,4875 and s(15) about 26,118. 50.000 / 326,15 = 153,3
// rounds up to 154 a month, 50.000 / 2,9589 rounds up to 16.899, and the pension of 453,6 is cut
// to 453. In festgeld the 715 days are 360 + 330 + 25, with the 31st counted as the 30th, and
// appear again as 25 days, 11 months and 1 year.
TEST(QuantomatTest, ParameterListHoldsTheFiguresWorkedOutByHand) {
  // Worked out with exact fractions: zielkapital r = ceil(E / (f s(n))),
  // deposit ceil(E / q^n), pension floor(E q^m / (f s(m))); zielrente
  // E = ceil(R f / i); festgeld 715 days (30/360), 550,00 for the year, then
  // 10.550,00 * 5,5 % * 355 / 360 = 572,19.
  struct list_case {
    const figures* person;
    std::vector<std::string> parameters;
  };
  // The fields have fixed widths with leading zeros and no decimal sign: "0650" is 6,50 %,
  // "000001000000" is 10.000,00, and "000000000000112219" is the interest 550,00 + 572,19 =
  // 1.122,19. The end years are sums, as in 2010 + 15 = 2025.
  const list_case cases[] = {
      {&kRatenplan,
       {title437("Sparplan Familie Müller"), "", title437("Vorschlag vom 21.12.2026"), "0100",
        "03", "1996", "03", "0500", "0500", "0650", "0800", "4"}},
      {&kEinmalplan,
       {title437("Einmalanlage Familie Muster"), "", padded(""), "0010000", "01", "1995", "07",
        "0500", "0500", "0600", "0750", "4"}},
      {&kZielkapital,
       {title437("Sparziel Endkapital"), "", padded(""), "0000453", "15", "0750", "J", "00050000",
        "0000154", "00016899", "15", "2010", "2025", "4"}},
      {&kZielrente,
       {title437("Sparziel Monatsrente"), "", padded(""), "002000", "25", "0650", "N", "000382231",
        "00000523", "000079175", "00", "2001", "2026", "4"}},
      // Without --titel2 the second title line names the terms.
      {&kFestgeld,
       {title437("Festgeld Familie Muster"), "", title437("30/360 (deutsche Zinsmethode), jährliche Gutschrift"),
        "000001000000", "1996", "01", "05",
        "1997", "12", "31", "000000000000112219", "000000000001112219", "J", "0550", "00715",
        "025", "00011", "001", "4"}},
  };
  for (const list_case& c : cases) {
    // A new folder for each case; a report left by an earlier case would spoil the check that none
    // was written.
    scratch_dir dir;
    const run_result r = run_program(kQuantomat, c.person->arguments({}, {"--parameter"}),
                                     {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, 0) << c.person->report << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines_of(r.out), c.parameters) << c.person->report;
    EXPECT_FALSE(dir.read("QUANTOMA.TXT")) << "--parameter writes no report";
  }
}

// Runs every report by two ways, through quantomat and by calling the module's program with the
// list that --parameter prints, and compares the two files. The list is checked by hand in the
// test above, so here only the way from list to report is in question.
TEST(QuantomatTest, ReportIsTheModuleProgramsOwnForThePrintedList) {
  for (const figures* person : kAllFigures) {
    const run_result listed =
        run_program(kQuantomat, person->arguments({}, {"--parameter"}), {});
    ASSERT_EQ(listed.exit_status, 0) << person->report << listed.err;
    // One line becomes one argument of the module's program, so an empty line has to stay as an
    // empty argument or the later ones would move up.
    const std::vector<std::string> parameters = lines_of(listed.out);

    scratch_dir launched, direct;
    // Both folders start a pass with the same content, once with an earlier report and once with
    // an empty file, so that appending is compared as well as the report itself.
    for (const std::string& old : {std::string(kOldBytes), std::string()}) {
      launched.write("QUANTOMA.TXT", old);
      direct.write("QUANTOMA.TXT", old);
      // The programs print DM whatever the date.
      const run_result by_launcher = run_program(
          kQuantomat, person->arguments({{"--waehrung", "DM"}}), {.cwd = launched.path()});
      EXPECT_EQ(by_launcher.exit_status, 0) << person->report << by_launcher.err;
      EXPECT_EQ(by_launcher.out, "");
      const run_result by_program =
          run_program(program_path(person->report), parameters, {.cwd = direct.path()});
      ASSERT_EQ(by_program.exit_status, 0) << person->report << by_program.err;
      const std::string expected = direct.read("QUANTOMA.TXT").value();
      // Guards the comparison: two runs that wrote nothing would also leave equal files. The
      // report must add more than 100 bytes to what was there.
      ASSERT_GT(expected.size(), old.size() + 100);
      EXPECT_TRUE(same_report(expected, launched.read("QUANTOMA.TXT").value()))
          << person->report;
    }
  }
}

// The output mode is part of the parameter list, so the list is asked for with the same --ausgabe
// before it is handed to the module's program. Each way has its own folder and its own file as the
// printer.
TEST(QuantomatTest, PrinterModesSendTheModulesPrinterBytes) {
  for (const char* output : {"epson-doppeldruck", "epson-fett", "pcl"}) {
    const std::vector<std::string> args = kFestgeld.arguments({{"--ausgabe", output}});
    std::vector<std::string> list_args = args;
    list_args.push_back("--parameter");
    const run_result listed = run_program(kQuantomat, list_args, {});
    ASSERT_EQ(listed.exit_status, 0) << listed.err;
    scratch_dir launched, direct;
    // The file that plays the printer must exist before the run: a printer path that is missing
    // ends with status 32 and is not created.
    launched.write("lp", "");
    direct.write("lp", "");
    ASSERT_EQ(run_program(kQuantomat, args,
                          {.cwd = launched.path(), .env = {"QUANTOMAT_LPT1=" + launched.file("lp")}})
                  .exit_status,
              0);
    ASSERT_EQ(run_program(program_path("festgeld"), lines_of(listed.out),
                          {.cwd = direct.path(), .env = {"QUANTOMAT_LPT1=" + direct.file("lp")}})
                  .exit_status,
              0);
    // An escape byte shows that printer commands were sent; without this check two equal streams
    // of plain text would pass.
    EXPECT_NE(direct.read("lp").value().find('\x1b'), std::string::npos) << output;
    EXPECT_TRUE(same_report(direct.read("lp").value(), launched.read("lp").value())) << output;
    EXPECT_FALSE(launched.read("QUANTOMA.TXT"));
  }
}

// Each case spoils one valid set and expects the whole of standard error, not just a part. The
// limits are tried close by: 30 February in the leap year 1996, 29 February in 1997, an end date
// one day before the start, and a title of 59 characters where 58 fit.
TEST(QuantomatTest, BadInputsAreNamedAndNothingIsWritten) {
  struct bad_case {
    const figures* person;
    std::map<std::string, std::string> changes;
    std::string message;  // standard error, without "quantomat REPORT: "
  };
  // One character more than a title may have. The message shows the first 40 and then "...", which
  // is why its expected text is built from 40 times "x".
  const std::string long_title(59, 'x');
  // A change to "" takes the option off the line, so the last two cases test an option that is
  // missing and not one with an empty value. The zielkapital case fails on a computed figure: the
  // pension overflows its field although each input is in range.
  const bad_case cases[] = {
      {&kFestgeld, {{"--von", "30.02.1996"}},
       "--von: \"30.02.1996\" is not a calendar date: February 1996 has 29 days"},
      {&kFestgeld, {{"--bis", "29.02.1997"}},
       "--bis: \"29.02.1997\" is not a calendar date: February 1997 has 28 days"},
      {&kFestgeld, {{"--bis", "05.13.1997"}},
       "--bis: \"05.13.1997\" has no month 13; months go from 01 to 12"},
      {&kFestgeld, {{"--bis", "04.01.1996"}},
       "--bis: \"04.01.1996\" is before the start date 05.01.1996; the end date must be on or "
       "after the start date"},
      {&kFestgeld, {{"--kapital", "10000.50"}},
       "--kapital: \"10000.50\" has a \".\" that is not followed by three digits; use a comma "
       "for decimals, as in 1,50 (a \".\" only between thousands, as in 10.000)"},
      {&kRatenplan, {{"--einzahlung", "100,50"}},
       "--einzahlung: \"100,50\" has decimals; this field takes whole DM, as in 100 or 100,00"},
      {&kEinmalplan, {{"--einzahlung", "-100"}},
       "--einzahlung: \"-100\" is negative; amounts go from 0 to 9.999.999"},
      {&kFestgeld, {{"--zinssatz", "100"}},
       "--zinssatz: \"100\" is 100 % or more; percentages go from 0 to 99,99"},
      {&kRatenplan, {{"--zins", "5 6,5"}},
       "--zins: \"5 6,5\" gives 2 rates; give exactly three rates separated by spaces, as in "
       "5,5 6,5 7,5"},
      {&kRatenplan, {{"--titel1", long_title}},
       "--titel1: \"" + std::string(40, 'x') +
           "...\" has 59 characters; a title holds at most 58"},
      {&kFestgeld, {{"--titel2", "Preis ✓"}},
       "--titel2: the character \"✓\" (U+2713) has no code page 437 byte; a title takes "
       "letters, digits and signs of code page 437, such as ä, ö, ü and ß"},
      {&kFestgeld, {{"--kapital", "10.000.000.000"}},
       "--kapital: \"10.000.000.000\" does not fit its report field; the largest amount is "
       "9.999.999.999,99"},
      // floor(99 999 999 * 1,9999 / (12 + 6,5 * 0,9999)) = 10 810 649
      {&kZielkapital, {{"--endkapital", "99.999.999"}, {"--rendite", "99,99"}, {"--kapitalverzehr", "1"}},
       "--endkapital: the monthly pension comes to 10.810.649 EUR, more than its report field "
       "holds (at most 9.999.999 EUR)"},
      {&kFestgeld, {{"--ausgabe", "drucker"}},
       "--ausgabe: \"drucker\" is not an output; give datei (QUANTOMA.TXT), epson-doppeldruck, "
       "epson-fett or pcl (the printer)"},
      {&kZielkapital, {{"--kapitalverzehr", ""}},
       "--kapitalverzehr: give the drawdown years (1 to 99) or --ohne-kapitalverzehr"},
      {&kFestgeld, {{"--von", ""}}, "--von: the value is missing; give one such as 01.01.1996"},
  };
  for (const bad_case& c : cases) {
    scratch_dir dir;
    // The printer exists and is empty, so that output sent to it by mistake would be seen as well
    // as a report in the folder.
    dir.write("lp", "");
    const run_result r = run_program(kQuantomat, c.person->arguments(c.changes),
                                     {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("lp")}});
    EXPECT_EQ(r.exit_status, 2) << c.message;
    // Comparing the full text also proves that one fault gives one line and that no follow-up
    // faults are listed.
    EXPECT_EQ(r.err, "quantomat " + c.person->report + ": " + c.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(dir.read("QUANTOMA.TXT")) << c.message;
    EXPECT_EQ(dir.read("lp").value(), "") << c.message;
  }
}

TEST(QuantomatTest, EveryFaultOfTheInputsGetsItsOwnLine) {
  scratch_dir dir;
  const run_result r = run_program(
      kQuantomat, kFestgeld.arguments({{"--zinssatz", "5.555"}, {"--verzinsung", "X"}}),
      {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.err,
            "quantomat festgeld: --zinssatz: \"5.555\" has 3 decimals; a percentage has at most 2, as "
            "in 6,25\n"
            "quantomat festgeld: --verzinsung: \"X\" is not a compounding; give J (yearly), M "
            "(monthly), T (daily) or K (once at the end of the term)\n");
  EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
}

// The faults are a fourth rate, two options that exclude each other, an unknown option with a
// value, a stray word, an option without its value, and --pdf beside --parameter or a printer.
// Titles and figures are valid, so nothing else can be the reason for the refusal.
TEST(QuantomatTest, UsageErrorsEndWithStatus2) {
  // Whole sets of figures with one fault of usage: nothing may be written.
  const std::vector<std::string> cases[] = {
      kRatenplan.arguments({{"--zins", "5 6 7 8"}}),
      kZielkapital.arguments({}, {"--ohne-kapitalverzehr"}),
      kFestgeld.arguments({}, {"--unbekannt", "1"}),
      kFestgeld.arguments({}, {"überzählig"}),
      kFestgeld.arguments({}, {"--verzinsung"}),
      kFestgeld.arguments({}, {"--pdf", "x.pdf", "--parameter"}),
      kFestgeld.arguments({}, {"--pdf", "x.pdf", "--ausgabe", "pcl"}),
  };
  // Unlike the test of bad inputs, this one leaves the wording open and checks only the status,
  // the command at the start and the single line.
  for (const std::vector<std::string>& args : cases) {
    scratch_dir dir;
    const run_result r = run_program(kQuantomat, args, {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, 2) << args.back();
    // One line that names the command.
    EXPECT_EQ(r.err.rfind("quantomat " + args.front() + ": ", 0), 0u) << r.err;
    // Exactly one newline: the value after --unbekannt, for example, must not get a line of its
    // own.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
    EXPECT_FALSE(dir.read("x.pdf"));
  }
}

// A term of 0 years is accepted, so the status stays 0 and the report is written; standard error
// carries a note, not a fault. With no saving years nothing grows, and the one-time deposit equals
// the final capital.
TEST(QuantomatTest, NoteOnStandardErrorWhenThereIsNoSavingPhase) {
  scratch_dir dir;
  const run_result r =
      run_program(kQuantomat, kZielkapital.arguments({{"--laufzeit", "0"}}), {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err,
            "quantomat zielkapital: note: With 0 years of saving there is no saving phase: the "
            "monthly savings rate is 0 EUR and the one-time deposit is the final capital "
            "itself.\n");
  EXPECT_TRUE(dir.read("QUANTOMA.TXT"));
}

// Takes the example out of the help text and runs it, so that an example which no longer fits the
// options is noticed here.
TEST(QuantomatTest, HelpOfEachReportShowsAnExampleThatRuns) {
  for (const figures* person : kAllFigures) {
    const run_result help = run_program(kQuantomat, {person->report, "--help"}, {});
    EXPECT_EQ(help.exit_status, 0);
    const std::string marker = "Example:\n  quantomat " + person->report + " ";
    const std::size_t at = help.out.find(marker);
    ASSERT_NE(at, std::string::npos) << help.out;
    const std::size_t start = at + marker.size();
    // The example must stand on one line directly after the marker; the length is the distance
    // from its start to the next newline.
    std::string line = help.out.substr(start, help.out.find('\n', start) - start);
    std::vector<std::string> args = {person->report};
    // Splits at single blanks and knows no quotes, so an example in the help can't use a value
    // that contains a blank.
    for (std::size_t from = 0; from <= line.size();) {
      const std::size_t space = line.find(' ', from);
      args.push_back(line.substr(from, space - from));
      if (space == std::string::npos) break;
      from = space + 1;
    }
    scratch_dir dir;
    const run_result r = run_program(kQuantomat, args, {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, 0) << person->report << ": " << line << "\n" << r.err;
    EXPECT_TRUE(dir.read("QUANTOMA.TXT")) << line;
  }
}

// A help flag anywhere shows the help of the command named first and runs
// nothing, however whole the rest of the command line is; quantomat's own
// help names every command.
TEST(QuantomatTest, HelpFlagAmongWholeFiguresShowsTheHelpAndWritesNothing) {
  // The help flag is tried after valid figures, beside an output option, in front of the command,
  // and alone. In the third case the flag comes first, yet the help of zielrente is expected and
  // not that of quantomat.
  struct help_case {
    std::vector<std::string> args;
    std::string usage;  // the line the help starts its usage with
  };
  const help_case cases[] = {
      {kFestgeld.arguments({}, {"--help"}), "Usage: quantomat festgeld [OPTIONS]"},
      {kRatenplan.arguments({}, {"-h", "--pdf", "x.pdf"}), "Usage: quantomat ratenplan [OPTIONS]"},
      {{"--help", "zielrente", "--rente", "2.000"}, "Usage: quantomat zielrente [OPTIONS]"},
      {{"render", "QUANTOMA.TXT", "-o", "x.pdf", "-h"}, "Usage: quantomat render [OPTIONS] INPUT"},
      {{"--help"}, "Usage: quantomat [OPTIONS] SUBCOMMAND"},
  };
  for (const help_case& c : cases) {
    scratch_dir dir;
    // With an earlier report in place, an append would show as a change; with an empty folder only
    // a new file could be seen.
    dir.write("QUANTOMA.TXT", std::string(kOldBytes));
    const run_result r = run_program(kQuantomat, c.args, {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, 0) << c.usage;
    EXPECT_NE(r.out.find(c.usage + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "") << c.usage;
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOldBytes) << c.usage;
    EXPECT_FALSE(dir.read("x.pdf")) << c.usage;
  }
  const run_result top = run_program(kQuantomat, {"--help"}, {});
  // The newline and two blanks before the name tie the match to the start of a line in the command
  // list, so a command mentioned inside a sentence doesn't count.
  for (const char* command : {"ratenplan", "einmalplan", "zielkapital", "zielrente", "festgeld", "render", "serve"}) {
    EXPECT_NE(top.out.find("\n  " + std::string(command) + " "), std::string::npos) << command << "\n" << top.out;
  }
}

// Status 32 stands for a report that couldn't be delivered, as against 2 for faults in the input.
// In every part the old content has to be what it was, or nothing may have been created.
TEST(QuantomatTest, ChannelFailureLeavesTheFileAndSaysWhatToDo) {
  // A lock of another process.
  {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", std::string(kOldBytes));
    // A flock lock belongs to the open file, so the test's own descriptor blocks the child, which
    // opens the file anew. O_CLOEXEC keeps the descriptor, and the lock with it, out of the
    // program that is started.
    const int fd = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const run_result r = run_program(kQuantomat, kFestgeld.arguments(), {.cwd = dir.path()});
    ::close(fd);
    EXPECT_EQ(r.exit_status, 32);
    EXPECT_EQ(visible(r.err),
              visible(diagnostic("065") + "quantomat festgeld: " + dir.file("QUANTOMA.TXT") +
                      " is locked by another program; wait until it has finished, then try "
                      "again\n"));
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOldBytes);
  }
  // A folder in the file's place.
  {
    scratch_dir dir;
    ASSERT_EQ(::mkdir(dir.file("QUANTOMA.TXT").c_str(), 0755), 0);
    const run_result r = run_program(kQuantomat, kRatenplan.arguments(), {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, 32);
    EXPECT_EQ(visible(r.err),
              visible(diagnostic("065") + "quantomat ratenplan: " + dir.file("QUANTOMA.TXT") +
                      " is a folder, not a file; rename it or run in another folder\n"));
  }
  // A printer that is not there, from the variable and by default.
  {
    scratch_dir dir;
    const run_result r =
        run_program(kQuantomat, kEinmalplan.arguments({{"--ausgabe", "pcl"}}),
                    {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("missing")}});
    EXPECT_EQ(r.exit_status, 32);
    EXPECT_EQ(visible(r.err),
              visible(diagnostic("033") + "quantomat einmalplan: printer " + dir.file("missing") +
                      " (from QUANTOMAT_LPT1) is missing or not ready; connect and switch on the "
                      "printer, or set QUANTOMAT_LPT1 to the printer's path (default /dev/lp0)\n"));
    // A missing printer must not be made as a plain file, or the report would seem printed.
    EXPECT_FALSE(dir.read("missing"));
    EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
  }
  // A file that may grow no further: the report is cut back off.
  {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", std::string(kOldBytes));
    // The old content takes 19 of the 200 bytes, so the write breaks off inside the report, after
    // some of it may be in the file. Only cutting back brings the file to its old length again.
    const run_result r = run_program(kQuantomat, kRatenplan.arguments(),
                                     {.cwd = dir.path(), .file_size_limit = 200});
    EXPECT_EQ(r.exit_status, 32);
    EXPECT_EQ(visible(r.err),
              visible(diagnostic("007") + "quantomat ratenplan: no room for the report in " +
                      dir.file("QUANTOMA.TXT") +
                      " (disk full, quota or file size limit); free some space, then try again\n"));
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOldBytes);
  }
}

// A channel failure and the cause its words must name.
struct cause_case {
  std::string what;
  // Fills the scratch folder before the run. The folder is const here, as the setup changes what
  // lies in it and not the object.
  std::function<void(const scratch_dir&)> setup;
  std::vector<std::string> extra;  // options besides the figures of festgeld
  // The path of the scratch folder is known only when the case runs, so a flag says that the
  // printer variable should name it.
  bool printer_is_the_folder = false;
  std::string number;
  std::string words;  // after "quantomat festgeld: "; FOLDER stands for the scratch folder
};

TEST(QuantomatTest, ChannelFailureWordsNameWhatTheTargetRanInto) {
  // The two pointers are copied into the returned function; they come from string literals, which
  // last as long as the program. ASSERT_EQ needs a function without a result and ends only this
  // setup, not the test around it.
  const auto link_as = [](const char* name, const char* target) {
    return [name, target](const scratch_dir& dir) {
      // When the link is to be the report file itself, nothing may be written first: symlink fails
      // on a name that exists.
      if (std::string(name) != "QUANTOMA.TXT") dir.write("QUANTOMA.TXT", std::string(kOldBytes));
      ASSERT_EQ(::symlink(target, dir.file(name).c_str()), 0);
    };
  };
  const cause_case cases[] = {
      {"the journal is a link to nowhere", link_as("QUANTOMA.TXT-journal", "/nonexistent"), {}, false,
       "065",
       "FOLDER/QUANTOMA.TXT-journal is a symbolic link, not a journal of this program; remove it if "
       "no program is writing a report here, then try again"},
      {"the report file is a link to nowhere", link_as("QUANTOMA.TXT", "missing.txt"), {}, false, "065",
       "FOLDER/QUANTOMA.TXT is a symbolic link to a missing file, and nothing is created through a "
       "link; create the file it names, or remove the link"},
      {"the printer is a folder", [](const scratch_dir&) {}, {"--ausgabe", "pcl"}, true, "065",
       "the printer FOLDER (from QUANTOMAT_LPT1) is a folder, not a printer; set QUANTOMAT_LPT1 to "
       "the printer's path (default /dev/lp0)"},
  };
  for (const cause_case& c : cases) {
    scratch_dir dir;
    c.setup(dir);
    // Kept as an optional, so the later comparison holds in both cases: old bytes stay the same
    // bytes, and a file that could not be read before, as behind a dangling link, still can't be
    // read.
    const std::optional<std::string> before = dir.read("QUANTOMA.TXT");
    std::vector<std::string> env;
    if (c.printer_is_the_folder) env.push_back("QUANTOMAT_LPT1=" + dir.path());
    const run_result r =
        run_program(kQuantomat, kFestgeld.arguments({}, c.extra), {.cwd = dir.path(), .env = env});
    std::string words = c.words;
    for (std::size_t at; (at = words.find("FOLDER")) != std::string::npos;) {
      words.replace(at, 6, dir.path());
    }
    EXPECT_EQ(r.exit_status, 32) << c.what;
    EXPECT_EQ(visible(r.err), visible(diagnostic(c.number) + "quantomat festgeld: " + words + "\n"))
        << c.what;
    EXPECT_EQ(dir.read("QUANTOMA.TXT"), before) << c.what;
  }
}

// The German words of a channel failure, after "quantomat REPORT: ", with
// FOLDER standing for the folder it ran in.
std::string in_folder(std::string words, const std::string& folder) {
  // Starts again from the front after each replacement, so the folder's own path must not contain
  // the word FOLDER or the loop would not end.
  for (std::size_t at; (at = words.find("FOLDER")) != std::string::npos;) words.replace(at, 6, folder);
  return words;
}

// A journal that an attribute keeps from being removed, or whose folder
// keeps it from being made or removed (as root, where the file system has
// attributes): the words name the attribute, not another user. The repair
// has cut the torn report off all the same, and once the attribute is
// gone the report goes in.
TEST(QuantomatTest, JournalThatAnAttributeKeepsIsNamedWithTheAttribute) {
  struct attribute_case {
    std::string what;
    // Chooses what gets the attribute: the folder, which then allows no file in it to be made or
    // removed, or just the journal.
    bool on_folder;
    int attribute;
    std::string words;
  };
  // The expected words are German because this test's failing run has LANG=C.UTF-8. They name the
  // chattr command that takes off exactly the attribute that was set, -i or -a, with the path it
  // applies to.
  const attribute_case cases[] = {
      {"an immutable journal", false, FS_IMMUTABLE_FL,
       "FOLDER/QUANTOMA.TXT-journal trägt das Attribut \"unveränderlich\" (chattr +i) und lässt sich nicht "
       "entfernen, doch durch dieses Journal geht jeder Bericht; heben Sie das mit chattr -i "
       "FOLDER/QUANTOMA.TXT-journal auf und versuchen Sie es dann noch einmal"},
      {"an append-only journal", false, FS_APPEND_FL,
       "FOLDER/QUANTOMA.TXT-journal trägt das Attribut \"nur anhängen\" (chattr +a) und lässt sich nicht "
       "entfernen, doch durch dieses Journal geht jeder Bericht; heben Sie das mit chattr -a "
       "FOLDER/QUANTOMA.TXT-journal auf und versuchen Sie es dann noch einmal"},
      {"an immutable folder", true, FS_IMMUTABLE_FL,
       "der Ordner FOLDER trägt das Attribut \"unveränderlich\" (chattr +i), daher lässt sich das Journal "
       "FOLDER/QUANTOMA.TXT-journal nicht anlegen oder entfernen, durch das jeder Bericht geht; heben Sie das "
       "mit chattr -i FOLDER auf und versuchen Sie es dann noch einmal"},
  };
  // The reference that the repaired file is compared with later: old bytes followed by exactly
  // this report.
  std::string report;  // festgeld's report, from a run in a folder of its own
  {
    scratch_dir clean;
    ASSERT_EQ(run_program(kQuantomat, kFestgeld.arguments(), {.cwd = clean.path()}).exit_status, 0);
    report = clean.read("QUANTOMA.TXT").value_or("");
  }
  // value_or hides a missing file as an empty string; this stops the test before an empty
  // reference could match.
  ASSERT_GT(report.size(), 1000u);
  for (const attribute_case& c : cases) {
    scratch_dir dir;
    // The state after a run that was broken off: the old report, a piece of a new one, and beside
    // it a journal with the old length in decimal, here "19" and a newline. A run that finds it
    // has to cut the file to 19 bytes.
    dir.write("QUANTOMA.TXT", std::string(kOldBytes) + "\r\n  torn rep");
    dir.write("QUANTOMA.TXT-journal", std::to_string(kOldBytes.size()) + "\n");
    const std::string kept = c.on_folder ? dir.path() : dir.file("QUANTOMA.TXT-journal");
    // Needs rights and a file system that allow attributes; where they are lacking the test is
    // skipped and not failed.
    if (!set_file_attribute(kept, c.attribute, true)) {
      GTEST_SKIP() << "cannot set attributes in " << dir.path() << ": " << std::strerror(errno);
    }
    // Takes the attribute off at the end of each pass, also when an ASSERT leaves the test early.
    // It is declared after dir and so destroyed before it, while the folder is still there; an
    // immutable file could not be removed with the folder.
    struct clear_at_end {
      std::string path;
      int attribute;
      ~clear_at_end() { set_file_attribute(path, attribute, false); }
    } clear{kept, c.attribute};

    const run_result r = run_program(kQuantomat, kFestgeld.arguments(), {.cwd = dir.path(), .env = {"LANG=C.UTF-8"}});
    EXPECT_EQ(r.exit_status, 32) << c.what;
    EXPECT_EQ(visible(r.err),
              visible(diagnostic("065") + "quantomat festgeld: " + in_folder(c.words, dir.path()) + "\n"))
        << c.what;
    // The run ends with status 32, yet the torn piece is already gone: the repair comes before the
    // step that the attribute prevents.
    EXPECT_EQ(visible(dir.read("QUANTOMA.TXT").value()), visible(std::string(kOldBytes))) << c.what;

    // Cleared by hand for the second run; clearing it once more in the destructor changes nothing.
    ASSERT_TRUE(set_file_attribute(kept, c.attribute, false)) << c.what;
    const run_result next = run_program(kQuantomat, kFestgeld.arguments(), {.cwd = dir.path()});
    EXPECT_EQ(next.exit_status, 0) << c.what << ": " << next.err;
    // Exact equality shows three things at once: the old report is whole, the torn piece is gone,
    // and the new report is there once.
    EXPECT_TRUE(dir.read("QUANTOMA.TXT").value() == std::string(kOldBytes) + report) << c.what;
    EXPECT_FALSE(dir.read("QUANTOMA.TXT-journal")) << c.what;
  }
}

// The third write of the report fails (no space), and cutting the file back
// fails too (as for an append-only file): the diagnostic 099 and the line
// that names the path, both causes and the journal that stays, whether or
// not an ending signal came in the held stretch and ended the program
// first. The next run repairs the file.
TEST(QuantomatTest, ReportThatCannotBeCutBackIsNamedWithItsCausesAlsoWhenASignalEndsIt) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  // Works in two stages. A traced run that succeeds finds out which numbers the writes of the
  // report have; the later runs then make the calls with those numbers fail. The arguments and the
  // write size must be the same in both stages or the numbers would not fit.
  const std::vector<std::string> args = kRatenplan.arguments();
  const std::string german = "LANG=C.UTF-8";
  std::string report;
  std::vector<traced_step> steps;
  {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", std::string(kOldBytes));
    // The trace goes to descriptor 2, so r.err holds the steps and is parsed below. With a write
    // part of 500, a single write takes at most 500 bytes of the report.
    const run_result r = run_program(
        kQuantomat, args,
        {.cwd = dir.path(), .env = {std::string("LD_PRELOAD=") + QUANTOMAT_STOP_SHIM, "QUANTOMAT_TEST_TRACE_FD=2",
                                    "QUANTOMAT_TEST_WRITE_PART=500", german}});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    report = dir.read("QUANTOMA.TXT").value().substr(kOldBytes.size());
    steps = parse_trace(r.err);
  }
  // More than 1000 and at most 1500 bytes means exactly three writes of up to 500. With another
  // length the third write would not be the last one, and the expected state further down would be
  // wrong.
  ASSERT_GT(report.size(), 1000u);
  ASSERT_LE(report.size(), 1500u);
  // The first write of the report is the one that is asked to take the whole length; the next two
  // ask for what is left.
  const auto first = std::find_if(steps.begin(), steps.end(), [&](const traced_step& s) {
    return s.name == "write" && s.detail == std::to_string(report.size());
  });
  // Makes sure that first[3] exists; it also fails when no such write was found, as first is then
  // the end. ssize is signed, like the difference of the iterators.
  ASSERT_LT(first + 3 - steps.begin(), std::ssize(steps));
  ASSERT_EQ(first[2].name, "write");
  // After the last write the good run goes on to fsync. When the third write fails, the call with
  // this number is the attempt to cut the file back.
  ASSERT_EQ(first[3].name, "fsync");  // where the cut will be tried instead
  const std::string third_write = std::to_string(first[2].number);
  const std::string cut = std::to_string(first[2].number + 1);
  const std::string words =
      "quantomat ratenplan: das Anhängen an FOLDER/QUANTOMA.TXT ist fehlgeschlagen (kein Platz mehr auf dem "
      "Gerät), und die Datei ließ sich nicht auf ihre alte Größe kürzen (Operation nicht erlaubt); "
      "FOLDER/QUANTOMA.TXT-journal bleibt, damit der nächste Lauf sie kürzt: heben Sie auf, was das Kürzen "
      "verhindert (etwa mit chattr -a FOLDER/QUANTOMA.TXT), und starten Sie dann erneut\n";

  // 0 stands for a run without a signal. The words, the file and the journal are expected to be
  // the same in all four passes.
  for (int signal_number : {0, SIGTERM, SIGINT, SIGHUP}) {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", std::string(kOldBytes));
    // Each entry is a step number and an errno value: 28 is ENOSPC for the third write and 1 is
    // EPERM for the cut. Both causes appear in the German words.
    std::vector<std::string> settings = {"QUANTOMAT_TEST_WRITE_PART=500",
                                         "QUANTOMAT_TEST_FAIL_AT=" + third_write + ":28," + cut + ":1", german};
    // Stops the program at the first write of the report, so that the signal arrives while the
    // append is under way and before the failures.
    if (signal_number != 0) settings.push_back("QUANTOMAT_TEST_STOP_AT=" + std::to_string(first->number));
    const run_result r = run_with_stop_library(kQuantomat, args, dir.path(), settings, signal_number);
    const std::string what = signal_number == 0 ? "no signal" : "signal " + std::to_string(signal_number);
    // The failure wins over the signal: the status is 32 and not 128 plus the signal's number,
    // since the damaged file is what the caller has to know about.
    EXPECT_EQ(r.exit_status, 32) << what;
    EXPECT_EQ(visible(r.err), visible(diagnostic("099") + in_folder(words, dir.path()))) << what;
    // Two writes of 500 bytes went through and could not be taken back, so 1000 bytes of the
    // report follow the old content.
    EXPECT_EQ(visible(dir.read("QUANTOMA.TXT").value()), visible(std::string(kOldBytes) + report.substr(0, 1000)))
        << what;
    EXPECT_EQ(dir.read("QUANTOMA.TXT-journal").value_or("none"), std::to_string(kOldBytes.size()) + "\n") << what;
    // Runs without the library, so the cut works now. The journal's old length lets this run
    // remove the 1000 bytes before it appends the whole report.
    const run_result next = run_program(kQuantomat, args, {.cwd = dir.path()});
    EXPECT_EQ(next.exit_status, 0) << what << ": " << next.err;
    EXPECT_TRUE(dir.read("QUANTOMA.TXT").value() == std::string(kOldBytes) + report) << what;
  }
}

// The CSV of a batch: the header and one row per person.
const char kBatchCsv[] =
    "titel1,einzahlung,start,laufzeit,agio,zins\n"
    "Sparplan Anna,100,03/1996,3,5,5 6 7\n"
    "\"Sparplan Bernd, Vorschlag 2\",250,01/2000,10,0,\"4,5 5,5 6,5\"\n"
    "Sparplan Clara,800,12/1990,99,2,\"0 50 99,99\"\n";

// Clara's capital passes 99.999.999,99 DM in 12/2003 at 99,99 % (118.732.758,64) and in
// 12/2011 at 50 % (119.246.402,29), by python3 fractions.
constexpr std::string_view kClaraNote =
    "quantomat ratenplan: report 3: note: At 99,99 % the capital outgrows its column in "
    "12/2003 (at most 99.999.999,99 DM) and is printed as **.***.***,** from there on; at "
    "50,00 % from 12/2011.\n";

// The single runs of the rows of kBatchCsv, one after another.
std::string single_runs() {
  // The same three people as in the CSV, with the rates split as a shell would split them. A
  // change to one list has to be made in the other too.
  const std::vector<std::string> rows[] = {
      {"ratenplan", "--titel1", "Sparplan Anna", "--einzahlung", "100", "--start", "03/1996",
       "--laufzeit", "3", "--agio", "5", "--zins", "5", "6", "7"},
      {"ratenplan", "--titel1", "Sparplan Bernd, Vorschlag 2", "--einzahlung", "250", "--start",
       "01/2000", "--laufzeit", "10", "--agio", "0", "--zins", "4,5", "5,5", "6,5"},
      {"ratenplan", "--titel1", "Sparplan Clara", "--einzahlung", "800", "--start", "12/1990",
       "--laufzeit", "99", "--agio", "2", "--zins", "0", "50", "99,99"},
  };
  scratch_dir dir;
  for (const std::vector<std::string>& row : rows) {
    // EXPECT and not ASSERT, because ASSERT can only be used in a function without a result; a
    // failed run shows here and again in the comparison.
    EXPECT_EQ(run_program(kQuantomat, row, {.cwd = dir.path()}).exit_status, 0);
  }
  return dir.read("QUANTOMA.TXT").value_or("");
}

// A batch must give the same bytes as its rows run one by one into one file. The old content at
// the front also shows that the batch appends and doesn't start a new file.
TEST(QuantomatBatchTest, RowsAppendTheSingleRunsInOrder) {
  const std::string expected = single_runs();
  ASSERT_GT(expected.size(), 10000u);
  scratch_dir dir;
  dir.write("rows.csv", kBatchCsv);
  dir.write("QUANTOMA.TXT", std::string(kOldBytes));
  const run_result r = run_program(kQuantomat, {"ratenplan", "--csv", "rows.csv"}, {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // Only the third row causes a note, and it is named by its place in the batch, "report 3", as
  // all rows share one command line.
  EXPECT_EQ(r.err, kClaraNote);
  EXPECT_TRUE(same_report(std::string(kOldBytes) + expected, dir.read("QUANTOMA.TXT").value()));

  // The same rows from standard input.
  scratch_dir piped;
  // In sh -c the first word after the script is $0 and the next is $1, so the paths need no
  // quoting inside the script. With exec the shell is replaced, and the exit status is quantomat's
  // own.
  const run_result from_stdin =
      run_program("/bin/sh", {"-c", "exec \"$0\" ratenplan --csv - < \"$1\"", kQuantomat,
                              dir.file("rows.csv")},
                  {.cwd = piped.path()});
  EXPECT_EQ(from_stdin.exit_status, 0) << from_stdin.err;
  EXPECT_TRUE(same_report(expected, piped.read("QUANTOMA.TXT").value_or("")));
}

// Checks that the currency changes the printed report but not the module's parameters, and that
// the command line, a batch column and the default lead to the same bytes.
TEST(QuantomatCurrencyTest, EuroFromTheCommandLineAndFromABatchColumn) {
  // The module's list is the same in either currency.
  for (const figures* person : kAllFigures) {
    const run_result dm = run_program(kQuantomat, person->arguments({}, {"--parameter"}), {});
    const run_result eur = run_program(
        kQuantomat, person->arguments({{"--waehrung", "EUR"}}, {"--parameter"}), {});
    EXPECT_EQ(dm.exit_status, 0) << dm.err;
    EXPECT_EQ(eur.out, dm.out) << person->report;
  }

  // Single runs in DM, EUR and DM, then the same as one batch with a
  // waehrung column: the same bytes, and the EUR report's payment line
  // ends in EUR where the DM report's ends in DM.
  scratch_dir single;
  for (const char* unit : {"DM", "EUR", ""}) {
    // An empty unit has to give an empty map: kRatenplan has no --waehrung, and arguments would
    // pass "" on as its value and not leave the option out.
    const std::map<std::string, std::string> change =
        *unit ? std::map<std::string, std::string>{{"--waehrung", unit}}
              : std::map<std::string, std::string>{};
    const run_result r = run_program(kQuantomat, kRatenplan.arguments(change), {.cwd = single.path()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
  }
  const std::string expected = single.read("QUANTOMA.TXT").value_or("");
  const std::string payment_dm = line({{6, "Monatlicher Einzahlungsbetrag:"}, {64, "100,00"}, {71, "DM"}});
  const std::string payment_eur = line({{6, "Monatlicher Einzahlungsbetrag:"}, {64, "100,00"}, {71, "EUR"}});
  // The three runs went into one file, so the payment lines have to follow each other as DM, EUR,
  // DM. The last search starts at the EUR line to find the third report and not the first again.
  const std::size_t first = expected.find(payment_dm);
  const std::size_t second = expected.find(payment_eur);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(expected.find(payment_dm, second), std::string::npos);

  scratch_dir batch;
  // One row for each single run above: the currency in capitals, in small letters, and as an empty
  // field, which takes the default as a missing option does. The start in 1996 makes that default
  // DM.
  batch.write("rows.csv",
              "titel1,titel2,einzahlung,start,laufzeit,agio,zins,waehrung\n"
              "Sparplan Familie Müller,Vorschlag vom 21.12.2026,100,03/1996,3,5,\"5 6,5 8\",DM\n"
              "Sparplan Familie Müller,Vorschlag vom 21.12.2026,100,03/1996,3,5,\"5 6,5 8\",eur\n"
              "Sparplan Familie Müller,Vorschlag vom 21.12.2026,100,03/1996,3,5,\"5 6,5 8\",\n");
  const run_result r = run_program(kQuantomat, {"ratenplan", "--csv", "rows.csv"}, {.cwd = batch.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(same_report(expected, batch.read("QUANTOMA.TXT").value_or("")));

  // The command line gives the currency of rows without the column.
  batch.write("plain.csv",
              "titel1,titel2,einzahlung,start,laufzeit,agio,zins\n"
              "Sparplan Familie Müller,Vorschlag vom 21.12.2026,100,03/1996,3,5,\"5 6,5 8\"\n");
  scratch_dir euro;
  const run_result all_eur = run_program(
      kQuantomat, {"ratenplan", "--csv", batch.file("plain.csv"), "--waehrung", "EUR"}, {.cwd = euro.path()});
  EXPECT_EQ(all_eur.exit_status, 0) << all_eur.err;
  // A "\r\f" ends a report, and + 2 steps over it. The bytes from there through the next "\r\f"
  // are the second report, the one in EUR, which the batch with --waehrung EUR has to match alone
  // in its new file.
  const std::size_t end_of_first = expected.find("\r\f") + 2;
  EXPECT_TRUE(same_report(expected.substr(end_of_first, expected.find("\r\f", end_of_first) + 2 - end_of_first),
                          euro.read("QUANTOMA.TXT").value_or("")));

  // Another currency is named and nothing is written.
  scratch_dir refused;
  const run_result usd = run_program(kQuantomat, kRatenplan.arguments({{"--waehrung", "USD"}}), {.cwd = refused.path()});
  EXPECT_EQ(usd.exit_status, 2);
  EXPECT_EQ(usd.err, "quantomat ratenplan: --waehrung: \"USD\" is not a currency of the reports; give DM or EUR\n");
  EXPECT_FALSE(refused.read("QUANTOMA.TXT"));
}

// The option must be listed with a blank after its value name. An "=" there would announce a fixed
// default, but the default depends on the report's first day.
TEST(QuantomatCurrencyTest, HelpOfEachReportNamesTheCurrencyOption) {
  for (const figures* person : kAllFigures) {
    const run_result help = run_program(kQuantomat, {person->report, "--help"}, {});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("--waehrung WAEHRUNG "), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("--waehrung WAEHRUNG="), std::string::npos) << "no default: " << help.out;
    EXPECT_NE(help.out.find("DM or EUR"), std::string::npos) << help.out;
    // The default goes by the report's first day.
    EXPECT_NE(help.out.find("when not given, DM if"), std::string::npos) << help.out;
  }
}

// --titel2 comes from the command line because the file has no such column. What neither gives
// takes its default: the first title is 58 blanks and the agio "0000". The list is printed for the
// row, and no report is written.
TEST(QuantomatBatchTest, CommandLineGivesWhatNoColumnGives) {
  scratch_dir dir;
  dir.write("rows.csv",
            "einzahlung,start,laufzeit,zins\n"
            "100,03/1996,3,5 6 7\n");
  const run_result r = run_program(
      kQuantomat, {"ratenplan", "--csv", "rows.csv", "--titel2", "Vorschlag", "--parameter"},
      {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out),
            (std::vector<std::string>{padded(""), "", padded("Vorschlag"), "0100", "03", "1996",
                                      "03", "0000", "0500", "0600", "0700", "4"}));
  EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
}

// The first row is good, and still nothing is written: one bad row refuses the whole batch. Both
// bad rows are named in one run.
TEST(QuantomatBatchTest, BadRowIsNamedByFileAndLineAndNothingIsWritten) {
  scratch_dir dir;
  dir.write("rows.csv",
            "einzahlung,start,laufzeit,zins\n"
            "100,03/1996,3,5 6 7\n"
            "\n"
            "100,13/1996,3,5 6 7\n"
            "100,03/1996,3,5 6\n");
  const run_result r = run_program(kQuantomat, {"ratenplan", "--csv", "rows.csv"}, {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 2);
  // Line numbers count the lines of the file, with the header as 1 and the blank line as 3, so the
  // bad rows are 4 and 5. A fault in a row starts with file and line in place of the command, and
  // the column is named without dashes.
  EXPECT_EQ(r.err,
            "rows.csv:4: start: \"13/1996\" has no month 13; months go from 01 to 12\n"
            "rows.csv:5: zins: \"5 6\" gives 2 rates; give exactly three rates separated by "
            "spaces, as in 5,5 6,5 7,5\n");
  EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
}

// The system's own words for the cause must reach the user, for a folder as well as for a missing
// file. Unlike a failing output, input that can't be read ends with status 2.
TEST(QuantomatBatchTest, InputThatCannotBeReadIsNamedWithItsCause) {
  scratch_dir dir;
  ASSERT_EQ(::mkdir(dir.file("d").c_str(), 0755), 0);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"festgeld", "--csv", "d"}, "quantomat festgeld: --csv: cannot read d: Is a directory\n"},
      {{"festgeld", "--csv", "none.csv"},
       "quantomat festgeld: --csv: cannot read none.csv: No such file or directory\n"},
      {{"render", "d"}, "quantomat render: cannot read d: Is a directory\n"},
  };
  for (const auto& c : cases) {
    const run_result r = run_program(kQuantomat, c.args, {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, 2) << c.args.back();
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
  }
}

TEST(QuantomatBatchTest, ChannelFailureLeavesTheFileAsItWas) {
  // Room for the first report but not for the batch: the write fails in the
  // middle and the file is cut back.
  const std::string first_report = [] {
    scratch_dir dir;
    run_program(kQuantomat,
                {"ratenplan", "--titel1", "Sparplan Anna", "--einzahlung", "100", "--start",
                 "03/1996", "--laufzeit", "3", "--agio", "5", "--zins", "5", "6", "7"},
                {.cwd = dir.path()});
    return dir.read("QUANTOMA.TXT").value_or("");
  }();
  ASSERT_FALSE(first_report.empty());
  scratch_dir dir;
  dir.write("rows.csv", kBatchCsv);
  dir.write("QUANTOMA.TXT", std::string(kOldBytes));
  // The limit leaves room for the old bytes, the first report and 100 bytes more, so writing fails
  // after one whole report. Even that report has to be taken back, since a batch goes in as a
  // whole or not at all.
  const run_result r =
      run_program(kQuantomat, {"ratenplan", "--csv", "rows.csv"},
                  {.cwd = dir.path(), .file_size_limit = kOldBytes.size() + first_report.size() + 100});
  EXPECT_EQ(r.exit_status, 32);
  // The note on report 3 comes before the diagnostic although the file had no room for that
  // report, and the last words say that nothing of the batch stayed.
  EXPECT_EQ(visible(r.err),
            visible(std::string(kClaraNote) + diagnostic("007") +
                    "quantomat ratenplan: no room for the report in " +
                    dir.file("QUANTOMA.TXT") +
                    " (disk full, quota or file size limit); free some space, then try again; "
                    "nothing of the batch was written\n"));
  EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOldBytes);

  // Locked by another process.
  const int fd = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const run_result locked =
      run_program(kQuantomat, {"ratenplan", "--csv", "rows.csv"}, {.cwd = dir.path()});
  ::close(fd);
  EXPECT_EQ(locked.exit_status, 32);
  // The notes come as the reports are written; a locked file takes none.
  EXPECT_EQ(locked.err.substr(0, diagnostic("065").size()), diagnostic("065"));
  EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOldBytes);
}

// Sends a batch to the printer and counts a sequence that each report contains. A report may hold
// it more than once, so the count has only a lower limit, one for each of the three rows.
TEST(QuantomatBatchTest, PrinterTakesTheReportsOneAfterAnother) {
  scratch_dir dir;
  dir.write("rows.csv", kBatchCsv);
  dir.write("lp", "");
  const run_result r = run_program(kQuantomat, {"ratenplan", "--csv", "rows.csv", "--ausgabe", "pcl"},
                                   {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("lp")}});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const std::string printed = dir.read("lp").value();
  std::size_t reports = 0;
  for (std::size_t at = printed.find("\x1b(s3B"); at != std::string::npos;
       at = printed.find("\x1b(s3B", at + 1)) {
    ++reports;
  }
  EXPECT_GE(reports, 3u);
  EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
}

// The child is started by hand, because the test has to act while it runs: it waits until the
// batch is stuck, sends SIGTERM and looks at how the child ended.
TEST(QuantomatBatchTest, SignalEndsAStuckPrinterBatchWith128PlusItsNumber) {
  // Enough reports to fill a pipe: the printer, a FIFO nobody reads, stops
  // taking bytes and the batch waits in its write.
  std::string csv = "titel1,einzahlung,start,laufzeit,zins\n";
  // 99 years a row make long reports; twenty of them are more than a pipe holds, which is what
  // stops the batch.
  for (int row = 0; row < 20; ++row) csv += "Plan " + std::to_string(row) + ",100,01/1990,99,5 6 7\n";
  scratch_dir dir;
  dir.write("rows.csv", csv);
  ASSERT_EQ(::mkfifo(dir.file("lp").c_str(), 0666), 0);
  // O_NONBLOCK lets the reading end open before there is a writer. It must stay open without being
  // read: with no reader the child could not write at all. O_CLOEXEC keeps the child from holding
  // a reading end of its own.
  const int reader = ::open(dir.file("lp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const std::string printer = "QUANTOMAT_LPT1=" + dir.file("lp");
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child gets /dev/null for all three standard streams, so its messages don't mix with the
    // output of the tests.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    // _exit leaves without running the exit handlers or flushing the buffers that the child has
    // copied from the test program. 127 is the shell's status for a command that could not be
    // started.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::putenv(const_cast<char*>(printer.c_str()));
    ::execl(kQuantomat.c_str(), kQuantomat.c_str(), "ratenplan", "--csv", "rows.csv", "--ausgabe",
            "epson-fett", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // Wait until the pipe holds several reports and takes no more, so the
  // batch is stuck in its write.
  int queued = 0;
  // Counts checks in a row that found the same number of waiting bytes. A single equal reading
  // could be a pause between two reports.
  int unchanged = 0;
  // At most 3000 waits of 10 ms, so 30 seconds, and normally over after the pipe has stood still
  // for 20 waits, 0,2 seconds.
  for (int wait = 0; wait < 3000 && unchanged < 20; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int now = 0;
    ::ioctl(reader, FIONREAD, &now);
    // A standstill counts only above 32768 bytes; before the first report is written, the level
    // also stays the same, at 0. A change starts the count again.
    unchanged = now == queued && now > 32768 ? unchanged + 1 : 0;
    queued = now;
  }
  // EXPECT lets the test go on to the signal and to waitpid, so the child is not left behind when
  // this fails.
  EXPECT_EQ(unchanged, 20) << "the batch never filled the printer's pipe";
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(reader);
  // The program has to catch the signal and exit by itself with 128 + 15 = 143; being ended by the
  // signal directly would show as WIFSIGNALED.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
}

// The test plays two parts in turn, the terminal and a slow printer, in a single loop. The full
// pipe holds the batch up until the printer is first read.
TEST(QuantomatBatchTest, LongBatchShowsItsProgressOnATerminal) {
  // A printer that takes nothing for the first 1,5 seconds makes the batch
  // last longer than a second; standard error is a terminal.
  std::string csv = "titel1,einzahlung,start,laufzeit,zins\n";
  for (int row = 0; row < 20; ++row) csv += "Plan " + std::to_string(row) + ",100,01/1990,99,5 6 7\n";
  scratch_dir dir;
  dir.write("rows.csv", csv);
  ASSERT_EQ(::mkfifo(dir.file("lp").c_str(), 0666), 0);
  const int printer = ::open(dir.file("lp").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(printer, 0);
  const std::string variable = "QUANTOMAT_LPT1=" + dir.file("lp");
  int terminal = -1;
  // forkpty makes a new terminal the child's standard input, output and error, so the program
  // finds a terminal there; a pipe would not bring out the progress bar.
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::putenv(const_cast<char*>(variable.c_str()));
    ::execl(kQuantomat.c_str(), kQuantomat.c_str(), "ratenplan", "--csv", "rows.csv", "--ausgabe",
            "pcl", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  const auto start = std::chrono::steady_clock::now();
  std::string shown;
  std::size_t printed = 0;
  int status = 0;
  for (;;) {
    char buffer[65536];
    pollfd fds[1] = {{terminal, POLLIN, 0}};
    ssize_t n = 0;
    // Waits up to 10 ms for output, which also sets the pace of the loop. The terminal has to be
    // read throughout, or the child could block on its messages and not on the printer.
    if (::poll(fds, 1, 10) > 0 && (n = ::read(terminal, buffer, sizeof buffer)) > 0) {
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    // From 1,5 seconds on the pipe is emptied in each round. The descriptor doesn't block, so read
    // returns -1 when nothing is waiting and 0 when no writer is left, and either ends the inner
    // loop.
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1500)) {
      while ((n = ::read(printer, buffer, sizeof buffer)) > 0) printed += static_cast<std::size_t>(n);
    }
    // WNOHANG asks without waiting, so that terminal and printer are still served while the child
    // runs.
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
  char buffer[65536];
  // The child may have written its last words just before it ended. They are read until the
  // terminal is silent for 100 ms or read fails, as it does on Linux once the other side is
  // closed.
  for (pollfd fds[1] = {{terminal, POLLIN, 0}}; ::poll(fds, 1, 100) > 0;) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(terminal);
  ::close(printer);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
  // More than 100.000 bytes, which is beyond the 64 KiB a Linux pipe holds by default, so the
  // batch can't have finished before the printer was read.
  EXPECT_GT(printed, 20u * 5000u);
  EXPECT_NE(shown.find("] 20 of 20 reports"), std::string::npos) << visible(shown);
  // The bar is removed at the end, and one line says where the reports went.
  const std::string where = "\r\x1b[K20 reports sent to the printer ";
  // "\r" goes back to the start of the line and the escape sequence erases it, so the closing line
  // takes the place of the bar. rfind looks for its last occurrence.
  ASSERT_NE(shown.rfind(where), std::string::npos) << visible(shown);
  // Nothing may follow the printer's path but the line end, which the terminal turns from "\n"
  // into "\r\n".
  EXPECT_EQ(shown.substr(shown.rfind(where) + where.size()), dir.file("lp") + "\r\n")
      << visible(shown);
}

// When a drawing is asked for, it replaces the report file, so no QUANTOMA.TXT may appear. One
// call may draw several formats.
TEST(QuantomatRenderTest, PdfIsDrawnAndNoReportIsWritten) {
  scratch_dir dir;
  const run_result r =
      run_program(kQuantomat, kRatenplan.arguments({}, {"--pdf", "plan.pdf", "--png", "plan.png"}),
                  {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // Only the signature is checked, not the drawing. A PNG file begins with a byte that is not a
  // letter, so its name is looked for from position 1.
  EXPECT_EQ(dir.read("plan.pdf").value_or("").substr(0, 5), "%PDF-");
  // The report and its chart: two pages, two images.
  EXPECT_EQ(dir.read("plan-1.png").value_or("").substr(1, 3), "PNG");
  EXPECT_EQ(dir.read("plan-2.png").value_or("").substr(1, 3), "PNG");
  EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
}

// The drawing has to go through the link into the older file. Writing a new file and renaming it
// over plan.pdf would leave a right drawing but destroy the link.
TEST(QuantomatRenderTest, DrawingIntoALinkWritesItsTargetAndKeepsTheLink) {
  scratch_dir dir;
  dir.write("target.pdf", "an older drawing, longer than nothing");
  ASSERT_EQ(::symlink("target.pdf", (dir.path() + "/plan.pdf").c_str()), 0);
  const run_result r =
      run_program(kQuantomat, kRatenplan.arguments({}, {"--pdf", "plan.pdf"}), {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report a plain file in either case.
  ASSERT_EQ(::lstat((dir.path() + "/plan.pdf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(dir.read("target.pdf").value_or("").substr(0, 5), "%PDF-");
}

// Under the leak checker, the renderer's suppressions of fontconfig's caches
// are not listed on standard error, which the drawing tests compare.
const std::vector<std::string> kQuietLeakChecker = {"LSAN_OPTIONS=print_suppressions=0"};

// Whether a link is followed depends on three things: who owns it, whether others may write to its
// folder, and whether its target exists. Another user's link is refused only in a folder open to
// others; a link to a missing file is refused even if it is our own.
TEST(QuantomatRenderTest, PlantedLinkIsNotFollowedAndDanglingLinkMakesNothing) {
  const struct {
    std::string what;
    mode_t folder_mode;
    bool planted;  // the link is nobody's, else ours
    bool target_exists;
    bool followed;
  } cases[] = {
      {"another user's link in a folder others may write", 0777, true, true, false},
      {"another user's link in a sticky folder", 01777, true, true, false},
      {"our own link in a sticky folder", 01777, false, true, true},
      {"another user's link in a folder only we may write", 0755, true, true, true},
      {"our own link to a missing file", 0755, false, false, false},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const std::string victim = dir.file("victim.pdf");
    if (c.target_exists) dir.write("victim.pdf", "the user's own file");
    ASSERT_EQ(::mkdir(dir.file("shared").c_str(), 0755), 0);
    const std::string link = dir.file("shared/plan.pdf");
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    // Gives the link itself, not its target, to user 65534, which takes root's rights; without
    // them the test is skipped. The two cases of our own links don't need this step.
    if (c.planted && ::lchown(link.c_str(), 65534, 65534) != 0) {
      GTEST_SKIP() << "cannot give a link to another user here: " << std::strerror(errno);
    }
    // Set by chmod and not by mkdir, because the umask takes bits away from the mode given to
    // mkdir: 0777 would become 0755 under the usual 022.
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), c.folder_mode), 0);
    const run_result r = run_program(kQuantomat, kFestgeld.arguments({}, {"--pdf", "shared/plan.pdf"}),
                                     {.cwd = dir.path(), .env = kQuietLeakChecker});
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0) << c.what;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what << ": the link was replaced";
    if (c.followed) {
      EXPECT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
      EXPECT_EQ(dir.read("victim.pdf").value_or("").substr(0, 5), "%PDF-") << c.what;
      continue;
    }
    // Status 1 marks a drawing that could not be written, apart from 2 for faults in the input and
    // 32 for the report's own channel.
    EXPECT_EQ(r.exit_status, 1) << c.what;
    // The case of a missing target is known by target_exists alone; the other refusals in the
    // table are all links of another user.
    const std::string why =
        c.target_exists
            ? "it is another user's symbolic link in a folder others may write to, and is not "
              "followed; remove it or give another file"
            : "it is a symbolic link to the missing " + victim +
                  ", and nothing is created through a link; create that file or remove the link";
    EXPECT_EQ(r.err, "quantomat festgeld: cannot write shared/plan.pdf: " + why + "\n") << c.what;
    // The start only, so that a drawing written over it stays readable.
    EXPECT_EQ(dir.read("victim.pdf").value_or("(none)").substr(0, 40),
              c.target_exists ? "the user's own file" : "(none)")
        << c.what;
  }
}

// The report file is reached here by its name, by ./, through another folder, by a symbolic link
// and by a hard link. Comparing path texts would miss most of these, so the refusal has to go by
// the file itself. The message repeats the path as it was typed.
TEST(QuantomatRenderTest, DrawingNeverGoesIntoTheReportFileOrItsJournal) {
  const struct {
    std::vector<std::string> output;  // the options that name the output
    std::string shown;                // the path as the refusal names it
    bool journal;
  } cases[] = {
      {{"--html", "QUANTOMA.TXT"}, "QUANTOMA.TXT", false},
      {{"--pdf", "./QUANTOMA.TXT"}, "./QUANTOMA.TXT", false},
      {{"--svg", "sub/../QUANTOMA.TXT"}, "sub/../QUANTOMA.TXT", false},
      {{"--html", "link.html"}, "link.html", false},
      {{"--html", "hard.html"}, "hard.html", false},
      {{"--html", "QUANTOMA.TXT-journal"}, "QUANTOMA.TXT-journal", true},
      {{"-o", "QUANTOMA.TXT", "--format", "html"}, "QUANTOMA.TXT", false},
      {{"-o", "./QUANTOMA.TXT-journal", "--format", "text"}, "./QUANTOMA.TXT-journal", true},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", std::string(kOldBytes));
    dir.write("report.txt", std::string(kOldBytes));
    // The folder sub must exist, since the system resolves sub/.. only through a real folder.
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("QUANTOMA.TXT", dir.file("link.html").c_str()), 0);
    ASSERT_EQ(::link(dir.file("QUANTOMA.TXT").c_str(), dir.file("hard.html").c_str()), 0);
    // The first word of the output tells the two forms apart: -o belongs to render, which draws
    // report.txt, while the other options draw festgeld's figures.
    const bool render = c.output.front() == "-o";
    std::vector<std::string> args = {"render", "report.txt"};
    args.insert(args.end(), c.output.begin(), c.output.end());
    if (!render) args = kFestgeld.arguments({}, c.output);
    const run_result r = run_program(kQuantomat, args, {.cwd = dir.path(), .env = kQuietLeakChecker});
    const std::string command = render ? "quantomat render: " : "quantomat festgeld: ";
    EXPECT_EQ(r.exit_status, 2) << c.shown;
    EXPECT_EQ(r.err, command + "will not draw into " + c.shown + ": it is the " +
                         (c.journal ? "journal of the report file QUANTOMA.TXT"
                                    : "report file QUANTOMA.TXT of this folder") +
                         "; give another file\n");
    // At most 80 bytes are compared, which keeps a failure readable. The old content has 19, so
    // anything appended would still be seen.
    EXPECT_EQ(visible(dir.read("QUANTOMA.TXT").value_or("").substr(0, 80)), visible(kOldBytes))
        << c.shown;
    // The journal doesn't exist before the run either; its name is refused all the same, because a
    // drawing under it would be taken for a journal by the next report.
    EXPECT_FALSE(dir.read("QUANTOMA.TXT-journal")) << c.shown;
  }
}

// The clash has to be found before anything is drawn. In the first case it shows only in the page
// names, r.png becoming r-1.png and r-2.png; in the second, "plan" and "./plan" differ as text but
// are one file.
TEST(QuantomatRenderTest, TwoDrawingsIntoOnePathAreRefusedAndNothingIsWritten) {
  const struct {
    std::vector<std::string> options;
    std::string shown;
  } cases[] = {
      // Two pages each: both would write r-1.png and r-2.png.
      {{"--png", "r.png", "--svg", "r.png"}, "r-1.png"},
      {{"--pdf", "plan", "--html", "./plan"}, "./plan"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    const run_result r = run_program(kQuantomat, kRatenplan.arguments({}, c.options),
                                     {.cwd = dir.path(), .env = kQuietLeakChecker});
    EXPECT_EQ(r.exit_status, 2) << c.shown;
    EXPECT_EQ(r.err, "quantomat ratenplan: two drawn files would both go to " + c.shown +
                         "; give each format its own file\n");
    // Covers the names as given, the page names made from them and the report file, so that
    // neither the first of the two drawings nor a report is left behind.
    for (const char* name : {"r.png", "r-1.png", "r-2.png", "plan", "QUANTOMA.TXT"}) {
      EXPECT_FALSE(dir.read(name)) << c.shown << ": " << name << " was written";
    }
  }
}


namespace rechenweg {

// The words of a text, one space between them.
std::string collapsed(std::string_view text) {
  // Makes texts comparable that differ only in layout, such as a table on standard output and the
  // same table read back from a pdf.
  std::string out;
  // Starting as if a blank had just been read drops blanks at the front. A run of blanks adds a
  // single space, and one left at the end is taken off below: " a \n b " gives "a b".
  bool space = true;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\r' || c == '\t';
    if (blank) {
      if (!space) out += ' ';
    } else {
      out += c;
    }
    space = blank;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The text of each page of a pdf, as pdftotext reads it back.
std::vector<std::string> pdf_pages(const scratch_dir& dir, const std::string& name) {
  // Asks pdfinfo for the number of pages and then runs pdftotext once a page, so that pages can be
  // compared one by one. Both tools must be installed under /usr/bin.
  const run_result info = run_program("/usr/bin/pdfinfo", {dir.file(name)}, {});
  EXPECT_EQ(info.exit_status, 0) << info.err;
  const std::size_t at = info.out.find("Pages:");
  // No page count gives an empty list, and the caller's comparison of the page numbers then fails.
  if (at == std::string::npos) return {};
  // stoi skips the blanks after "Pages:" and stops at the end of the number, so the rest of the
  // output does no harm.
  const int count = std::stoi(info.out.substr(at + 6));
  std::vector<std::string> pages;
  for (int p = 1; p <= count; ++p) {
    const run_result text = run_program(
        "/usr/bin/pdftotext",
        {"-layout", "-f", std::to_string(p), "-l", std::to_string(p), dir.file(name), "-"}, {});
    EXPECT_EQ(text.exit_status, 0) << text.err;
    pages.push_back(text.out);
  }
  return pages;
}

}  // namespace rechenweg

// The report file has to be the same with and without --rechenweg; what the option adds goes to
// standard output only. Two folders keep the two report files apart.
TEST(QuantomatRechenwegTest, OnStandardOutputAfterTheReport) {
  scratch_dir with, without;
  const std::vector<std::string> args = {"ratenplan", "--einzahlung", "100", "--start", "03/1996",
                                         "--laufzeit", "3", "--agio", "5", "--zins", "5", "6,5", "8"};
  std::vector<std::string> asked = args;
  asked.push_back("--rechenweg");
  const run_result r = run_program(kQuantomat, asked, {.cwd = with.path()});
  const run_result plain = run_program(kQuantomat, args, {.cwd = without.path()});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  ASSERT_EQ(plain.exit_status, 0) << plain.err;
  EXPECT_EQ(plain.out, "");
  // The two defaults differ on purpose of the check: if both files were missing, "x" and "y" would
  // not be equal.
  EXPECT_EQ(with.read("QUANTOMA.TXT").value_or("x"), without.read("QUANTOMA.TXT").value_or("y"));
  // Escape, carriage return and form feed belong to the printer and the report file; the text on
  // standard output has to be free of them.
  EXPECT_EQ(r.out.find_first_of("\x1b\r\f"), std::string::npos);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "So wurde gerechnet: Zinsberechnung für regelmäßige Zahlungen");
  // Worked out by hand: 95,00 DM invested a month; 30,875 rounds up to 30,88.
  const std::string text = rechenweg::collapsed(r.out);
  // At 5 %, 95,00 paid for 12, 11, down to 1 months earns 95 * 0,05 * 6,5 = 30,875. In the third
  // year the balance of 2.400,30 earns 120,015, and with 30,875 that is 150,89; 2.400,30 +
  // 1.140,00 + 150,89 = 3.691,19.
  for (const char* row : {"Zinssatz 5,00 %", "3/1997 1.140,00 30,88 1.140,00 30,88 1.170,88",
                          "3/1999 1.140,00 150,89 3.420,00 271,19 3.691,19", "Zinssatz 8,00 %",
                          "3/1999 1.140,00 247,32 3.420,00 441,27 3.861,27"}) {
    EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << r.out;
  }
  const run_result listed = run_program(kQuantomat, {"ratenplan", "--rechenweg", "--parameter"},
                                        {.cwd = with.path()});
  EXPECT_EQ(listed.exit_status, 2);
  EXPECT_NE(listed.err.find("--rechenweg: not together with --parameter"), std::string::npos)
      << listed.err;
}

TEST(QuantomatRechenwegTest, BatchHeadsEachByTheLineOfItsRow) {
  scratch_dir dir;
  dir.write("all.csv",
            "einzahlung,start,laufzeit,zins\n"
            "100,01/1996,2,5 6 7\n"
            "\n"
            "300,01/1996,1,5 6 7\n");
  // A column decides for its row; its empty field takes the default.
  dir.write("some.csv",
            "einzahlung,start,laufzeit,zins,rechenweg\n"
            "100,01/1996,2,5 6 7,\n"
            "250,01/1996,2,5 6 7,nein\n"
            "300,01/1996,1,5 6 7,ja\n");
  // Only the heading lines are kept, so their number and order show which rows were explained.
  const auto headings = [](const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& l : lines_of(out)) {
      if (l.starts_with("Zeile ")) found.push_back(l);
    }
    return found;
  };
  const run_result all =
      run_program(kQuantomat, {"einmalplan", "--csv", "all.csv", "--rechenweg"}, {.cwd = dir.path()});
  ASSERT_EQ(all.exit_status, 0) << all.err;
  EXPECT_EQ(headings(all.out), (std::vector<std::string>{"Zeile 2 von all.csv", "Zeile 4 von all.csv"}));
  const std::string text = rechenweg::collapsed(all.out);
  EXPECT_NE(text.find("Zeile 2 von all.csv So wurde gerechnet: Zinsberechnung für eine Einmalanlage "
                      "Einzahlung 100,00 DM im Monat 1/1996;"),
            std::string::npos)
      << all.out;
  EXPECT_NE(text.find("Zeile 4 von all.csv So wurde gerechnet: Zinsberechnung für eine Einmalanlage "
                      "Einzahlung 300,00 DM im Monat 1/1996;"),
            std::string::npos)
      << all.out;
  // The fourth line's deposit of 300,00 at 7 % for a year: 21,00 interest, 321,00 at the end. No
  // agio is given, so the whole deposit earns.
  EXPECT_NE(text.find("1/1997 300,00 21,00 300,00 21,00 321,00"), std::string::npos) << all.out;
  const run_result some = run_program(kQuantomat, {"einmalplan", "--csv", "some.csv"}, {.cwd = dir.path()});
  ASSERT_EQ(some.exit_status, 0) << some.err;
  // Of the three rows only the one with "ja" is explained; the empty field means no here, as
  // --rechenweg is not on the command line.
  EXPECT_EQ(headings(some.out), (std::vector<std::string>{"Zeile 4 von some.csv"}));
  // Standard input has no file name, so the heading has other words, but the line number is
  // counted in the same way.
  const run_result piped =
      run_program("/bin/sh", {"-c", "exec \"$0\" einmalplan --csv - < \"$1\"", kQuantomat, dir.file("some.csv")},
                  {.cwd = dir.path()});
  ASSERT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_EQ(headings(piped.out), (std::vector<std::string>{"Zeile 4 der Standardeingabe"}));
}

// The drawing with the Rechenweg is the drawing without it, page for page,
// and then pages of its own that hold what standard output shows.
TEST(QuantomatRechenwegTest, PdfPagesAreThoseWithoutAndThenItsOwn) {
  // The two ratenplan cases have terms of 37 and 99 years, which makes long tables, and the second
  // has a capital that outgrows its column. zielrente is not among the cases.
  const std::vector<std::vector<std::string>> cases = {
      {"ratenplan", "--einzahlung", "100", "--start", "01/1996", "--laufzeit", "37", "--zins", "5", "6", "7"},
      {"ratenplan", "--einzahlung", "800", "--start", "12/1990", "--laufzeit", "99", "--agio", "2", "--zins",
       "0", "50", "99,99"},
      {"einmalplan", "--einzahlung", "10.000", "--start", "01/1995", "--laufzeit", "7", "--zins", "5", "6", "7,5"},
      {"zielkapital", "--endkapital", "50.000", "--laufzeit", "15", "--rendite", "7,5", "--sparjahr", "2010",
       "--kapitalverzehr", "15"},
      {"festgeld", "--kapital", "10.000,00", "--zinssatz", "5,5", "--von", "05.01.1996", "--bis", "31.12.1997",
       "--verzinsung", "J"},
  };
  for (const std::vector<std::string>& args : cases) {
    // Names the failing case. Word 6 is the term in the ratenplan cases, so they appear as
    // "ratenplan 37" and "ratenplan 99".
    SCOPED_TRACE(args[0] + " " + args[6]);
    scratch_dir dir;
    std::vector<std::string> without = args, with = args, shown = args;
    without.insert(without.end(), {"--pdf", "ohne.pdf"});
    with.insert(with.end(), {"--pdf", "mit.pdf", "--rechenweg"});
    shown.push_back("--rechenweg");
    ASSERT_EQ(run_program(kQuantomat, without, {.cwd = dir.path()}).exit_status, 0);
    ASSERT_EQ(run_program(kQuantomat, with, {.cwd = dir.path()}).exit_status, 0);
    // A third run without a pdf, whose standard output is what the added pages are compared with.
    const run_result printed = run_program(kQuantomat, shown, {.cwd = dir.path()});
    ASSERT_EQ(printed.exit_status, 0) << printed.err;
    const std::vector<std::string> before = rechenweg::pdf_pages(dir, "ohne.pdf");
    const std::vector<std::string> after = rechenweg::pdf_pages(dir, "mit.pdf");
    // At least one page must have been added; the loop below takes the pages past the old count as
    // the explanation's own.
    ASSERT_GT(after.size(), before.size());
    std::string own;
    for (std::size_t p = 0; p < after.size(); ++p) {
      if (p < before.size()) {
        EXPECT_EQ(after[p], before[p]) << "page " << p + 1;
      } else {
        own += after[p] + "\n";
      }
    }
    // Compared without layout, since page breaks and the spacing of pdftotext differ from the
    // lines on standard output. The words and their order must be the same.
    EXPECT_EQ(rechenweg::collapsed(own), rechenweg::collapsed(printed.out));
    // The explanation has to begin at the top of a new page and not below the last drawing.
    EXPECT_TRUE(own.starts_with("So wurde gerechnet: ")) << own.substr(0, 200);
    for (const std::string& page : after) EXPECT_NE(rechenweg::collapsed(page), "") << "a blank page";
  }
}

TEST(QuantomatHelperTest, MissingHelperIsNamedAndReportsStillRun) {
  // quantomat copied without its helpers: drawing and serving say what is
  // missing, a report to the file runs as before.
  scratch_dir dir;
  ASSERT_EQ(::mkdir(dir.file("bin").c_str(), 0755), 0);
  const std::string copy = dir.file("bin/quantomat");
  // Copies the program alone into a bin folder. It looks for its helpers in libexec/quantomat
  // beside that folder, so the copy finds none while the program built for the tests still has its
  // own.
  ASSERT_EQ(run_program("/bin/cp", {kQuantomat, copy}, {.cwd = dir.path()}).exit_status, 0);
  const std::string helpers = dir.path() + "/libexec/quantomat/";
  const struct {
    std::vector<std::string> args;
    std::string helper;
  } cases[] = {
      {{"render", "QUANTOMA.TXT"}, "quantomat-render"},
      {{"ratenplan", "--einzahlung", "100", "--start", "01/1996", "--laufzeit", "2", "--zins", "5",
        "6", "7", "--pdf", "plan.pdf"},
       "quantomat-render"},
      {{"serve", "--listen", "127.0.0.1:0"}, "quantomat-serve"},
  };
  for (const auto& c : cases) {
    const run_result r = run_program(copy, c.args, {.cwd = dir.path()});
    // Status 70 tells a broken installation from faults of the user. The input QUANTOMA.TXT of the
    // first case doesn't exist either, but the missing helper is what gets named.
    EXPECT_EQ(r.exit_status, 70) << c.helper;
    EXPECT_EQ(r.err, "quantomat: cannot start " + helpers + c.helper +
                         ": No such file or directory; reinstall quantomat\n");
  }
  EXPECT_FALSE(dir.read("plan.pdf"));
  // A report to the file needs no helper, so the same copy must still write one.
  const run_result report = run_program(
      copy, {"festgeld", "--kapital", "10.000,00", "--zinssatz", "5,5", "--von", "05.01.1996", "--bis",
             "31.12.1997", "--verzinsung", "J"},
      {.cwd = dir.path()});
  EXPECT_EQ(report.exit_status, 0) << report.err;
  EXPECT_TRUE(dir.read("QUANTOMA.TXT"));
}

}  // namespace
}  // namespace quantomat
