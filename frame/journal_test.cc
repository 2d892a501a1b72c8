#include "frame/journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

#include "frame/posix_target.h"
#include "tests/report_bytes.h"

namespace quantomat {
namespace {

using testing::visible;

// Thrown by the disk when the power goes at the chosen step.
struct power_cut {};

// A report file and its journal in memory. What a sync made durable is
// kept apart from what is only in the cache; a power cut keeps the durable
// state and any part of the rest (as a real disk may write back some of
// its cache in any order). Writes may be short, steps may fail.
class memory_disk final : public journal_disk {
 public:
  struct state {
    std::string file;
    bool journal_exists = false;
    std::string journal;
  };

  explicit memory_disk(state s) : now_(s), durable_(s), durable_entry_(s.journal_exists) {}

  int file_size(off_t& size) override {
    if (int err = begin()) return err;
    size = static_cast<off_t>(now_.file.size());
    return 0;
  }
  int reserve(off_t, off_t) override { return begin(); }
  int append(std::string_view bytes, std::size_t& written) override {
    if (int err = begin()) return err;
    written = std::min(bytes.size(), write_part);
    now_.file.append(bytes.substr(0, written));
    return 0;
  }
  int cut(off_t size) override {
    if (int err = begin()) return err;
    now_.file.resize(static_cast<std::size_t>(size));
    return 0;
  }
  int sync_file() override {
    if (int err = begin()) return err;
    durable_.file = now_.file;
    return 0;
  }
  int read_journal(char* buffer, std::size_t capacity, std::size_t& length) override {
    if (int err = begin()) return err;
    if (!now_.journal_exists) return ENOENT;
    length = std::min(capacity, now_.journal.size());
    std::memcpy(buffer, now_.journal.data(), length);
    return 0;
  }
  // Two steps: the journal made and written, then its content synced (its
  // name lasts only once the folder is synced).
  int create_journal(std::string_view bytes) override {
    if (int err = begin()) return err;
    if (now_.journal_exists) return EEXIST;
    now_.journal_exists = true;
    now_.journal = std::string(bytes);
    if (int err = begin()) {
      now_.journal_exists = false;
      now_.journal.clear();
      return err;
    }
    durable_.journal = now_.journal;
    return 0;
  }
  int remove_journal() override {
    if (int err = begin()) return err;
    now_.journal_exists = false;
    now_.journal.clear();
    return 0;
  }
  int sync_folder() override {
    if (int err = begin()) return err;
    durable_entry_ = now_.journal_exists;
    durable_.journal_exists = now_.journal_exists;
    if (!now_.journal_exists) durable_.journal.clear();
    return 0;
  }

  // Every state the disk may come back in after a power cut now: the file
  // as synced, as cached, or half way between; the journal's name as
  // synced or as cached, with its synced content, or if that is not all,
  // its cached content or nothing.
  std::vector<state> after_power_cut() const {
    std::vector<std::string> files = {durable_.file, now_.file};
    if (now_.file.size() > durable_.file.size() && now_.file.starts_with(durable_.file)) {
      files.push_back(now_.file.substr(0, (durable_.file.size() + now_.file.size()) / 2));
    }
    std::vector<std::string> journals = {durable_.journal};
    if (now_.journal != durable_.journal) {
      journals.push_back(now_.journal);
      journals.push_back("");
    }
    std::vector<state> states;
    for (const std::string& file : files) {
      for (bool exists : {durable_entry_, now_.journal_exists}) {
        if (!exists) {
          states.push_back({file, false, ""});
          continue;
        }
        for (const std::string& journal : journals) states.push_back({file, true, journal});
      }
    }
    return states;
  }

  const state& now() const { return now_; }

  int steps = 0;                      // steps taken so far
  int cut_power_at = -1;              // the step that never happens
  int fail_at = -1;                   // the step that fails ...
  int fail_errno = EIO;               // ... with this errno
  std::size_t write_part = 1 << 20;   // bytes a write takes at most

 private:
  int begin() {
    ++steps;
    if (steps == cut_power_at) throw power_cut{};
    return steps == fail_at ? fail_errno : 0;
  }

