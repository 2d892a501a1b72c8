/*
 * Sends bytes to standard output, and to standard error lines built without the heap and a
 * progress bar that is redrawn in place until clear or the destructor wipes it.
 */
#include "quantomat/standard_output.h"

#include <unistd.h>

#include <string>

#include "frame/posix_target.h"
#include "launcher/input.h"
#include "quantomat/phrases.h"
#include "quantomat/speech.h"

namespace quantomat::program {

using language::text;

bool write_standard_output(std::string_view bytes) {
  return write_all(STDOUT_FILENO, bytes) == 0;
}

void say_without_heap(std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) write_all(STDERR_FILENO, piece);
  write_all(STDERR_FILENO, "\n");
}

progress_bar::progress_bar(std::size_t total, std::chrono::steady_clock::time_point start)
    : total_(total),
      terminal_(::isatty(STDERR_FILENO) == 1),
      start_(start),
      last_draw_(start_) {}

progress_bar::~progress_bar() { clear(); }

void progress_bar::update(std::size_t done) {
  if (!terminal_ || total_ == 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  // Once drawn, the bar is redrawn every 100 ms at most, but the last step gets through so that
  // the bar ends full.
  if (drawn_ && done < total_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  constexpr std::size_t kWidth = 40;
  // Of 8 steps, 5 done fill 5 * 40 / 8 = 25 places; done must not exceed total_, or kWidth -
  // filled wraps around.
  const std::size_t filled = done * kWidth / total_;
  std::string bar = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
                    say(text(phrases::progress, launcher::input::german(static_cast<std::int64_t>(done), 0),
                             launcher::input::german(static_cast<std::int64_t>(total_), 0)));
  write_all(STDERR_FILENO, bar);
  drawn_ = true;
  last_draw_ = now;
}

void progress_bar::clear() {
  if (!drawn_) return;
  // Back to the first column, then erase to the end of the line.
  write_all(STDERR_FILENO, "\r\x1b[K");
  drawn_ = false;
}

}  // namespace quantomat::program
