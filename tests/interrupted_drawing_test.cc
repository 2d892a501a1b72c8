// Drawings of many pages interrupted by the signals a person or a pipe
// sends: the new files beside the outputs are removed and the exit status
// is 128 + the signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/process.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

// Draws reports of many pages through the launcher, interrupts the run and looks at what is left
// in its folder. The first test traces an undisturbed run to learn the step numbers of its writes,
// then stops new runs at some of them and sends the signal there. The second measures an
// undisturbed run and sends the signal after a random delay within that time. Both take their
// commands from drawing_cases() and their signals from kSignals, and both judge by the exit status
// and the leftover temporary files.
const std::string kQuantomat = QUANTOMAT_LAUNCHER;

// A report file of many pages, one line each.
std::string many_pages(int count) {
  std::string bytes;
  for (int page = 1; page <= count; ++page) bytes += "  Seite " + std::to_string(page) + "\r\n\r\f";
  return bytes;
}

// A batch of reports that draws into many pages.
std::string many_rows(int count) {
  std::string csv = "titel1,einzahlung,start,laufzeit,zins\n";
  for (int row = 0; row < count; ++row) csv += "Plan " + std::to_string(row) + ",100,01/1990,20,5 6 7\n";
  return csv;
}

// The names of temporary files (NAME.svg.XXXXXX) left in the folder.
std::vector<std::string> temporaries_in(const std::string& folder) {
  // Asks for a dot and six letters or digits after .svg, so out-1.svg.a1B2c3 matches while a
  // finished out-1.svg does not.
  static const std::regex temporary(R"(.*\.svg\.[A-Za-z0-9]{6})");
  return files_matching(folder, temporary);
}

struct drawing_case {
  std::string what;
  std::vector<std::string> args;
  std::string input_name;
  std::string input;
};

std::vector<drawing_case> drawing_cases() {
  return {
      {"quantomat render", {"render", "in.txt", "-o", "out.svg"}, "in.txt", many_pages(150)},
      {"a batch drawn with --svg", {"ratenplan", "--csv", "rows.csv", "--svg", "out.svg"}, "rows.csv",
       many_rows(30)},
  };
}

// Both tests index this with a count modulo 4, so a signal added here stays unused until those 4s
// change too.
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(InterruptedDrawingTest, SignalWhileTheFilesAreWrittenRemovesTheNewFiles) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  for (const drawing_case& c : drawing_cases()) {
    // The writes of an undisturbed run: one per page file.
    std::vector<int> writes;
    {
      scratch_dir dir;
      dir.write(c.input_name, c.input);
      const run_result r = run_program(kQuantomat, c.args,
                                       {.cwd = dir.path(),
                                        .env = {std::string("LD_PRELOAD=") + QUANTOMAT_STOP_SHIM,
                                                "QUANTOMAT_TEST_TRACE_FD=2"}});
      ASSERT_EQ(r.exit_status, 0) << c.what;
      for (const traced_step& s : parse_trace(r.err)) {
        // Keeps the step's own number from the trace, because QUANTOMAT_TEST_STOP_AT is given that
        // number and not the position among the writes.
        if (s.name == "write") writes.push_back(s.number);
      }
      EXPECT_TRUE(temporaries_in(dir.path()).empty());
    }
    // Guards the loop below as well: with fewer than 12 writes its step would be 0 and k would
    // never advance.
    ASSERT_GT(writes.size(), 50u) << c.what;
    int stops = 0;
    // Spreads the stops over the whole run: 150 writes give a step of 12, so k goes 0, 12, up to
    // 144 and makes 13 stops.
    for (std::size_t k = 0; k < writes.size(); k += writes.size() / 12) {
      const int signal_number = kSignals[stops % 4];
      scratch_dir dir;
      dir.write(c.input_name, c.input);
      const pid_t pid = start_with_stop_library(kQuantomat, c.args, dir.path(),
                                                {"QUANTOMAT_TEST_STOP_AT=" + std::to_string(writes[k])});
      int status = 0;
      // WUNTRACED makes waitpid return when the child stops; without it the call would wait for an
      // end that cannot come while the child is stopped.
      ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
      // The signal goes out while the process is stopped and stays pending until SIGCONT, so it
      // takes effect at the chosen write. With SIGCONT first, the run could get past that write
      // before the signal came.
      ASSERT_TRUE(WIFSTOPPED(status)) << c.what;
      ::kill(pid, signal_number);
      ::kill(pid, SIGCONT);
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      const std::string where = c.what + ", " + sigabbrev_np(signal_number) + " at write " + std::to_string(k + 1);
      EXPECT_EQ(shell_status(status), 128 + signal_number) << where;
      EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{}) << where;
      ++stops;
    }
    std::printf("%s: stopped at %d of its %zu writes\n", c.what.c_str(), stops, writes.size());
  }
}

TEST(InterruptedDrawingTest, SignalAtARandomMomentLeavesNoNewFile) {
  std::mt19937_64 random(static_cast<unsigned long long>(now_ns()));
  for (const drawing_case& c : drawing_cases()) {
    scratch_dir dir;
    dir.write(c.input_name, c.input);
    // An undisturbed run's duration; the signals come within it.
    long long took = now_ns();
    ASSERT_EQ(run_program(kQuantomat, c.args, {.cwd = dir.path()}).exit_status, 0) << c.what;
    // Until here took held the start time; from here it is the duration in nanoseconds and the
    // bound for the random delays.
    took = now_ns() - took;
    int interrupted = 0;
    for (int run = 0; run < 16; ++run) {
      const int signal_number = kSignals[run % 4];
      const pid_t pid = start_quietly(kQuantomat, c.args, dir.path());
      const long long delay = static_cast<long long>(random() % static_cast<unsigned long long>(took));
      // Splits the delay because nanosleep refuses a nanosecond part of a full second or more:
      // 1500000000 becomes 1 s and 500000000 ns.
      const timespec pause{static_cast<time_t>(delay / 1000000000), static_cast<long>(delay % 1000000000)};
      ::nanosleep(&pause, nullptr);
      ::kill(pid, signal_number);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      const int ended = shell_status(status);
      // A run may finish before its signal comes, so 0 is accepted too. The kill is still valid
      // then, since the child keeps its pid until waitpid collects it.
      EXPECT_TRUE(ended == 0 || ended == 128 + signal_number) << c.what << ": " << ended;
      if (ended != 0) ++interrupted;
      // The 16 runs share one folder, so a file left by one run fails the later runs as well; the
      // first failing run is the one to look at.
      EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{}) << c.what << ", run " << run;
    }
    std::printf("%s: %d of 16 runs interrupted within %.0f ms\n", c.what.c_str(), interrupted, took / 1e6);
    // Without this the test would pass even if each run had finished before its signal.
    EXPECT_GT(interrupted, 0) << c.what;
  }
}

}  // namespace
}  // namespace quantomat
