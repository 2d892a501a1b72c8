// The report's table as a CSV file beside the report (--tabelle), end to
// end: its bytes for each report and in a batch, the faults of its path
// found before anything is written, and whole or nothing of it with the
// report. The expected tables come from launcher/expected_sheets.py.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

const std::string kQuantomat = QUANTOMAT_LAUNCHER;
// The comma expression is there for its call: it runs while the globals are initialized, before a
// test starts a program, and the messages expected below are the English ones.
const bool kEnglish = (english_locale_for_programs(), true);
// The UTF-8 byte order mark. The expected tables are written without it, and each comparison puts
// it in front.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

const std::vector<std::string> kRatenplan = {"ratenplan", "--einzahlung", "100", "--start",
                                             "03/1996",   "--laufzeit",   "3",   "--agio",
                                             "5",         "--zins",       "5",   "6,5",
                                             "8"};
// The figures fit twelve payments of 95 (100 less 5 % agio) with simple interest within the year:
// at 5 %, 1140 + 95 * 0.05 * 78 / 12 = 1170.875, written 1170,88. The next row goes on from the
// rounded amount: 1170.88 * 1.05 + 1170.875 = 2400.299, written 2400,30. The plan starts in March
// 1996, so its first full year ends in 1997.
const std::string kRatenplanTable =
    "Jahr;Kapital zu 5,00 %;Kapital zu 6,50 %;Kapital zu 8,00 %\r\n"
    "1997;1170,88;1180,14;1189,40\r\n"
    "1998;2400,30;2436,99;2473,95\r\n"
    "1999;3691,19;3775,53;3861,27\r\n";
// Runs over one full year and a shorter rest. With months of 30 days the rest, from 05.01. to
// 31.12.1997, has 355 days: 10550 * 0.055 * 355 / 360 = 572.19 interest.
const std::vector<std::string> kFestgeld = {"festgeld",   "--kapital",    "10.000,00",
                                            "--zinssatz", "5,5",          "--von",
                                            "05.01.1996", "--bis",        "31.12.1997",
                                            "--verzinsung", "J"};

// A drawing under the leak checker: without its list of suppressions.
const std::vector<std::string> kQuietLeakChecker = {"LSAN_OPTIONS=print_suppressions=0"};

// Takes args by value, so the shared lists above stay as they are for the next case; the further
// options go to the end.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The names in the folder, sorted: what a run left behind.
std::vector<std::string> left_in(const std::string& folder) {
  return files_matching(folder, std::regex(".*"));
}

