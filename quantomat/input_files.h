// Where the quantomat program's input comes from: a file or standard input
// read whole, and the CSV text of a batch, read twice.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quantomat::program {

// The most read_all takes: far above any report file. (A batch is read
// by batch_input, without a limit.)
inline constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

// Reads all of a file or, for "-", of standard input, at most
// kMaxInputBytes; nothing, with the fault in words ("cannot read d: Is a
// directory"), when that fails or the input is larger.
std::optional<std::string> read_all(const std::string& path, std::string& fault);

// The folder for temporary files: TMPDIR, or /tmp.
std::string temporary_folder();

// An unnamed file in the temporary folder, open for reading and writing,
// that vanishes with the process; -1 with errno.
int unnamed_temporary_file();

// The CSV text of a batch, read twice, each time from its start: a file
// through the one descriptor opened, standard input once, kept as it comes
// in an unnamed temporary file in TMPDIR (or /tmp) that vanishes with the
// process, so that neither pass holds the text in memory.
class batch_input {
 public:
  batch_input() = default;
  ~batch_input();
  batch_input(const batch_input&) = delete;
  batch_input& operator=(const batch_input&) = delete;

  // Opens the file, or for "-" standard input and its temporary file;
  // false with the fault in words.
  bool open(const std::string& path, std::string& fault);
  // Fills the buffer with up to size bytes and returns how many; 0 at the
  // end, -1 when reading (or keeping standard input) failed, with fault().
  long read(char* buffer, std::size_t size);
  // Starts again from the first byte; false with fault().
  bool rewind();
  const std::string& fault() const { return fault_; }

 private:
  int fd_ = -1;         // the file, or standard input in the first pass
  int spool_fd_ = -1;   // standard input's temporary file
  bool spooling_ = false;
  std::string name_;
  std::string fault_;
};

}  // namespace quantomat::program
