#include "frame/journal.h"

#include <cerrno>
#include <limits>

namespace quantomat {

namespace {

// Cuts the file back to old_size after a failed append and removes the
// journal once the cut is synced. Returns whether the cut held.
bool cut_back(journal_disk& disk, off_t old_size) {
  off_t size = 0;
  const bool grown = disk.file_size(size) != 0 || size != old_size;
  if (grown && (disk.cut(old_size) != 0 || disk.sync_file() != 0)) return false;
  // The journal now agrees with the file either way; removing it is tidy.
  if (disk.remove_journal() == 0) disk.sync_folder();
  return true;
}

// Writes the bytes at the end of the file in one write loop.
int write_whole(journal_disk& disk, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    const int err = disk.append(bytes, written);
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (written == 0) return EIO;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

journal_text journal_bytes(off_t size) {
  journal_text text{};
  char digits[24];
  std::size_t n = 0;
  auto value = static_cast<unsigned long long>(size < 0 ? 0 : size);
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) text.bytes[text.length++] = digits[--n];
  text.bytes[text.length++] = '\n';
  return text;
}

std::optional<off_t> journal_size(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.size() > 20 || bytes.back() != '\n') return std::nullopt;
  bytes.remove_suffix(1);
  unsigned long long value = 0;
  for (char c : bytes) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > static_cast<unsigned long long>(std::numeric_limits<off_t>::max())) return std::nullopt;
  return static_cast<off_t>(value);
}

int repair_from_journal(journal_disk& disk) {
  char buffer[32];
  std::size_t length = 0;
  if (const int err = disk.read_journal(buffer, sizeof buffer, length)) {
    return err == ENOENT ? 0 : err;
  }
  if (const std::optional<off_t> recorded = journal_size({buffer, length})) {
    off_t size = 0;
    if (const int err = disk.file_size(size)) return err;
    // A file shorter than recorded was cut by someone else; never extend it.
    if (size > *recorded) {
      if (const int err = disk.cut(*recorded)) return err;
      if (const int err = disk.sync_file()) return err;
    }
  }
  if (const int err = disk.remove_journal()) return err;
  return disk.sync_folder();
}

int prepare_append(journal_disk& disk, off_t old_size, off_t length, std::optional<off_t> limit) {
  if (limit && (old_size > *limit || length > *limit - old_size)) return EFBIG;
  const int err = disk.reserve(old_size, length);
  return err == EOPNOTSUPP || err == ENOSYS ? 0 : err;
}

append_result append_journaled(journal_disk& disk, off_t old_size, std::string_view report) {
  // A batch of one block whose room the caller has reserved already.
  journaled_batch batch(disk, old_size, std::nullopt);
  if (const int err = batch.begin()) return {err, false};
  int err = write_whole(disk, report);
  if (err == 0) err = batch.finish();
  if (err == 0) return {};
  return batch.cancel(err);
}

int journaled_batch::begin() {
  if (const int err = disk_.create_journal(journal_bytes(old_size_).view())) return err;
  if (const int err = disk_.sync_folder()) {
    // Nothing of the blocks is written yet.
    disk_.remove_journal();
    return err;
  }
  return 0;
}

int journaled_batch::append(std::string_view block) {
  if (block.empty()) return 0;
  const auto length = static_cast<off_t>(block.size());
  if (const int err = prepare_append(disk_, old_size_ + size_, length, limit_)) return err;
  if (const int err = write_whole(disk_, block)) return err;
  size_ += length;
  return 0;
}

int journaled_batch::finish() {
  if (const int err = disk_.sync_file()) return err;
  if (const int err = disk_.remove_journal()) return err;
  return disk_.sync_folder();
}

append_result journaled_batch::cancel(int error) { return {error, !cut_back(disk_, old_size_)}; }

}  // namespace quantomat
