#include "frame/posix_target.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/journal.h"
#include "frame/program.h"

namespace quantomat {

namespace {

constexpr const char* kReportFile = "QUANTOMA.TXT";
constexpr const char* kDefaultPrinter = "/dev/lp0";

// The exit status a signal ends the process with: -1 for 128 + the signal
// (no report is in the file), 0 once a report is in, or the channel
// failure's status when a failed report could not be cut back.
std::atomic<int> g_status_on_signal{-1};
// While set, a signal that reaches a thread without the mask is kept in
// g_held and taken when the commit returns.
std::atomic<bool> g_holding{false};
std::atomic<int> g_held{0};
// Set while the diagnostic of a report that could not be cut back is owed:
// a signal that ends the process first prints it.
std::atomic<bool> g_diagnostic_owed{false};
// Whether SIGPIPE was ignored when the program started (install_signal_handling
// ignores it from then on).
bool g_pipe_ignored_at_start = false;
bool g_handling_installed = false;
// Run by an ending signal before the process ends (async-signal-safe).
std::atomic<void (*)()> g_cleanup{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
// The words of the owed diagnostic, made while the signals were held, and
// the function that makes them.
std::atomic<owed_words_function> g_owed_words_function{nullptr};
std::string g_owed_words;
std::atomic<const char*> g_owed_words_data{nullptr};
std::atomic<std::size_t> g_owed_words_size{0};

bool is_fault_signal(int n) {
  return n == SIGSEGV || n == SIGBUS || n == SIGILL || n == SIGFPE || n == SIGTRAP || n == SIGSYS;
}

// Every signal whose default action ends the process, apart from SIGKILL
// and SIGSTOP (which cannot be caught) and SIGPIPE and SIGXFSZ (ignored).
sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int n : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
                SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,
                SIGSYS}) {
    sigaddset(&set, n);
  }
  for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) sigaddset(&set, n);
  return set;
}

extern "C" void end_on_signal(int n, siginfo_t* info, void*) {
  const bool raised_by_fault = is_fault_signal(n) && info != nullptr && info->si_code > 0;
  if (raised_by_fault) {
    // A crash stays a crash: the instruction runs again with the default.
    ::signal(n, SIG_DFL);
    return;
  }
  if (g_holding.load()) {
    g_held.store(n);
    return;
  }
  const int status = g_status_on_signal.load();
  if (status == kChannelFailureStatus && g_diagnostic_owed.exchange(false)) {
    const char* words = g_owed_words_data.exchange(nullptr);
    write_channel_failure_diagnostic(STDERR_FILENO, error_number::other);
    if (words != nullptr) write_all(STDERR_FILENO, {words, g_owed_words_size.load()});
  }
  if (void (*cleanup)() = g_cleanup.load()) cleanup();
  ::_exit(status >= 0 ? status : 128 + n);  // closing the files releases the locks
}

// Holds the ending signals from the journal to its removal.
class held_signals {
 public:
  held_signals() {
    const sigset_t set = ending_signals();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    g_holding.store(true);
  }
  // Whether an ending signal came while held.
  bool signal_came() const {
    if (g_held.load() != 0) return true;
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    const sigset_t ending = ending_signals();
    for (int n = 1; n < NSIG; ++n) {
      if (sigismember(&ending, n) == 1 && sigismember(&pending, n) == 1) return true;
    }
    return false;
  }
  // Sets what a signal now ends the process with, and takes a held one.
  void release(int status_on_signal) {
    g_status_on_signal.store(status_on_signal);
    g_diagnostic_owed.store(status_on_signal == kChannelFailureStatus);
    g_holding.store(false);
    const int held = g_held.exchange(0);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    if (held != 0) ::raise(held);
  }

 private:
  sigset_t previous_;
};

int close_keeping_errno(int fd) {
  const int err = errno;
  ::close(fd);
  return err;
}

using object = target_failure::object;

