// Programs that die at every step of a file report, and at random moments:
// the next program finds the old bytes and whole reports only, and the exit
// status of the one that died says whether its report is in the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/process.h"
#include "tests/program_cases.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

constexpr const char* kJournal = "QUANTOMA.TXT-journal";

// Every signal whose default ends a process, SIGKILL first.
std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGKILL, SIGHUP,  SIGINT,   SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                              SIGBUS,  SIGFPE,  SIGUSR1,  SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM,
                              SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSYS};
  signals.push_back(SIGRTMIN);
  signals.push_back(SIGRTMAX);
  return signals;
}

std::string signal_name(int n) {
  const char* abbrev = sigabbrev_np(n);
  if (abbrev != nullptr) return std::string("SIG") + abbrev;
  return n == SIGRTMIN ? "SIGRTMIN" : n == SIGRTMAX ? "SIGRTMAX" : "signal " + std::to_string(n);
}

// A program under the signals: how to start it appending its report to
// QUANTOMA.TXT, and that report.
struct dying_program {
  std::string path;
  std::vector<std::string> arguments;
  std::string report;
};

// A module's own program (ratenplan) in mode 4.
dying_program module_program() {
  const program_case& p = program_cases()[0];
  return {program_path(p.name), p.arguments("4"), in_memory_report(p, "4")};
}

// quantomat sparplan, whose report is written from its value in process.
dying_program sparplan_program() {
  const launcher_case& c = sparplan_case();
  return {c.path, c.arguments, c.report};
}

// Starts the program in dir with the stop library and the settings.
pid_t start_with_shim(const dying_program& p, const std::string& dir,
                      const std::vector<std::string>& settings) {
  return start_with_stop_library(p.path, p.arguments, dir, settings);
}

// The steps of an undisturbed run from the state the setup leaves.
std::vector<traced_step> steps_of(const dying_program& p, const std::function<void(scratch_dir&)>& setup,
                                  int write_part) {
  scratch_dir dir;
  setup(dir);
  run_options options{.cwd = dir.path(),
                      .env = {std::string("LD_PRELOAD=") + QUANTOMAT_STOP_SHIM,
                              "QUANTOMAT_TEST_TRACE_FD=2",
                              "QUANTOMAT_TEST_WRITE_PART=" + std::to_string(write_part)}};
  const run_result r = run_program(p.path, p.arguments, options);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  return parse_trace(r.err);
}

// The last step with the name and detail.
int last_step(const std::vector<traced_step>& steps, const std::string& name, const std::string& detail) {
  int found = 0;
  for (const traced_step& s : steps) {
    if (s.name == name && s.detail == detail) found = s.number;
  }
  return found;
}

struct start_state {
  std::string what;
  std::function<void(scratch_dir&)> setup;
  std::string base;  // the file's bytes once a run has repaired it
};

const std::string kOld = "earlier reports\r\f";

std::vector<start_state> start_states() {
  return {
      {"no file yet", [](scratch_dir&) {}, ""},
      {"a fragment and its journal",
       [](scratch_dir& dir) {
         dir.write("QUANTOMA.TXT", kOld + "\r\n  torn rep");
         dir.write(kJournal, std::to_string(kOld.size()) + "\n");
       },
       kOld},
  };
}

