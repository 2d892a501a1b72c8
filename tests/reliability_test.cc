// The report file and the printer under concurrent programs, injected
// faults, signals and hostile arguments.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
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
// 40 processes in each of 10 rounds make 400 runs.
constexpr int kRounds = 10;

// Takes one complete report out of the file at a time; returns the number
// of bytes that matched no expected report whole.
std::size_t unmatched_bytes(std::string_view file, std::multimap<std::string, int> expected) {
  // The order of the reports is unknown, so each pass tries every report still expected at the
  // front of the file. With "ab" and "cd" expected, "cdabx" loses "cd", then "ab", and the
  // remaining "x" gives 1.
  while (!file.empty()) {
    bool found = false;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      if (file.substr(0, it->first.size()) == it->first) {
        file.remove_prefix(it->first.size());
        // Each expected report can be used up once, so a report that stands twice in the file but
        // was reported once is left over as unmatched.
        expected.erase(it);
        found = true;
        break;
      }
    }
    if (!found) return file.size();
  }
  // The file is used up but a report is missing: a program claimed success without its bytes being
  // there. The 1 is only a value other than 0.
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
      // A copy, since the title is changed next. 40 processes over 5 programs give 8 of each.
      program_case p = program_cases()[static_cast<std::size_t>(i) % program_cases().size()];
      // The title makes each report of the round unique, so a lost report cannot be hidden by
      // another one like it.
      p.fields[0] = "Prozess " + std::to_string(i) + " in Runde " + std::to_string(round);
      children.push_back({p.arguments("4"), in_memory_report(p, "4"), p.name});
    }
    // Start them all, then collect: each runs in its own thread.
    std::vector<run_result> results(children.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < children.size(); ++i) {
      threads.emplace_back([&, i] {
        // Each thread writes its own element of a vector that no longer grows, so no lock is
        // needed; the results are read after the joins.
        results[i] = run_program(program_path(children[i].name), children[i].args, {.cwd = dir.path()});
      });
    }
    for (std::thread& t : threads) t.join();

    std::multimap<std::string, int> expected;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const run_result& r = results[i];
      // Status 0 is the program's claim that its report is in the file. The claims are collected
      // here and checked against the bytes after the loop.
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
  // Without this a run in which every program was refused would pass as well.
  EXPECT_GT(completed, 0);
}

TEST(ReliabilityTest, FileThatMayGrowNoFurtherIs007AndKeepsItsBytes) {
  // The file size limit stops the write in the middle of the report.
  for (const program_case& p : program_cases()) {
    scratch_dir dir;
    const std::string old = "earlier reports\r\f";
    dir.write("QUANTOMA.TXT", old);
    // The old text has 17 bytes, so the limit is 517 and the report does not fit. Crossing the
    // limit raises SIGXFSZ, which kills by default, so the expected status also shows that this
    // signal does not end the program.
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
  // Field 6 stays two bytes wide; another width would be refused before any report was built.
  p.fields[6] = "99";
  return p;
}

// Opens a FIFO for reading without blocking and shrinks its buffer to one
// page, so a long report stalls the writer in the middle.
int open_small_fifo(const std::string& path) {
  EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
  // With O_NONBLOCK this open returns although no writer exists yet; otherwise it would wait for a
  // program that is started only later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  // The kernel may round the size up and returns what it set, hence the comparison with at least
  // 4096.
  EXPECT_GE(::fcntl(fd, F_SETPIPE_SZ, 4096), 4096);
  return fd;
}

// Waits until the FIFO holds some bytes (the writer is under way).
void wait_for_bytes(int fd) {
  pollfd p{fd, POLLIN, 0};
  // Ten seconds at most. A failed ASSERT leaves this function but not its caller.
  ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the program never wrote";
}

TEST(ReliabilityTest, PrinterReaderThatGoesAwayIs033) {
  scratch_dir dir;
  const int reader = open_small_fifo(dir.file("lp"));
  const program_case p = long_report();
  // run_program returns only when the program has ended, so the reader has to go away from another
  // thread.
  std::thread closer([&] {
    wait_for_bytes(reader);
    char some[100];
    // Taking a few bytes proves that the printer was really in use. The close then leaves the
    // writer without a reader, which turns its write into an error.
    EXPECT_GT(::read(reader, some, sizeof some), 0);
    ::close(reader);
  });
  const run_result r = run_program(program_path(p.name), p.arguments("1"),
                                   {.cwd = dir.path(), .env = {"QUANTOMAT_LPT1=" + dir.file("lp")},
                                    .timeout_seconds = 20});
  // Joined before the scratch folder and the captured variables go out of scope.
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
    // Standard error is left as it is, so a diagnostic appears in the test's own output.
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
    // WNOHANG returns at once when the process still runs, so a program that ignores the signal
    // fails the test and does not hang it.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // The offset of 1000 keeps two ends apart that a shell shows alike: a program that catches
      // SIGTERM and exits gives 143, one killed by it gives 1015.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The process has been killed and collected by now, so none is left behind for the next case.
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
    // This is an exit status, not 1000 + the signal, so the program has to catch the signal and
    // exit by itself even while its write is blocked.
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
    // Through this pipe the child says that it holds the lock; a fixed pause could send the signal
    // too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The device side of a program: the report file opened and locked,
      // the report not yet written, when the signal comes.
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      install_signal_handling();
      posix_target target;
      // A true result from open means a failure here, so the child goes on only with the file
      // open.
      if (target.open(report_mode::report_file)) ::_exit(126);
      const char byte = 'L';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(125);
      // The child does nothing more by itself, so its end and its status come from the signal.
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    // If the child exits early its write end closes and the read returns 0, so the test fails at
    // once and does not wait for ever; for this the parent has closed its own write end first.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // Opened separately, because a lock attempt on a descriptor shared with the child would not
    // conflict with the child's lock.
    const int probe = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the program holds the lock";
    ::kill(pid, signal_number);
    EXPECT_EQ(wait_exit(pid, 20), 128 + signal_number);
    // On success the probe itself holds the lock, so it has to be closed before the next program
    // is started.
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the lock is released";
    ::close(probe);
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), old);
    // The next program appends normally.
    ASSERT_EQ(run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()}).exit_status, 0);
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), old + in_memory_report(p, "4"));
  }
}