// Runs each report twice, without and with --tabelle, and compares the two report files byte for
// byte: asking for a table must not change the report.
TEST(QuantomatTableTest, EachReportWritesItsTableBesideTheUnchangedReport) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string table;  // without the byte order mark
  } cases[] = {
      {"ratenplan", kRatenplan, kRatenplanTable},
      {"einmalplan",
       {"einmalplan", "--einzahlung", "10.000", "--start", "01/1995", "--laufzeit", "7", "--agio",
        "5", "--zins", "5", "6", "7,5"},
       "Jahr;Kapital zu 5,00 %;Kapital zu 6,00 %;Kapital zu 7,50 %\r\n"
       "1996;9975,00;10070,00;10212,50\r\n"
       "1997;10473,75;10674,20;10978,44\r\n"
       "1998;10997,44;11314,65;11801,82\r\n"
       "1999;11547,31;11993,53;12686,96\r\n"
       "2000;12124,67;12713,14;13638,48\r\n"
       "2001;12730,91;13475,93;14661,36\r\n"
       "2002;13367,45;14284,49;15760,97\r\n"},
      {"zielkapital",
       {"zielkapital", "--endkapital", "50.000", "--laufzeit", "15", "--rendite", "7,5",
        "--sparjahr", "2010", "--kapitalverzehr", "15"},
       "Endkapital;Laufzeit;Rendite;Kapitalverzehr;Monatsrente;Sparrate;Einlage;Sparjahr;"
       "Ergebnisjahr\r\n"
       "50000,00;15;7,50;15;453,00;154,00;16899,00;2010;2025\r\n"},
      {"zielrente",
       {"zielrente", "--rente", "2.000", "--laufzeit", "25", "--rendite", "6,5", "--sparjahr",
        "2001", "--ohne-kapitalverzehr"},
       "Endkapital;Laufzeit;Rendite;Kapitalverzehr;Monatsrente;Sparrate;Einlage;Sparjahr;"
       "Ergebnisjahr\r\n"
       "382231,00;25;6,50;ohne;2000,00;523,00;79175,00;2001;2026\r\n"},
      {"festgeld", kFestgeld,
       "Von;Bis;Zinstage;Kapital vorher;Zinsen;Kapital nachher\r\n"
       "05.01.1996;05.01.1997;360;10000,00;550,00;10550,00\r\n"
       "05.01.1997;31.12.1997;355;10550,00;572,19;11122,19\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each run, because both write QUANTOMA.TXT into their working directory.
    scratch_dir without, beside;
    const run_result plain = run_program(kQuantomat, c.args, {.cwd = without.path()});
    ASSERT_EQ(plain.exit_status, 0) << plain.err;
    const run_result r = run_program(kQuantomat, with(c.args, {"--tabelle", "tabelle.csv"}),
                                     {.cwd = beside.path()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(beside.read("QUANTOMA.TXT"), without.read("QUANTOMA.TXT"));
    // A missing table reads as empty here and fails the comparison below, with the bytes made
    // visible in the message.
    const std::string table = beside.read("tabelle.csv").value_or("");
    EXPECT_EQ(table, std::string(kBom) + c.table) << visible(table);
    // The whole content of the folder is compared, so a temporary file or a journal left behind
    // fails the test as well.
    EXPECT_EQ(left_in(beside.path()), (std::vector<std::string>{"QUANTOMA.TXT", "tabelle.csv"}));
  }
}

// The table must be the same whatever the report itself goes to: the printer in the first run, a
// PDF in the second, where no text report is written at all.
TEST(QuantomatTableTest, BesideThePrinterAndBesideADrawing) {
  scratch_dir dir;
  // An ordinary file takes the printer's bytes; QUANTOMAT_LPT1 names it to the program.
  dir.write("lp.bin", "");
  const run_result printed =
      run_program(kQuantomat, with(kRatenplan, {"--ausgabe", "pcl", "--tabelle", "gedruckt.csv"}),
                  {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("lp.bin")}});
  ASSERT_EQ(printed.exit_status, 0) << printed.err;
  EXPECT_FALSE(dir.read("lp.bin").value_or("").empty());
  // read gives an optional, so a missing table is unequal to the expected text and needs no check
  // of its own.
  EXPECT_EQ(dir.read("gedruckt.csv"), std::string(kBom) + kRatenplanTable);

  const run_result drawn = run_program(
      kQuantomat, with(kRatenplan, {"--pdf", "plan.pdf", "--tabelle", "gezeichnet.csv"}),
      {.cwd = dir.path(), .env = kQuietLeakChecker});
  ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
  EXPECT_TRUE(dir.read("plan.pdf").value_or("").starts_with("%PDF"));
  EXPECT_EQ(dir.read("gezeichnet.csv"), std::string(kBom) + kRatenplanTable);
  EXPECT_FALSE(dir.read("QUANTOMA.TXT")) << "a drawing writes no report";
}

// A pipe or a link's target gets the table once the report is written, and
// nothing when it is not; the link stays a link.
TEST(QuantomatTableTest, PipeAndLinkGetTheTableAtTheEnd) {
  // The arguments are joined without quotes, which works because none of those in kRatenplan has a
  // blank or a character special to the shell.
  std::string command;  // sh -c; $0 quantomat
  for (const std::string& a : kRatenplan) command += " " + a;
  const struct {
    const char* what;
    bool locked;  // QUANTOMA.TXT held by another program
    std::string table;
  } cases[] = {
      {"the report is written", false, std::string(kBom) + kRatenplanTable},
      {"the report file is locked", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    // The report file has to exist beforehand, since the test opens it without O_CREAT to lock it.
    dir.write("QUANTOMA.TXT", "");
    dir.write("ziel.csv", "old table");
    // The target is relative and so is looked up from the folder of the link, whatever the working
    // directory.
    ASSERT_EQ(::symlink("ziel.csv", dir.file("link.csv").c_str()), 0);
    // Opened in both cases but locked in one. flock belongs to this open file, so the program,
    // which opens the file for itself, meets the lock until the descriptor is closed after both
    // runs.
    const int locked = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY);
    if (c.locked) {
      ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    }
    // The argument after the command becomes $0, which saves quoting the program's path inside it.
    // The pipeline's status is that of cat, so the test does not look at it and judges by the
    // bytes that came through.
    const run_result piped = run_program(
        "/bin/sh", {"-c", "\"$0\"" + command + " --tabelle /dev/stdout | cat > piped.csv", kQuantomat},
        {.cwd = dir.path()});
    const run_result linked = run_program(kQuantomat, with(kRatenplan, {"--tabelle", "link.csv"}),
                                          {.cwd = dir.path()});
    ::close(locked);
    // The shell creates piped.csv even when nothing is sent, so the locked case expects an empty
    // file and not a missing one.
    EXPECT_EQ(dir.read("piped.csv"), c.table);
    // Read by the target's own name: the table has to arrive there, and with the report locked the
    // old content has to stay.
    EXPECT_EQ(dir.read("ziel.csv"), c.locked ? "old table" : c.table);
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and could not tell whether a plain file
    // had taken its place.
    EXPECT_TRUE(::lstat(dir.file("link.csv").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    EXPECT_EQ(linked.exit_status, c.locked ? 32 : 0) << linked.err;
  }
}

// Each case must end with status 2 and exactly one message, and leave the folder as it was, so
// neither the report nor a drawing may be begun before the table's path is checked. Paths such as
// ./QUANTOMA.TXT show that the same file is recognized under another spelling.
TEST(QuantomatTableTest, PathThatCannotBeWrittenIsAFaultBeforeAnythingIsWritten) {
  const struct {
    const char* what;
    std::string path;
    std::vector<std::string> more;     // further options
    // Prepares the folder before the run; an empty function means there is nothing to prepare.
    std::function<void(const scratch_dir&)> setup;
    // Root may write a folder whatever its mode, so the case with mode 0555 is run without those
    // rights.
    bool unprivileged;
    std::string message;  // the line after "quantomat festgeld: "
  } cases[] = {
      {"its folder is missing", "fehlt/t.csv", {}, {}, false,
       "--tabelle: cannot write fehlt/t.csv: No such file or directory"},
      {"a folder stands at the path", "ordner", {},
       [](const scratch_dir& d) { ::mkdir(d.file("ordner").c_str(), 0755); }, false,
       "--tabelle: cannot write ordner: Is a directory"},
      {"its folder may not be written", "nur-lesen/t.csv", {},
       [](const scratch_dir& d) { ::mkdir(d.file("nur-lesen").c_str(), 0555); }, true,
       "--tabelle: cannot write nur-lesen/t.csv: Permission denied"},
      {"the report file", "QUANTOMA.TXT", {}, {}, false,
       "--tabelle: will not write the table into QUANTOMA.TXT: it is the report file "
       "QUANTOMA.TXT of this folder; give another file"},
      {"the report file by another name", "./QUANTOMA.TXT", {}, {}, false,
       "--tabelle: will not write the table into ./QUANTOMA.TXT: it is the report file "
       "QUANTOMA.TXT of this folder; give another file"},
      {"the journal", "QUANTOMA.TXT-journal", {}, {}, false,
       "--tabelle: will not write the table into QUANTOMA.TXT-journal: it is the journal of the "
       "report file QUANTOMA.TXT; give another file"},
      {"the PDF's path", "bericht.pdf", {"--pdf", "bericht.pdf"}, {}, false,
       "the table and a drawn file would both go to bericht.pdf; give the table a file of its own"},
      {"the HTML's path by another name", "./bericht.html", {"--html", "bericht.html"}, {}, false,
       "the table and a drawn file would both go to ./bericht.html; give the table a file of its "
       "own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    if (c.setup) c.setup(dir);
    // Asked only when the test is not run by root: for root access would succeed as well, but
    // there the program runs unprivileged and the case still holds.
    if (c.unprivileged && ::geteuid() != 0 && ::access(dir.file("nur-lesen").c_str(), W_OK) == 0) {
      continue;  // this user may write a folder of mode 0555
    }
    // Taken after setup, so that a folder made for the case does not count as something the run
    // wrote.
    const std::vector<std::string> before = left_in(dir.path());
    // Standard error is compared as a whole below, so the leak checker's list must be kept out of
    // it in the cases that ask for a drawing.
    const run_result r =
        run_program(kQuantomat, with(kFestgeld, with({"--tabelle", c.path}, c.more)),
                    {.cwd = dir.path(), .env = kQuietLeakChecker, .unprivileged = c.unprivileged});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "quantomat festgeld: " + c.message + "\n");
    EXPECT_EQ(left_in(dir.path()), before) << "something was written";
    if (c.path.find('/') != std::string::npos && c.setup) {
      const std::string folder = dir.file(c.path.substr(0, c.path.find('/')));
      EXPECT_EQ(left_in(folder), std::vector<std::string>{});
    }
  }
}

// A report that fails leaves no table, and an older table at the path as it
// was; a report that is written replaces it whole.
TEST(QuantomatTableTest, TableGoesInPlaceOnlyWithTheReport) {
  scratch_dir dir;
  dir.write("QUANTOMA.TXT", "");
  dir.write("t.csv", "old table");
  {
    const int locked = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    const run_result r =
        run_program(kQuantomat, with(kFestgeld, {"--tabelle", "t.csv"}), {.cwd = dir.path()});
    ::close(locked);
    EXPECT_EQ(r.exit_status, 32) << r.err;
    EXPECT_EQ(dir.read("t.csv"), "old table");
    EXPECT_EQ(dir.read("QUANTOMA.TXT"), "");
    // Neither the file the table was streamed into nor a journal may remain after the failed run.
    EXPECT_EQ(left_in(dir.path()), (std::vector<std::string>{"QUANTOMA.TXT", "t.csv"}));
  }
  // The lock went with its descriptor above, so this run can write the report and has to replace
  // the old table.
  const run_result r =
      run_program(kQuantomat, with(kRatenplan, {"--tabelle", "t.csv"}), {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(dir.read("t.csv"), std::string(kBom) + kRatenplanTable);
}

// A signal that comes while the report is appended waits until the report
// is in the file, and the run ends with 0: the table is put in place then.
// One that comes before the report ends the run with 128 + its number and
// leaves no table.
TEST(QuantomatTableTest, SignalPutsTheTableInPlaceOnlyWhenTheReportIsWritten) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  const std::vector<std::string> args = with(kRatenplan, {"--tabelle", "t.csv"});
  // The steps of a whole run, traced.
  scratch_dir traced;
  const std::string trace = traced.file("trace");
  // Opened without O_CLOEXEC, because the started program inherits the descriptor and is told its
  // number through the environment.
  const int trace_fd = ::open(trace.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(trace_fd, 0);
  const pid_t tracing = start_with_stop_library(
      kQuantomat, args, traced.path(), {"QUANTOMAT_TEST_TRACE_FD=" + std::to_string(trace_fd)});
  int status = 0;
  ASSERT_EQ(::waitpid(tracing, &status, 0), tracing);
  // Only a run that went through to its end has all the steps the numbers below are taken from.
  ASSERT_EQ(shell_status(status), 0);
  ::close(trace_fd);
  // 0 stands for a step not seen, which the assertions after the loop turn into a failure.
  long report_file = 0, journal = 0;
  for (const traced_step& s : parse_trace(traced.read("trace").value_or(""))) {
    if (report_file == 0 && s.name == "openat" && s.detail == "QUANTOMA.TXT") report_file = s.number;
    // The last open of the journal makes it; the signals are held from there.
    if (s.name == "openat" && s.detail.starts_with("QUANTOMA.TXT-journal")) journal = s.number;
  }
  ASSERT_GT(report_file, 0);
  // The cases rely on this order: the report file is opened first, the journal made later.
  ASSERT_GT(journal, report_file);

  // The step numbers hold for the new runs only as long as these take the same steps as the traced
  // one, hence the same arguments and a fresh folder each time.
  const struct {
    const char* what;
    long stop_at;
    int status;
    std::vector<std::string> left;
  } cases[] = {
      {"before the report file is opened", report_file, 128 + SIGTERM, {}},
      {"while the journal is written", journal + 1, 0, {"QUANTOMA.TXT", "t.csv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    const pid_t pid = start_with_stop_library(kQuantomat, args, dir.path(),
                                              {"QUANTOMAT_TEST_STOP_AT=" + std::to_string(c.stop_at)});
    // WUNTRACED makes waitpid return when the process stops; without it the call would wait for an
    // end that does not come.
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    // SIGTERM is sent while the process is stopped and stays pending, so it takes effect at this
    // step once SIGCONT arrives. In the other order the run could get past the step first.
    ASSERT_TRUE(WIFSTOPPED(status));
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(shell_status(status), c.status);
    EXPECT_EQ(left_in(dir.path()), c.left);
    // Whether a table may be there at all was settled by the listing above; this checks that one
    // that is there is complete.
    if (dir.read("t.csv")) {
      EXPECT_EQ(dir.read("t.csv"), std::string(kBom) + kRatenplanTable);
    }
  }
}

const std::string kBatch =
    "titel1,einzahlung,start,laufzeit,zins\n"
    "Sparplan Anna,100,01/1996,2,\"5 6 7\"\n"
    "Sparplan Bernd,250,01/1996,2,\"5 6 7\"\n";

TEST(QuantomatTableBatchTest, OneTableWhoseRowsAreLedByTheLineOfTheirReport) {
  const std::string expected = std::string(kBom) +
                               "Zeile;Jahr;Kapital zu 5,00 %;Kapital zu 6,00 %;Kapital zu 7,00 %\r\n"
                               "2;1997;1232,50;1239,00;1245,50\r\n"
                               "2;1998;2526,63;2552,34;2578,19\r\n"
                               "3;1997;3081,25;3097,50;3113,75\r\n"
                               "3;1998;6316,56;6380,85;6445,46\r\n";
  const struct {
    const char* what;
    std::string command;  // sh -c; $0 quantomat
  } cases[] = {
      {"to the report file", "exec \"$0\" ratenplan --csv plaene.csv --tabelle t.csv"},
      {"from standard input", "exec \"$0\" ratenplan --csv - --tabelle t.csv < plaene.csv"},
      {"to the printer", "exec \"$0\" ratenplan --csv plaene.csv --ausgabe pcl --tabelle t.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    dir.write("plaene.csv", kBatch);
    // Made in every case, though only the one with --ausgabe pcl prints to it.
    dir.write("lp.bin", "");
    const run_result r = run_program("/bin/sh", {"-c", c.command, kQuantomat},
                                     {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("lp.bin")}});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string table = dir.read("t.csv").value_or("");
    EXPECT_EQ(table, expected) << visible(table);
  }
}

// The faults come at different points: in a row after two good ones, in the columns of a later
// report, in the table's path, and when the report file is to be written. In each case the batch
// must leave nothing, not even the reports before the fault.
TEST(QuantomatTableBatchTest, BatchThatFailsLeavesNoTable) {
  const struct {
    const char* what;
    std::string csv;
    std::string table_path;
    bool lock;  // QUANTOMA.TXT held by another program
    int status;
    std::string message;  // a line of standard error
  } cases[] = {
      {"a bad row", kBatch + "Sparplan Clara,100,13/1996,2,\"5 6 7\"\n", "t.csv", false, 2,
       "plaene.csv:4: start:"},
      {"rows of other rates", kBatch + "Sparplan Clara,100,01/1996,2,\"5 6 8\"\n", "t.csv", false,
       2,
       "plaene.csv:4: --tabelle: this report's table has the column \"Kapital zu 8,00 %\" where "
       "that of line 2 has \"Kapital zu 7,00 %\"; a batch writes one table with one header: give "
       "every row the same rates (in a savings plan an inflation to every row or to none), or write "
       "the tables one at a time"},
      {"the batch file as the table", kBatch, "plaene.csv", false, 2,
       "quantomat ratenplan: --tabelle: will not write the table into plaene.csv: it is the batch "
       "file the reports come from; give another file"},
      {"the report file locked", kBatch, "t.csv", true, 32, "; nothing of the batch was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    dir.write("plaene.csv", c.csv);
    dir.write("QUANTOMA.TXT", "");
    // Opened in every case and locked in the last; the lock lasts until the descriptor is closed
    // after the run.
    const int locked = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY);
    if (c.lock) {
      ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    }
    const run_result r = run_program(
        kQuantomat, {"ratenplan", "--csv", "plaene.csv", "--tabelle", c.table_path},
        {.cwd = dir.path()});
    ::close(locked);
    EXPECT_EQ(r.exit_status, c.status);
    // Only a part is looked for, since the cases give a piece of the line and not all of standard
    // error.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Matters most where the batch file is also given as the table: it must not be overwritten by
    // its own result.
    EXPECT_EQ(dir.read("plaene.csv"), c.csv);
    EXPECT_EQ(dir.read("QUANTOMA.TXT"), "");
    // No t.csv may appear; plaene.csv is in the list as the input.
    EXPECT_EQ(left_in(dir.path()), (std::vector<std::string>{"QUANTOMA.TXT", "plaene.csv"}));
  }
}

}  // namespace
}  // namespace quantomat
