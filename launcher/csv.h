// Rows of comma-separated values as RFC 4180 writes them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/language.h"

namespace quantomat::launcher::csv {

// One row: the line it starts on (from 1) and its fields.
struct record {
  long line = 0;
  std::vector<std::string> fields;
};

// The most bytes one row may hold; a longer row is a fault, so that a
// batch of any length reads in little memory.
inline constexpr std::size_t kMaxRowBytes = std::size_t{1} << 20;

// Splits a text into rows and fields, one row at a time as its bytes come.
// Fields are separated by commas, or by semicolons when the first line has
// a semicolon and no comma; a field in double quotes may hold separators,
// line breaks and doubled quotes. CR LF or LF ends a row; a UTF-8 byte
// order mark at the start is skipped. Blank lines hold no row.
class reader {
 public:
  // Fills the buffer with up to size bytes of the text and returns how
  // many; 0 at its end, a negative number when reading failed.
  using source = std::function<long(char* buffer, std::size_t size)>;
  explicit reader(source read);

  // A source that hands out the bytes of text, which must outlive it.
  static source of_text(std::string_view text);

  // The next row; nothing at the end of the text, at the first fault in its
  // structure (fault_line() says where), or when the source failed.
  std::optional<record> next();

  // The separator, settled by the first line once next() has been called.
  char separator() const { return separator_; }
  const std::optional<long>& fault_line() const { return fault_line_; }
  const language::text& fault() const { return fault_; }
  bool read_failed() const { return read_failed_; }

 private:
  // The byte at offset from the current one, or -1 past the end.
  int peek(std::size_t offset);
  void fill(std::size_t wanted);
  std::nullopt_t fail(long line, language::text message);

  source read_;
  std::vector<char> buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool read_failed_ = false;
  bool started_ = false;
  char separator_ = ',';
  long line_ = 1;
  std::optional<long> fault_line_;
  language::text fault_;
};

// The rows of a text, or the first fault in its structure.
struct table {
  std::vector<record> records;
  char separator = ',';
  std::optional<long> fault_line;
  language::text fault;
};

// Splits the whole text into rows and fields, as reader does.
table read(std::string_view text);

}  // namespace quantomat::launcher::csv