TEST(ReliabilityTest, HostileArgumentsGetARefusalOrAReport) {
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 random(7);
  auto bytes = [&](std::size_t n) {
    std::string s;
    // Yields 1 to 255 and leaves out 0, which would end a command-line argument early.
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(1 + random() % 255));
    return s;
  };
  for (const program_case& p : program_cases()) {
    // No argument, far too many, and one very long one; 100000 bytes stay below the 128 KiB that
    // Linux allows for a single argument.
    std::vector<std::vector<std::string>> lists = {
        {},
        std::vector<std::string>(10000, "4"),
        {bytes(100000)},
    };
    // The right count and widths, but arbitrary bytes in every field.
    std::vector<std::string> odd = p.arguments("4");
    // Each field keeps its width, so the list passes the checks of count and width and the odd
    // bytes reach the code behind them.
    for (std::string& field : odd) field = bytes(field.size());
    // The mode is put back, since a wrong mode byte would be refused before the other fields
    // mattered.
    odd.back() = "4";
    lists.push_back(odd);
    for (const std::vector<std::string>& args : lists) {
      scratch_dir dir;
      const run_result r = run_program(program_path(p.name), args, {.cwd = dir.path(), .timeout_seconds = 20});
      EXPECT_FALSE(r.timed_out) << p.name;
      EXPECT_EQ(r.exit_status, 0) << p.name << " with " << args.size() << " arguments: " << r.err;
      const bool reported = dir.read("QUANTOMA.TXT").has_value();
      // Either answer is accepted, but a run with neither a file nor the refusal text has failed
      // silently.
      EXPECT_TRUE(reported || r.out.find("QUANTOMAT-Programm") != std::string::npos) << p.name;
    }
  }
}

// Holds the size of the report file before an append, as decimal text and a line end: "17" for
// kOld. A later run cuts the file back to that size if the report was left unfinished.
constexpr const char* kJournal = "QUANTOMA.TXT-journal";
const std::string kOld = "earlier reports\r\f";

// What a folder holds: each name with its kind and, for files, bytes.
std::map<std::string, std::string> listing(const std::string& path) {
  std::map<std::string, std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    const std::string name = entry.path().filename().string();
    // Asked first, because is_regular_file follows links and would list a link to a file as that
    // file.
    if (entry.is_symlink()) {
      names[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      names[name] = "file: " + std::string(std::istreambuf_iterator<char>(in), {});
    } else {
      // FIFOs, sockets and folders are not opened; reading a FIFO here could block the test.
      names[name] = "other";
    }
  }
  return names;
}

