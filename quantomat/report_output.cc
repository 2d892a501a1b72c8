/*
 * Reads input, writes drawn files, and words the failures of the report file and the printer for
 * the user. Failures of input and output files come back as messages, in an optional or a fault
 * string. write_files works in two passes: it first prepares each output, as a temporary beside
 * its path or as an open descriptor, and renames or writes them only when all are ready. Global
 * atomics show the temporaries to a signal handler meanwhile. batch_input serves input that is
 * read twice: read to the end, rewind, then read again.
 */
#include "quantomat/report_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "frame/journal.h"
#include "frame/outside_text.h"
#include "frame/posix_target.h"
#include "launcher/input.h"
#include "quantomat/phrases.h"
#include "quantomat/speech.h"

namespace quantomat::program {

namespace {

using language::text;

constexpr std::string_view kReportFile = "QUANTOMA.TXT";

// The current folder as a message shows it.
std::string current_folder() {
  // The error_code overload does not throw for a failed lookup, so a current folder that was
  // deleted shows as "." and the message still appears.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(".") : escaped(folder.string());
}

using object = target_failure::object;

// Why the report file or its journal could not be taken, as the target saw
// it.
std::string why_access_denied(const std::string& folder, const target_failure& failure) {
  const std::string file = folder + "/" + std::string(kReportFile);
  // An absolute journal path is shown as it is, a relative one behind the folder, and an empty one
  // as kJournalName. With folder /home/u and journal r-journal the message names
  // /home/u/r-journal.
  const std::string journal =
      failure.journal.empty() || failure.journal.front() != '/'
          ? folder + "/" + escaped(failure.journal.empty() ? std::string(kJournalName) : failure.journal)
          : escaped(failure.journal);
  const text not_believed(phrases::journal_not_believed);
  switch (failure.what) {
    case object::lock: return say(text(phrases::locked, file));
    case object::folder: return say(text(phrases::no_permission_create, file));
    case object::link:
      switch (failure.error) {
        case EACCES: return say(text(phrases::foreign_link, file));
        case ENOENT: return say(text(phrases::dangling_link, file));
        case ELOOP: return say(text(phrases::link_to_link, file));
        case EPERM: return say(text(phrases::link_journal_unsafe, file));
        default: return say(text(phrases::link_to_other, file));
      }
    case object::journal:
      switch (failure.error) {
        case ELOOP: return say(text(phrases::journal_link, journal, not_believed));
        case ENXIO: return say(text(phrases::journal_not_regular, journal, not_believed));
        case EPERM:
          return say(text(phrases::journal_foreign, journal, std::string(kReportFile), not_believed));
        default: return say(text(phrases::journal_no_permission, journal));
      }
    // Any other errno leaves the switch for the general no-permission sentence at the end, which
    // object::none and object::printer share.
    case object::report_file:
      if (failure.error == EISDIR) return say(text(phrases::report_file_folder, file));
      if (failure.error == ENXIO) return say(text(phrases::report_file_not_regular, file));
      break;
    case object::none:
    case object::printer:
      break;
  }
  return say(text(phrases::report_file_no_permission, file));
}

// Only access_denied needs the full detail in failure. The cases that break out of the switch end
// in the write_failed sentence.
std::string report_file_words(error_number error, const target_failure& failure) {
  const std::string folder = current_folder();
  const std::string file = folder + "/" + std::string(kReportFile);
  switch (error) {
    case error_number::disk_full: return say(text(phrases::disk_full, file));
    case error_number::too_many_open_files: return say(text(phrases::too_many_files, file));
    case error_number::write_protected: return say(text(phrases::read_only, folder));
    case error_number::access_denied:
      return why_access_denied(folder, failure);
    case error_number::device_not_ready:
      break;
    case error_number::other:
      if (failure.what == object::none) {
        // The file never failed: the module ran out of memory.
        return say(text(phrases::out_of_memory_report_file, file));
      }
      break;
  }
  return say(text(phrases::write_failed, file));
}

std::string printer_words(error_number error, const target_failure& failure) {
  const char* variable = std::getenv("QUANTOMAT_LPT1");
  // A QUANTOMAT_LPT1 that is set but empty counts as not set here; printer_path() supplies the
  // path shown in both cases.
  const bool from_variable = variable != nullptr && *variable != '\0';
  const text printer(from_variable ? phrases::printer_from_variable : phrases::printer_default,
                     escaped(printer_path()));
  const text choose(phrases::choose_printer);
  switch (error) {
    case error_number::device_not_ready:
      return say(text(phrases::printer_not_ready, printer, choose));
    case error_number::access_denied:
      if (failure.what == object::printer && failure.error == EISDIR) {
        return say(text(phrases::printer_folder, printer, choose));
      }
      return say(text(phrases::printer_no_permission, printer, choose));
    case error_number::disk_full: return say(text(phrases::printer_full, printer, choose));
    case error_number::too_many_open_files: return say(text(phrases::printer_files, printer));
    case error_number::write_protected:
      return say(text(phrases::printer_read_only, printer, choose));
    case error_number::other:
      if (failure.what == object::none) {
        return say(text(phrases::out_of_memory_printer, printer));
      }
      break;
  }
  return say(text(phrases::printer_failed, printer));
}

text cause(int error) { return cause_of(error); }

// Whether both paths name one existing file.
bool same_file(const std::string& a, const std::string& b) {
  // stat follows links, so a link and its target count as the same file. If either path does not
  // exist the answer is false, which is why refused_outputs compares names as well.
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The folder a path is named in, and its last part.
std::pair<std::string, std::string> split_path(const std::string& path) {
  // "a.svg" gives "." and "a.svg"; "out/a.svg" gives "out" and "a.svg". The folder is never empty,
  // so it can be passed to stat and open.
  const std::filesystem::path p(path);
  const std::string folder = p.parent_path().string();
  return {folder.empty() ? std::string(".") : folder, p.filename().string()};
}

}  // namespace

std::string channel_failure_words(error_number error, report_mode mode,
                                  const target_failure& failure) {
  return mode == report_mode::report_file ? report_file_words(error, failure)
                                          : printer_words(error, failure);
}

// The path "-" means standard input. On failure the result is empty and fault holds the sentence;
// an empty input is a success with an empty string.
std::optional<std::string> read_all(const std::string& path, std::string& fault) {
  const bool standard_input = path == "-";
  const text name = standard_input ? text(phrases::standard_input) : text(escaped(path));
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    fault = say(text(phrases::cannot_read, name, cause(errno)));
    return std::nullopt;
  }
  std::string bytes;
  char buffer[1 << 16];
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // errno is kept at once because the close after the loop may change it. End of input and a
    // read failure both leave the loop, and error tells them apart.
    if (n < 0) error = errno;
    if (n <= 0) break;
    // Tested before the append, so bytes never grows past the limit; an input of exactly
    // kMaxInputBytes is still accepted. The shift by 20 turns the limit into MiB for the message.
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
    fault = say(text(phrases::cannot_read, name, cause(error)));
    return std::nullopt;
  }
  return bytes;
}