// Stops the program before each step of its file report, sends it the
// signal, and checks that the next run finds the old bytes and whole
// reports only, and that the status told whether the report is in.
void die_at_every_step(const dying_program& p, int signal_number) {
  const std::string& report = p.report;
  ASSERT_FALSE(report.empty());
  constexpr int kWritePart = 700;  // the report goes in several writes
  for (const start_state& start : start_states()) {
    const std::vector<traced_step> steps = steps_of(p, start.setup, kWritePart);
    // The journal is made (after the one read for the repair), and removed.
    const int journal_made = last_step(steps, "openat", kJournal);
    const int journal_removed = last_step(steps, "unlinkat", kJournal);
    ASSERT_GT(journal_made, 4) << start.what;
    ASSERT_GT(journal_removed, journal_made + 4) << start.what;
    std::printf("%s, %s: stopped before each of %zu steps\n", start.what.c_str(),
                signal_name(signal_number).c_str(), steps.size());
    for (const traced_step& at : steps) {
      scratch_dir dir;
      start.setup(dir);
      const pid_t pid = start_with_shim(p, dir.path(), {"QUANTOMAT_TEST_STOP_AT=" + std::to_string(at.number),
                                                        "QUANTOMAT_TEST_WRITE_PART=" + std::to_string(kWritePart)});
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
      ASSERT_TRUE(WIFSTOPPED(status)) << "never reached step " << at.number;
      ::kill(pid, signal_number);
      ::kill(pid, SIGCONT);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      const int died = shell_status(status);

      const run_result next = run_program(p.path, p.arguments, {.cwd = dir.path()});
      const std::string where = start.what + ", " + signal_name(signal_number) + " before step " +
                                std::to_string(at.number) + " (" + at.name + " " + at.detail + ")";
      ASSERT_EQ(next.exit_status, 0) << where << ": " << next.err;
      const std::string file = dir.read("QUANTOMA.TXT").value_or("");
      const bool in = file == start.base + report + report;
      const bool out = file == start.base + report;
      ASSERT_TRUE(in || out) << where << ": not the old bytes and whole reports\n" << visible(file);
      EXPECT_FALSE(dir.read(kJournal)) << where;
      if (signal_number == SIGKILL) {
        // Uncatchable: the report counts from the journal's removal on.
        EXPECT_EQ(died, 128 + SIGKILL) << where;
        EXPECT_EQ(in, at.number > journal_removed) << where;
      } else {
        // Held from the journal on: taken after the report, with exit 0.
        const bool held = at.number >= journal_made;
        EXPECT_EQ(died, held ? 0 : 128 + signal_number) << where;
        EXPECT_EQ(in, held) << where;
        EXPECT_EQ(in, died == 0) << where << ": the exit status does not tell whether the report is in";
      }
    }
  }
}

class DyingProgramTest : public ::testing::TestWithParam<int> {};

TEST_P(DyingProgramTest, SignalAtEveryStepOfTheFileReport) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  die_at_every_step(module_program(), GetParam());
}

// The same for quantomat sparplan, through the launcher's own signal
// handling around the frame's journaled append.
class DyingSparplanTest : public ::testing::TestWithParam<int> {};

TEST_P(DyingSparplanTest, SignalAtEveryStepOfTheFileReport) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  die_at_every_step(sparplan_program(), GetParam());
}

std::string signal_test_name(const ::testing::TestParamInfo<int>& info) {
  std::string name = signal_name(info.param);
  return name.substr(0, 3) == "SIG" ? name.substr(3) : name;
}
INSTANTIATE_TEST_SUITE_P(EveryEndingSignal, DyingProgramTest, ::testing::ValuesIn(ending_signals()),
                         signal_test_name);
INSTANTIATE_TEST_SUITE_P(EveryEndingSignal, DyingSparplanTest, ::testing::ValuesIn(ending_signals()),
                         signal_test_name);

// The bytes at offset and after that the next run's repair leaves: the
// file cut to the journal's size.
std::string repaired_tail(const scratch_dir& dir, std::size_t offset) {
  std::size_t end = std::filesystem::file_size(dir.file("QUANTOMA.TXT"));
  if (const std::optional<std::string> journal = dir.read(kJournal)) {
    const std::size_t size = std::strtoull(journal->c_str(), nullptr, 10);
    if (!journal->empty() && journal->back() == '\n' && size < end) end = size;
  }
  if (end < offset) return "<cut before the earlier reports>";
  std::string tail(end - offset, '\0');
  const int fd = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY | O_CLOEXEC);
  const ssize_t n = ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(offset));
  ::close(fd);
  tail.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return tail;
}

long long nanoseconds_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The runs of the random signal tests: QUANTOMAT_RANDOM_SIGNAL_RUNS, or the
// default.
int random_signal_runs(int default_runs) {
  const char* wanted = std::getenv("QUANTOMAT_RANDOM_SIGNAL_RUNS");
  return wanted != nullptr ? std::atoi(wanted) : default_runs;
}