// A folder and what stands under the name QUANTOMA.TXT in it.
struct odd_file_case {
  std::string what;
  // Runs before folder_mode is set, while the folder still has the mode scratch_dir gave it.
  std::function<void(scratch_dir&)> setup;
  mode_t folder_mode;
  std::string number;  // the diagnostic's number, "" for a report appended
  std::string target;  // for a report appended: the file that gets it
};

// Opens a Unix socket bound to path; the descriptor keeps it alive.
int bound_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and the copy stops one byte short, so the path always ends in a zero
  // byte.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// The same id that run_program drops to.
constexpr uid_t kNobody = 65534;

TEST(ReliabilityTest, ReportFileThatIsNotAPlainFileOfOursIs065AndLeftAlone) {
  const program_case& p = program_cases()[1];
  // Kept outside the cases so that the loop can close it after the run; the socket then stays
  // bound while the program looks at it.
  int socket_fd = -1;
  const auto link_of = [](const char* target, uid_t owner) {
    return [target, owner](scratch_dir& dir) {
      ASSERT_EQ(::symlink(target, dir.file("QUANTOMA.TXT").c_str()), 0);
      // lchown changes the link itself; chown would follow it to the target. Giving a link to
      // another user needs root.
      ASSERT_EQ(::lchown(dir.file("QUANTOMA.TXT").c_str(), owner, owner), 0);
    };
  };
  const auto with_target = [](std::function<void(scratch_dir&)> make_link) {
    return [make_link](scratch_dir& dir) {
      // The target exists with known bytes in these cases, so a refusal is due to the link and not
      // to a missing file.
      dir.write("target.txt", kOld);
      make_link(dir);
    };
  };
  // The last two rows are the links that are followed: one of ours in a shared folder, and another
  // user's in a folder only we may write. The refused rows before them combine both, another
  // user's link in a folder others may write.
  const odd_file_case cases[] = {
      {"FIFO without a reader", [](scratch_dir& dir) { ::mkfifo(dir.file("QUANTOMA.TXT").c_str(), 0666); },
       0755, "065", ""},
      {"socket", [&](scratch_dir& dir) { socket_fd = bound_socket(dir.file("QUANTOMA.TXT")); }, 0755, "065", ""},
      {"folder", [](scratch_dir& dir) { ::mkdir(dir.file("QUANTOMA.TXT").c_str(), 0777); }, 0755, "065", ""},
      {"dangling link of ours", link_of("target.txt", 0), 0755, "065", ""},
      {"dangling link in a folder others may write", link_of("target.txt", 0), 0777, "065", ""},
      {"another user's link in a folder others may write", with_target(link_of("target.txt", kNobody)), 0777,
       "065", ""},
      {"another user's link in a sticky folder", with_target(link_of("target.txt", kNobody)), 01777, "065", ""},
      {"link to a link", with_target([](scratch_dir& dir) {
         ::symlink("target.txt", dir.file("second").c_str());
         ::symlink("second", dir.file("QUANTOMA.TXT").c_str());
       }), 0755, "065", ""},
      {"link to a device", link_of("/dev/null", 0), 0755, "065", ""},
      {"another user's journal", [](scratch_dir& dir) {
         // The file has 21 bytes and the journal says 17. A program that obeyed this journal would
         // cut off "rest", and the comparison of the folder would show it.
         dir.write("QUANTOMA.TXT", kOld + "rest");
         dir.write(kJournal, std::to_string(kOld.size()) + "\n");
         ASSERT_EQ(::chown(dir.file(kJournal).c_str(), kNobody, kNobody), 0);
       }, 01777, "065", ""},
      {"journal that is a link", [](scratch_dir& dir) {
         dir.write("QUANTOMA.TXT", kOld + "rest");
         // Followed through the link, this size of 0 would empty the report file.
         dir.write("size", "0\n");
         ::symlink("size", dir.file(kJournal).c_str());
       }, 0755, "065", ""},
      {"folder named the journal, no report file yet",
       [](scratch_dir& dir) { ::mkdir(dir.file(kJournal).c_str(), 0755); }, 0755, "065", ""},
      {"link named the journal, no report file yet",
       [](scratch_dir& dir) { ::symlink("elsewhere", dir.file(kJournal).c_str()); }, 0755, "065", ""},
      {"journal that is a second name of another file", [](scratch_dir& dir) {
         dir.write("QUANTOMA.TXT", kOld + "rest");
         // A hard link is a plain file by its type, so only its second name gives it away. Read as
         // a journal it would cut the report file to 3 bytes.
         dir.write("pid", "3\n");
         ASSERT_EQ(::link(dir.file("pid").c_str(), dir.file(kJournal).c_str()), 0);
       }, 0755, "065", ""},
      {"our link in a folder others may write", with_target(link_of("target.txt", 0)), 0777, "", "target.txt"},
      {"another user's link in a folder only we may write", with_target(link_of("target.txt", kNobody)), 0755,
       "", "target.txt"},
  };
  for (const odd_file_case& c : cases) {
    scratch_dir dir;
    c.setup(dir);
    // Comes after the setup, and replaces the 0777 that scratch_dir sets.
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folder_mode), 0);
    const std::map<std::string, std::string> before = listing(dir.path());
    const run_result r = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path(), .timeout_seconds = 10});
    EXPECT_FALSE(r.timed_out) << c.what;
    std::map<std::string, std::string> after_expected = before;
    if (c.number.empty()) {
      EXPECT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
      // Only the target's bytes may change. QUANTOMA.TXT must still be listed as a link, so
      // replacing the link by a new file would fail.
      after_expected[c.target] = "file: " + kOld + in_memory_report(p, "4");
    } else {
      EXPECT_EQ(r.exit_status, kChannelFailureStatus) << c.what;
      EXPECT_EQ(visible(r.err), visible(diagnostic(c.number))) << c.what;
    }
    // The whole folder is compared, so a journal left behind, a new file or a changed kind shows
    // up as well as changed bytes.
    EXPECT_EQ(listing(dir.path()), after_expected) << c.what << ": files changed or made";
    if (socket_fd >= 0) ::close(socket_fd);
    // Reset so that the following cases do not close the same number again.
    socket_fd = -1;
  }
}