  state now_;
  state durable_;
  bool durable_entry_;
};

const std::string kOld = "earlier report\r\f";
const std::string kReport = "\r\n     a new report of some length\r\n\r\f";

// Appends kReport as a program does: repair, size, prepare, journaled append.
std::optional<append_result> run_append(memory_disk& disk) {
  if (repair_from_journal(disk) != 0) return std::nullopt;
  off_t size = 0;
  if (disk.file_size(size) != 0) return std::nullopt;
  if (prepare_append(disk, size, static_cast<off_t>(kReport.size()), std::nullopt) != 0) {
    return std::nullopt;
  }
  return append_journaled(disk, size, kReport);
}

// The file after the next run's repair, with the power cut again at each
// step of that repair and repaired once more.
std::vector<std::string> files_after_repairs(const memory_disk::state& s) {
  std::vector<std::string> files;
  for (int cut_at = 1;; ++cut_at) {
    memory_disk repairing(s);
    repairing.cut_power_at = cut_at;
    try {
      EXPECT_EQ(repair_from_journal(repairing), 0);
      files.push_back(repairing.now().file);
      return files;
    } catch (const power_cut&) {
      for (const memory_disk::state& again : repairing.after_power_cut()) {
        memory_disk last(again);
        EXPECT_EQ(repair_from_journal(last), 0);
        EXPECT_FALSE(last.now().journal_exists);
        files.push_back(last.now().file);
      }
    }
  }
}

// Runs append with the power cut at each of its steps in turn, from each
// start and with writes of each part size, until a run completes; after
// every cut and the repairs that follow, the file must be kOld or kOld +
// added, and after the completed run kOld + added. Returns the cuts made.
int check_power_cut_at_every_step(std::span<const memory_disk::state> starts,
                                  std::initializer_list<std::size_t> parts,
                                  std::optional<append_result> (*append)(memory_disk&),
                                  const std::string& added) {
  int cuts = 0;
  for (const memory_disk::state& start : starts) {
    for (std::size_t part : parts) {
      bool completed = false;
      for (int cut_at = 1; !completed; ++cut_at) {
        memory_disk disk(start);
        disk.write_part = part;
        disk.cut_power_at = cut_at;
        std::vector<memory_disk::state> after;
        try {
          const std::optional<append_result> result = append(disk);
          EXPECT_TRUE(result && result->error == 0);
          if (!result || result->error != 0) return cuts;
          completed = true;
          after.push_back(disk.now());
        } catch (const power_cut&) {
          after = disk.after_power_cut();
          ++cuts;
        }
        for (const memory_disk::state& s : after) {
          for (const std::string& file : files_after_repairs(s)) {
            if (completed) {
              EXPECT_EQ(visible(file), visible(kOld + added)) << "a completed append was lost";
            } else {
              EXPECT_TRUE(file == kOld || file == kOld + added)
                  << "power cut at step " << cut_at << ": " << visible(file);
            }
          }
        }
      }
    }
  }
  return cuts;
}

TEST(JournalTest, PowerCutAtEveryStepLeavesTheOldBytesOrTheWholeReport) {
  // A run that died before leaves a fragment and a journal behind.
  const memory_disk::state starts[] = {
      {kOld, false, ""},
      {kOld + "fragment of a report", true, std::to_string(kOld.size()) + "\n"},
      {kOld, true, ""},  // a journal whose content never reached the disk
  };
  EXPECT_GT(check_power_cut_at_every_step(starts, {std::size_t{1} << 20, std::size_t{7}}, run_append, kReport),
            40);
}

TEST(JournalTest, FailedStepCutsBackOrKeepsTheJournal) {
  struct failure_case {
    std::string what;
    int fail_at;         // step of run_append on a clean start
    int fail_errno;
    int error;           // the result's error
    bool cut_back_failed;
  };
  // Steps: 1 read journal, 2 size, 3 reserve, 4 create journal, 5 sync it,
  // 6 sync folder, 7 write, 8 sync file, 9 remove journal, 10 sync folder.
  const failure_case cases[] = {
      {"journal cannot be made", 4, EACCES, EACCES, false},
      {"journal sync", 5, EIO, EIO, false},
      {"folder sync after the journal", 6, EIO, EIO, false},
      {"write", 7, ENOSPC, ENOSPC, false},
      {"file sync", 8, EIO, EIO, false},
      {"journal removal", 9, EROFS, EROFS, false},
      {"folder sync after the removal", 10, EIO, EIO, false},
  };
  for (const failure_case& c : cases) {
    memory_disk disk({kOld, false, ""});
    disk.fail_at = c.fail_at;
    disk.fail_errno = c.fail_errno;
    const std::optional<append_result> result = run_append(disk);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->error, c.error) << c.what;
    EXPECT_EQ(result->cut_back_failed, c.cut_back_failed) << c.what;
    EXPECT_EQ(visible(disk.now().file), visible(kOld)) << c.what;
    EXPECT_FALSE(disk.now().journal_exists) << c.what;
  }
}

TEST(JournalTest, FileThatCannotBeCutKeepsItsJournalForTheNextRun) {
  // An append-only file: the write fails half way and the cut is refused.
  memory_disk disk({kOld, false, ""});
  disk.write_part = 10;
  disk.fail_at = 8;  // the second write
  disk.fail_errno = ENOSPC;
  off_t size = 0;
  ASSERT_EQ(repair_from_journal(disk), 0);
  ASSERT_EQ(disk.file_size(size), 0);
  ASSERT_EQ(prepare_append(disk, size, static_cast<off_t>(kReport.size()), std::nullopt), 0);
  // Refuse every cut from the step after the failed write on.
  struct refusing_cut final : journal_disk {
    memory_disk& d;
    explicit refusing_cut(memory_disk& disk) : d(disk) {}
    int file_size(off_t& s) override { return d.file_size(s); }
    int reserve(off_t o, off_t l) override { return d.reserve(o, l); }
    int append(std::string_view b, std::size_t& w) override { return d.append(b, w); }
    int cut(off_t) override { return EPERM; }
    int sync_file() override { return d.sync_file(); }
    int read_journal(char* b, std::size_t c, std::size_t& l) override { return d.read_journal(b, c, l); }
    int create_journal(std::string_view b) override { return d.create_journal(b); }
    int remove_journal() override { return d.remove_journal(); }
    int sync_folder() override { return d.sync_folder(); }
  } append_only(disk);
  const append_result result = append_journaled(append_only, size, kReport);
  EXPECT_EQ(result.error, ENOSPC);
  EXPECT_TRUE(result.cut_back_failed);
  EXPECT_EQ(visible(disk.now().file), visible(kOld + kReport.substr(0, 10)));
  ASSERT_TRUE(disk.now().journal_exists);
  EXPECT_EQ(disk.now().journal, std::to_string(kOld.size()) + "\n");

  // The next run cannot repair it either and says so; once it can, it does.
  memory_disk::state left = disk.now();
  refusing_cut still(disk);
  EXPECT_EQ(repair_from_journal(still), EPERM);
  memory_disk next(left);
  EXPECT_EQ(repair_from_journal(next), 0);
  EXPECT_EQ(visible(next.now().file), visible(kOld));
  EXPECT_FALSE(next.now().journal_exists);
}

TEST(JournalTest, SizeLimitIsCheckedBeforeAnyByte) {
  memory_disk disk({kOld, false, ""});
  const off_t old = static_cast<off_t>(kOld.size());
  const off_t length = static_cast<off_t>(kReport.size());
  EXPECT_EQ(prepare_append(disk, old, length, old + length - 1), EFBIG);
  EXPECT_EQ(prepare_append(disk, old, length, old + length), 0);
  disk.fail_at = disk.steps + 1;
  disk.fail_errno = EOPNOTSUPP;
  EXPECT_EQ(prepare_append(disk, old, length, std::nullopt), 0) << "no fallocate: go on";
  disk.fail_at = disk.steps + 1;
  disk.fail_errno = ENOSPC;
  EXPECT_EQ(prepare_append(disk, old, length, std::nullopt), ENOSPC);
  EXPECT_EQ(disk.now().file, kOld);
}

TEST(JournalTest, JournalTextIsTheSizeAndALineEnd) {
  struct text_case {
    std::string bytes;
    std::optional<off_t> size;
  };
  const text_case cases[] = {
      {"0\n", 0},
      {"12345\n", 12345},
      {"9223372036854775807\n", 9223372036854775807},
      {"9223372036854775808\n", std::nullopt},
      {"123", std::nullopt},  // torn before the line end
      {"\n", std::nullopt},
      {"", std::nullopt},
      {std::string("\0\0\0\n", 4), std::nullopt},  // blocks never written
      {"12 \n", std::nullopt},
      {"-5\n", std::nullopt},
  };
  for (const text_case& c : cases) EXPECT_EQ(journal_size(c.bytes), c.size) << visible(c.bytes);
  EXPECT_EQ(journal_bytes(0).view(), "0\n");
  EXPECT_EQ(journal_bytes(4096).view(), "4096\n");
}

const std::vector<std::string> kBlocks = {"\r\n  first block of reports\r\f",
                                          "\r\n  second block\r\f", "\r\n  third\r\f"};

// Appends kBlocks as a batch does: repair, size, journal, each block,
// finish; a failed step is cancelled. The error, or nothing when a step
// before the journal failed.
std::optional<append_result> run_batch(memory_disk& disk, std::optional<off_t> limit = {}) {
  if (repair_from_journal(disk) != 0) return std::nullopt;
  off_t size = 0;
  if (disk.file_size(size) != 0) return std::nullopt;
  journaled_batch batch(disk, size, limit);
  if (const int err = batch.begin()) return append_result{err, false};
  for (const std::string& block : kBlocks) {
    if (const int err = batch.append(block)) return batch.cancel(err);
  }
  if (const int err = batch.finish()) return batch.cancel(err);
  return append_result{};
}

std::string whole_batch() {
  std::string bytes;
  for (const std::string& block : kBlocks) bytes += block;
  return bytes;
}

TEST(JournalBatchTest, PowerCutAtEveryStepLeavesTheOldBytesOrTheWholeBatch) {
  const memory_disk::state starts[] = {
      {kOld, false, ""},
      {kOld + "fragment of a batch", true, std::to_string(kOld.size()) + "\n"},
  };
  EXPECT_GT(check_power_cut_at_every_step(
                starts, {std::size_t{1} << 20, std::size_t{5}},
                [](memory_disk& disk) { return run_batch(disk); }, whole_batch()),
            60);
}

TEST(JournalBatchTest, FailedStepCutsTheWholeBatchBack) {
  struct failure_case {
    std::string what;
    int fail_at;  // step of run_batch on a clean start
    int fail_errno;
  };
  // Steps: 1 read journal, 2 size, 3 create journal, 4 sync it, 5 sync
  // folder, then per block a reserve and a write (6, 7; 8, 9; 10, 11),
  // 12 sync file, 13 remove journal, 14 sync folder.
  const failure_case cases[] = {
      {"journal cannot be made", 3, EACCES},
      {"folder sync after the journal", 5, EIO},
      {"first reserve", 6, ENOSPC},
      {"second block's reserve", 8, EDQUOT},
      {"third block's write", 11, EIO},
      {"file sync", 12, EIO},
      {"journal removal", 13, EROFS},
      {"folder sync after the removal", 14, EIO},
  };
  for (const failure_case& c : cases) {
    memory_disk disk({kOld, false, ""});
    disk.fail_at = c.fail_at;
    disk.fail_errno = c.fail_errno;
    const std::optional<append_result> result = run_batch(disk);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->error, c.fail_errno) << c.what;
    EXPECT_FALSE(result->cut_back_failed) << c.what;
    EXPECT_EQ(visible(disk.now().file), visible(kOld)) << c.what;
    EXPECT_FALSE(disk.now().journal_exists) << c.what;
  }

