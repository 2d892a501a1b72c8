/*
 * Turns a path, or "-" for standard input, into bytes along two routes. read_all collects the
 * input into one string and refuses more than 64 MiB. batch_input hands it out in blocks through
 * open, read and rewind, in that order. A regular file is simply sought back for the second pass,
 * while a source that can be read once is copied to a temporary file during the first pass and
 * replaced by that copy in rewind.
 */
#include "quantomat/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "frame/outside_text.h"
#include "frame/posix_target.h"
#include "quantomat/phrases.h"
#include "quantomat/speech.h"

namespace quantomat::program {

using language::text;

// The limit is tested before a block is appended, so the string never exceeds kMaxInputBytes; an
// input of exactly that size still passes. Empty input gives an empty string, not nullopt.
std::optional<std::string> read_all(const std::string& path, std::string& fault) {
  const bool standard_input = path == "-";
  const text name = standard_input ? text(phrases::standard_input) : text(escaped(path));
  // O_NOCTTY keeps a terminal device named as the path from becoming the controlling terminal.
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    fault = say(text(phrases::cannot_read, name, cause_of(errno)));
    return std::nullopt;
  }
  std::string bytes;
  char buffer[1 << 16];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Kept aside because close below may change errno before the message is made.
    if (n < 0) error = errno;
    if (n <= 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxInputBytes) {
      if (!standard_input) ::close(fd);
      fault = say(text(phrases::input_too_large, name, std::to_string(kMaxInputBytes >> 20),
                       std::to_string(kMaxInputBytes)));
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (!standard_input) ::close(fd);
  if (error != 0) {
    fault = say(text(phrases::cannot_read, name, cause_of(error)));
    return std::nullopt;
  }
  return bytes;
}

std::string temporary_folder() {
  const char* variable = std::getenv("TMPDIR");
  return variable != nullptr && *variable != '\0' ? variable : "/tmp";
}

int unnamed_temporary_file() {
  const std::string folder = temporary_folder();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these three errors lead to the named file; others, such as a missing folder, go back to
  // the caller with errno intact.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a named one, removed at once.
  std::string name = folder + "/quantomat-csv-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

batch_input::~batch_input() {
  if (fd_ >= 0 && fd_ != STDIN_FILENO) ::close(fd_);
  if (spool_fd_ >= 0) ::close(spool_fd_);
}

bool batch_input::open(const std::string& path, std::string& fault) {
  if (path == "-") {
    name_ = say(text(phrases::standard_input));
    spool_fd_ = unnamed_temporary_file();
    if (spool_fd_ < 0) {
      fault = say(text(phrases::cannot_spool, name_, escaped(temporary_folder()), cause_of(errno)));
      return false;
    }
    fd_ = STDIN_FILENO;
    spooling_ = true;
    return true;
  }
  name_ = escaped(path);
  fd_ = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    // Set after close, which could overwrite it; the branch below then reports the folder as an
    // unreadable path.
    errno = EISDIR;
  }
  if (fd_ < 0) {
    fault = say(text(phrases::cannot_read, escaped(path), cause_of(errno)));
    return false;
  }
  // A pipe or a device is read once, like standard input.
  if (!S_ISREG(st.st_mode)) {
    spool_fd_ = unnamed_temporary_file();
    if (spool_fd_ < 0) {
      fault = say(text(phrases::cannot_spool, name_, escaped(temporary_folder()), cause_of(errno)));
      return false;
    }
    spooling_ = true;
  }
  return true;
}

long batch_input::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fault_ = say(text(phrases::cannot_read, name_, cause_of(errno)));
      return -1;
    }
    // A block is copied before the caller gets it, so a full temporary folder ends the pass
    // instead of leaving a gap in the copy.
    if (spooling_ && n > 0) {
      if (const int error = write_all(spool_fd_, {buffer, static_cast<std::size_t>(n)})) {
        fault_ = say(text(phrases::cannot_spool_room, name_, escaped(temporary_folder()), cause_of(error)));
        return -1;
      }
    }
    return static_cast<long>(n);
  }
}

// When spooling, the first pass must have been read to its end: the copy holds only what read has
// delivered. Later calls only seek.
bool batch_input::rewind() {
  if (spooling_) {
    // Standard input is read once; from now on its copy.
    spooling_ = false;
    if (fd_ != STDIN_FILENO) ::close(fd_);
    fd_ = spool_fd_;
    // Ownership has moved to fd_; without this the destructor would close the descriptor twice.
    spool_fd_ = -1;
  }
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    fault_ = say(text(phrases::cannot_reread, name_, cause_of(errno)));
    return false;
  }
  return true;
}

}  // namespace quantomat::program