// Why a journal with this lstat is not one the report file's writers made,
// for a report file owned by file_owner: ENXIO not a regular file, EPERM
// neither this user's nor the owner's, EMLINK a second name of another file
// (a journal is made new, with one name); 0 when it is believed.
int journal_fault(const struct stat& journal, uid_t file_owner) {
  if (S_ISLNK(journal.st_mode)) return ELOOP;
  if (!S_ISREG(journal.st_mode)) return ENXIO;
  if (journal.st_uid != ::geteuid() && journal.st_uid != file_owner) return EPERM;
  if (journal.st_nlink != 1) return EMLINK;
  return 0;
}

// The attribute of an open file or folder that forbids changing it.
target_failure::attribute forbidding_attribute(int fd) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return target_failure::attribute::none;
  if ((flags & FS_IMMUTABLE_FL) != 0) return target_failure::attribute::immutable;
  if ((flags & FS_APPEND_FL) != 0) return target_failure::attribute::append_only;
  return target_failure::attribute::none;
}

// The report file and its journal through system calls. Keeps the cause of
// its last failed step.
class file_disk final : public journal_disk {
 public:
  // The report file fd and its journal journal_name in folder_fd.
  file_disk(int fd, int folder_fd, const char* journal_name)
      : fd_(fd), folder_fd_(folder_fd), journal_name_(journal_name) {}

