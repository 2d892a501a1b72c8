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

std::optional<std::string> refused_outputs(const std::vector<std::string>& paths) {
  const std::string report_file(kReportFile);
  const std::optional<std::string> journal_of_link = linked_journal();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto [folder, name] = split_path(paths[i]);
    const bool here = same_file(folder, ".");
    if ((here && name == report_file) || same_file(paths[i], report_file)) {
      return say(text(phrases::refuse_report_file, escaped(paths[i]), report_file));
    }
    bool journal = (here && name == kJournalName) || same_file(paths[i], kJournalName);
    if (journal_of_link) {
      const auto [journal_folder, journal_name] = split_path(*journal_of_link);
      journal = journal || (name == journal_name && same_file(folder, journal_folder)) ||
                same_file(paths[i], *journal_of_link);
    }
    if (journal) {
      return say(text(phrases::refuse_journal, escaped(paths[i]), report_file));
    }
    for (std::size_t k = 0; k < i; ++k) {
      const std::filesystem::path a = std::filesystem::path(paths[k]).lexically_normal();
      const std::filesystem::path b = std::filesystem::path(paths[i]).lexically_normal();
      if (a == b || same_file(paths[k], paths[i])) {
        return say(text(phrases::refuse_same_file, escaped(paths[i])));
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

// Where one drawn file goes: a new file beside the path, renamed over it,
// or an open device, pipe or link target written through.
struct output {
  std::string temporary;
  // The temporary exists under its name, which does not change meanwhile:
  // an ending signal removes it.
  std::atomic<bool> made{false};
  int fd = -1;
  bool cut = false;  // a link's regular target: cut to nothing first
};

// The outputs of the write_files under way, for an ending signal.
std::atomic<const output*> g_outputs{nullptr};
std::atomic<std::size_t> g_output_count{0};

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

// Prepares the output for a path: a temporary with the contents written,
// or an open file to write through. False with the fault in words.
bool prepare_output(const std::string& path, const std::string& contents, mode_t mode, output& out,
                    std::string& fault) {
  struct stat st {};
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    fault = say(text(phrases::cannot_write, escaped(path), cause_of(errno)));
    return false;
  }
  if (exists && S_ISLNK(st.st_mode)) {
    out.fd = open_link_target(path, out, fault);
    return out.fd >= 0;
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
    return out.fd >= 0;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    fault = say(text(phrases::cannot_write, escaped(path), text(phrases::output_other)));
    return false;
  }
  out.temporary = path + ".XXXXXX";
  const int fd = make_temporary(out);
  if (fd < 0) {
    fault = say(text(phrases::cannot_write, escaped(path), cause_of(errno)));
    out.temporary.clear();
    return false;
  }
  int error = write_all(fd, contents);
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fault = say(text(phrases::cannot_write, escaped(path), cause_of(error)));
  return error == 0;
}

// Writes the contents into a prepared output; 0 or the errno.
int finish_output(const std::string& path, const std::string& contents, output& out) {
  if (!out.temporary.empty()) {
    const int error = ::rename(out.temporary.c_str(), path.c_str()) != 0 ? errno : 0;
    if (error == 0) {
      out.made.store(false);
      out.temporary.clear();
    }
    return error;
  }
  int error = out.cut && ::ftruncate(out.fd, 0) != 0 ? errno : 0;
  if (error == 0) error = write_all(out.fd, contents);
  if (::close(out.fd) != 0 && error == 0) error = errno;
  out.fd = -1;
  return error;
}

void discard(std::vector<output>& outputs) {
  for (output& out : outputs) {
    if (out.made.exchange(false)) ::unlink(out.temporary.c_str());
    if (out.fd >= 0) ::close(out.fd);
    out.fd = -1;
  }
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
    run_at_ending_signal(remove_new_files);
  }
  ~outputs_under_way() {
    discard(outputs_);
    g_output_count.store(0);
    g_outputs.store(nullptr);
  }
  outputs_under_way(const outputs_under_way&) = delete;
  outputs_under_way& operator=(const outputs_under_way&) = delete;

  output& operator[](std::size_t i) { return outputs_[i]; }

 private:
  std::vector<output> outputs_;
};

}  // namespace

void remove_new_files() {
  const output* outputs = g_outputs.load();
  const std::size_t count = g_output_count.load();
  for (std::size_t i = 0; outputs != nullptr && i < count; ++i) {
    if (outputs[i].made.load()) ::unlink(outputs[i].temporary.c_str());
  }
}

std::optional<std::string> write_files(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& contents) {
  outputs_under_way outputs(paths.size());
  const mode_t mode = new_file_mode();
  std::string fault;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!prepare_output(paths[i], contents[i], mode, outputs[i], fault)) return fault;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (const int error = finish_output(paths[i], contents[i], outputs[i])) {
      return say(text(phrases::cannot_write, escaped(paths[i]), cause_of(error)));
    }
  }
  return std::nullopt;
}

}  // namespace quantomat::program
