// What the quantomat program writes to standard output and standard error
// besides messages: report bytes, a line without the heap, the progress of a
// long batch.
#pragma once

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace quantomat::program {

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
