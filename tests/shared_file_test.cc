// One report file reached from several folders through symbolic links: its
// journal lives beside the file, so a batch killed in one folder is
// repaired by the next run in any folder, and no acknowledged report is
// cut away. A file with a second name (a hard link) is refused, since a
// journal beside one name cannot protect the appends under the other.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/program_cases.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

const std::string kQuantomat = QUANTOMAT_LAUNCHER;
// The fixtures below both put these 17 bytes into the report file before a run. What a run
// appended is therefore the content from offset 17 on, and the tests expect the old bytes to stay
// as an unchanged prefix.
const std::string kOld = "earlier reports\r\f";

// shared/data.txt with the earlier reports, reached as QUANTOMA.TXT from the
// folders a and b.
struct two_links {
  // Stays the first member: members are initialised in the order of declaration, and the three
  // paths below are built from it.
  scratch_dir root;
  std::string a = root.file("a");
  std::string b = root.file("b");
  std::string shared = root.file("shared");

  // The modes decide who besides the owner may write the target and its folder. With the defaults
  // only the owner may write either; the folder modes test passes wider ones.
  explicit two_links(mode_t shared_mode = 0755, mode_t file_mode = 0644) {
    for (const std::string& folder : {a, b, shared}) {
      EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
      // The mode given to mkdir is reduced by the umask, so chmod sets the exact bits and the
      // result does not depend on the shell the tests run in.
      EXPECT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
    root.write("shared/data.txt", kOld);
    EXPECT_EQ(::chmod(root.file("shared/data.txt").c_str(), file_mode), 0);
    // Replaces the 0755 from the loop. It comes after data.txt is written, so the mode under test
    // plays no part in setting the folder up.
    EXPECT_EQ(::chmod(shared.c_str(), shared_mode), 0);
    // A relative link text is resolved from the folder the link is in, so this one leads to
    // a/../shared/data.txt. The launcher's message about the journal shows the path in that form.
    EXPECT_EQ(::symlink("../shared/data.txt", (a + "/QUANTOMA.TXT").c_str()), 0);
    EXPECT_EQ(::symlink("../shared/data.txt", (b + "/QUANTOMA.TXT").c_str()), 0);
  }
  // Reads the target under its own name and not through a link, so a run that put a plain file in
  // place of a link would be noticed. A missing file gives a marker that differs from the expected
  // contents.
  std::string file() const { return root.read("shared/data.txt").value_or("<missing>"); }
  // Looks beside the target and beside both links, since a journal under any of the three names
  // would be a leftover. What counts is that the file can be read; an empty journal counts too.
  bool journal_anywhere() const {
    return root.read("shared/data.txt-journal") || root.read("a/QUANTOMA.TXT-journal") ||
           root.read("b/QUANTOMA.TXT-journal");
  }
};

// A batch of ratenplan reports of 99 years each: many writes of 4096 bytes.
std::string batch_csv() {
  std::string csv = "titel1,einzahlung,start,laufzeit,zins\n";
  // The rows are fixed and differ only in their title, "Stapel 0" to "Stapel 7". A batch that is
  // killed would thus have written the same bytes as the undisturbed one, which lets whole files
  // be compared.
  for (int row = 0; row < 8; ++row) csv += "Stapel " + std::to_string(row) + ",100,01/1990,99,5 6 7\n";
  return csv;
}

// Runs the batch once undisturbed to learn its numbered steps, then once more for each step,
// stopped and killed just before it. After each kill a report is made in b and then in a. The file
// must hold the old bytes, the batch only if its journal was already gone, and two whole reports.
TEST(SharedReportFileTest, BatchKilledInOneFolderLeavesNothingThatRunsElsewhereLose) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  const program_case& p = program_cases()[1];
  const std::string report = in_memory_report(p, "4");
  const std::vector<std::string> batch = {"ratenplan", "--csv", "rows.csv"};
  // The step numbers of the traced run are used to stop the later runs, so both must cut their
  // writes at the same 4096 bytes. A different limit here would give a different number of write
  // steps and shift those after them.
  const std::vector<std::string> shim = {std::string("LD_PRELOAD=") + QUANTOMAT_STOP_SHIM,
                                         "QUANTOMAT_TEST_WRITE_PART=4096"};

