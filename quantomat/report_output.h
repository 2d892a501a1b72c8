// Where the quantomat program's reports go besides the module's channel:
// the words that explain a channel failure, the files of a drawn report,
// standard output, and the progress of a long batch.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/channel.h"
#include "frame/error_number.h"

namespace quantomat::program {

// One line in words (no line end) for a failure of the channel in the mode:
// the path that failed (QUANTOMA.TXT with the current folder, or the printer
// path with where it comes from), the cause, and what to do.
std::string channel_failure_words(error_number error, report_mode mode);

// Writes each file whole: into a new file beside it, then renamed over the
// path. What stands at a path and is neither a regular file nor a folder (a
// device, a pipe, a symbolic link) is written through instead of replaced.
// On failure no regular file is touched and the error names the path and
// the cause.
std::optional<std::string> write_files(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& contents);

// Writes all bytes to standard output; false if that failed.
bool write_standard_output(std::string_view bytes);

// A progress bar on standard error, drawn only when standard error is a
// terminal and the work has taken longer than a second since start.
class progress_bar {
 public:
  progress_bar(std::size_t total, std::chrono::steady_clock::time_point start);
  ~progress_bar();
  progress_bar(const progress_bar&) = delete;
  progress_bar& operator=(const progress_bar&) = delete;

  // Records that done of total steps are finished.
  void update(std::size_t done);
  // Removes the bar from the terminal.
  void clear();

 private:
  std::size_t total_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

}  // namespace quantomat::program
