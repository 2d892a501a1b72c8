// Test helpers: running a program as a child process in a scratch folder.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace quantomat::testing {

// A scratch folder, removed with its contents at the end of the test.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// A copy of a program of the build in a fresh folder that every user may
// enter, and beside it, as installed, the helpers it starts
// (libexec/quantomat/ one folder up from the program's, when the build has
// them there): a test that drops to an unprivileged user runs the copy,
// since the build may sit in a folder that user cannot reach (a 0700 home).
class reachable_program {
 public:
  explicit reachable_program(const std::string& program);
  reachable_program(const reachable_program&) = delete;
  reachable_program& operator=(const reachable_program&) = delete;
  const std::string& path() const { return path_; }

 private:
  scratch_dir root_;
  std::string path_;
};

struct run_options {
  std::string cwd;                        // folder to run in
  std::vector<std::string> env;           // NAME=value added to the environment
  bool unprivileged = false;              // drop root to nobody before exec
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE in bytes
  std::optional<rlim_t> address_space_limit;  // RLIMIT_AS in bytes (ulimit -v)
  int timeout_seconds = 60;               // killed with SIGKILL after this
};

struct run_result {
  int exit_status = -1;  // exit status, or 128 + signal when killed
  std::string out;       // standard output
  std::string err;       // standard error
  bool timed_out = false;
};

// Runs the program with the arguments (argv[1..]), standard input from
// /dev/null, and waits for it.
run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const run_options& options);

// Runs body in a forked child (no exec) with its standard output and error
// captured; the child's exit status is body's return value.
run_result run_in_child(const std::string& cwd, const std::function<int()>& body);

// The path of one of the five programs, next to the test binary's build.
std::string program_path(const std::string& name);

// Starts the program with the stop library (tests/stop_shim.cc) preloaded
// and the settings (NAME=value) in its environment, its standard streams on
// /dev/null; in the child, before the exec, runs prepare if given.
pid_t start_with_stop_library(const std::string& program, const std::vector<std::string>& args,
                              const std::string& cwd, const std::vector<std::string>& settings,
                              void (*prepare)() = nullptr);

// Runs the program with the stop library and the settings, standard input
// and output on /dev/null and standard error captured. With a signal
// number, waits until the library stops it (QUANTOMAT_TEST_STOP_AT), sends
// the signal and lets it go on. The status is as a shell shows it, or -1
// when the program ended before it was stopped.
run_result run_with_stop_library(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd, const std::vector<std::string>& settings,
                                 int signal_number = 0);

// Starts the program as it is, its standard streams on /dev/null and
// SIGPIPE at its default (as from a shell), for a test that signals it.
pid_t start_quietly(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd);

// Makes the programs this test starts speak English: LANG names en_US.UTF-8,
// and LANGUAGE, LC_ALL and LC_MESSAGES are unset. For tests whose cases are
// worded in English; the German wording has tables of its own.
void english_locale_for_programs();

// One step the stop library traced: "number name detail" on a line.
struct traced_step {
  int number = 0;
  std::string name;    // openat, flock, write, ...
  std::string detail;  // the path of an open or unlink, the size of a write
};

// The steps in the text the stop library traced; lines that are no step
// (the program's own messages on the same stream) are skipped.
std::vector<traced_step> parse_trace(const std::string& text);

// The names of the files in the folder that match the pattern whole,
// sorted: the temporary files a command left, for instance.
std::vector<std::string> files_matching(const std::string& folder, const std::regex& pattern);

// The status as a shell shows it: the exit status, or 128 + the signal.
int shell_status(int wait_status);

// Sets or clears an attribute (FS_APPEND_FL, FS_IMMUTABLE_FL) of a file or
// a folder; false where the file system has none or the user may not.
bool set_file_attribute(const std::string& path, int attribute, bool on);

}  // namespace quantomat::testing