  // The size limit counts every block before it: the third goes past it.
  const off_t limit = static_cast<off_t>(kOld.size() + kBlocks[0].size() + kBlocks[1].size() + 3);
  memory_disk disk({kOld, false, ""});
  const std::optional<append_result> result = run_batch(disk, limit);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error, EFBIG);
  EXPECT_EQ(visible(disk.now().file), visible(kOld));
  EXPECT_FALSE(disk.now().journal_exists);
}

// A batch into QUANTOMA.TXT, a link to sub/R.TXT, whose journal cannot be
// made (a folder stands in its name, made after the open): the failure
// names the journal beside the link's target, as a single report's does.
TEST(JournalBatchTest, FailedJournalBesideALinksTargetIsNamed) {
  char pattern[] = "/tmp/journal_batch_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::create_directory(dir / "sub");
  std::ofstream(dir / "sub" / "R.TXT") << kOld;
  std::filesystem::create_symlink("sub/R.TXT", dir / "QUANTOMA.TXT");
  std::filesystem::current_path(dir);
  {
    posix_target target;
    ASSERT_EQ(target.open(report_mode::report_file), std::nullopt);
    std::filesystem::create_directory(dir / "sub" / "R.TXT-journal");
    EXPECT_NE(target.begin_batch(), std::nullopt);
    EXPECT_EQ(target.failure().what, target_failure::object::journal);
    EXPECT_EQ(target.failure().error, EEXIST);
    EXPECT_EQ(target.failure().journal, "sub/R.TXT-journal");
  }
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quantomat
