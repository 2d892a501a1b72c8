// The report file and the printer under concurrent programs, injected
// faults, signals and hostile arguments.
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frame/posix_target.h"
#include "frame/program.h"
#include "tests/process.h"
#include "tests/program_cases.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using namespace quantomat::testing;

std::string diagnostic(std::string_view number) {
  return "\r\nRun time error number: " + std::string(number) + " \r\n";
}

constexpr int kProcessesPerRound = 40;
constexpr int kRounds = 10;

// Takes one complete report out of the file at a time; returns the number
// of bytes that matched no expected report whole.
std::size_t unmatched_bytes(std::string_view file, std::multimap<std::string, int> expected) {
  while (!file.empty()) {
    bool found = false;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      if (file.substr(0, it->first.size()) == it->first) {
        file.remove_prefix(it->first.size());
        expected.erase(it);
        found = true;
        break;
      }
    }
    if (!found) return file.size();
  }
  return expected.empty() ? 0 : 1;
}

TEST(ReliabilityTest, ConcurrentProgramsAppendWholeReportsOrRefuseWith065) {
  int completed = 0;
  int locked_out = 0;
  for (int round = 0; round < kRounds; ++round) {
    scratch_dir dir;
    struct child {
      std::vector<std::string> args;
      std::string report;
      std::string name;
    };
    std::vector<child> children;
    for (int i = 0; i < kProcessesPerRound; ++i) {
      program_case p = program_cases()[static_cast<std::size_t>(i) % program_cases().size()];
      p.fields[0] = "Prozess " + std::to_string(i) + " in Runde " + std::to_string(round);
      children.push_back({p.arguments("4"), in_memory_report(p, "4"), p.name});
    }
    // Start them all, then collect: each runs in its own thread.
    std::vector<run_result> results(children.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < children.size(); ++i) {
      threads.emplace_back([&, i] {
        results[i] = run_program(program_path(children[i].name), children[i].args, {.cwd = dir.path()});
      });
    }
    for (std::thread& t : threads) t.join();

    std::multimap<std::string, int> expected;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const run_result& r = results[i];
      if (r.exit_status == 0) {
        expected.emplace(children[i].report, static_cast<int>(i));
        ++completed;
      } else {
        EXPECT_EQ(r.exit_status, kChannelFailureStatus) << r.err;
        EXPECT_EQ(r.err, diagnostic("065"));
        ++locked_out;
      }
    }
    EXPECT_EQ(unmatched_bytes(dir.read("QUANTOMA.TXT").value_or(""), expected), 0u)
        << "a report is torn, interleaved or lost in round " << round;
  }
  std::printf("concurrency: %d processes in %d rounds, %d reports appended, %d refused with 065\n",
              kProcessesPerRound * kRounds, kRounds, completed, locked_out);
  EXPECT_GT(completed, 0);
}

TEST(ReliabilityTest, FileThatMayGrowNoFurtherIs007AndKeepsItsBytes) {
  // The file size limit stops the write in the middle of the report.
  for (const program_case& p : program_cases()) {
    scratch_dir dir;
    const std::string old = "earlier reports\r\f";
    dir.write("QUANTOMA.TXT", old);
    const run_result r = run_program(program_path(p.name), p.arguments("4"),
                                     {.cwd = dir.path(), .file_size_limit = old.size() + 500});
    EXPECT_EQ(r.exit_status, kChannelFailureStatus) << p.name;
    EXPECT_EQ(visible(r.err), visible(diagnostic("007"))) << p.name;
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), old) << p.name;
  }
}

// A ratenplan report of 99 years: longer than the smallest pipe buffer.
program_case long_report() {
  program_case p = program_cases()[0];
  p.fields[6] = "99";
  return p;
}

// Opens a FIFO for reading without blocking and shrinks its buffer to one
// page, so a long report stalls the writer in the middle.
int open_small_fifo(const std::string& path) {
  EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_GE(::fcntl(fd, F_SETPIPE_SZ, 4096), 4096);
  return fd;
}

