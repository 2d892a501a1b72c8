// Where the quantomat program's reports go besides the module's channel:
// the words that explain a channel failure, the files of a drawn report,
// standard output, and the progress of a long batch; and where its input
// comes from.
#pragma once

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/channel.h"
#include "frame/error_number.h"
#include "frame/posix_target.h"

namespace quantomat::program {

// One line in words (no line end) for a failure of the channel in the mode:
// the path that failed (QUANTOMA.TXT or its journal with the current
// folder, or the printer path with where it comes from), the cause as the
// target saw it, and what to do.
std::string channel_failure_words(error_number error, report_mode mode,
                                  const target_failure& failure);

// The most read_all takes: far above any report file. (A batch is read
// by batch_input, without a limit.)
inline constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

// Reads all of a file or, for "-", of standard input, at most
// kMaxInputBytes; nothing, with the fault in words ("cannot read d: Is a
// directory"), when that fails or the input is larger.
std::optional<std::string> read_all(const std::string& path, std::string& fault);

// The CSV text of a batch, read twice, each time from its start: a file
// through the one descriptor opened, standard input once, kept as it comes
// in an unnamed temporary file in TMPDIR (or /tmp) that vanishes with the
// process, so that neither pass holds the text in memory.
class batch_input {
 public:
  batch_input() = default;
  ~batch_input();
  batch_input(const batch_input&) = delete;
  batch_input& operator=(const batch_input&) = delete;

  // Opens the file, or for "-" standard input and its temporary file;
  // false with the fault in words.
  bool open(const std::string& path, std::string& fault);
  // Fills the buffer with up to size bytes and returns how many; 0 at the
  // end, -1 when reading (or keeping standard input) failed, with fault().
  long read(char* buffer, std::size_t size);
  // Starts again from the first byte; false with fault().
  bool rewind();
  const std::string& fault() const { return fault_; }

 private:
  int fd_ = -1;         // the file, or standard input in the first pass
  int spool_fd_ = -1;   // standard input's temporary file
  bool spooling_ = false;
  std::string name_;
  std::string fault_;
};

// Why drawn files may not go to the paths: one is the report file
// QUANTOMA.TXT of the current folder or its journal (by name or as the same
// file; for a link the journal beside its target), or two paths name one
// file. Nothing when they may.
std::optional<std::string> refused_outputs(const std::vector<std::string>& paths);

// Writes each file whole: into a new file beside it, then renamed over the
// path; an ending signal or running out of memory on the way removes the
// new files (see run_at_ending_signal). A character device or a pipe at a path is written through. A
// symbolic link is followed, one level, only where link_may_be_followed
// allows and only to an existing regular file (cut and written), device or
// pipe; nothing is created through a link. Anything else standing at a
// path is refused. Every path is checked and opened before a byte is
// written; on failure no regular file is touched and the error names the
// path and the cause.
std::optional<std::string> write_files(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& contents);

// What the report file QUANTOMA.TXT of the current folder holds: its
// reports, counted by the CR FF that ends each, and its size in bytes.
struct report_file_count {
  std::size_t reports = 0;
  std::size_t bytes = 0;
};
// Nothing when the file cannot be read.
std::optional<report_file_count> count_report_file();

// Writes all bytes to standard output; false if that failed.
bool write_standard_output(std::string_view bytes);

// Writes the pieces to standard error as one line, without the heap (for
// running out of memory).
void say_without_heap(std::initializer_list<std::string_view> pieces);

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
