/*
 * Splits CSV text into rows as a source callback delivers its bytes. next() scans byte by byte
 * with peek, which calls fill when the buffer runs short; the unread bytes lie between at_ and
 * end_. The first call settles the separator and skips a byte order mark. After a fault or a
 * failed read next() keeps returning nothing, so a caller needs fault_line() and read_failed() to
 * tell these from the end of the text. read() runs a reader over a whole text.
 */
#include "launcher/csv.h"

#include "launcher/phrases.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace quantomat::launcher::csv {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

}  // namespace

reader::reader(source read) : read_(std::move(read)), buffer_(kChunk) {}

// Makes at least wanted unread bytes available, or fewer once the source has ended. It may move or
// reallocate the buffer, so a view into it does not outlast a call.
void reader::fill(std::size_t wanted) {
  while (!ended_ && end_ - at_ < wanted) {
    // Reclaims the consumed bytes, so the buffer need not grow with the text. The two ranges can
    // overlap, hence memmove.
    if (at_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
      end_ -= at_;
      at_ = 0;
    }
    if (buffer_.size() - end_ < kChunk) buffer_.resize(std::max(buffer_.size() * 2, end_ + kChunk));
    const long n = read_(buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0) read_failed_ = true;
    if (n <= 0) {
      ended_ = true;
    } else {
      end_ += static_cast<std::size_t>(n);
    }
  }
}

// The cast keeps a byte 0xFF at 255, distinct from the -1 that marks the end.
int reader::peek(std::size_t offset) {
  if (end_ - at_ <= offset) fill(offset + 1);
  return end_ - at_ > offset ? static_cast<unsigned char>(buffer_[at_ + offset]) : -1;
}

std::nullopt_t reader::fail(long line, language::text message) {
  fault_line_ = line;
  fault_ = std::move(message);
  return std::nullopt;
}

std::optional<record> reader::next() {
  if (fault_line_ || read_failed_) return std::nullopt;
  if (!started_) {
    started_ = true;
    // Spreadsheets that write decimal commas separate fields with ";": so
    // does a file whose first line has a ";" and no ",".
    std::size_t look = 0;
    // Each round asks for a chunk more than was seen, until a line feed, the end or the row limit
    // stops the search. Nothing is consumed, so the first row is still read from its start.
    while (true) {
      fill(look + kChunk);
      const std::string_view seen(buffer_.data() + at_, end_ - at_);
      const std::size_t line_end = seen.find('\n');
      if (line_end != std::string_view::npos || ended_ || seen.size() > kMaxRowBytes) {
        std::string_view first_line = seen.substr(0, line_end);
        if (first_line.starts_with("\xEF\xBB\xBF")) first_line.remove_prefix(3);
        separator_ = first_line.find(';') != std::string_view::npos &&
                             first_line.find(',') == std::string_view::npos
                         ? ';'
                         : ',';
        break;
      }
      look = seen.size();
    }
    if (peek(0) == 0xEF && peek(1) == 0xBB && peek(2) == 0xBF) at_ += 3;
  }
  if (read_failed_) return std::nullopt;
  const int separator = static_cast<unsigned char>(separator_);
  // A line ends with LF, CR LF, or a CR that ends the text.
  const auto line_end = [&](std::size_t offset) {
    const int c = peek(offset);
    return c == '\n' || (c == '\r' && (peek(offset + 1) < 0 || peek(offset + 1) == '\n'));
  };
  while (peek(0) >= 0) {
    record row;
    row.line = line_;
    std::size_t row_bytes = 0;
    const auto too_long = [&] {
      return fail(row.line,
                  language::text(phrases::csv_row_too_long, std::to_string(kMaxRowBytes >> 20)));
    };
    std::string field;
    bool row_done = false;
    while (!row_done) {
      field.clear();
      if (peek(0) == '"') {
        ++at_;
        while (true) {
          const int c = peek(0);
          if (c < 0) {
            // A failed read looks like the end to peek and must not be told as an open quote.
            if (read_failed_) return std::nullopt;
            return fail(row.line, language::text(phrases::csv_open_quote));
          }
          ++at_;
          if (c == '"') {
            if (peek(0) == '"') {
              field += '"';
              ++at_;
              continue;
            }
            break;
          }
          // Keeps the numbers of later rows right, while row.line stays where this row began.
          if (c == '\n') ++line_;
          field += static_cast<char>(c);
          if (row_bytes + field.size() > kMaxRowBytes) return too_long();
        }
        if (peek(0) >= 0 && peek(0) != separator && !line_end(0)) {
          return fail(line_, language::text(phrases::csv_after_quote));
        }
      } else {
        while (peek(0) >= 0 && peek(0) != separator && !line_end(0)) {
          if (peek(0) == '"') {
            return fail(line_, language::text(phrases::csv_stray_quote));
          }
          field += static_cast<char>(peek(0));
          ++at_;
          if (row_bytes + field.size() > kMaxRowBytes) return too_long();
        }
      }
      // Without this check a field cut short by a failed read would pass as part of a complete
      // row.
      if (read_failed_) return std::nullopt;
      row_bytes += field.size() + 1;
      row.fields.push_back(field);
      if (peek(0) < 0) {
        row_done = true;
      } else if (peek(0) == separator) {
        ++at_;
      } else {
        // CR LF takes two bytes; an LF, or a CR that ends the text, takes one.
        at_ += peek(0) == '\r' && peek(1) >= 0 ? 2 : 1;
        ++line_;
        row_done = true;
      }
    }
    // A lone empty field means a blank line, skipped only after it was counted. A line holding
    // just a separator gives two empty fields and is kept.
    const bool blank = row.fields.size() == 1 && row.fields[0].empty();
    if (!blank) return row;
  }
  return std::nullopt;
}

reader::source reader::of_text(std::string_view text) {
  return [text, offset = std::size_t{0}](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min(size, text.size() - offset);
    std::memcpy(buffer, text.data() + offset, n);
    // Once all the text is handed out, n is 0, which tells the reader that it has ended.
    offset += n;
    return static_cast<long>(n);
  };
}

table read(std::string_view text) {
  reader rows(reader::of_text(text));
  table out;
  while (std::optional<record> row = rows.next()) out.records.push_back(std::move(*row));
  if (rows.fault_line()) {
    // Drops the rows read before the fault, so a table never holds both rows and a fault.
    out.records.clear();
    out.fault_line = rows.fault_line();
    out.fault = rows.fault();
  }
  out.separator = rows.separator();
  return out;
}

}  // namespace quantomat::launcher::csv