  int file_size(off_t& size) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return failed(object::report_file, errno);
    size = st.st_size;
    return 0;
  }
  int reserve(off_t offset, off_t length) override {
    while (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, offset, length) != 0) {
      if (errno != EINTR) return failed(object::report_file, errno);
    }
    return 0;
  }
  int append(std::string_view bytes, std::size_t& written) override {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) return failed(object::report_file, errno);
    written = static_cast<std::size_t>(n);
    return 0;
  }
  int cut(off_t size) override {
    while (::ftruncate(fd_, size) != 0) {
      if (errno != EINTR) return failed(object::report_file, errno);
    }
    return 0;
  }
  int sync_file() override { return ::fsync(fd_) == 0 ? 0 : failed(object::report_file, errno); }
  int read_journal(char* buffer, std::size_t capacity, std::size_t& length) override {
    const int fd = ::openat(folder_fd_, journal_name_, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return ENOENT;
    if (fd < 0) return errno == ELOOP ? failed(object::journal, ELOOP, EACCES) : journal_failed(errno);
    struct stat journal {};
    struct stat file {};
    if (::fstat(fd, &journal) != 0 || ::fstat(fd_, &file) != 0) {
      return journal_failed(close_keeping_errno(fd));
    }
    if (const int why = journal_fault(journal, file.st_uid)) {
      ::close(fd);
      return failed(object::journal, why, EACCES);
    }
    length = 0;
    while (length < capacity) {
      const ssize_t n = ::read(fd, buffer + length, capacity - length);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return journal_failed(close_keeping_errno(fd));
      if (n == 0) break;
      length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return 0;
  }
  int create_journal(std::string_view bytes) override {
    const int fd = ::openat(folder_fd_, journal_name_,
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return journal_failed(errno);
    int err = write_all(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) ::unlinkat(folder_fd_, journal_name_, 0);
    return err == 0 ? 0 : journal_failed(err);
  }
  int remove_journal() override {
    if (::unlinkat(folder_fd_, journal_name_, 0) == 0 || errno == ENOENT) return 0;
    return journal_failed(errno);
  }
  int sync_folder() override {
    // EINVAL: a file system that cannot sync a folder.
    return ::fsync(folder_fd_) == 0 || errno == EINVAL ? 0 : failed(object::folder, errno);
  }

  // The cause of a step that returned err: the one kept when it is that
  // step's, else the report file with err.
  target_failure cause_of(int err) const {
    return returned_ == err ? cause_ : target_failure{object::report_file, err};
  }
  // The errno of the last failed step.
  int last_error() const { return cause_.error; }

 private:
  // Keeps the cause and returns the errno the step answers with.
  int failed(object what, int cause, int returned = 0) {
    cause_ = {what, cause};
    returned_ = returned != 0 ? returned : cause;
    return returned_;
  }
  // A step on the journal that the system refused; where it was not
  // permitted, the attribute that forbids it, on the journal or its folder.
  int journal_failed(int err) {
    failed(object::journal, err);
    if (err != EPERM) return err;
    const int fd = ::openat(folder_fd_, journal_name_, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      cause_.forbidding = forbidding_attribute(fd);
      ::close(fd);
    }
    if (cause_.forbidding == target_failure::attribute::none) {
      cause_.forbidding = forbidding_attribute(folder_fd_);
      cause_.forbidden_in_folder = cause_.forbidding != target_failure::attribute::none;
    }
    // Not permitted for another reason: as denied, never taken for a
    // journal of another user's (EPERM above).
    if (cause_.forbidding == target_failure::attribute::none) cause_.error = EACCES;
    return err;
  }

  int fd_;
  int folder_fd_;
  const char* journal_name_;
  target_failure cause_;
  int returned_ = 0;
};

constexpr int kFileFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The report file as opened: the file and where its journal lives.
struct opened_file {
  int fd = -1;
  int journal_folder_fd = -1;  // the folder of the file itself
  std::string journal_name;    // "QUANTOMA.TXT-journal", or NAME-journal of a link's target
  std::string journal_path;    // the journal as seen from the current folder
};

// Opens the target of the symbolic link QUANTOMA.TXT where
// link_may_be_followed allows, and the target's folder, which must be one
// where journal_may_live_in allows or the link's own folder; otherwise, or
// when the target is missing (nothing is created through a link), EACCES,
// with the cause in cause. Sets retry when the name changed under us.
int open_through_link(int folder_fd, bool& retry, target_failure& cause, opened_file& out) {
  const auto fail = [&cause](int why, int err) {
    cause = {object::link, why};
    errno = err;
    return -1;
  };
  const int link_fd = ::openat(folder_fd, kReportFile, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link_fd < 0) return errno == ENOENT ? (retry = true, -1) : fail(errno, errno);
  struct stat link {};
  struct stat folder {};
  if (::fstatat(link_fd, "", &link, AT_EMPTY_PATH) != 0 || ::fstat(folder_fd, &folder) != 0) {
    const int err = close_keeping_errno(link_fd);
    return fail(err, err);
  }
  if (!S_ISLNK(link.st_mode)) {
    ::close(link_fd);
    retry = true;
    return -1;
  }
  if (!link_may_be_followed(link, folder)) {
    ::close(link_fd);
    return fail(EACCES, EACCES);
  }
  // The target of exactly the link checked, one level: a link to a link,
  // a missing target or any other than a regular file is refused.
  char target[PATH_MAX];
  const ssize_t n = ::readlinkat(link_fd, "", target, sizeof target - 1);
  const int err = errno;
  ::close(link_fd);
  if (n <= 0) return n < 0 ? fail(err, err) : fail(ENOENT, EACCES);
  target[n] = '\0';
  // The target's folder and its own name, so that the journal goes beside
  // the file whichever folder reaches it.
  const std::string_view path(target, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (name.empty() || name == "." || name == "..") return fail(ENXIO, EACCES);
  std::string folder_path = slash == std::string_view::npos ? std::string(".")
                            : slash == 0                    ? std::string("/")
                                                            : std::string(path.substr(0, slash));
  const int target_folder_fd = ::openat(folder_fd, folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (target_folder_fd < 0) {
    return fail(errno == ENOTDIR ? ENOENT : errno, errno == ENOENT || errno == ENOTDIR ? EACCES : errno);
  }
  const int fd = ::openat(target_folder_fd, name.c_str(), kFileFlags | O_NOFOLLOW);
  if (fd < 0) {
    const int open_error = close_keeping_errno(target_folder_fd);
    return fail(open_error, open_error == ENOENT || open_error == ELOOP ? EACCES : open_error);
  }
  struct stat file {};
  struct stat target_folder {};
  if (::fstat(fd, &file) != 0 || ::fstat(target_folder_fd, &target_folder) != 0) {
    const int stat_error = errno;
    ::close(fd);
    ::close(target_folder_fd);
    return fail(stat_error, stat_error);
  }
  const bool same_folder = target_folder.st_dev == folder.st_dev && target_folder.st_ino == folder.st_ino;
  if (S_ISREG(file.st_mode) && !same_folder && !journal_may_live_in(target_folder, file)) {
    ::close(fd);
    ::close(target_folder_fd);
    return fail(EPERM, EACCES);
  }
  out.journal_folder_fd = target_folder_fd;
  out.journal_name = name + "-journal";
  out.journal_path = (slash == std::string_view::npos ? std::string() : folder_path + "/") + out.journal_name;
  cause = {object::link, 0};
  return fd;
}

// Whether the name is free for a new report file: a journal standing there
// that is not one of ours is refused before anything is made. 0 or the
// journal's fault, with the cause in cause.
int journal_lets_create(int folder_fd, target_failure& cause) {
  struct stat journal {};
  if (::fstatat(folder_fd, kJournalName, &journal, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return 0;
    cause = {object::journal, errno};
    return errno;
  }
  // The new file would be this user's.
  if (const int why = journal_fault(journal, ::geteuid())) {
    cause = {object::journal, why};
    return EACCES;
  }
  return 0;
}

// Opens QUANTOMA.TXT, creating it when the name is free; -1 with errno.
// Sets cause to what failed, or, on success, to the report file or the
// link it was opened through, and out to the file and its journal.
int open_report_file(int folder_fd, target_failure& cause, opened_file& out) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::openat(folder_fd, kReportFile, kFileFlags | O_NOFOLLOW);
    cause = {object::report_file, fd < 0 ? errno : 0};
    if (fd >= 0) return fd;
    if (errno == ENOENT) {
      if (const int err = journal_lets_create(folder_fd, cause)) {
        errno = err;
        return -1;
      }
      fd = ::openat(folder_fd, kReportFile, kFileFlags | O_NOFOLLOW | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno != EEXIST) cause = {object::folder, errno};
      if (fd >= 0 || errno != EEXIST) return fd;
      continue;  // made meanwhile: open what is there now
    }
    if (errno != ELOOP) return -1;
    bool retry = false;
    fd = open_through_link(folder_fd, retry, cause, out);
    if (fd >= 0 || !retry) return fd;
  }
  cause = {object::report_file, EAGAIN};
  errno = EACCES;
  return -1;
}

std::optional<off_t> file_size_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return static_cast<off_t>(limit.rlim_cur);
  }
  return std::nullopt;
}

// Makes the words of the owed diagnostic of the failure, with the signals
// held (so that allocating is safe), for an ending signal to write.
void prepare_owed_words(const target_failure& failure) {
  g_owed_words_data.store(nullptr);
  const owed_words_function words = g_owed_words_function.load();
  if (words == nullptr) return;
  try {
    g_owed_words = words(error_number::other, failure);
  } catch (...) {
    // Out of memory: the diagnostic alone.
    return;
  }
  g_owed_words_size.store(g_owed_words.size());
  g_owed_words_data.store(g_owed_words.data());
}

// A report or batch that failed and could not be cut back: the failure
// names the cut's errno and the journal that stays, its words are made,
// and the held signals are let go, a held one ending the process with the
// channel failure's status after them.
void owe_diagnostic(target_failure& failure, int cut_error, const std::string& journal_path,
                    held_signals& held) {
  failure.cut_back_error = cut_error != 0 ? cut_error : EIO;
  failure.journal = journal_path;
  prepare_owed_words(failure);
  held.release(kChannelFailureStatus);
}

}  // namespace