  // The undisturbed batch, and its steps: the journal beside the target is
  // made and removed.
  std::string whole_batch;
  std::vector<traced_step> steps;
  {
    two_links links;
    links.root.write("a/rows.csv", batch_csv());
    std::vector<std::string> env = shim;
    // Descriptor 2 is standard error, so the trace arrives in r.err, from which parse_trace takes
    // the steps.
    env.push_back("QUANTOMAT_TEST_TRACE_FD=2");
    const run_result r = run_program(kQuantomat, batch, {.cwd = links.a, .env = env});
    ASSERT_EQ(r.exit_status, 0);
    whole_batch = links.file().substr(kOld.size());
    steps = parse_trace(r.err);
  }
  // At 4096 bytes a write, more than 60000 bytes need at least 15 writes (60000 / 4096 is 14.6),
  // so there are many places to kill the batch in the middle of its output.
  ASSERT_GT(whole_batch.size(), 60000u);
  int journal_made = 0;
  int journal_removed = 0;
  for (const traced_step& s : steps) {
    // The name must be that of the target. A journal made beside the link would show as
    // QUANTOMA.TXT-journal, leave journal_made at 0 and fail the check below. If several steps
    // match, the last one counts.
    if (s.name == "openat" && s.detail == "data.txt-journal") journal_made = s.number;
    if (s.name == "unlinkat" && s.detail == "data.txt-journal") journal_removed = s.number;
  }
  ASSERT_GT(journal_made, 0) << "the journal is not made beside the target";
  // More than 20 steps must lie between the two, or too few of the kills below would fall into the
  // time in which a journal exists.
  ASSERT_GT(journal_removed, journal_made + 20);

  int killed_torn = 0;
  for (const traced_step& at : steps) {
    two_links links;
    links.root.write("a/rows.csv", batch_csv());
    std::vector<std::string> settings = {"QUANTOMAT_TEST_STOP_AT=" + std::to_string(at.number),
                                         "QUANTOMAT_TEST_WRITE_PART=4096"};
    const pid_t pid = start_with_stop_library(kQuantomat, batch, links.a, settings);
    int status = 0;
    // WUNTRACED makes waitpid return when the shim stops the child with SIGSTOP. Without it the
    // wait would last until the child ends, which a stopped child does not do.
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "never reached step " << at.number;
    ::kill(pid, SIGKILL);
    // SIGKILL ends a stopped process too and gives it no chance to tidy up. Waiting for the end
    // makes sure its descriptors and locks are gone before the next run opens the file.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string where = "killed before step " + std::to_string(at.number) + " (" + at.name +
                              " " + at.detail + ")";
    // Counts the kills that left batch bytes in the file together with a journal. The check after
    // the loop needs this number, since the test would prove little if hardly any run had
    // something to repair.
    if (links.file().size() > kOld.size() && links.journal_anywhere()) ++killed_torn;

    // The first run after the kill is in b although the batch ran in a, so it has to find the
    // journal through a link other than the one the batch used.
    const run_result in_b = run_program(program_path(p.name), p.arguments("4"), {.cwd = links.b});
    ASSERT_EQ(in_b.exit_status, 0) << where << ": " << visible(in_b.err);
    const run_result in_a = run_program(program_path(p.name), p.arguments("4"), {.cwd = links.a});
    ASSERT_EQ(in_a.exit_status, 0) << where << ": " << visible(in_a.err);

    // The stop comes before the step, so a kill at journal_removed itself still leaves the
    // journal, and the batch must be cut off. If the journal went at step 40, a kill at 40 expects
    // no batch and a kill at 41 expects the whole batch.
    const bool batch_in = at.number > journal_removed;
    const std::string expected = kOld + (batch_in ? whole_batch : "") + report + report;
    // The sizes are compared first because they make a short message; the next check compares the
    // bytes without printing two long reports.
    ASSERT_EQ(links.file().size(), expected.size()) << where;
    ASSERT_TRUE(links.file() == expected) << where << ": not the old bytes and whole reports";
    EXPECT_FALSE(links.journal_anywhere()) << where;
  }
  EXPECT_GT(killed_torn, 10) << "few kills left a torn batch to repair";
  std::printf("two links: killed before each of %zu steps, %d of them left a torn batch\n", steps.size(),
              killed_torn);
}