TEST(ReliabilityTest, FifoWithAReaderGetsNothingAndIs065) {
  scratch_dir dir;
  ASSERT_EQ(::mkfifo(dir.file("QUANTOMA.TXT").c_str(), 0666), 0);
  // With a reader present, opening the FIFO for writing would succeed, so the refusal has to come
  // from the kind of file and not from a failed open.
  const int reader = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const program_case& p = program_cases()[2];
  const run_result r = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path(), .timeout_seconds = 10});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, kChannelFailureStatus);
  EXPECT_EQ(visible(r.err), visible(diagnostic("065")));
  char byte;
  // With no writer left, 0 means that the FIFO is empty; bytes written before the program ended
  // would still be waiting here.
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "the reader got bytes of the report";
  ::close(reader);
}

// Holds a lock of one kind on the file until destroyed.
struct lock_case {
  std::string what;
  std::function<bool(int fd)> take;  // on a descriptor open for reading and writing
};

TEST(ReliabilityTest, LockOfEitherKindHeldByAnotherProcessIs065) {
  const auto fcntl_lock = [](int command, short type) {
    return [command, type](int fd) {
      // Zeroed, so the range starts at 0 and a length of 0 reaches to the end of the file however
      // far it grows. Open-file-description locks also require the pid field to be 0.
      struct flock whole {};
      whole.l_type = type;
      whole.l_whence = SEEK_SET;
      return ::fcntl(fd, command, &whole) == 0;
    };
  };
  const lock_case cases[] = {
      {"flock", [](int fd) { return ::flock(fd, LOCK_EX) == 0; }},
      {"shared flock", [](int fd) { return ::flock(fd, LOCK_SH) == 0; }},
      {"fcntl write lock", fcntl_lock(F_SETLK, F_WRLCK)},
      {"fcntl read lock", fcntl_lock(F_SETLK, F_RDLCK)},
      {"lockf", [](int fd) { return ::lockf(fd, F_TLOCK, 0) == 0; }},
      {"open-file-description lock", fcntl_lock(F_OFD_SETLK, F_WRLCK)},
      {"lock on the last byte only", [](int fd) {
         struct flock last {};
         last.l_type = F_WRLCK;
         last.l_whence = SEEK_SET;
         // For the 17 bytes of kOld this is offset 16. A program that tested only the start of the
         // file, or only the range it will append, would miss this lock.
         last.l_start = static_cast<off_t>(kOld.size()) - 1;
         last.l_len = 1;
         return ::fcntl(fd, F_SETLK, &last) == 0;
       }},
  };
  const program_case& p = program_cases()[3];
  for (const lock_case& c : cases) {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", kOld);
    // Open for writing too, since fcntl grants a write lock only on such a descriptor.
    const int fd = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_TRUE(c.take(fd)) << c.what;
    const run_result r = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, kChannelFailureStatus) << c.what;
    EXPECT_EQ(visible(r.err), visible(diagnostic("065"))) << c.what;
    // Has to come after the run: a process loses its ordinary fcntl locks on a file when it closes
    // any descriptor of that file, as this read does.
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOld) << c.what;
    EXPECT_FALSE(dir.read(kJournal)) << c.what;
    ::close(fd);
    // The lock is gone, so the same program must now succeed; this shows that the refusal was due
    // to the lock alone.
    ASSERT_EQ(run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()}).exit_status, 0) << c.what;
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOld + in_memory_report(p, "4")) << c.what;
  }
}

