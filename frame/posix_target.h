// The real devices: the printer LPT1 and the report file QUANTOMA.TXT in the
// current directory.
#pragma once

#include <optional>
#include <string_view>
#include <sys/types.h>

#include "frame/channel.h"

namespace quantomat {

// LPT1 is the path in QUANTOMAT_LPT1, or /dev/lp0 when that is unset or
// empty. It is opened for writing at its end and never created.
//
// QUANTOMA.TXT is opened for appending (created when missing) and locked
// exclusively without waiting. The report is written in one loop, synced,
// and cut back to the size at the open if any of that fails. SIGINT,
// SIGTERM and SIGHUP are held back while the report goes into the file.
class posix_target final : public report_target {
 public:
  posix_target() = default;
  posix_target(const posix_target&) = delete;
  posix_target& operator=(const posix_target&) = delete;
  ~posix_target() override { abandon(); }

  std::optional<error_number> open(report_mode mode) override;
  std::optional<error_number> commit(std::string_view report) override;
  void abandon() override;

 private:
  std::optional<error_number> commit_to_file(std::string_view report);
  std::optional<error_number> commit_to_printer(std::string_view report);

  int fd_ = -1;
  bool is_file_ = false;
  off_t size_at_open_ = 0;
};

// Returns the path that stands for LPT1.
std::string_view printer_path();

// Makes SIGINT, SIGTERM and SIGHUP close an open channel without writing
// its report and end the process with 128 + the signal number; ignores
// SIGPIPE and SIGXFSZ, so that failed writes return their error.
void install_signal_handling();

}  // namespace quantomat