// Builds the state by hand instead of killing a run: a torn report in the target, and the journal
// beside the link in a. The run must honour that journal, cut the torn part off, append its own
// report and remove the journal.
TEST(SharedReportFileTest, JournalAnEarlierVersionLeftBesideTheLinkIsRepaired) {
  const program_case& p = program_cases()[2];
  two_links links;
  links.root.write("shared/data.txt", kOld + "\r\n  torn rep");
  // The journal holds the length to cut the file back to, here 17 and a newline. The 12 bytes of
  // torn text after the old reports must therefore go before the new report is appended.
  links.root.write("a/QUANTOMA.TXT-journal", std::to_string(kOld.size()) + "\n");
  const run_result r = run_program(program_path(p.name), p.arguments("4"), {.cwd = links.a});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(visible(links.file()), visible(kOld + in_memory_report(p, "4")));
  EXPECT_FALSE(links.journal_anywhere());
}

// Where the target's folder lets others plant or rename a journal beside it,
// the link is not followed.
TEST(SharedReportFileTest, TargetFolderThatOthersMayWriteIsRefusedUnlessTheyMayWriteTheFile) {
  struct folder_case {
    std::string what;
    mode_t folder_mode;
    mode_t file_mode;
    bool followed;
  };
  // A case is refused where the folder lets in writers whom the file mode keeps out: 0777 with
  // 0644 is refused, 0777 with 0666 is followed, since those people can change the file anyway. In
  // a sticky folder others cannot rename or remove files they do not own, so 01777 is followed
  // even with 0644.
  const folder_case cases[] = {
      {"folder only its owner writes", 0755, 0644, true},
      {"folder anyone writes, file only its owner", 0777, 0644, false},
      {"folder anyone writes, file anyone writes", 0777, 0666, true},
      {"folder its group writes, file only its owner", 0775, 0644, false},
      {"folder its group writes, file its group writes", 0775, 0664, true},
      {"sticky folder anyone writes", 01777, 0644, true},
  };
  const program_case& p = program_cases()[4];
  for (const folder_case& c : cases) {
    two_links links(c.folder_mode, c.file_mode);
    const run_result r = run_program(program_path(p.name), p.arguments("4"), {.cwd = links.a});
    if (c.followed) {
      EXPECT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
      EXPECT_EQ(links.file(), kOld + in_memory_report(p, "4")) << c.what;
    } else {
      EXPECT_EQ(r.exit_status, kChannelFailureStatus) << c.what;
      // The report program prints the bare run time error and nothing else. The explanation comes
      // from the launcher and is checked in the next test.
      EXPECT_EQ(visible(r.err), visible("\r\nRun time error number: 065 \r\n")) << c.what;
      // A refusal must come before the first write, so the old bytes are still the whole content.
      EXPECT_EQ(links.file(), kOld) << c.what;
    }
    EXPECT_FALSE(links.journal_anywhere()) << c.what;
  }
}