TEST(ReliabilityTest, SignalIgnoredAtTheStartStaysIgnored) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  struct ignore_case {
    std::string what;
    int signal_number;
    // An ignored signal stays ignored across an exec, while a handler would not survive it. That
    // is how nohup works, and how these functions imitate it.
    void (*prepare)();  // in the child before the exec
    // Either 0, when the signal has no effect, or 128 + the signal: 129 for SIGHUP. shell_status
    // gives the same number for an exit and for a kill, so this test does not tell them apart.
    int status;
    bool report_in;
  };
  const ignore_case cases[] = {
      {"SIGHUP under nohup", SIGHUP, [] { ::signal(SIGHUP, SIG_IGN); }, 0, true},
      {"SIGINT of a background job", SIGINT, [] { ::signal(SIGINT, SIG_IGN); }, 0, true},
      {"SIGHUP not ignored", SIGHUP, nullptr, 128 + SIGHUP, false},
      {"SIGUSR1 not ignored", SIGUSR1, nullptr, 128 + SIGUSR1, false},
  };
  const program_case& p = program_cases()[0];
  for (const ignore_case& c : cases) {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", kOld);
    // Step 3 is the flock: the file is open, nothing is written.
    const pid_t pid = start_with_stop_library(program_path(p.name), p.arguments("4"), dir.path(),
                                              {"QUANTOMAT_TEST_STOP_AT=3"}, c.prepare);
    int status = 0;
    // Waits for the stop, not the end, so that the signal arrives at a known step.
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << c.what;
    ::kill(pid, c.signal_number);
    ::kill(pid, SIGCONT);
    // Without WUNTRACED this returns only when the program has ended.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(shell_status(status), c.status) << c.what;
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), c.report_in ? kOld + in_memory_report(p, "4") : kOld) << c.what;
  }
}

// Sets or clears the append-only attribute; false where the file system has none.
bool set_append_only(const std::string& path, bool on) { return set_file_attribute(path, FS_APPEND_FL, on); }

TEST(ReliabilityTest, AppendOnlyFileTakesWholeReportsOrKeepsItsJournal) {
  const program_case& p = program_cases()[0];
  const std::string report = in_memory_report(p, "4");
  scratch_dir dir;
  dir.write("QUANTOMA.TXT", kOld);
  // Setting the attribute needs both the file system's support and the privilege, so a failure
  // skips the test.
  if (!set_append_only(dir.file("QUANTOMA.TXT"), true)) {
    GTEST_SKIP() << "no append-only attribute in " << dir.path()
                 << "; JournalTest.FileThatCannotBeCutKeepsItsJournalForTheNextRun covers it on the in-memory disk";
  }
  // An append-only file cannot be deleted, so the attribute must go before the scratch folder is
  // removed. The object is declared after dir and therefore destroyed before it.
  struct cleanup {
    std::string path;
    ~cleanup() { set_append_only(path, false); }
  } clear_at_end{dir.file("QUANTOMA.TXT")};

  // A report goes in as usual.
  run_result r = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOld + report);

  // The size limit is met before a byte is written.
  const std::string one = kOld + report;
  r = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path(), .file_size_limit = one.size() + 1000});
  EXPECT_EQ(r.exit_status, kChannelFailureStatus);
  EXPECT_EQ(visible(r.err), visible(diagnostic("007")));
  // Had the program begun to write, its first bytes would still stand here, since an append-only
  // file cannot be cut back.
  EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), one);

