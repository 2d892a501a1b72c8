// quantomat sparplan end to end, as a child process: its report bytes in
// every mode against the expected files (tests/expected/, looked at line by
// line and their figures worked out apart by launcher/savings_plan_test_expected.py),
// appended whole after earlier reports, and bad input that writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

const std::string kQuantomat = QUANTOMAT_LAUNCHER;

// Reads the file in binary mode, so that line ends and control bytes reach the comparison
// unchanged.
std::string expected_file(const std::string& name) {
  std::ifstream in(std::string(QUANTOMAT_EXPECTED_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // A file that can't be opened is reported here by name, but the test goes on with an empty
  // string, so the caller's comparison runs against no bytes.
  EXPECT_TRUE(in) << name;
  return bytes.str();
}

// 100 EUR a month from 01.01.2026 at 3 % for a year, 2 % inflation.
const std::vector<std::string> kWorked = {"sparplan", "--titel1", "Titel eins", "--titel2", "Titel zwei",
                                          "--sparrate", "100", "--beginn", "01.01.2026", "--jahre", "1",
                                          "--zins", "3", "--inflation", "2"};
// The start capital that reaches 20.000 EUR: 150 EUR each quarter in
// arrears from a 31st, rising by 10 EUR a year, act/act on anniversaries.
const std::vector<std::string> kSolved = {
    "sparplan",     "--titel1",      "Sparplan Müller", "--titel2",     "Vorschlag vom 21.12.2026",
    "--sparrate",   "150",           "--rhythmus",      "vierteljaehrlich", "--zahlung", "nachschuessig",
    "--gutschrift", "jahrestag",     "--zinsmethode",   "act/act",      "--beginn",     "31.01.2024",
    "--jahre",      "6",             "--monate",        "3",            "--dynamik-betrag", "10",
    "--zins",       "2,875",         "--endkapital",    "20.000",       "--gesucht",    "anfangskapital",
    "--inflation",  "1,5"};
// 99 years 11 months of 25 DM a month with monthly credits: four pages.
const std::vector<std::string> kLong = {"sparplan", "--titel1", "Hundert Jahre", "--anfangskapital", "1.000",
                                        "--sparrate", "25", "--dynamik-prozent", "1,5", "--zins", "4,5",
                                        "--gutschrift", "monatlich", "--zinsmethode", "act/365",
                                        "--beginn", "01.02.1926", "--jahre", "99", "--monate", "11",
                                        "--waehrung", "DM"};

// Takes args by value, so the shared constants such as kWorked stay as they are and only the copy
// grows.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(SparplanProgramTest, ReportBytesInEveryModeAreTheExpectedFiles) {
  // args points at one of the shared argument lists, output is the value given to --ausgabe, and
  // file names the expected bytes.
  struct mode_case {
    const std::vector<std::string>* args;
    const char* output;
    const char* file;
  };
  const mode_case cases[] = {
      {&kWorked, "datei", "sparplan_worked_mode4.txt"},
      {&kWorked, "epson-doppeldruck", "sparplan_worked_mode1.txt"},
      {&kWorked, "epson-fett", "sparplan_worked_mode2.txt"},
      {&kWorked, "pcl", "sparplan_worked_mode3.txt"},
      {&kSolved, "datei", "sparplan_solved_mode4.txt"},
      {&kSolved, "epson-fett", "sparplan_solved_mode2.txt"},
      {&kLong, "datei", "sparplan_long_mode4.txt"},
      {&kLong, "epson-fett", "sparplan_long_mode2.txt"},
  };
  for (const mode_case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case gets its own folder, because the program appends to QUANTOMA.TXT and a report left
    // by an earlier case would end up in the comparison.
    scratch_dir dir;
    // An empty file takes the printer's place: QUANTOMAT_LPT1 points the program at it, and the
    // printer modes' bytes are read back from there.
    dir.write("lp", "");
    const run_result r = run_program(kQuantomat, with(*c.args, {"--ausgabe", c.output}),
                                     {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("lp")}});
    // This must be an ASSERT: after a failed run the output file may be absent, and the
    // dereference of dir.read below needs one that was read.
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const bool file = std::string(c.output) == "datei";
    EXPECT_TRUE(same_report(expected_file(c.file), *dir.read(file ? "QUANTOMA.TXT" : "lp")));
    // A printer mode must not leave a report file in the current folder as well.
    if (!file) {
      EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
    }
  }
}

TEST(SparplanProgramTest, AppendsWholeAfterTheEarlierReports) {
  scratch_dir dir;
  // Ends in CR FF like a finished report, so the new reports have to follow directly after its
  // last byte.
  const std::string earlier = "an earlier report\r\f";
  dir.write("QUANTOMA.TXT", earlier);
  // kWorked carries no --ausgabe, so both runs use the default output, which the comparison below
  // expects to be the same bytes as "datei" (mode 4). The second run also shows that a report the
  // program wrote itself is kept.
  for (int k = 0; k < 2; ++k) ASSERT_EQ(run_program(kQuantomat, kWorked, {.cwd = dir.path()}).exit_status, 0);
  const std::string report = expected_file("sparplan_worked_mode4.txt");
  EXPECT_TRUE(same_report(earlier + report + report, *dir.read("QUANTOMA.TXT")));
  // The journal beside the report file must be gone once the runs have succeeded.
  EXPECT_FALSE(dir.read("QUANTOMA.TXT-journal"));
}

