// A streamed batch end to end: its bytes from every kind of input, and a
// death at any step of its writing pass.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

const std::string kQuantomat = QUANTOMAT_LAUNCHER;
// Stands in the report file before a run, so that a test can tell kept bytes from appended ones.
constexpr std::string_view kOldBytes = "an earlier report\r\f";

// A batch of 99-year ratenplan reports that spans several of the blocks the
// batch is written in (a report is about 8 KB, a block 1 MiB); each row
// differs, so that a report out of place shows.
struct batch_rows {
  // The same rows twice: as one CSV text and as one argument list per row. The two must stay in
  // step, since the tests compare the batch with the single runs byte for byte.
  std::string csv = "titel1,einzahlung,start,laufzeit,zins,agio\n";
  std::vector<std::vector<std::string>> single_runs;
};

// Row 10, for example, becomes the CSV line Plan 10,110,11/1996,99,"4 4,5 6",0 and the arguments
// with the same values.
batch_rows rows_of(int count) {
  batch_rows rows;
  for (int i = 0; i < count; ++i) {
    const std::string title = "Plan " + std::to_string(i);
    const std::string payment = std::to_string(100 + i);
    // Months run from 01 to 12 and start over: row 8 gives 09, row 9 gives 10, row 12 gives 01
    // again. The zero is added only for the months below 10.
    const std::string month = (i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "/1996";
    const std::string top_rate = std::to_string(5 + i % 3);  // no capital outgrows its column
    const std::string agio = std::to_string(i % 5);
    // The rates are quoted because 4,5 holds a comma, which would otherwise split the field. On
    // the command line the same field is three arguments.
    rows.csv += title + "," + payment + "," + month + ",99,\"4 4,5 " + top_rate + "\"," + agio + "\n";
    rows.single_runs.push_back({"ratenplan", "--titel1", title, "--einzahlung", payment, "--start",
                                month, "--laufzeit", "99", "--zins", "4", "4,5", top_rate, "--agio",
                                agio});
  }
  return rows;
}

// The reports of the rows, each from a run of its own.
std::string single_run_bytes(const batch_rows& rows) {
  // All runs share one fresh folder, so each appends its report to the same QUANTOMA.TXT, in the
  // order of the rows.
  scratch_dir dir;
  for (const std::vector<std::string>& args : rows.single_runs) {
    const run_result r = run_program(kQuantomat, args, {.cwd = dir.path()});
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(r.exit_status, 0) << r.err;
  }
  // A missing report file counts as empty, so callers must check the size where empty bytes would
  // make their comparison pass.
  return dir.read("QUANTOMA.TXT").value_or("");
}

TEST(QuantomatStreamTest, FileStandardInputAndPipeGiveTheSingleRuns) {
  const batch_rows rows = rows_of(260);
  const std::string expected = single_run_bytes(rows);
  // 2 << 20 is 2 097 152 bytes, so the batch fills more than two blocks of 1 MiB and at least one
  // block border falls inside the reports.
  ASSERT_GT(expected.size(), std::size_t{2} << 20) << "the batch should span several blocks";
  scratch_dir input;
  input.write("rows.csv", rows.csv);
  const std::string csv = input.file("rows.csv");
  const struct {
    std::string name;
    std::string command;  // sh -c, $0 quantomat, $1 the CSV file
  } cases[] = {
      {"File", "exec \"$0\" ratenplan --csv \"$1\""},
      {"StandardInputFromAFile", "exec \"$0\" ratenplan --csv - < \"$1\""},
      {"StandardInputFromAPipe", "cat \"$1\" | \"$0\" ratenplan --csv -"},
      {"PipeByName", "cat \"$1\" | \"$0\" ratenplan --csv /dev/stdin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", std::string(kOldBytes));
    // The exit status is quantomat's own in every case: exec puts it in the place of the shell,
    // and a pipeline reports the status of its last command.
    const run_result r =
        run_program("/bin/sh", {"-c", c.command, kQuantomat, csv}, {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string file = dir.read("QUANTOMA.TXT").value_or("");
    // The sizes are compared on their own because the next check only says that the bytes differ.
    // EXPECT_TRUE there keeps a failure from printing megabytes of reports.
    EXPECT_EQ(file.size(), kOldBytes.size() + expected.size());
    EXPECT_TRUE(file == std::string(kOldBytes) + expected)
        << "the batch differs from the single runs";
    EXPECT_FALSE(dir.read("QUANTOMA.TXT-journal"));
  }
}

// Reads in binary and through the stream buffer, so that \r, \f and blanks arrive unchanged. A
// file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The steps of a run under the stop library.
std::vector<traced_step> traced_steps(const std::vector<std::string>& args, const std::string& cwd,
                                      const std::vector<std::string>& settings) {
  // Beside the run's folder, not in it, so the run does not find a file of the test among its own.
  // The folder must exist already for the ".." to resolve.
  const std::string trace = cwd + "/../trace-" + std::to_string(::getpid());
  // Opened without O_CLOEXEC: the descriptor has to outlive the exec in the child, which learns
  // its number from the setting below.
  const int fd = ::open(trace.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  std::vector<std::string> all = settings;
  all.push_back("QUANTOMAT_TEST_TRACE_FD=" + std::to_string(fd));
  const pid_t pid = start_with_stop_library(kQuantomat, args, cwd, all);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Only a run that went through to its end gives step numbers that a later run can be stopped at.
  EXPECT_EQ(shell_status(status), 0);
  // The size comes from seeking to the end. pread then names its offset itself, so it reads from
  // the start wherever the shared file position stands.
  std::string text(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(::pread(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  ::close(fd);
  ::unlink(trace.c_str());
  return parse_trace(text);
}

// One traced run finds the steps between the journal's creation and its removal. The batch is then
// run again for each of them, killed just before it, and followed by a normal run that has to
// repair the file. The file must end up with the whole batch or with none of it.
TEST(QuantomatStreamTest, KilledAtAnyStepOfTheWritingPassLeavesTheOldBytesAfterRepair) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  // At about 8 KB a report, 150 rows make some 1.2 MB, which is more than one block.
  const batch_rows rows = rows_of(150);
  const std::string batch = single_run_bytes(rows);
  const batch_rows one = rows_of(1);
  const std::string next_report = single_run_bytes(one);
  // An empty next report would hide a following run that appends nothing.
  ASSERT_FALSE(next_report.empty());
  // Writes of at most 200 000 bytes: several steps per block.
  const std::vector<std::string> settings = {"QUANTOMAT_TEST_WRITE_PART=200000"};
  // The path is relative to the run's folder. Each one lies directly under top, so all runs read
  // the same rows.csv.
  const std::vector<std::string> args = {"ratenplan", "--csv", "../rows.csv"};

  scratch_dir top;
  top.write("rows.csv", rows.csv);
  ASSERT_EQ(::mkdir(top.file("traced").c_str(), 0755), 0);
  // Traced with the same settings as the runs to be killed: another write size would shift the
  // step numbers.
  const std::vector<traced_step> steps = traced_steps(args, top.file("traced"), settings);
  // From the journal's creation to its removal, and the step after.
  std::size_t first = 0;
  std::size_t last = 0;
  // Where several steps match, the last one counts, for the creation as well as for the removal.
  for (const traced_step& s : steps) {
    const bool journal = s.detail.starts_with("QUANTOMA.TXT-journal");
    if (journal && s.name == "openat") first = static_cast<std::size_t>(s.number);
    if (journal && s.name == "unlinkat") last = static_cast<std::size_t>(s.number);
  }
  ASSERT_GT(first, 0u) << "no journal was written";
  ASSERT_GT(last, first + 8) << "the writing pass has too few steps to stop in";

  int cut_back = 0;
  // With first = 40 and last = 60 this stops before steps 38 to 61, so there are also deaths
  // before the journal exists and after it is gone.
  for (std::size_t k = first - 2; k <= last + 1; ++k) {
    // Steps count from 1, hence k - 1. The size check covers k = last + 1 when the removal was the
    // run's last step.
    SCOPED_TRACE("killed before step " + std::to_string(k) + ": " +
                 (k <= steps.size() ? steps[k - 1].name + " " + steps[k - 1].detail : "the end"));
    const std::string folder = top.file("run-" + std::to_string(k));
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const int old = ::open((folder + "/QUANTOMA.TXT").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(old, kOldBytes.data(), kOldBytes.size()), static_cast<ssize_t>(kOldBytes.size()));
    ::close(old);
    std::vector<std::string> stop = settings;
    stop.push_back("QUANTOMAT_TEST_STOP_AT=" + std::to_string(k));
    const pid_t pid = start_with_stop_library(kQuantomat, args, folder, stop);
    int status = 0;
    // WUNTRACED lets waitpid return for a stopped child too; without it the test would wait
    // forever. A run that ends before step k comes back as exited and needs no kill.
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    if (WIFSTOPPED(status)) {
      ::kill(pid, SIGKILL);
      // Reaped before the next run starts, so that the killed process and any file lock it held
      // are gone by then.
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    // The next run repairs the file, then appends its own report.
    const run_result after = run_program(kQuantomat, one.single_runs.front(), {.cwd = folder});
    ASSERT_EQ(after.exit_status, 0) << after.err;
    const std::string file = read_file(folder + "/QUANTOMA.TXT");
    // Only two outcomes are allowed, and both end with the next report: the old bytes alone before
    // it, or the old bytes and the complete batch. A part of a batch matches neither.
    const bool without_batch = file == std::string(kOldBytes) + next_report;
    const bool with_batch = file == std::string(kOldBytes) + batch + next_report;
    EXPECT_TRUE(without_batch || with_batch)
        << "the file holds " << file.size() << " bytes: neither the old bytes and the next report ("
        << kOldBytes.size() + next_report.size() << ") nor with the whole batch ("
        << kOldBytes.size() + batch.size() + next_report.size() << ")";
    if (without_batch) ++cut_back;
    struct stat st {};
    EXPECT_NE(::stat((folder + "/QUANTOMA.TXT-journal").c_str(), &st), 0) << "a journal was left";
  }
  // Without this the test could pass with nearly every run having kept the whole batch, and the
  // repair would hardly be tried.
  EXPECT_GT(cut_back, 8) << "hardly any death fell into the writing pass";
}

// Unlike a kill, these signals leave the program time to act: the run itself has to cut the file
// back and remove the journal before it ends.
TEST(QuantomatStreamTest, SignalInTheWritingPassTakesTheBatchBackOut) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  const batch_rows rows = rows_of(150);
  const batch_rows one = rows_of(1);
  const std::string next_report = single_run_bytes(one);
  const std::vector<std::string> args = {"ratenplan", "--csv", "../rows.csv"};
  scratch_dir top;
  top.write("rows.csv", rows.csv);
  ASSERT_EQ(::mkdir(top.file("traced").c_str(), 0755), 0);
  // No limit on the write size here, and none in the stopped runs below, so the step numbers
  // agree.
  const std::vector<traced_step> steps = traced_steps(args, top.file("traced"), {});
  // The first block's write, after the journal; more blocks follow.
  std::size_t first_write = 0;
  bool journal = false;
  for (const traced_step& s : steps) {
    // Stays set once the journal has been opened, so that writes before it are passed over.
    journal = journal || (s.name == "openat" && s.detail.starts_with("QUANTOMA.TXT-journal"));
    if (journal && s.name == "write") {
      first_write = static_cast<std::size_t>(s.number);
      break;
    }
  }
  ASSERT_GT(first_write, 0u);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    const std::string folder = top.file("run-" + std::to_string(signal_number));
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const int old = ::open((folder + "/QUANTOMA.TXT").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(old, kOldBytes.data(), kOldBytes.size()), static_cast<ssize_t>(kOldBytes.size()));
    ::close(old);
    // The child stops before the step it is given, so first_write + 1 leaves it with that write
    // done and the next step still to come.
    const pid_t pid = start_with_stop_library(
        kQuantomat, args, folder, {"QUANTOMAT_TEST_STOP_AT=" + std::to_string(first_write + 1)});
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    ::kill(pid, signal_number);
    ::kill(pid, SIGCONT);
    // The signal was sent while the child stood still and takes effect only once SIGCONT lets it
    // go on, so it always strikes at the same step.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The shell's way of counting: 143 for SIGTERM (15), 130 for SIGINT (2), 129 for SIGHUP (1).
    EXPECT_EQ(shell_status(status), 128 + signal_number);
    EXPECT_EQ(visible(read_file(folder + "/QUANTOMA.TXT")), visible(kOldBytes));
    struct stat st {};
    EXPECT_NE(::stat((folder + "/QUANTOMA.TXT-journal").c_str(), &st), 0) << "a journal was left";
    // And the next run appends to the old bytes as if the batch had never run.
    const run_result after = run_program(kQuantomat, one.single_runs.front(), {.cwd = folder});
    EXPECT_EQ(after.exit_status, 0) << after.err;
    EXPECT_TRUE(read_file(folder + "/QUANTOMA.TXT") == std::string(kOldBytes) + next_report);
  }
}

// Where a child started with the stop library writes its standard error.
std::string g_error_path;
// Takes no argument, so the path comes through g_error_path, which must be set before the child is
// started.
void error_to_file() {
  const int fd = ::open(g_error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, STDERR_FILENO);
}

// The batch file is read twice, once to check it and once to write the reports. The child is
// stopped between the two, the file is given other rows, and the run must notice and leave the
// report file alone.
TEST(QuantomatStreamTest, FileChangedBetweenThePassesWritesNothing) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  const batch_rows rows = rows_of(20);
  const struct {
    std::string name;
    std::string csv;  // what the file holds when the writing pass begins
  } cases[] = {
      {"RowTurnedBad", rows.csv + "Plan x,100,13/1996,99,\"5 6 7\",0\n"},
      {"RowAdded", rows.csv + "Plan y,100,01/1996,99,\"5 6 7\",0\n"},
      {"RowsRemoved", rows.csv.substr(0, rows.csv.find("Plan 5,"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    // What the checking pass reads.
    const std::string checked =
        rows.csv + (c.name == "RowTurnedBad" ? "Plan x,100,12/1996,99,\"5 6 7\",0\n" : "");
    // RowTurnedBad changes only the month, 12 to 13, so the file keeps its length. The other two
    // change the length: RowsRemoved keeps the header and rows 0 to 4.
    dir.write("rows.csv", checked);
    dir.write("QUANTOMA.TXT", std::string(kOldBytes));
    const std::vector<std::string> args = {"ratenplan", "--csv", "rows.csv"};
    // Stopped where the writing pass opens the report file.
    std::size_t open_step = 0;
    {
      // Traced in a folder of its own, so that dir still holds only the old bytes when the real
      // run starts.
      scratch_dir traced;
      traced.write("rows.csv", checked);
      for (const traced_step& s : traced_steps(args, traced.path(), {})) {
        // The whole detail is compared, so that steps on QUANTOMA.TXT-journal do not match.
        if (s.detail == "QUANTOMA.TXT") {
          open_step = static_cast<std::size_t>(s.number);
          break;
        }
      }
    }
    ASSERT_GT(open_step, 0u);
    g_error_path = dir.file("err");
    const pid_t pid = start_with_stop_library(
        kQuantomat, args, dir.path(), {"QUANTOMAT_TEST_STOP_AT=" + std::to_string(open_step)},
        error_to_file);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    // The same file, other rows.
    const int fd = ::open(dir.file("rows.csv").c_str(), O_WRONLY | O_TRUNC);
    // The file is emptied and refilled in place, not replaced by a new one, so a descriptor the
    // child already holds sees the other rows as well.
    ASSERT_EQ(::write(fd, c.csv.data(), c.csv.size()), static_cast<ssize_t>(c.csv.size()));
    ::close(fd);
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(shell_status(status), 2);
    EXPECT_EQ(read_file(dir.file("err")),
              "quantomat ratenplan: --csv: rows.csv changed while the batch was written; nothing "
              "of the batch was written; run it again\n");
    EXPECT_EQ(visible(dir.read("QUANTOMA.TXT").value()), visible(kOldBytes));
    EXPECT_FALSE(dir.read("QUANTOMA.TXT-journal"));
  }
}

TEST(QuantomatStreamTest, StandardInputWithoutATemporaryFolderIsRefused) {
  scratch_dir dir;
  // Nothing creates the folder "missing", so TMPDIR names a place where no temporary file can be
  // made.
  const run_result r =
      run_program("/bin/sh", {"-c", "exec \"$0\" ratenplan --csv - < /dev/null", kQuantomat},
                  {.cwd = dir.path(), .env = {"TMPDIR=" + dir.file("missing")}});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(r.err, "quantomat ratenplan: --csv: cannot keep standard input in a temporary file in " +
                       dir.file("missing") +
                       ": No such file or directory; set TMPDIR to a folder you may write to\n");
  EXPECT_FALSE(dir.read("QUANTOMA.TXT"));
}

}  // namespace
}  // namespace quantomat