#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library, which fails the write, cannot be preloaded before the sanitizer runtime";
#endif
  // A write that fails half way cannot be cut back: 099, and the journal
  // stays. Steps: open folder, open, flock, fcntl, journal read, fallocate,
  // journal made, its write, two syncs, then the report's writes of 500.
  const pid_t pid = start_with_stop_library(program_path(p.name), p.arguments("4"), dir.path(),
                                            {"QUANTOMAT_TEST_WRITE_PART=500", "QUANTOMAT_TEST_FAIL_AT=13:28"});
  int status = 0;
  // Nothing stops the program this time, so this waits for its end. Its standard error is on
  // /dev/null, which leaves the status and the files to check.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(shell_status(status), kChannelFailureStatus);
  // Steps 11 and 12 wrote 500 bytes each and step 13 failed, so 1000 bytes of the report stand
  // after the old ones.
  EXPECT_EQ(visible(dir.read("QUANTOMA.TXT").value()), visible(one + report.substr(0, 1000)));
  // The journal names the size before the failed report, which is where a later repair has to cut.
  EXPECT_EQ(dir.read(kJournal).value_or("none"), std::to_string(one.size()) + "\n");

  // The next run cannot repair it either and appends nothing.
  r = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, kChannelFailureStatus);
  EXPECT_EQ(visible(r.err), visible(diagnostic("065")));
  // The fragment is still there and nothing follows it; a report appended now would be cut off or
  // mixed up by a later repair.
  EXPECT_EQ(dir.read("QUANTOMA.TXT").value().size(), one.size() + 1000);

  // Once the attribute is gone the repair cuts the fragment off.
  ASSERT_TRUE(set_append_only(dir.file("QUANTOMA.TXT"), false));
  r = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  // The fragment of 1000 bytes has gone and one whole report stands in its place, so the run
  // repaired the file first and then appended.
  EXPECT_EQ(visible(dir.read("QUANTOMA.TXT").value()), visible(one + report));
  EXPECT_FALSE(dir.read(kJournal));
}

TEST(ReliabilityTest, SignalHeldWhileAFailedReportCannotBeCutBackStillGetsItsDiagnostic) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  const program_case& p = program_cases()[0];
  const std::string report = in_memory_report(p, "4");
  // The steps of an undisturbed run with writes of 500 bytes: the journal
  // is made, then the report's writes follow.
  std::vector<traced_step> steps;
  {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", kOld);
    // A trial run that finds the step numbers, so the test does not depend on how many steps come
    // before the first write.
    const run_result r = run_program(
        program_path(p.name), p.arguments("4"),
        {.cwd = dir.path(), .env = {std::string("LD_PRELOAD=") + QUANTOMAT_STOP_SHIM, "QUANTOMAT_TEST_TRACE_FD=2",
                                    "QUANTOMAT_TEST_WRITE_PART=500"}});
    ASSERT_EQ(r.exit_status, 0);
    // The trace goes to descriptor 2, so the steps are in the captured standard error.
    steps = parse_trace(r.err);
  }
  // The first write of the report asks for all of it; the third is a write too.
  const auto first = std::find_if(steps.begin(), steps.end(), [&](const traced_step& s) {
    return s.name == "write" && s.detail == std::to_string(report.size());
  });
  // Fails when no such write was found, and also when fewer than two steps follow it.
  ASSERT_LT(first + 2 - steps.begin(), std::ssize(steps));
  const int first_write = first->number;
  // Consecutive numbers show that no other step lies between the first and the third write, so
  // adding 2 and 3 below hits the intended steps.
  ASSERT_EQ(first[2].number, first_write + 2);
  ASSERT_EQ(first[2].name, "write");
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", kOld);
    // Stopped at the first write of the report, the signal comes; the third
    // write fails, and so does the cut back (an append-only file).
    const std::string third_write = std::to_string(first_write + 2);
    // If the first write is step 11, the program stops at 11, step 13 fails and step 14, the cut,
    // fails as well.
    const std::string cut = std::to_string(first_write + 3);
    const run_result r = run_with_stop_library(
        program_path(p.name), p.arguments("4"), dir.path(),
        {"QUANTOMAT_TEST_WRITE_PART=500", "QUANTOMAT_TEST_STOP_AT=" + std::to_string(first_write),
         "QUANTOMAT_TEST_FAIL_AT=" + third_write + ":28," + cut + ":1"},
        signal_number);
    // Not 128 + the signal: the signal came first, but the failure that leaves a damaged file is
    // what the user must be told.
    EXPECT_EQ(r.exit_status, kChannelFailureStatus) << "signal " << signal_number;
    EXPECT_EQ(visible(r.err), visible(diagnostic("099"))) << "signal " << signal_number;
    // The first two writes of 500 bytes went in before the third failed.
    EXPECT_EQ(visible(dir.read("QUANTOMA.TXT").value()), visible(kOld + report.substr(0, 1000)));
    EXPECT_EQ(dir.read(kJournal).value_or("none"), std::to_string(kOld.size()) + "\n");
    // The next run repairs the file.
    const run_result next = run_program(program_path(p.name), p.arguments("4"), {.cwd = dir.path()});
    EXPECT_EQ(next.exit_status, 0) << next.err;
    EXPECT_EQ(visible(dir.read("QUANTOMA.TXT").value()), visible(kOld + report));
  }
}

