#include "quantomat/report_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frame/posix_target.h"

namespace quantomat::program {

namespace {

constexpr std::string_view kReportFile = "QUANTOMA.TXT";

std::string current_folder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(".") : folder.string();
}

// Why the report file could not be taken: a folder, no permission, or the
// lock of another program. Looked at after the failure, for the words only.
std::string why_access_denied(const std::string& folder) {
  const std::string file = folder + "/" + std::string(kReportFile);
  struct stat st {};
  if (::lstat(kReportFile.data(), &st) != 0) {
    return "no permission to create " + file + "; run in a folder you may write to";
  }
  if (S_ISDIR(st.st_mode)) {
    return file + " is a folder, not a file; rename it or run in another folder";
  }
  if (S_ISLNK(st.st_mode)) {
    return file + " is a symbolic link: not followed in a folder others may write to, or its " +
           "file is locked by another program; put the file itself there, or try again later";
  }
  if (!S_ISREG(st.st_mode)) {
    return file + " is not a regular file; remove it or run in another folder";
  }
  if (::access(kReportFile.data(), W_OK) != 0) {
    return "no permission to write " + file + "; check its permissions or run in another folder";
  }
  return file + " is locked by another program; wait until it has finished, then try again";
}

std::string report_file_words(error_number error) {
  const std::string folder = current_folder();
  const std::string file = folder + "/" + std::string(kReportFile);
  switch (error) {
    case error_number::disk_full:
      return "no room for the report in " + file +
             " (disk full, quota or file size limit); free some space, then try again";
    case error_number::too_many_open_files:
      return "too many open files to open " + file + "; close other programs, then try again";
    case error_number::write_protected:
      return "the file system of " + folder + " is read-only; run in a folder you may write to";
    case error_number::access_denied:
      return why_access_denied(folder);
    case error_number::device_not_ready:
    case error_number::other:
      break;
  }
  return "writing " + file + " failed; check the disk and the file, then try again";
}

std::string printer_words(error_number error) {
  const char* variable = std::getenv("QUANTOMAT_LPT1");
  const bool from_variable = variable != nullptr && *variable != '\0';
  const std::string printer =
      "printer " + std::string(printer_path()) +
      (from_variable ? " (from QUANTOMAT_LPT1)" : " (the default; QUANTOMAT_LPT1 is not set)");
  const std::string choose = "set QUANTOMAT_LPT1 to the printer's path (default /dev/lp0)";
  switch (error) {
    case error_number::device_not_ready:
      return printer + " is missing or not ready; connect and switch on the printer, or " + choose;
    case error_number::access_denied:
      return "no permission to write to the " + printer + "; join the printer's group, or " + choose;
    case error_number::disk_full:
      return "the " + printer + " takes no more bytes; check the device, or " + choose;
    case error_number::too_many_open_files:
      return "too many open files to open the " + printer + "; close other programs, then try again";
    case error_number::write_protected:
      return "the " + printer + " is on a read-only file system; " + choose;
    case error_number::other:
      break;
  }
  return "writing to the " + printer + " failed; check the printer, then try again";
}

}  // namespace

std::string channel_failure_words(error_number error, report_mode mode) {
  return mode == report_mode::report_file ? report_file_words(error) : printer_words(error);
}

namespace {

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

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

namespace {

// Writes into an existing device, pipe or symbolic link, as a shell's
// redirection would; returns 0 or the errno of the failure.
int write_through(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = write_all(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Whether something stands at the path that is neither a regular file nor a
// folder, so that renaming over it would replace it.
bool is_written_through(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> write_files(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& contents) {
  std::vector<std::string> written;  // temporary files, by path; empty for written through
  auto remove_written = [&written] {
    for (const std::string& temporary : written) {
      if (!temporary.empty()) ::unlink(temporary.c_str());
    }
  };
  const mode_t mode = new_file_mode();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (is_written_through(paths[i])) {
      written.emplace_back();
      continue;
    }
    std::string temporary = paths[i] + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
      written.push_back(temporary);
      error = write_all(fd, contents[i]);
      if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
      if (::close(fd) != 0 && error == 0) error = errno;
    }
    if (error != 0) {
      remove_written();
      return "cannot write " + paths[i] + ": " + std::strerror(error);
    }
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const int error = written[i].empty() ? write_through(paths[i], contents[i])
                      : ::rename(written[i].c_str(), paths[i].c_str()) != 0 ? errno
                                                                           : 0;
    if (error != 0) {
      written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(i));
      remove_written();
      return "cannot write " + paths[i] + ": " + std::strerror(error);
    }
  }
  return std::nullopt;
}

bool write_standard_output(std::string_view bytes) {
  return write_all(STDOUT_FILENO, bytes) == 0;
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
  if (drawn_ && done < total_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  constexpr std::size_t kWidth = 40;
  const std::size_t filled = done * kWidth / total_;
  std::string bar = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
                    std::to_string(done) + "/" + std::to_string(total_);
  write_all(STDERR_FILENO, bar);
  drawn_ = true;
  last_draw_ = now;
}

void progress_bar::clear() {
  if (!drawn_) return;
  write_all(STDERR_FILENO, "\r\x1b[K");
  drawn_ = false;
}

}  // namespace quantomat::program