// Signals at random moments of runs that append to one file: it keeps
// whole reports only, and each status tells whether its report is in.
void signals_at_random_moments(const dying_program& p, int runs) {
  const std::string& report = p.report;
  const std::vector<int> signals = ending_signals();
  std::mt19937_64 random(nanoseconds_now());

  // How long an undisturbed run takes (the median of 7), with small writes
  // and without; the signals come within that time.
  auto duration_of = [&](const std::vector<std::string>& settings) {
    scratch_dir dir;
    std::vector<long long> took;
    for (int i = 0; i < 7; ++i) {
      const long long began = nanoseconds_now();
      const pid_t pid = start_with_shim(p, dir.path(), settings);
      int status = 0;
      ::waitpid(pid, &status, 0);
      took.push_back(nanoseconds_now() - began);
    }
    std::sort(took.begin(), took.end());
    return took[took.size() / 2];
  };
  const std::vector<std::string> plain = {};
  const std::vector<std::string> small_writes = {"QUANTOMAT_TEST_WRITE_PART=64"};
  const long long plain_ns = duration_of(plain);
  const long long small_ns = duration_of(small_writes);

  std::map<std::string, int> outcomes;
  scratch_dir dir;
  dir.write("QUANTOMA.TXT", "");
  std::size_t reports = 0;  // the whole reports in the file
  for (int run = 0; run < runs; ++run) {
    const bool small = run % 2 == 1;
    const int signal_number = signals[random() % signals.size()];
    const long long delay = static_cast<long long>(random() % static_cast<unsigned long long>(
                                                                  (small ? small_ns : plain_ns) + 1));
    const pid_t pid = start_with_shim(p, dir.path(), small ? small_writes : plain);
    const timespec pause{0, static_cast<long>(delay)};
    ::nanosleep(&pause, nullptr);
    ::kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const int died = shell_status(status);
    const bool journal_left = dir.read(kJournal).has_value();
    // The earlier reports are checked at the end; here what follows them.
    const std::string tail = repaired_tail(dir, reports * report.size());
    const bool in = tail == report;
    ASSERT_TRUE(in || tail.empty()) << "run " << run << ", " << signal_name(signal_number)
                                    << ": not the old bytes and whole reports\n" << visible(tail);
    if (signal_number == SIGKILL) {
      ASSERT_TRUE(died == 0 || died == 128 + SIGKILL) << "run " << run << ": " << died;
      ASSERT_TRUE(died != 0 || in) << "run " << run;
    } else {
      ASSERT_EQ(died, in ? 0 : 128 + signal_number)
          << "run " << run << ", " << signal_name(signal_number) << ": the status does not tell";
    }
    if (in) ++reports;
    std::string outcome = (signal_number == SIGKILL ? "SIGKILL: " : "other: ") +
                          std::string(died == 0 ? "exit 0, report in" : in ? "128+n, report in" : "128+n, nothing in");
    if (journal_left) outcome += ", journal left for the next run";
    ++outcomes[outcome];
  }
  const run_result last = run_program(p.path, p.arguments, {.cwd = dir.path()});
  ASSERT_EQ(last.exit_status, 0);
  std::string expected;
  for (std::size_t i = 0; i <= reports; ++i) expected += report;
  EXPECT_TRUE(dir.read("QUANTOMA.TXT").value() == expected) << "the earlier reports changed";
  EXPECT_FALSE(dir.read(kJournal));
  std::printf("random signals: %d runs, %zu signals, undisturbed run %.2f ms (small writes %.2f ms)\n",
              runs, signals.size(), plain_ns / 1e6, small_ns / 1e6);
  for (const auto& [outcome, count] : outcomes) std::printf("  %6d  %s\n", count, outcome.c_str());
}

// QUANTOMAT_RANDOM_SIGNAL_RUNS sets the number of runs (default 1000).
TEST(RandomSignalTest, SignalsAtRandomMomentsLeaveWholeReportsAndTruthfulStatuses) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  signals_at_random_moments(module_program(), random_signal_runs(1000));
}

// quantomat sparplan the same way (default 250 runs: each starts the
// launcher, a few times slower than a module's program).
TEST(RandomSignalTest, SparplanAtRandomMomentsLeavesWholeReportsAndTruthfulStatuses) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  signals_at_random_moments(sparplan_program(), random_signal_runs(250));
}

}  // namespace
}  // namespace quantomat
