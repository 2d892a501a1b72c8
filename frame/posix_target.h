// The real devices: the printer LPT1 and the report file QUANTOMA.TXT in the
// current directory.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

#include "frame/channel.h"

namespace quantomat {

// What the last failed open or commit of a posix_target ran into: the
// object and the errno of the cause. The error number the module reports
// stays the one error_number_of gives; this says why, for the words.
struct target_failure {
  enum class object {
    none,         // nothing failed
    folder,       // the current folder: not opened, or the file not created in it
    report_file,  // QUANTOMA.TXT; ENXIO: not a regular file
    link,         // QUANTOMA.TXT is a symbolic link; EACCES: not followed, ENOENT: its
                  // target is missing, ELOOP: its target is a link, ENXIO: the target
                  // is not a regular file
    journal,      // QUANTOMA.TXT-journal; ELOOP: a symbolic link, ENXIO: not a regular
                  // file, EPERM: neither this user's nor the report file owner's
    lock,         // held by another program (EWOULDBLOCK)
    printer,      // the printer path
  };
  object what = object::none;
  int error = 0;
};

// LPT1 is the path in QUANTOMAT_LPT1, or /dev/lp0 when that is unset or
// empty. It is opened for writing at its end and never created.
//
// QUANTOMA.TXT in the current folder is opened without blocking, created
// when missing (never through a symbolic link; an existing link is followed
// only where the folder is not writable by others or the link is the
// user's), and must be a regular file. It is locked with flock and with an
// open-file-description fcntl lock, without waiting, and repaired from its
// journal (see frame/journal.h). The commit reserves the space, checks the
// size limit, and appends the report through the journal; the ending
// signals are held from the journal to its removal.
class posix_target final : public report_target {
 public:
  posix_target();
  posix_target(const posix_target&) = delete;
  posix_target& operator=(const posix_target&) = delete;
  ~posix_target() override;

  std::optional<error_number> open(report_mode mode) override;
  std::optional<error_number> commit(std::string_view report) override;
  // Closes without writing; a batch begun and not ended is cut back.
  void abandon() override;

  // A batch of reports into the report file opened with open(report_file),
  // under its one lock and one journal: begin_batch writes the journal,
  // append_block appends a block of whole reports (its room reserved
  // first), end_batch syncs the file once, removes the journal and closes.
  // The ending signals are held from begin_batch to the end; append_block
  // gives up when one came: the file is cut back to its size at the open,
  // and the signal ends the process with 128 + its number. A failure cuts
  // the file back likewise (or, where that fails, returns 099 and keeps the
  // journal for the next run) and closes.
  std::optional<error_number> begin_batch();
  std::optional<error_number> append_block(std::string_view block);
  std::optional<error_number> end_batch();

  // The cause of the last failed open or commit; object::none after a
  // successful one.
  const target_failure& failure() const { return failure_; }

 private:
  std::optional<error_number> commit_to_file(std::string_view report);
  std::optional<error_number> commit_to_printer(std::string_view report);

  std::optional<error_number> open_file();
  std::optional<error_number> open_printer();

  std::optional<error_number> fail_batch(int err);

  struct batch_state;
  std::unique_ptr<batch_state> batch_;
  int fd_ = -1;
  int folder_fd_ = -1;  // the folder the report file is named in
  bool is_file_ = false;
  off_t size_at_open_ = 0;
  target_failure failure_;
};

// Whether a symbolic link may be followed, given the link's own lstat and
// its folder's stat: where the folder is not writable by group or others,
// or where the link is this user's.
bool link_may_be_followed(const struct stat& link, const struct stat& folder);

// Writes all bytes, again after EINTR and short writes; returns 0 or the
// errno of the failed write.
int write_all(int fd, std::string_view bytes);

// Returns the path that stands for LPT1.
std::string_view printer_path();

// Makes every signal whose default ends the process, and that is not
// ignored now (nohup's SIGHUP stays ignored), end it with 128 + the signal
// number while no report has been written: the report is discarded and the
// lock released. Held back from the journal to its removal; one that came
// then is taken when the commit returns, and ends the process with 0 when
// the report is in the file. A fault signal the kernel raises (SIGSEGV, ...)
// keeps its default, as does one a sanitizer handles. Ignores SIGPIPE and
// SIGXFSZ, so that failed writes return their error. Call once from main,
// before any thread starts.
void install_signal_handling();

}  // namespace quantomat
