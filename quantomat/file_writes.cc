#include "quantomat/file_writes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "frame/journal.h"
#include "frame/outside_text.h"
#include "frame/posix_target.h"
#include "quantomat/input_files.h"
#include "quantomat/phrases.h"
#include "quantomat/speech.h"

namespace quantomat::program {

namespace {

using language::text;

constexpr std::string_view kReportFile = "QUANTOMA.TXT";

// Whether both paths name one existing file.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The folder a path is named in, and its last part.
std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string folder = p.parent_path().string();
  return {folder.empty() ? std::string(".") : folder, p.filename().string()};
}

// Where the journal of QUANTOMA.TXT here lives when it is a symbolic link:
// NAME-journal beside its target NAME, from the current folder.
std::optional<std::string> linked_journal() {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(std::string(kReportFile), error);
  if (error || target.filename().empty()) return std::nullopt;
  return (target.parent_path() / (target.filename().string() + "-journal")).string();
}


}  // namespace

std::optional<std::string> refused_outputs(const std::vector<std::string>& drawn,
                                           std::string_view table) {
  std::vector<std::string> paths = drawn;
  if (!table.empty()) paths.emplace_back(table);
  // Whether the path at i is the table's.
  const auto is_table = [&](std::size_t i) { return !table.empty() && i + 1 == paths.size(); };
  const std::string report_file(kReportFile);
  const std::optional<std::string> journal_of_link = linked_journal();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto [folder, name] = split_path(paths[i]);
    const bool here = same_file(folder, ".");
    if ((here && name == report_file) || same_file(paths[i], report_file)) {
      return say(text(is_table(i) ? phrases::refuse_table_report_file : phrases::refuse_report_file,
                      escaped(paths[i]), report_file));
    }
    bool journal = (here && name == kJournalName) || same_file(paths[i], kJournalName);
    if (journal_of_link) {
      const auto [journal_folder, journal_name] = split_path(*journal_of_link);
      journal = journal || (name == journal_name && same_file(folder, journal_folder)) ||
                same_file(paths[i], *journal_of_link);
    }
    if (journal) {
      return say(text(is_table(i) ? phrases::refuse_table_journal : phrases::refuse_journal,
                      escaped(paths[i]), report_file));
    }
    for (std::size_t k = 0; k < i; ++k) {
      const std::filesystem::path a = std::filesystem::path(paths[k]).lexically_normal();
      const std::filesystem::path b = std::filesystem::path(paths[i]).lexically_normal();
      if (a == b || same_file(paths[k], paths[i])) {
        return say(text(is_table(i) ? phrases::refuse_table_same_file : phrases::refuse_same_file,
                        escaped(paths[i])));
      }
    }
  }
  return std::nullopt;
}

namespace {

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// Where one file goes: a new file beside the path, renamed over it, or an
// open device, pipe or link target written through when it is put in
// place.
struct streamed_file::output {
  std::string path;
  std::string temporary;
  // The temporary exists under its name, which does not change meanwhile:
  // an ending signal removes it (or, once complete, may put it in place).
  std::atomic<bool> made{false};
  int fd = -1;           // the temporary while it is written, or the file written through
  bool through = false;  // fd is the destination itself
  bool cut = false;      // a link's regular target: cut to nothing first
  int spool = -1;        // a streamed file's bytes for a destination written through
  // Every byte is in: an ending signal that finds the report written puts
  // the file in place.
  std::atomic<bool> complete{false};
};

namespace {

using output = streamed_file::output;

// The outputs of the write_files under way, and the streamed file, for an
// ending signal.
std::atomic<const output*> g_outputs{nullptr};
std::atomic<std::size_t> g_output_count{0};
std::atomic<output*> g_streamed{nullptr};

// Copies the spool into the destination written through, from its start;
// 0 or the errno.
int copy_spool(const output& out) {
  if (out.cut && ::ftruncate(out.fd, 0) != 0) return errno;
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(out.spool, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (const int error = write_all(out.fd, {buffer, static_cast<std::size_t>(n)})) return error;
    at += n;
  }
}

// Puts a complete output in place: the temporary renamed over the path, or
// the spool or the contents written through. 0 or the errno.
int put_in_place(output& out, std::string_view contents) {
  if (!out.through) {
    if (::rename(out.temporary.c_str(), out.path.c_str()) != 0) return errno;
    out.made.store(false);
    return 0;
  }
  int error = 0;
  if (out.spool >= 0) {
    error = copy_spool(out);
  } else {
    error = out.cut && ::ftruncate(out.fd, 0) != 0 ? errno : 0;
    if (error == 0) error = write_all(out.fd, contents);
  }
  if (::close(out.fd) != 0 && error == 0) error = errno;
  out.fd = -1;
  return error;
}

// Run by an ending signal, so only async-signal-safe calls: removes the
// temporaries made, and renames the complete streamed file over its path
// when the report is written. (A destination written through gets nothing
// then: a write to a pipe may wait for its reader.)
void at_ending_signal() {
  const output* outputs = g_outputs.load();
  const std::size_t count = g_output_count.load();
  for (std::size_t i = 0; outputs != nullptr && i < count; ++i) {
    if (outputs[i].made.load()) ::unlink(outputs[i].temporary.c_str());
  }
  const output* streamed = g_streamed.load();
  if (streamed == nullptr || !streamed->made.load()) return;
  if (ending_after_report() && streamed->complete.load()) {
    ::rename(streamed->temporary.c_str(), streamed->path.c_str());
  } else {
    ::unlink(streamed->temporary.c_str());
  }
}

// Makes the temporary of out from its pattern; an ending signal in between
// waits, so that no temporary is made that it would not remove. -1 with
// errno, or the open file.
int make_temporary(output& out) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &previous);
  const int fd = ::mkostemp(out.temporary.data(), O_CLOEXEC);
  const int err = errno;
  if (fd >= 0) out.made.store(true);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = err;
  return fd;
}

