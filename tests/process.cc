/*
 * Runs programs in forked children and turns what they do into values a test can compare. The
 * capturing runs make pipes, fork, set up the child, then read until both pipes close and only
 * then wait, so a child with more output than a pipe holds does not block for good. The runs with
 * the stop library and the quiet start share one detached start, which returns a pid that somebody
 * must still wait for. A child that fails before its exec cannot throw into the test, so it
 * reports through exit status 127 or 126.
 */
#include "tests/process.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quantomat::testing {

scratch_dir::scratch_dir() {
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string; afterwards it
  // is the path itself.
  std::string pattern = (std::filesystem::temp_directory_path() / "quantomat-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  ::chmod(path_.c_str(), 0777);  // an unprivileged child may create files here
}

scratch_dir::~scratch_dir() {
  // With an error_code a failed removal is dropped; the throwing overload would end the test
  // binary from inside a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::optional<std::string> scratch_dir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  // A file that exists but may not be opened also gives nothing. An empty file gives an empty
  // string.
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void scratch_dir::write(const std::string& name, const std::string& bytes) const {
  // An existing file is truncated. The temporary stream closes at the end of the statement, so a
  // program started next finds the bytes in the file.
  std::ofstream(file(name), std::ios::binary) << bytes;
}

reachable_program::reachable_program(const std::string& program) {
  namespace fs = std::filesystem;
  const fs::path from(program);
  const fs::path bin = fs::path(root_.path()) / "bin";
  fs::create_directory(bin);
  path_ = (bin / from.filename()).string();
  fs::copy_file(from, path_);
  // For a program /b/bin/x this is /b/bin/../libexec/quantomat; the copy keeps the same two-level
  // layout, so a helper looked up relative to the program is found.
  const fs::path helpers = from.parent_path() / ".." / "libexec" / "quantomat";
  if (std::error_code absent; fs::is_directory(helpers, absent)) {
    const fs::path to = fs::path(root_.path()) / "libexec" / "quantomat";
    fs::create_directories(to);
    for (const fs::directory_entry& helper : fs::directory_iterator(helpers)) {
      if (helper.is_regular_file()) fs::copy_file(helper.path(), to / helper.path().filename());
    }
    ::chmod(to.parent_path().c_str(), 0755);
    ::chmod(to.c_str(), 0755);
    for (const fs::directory_entry& helper : fs::directory_iterator(to)) ::chmod(helper.path().c_str(), 0755);
  }
  ::chmod(root_.path().c_str(), 0755);
  ::chmod(bin.c_str(), 0755);
  ::chmod(path_.c_str(), 0755);
}

namespace {

// Reads both pipes until they close or the deadline passes.
bool drain(int out_fd, int err_fd, run_result& result, int timeout_seconds) {
  // One deadline covers both pipes and the wait is worked out anew each round, so a child that
  // trickles output cannot extend its time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll passes over a negative descriptor, so a closed pipe no longer wakes the loop. The
        // real descriptor stays open until finish closes it.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

run_result finish(pid_t pid, int out_fd, int err_fd, int timeout_seconds) {
  run_result result;
  if (!drain(out_fd, err_fd, result, timeout_seconds)) {
    // The kill lets the waitpid below return. Output read so far is kept, and the status is then
    // normally 128 + 9 = 137; timed_out is what tells a timeout from another kill.
    result.timed_out = true;
    ::kill(pid, SIGKILL);
  }
  ::close(out_fd);
  ::close(err_fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

struct pipes {
  int out[2];
  int err[2];
};

pipes make_pipes() {
  pipes p{};
  // Tests fork from several threads at once. Without close-on-exec another thread's program could
  // inherit a write end, and the reader would not see the end of the pipe until that program ended
  // too.
  if (::pipe2(p.out, O_CLOEXEC) != 0 || ::pipe2(p.err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  return p;
}

// For the child only. dup2 makes descriptors without the close-on-exec flag, so the three streams
// survive an exec while the original pipe ends close.
void child_streams(const pipes& p) {
  const int null = ::open("/dev/null", O_RDONLY);
  ::dup2(null, STDIN_FILENO);
  ::dup2(p.out[1], STDOUT_FILENO);
  ::dup2(p.err[1], STDERR_FILENO);
}

}  // namespace

run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const run_options& options) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pipes p = make_pipes();
  const pid_t pid = ::fork();
  if (pid == 0) {
    child_streams(p);
    // This comes before the program is opened, so a relative program path is looked up in cwd.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(127);
    // putenv stores the pointer, not a copy; the strings in options stay alive in the child until
    // the exec.
    for (const std::string& e : options.env) ::putenv(const_cast<char*>(e.c_str()));
    if (options.file_size_limit) {
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.address_space_limit) {
      const rlimit limit{*options.address_space_limit, *options.address_space_limit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    // Opened before root is dropped: the checkout may lie in a folder that
    // nobody else may enter, such as root's home.
    const int image = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (image < 0) ::_exit(127);
    if (options.unprivileged && ::geteuid() == 0) {
      // Groups go first and the user last: after setuid the process is no longer root and could
      // not change its groups. Status 126 tells this failure from the 127 of a program that cannot
      // be started.
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::fexecve(image, argv.data(), environ);
    ::_exit(127);
  }
  ::close(p.out[1]);
  ::close(p.err[1]);
  // The parent has closed its write ends by now. With one still open, drain would not see the end
  // of the output and the run would last until the timeout.
  return finish(pid, p.out[0], p.err[0], options.timeout_seconds);
}

run_result run_in_child(const std::string& cwd, const std::function<int()>& body) {
  const pipes p = make_pipes();
  const pid_t pid = ::fork();
  if (pid == 0) {
    child_streams(p);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::_exit(body());
  }
  ::close(p.out[1]);
  ::close(p.err[1]);
  return finish(pid, p.out[0], p.err[0], 60);
}

std::vector<traced_step> parse_trace(const std::string& text) {
  std::vector<traced_step> steps;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    traced_step s;
    // "12 write 500" gives 12, "write" and "500"; a line that does not begin with a number and a
    // word is passed over.
    if (!(fields >> s.number >> s.name)) continue;
    std::getline(fields >> std::ws, s.detail);
    steps.push_back(s);
  }
  return steps;
}

std::vector<std::string> files_matching(const std::string& folder, const std::regex& pattern) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (std::regex_match(name, pattern)) names.push_back(std::move(name));
  }
  // A directory iterator promises no order, so sorting is what makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string program_path(const std::string& name) {
  return std::string(QUANTOMAT_PROGRAM_DIR) + "/" + name;
}

namespace {

// The child of a started program: standard streams on /dev/null, the
// folder, then what the caller sets up, then the exec.
pid_t start_detached(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const std::function<void()>& set_up) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    // Runs after the streams are on /dev/null, so set_up may replace one of them, and before
    // execv, which passes on the environment as set_up leaves it.
    set_up();
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// In the child: the stop library and its settings in the environment.
void use_stop_library(const std::vector<std::string>& settings) {
  ::setenv("LD_PRELOAD", QUANTOMAT_STOP_SHIM, 1);
  for (const std::string& s : settings) {
    // Splits at the first equals sign, so a value may contain more of them. setenv copies both
    // parts, so the temporaries may go.
    const std::size_t eq = s.find('=');
    ::setenv(s.substr(0, eq).c_str(), s.substr(eq + 1).c_str(), 1);
  }
}

}  // namespace

pid_t start_with_stop_library(const std::string& program, const std::vector<std::string>& args,
                              const std::string& cwd, const std::vector<std::string>& settings,
                              void (*prepare)()) {
  return start_detached(program, args, cwd, [&] {
    use_stop_library(settings);
    if (prepare != nullptr) prepare();
  });
}

run_result run_with_stop_library(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd, const std::vector<std::string>& settings,
                                 int signal_number) {
  int err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = start_detached(program, args, cwd, [&] {
    use_stop_library(settings);
    ::dup2(err[1], STDERR_FILENO);
  });
  ::close(err[1]);
  int status = 0;
  // WUNTRACED returns for a stop as well as for an end. The signal is sent while the program is
  // still stopped, so it is already pending when SIGCONT lets it run.
  if (signal_number != 0 && ::waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
    ::kill(pid, signal_number);
    ::kill(pid, SIGCONT);
  }
  run_result result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) result.err.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  ::close(err[0]);
  // If the program ended before it stopped, the wait above has already collected it; this one then
  // fails and exit_status stays -1.
  if (::waitpid(pid, &status, 0) == pid) result.exit_status = shell_status(status);
  return result;
}

pid_t start_quietly(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd) {
  // An ignored signal stays ignored across an exec, so SIGPIPE is put back in case the test
  // process ignores it.
  return start_detached(program, args, cwd, [] { ::signal(SIGPIPE, SIG_DFL); });
}

int shell_status(int wait_status) {
  // The status must be of a process that has ended, not stopped. An end by SIGTERM (15) gives 143.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

bool set_file_attribute(const std::string& path, int attribute, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int flags = 0;
  bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  // The flags read just before are the base, so the file's other attributes stay as they were.
  flags = on ? flags | attribute : flags & ~attribute;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  return done;
}

// Changes the test process itself, and children started later inherit it. The three variables are
// unset because each would take precedence over LANG for messages.
void english_locale_for_programs() {
  ::unsetenv("LANGUAGE");
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::setenv("LANG", "en_US.UTF-8", 1);
}

}  // namespace quantomat::testing