// The journal of the batch under way, for discard_open_batch.
static journaled_batch* g_open_batch = nullptr;

// A batch under way: its disk, its journal, the signals held.
struct posix_target::batch_state {
  batch_state(int fd, int folder_fd, const char* journal_name, off_t old_size)
      : disk(fd, folder_fd, journal_name), journal(disk, old_size, file_size_limit()) {}
  ~batch_state() {
    if (g_open_batch == &journal) g_open_batch = nullptr;
  }
  file_disk disk;
  journaled_batch journal;
  held_signals held;
};

posix_target::posix_target() = default;
posix_target::~posix_target() { abandon(); }

bool link_may_be_followed(const struct stat& link, const struct stat& folder) {
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || link.st_uid == ::geteuid();
}

bool journal_may_live_in(const struct stat& folder, const struct stat& file) {
  if ((folder.st_mode & S_ISVTX) != 0) return true;
  const bool anyone_writes_file = (file.st_mode & S_IWOTH) != 0;
  const bool group_writes_file =
      anyone_writes_file || ((file.st_mode & S_IWGRP) != 0 && file.st_gid == folder.st_gid);
  if ((folder.st_mode & S_IWOTH) != 0 && !anyone_writes_file) return false;
  if ((folder.st_mode & S_IWGRP) != 0 && !group_writes_file) return false;
  return true;
}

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

