// The rollback journal that keeps QUANTOMA.TXT whole: before a report is
// appended, QUANTOMA.TXT-journal records the file's size; once the report
// is written and synced the journal is removed. A run that finds a journal
// cuts the file back to the recorded size, so a death, a crash or a power
// cut in between leaves the old bytes and nothing of the report.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace quantomat {

// The name of the journal beside a QUANTOMA.TXT that is no link (a followed
// link's journal is NAME-journal beside its target NAME).
inline constexpr const char* kJournalName = "QUANTOMA.TXT-journal";

// The operations the journal needs, on the open and locked report file and
// on the journal in the same folder. Each returns 0 or an errno value. The
// real one is a few system calls; tests put a disk that loses what was not
// synced behind it.
class journal_disk {
 public:
  virtual ~journal_disk() = default;
  // The size of the report file.
  virtual int file_size(off_t& size) = 0;
  // Allocates room for length bytes at offset without changing the size;
  // EOPNOTSUPP where the file system cannot.
  virtual int reserve(off_t offset, off_t length) = 0;
  // One write at the end of the file; written says how much it took.
  virtual int append(std::string_view bytes, std::size_t& written) = 0;
  virtual int cut(off_t size) = 0;
  virtual int sync_file() = 0;
  // Reads the whole journal into buffer (up to its capacity); ENOENT when
  // there is none.
  virtual int read_journal(char* buffer, std::size_t capacity, std::size_t& length) = 0;
  // Creates the journal (it must not exist), writes bytes and syncs it.
  virtual int create_journal(std::string_view bytes) = 0;
  virtual int remove_journal() = 0;
  // Syncs the folder, so that creating or removing the journal lasts.
  virtual int sync_folder() = 0;
};

// Repairs after a run that died while appending: cuts the file back to the
// size a journal records and removes the journal, each step synced. A
// journal that does not hold a whole size was never synced, so its append
// never began; it is only removed. Returns 0 or the errno of the failed step.
int repair_from_journal(journal_disk& disk);

// Checks, before a byte is written, that the file may grow by length bytes:
// the size limit (limit, nothing for none) and the space on the disk.
// Returns 0 or an errno value (EFBIG, ENOSPC, EDQUOT, ...).
int prepare_append(journal_disk& disk, off_t old_size, off_t length, std::optional<off_t> limit);

struct append_result {
  int error = 0;             // 0, or the errno of the step that failed
  bool cut_back_failed = false;  // the file could not be cut back; the journal stays
};

// Appends the report whole: journal with the old size, synced with its
// folder; the report in one write loop; the file synced; the journal
// removed and the folder synced. On a failure the file is cut back to
// old_size and the journal removed, or, when the cut fails, the journal
// stays so that the next run repairs the file.
append_result append_journaled(journal_disk& disk, off_t old_size, std::string_view report);

// Appends a batch of blocks under one journal, for a batch of reports of
// any length: begin writes the journal with the old size, synced with its
// folder; each block has its room reserved and the size limit checked, then
// goes out in one write loop; finish syncs the file once and removes the
// journal. After a failed step, or to give the batch up, cancel cuts the
// file back to old_size as append_journaled does. A death at any point
// leaves the journal or the whole batch, never part of it unrepaired.
class journaled_batch {
 public:
  journaled_batch(journal_disk& disk, off_t old_size, std::optional<off_t> limit)
      : disk_(disk), old_size_(old_size), limit_(limit) {}

  // Each returns 0 or the errno of the step that failed.
  int begin();
  int append(std::string_view block);
  int finish();
  // Cuts back after a failed step (error) or a batch given up (0).
  append_result cancel(int error);

 private:
  journal_disk& disk_;
  off_t old_size_;
  std::optional<off_t> limit_;
  off_t size_ = 0;  // what the blocks have added
};

// The journal's bytes for a size, and the size of a journal's bytes
// (nothing unless they are exactly what journal_bytes writes).
struct journal_text {
  char bytes[24];
  std::size_t length;
  std::string_view view() const { return {bytes, length}; }
};
journal_text journal_bytes(off_t size);
std::optional<off_t> journal_size(std::string_view bytes);

}  // namespace quantomat
