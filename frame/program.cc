/*
 * Runs a report function and turns its outcome into output on the standard descriptors and an exit
 * status. Signal handling is installed first, then the report runs inside a guard that maps
 * std::bad_alloc to a channel failure, and the refusal or diagnostic is printed after the report
 * has returned. All printing goes through one loop over ::write, so it needs neither the heap nor
 * a stdio buffer.
 */
#include "frame/program.h"

#include <cerrno>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "frame/posix_target.h"

namespace quantomat {

namespace {

// The diagnostic of a channel failure: these, with the three digits between.
constexpr std::string_view kDiagnosticBefore = "\r\nRun time error number: ";
constexpr std::string_view kDiagnosticAfter = " \r\n";

constexpr std::string_view kRefusal =
    " \r\nDiese Programm kann nur vom QUANTOMAT-Programm gestartet werden!\r\n";

void print(int fd, std::string_view bytes) {
  // ::write may take only part of the bytes, so the rest is tried again. An interrupted call is
  // repeated; any other failure drops what is left.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs the report; running out of memory anywhere is a channel failure.
report_outcome run_guarded(int argc, char** argv, report_function run) {
  try {
    std::vector<std::string_view> parameters;
    // argv[0], the program's name, is skipped. The views point into argv and copy nothing.
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    return run(parameters);
  } catch (const std::bad_alloc&) {
    return report_outcome::channel_failure(0, error_number::other);
  }
}

}  // namespace

void write_channel_failure_diagnostic(int fd, error_number error) {
  take_owed_diagnostic();
  // Built without the heap, which may be exhausted.
  print(fd, kDiagnosticBefore);
  print(fd, three_digits(error).view());
  print(fd, kDiagnosticAfter);
}

int program_main(int argc, char** argv, report_function run) {
  install_signal_handling();
  const report_outcome outcome = run_guarded(argc, argv, run);
  switch (outcome.what) {
    case report_outcome::kind::completed:
      return outcome.return_code;
    case report_outcome::kind::rejected:
      if (!outcome.fault.empty()) {
        print(STDERR_FILENO, outcome.fault);
        print(STDERR_FILENO, "\n");
      }
      print(STDOUT_FILENO, kRefusal);
      return outcome.return_code;
    case report_outcome::kind::channel_failure:
      write_channel_failure_diagnostic(STDERR_FILENO, outcome.error);
      return kChannelFailureStatus;
  }
  return outcome.return_code;
}

}  // namespace quantomat