std::string_view printer_path() {
  const char* path = std::getenv("QUANTOMAT_LPT1");
  return path != nullptr && *path != '\0' ? path : kDefaultPrinter;
}

std::optional<error_number> posix_target::open(report_mode mode) {
  abandon();
  failure_ = {};
  g_status_on_signal.store(-1);
  g_diagnostic_owed.store(false);
  g_owed_words_data.store(nullptr);
  is_file_ = mode == report_mode::report_file;
  return is_file_ ? open_file() : open_printer();
}

std::optional<error_number> posix_target::open_printer() {
  // Without blocking, so that a FIFO with no reader fails at once (ENXIO).
  const char* path = std::getenv("QUANTOMAT_LPT1");
  if (path == nullptr || *path == '\0') path = kDefaultPrinter;
  fd_ = ::open(path, O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    failure_ = {target_failure::object::printer, errno};
    return error_number_of(errno, device::printer);
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    abandon();
    failure_ = {target_failure::object::printer, err};
    return error_number_of(err, device::printer);
  }
  return std::nullopt;
}

std::optional<error_number> posix_target::open_file() {
  // err goes to the module's error number, cause to failure().
  const auto fail = [this](int err, target_failure cause) {
    abandon();
    failure_ = cause;
    return error_number_of(err, device::report_file);
  };
  folder_fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) return fail(errno, {object::folder, errno});
  target_failure cause;
  opened_file opened;
  fd_ = open_report_file(folder_fd_, cause, opened);
  if (fd_ < 0) {
    // ENXIO: a FIFO without a reader, or a socket.
    const bool no_file = errno == ENXIO || errno == ENODEV;
    if (no_file) cause.error = ENXIO;
    if (cause.what == object::journal) cause.journal = kJournalName;
    return fail(no_file ? EACCES : errno, cause);
  }
  journal_folder_fd_ = opened.journal_folder_fd;
  if (journal_folder_fd_ >= 0) {
    journal_name_ = std::move(opened.journal_name);
    journal_path_ = std::move(opened.journal_path);
  } else {
    journal_name_ = kJournalName;
    journal_path_ = kJournalName;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return fail(errno, {cause.what, errno});
  if (!S_ISREG(st.st_mode)) return fail(EACCES, {cause.what, ENXIO});

  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd_, F_OFD_SETLK, &whole) != 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return fail(EWOULDBLOCK, {object::lock, EWOULDBLOCK});
    return fail(errno, {object::report_file, errno});
  }
  // Under the lock, the journal beside the file; for a link also one that
  // an earlier version left beside the link.
  const auto repair = [&](int journal_folder, const char* name, const std::string& path)
      -> std::optional<error_number> {
    file_disk disk(fd_, journal_folder, name);
    if (const int err = repair_from_journal(disk)) {
      target_failure failed = disk.cause_of(err);
      if (failed.what == object::journal) failed.journal = path;
      return fail(err, failed);
    }
    return std::nullopt;
  };
  if (auto failed = repair(journal_folder(), journal_name_.c_str(), journal_path_)) return failed;
  if (journal_folder_fd_ >= 0) {
    if (auto failed = repair(folder_fd_, kJournalName, kJournalName)) return failed;
  }
  file_disk disk(fd_, journal_folder(), journal_name_.c_str());
  if (const int err = disk.file_size(size_at_open_)) return fail(err, disk.cause_of(err));
  // A file with a second name is appended to under either name, and a run
  // under the other name never sees the journal beside this one: it would
  // append after a torn report that this name's next repair cuts off, with
  // its own report. Repaired above, since only this name can have torn it.
  if (::fstat(fd_, &st) != 0) return fail(errno, {object::report_file, errno});
  if (st.st_nlink > 1) return fail(EACCES, {object::report_file, EMLINK});
  return std::nullopt;
}