bool takes_bytes_through(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
}

// Reads the target of the symbolic link name in folder_fd where
// link_may_be_followed allows; nothing, with the cause in words, otherwise.
std::optional<std::string> followed_target(int folder_fd, const std::string& name,
                                           text& why) {
  const int link_fd = ::openat(folder_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link_fd < 0) {
    why = cause_of(errno);
    return std::nullopt;
  }
  struct stat link {};
  struct stat folder {};
  std::optional<std::string> target;
  char bytes[PATH_MAX];
  if (::fstatat(link_fd, "", &link, AT_EMPTY_PATH) != 0 || ::fstat(folder_fd, &folder) != 0) {
    why = cause_of(errno);
  } else if (!S_ISLNK(link.st_mode)) {
    why = text(phrases::changed_while_writing);
  } else if (!link_may_be_followed(link, folder)) {
    why = text(phrases::foreign_output_link);
  } else if (const ssize_t n = ::readlinkat(link_fd, "", bytes, sizeof bytes); n > 0) {
    target.emplace(bytes, static_cast<std::size_t>(n));
  } else {
    why = cause_of(n < 0 ? errno : ENOENT);
  }
  ::close(link_fd);
  return target;
}

// Opens what the symbolic link at path leads to, one level checked, for
// writing through; -1 with the fault in words.
int open_link_target(const std::string& path, output& out, std::string& fault) {
  const auto [folder, name] = split_path(path);
  text why;
  int fd = -1;
  const int folder_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) {
    why = cause_of(errno);
  } else if (const std::optional<std::string> target = followed_target(folder_fd, name, why)) {
    // No O_CREAT: a missing target is not made through the link.
    fd = ::openat(folder_fd, target->c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 && errno == ENOENT) {
      why = text(phrases::output_link_missing, escaped(*target));
    } else if (fd < 0) {
      why = cause_of(errno);
    } else if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || takes_bytes_through(st))) {
      ::close(fd);
      fd = -1;
      why = text(phrases::output_link_other);
    } else {
      out.cut = S_ISREG(st.st_mode);
    }
  }
  if (folder_fd >= 0) ::close(folder_fd);
  if (fd < 0) fault = say(text(phrases::cannot_write, escaped(path), why));
  return fd;
}

// Prepares the output for a path: a temporary made beside it and open for
// writing, or the destination open to write through. False with the fault
// in words.
bool prepare_output(const std::string& path, mode_t mode, output& out, std::string& fault) {
  out.path = path;
  struct stat st {};
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    fault = say(text(phrases::cannot_write, escaped(path), cause_of(errno)));
    return false;
  }
  if (exists && S_ISLNK(st.st_mode)) {
    out.fd = open_link_target(path, out, fault);
    out.through = out.fd >= 0;
    return out.through;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    fault = say(text(phrases::cannot_write, escaped(path), cause_of(EISDIR)));
    return false;
  }
  if (exists && takes_bytes_through(st)) {
    out.fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (out.fd >= 0 && (::fstat(out.fd, &opened) != 0 || !takes_bytes_through(opened))) {
      ::close(out.fd);
      out.fd = -1;
      errno = EAGAIN;
    }
    if (out.fd < 0) fault = say(text(phrases::cannot_write, escaped(path), cause_of(errno)));
    out.through = out.fd >= 0;
    return out.through;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    fault = say(text(phrases::cannot_write, escaped(path), text(phrases::output_other)));
    return false;
  }
  out.temporary = path + ".XXXXXX";
  out.fd = make_temporary(out);
  int error = out.fd < 0 ? errno : 0;
  if (error == 0 && ::fchmod(out.fd, mode) != 0) error = errno;
  if (error != 0) fault = say(text(phrases::cannot_write, escaped(path), cause_of(error)));
  return error == 0;
}