namespace {

// Where the journal of QUANTOMA.TXT here lives when it is a symbolic link:
// NAME-journal beside its target NAME, from the current folder.
std::optional<std::string> linked_journal() {
  std::error_code error;
  // read_symlink fails when QUANTOMA.TXT is missing or is no link, and then there is no such
  // journal. A link to data/r.txt yields data/r.txt-journal.
  const std::filesystem::path target = std::filesystem::read_symlink(std::string(kReportFile), error);
  if (error || target.filename().empty()) return std::nullopt;
  return (target.parent_path() / (target.filename().string() + "-journal")).string();
}

}  // namespace

// Gives the sentence for the first path that may not be written, or nothing when all may. It looks
// only at names and file identities and changes no file.
std::optional<std::string> refused_outputs(const std::vector<std::string>& paths) {
  const std::string report_file(kReportFile);
  const std::optional<std::string> journal_of_link = linked_journal();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto [folder, name] = split_path(paths[i]);
    const bool here = same_file(folder, ".");
    // The name test catches a report file that does not exist yet; same_file catches an existing
    // one reached through a link or another spelling.
    if ((here && name == report_file) || same_file(paths[i], report_file)) {
      return say(text(phrases::refuse_report_file, escaped(paths[i]), report_file));
    }
    bool journal = (here && name == kJournalName) || same_file(paths[i], kJournalName);
    if (journal_of_link) {
      const auto [journal_folder, journal_name] = split_path(*journal_of_link);
      // The journal may not exist at the moment, so its folder and name are compared first; the
      // identity test adds links to an existing journal.
      journal = journal || (name == journal_name && same_file(folder, journal_folder)) ||
                same_file(paths[i], *journal_of_link);
    }
    if (journal) {
      return say(text(phrases::refuse_journal, escaped(paths[i]), report_file));
    }
    // Each path is compared with those before it. Normalizing makes "./a.svg" and "a.svg" equal
    // even when neither exists, and same_file finds two names of one existing file.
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
  // umask can only be read by setting it, so it is zero for a moment and put back at once. A mask
  // of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Where one drawn file goes: a new file beside the path, renamed over it,
// or an open device, pipe or link target written through.
struct output {
  // Holds the mkostemp pattern, then the real name. Empty means that the output is written through
  // fd or has already been renamed.
  std::string temporary;
  // The temporary exists under its name, which does not change meanwhile:
  // an ending signal removes it.
  std::atomic<bool> made{false};
  // Open only for an output that is written through; -1 otherwise.
  int fd = -1;
  bool cut = false;  // a link's regular target: cut to nothing first
};

// The outputs of the write_files under way, for an ending signal.
std::atomic<const output*> g_outputs{nullptr};
std::atomic<std::size_t> g_output_count{0};

// Removes the temporaries made; run by an ending signal, so only
// async-signal-safe calls.
void remove_temporaries() {
  const output* outputs = g_outputs.load();
  const std::size_t count = g_output_count.load();
  for (std::size_t i = 0; outputs != nullptr && i < count; ++i) {
    // made is set only after mkostemp has filled in the name, so a name used here is complete.
    if (outputs[i].made.load()) ::unlink(outputs[i].temporary.c_str());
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
  // Kept across the restored mask, because a signal that waited may run its handler there and
  // change errno.
  const int err = errno;
  if (fd >= 0) out.made.store(true);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = err;
  return fd;
}

// Character devices and pipes are written in place, since a rename would put a regular file where
// the device or pipe was. Block devices and sockets do not count.
bool takes_bytes_through(const struct stat& st) {
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
}

// Reads the target of the symbolic link name in folder_fd where
// link_may_be_followed allows; nothing, with the cause in words, otherwise.
std::optional<std::string> followed_target(int folder_fd, const std::string& name,
                                           text& why) {
  // O_PATH with O_NOFOLLOW opens the link itself. The checks and readlinkat then work on this one
  // descriptor, so exchanging the name meanwhile cannot make them look at different links.
  const int link_fd = ::openat(folder_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link_fd < 0) {
    why = cause(errno);
    return std::nullopt;
  }
  struct stat link {};
  struct stat folder {};
  std::optional<std::string> target;
  char bytes[PATH_MAX];
  if (::fstatat(link_fd, "", &link, AT_EMPTY_PATH) != 0 || ::fstat(folder_fd, &folder) != 0) {
    why = cause(errno);
  } else if (!S_ISLNK(link.st_mode)) {
    why = text(phrases::changed_while_writing);
  } else if (!link_may_be_followed(link, folder)) {
    why = text(phrases::foreign_output_link);
  } else if (const ssize_t n = ::readlinkat(link_fd, "", bytes, sizeof bytes); n > 0) {
    // readlinkat adds no terminating null, so the length has to come from n. An empty target is
    // treated below like a missing one, ENOENT.
    target.emplace(bytes, static_cast<std::size_t>(n));
  } else {
    why = cause(n < 0 ? errno : ENOENT);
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
  // A relative target is resolved from the folder of the link and not from the current one: a link
  // out/a that holds "b" opens out/b.
  const int folder_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) {
    why = cause(errno);
  } else if (const std::optional<std::string> target = followed_target(folder_fd, name, why)) {
    // No O_CREAT: a missing target is not made through the link.
    fd = ::openat(folder_fd, target->c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 && errno == ENOENT) {
      why = text(phrases::output_link_missing, escaped(*target));
    } else if (fd < 0) {
      why = cause(errno);
    } else if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || takes_bytes_through(st))) {
      ::close(fd);
      fd = -1;
      why = text(phrases::output_link_other);
    } else {
      // The target is only marked here and cut in finish_output, so it keeps its old contents if
      // another output cannot be prepared.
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
  // lstat does not follow links, so a link gets its own branch below. ENOENT is the only failure
  // to go on with: it means a new file.
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    fault = say(text(phrases::cannot_write, escaped(path), cause(errno)));
    return false;
  }
  if (exists && S_ISLNK(st.st_mode)) {
    out.fd = open_link_target(path, out, fault);
    return out.fd >= 0;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    fault = say(text(phrases::cannot_write, escaped(path), cause(EISDIR)));
    return false;
  }
  if (exists && takes_bytes_through(st)) {
    // The path may have changed since the lstat, so O_NOFOLLOW refuses a link and fstat checks the
    // kind again; anything else that was opened is closed and reported as EAGAIN. Opening a pipe
    // waits here until it has a reader.
    out.fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (out.fd >= 0 && (::fstat(out.fd, &opened) != 0 || !takes_bytes_through(opened))) {
      ::close(out.fd);
      out.fd = -1;
      errno = EAGAIN;
    }
    if (out.fd < 0) fault = say(text(phrases::cannot_write, escaped(path), cause(errno)));
    return out.fd >= 0;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    fault = say(text(phrases::cannot_write, escaped(path), text(phrases::output_other)));
    return false;
  }
  // The temporary lies in the folder of its path, so that the rename stays inside one file system
  // and replaces the old file in one step.
  out.temporary = path + ".XXXXXX";
  const int fd = make_temporary(out);
  if (fd < 0) {
    fault = say(text(phrases::cannot_write, escaped(path), cause(errno)));
    out.temporary.clear();
    return false;
  }
  int error = write_all(fd, contents);
  // mkostemp makes the file readable and writable by its owner only, so the usual mode has to be
  // set before the rename.
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  // close can still report a failed write, but an earlier error is kept. After a failure made
  // stays set, and discard removes the temporary.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fault = say(text(phrases::cannot_write, escaped(path), cause(error)));
  return error == 0;
}

// Writes the contents into a prepared output; 0 or the errno.
int finish_output(const std::string& path, const std::string& contents, output& out) {
  if (!out.temporary.empty()) {
    const int error = ::rename(out.temporary.c_str(), path.c_str()) != 0 ? errno : 0;
    if (error == 0) {
      // made is cleared before the name, because the signal handler reads the name of any output
      // that is still marked.
      out.made.store(false);
      out.temporary.clear();
    }
    // After a failed rename the temporary stays marked, so discard removes it.
    return error;
  }
  // Only a regular file behind a link is cut; ftruncate would fail on a device or pipe.
  int error = out.cut && ::ftruncate(out.fd, 0) != 0 ? errno : 0;
  if (error == 0) error = write_all(out.fd, contents);
  if (::close(out.fd) != 0 && error == 0) error = errno;
  // Keeps discard from closing the same descriptor number again, which might by then belong to
  // another file.
  out.fd = -1;
  return error;
}

// Can run over finished outputs too: they have made cleared and fd at -1, so nothing happens to
// them.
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
    // The count is zero while the pointer changes and gets its real value last, so a signal in
    // between finds no outputs instead of walking past the array.
    g_output_count.store(0);
    g_outputs.store(outputs_.data());
    g_output_count.store(outputs_.size());
    run_at_ending_signal(remove_temporaries);
  }
  ~outputs_under_way() {
    // The temporaries are removed while they are still published, so a signal during the removal
    // finds the rest.
    discard(outputs_);
    g_output_count.store(0);
    g_outputs.store(nullptr);
  }
  outputs_under_way(const outputs_under_way&) = delete;
  outputs_under_way& operator=(const outputs_under_way&) = delete;

  output& operator[](std::size_t i) { return outputs_[i]; }

 private:
  // Sized once in the constructor and never resized, because g_outputs points into it.
  std::vector<output> outputs_;
};

}  // namespace