// Waits until the FIFO holds some bytes (the writer is under way).
void wait_for_bytes(int fd) {
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the program never wrote";
}

TEST(ReliabilityTest, PrinterReaderThatGoesAwayIs033) {
  scratch_dir dir;
  const int reader = open_small_fifo(dir.file("lp"));
  const program_case p = long_report();
  std::thread closer([&] {
    wait_for_bytes(reader);
    char some[100];
    EXPECT_GT(::read(reader, some, sizeof some), 0);
    ::close(reader);
  });
  const run_result r = run_program(program_path(p.name), p.arguments("1"),
                                   {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("lp")},
                                    .timeout_seconds = 20});
  closer.join();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, kChannelFailureStatus);
  EXPECT_EQ(visible(r.err), visible(diagnostic("033")));
}

// Starts the program on a printer FIFO that takes one page and no more.
pid_t start_stalled(const std::string& program, const std::vector<std::string>& args,
                    const std::string& fifo) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("QUANTOMAT_LPT1", fifo.c_str(), 1);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for the process with a deadline; returns its exit status, 1000 +
// the signal when a signal killed it, or -1 when it did not end in time.
int wait_exit(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST(ReliabilityTest, SignalsEndAStalledPrinterRunWith128PlusTheSignal) {
  const program_case p = long_report();
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    scratch_dir dir;
    const int reader = open_small_fifo(dir.file("lp"));
    const pid_t pid = start_stalled(program_path(p.name), p.arguments("2"), dir.file("lp"));
    wait_for_bytes(reader);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it block in the write
    ::kill(pid, signal_number);
    EXPECT_EQ(wait_exit(pid, 20), 128 + signal_number) << "signal " << signal_number;
    ::close(reader);
  }
}

TEST(ReliabilityTest, SignalWhileTheFileIsLockedLeavesItUnchangedAndUnlocked) {
  const program_case p = program_cases()[1];
  for (int signal_number : {SIGTERM, SIGINT}) {
    scratch_dir dir;
    const std::string old = "earlier reports\r\f";
    dir.write("QUANTOMA.TXT", old);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The device side of a program: the report file opened and locked,
      // the report not yet written, when the signal comes.
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      install_signal_handling();
      posix_target target;
      if (target.open(report_mode::report_file)) ::_exit(126);
      const char byte = 'L';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(125);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const int probe = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the program holds the lock";
    ::kill(pid, signal_number);
    EXPECT_EQ(wait_exit(pid, 20), 128 + signal_number);
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the lock is released";
    ::close(probe);
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), old);
    // The next program appends normally.
    ASSERT_EQ(run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()}).exit_status, 0);
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), old + in_memory_report(p, "4"));
  }
}

TEST(ReliabilityTest, HostileArgumentsGetARefusalOrAReport) {
  std::mt19937 random(7);
  auto bytes = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(1 + random() % 255));
    return s;
  };
  for (const program_case& p : program_cases()) {
    std::vector<std::vector<std::string>> lists = {
        {},
        std::vector<std::string>(10000, "4"),
        {bytes(100000)},
    };
    // The right count and widths, but arbitrary bytes in every field.
    std::vector<std::string> odd = p.arguments("4");
    for (std::string& field : odd) field = bytes(field.size());
    odd.back() = "4";
    lists.push_back(odd);
    for (const std::vector<std::string>& args : lists) {
      scratch_dir dir;
      const run_result r = run_program(program_path(p.name), args, {.cwd = dir.path(), .timeout_seconds = 20});
      EXPECT_FALSE(r.timed_out) << p.name;
      EXPECT_EQ(r.exit_status, 0) << p.name << " with " << args.size() << " arguments: " << r.err;
      const bool reported = dir.read("QUANTOMA.TXT").has_value();
      EXPECT_TRUE(reported || r.out.find("QUANTOMAT-Programm") != std::string::npos) << p.name;
    }
  }
}

}  // namespace
}  // namespace quantomat