// Takes the refused pair 0777 and 0644 from the table above, but through the launcher. The usual
// error comes first, then the reason, which names the link in a as the user knows it and not the
// target behind it.
TEST(SharedReportFileTest, LauncherSaysWhyATargetInAFolderOthersMayWriteIsRefused) {
  two_links links(0777, 0644);
  const run_result r = run_program(kQuantomat,
                                   {"festgeld", "--titel1", "Festgeld", "--kapital", "10.000,00", "--zinssatz", "5,5",
                                    "--von", "05.01.1996", "--bis", "31.12.1997", "--verzinsung", "J"},
                                   {.cwd = links.a});
  EXPECT_EQ(r.exit_status, kChannelFailureStatus) << r.err;
  EXPECT_EQ(r.err, "\r\nRun time error number: 065 \r\nquantomat festgeld: " + links.a +
                       "/QUANTOMA.TXT is a symbolic link to a file in a folder that others may write who may not "
                       "write the file, and its journal is not safe there; keep the file in a folder only its "
                       "writers may write, or make the folder sticky\n");
  EXPECT_EQ(links.file(), kOld);
}

TEST(SharedReportFileTest, LauncherNamesTheJournalBesideTheTarget) {
  two_links links;
  // A folder with the journal's name keeps a regular journal from being made there. The run must
  // report this and leave the report file alone.
  ASSERT_EQ(::mkdir((links.shared + "/data.txt-journal").c_str(), 0755), 0);
  const run_result r = run_program(kQuantomat,
                                   {"festgeld", "--titel1", "Festgeld", "--kapital", "10.000,00", "--zinssatz", "5,5",
                                    "--von", "05.01.1996", "--bis", "31.12.1997", "--verzinsung", "J"},
                                   {.cwd = links.a});
  EXPECT_EQ(r.exit_status, kChannelFailureStatus) << r.err;
  // The path is the link's folder joined with the text of the link, so it keeps the /../ in the
  // middle.
  EXPECT_NE(r.err.find(links.a + "/../shared/data.txt-journal is not a regular file"), std::string::npos)
      << visible(r.err);
  EXPECT_EQ(links.file(), kOld);
}

TEST(SharedReportFileTest, DrawingNeverGoesIntoTheJournalBesideTheTarget) {
  two_links links;
  // The same journal once relative to a and once absolute. Both spellings must be recognised as
  // the journal of the file behind the link, and the message repeats the path as it was typed.
  for (const std::string& path : {std::string("../shared/data.txt-journal"), links.shared + "/data.txt-journal"}) {
    const run_result r = run_program(kQuantomat, {"render", "QUANTOMA.TXT", "-o", path, "--format", "text"},
                                     {.cwd = links.a});
    EXPECT_EQ(r.exit_status, 2) << path;
    EXPECT_EQ(r.err, "quantomat render: will not draw into " + path +
                         ": it is the journal of the report file QUANTOMA.TXT; give another file\n");
    EXPECT_FALSE(links.journal_anywhere()) << path;
  }
}

// a/QUANTOMA.TXT with the earlier reports, and the folder b, where a
// second name of that file may be made.
struct two_names {
  scratch_dir root;
  std::string a = root.file("a");
  std::string b = root.file("b");