// contents[i] belongs to paths[i], so contents needs at least as many entries as paths. Nothing is
// returned on success, otherwise the sentence for the first failure.
std::optional<std::string> write_files(const std::vector<std::string>& paths,
                                       const std::vector<std::string>& contents) {
  outputs_under_way outputs(paths.size());
  const mode_t mode = new_file_mode();
  std::string fault;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // If the third of three outputs cannot be prepared, none has been renamed or written through
    // yet, and the destructor of outputs removes the first two temporaries.
    if (!prepare_output(paths[i], contents[i], mode, outputs[i], fault)) return fault;
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // A failure in this pass ends it, but outputs finished before it keep their new contents.
    if (const int error = finish_output(paths[i], contents[i], outputs[i])) {
      return say(text(phrases::cannot_write, escaped(paths[i]), cause(error)));
    }
  }
  return std::nullopt;
}

// An empty file gives zero reports and zero bytes, unlike a file that cannot be opened or read,
// which gives nothing.
std::optional<report_file_count> count_report_file() {
  const int fd = ::open(std::string(kReportFile).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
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
      // A report is counted at each CR directly followed by FF: "A\r\fB\r\f" gives 2 reports and 6
      // bytes, and an FF without the CR gives none. after_cr carries over from one block to the
      // next.
      if (after_cr && buffer[k] == '\f') ++count.reports;
      after_cr = buffer[k] == '\r';
    }
    count.bytes += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return count;
}

