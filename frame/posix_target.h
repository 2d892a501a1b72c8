// The real devices: the printer LPT1 and the report file QUANTOMA.TXT in the
// current directory.
#pragma once

#include <memory>
#include <optional>
#include <string>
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
    report_file,  // QUANTOMA.TXT; ENXIO: not a regular file, EMLINK: it has a second
                  // name (a hard link), whose appends a journal beside this name
                  // could not protect
    link,         // QUANTOMA.TXT is a symbolic link; EACCES: not followed, ENOENT: its
                  // target is missing, ELOOP: its target is a link, ENXIO: the target
                  // is not a regular file, EPERM: the target's folder may be written
                  // by others who may not write the target
    journal,      // the journal (see journal); ELOOP: a symbolic link, ENXIO: not a
                  // regular file, EPERM: neither this user's nor the report file
                  // owner's (or see forbidding), EMLINK: a second name of another file
    lock,         // held by another program (EWOULDBLOCK)
    printer,      // the printer path
  };
  // A file attribute that forbids changing a file or a folder (chattr +i,
  // chattr +a).
  enum class attribute { none, immutable, append_only };
  target_failure() = default;
  target_failure(object w, int e) : what(w), error(e) {}

  object what = object::none;
  int error = 0;
  // For object::journal: its path from the current folder.
  std::string journal;
  // For object::journal with EPERM from the system: the attribute that
  // forbade making or removing the journal, on the journal itself or on its
  // folder; none when no attribute explains it.
  attribute forbidding = attribute::none;
  bool forbidden_in_folder = false;
  // A failed report or batch that could not be cut back (the diagnostic is
  // 099 and the journal stays for the next run): the errno of the cut.
  int cut_back_error = 0;
};

// LPT1 is the path in QUANTOMAT_LPT1, or /dev/lp0 when that is unset or
// empty. It is opened for writing at its end and never created.
//
// QUANTOMA.TXT in the current folder is opened without blocking, created
// when missing (never through a symbolic link; an existing link is followed
// only where the folder is not writable by others or the link is the
// user's), and must be a regular file with one name (a second name, a hard
// link, is refused after the repair: a run under the other name would not
// see this name's journal). Its journal lives beside the file itself:
// QUANTOMA.TXT-journal here, or for a link NAME-journal beside the link's
// target NAME, whose folder must be the link's own or one where
// journal_may_live_in allows. A journal that is not ours is refused before
// anything is created. The file is locked with flock and with an
// open-file-description fcntl lock, without waiting, and repaired from its
// journal (see frame/journal.h), for a link also from one an earlier
// version left beside the link. The commit reserves the space, checks the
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
  // The folder the journal is in.
  int journal_folder() const { return journal_folder_fd_ >= 0 ? journal_folder_fd_ : folder_fd_; }
  // The failure, with the journal's path where the journal failed.
  target_failure with_journal(target_failure failure) const;

  std::optional<error_number> fail_batch(int err);

  struct batch_state;
  std::unique_ptr<batch_state> batch_;
  int fd_ = -1;
  int folder_fd_ = -1;          // the folder the report file is named in
  int journal_folder_fd_ = -1;  // a followed link's target folder
  std::string journal_name_;
  std::string journal_path_;
  bool is_file_ = false;
  off_t size_at_open_ = 0;
  target_failure failure_;
};

// Whether a symbolic link may be followed, given the link's own lstat and
// its folder's stat: where the folder is not writable by group or others,
// or where the link is this user's.
bool link_may_be_followed(const struct stat& link, const struct stat& folder);

// Whether a file's journal may live in its folder, given both stats: where
// no one may rename or plant a journal there who may not write the file
// itself (the folder is sticky, or not writable by others than those who
// may write the file). A followed link's target in another folder must be
// in such a folder, since the journal there decides where the file is cut.
bool journal_may_live_in(const struct stat& folder, const struct stat& file);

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

// Makes SIGPIPE, which install_signal_handling ignores, end the process
// like the other ending signals, unless it was ignored when the program
// started: for output without a report channel (drawn files, standard
// output). Call after install_signal_handling.
void end_on_broken_pipe();

// Takes the diagnostic that a commit which could not cut the file back
// owes (true once, until the next open), so that it is printed once: by
// the caller, or by an ending signal that comes first.
bool take_owed_diagnostic();

// Sets a function that puts such a failure into words (one line with its
// line end) for an ending signal that comes before the caller has printed
// them: it then writes them after the diagnostic. The target calls it with
// the ending signals held, so it may allocate; nullptr for none.
using owed_words_function = std::string (*)(error_number error, const target_failure& failure);
void word_owed_diagnostic_with(owed_words_function words);

// Sets a function that an ending signal runs before it ends the process
// (nullptr for none); it must be async-signal-safe.
void run_at_ending_signal(void (*cleanup)());

// Whether an ending signal now ends the process with 0, the report written
// (in the file and synced, or taken by the printer): so that the function
// of run_at_ending_signal puts the files that go with the report in place
// rather than removing them. Async-signal-safe.
bool ending_after_report();

// Cuts the report file back to where the batch under way began and removes
// its journal, with system calls only, then runs the function of
// run_at_ending_signal: for an ending that cannot unwind (out of memory
// inside the exact arithmetic). Does nothing more without a batch or a
// function.
void discard_open_batch();

}  // namespace quantomat