  two_names() {
    for (const std::string& folder : {a, b}) {
      EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
      EXPECT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
    root.write("a/QUANTOMA.TXT", kOld);
  }
  // b/QUANTOMA.TXT, a hard link.
  void second_name_in_b() const {
    // Both names now belong to one file with a link count of 2, and nothing marks either of them
    // as the first.
    EXPECT_EQ(::link((a + "/QUANTOMA.TXT").c_str(), (b + "/QUANTOMA.TXT").c_str()), 0);
  }
  // What the refusal tells a person to do: b reaches the file through a
  // symbolic link instead.
  void symbolic_link_in_b() const {
    // The name has to be free, as symlink fails on an existing path. The contents stay because a
    // still names the file, and the link count goes back to 1.
    EXPECT_EQ(::unlink((b + "/QUANTOMA.TXT").c_str()), 0);
    EXPECT_EQ(::symlink("../a/QUANTOMA.TXT", (b + "/QUANTOMA.TXT").c_str()), 0);
  }
  // Reads through the name in a, which stays in place when the one in b is replaced.
  std::string file() const { return root.read("a/QUANTOMA.TXT").value_or("<missing>"); }
  bool journal_anywhere() const { return root.read("a/QUANTOMA.TXT-journal") || root.read("b/QUANTOMA.TXT-journal"); }
};

// Each case gets a fresh file with two names and runs the report program or the launcher in one of
// the folders. Both must refuse with the same status, leave the old bytes and make no journal
// beside either name.
TEST(SharedReportFileTest, FileWithASecondNameIsRefusedUnderEitherNameBeforeAnythingIsWritten) {
  const program_case& p = program_cases()[3];
  struct refusal_case {
    std::string what;
    std::string program;
    std::vector<std::string> args;
    bool in_b;
    std::vector<std::string> env;
    std::string err;  // FOLDER stands for the folder it runs in
  };
  const std::string diagnostic = "\r\nRun time error number: 065 \r\n";
  const refusal_case cases[] = {
      {"the program in a", program_path(p.name), p.arguments("4"), false, {}, diagnostic},
      {"the program in b", program_path(p.name), p.arguments("4"), true, {}, diagnostic},
      {"a report of quantomat in b, in German", kQuantomat,
       {"festgeld", "--kapital", "10.000,00", "--zinssatz", "5,5", "--von", "05.01.1996", "--bis", "31.12.1997",
        "--verzinsung", "J"},
       true,
       {"LANG=C.UTF-8"},
       diagnostic +
           "quantomat festgeld: die Datei FOLDER/QUANTOMA.TXT hat noch einen zweiten Namen (einen harten Link), und "
           "ihr Journal neben dem einen Namen schützt nicht, was unter dem anderen angehängt wird; lassen Sie der "
           "Datei nur einen Namen und verweisen Sie von anderen Ordnern mit einem symbolischen Link (ln -s) "
           "darauf\n"},
      {"a batch of quantomat in a", kQuantomat, {"ratenplan", "--csv", "rows.csv"}, false, {},
       diagnostic +
           "quantomat ratenplan: the file FOLDER/QUANTOMA.TXT has a second name (a hard link), and its journal "
           "beside one name cannot protect what is appended under the other; keep one name for the file and "
           "point to it from other folders with a symbolic link (ln -s); nothing of the batch was written\n"},
  };
  for (const refusal_case& c : cases) {
    two_names names;
    names.second_name_in_b();
    const std::string folder = c.in_b ? names.b : names.a;
    names.root.write(std::string(c.in_b ? "b" : "a") + "/rows.csv", batch_csv());
    const run_result r = run_program(c.program, c.args, {.cwd = folder, .env = c.env});
    std::string err = c.err;
    // The scratch folder's path is not known when the table is written, so it is filled in here,
    // for as long as the text still contains the placeholder.
    for (std::size_t at; (at = err.find("FOLDER")) != std::string::npos;) err.replace(at, 6, folder);
    EXPECT_EQ(r.exit_status, kChannelFailureStatus) << c.what;
    EXPECT_EQ(visible(r.err), visible(err)) << c.what;
    EXPECT_EQ(visible(names.file()), visible(kOld)) << c.what;
    EXPECT_FALSE(names.journal_anywhere()) << c.what;
  }
}

// A batch in a is killed at each step, the file gets its second name in b
// meanwhile, then a report is asked for in b and in a. Refused under both
// names, the file keeps the old bytes and whatever the batch acknowledged:
// b appends nothing after the torn batch, and a's run, refused too, still
// cuts its own torn batch off first (no other name can have appended
// after it). Once b reaches the file through a symbolic link, both names
// append again.
TEST(SharedReportFileTest, BatchKilledWhileTheFileGetsASecondNameCostsNoReportOfEitherName) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  const program_case& p = program_cases()[1];
  const std::string report = in_memory_report(p, "4");
  const std::string refused = "\r\nRun time error number: 065 \r\n";
  const std::vector<std::string> batch = {"ratenplan", "--csv", "rows.csv"};