// A small file system of its own, mounted for the test (root only).
class small_disk {
 public:
  explicit small_disk(const std::string& path) : path_(path) {
    // Mounted over the folder itself, so paths in the scratch folder lead to the small disk. 64
    // KiB are filled quickly.
    mounted_ = ::mount("quantomat-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0777") == 0;
  }
  ~small_disk() {
    // MNT_DETACH takes the mount away from the path even if something on it is still in use.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Fills the disk that holds path to the last byte.
void fill(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(512, 'x');
  // Whole blocks first for speed; when no more go in, single bytes use up what is left. Both loops
  // end at the first write that fails.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

TEST(ReliabilityTest, FullDiskIs007BeforeAByteIsWritten) {
  scratch_dir dir;
  // Declared after dir, so it is unmounted before the scratch folder is removed.
  small_disk disk(dir.path());
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  struct full_case {
    std::string what;
    program_case program;
  };
  // The short report fits the old file's last page, so the journal is what
  // finds the disk full; the long one does not, so the reserve does.
  const full_case cases[] = {{"report within the file's last page", program_cases()[4]},
                             {"report beyond it", long_report()}};
  for (const full_case& c : cases) {
    std::filesystem::remove_all(dir.file("QUANTOMA.TXT"));
    // The filler goes first: on a disk that is still full from the last case the old report could
    // not be written again.
    std::filesystem::remove_all(dir.file("filler"));
    dir.write("QUANTOMA.TXT", kOld);
    // Comes after the old report, which needs its place on the disk before nothing is left.
    fill(dir.file("filler"));
    const run_result r = run_program(program_path(c.program.name), c.program.arguments("4"), {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, kChannelFailureStatus) << c.what;
    EXPECT_EQ(visible(r.err), visible(diagnostic("007"))) << c.what;
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOld) << c.what;
    // A journal that could not be written whole must not stay, or the next run would find a wrong
    // size in it.
    EXPECT_FALSE(dir.read(kJournal)) << c.what;
  }
}

TEST(ReliabilityTest, OutOfMemoryAtAnyPointIs099AndLeavesTheFile) {
#ifdef QUANTOMAT_SANITIZED
  GTEST_SKIP() << "the stop library cannot be preloaded before the sanitizer runtime";
#endif
  for (const program_case& p : {program_cases()[0], program_cases()[2]}) {
    const std::string report = in_memory_report(p, "4");
    int failures = 0;
    // Allocation 0 is the C++ runtime's reserve for exceptions, made before
    // main; without it no exception can be thrown at all.
    for (int budget = 1; budget < 1000; ++budget) {
      // A fresh folder for each budget. Every round lets one more allocation succeed, so the
      // failure moves on through the program until a run gets all it needs.
      scratch_dir dir;
      dir.write("QUANTOMA.TXT", kOld);
      run_options options{.cwd = dir.path(),
                          .env = {std::string("LD_PRELOAD=") + QUANTOMAT_STOP_SHIM,
                                  "QUANTOMAT_TEST_FAIL_MALLOC_AFTER=" + std::to_string(budget)}};
      const run_result r = run_program(program_path(p.name), p.arguments("4"), options);
      const std::string file = dir.read("QUANTOMA.TXT").value();
      if (r.exit_status == 0) {
        EXPECT_EQ(file, kOld + report) << p.name << ", " << budget << " allocations";
        // The first success ends the search, as larger budgets would only repeat it.
        break;
      }
      ++failures;
      EXPECT_EQ(r.exit_status, kChannelFailureStatus) << p.name << ", " << budget << " allocations: " << r.err;
      EXPECT_EQ(visible(r.err), visible(diagnostic("099"))) << p.name << ", " << budget << " allocations";
      // The old bytes must be unchanged wherever the memory ran out, even after the file was
      // opened.
      EXPECT_EQ(file, kOld) << p.name << ", " << budget << " allocations";
      EXPECT_FALSE(dir.read(kJournal));
    }
    // If the library had not been loaded, the first run would succeed and the loop would have
    // tested nothing.
    EXPECT_GT(failures, 0) << p.name << " never met a failing allocation";
    std::printf("%s: out of memory at each of its %d allocations\n", p.name.c_str(), failures);
  }
}

// quantomat sparplan among the module programs at once: every report that
// says it is in stands whole in the file; the others were refused with 065
// (the launcher's diagnostic line comes after the module's).
TEST(ReliabilityTest, SparplanAmongOtherProgramsAppendsWholeOrRefusesWith065) {
  const launcher_case& plan = sparplan_case();
  const program_case& module = program_cases()[0];
  const std::string module_report = in_memory_report(module, "4");
  int completed = 0, locked_out = 0;
  for (int round = 0; round < 3; ++round) {
    scratch_dir dir;
    // Half of them run the launcher and half ratenplan: 12 of each per round, 72 runs in all.
    constexpr int kProcesses = 24;
    std::vector<run_result> results(kProcesses);
    std::vector<std::thread> threads;
    for (int i = 0; i < kProcesses; ++i) {
      threads.emplace_back([&, i] {
        results[static_cast<std::size_t>(i)] =
            i % 2 == 0 ? run_program(plan.path, plan.arguments, {.cwd = dir.path()})
                       : run_program(program_path(module.name), module.arguments("4"), {.cwd = dir.path()});
      });
    }
    for (std::thread& t : threads) t.join();
    std::multimap<std::string, int> expected;
    for (int i = 0; i < kProcesses; ++i) {
      const run_result& r = results[static_cast<std::size_t>(i)];
      if (r.exit_status == 0) {
        // The reports of one kind are all alike here, so the multimap holds the same key many
        // times and the check comes down to the right number of whole reports.
        expected.emplace(i % 2 == 0 ? plan.report : module_report, i);
        ++completed;
      } else {
        EXPECT_EQ(r.exit_status, kChannelFailureStatus) << r.err;
        EXPECT_TRUE(r.err.starts_with(diagnostic("065"))) << visible(r.err);
        ++locked_out;
      }
    }
    EXPECT_EQ(unmatched_bytes(dir.read("QUANTOMA.TXT").value_or(""), expected), 0u)
        << "a report is torn, interleaved or lost in round " << round;
    // Neither a completed nor a refused run may leave a journal once all have ended.
    EXPECT_FALSE(dir.read(kJournal));
  }
  std::printf("sparplan among ratenplan: %d appended, %d refused with 065\n", completed, locked_out);
  EXPECT_GT(completed, 0);
}

// quantomat sparplan's channel failures: a file that may grow no further,
// a lock held by another process, a full disk; each with its number, and
// the file keeps its bytes.
TEST(ReliabilityTest, SparplanChannelFailuresKeepTheFile) {
  const launcher_case& plan = sparplan_case();
  {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", kOld);
    // 17 old bytes plus 500 give a limit of 517, less than the report needs.
    const run_result r = run_program(plan.path, plan.arguments, {.cwd = dir.path(), .file_size_limit = kOld.size() + 500});
    EXPECT_EQ(r.exit_status, kChannelFailureStatus);
    EXPECT_TRUE(r.err.starts_with(diagnostic("007"))) << visible(r.err);
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOld);
  }
  {
    scratch_dir dir;
    dir.write("QUANTOMA.TXT", kOld);
    const int fd = ::open(dir.file("QUANTOMA.TXT").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const run_result r = run_program(plan.path, plan.arguments, {.cwd = dir.path()});
    EXPECT_EQ(r.exit_status, kChannelFailureStatus);
    EXPECT_TRUE(r.err.starts_with(diagnostic("065"))) << visible(r.err);
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOld);
    ::close(fd);
    // The descriptor with the lock is closed, so the same command must now append.
    EXPECT_EQ(run_program(plan.path, plan.arguments, {.cwd = dir.path()}).exit_status, 0);
    EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOld + plan.report);
  }
  // This part stands last because it needs the right to mount; where that is missing the skip
  // comes after the other two parts have been checked.
  scratch_dir dir;
  small_disk disk(dir.path());
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  dir.write("QUANTOMA.TXT", kOld);
  fill(dir.file("filler"));
  const run_result r = run_program(plan.path, plan.arguments, {.cwd = dir.path()});
  EXPECT_EQ(r.exit_status, kChannelFailureStatus);
  EXPECT_TRUE(r.err.starts_with(diagnostic("007"))) << visible(r.err);
  EXPECT_EQ(dir.read("QUANTOMA.TXT").value(), kOld);
  // No journal may be left after the failure, since the next run would act on it.
  EXPECT_FALSE(dir.read(kJournal));
}

}  // namespace
}  // namespace quantomat