bool write_standard_output(std::string_view bytes) {
  return write_all(STDOUT_FILENO, bytes) == 0;
}

// Writes each piece directly instead of joining them, so it allocates nothing itself and can
// report that memory ran out. Write errors are ignored.
void say_without_heap(std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) write_all(STDERR_FILENO, piece);
  write_all(STDERR_FILENO, "\n");
}

namespace {

// The folder for temporary files: TMPDIR, or /tmp.
std::string temporary_folder() {
  const char* variable = std::getenv("TMPDIR");
  // An empty TMPDIR counts as not set.
  return variable != nullptr && *variable != '\0' ? variable : "/tmp";
}

// An unnamed file in the temporary folder, for bytes that are read once;
// -1 with errno.
int temporary_file() {
  const std::string folder = temporary_folder();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These three errnos are taken to mean that O_TMPFILE is not supported here. Others, such as a
  // full disk or a missing permission, go back to the caller.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a named one, removed at once.
  std::string name = folder + "/quantomat-csv-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  // The open descriptor keeps the file usable without a name, and its space is freed on closing,
  // however the program ends.
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

batch_input::~batch_input() {
  // Standard input is not ours to close. After a rewind fd_ holds the copy and spool_fd_ is -1, so
  // the copy is closed once.
  if (fd_ >= 0 && fd_ != STDIN_FILENO) ::close(fd_);
  if (spool_fd_ >= 0) ::close(spool_fd_);
}

bool batch_input::open(const std::string& path, std::string& fault) {
  if (path == "-") {
    name_ = say(text(phrases::standard_input));
    // The copy is opened before anything is read, so a missing temporary folder is reported
    // without using up input.
    spool_fd_ = temporary_file();
    if (spool_fd_ < 0) {
      fault = say(text(phrases::cannot_spool, name_, escaped(temporary_folder()), cause(errno)));
      return false;
    }
    fd_ = STDIN_FILENO;
    spooling_ = true;
    return true;
  }
  name_ = escaped(path);
  fd_ = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  // A folder can be opened for reading and would fail only at the first read. Setting EISDIR
  // reports it now, through the same branch as a failed open.
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    errno = EISDIR;
  }
  if (fd_ < 0) {
    fault = say(text(phrases::cannot_read, escaped(path), cause(errno)));
    return false;
  }
  // A pipe or a device is read once, like standard input.
  if (!S_ISREG(st.st_mode)) {
    // A failed fstat leaves st zeroed, which is not a regular file, so such input is copied as
    // well.
    spool_fd_ = temporary_file();
    if (spool_fd_ < 0) {
      fault = say(text(phrases::cannot_spool, name_, escaped(temporary_folder()), cause(errno)));
      return false;
    }
    spooling_ = true;
  }
  return true;
}

// Returns the number of bytes read, 0 at the end, or -1 with the sentence in fault_. A result
// smaller than size does not mean the end.
long batch_input::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fault_ = say(text(phrases::cannot_read, name_, cause(errno)));
      return -1;
    }
    if (spooling_ && n > 0) {
      // Each block is in the copy before the caller sees it, so the copy is complete once read has
      // returned 0.
      if (const int error = write_all(spool_fd_, {buffer, static_cast<std::size_t>(n)})) {
        fault_ = say(text(phrases::cannot_spool_room, name_, escaped(temporary_folder()), cause(error)));
        return -1;
      }
    }
    return static_cast<long>(n);
  }
}