std::optional<error_number> posix_target::commit(std::string_view report) {
  if (fd_ < 0) {
    failure_ = {is_file_ ? object::report_file : object::printer, EBADF};
    return error_number::other;
  }
  return is_file_ ? commit_to_file(report) : commit_to_printer(report);
}

std::optional<error_number> posix_target::commit_to_file(std::string_view report) {
  file_disk disk(fd_, journal_folder(), journal_name_.c_str());
  int err = 0;
  if (!report.empty()) {
    err = prepare_append(disk, size_at_open_, static_cast<off_t>(report.size()), file_size_limit());
    if (err == 0) {
      held_signals held;
      const append_result result = append_journaled(disk, size_at_open_, report);
      err = result.error;
      if (result.cut_back_failed) {
        failure_ = with_journal(disk.cause_of(err));
        owe_diagnostic(failure_, disk.last_error(), journal_path_, held);
        abandon();
        return error_number::other;
      }
      held.release(err == 0 ? 0 : -1);
    }
  }
  abandon();
  if (err != 0) {
    failure_ = with_journal(disk.cause_of(err));
    return error_number_of(err, device::report_file);
  }
  return std::nullopt;
}

std::optional<error_number> posix_target::commit_to_printer(std::string_view report) {
  int err = write_all(fd_, report);
  if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
  fd_ = -1;
  if (err != 0) {
    failure_ = {object::printer, err};
    return error_number_of(err, device::printer);
  }
  g_status_on_signal.store(0);
  return std::nullopt;
}

std::optional<error_number> posix_target::begin_batch() {
  if (fd_ < 0 || !is_file_ || batch_) {
    failure_ = {object::report_file, EBADF};
    return error_number::other;
  }
  batch_ = std::make_unique<batch_state>(fd_, journal_folder(), journal_name_.c_str(), size_at_open_);
  if (const int err = batch_->journal.begin()) {
    // Nothing of the batch is written yet.
    failure_ = with_journal(batch_->disk.cause_of(err));
    batch_->held.release(-1);
    batch_.reset();
    abandon();
    return error_number_of(err, device::report_file);
  }
  g_open_batch = &batch_->journal;
  return std::nullopt;
}

std::optional<error_number> posix_target::append_block(std::string_view block) {
  if (!batch_) {
    failure_ = {object::report_file, EBADF};
    return error_number::other;
  }
  // A signal that came ends the batch here, cut back, and then the process.
  if (batch_->held.signal_came()) {
    failure_ = {object::report_file, EINTR};
    abandon();
    return error_number::other;
  }
  if (const int err = batch_->journal.append(block)) return fail_batch(err);
  return std::nullopt;
}