// Writes the bytes into the temporary; 0 or the errno.
int write_temporary(output& out, std::string_view bytes) { return write_all(out.fd, bytes); }

// Closes the temporary once every byte is written; 0 or the errno.
int close_temporary(output& out) {
  const int error = ::close(out.fd) != 0 ? errno : 0;
  out.fd = -1;
  return error;
}

void discard(output& out) {
  if (out.made.exchange(false)) ::unlink(out.temporary.c_str());
  if (out.fd >= 0) ::close(out.fd);
  if (out.spool >= 0) ::close(out.spool);
  out.fd = -1;
  out.spool = -1;
}

// The outputs of one write_files, shown to the ending signals while it
// runs; whatever is left when it ends (a failure, out of memory) is
// removed.
class outputs_under_way {
 public:
  explicit outputs_under_way(std::size_t count) : outputs_(count) {
    g_output_count.store(0);
    g_outputs.store(outputs_.data());
    g_output_count.store(outputs_.size());
    run_at_ending_signal(at_ending_signal);
  }
  ~outputs_under_way() {
    for (output& out : outputs_) discard(out);
    g_output_count.store(0);
    g_outputs.store(nullptr);
  }
  outputs_under_way(const outputs_under_way&) = delete;
  outputs_under_way& operator=(const outputs_under_way&) = delete;

  output& operator[](std::size_t i) { return outputs_[i]; }

 private:
  std::vector<output> outputs_;
};

// The most bytes a streamed file keeps before it writes them.
constexpr std::size_t kStreamBlock = std::size_t{1} << 16;

}  // namespace

std::optional<std::string> write_files(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& contents) {
  outputs_under_way outputs(paths.size());
  const mode_t mode = new_file_mode();
  std::string fault;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!prepare_output(paths[i], mode, outputs[i], fault)) return fault;
    if (outputs[i].through) continue;
    int error = write_temporary(outputs[i], contents[i]);
    if (const int closed = close_temporary(outputs[i]); error == 0) error = closed;
    if (error != 0) return say(text(phrases::cannot_write, escaped(paths[i]), cause_of(error)));
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (const int error = put_in_place(outputs[i], contents[i])) {
      return say(text(phrases::cannot_write, escaped(paths[i]), cause_of(error)));
    }
  }
  return std::nullopt;
}

streamed_file::streamed_file() : out_(std::make_unique<output>()) {}

streamed_file::~streamed_file() {
  g_streamed.store(nullptr);
  discard(*out_);
}

std::optional<std::string> streamed_file::open(const std::string& path) {
  std::string fault;
  run_at_ending_signal(at_ending_signal);
  g_streamed.store(out_.get());
  if (!prepare_output(path, new_file_mode(), *out_, fault)) return fault;
  if (out_->through) {
    out_->spool = unnamed_temporary_file();
    if (out_->spool < 0) {
      return say(text(phrases::cannot_spool, escaped(path), escaped(temporary_folder()),
                      cause_of(errno)));
    }
  }
  buffer_.reserve(kStreamBlock);
  return std::nullopt;
}

std::optional<std::string> streamed_file::append(std::string_view bytes) {
  buffer_ += bytes;
  if (buffer_.size() < kStreamBlock) return std::nullopt;
  const int error = write_all(out_->through ? out_->spool : out_->fd, buffer_);
  buffer_.clear();
  if (error == 0) return std::nullopt;
  return say(out_->through ? text(phrases::cannot_spool_room, escaped(out_->path),
                                  escaped(temporary_folder()), cause_of(error))
                           : text(phrases::cannot_write, escaped(out_->path), cause_of(error)));
}

std::optional<std::string> streamed_file::complete() {
  int error = write_all(out_->through ? out_->spool : out_->fd, buffer_);
  buffer_.clear();
  if (error != 0 && out_->through) {
    return say(text(phrases::cannot_spool_room, escaped(out_->path), escaped(temporary_folder()),
                    cause_of(error)));
  }
  if (!out_->through) {
    if (const int closed = close_temporary(*out_); error == 0) error = closed;
  }
  if (error != 0) return say(text(phrases::cannot_write, escaped(out_->path), cause_of(error)));
  out_->complete.store(true);
  return std::nullopt;
}

std::optional<std::string> streamed_file::finish() {
  const int error = put_in_place(*out_, {});
  if (error != 0) return say(text(phrases::cannot_write, escaped(out_->path), cause_of(error)));
  out_->complete.store(false);
  return std::nullopt;
}

}  // namespace quantomat::program