// Call it after reading to the end: when spooling, bytes not read before are missing from the
// copy. Later calls only go back to the start.
bool batch_input::rewind() {
  if (spooling_) {
    // Standard input is read once; from now on its copy.
    spooling_ = false;
    if (fd_ != STDIN_FILENO) ::close(fd_);
    fd_ = spool_fd_;
    spool_fd_ = -1;
  }
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    fault_ = say(text(phrases::cannot_reread, name_, cause(errno)));
    return false;
  }
  return true;
}

progress_bar::progress_bar(std::size_t total, std::chrono::steady_clock::time_point start)
    : total_(total),
      terminal_(::isatty(STDERR_FILENO) == 1),
      start_(start),
      last_draw_(start_) {}

progress_bar::~progress_bar() { clear(); }

void progress_bar::update(std::size_t done) {
  // Without a terminal nothing is drawn, and a total of zero would be divided by below.
  if (!terminal_ || total_ == 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  // Redraws at most every 100 ms, except that a finished count is drawn regardless.
  if (drawn_ && done < total_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  constexpr std::size_t kWidth = 40;
  // With 30 of 120 done this is 30 * 40 / 120 = 10 marks and 30 blanks. done must not exceed
  // total_, or kWidth - filled wraps around.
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
  // Returns to the start of the line and erases to its end, so the next message does not mix with
  // the bar.
  write_all(STDERR_FILENO, "\r\x1b[K");
  // The next update may draw again without the 100 ms wait, and a second clear does nothing.
  drawn_ = false;
}

}  // namespace quantomat::program
