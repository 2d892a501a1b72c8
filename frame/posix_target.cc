#include "frame/posix_target.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quantomat {

namespace {

constexpr const char* kReportFile = "QUANTOMA.TXT";
constexpr const char* kDefaultPrinter = "/dev/lp0";

// The descriptor of the open channel, for the signal handler.
std::atomic<int> g_open_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void end_on_signal(int signal_number) {
  const int fd = g_open_fd.exchange(-1);
  if (fd >= 0) ::close(fd);  // releases the lock; nothing of the report was written
  ::_exit(128 + signal_number);
}

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Writes all bytes; returns 0 or the errno of the failed write.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

std::string_view printer_path() {
  const char* path = std::getenv("QUANTOMAT_LPT1");
  return path != nullptr && *path != '\0' ? path : kDefaultPrinter;
}

std::optional<error_number> posix_target::open(report_mode mode) {
  abandon();
  is_file_ = mode == report_mode::report_file;
  const device where = is_file_ ? device::report_file : device::printer;
  int fd;
  if (is_file_) {
    fd = ::open(kReportFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } else {
    // Without blocking, so that a FIFO with no reader fails at once (ENXIO).
    const std::string path(printer_path());
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) return error_number_of(errno, where);
  g_open_fd.store(fd);
  fd_ = fd;
  if (is_file_) {
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0) {
      const int err = errno;
      abandon();
      return error_number_of(err, where);
    }
    size_at_open_ = st.st_size;
  } else {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const int err = errno;
      abandon();
      return error_number_of(err, where);
    }
  }
  return std::nullopt;
}

std::optional<error_number> posix_target::commit(std::string_view report) {
  if (fd_ < 0) return error_number::other;
  return is_file_ ? commit_to_file(report) : commit_to_printer(report);
}

std::optional<error_number> posix_target::commit_to_file(std::string_view report) {
  const sigset_t held = ending_signals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &held, &previous);

  int err = write_all(fd_, report);
  if (err == 0 && ::fsync(fd_) != 0) err = errno;
  if (err != 0) {
    // Cut the partial report off again, so the file holds its old bytes.
    while (::ftruncate(fd_, size_at_open_) != 0 && errno == EINTR) {
    }
    ::fsync(fd_);
  }
  g_open_fd.store(-1);
  ::close(fd_);
  fd_ = -1;

  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (err != 0) return error_number_of(err, device::report_file);
  return std::nullopt;
}

std::optional<error_number> posix_target::commit_to_printer(std::string_view report) {
  int err = write_all(fd_, report);
  g_open_fd.store(-1);
  if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
  fd_ = -1;
  if (err != 0) return error_number_of(err, device::printer);
  return std::nullopt;
}

void posix_target::abandon() {
  if (fd_ < 0) return;
  g_open_fd.store(-1);
  ::close(fd_);
  fd_ = -1;
}

void install_signal_handling() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction ending {};
  ending.sa_handler = end_on_signal;
  ending.sa_mask = ending_signals();
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &ending, nullptr);
}

}  // namespace quantomat
