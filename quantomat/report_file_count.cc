/*
 * Counts the reports in QUANTOMA.TXT of the current folder, and its bytes, in one pass over blocks
 * of 64 KiB.
 */
#include "quantomat/report_file_count.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quantomat::program {

std::optional<report_file_count> count_report_file() {
  const int fd = ::open("QUANTOMA.TXT", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  report_file_count count;
  char buffer[1 << 16];
  bool after_cr = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    for (ssize_t k = 0; k < n; ++k) {
      // after_cr outlives the block, so a CR ending one read and an FF opening the next still
      // count as one report.
      if (after_cr && buffer[k] == '\f') ++count.reports;
      after_cr = buffer[k] == '\r';
    }
    count.bytes += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return count;
}

}  // namespace quantomat::program