std::optional<error_number> posix_target::end_batch() {
  if (!batch_) {
    failure_ = {object::report_file, EBADF};
    return error_number::other;
  }
  if (const int err = batch_->journal.finish()) return fail_batch(err);
  batch_->held.release(0);
  batch_.reset();
  abandon();
  return std::nullopt;
}

std::optional<error_number> posix_target::fail_batch(int err) {
  const append_result result = batch_->journal.cancel(err);
  failure_ = with_journal(batch_->disk.cause_of(err));
  if (result.cut_back_failed) {
    owe_diagnostic(failure_, batch_->disk.last_error(), journal_path_, batch_->held);
  } else {
    batch_->held.release(-1);
  }
  batch_.reset();
  abandon();
  return result.cut_back_failed ? error_number::other : error_number_of(err, device::report_file);
}

void posix_target::abandon() {
  if (batch_) {
    // Given up: nothing of the batch stays.
    const append_result result = batch_->journal.cancel(0);
    if (result.cut_back_failed) {
      if (failure_.what == object::none) failure_ = {object::report_file, ECANCELED};
      owe_diagnostic(failure_, batch_->disk.last_error(), journal_path_, batch_->held);
    } else {
      batch_->held.release(-1);
    }
    batch_.reset();
  }
  if (fd_ >= 0) ::close(fd_);
  if (folder_fd_ >= 0) ::close(folder_fd_);
  if (journal_folder_fd_ >= 0) ::close(journal_folder_fd_);
  fd_ = -1;
  folder_fd_ = -1;
  journal_folder_fd_ = -1;
}

target_failure posix_target::with_journal(target_failure failure) const {
  if (failure.what == object::journal) failure.journal = journal_path_;
  return failure;
}

void end_on_broken_pipe() {
  if (g_pipe_ignored_at_start) return;
  struct sigaction ending {};
  ending.sa_sigaction = end_on_signal;
  ending.sa_flags = SA_SIGINFO;
  ending.sa_mask = ending_signals();
  ::sigaction(SIGPIPE, &ending, nullptr);
}

bool take_owed_diagnostic() {
  g_owed_words_data.store(nullptr);
  return g_diagnostic_owed.exchange(false);
}

void word_owed_diagnostic_with(owed_words_function words) { g_owed_words_function.store(words); }

void run_at_ending_signal(void (*cleanup)()) { g_cleanup.store(cleanup); }

bool ending_after_report() { return g_status_on_signal.load() == 0; }

void discard_open_batch() {
  if (g_open_batch != nullptr) g_open_batch->cancel(0);
  if (void (*cleanup)() = g_cleanup.load()) cleanup();
}

void install_signal_handling() {
  struct sigaction pipe {};
  if (::sigaction(SIGPIPE, nullptr, &pipe) == 0 && (pipe.sa_flags & SA_SIGINFO) == 0 &&
      pipe.sa_handler == SIG_IGN && !g_handling_installed) {
    g_pipe_ignored_at_start = true;
  }
  g_handling_installed = true;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction ending {};
  ending.sa_sigaction = end_on_signal;
  ending.sa_flags = SA_SIGINFO;
  ending.sa_mask = ending_signals();
  // One call per signal installs the handler and returns the one before,
  // which is put back where it must stay. The signals are held meanwhile,
  // so that one which is to stay ignored is dropped, never taken.
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &ending.sa_mask, &previous);
  for (int n = 1; n < NSIG; ++n) {
    if (sigismember(&ending.sa_mask, n) != 1) continue;
    struct sigaction before {};
    if (::sigaction(n, &ending, &before) != 0) continue;
    // Kept: an ignored signal (nohup's SIGHUP), a fault signal's handler (a sanitizer's).
    const bool ignored = (before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN;
    const bool handled = (before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL;
    if (ignored || (is_fault_signal(n) && handled)) ::sigaction(n, &before, nullptr);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace quantomat