// Each fault one German line naming the option, the value as typed and what
// is allowed; exit status 2; nothing written, not even an empty file.
TEST(SparplanProgramTest, BadInputIsOneLineEachAndWritesNothing) {
  // changes is a flat list of option and value in turn, applied to the base arguments in the loop
  // below; line is the complete expected standard error, which may hold several lines.
  struct bad_case {
    std::vector<std::string> changes;
    std::string line;
  };
  // In the first case one year plus 7 months is 19 months, which 3 doesn't divide, so the message
  // offers 18. In the "--gesucht zins" case the base arguments already give --zins and no
  // --endkapital, so two faults are expected from one run.
  const bad_case cases[] = {
      {{"--monate", "7", "--rhythmus", "vierteljaehrlich"},
       "quantomat sparplan: --monate: \"7\" ergibt eine Laufzeit von 19 Monaten, keine ganze Zahl von "
       "Perioden der Sparrate (vierteljaehrlich, alle 3 Monate); geben Sie ein Vielfaches von 3 Monaten "
       "an, wie 18\n"},
      {{"--zins", "100"}, "quantomat sparplan: --zins: \"100\" ist 100 % oder mehr; Prozentsätze gehen von 0 bis 99,999\n"},
      {{"--sparrate", "1,005"},
       "quantomat sparplan: --sparrate: \"1,005\" hat 3 Dezimalstellen; erlaubt sind höchstens 2, wie in 10.000,50\n"},
      {{"--gesucht", "zins"},
       "quantomat sparplan: --zins: ist angegeben, wird aber gesucht (gesucht zins); lassen Sie es weg oder "
       "suchen Sie eine andere Zahl\n"
       "quantomat sparplan: --gesucht: \"zins\" braucht ein Endkapital, das erreicht werden soll; geben Sie "
       "endkapital an, etwa 100.000,00\n"},
      {{"--rhythmus", "quartal"},
       "quantomat sparplan: --rhythmus: \"quartal\" ist kein Rhythmus; möglich sind monatlich, "
       "vierteljaehrlich, halbjaehrlich oder jaehrlich\n"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.changes.front());
    scratch_dir dir;
    // These arguments are the common starting point, so that the faults come from what a case
    // changes or adds.
    std::vector<std::string> args = {"sparplan", "--sparrate", "100", "--beginn", "01.01.2026",
                                     "--jahre", "1", "--zins", "3"};
    // An option already in the base has its value replaced, so "--zins 100" takes the place of
    // "--zins 3" instead of being given twice; a new option such as --monate is appended with its
    // value. Writing to the element after the match is in bounds because each base option is
    // followed by its value.
    for (std::size_t k = 0; k < c.changes.size(); k += 2) {
      const auto at = std::find(args.begin(), args.end(), c.changes[k]);
      if (at != args.end() && k + 1 < c.changes.size()) {
        *(at + 1) = c.changes[k + 1];
      } else {
        args.push_back(c.changes[k]);
        if (k + 1 < c.changes.size()) args.push_back(c.changes[k + 1]);
      }
    }
    // LANGUAGE=de fixes the language of the messages, which are compared word for word.
    const run_result r = run_program(kQuantomat, args, {.cwd = dir.path(), .env = {"LANGUAGE=de"}});
    EXPECT_EQ(r.exit_status, 2);
    // The whole of standard error is compared, so an additional message fails the test just as a
    // missing one does.
    EXPECT_EQ(r.err, c.line);
    EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
  }
}

TEST(SparplanProgramTest, HasNoParameterList) {
  // The other arguments are the valid base of the test above, which leaves --parameter as the
  // fault to be reported. Only the start of the message is compared, so the wording after it can
  // change freely.
  const run_result r = run_program(kQuantomat, {"sparplan", "--sparrate", "100", "--beginn", "01.01.2026",
                                                "--jahre", "1", "--zins", "3", "--parameter"},
                                   {.env = {"LANGUAGE=de"}});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_TRUE(r.err.starts_with("quantomat sparplan: --parameter: unbekannte Option")) << r.err;
}

// Runs the example printed in the help text, so the help can't drift away from what the program
// accepts.
TEST(SparplanProgramTest, HelpExampleRuns) {
  const run_result help = run_program(kQuantomat, {"sparplan", "--help"}, {.env = {"LANGUAGE=de"}});
  ASSERT_EQ(help.exit_status, 0);
  // The marker includes the program's name, so the words after it begin with the subcommand, as
  // run_program expects its arguments.
  const std::string marker = "Beispiel:\n  quantomat ";
  const std::size_t at = help.out.find(marker);
  ASSERT_NE(at, std::string::npos) << help.out;
  // Takes the rest of the example's line, up to the next line end. It is split at white space
  // without any shell quoting, so an example with a quoted value containing a space would break
  // apart here.
  std::istringstream words(help.out.substr(at + marker.size(), help.out.find('\n', at + marker.size()) - at - marker.size()));
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  scratch_dir dir;
  const run_result r = run_program(kQuantomat, args, {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // Exit status 0 alone wouldn't show that a report was written, so the file is looked for too.
  EXPECT_TRUE(dir.read("QUANTOMA.TXT"));
  EXPECT_EQ(help.out.find("--parameter"), std::string::npos) << "sparplan has no parameter list";
}

}  // namespace
}  // namespace quantomat