  // The undisturbed batch under one name, and its steps.
  std::string whole_batch;
  std::vector<traced_step> steps;
  {
    two_names names;
    names.root.write("a/rows.csv", batch_csv());
    // Traced with one name, because the second name is made only once a later batch has stopped.
    // Up to that point both runs must go through the same steps.
    const run_result r = run_program(kQuantomat, batch,
                                     {.cwd = names.a,
                                      .env = {std::string("LD_PRELOAD=") + QUANTOMAT_STOP_SHIM,
                                              "QUANTOMAT_TEST_WRITE_PART=4096", "QUANTOMAT_TEST_TRACE_FD=2"}});
    ASSERT_EQ(r.exit_status, 0);
    whole_batch = names.file().substr(kOld.size());
    steps = parse_trace(r.err);
  }
  ASSERT_GT(whole_batch.size(), 60000u);
  int journal_removed = 0;
  for (const traced_step& s : steps) {
    // Here a/QUANTOMA.TXT is the file itself and no link, so its journal carries that name and not
    // data.txt-journal.
    if (s.name == "unlinkat" && s.detail == "QUANTOMA.TXT-journal") journal_removed = s.number;
  }
  ASSERT_GT(journal_removed, 20);

  int killed_torn = 0;
  for (const traced_step& at : steps) {
    two_names names;
    names.root.write("a/rows.csv", batch_csv());
    const pid_t pid = start_with_stop_library(
        kQuantomat, batch, names.a,
        {"QUANTOMAT_TEST_STOP_AT=" + std::to_string(at.number), "QUANTOMAT_TEST_WRITE_PART=4096"});
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "never reached step " << at.number;
    // The batch stands still just before the chosen step, so the second name appears at a known
    // point. The kill follows at once, and the batch does not run on with two names.
    names.second_name_in_b();
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string where = "killed before step " + std::to_string(at.number) + " (" + at.name + " " +
                              at.detail + ")";
    // Kept to show that the refused run in b changes nothing, not even torn bytes. It cannot see
    // the journal beside the other name and so must not touch them.
    const std::string after_kill = names.file();
    if (after_kill.size() > kOld.size() && names.journal_anywhere()) ++killed_torn;

    const run_result in_b = run_program(program_path(p.name), p.arguments("4"), {.cwd = names.b});
    EXPECT_EQ(in_b.exit_status, kChannelFailureStatus) << where;
    EXPECT_EQ(visible(in_b.err), visible(refused)) << where;
    ASSERT_TRUE(names.file() == after_kill) << where << ": b wrote to the file";

    const run_result in_a = run_program(program_path(p.name), p.arguments("4"), {.cwd = names.a});
    EXPECT_EQ(in_a.exit_status, kChannelFailureStatus) << where;
    EXPECT_EQ(visible(in_a.err), visible(refused)) << where;
    // The same boundary as in the test with the links: a kill just before the unlink leaves the
    // journal, so the run in a cuts the batch off, although it then refuses to append its own
    // report.
    const std::string acknowledged = kOld + (at.number > journal_removed ? whole_batch : "");
    ASSERT_EQ(names.file().size(), acknowledged.size()) << where;
    ASSERT_TRUE(names.file() == acknowledged) << where << ": not the old bytes and the acknowledged batch";
    EXPECT_FALSE(names.journal_anywhere()) << where;

    names.symbolic_link_in_b();
    // One report through the new link and one under the file's own name, so exactly two are added
    // to the acknowledged bytes.
    for (const std::string& folder : {names.b, names.a}) {
      const run_result r = run_program(program_path(p.name), p.arguments("4"), {.cwd = folder});
      EXPECT_EQ(r.exit_status, 0) << where << ", in " << folder << ": " << visible(r.err);
    }
    ASSERT_TRUE(names.file() == acknowledged + report + report) << where << ": the reports after the link";
    EXPECT_FALSE(names.journal_anywhere()) << where;
  }
  EXPECT_GT(killed_torn, 10) << "few kills left a torn batch to repair";
  std::printf("a second name: killed before each of %zu steps, %d of them left a torn batch\n", steps.size(),
              killed_torn);
}

}  // namespace
}  // namespace quantomat
