#include "render/reader.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "frame/cp437.h"
#include "render/phrases.h"

namespace quantomat::render {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string plain_text(const line& l) {
  std::string text;
  for (const text_run& run : l.runs) text += run.text;
  return text;
}

int character_count(std::string_view utf8) {
  int count = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

namespace {

using language::text;
namespace say = phrases;

constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;
constexpr char kFf = 0x0C;

// The emphasis sequences of the three printer modes.
struct sequence {
  std::string_view bytes;
  bool bold;
};
constexpr sequence kSequences[] = {
    {"\x1bG", true},    {"\x1bH", false},    // Epson double-strike
    {"\x1b" "E", true}, {"\x1b" "F", false},  // Epson emphasized
    {"\x1b(s3B", true}, {"\x1b(s0B", false},  // PCL stroke weight
};

std::string hex_byte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// The bytes of a sequence for a message: ESC, then the printable bytes.
std::string sequence_text(std::string_view bytes) {
  std::string text = "ESC";
  for (char c : bytes.substr(1)) {
    const auto byte = static_cast<unsigned char>(c);
    text += ' ';
    if (byte > 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += hex_byte(byte);
    }
  }
  return text;
}

class reader {
 public:
  explicit reader(std::string_view bytes) : bytes_(bytes) {}

  document read() {
    while (at_ < bytes_.size() && !full_) step();
    if (!line_.runs.empty()) end_line();
    if (!page_.lines.empty()) end_page(bytes_.size());
    return std::move(doc_);
  }

 private:
  void step() {
    const char c = bytes_[at_];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {  // plain ASCII, taken as a stretch up to the line's end
      make_room();
      std::size_t end = at_ + 1;
      const std::size_t most = at_ + static_cast<std::size_t>(kColumns - column_);
      while (end < bytes_.size() && end < most && static_cast<unsigned char>(bytes_[end]) >= 0x20 &&
             static_cast<unsigned char>(bytes_[end]) < 0x7F) {
        ++end;
      }
      current_run().append(bytes_.substr(at_, end - at_));
      column_ += static_cast<int>(end - at_);
      at_ = end;
      return;
    }
    if (c == kEsc) return escape();
    if (c == kCr) return carriage_return();
    if (c == kLf) {
      warn(at_, text(say::line_feed_alone));
      end_line();  // while at_ still is the line feed, which may end the page too
      ++at_;
      return;
    }
    if (c == kFf) {
      if (!line_.runs.empty()) end_line();
      end_page(at_);
      ++at_;
      return;
    }
    if (c == '\0') {
      if (at_ + 1 < bytes_.size() && static_cast<unsigned char>(bytes_[at_ + 1]) < 0x1B) {
        glyph(static_cast<unsigned char>(bytes_[at_ + 1]));
        at_ += 2;
        return;
      }
      warn(at_, text(say::stray_nul));
      glyph(byte);
      ++at_;
      return;
    }
    if (byte < 0x20) {
      warn(at_, text(say::control_byte, hex_byte(byte)));
    }
    glyph(byte);
    ++at_;
  }

  void escape() {
    const std::string_view rest = bytes_.substr(at_);
    for (const sequence& s : kSequences) {
      if (rest.starts_with(s.bytes)) {
        bold_ = s.bold;
        at_ += s.bytes.size();
        // The carriage return of a control write only brings the head back.
        if (at_ < bytes_.size() && bytes_[at_] == kCr && !ends_line(at_)) ++at_;
        return;
      }
    }
    // Not a sequence of ours: show the ESC as its glyph and read on.
    std::size_t known = 1;  // how far the bytes follow one of the sequences
    for (const sequence& s : kSequences) {
      std::size_t k = 0;
      while (k < s.bytes.size() && k < rest.size() && rest[k] == s.bytes[k]) ++k;
      if (k > known) known = k;
    }
    if (rest.size() == 1 || (known == rest.size() && known > 1)) {
      warn(at_, text(say::ends_in_sequence, sequence_text(rest)));
    } else if (static_cast<unsigned char>(rest[1]) <= 0x20 || static_cast<unsigned char>(rest[1]) >= 0x7F) {
      warn(at_, text(say::stray_escape));
    } else {
      const std::size_t shown = rest[1] == '(' ? std::min<std::size_t>(rest.size(), 5) : 2;
      warn(at_, text(say::unknown_sequence, sequence_text(rest.substr(0, shown))));
    }
    glyph(0x1B);
    ++at_;
  }

  // Whether the CR at offset ends a line (CR LF or CR FF).
  bool ends_line(std::size_t offset) const {
    return offset + 1 < bytes_.size() && (bytes_[offset + 1] == kLf || bytes_[offset + 1] == kFf);
  }

  void carriage_return() {
    if (ends_line(at_)) {
      const bool page_end = bytes_[at_ + 1] == kFf;
      if (page_end && line_.runs.empty() && page_full()) {
        // The head stands at the top of the next form already: the form
        // feed ends the full page and feeds no blank sheet.
        end_page(at_ + 1);
        at_ += 2;
        return;
      }
      end_line();
      if (page_end) end_page(at_ + 1);
      at_ += 2;
      return;
    }
    if (line_.runs.empty()) {
      ++at_;  // the head is at the start of the line already
      return;
    }
    warn(at_, text(say::carriage_return_alone));
    glyph(0x0D);
    ++at_;
  }

  // The text of the line's last run, a new run when the emphasis changed.
  std::string& current_run() {
    if (line_.runs.empty() || line_.runs.back().bold != bold_) line_.runs.push_back({{}, bold_});
    return line_.runs.back().text;
  }

  void glyph(unsigned char byte) {
    make_room();
    append_utf8(current_run(), cp437_character(byte));
    ++column_;
  }

  // Wraps a full line before its 81st character, as an 80-column printer
  // does, with one warning per line of the input.
  void make_room() {
    if (column_ < kColumns) return;
    if (!wrapped_) warn(at_, text(say::line_too_long));
    end_line();
    wrapped_ = true;
  }

  bool page_full() const { return page_.lines.size() == static_cast<std::size_t>(kLinesPerPage); }

  void end_line() {
    if (page_full()) end_page(at_);
    if (full_) return;
    page_.lines.push_back(std::move(line_));
    line_ = {};
    column_ = 0;
    wrapped_ = false;
  }

  static bool is_empty(const page& p) {
    for (const line& l : p.lines) {
      for (const text_run& run : l.runs) {
        if (run.text.find_first_not_of(' ') != std::string::npos) return false;
      }
    }
    return true;
  }

  // Keeps the page that ends at the offset. Of a run of empty pages only the
  // first is kept; past kMaxPages pages reading stops.
  void end_page(std::size_t offset) {
    if (full_) return;
    // At the end of the input the page is ended by its last byte.
    offset = std::min(offset, bytes_.size() - 1);
    page done = std::move(page_);
    page_ = {};
    const bool empty = is_empty(done);
    if (empty && !doc_.pages.empty() && is_empty(doc_.pages.back())) {
      ++empty_pages_left_out_;
      const text message(say::empty_pages, std::to_string(empty_pages_left_out_ + 1));
      if (empty_pages_left_out_ == 1) {
        warn(offset, message);
        empty_run_warning_ = doc_.warnings.size() - 1;
      } else if (empty_run_warning_ < doc_.warnings.size()) {
        doc_.warnings[empty_run_warning_].message = message;
      }
      return;
    }
    empty_pages_left_out_ = 0;
    empty_run_warning_ = static_cast<std::size_t>(-1);
    if (doc_.pages.size() == kMaxPages) {
      warn(offset, text(say::too_many_pages, std::to_string(kMaxPages)));
      doc_.complete = false;
      full_ = true;
      return;
    }
    doc_.pages.push_back(std::move(done));
  }

  void warn(std::size_t offset, text message) {
    ++doc_.warning_count;
    if (doc_.warnings.size() < kWarningsKept) doc_.warnings.push_back({offset, std::move(message)});
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  bool bold_ = false;
  int column_ = 0;        // characters on the current line
  bool wrapped_ = false;  // whether the current line was wrapped from the one before
  bool full_ = false;     // kMaxPages pages read, and more came
  std::size_t empty_pages_left_out_ = 0;
  std::size_t empty_run_warning_ = static_cast<std::size_t>(-1);
  line line_;
  page page_;
  document doc_;
};

}  // namespace

document read_report(std::string_view bytes) { return reader(bytes).read(); }

void append_text_pages(document& doc, const std::vector<std::vector<std::string>>& blocks) {
  constexpr std::size_t kLines = kLinesPerPage;
  std::vector<page> pages;
  const auto wrapped = [](const std::string& text) {
    std::vector<line> lines;
    std::string part;
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
      if (starts && count == kColumns) {
        lines.push_back({{{std::move(part), false}}});
        part.clear();
        count = 0;
      }
      if (starts) ++count;
      part += text[i];
    }
    lines.push_back(part.empty() ? line{} : line{{{std::move(part), false}}});
    return lines;
  };
  for (const std::vector<std::string>& block : blocks) {
    std::vector<line> lines;
    for (const std::string& text : block) {
      for (line& l : wrapped(text)) lines.push_back(std::move(l));
    }
    if (pages.empty()) pages.emplace_back();
    page* current = &pages.back();
    const std::size_t used = current->lines.size();
    const std::size_t needed = lines.size() + (used > 0 ? 1 : 0);
    if (used > 0 && used + needed > kLines) {
      pages.emplace_back();
      current = &pages.back();
    } else if (used > 0) {
      current->lines.emplace_back();
    }
    for (line& l : lines) {
      if (current->lines.size() == kLines) {
        pages.emplace_back();
        current = &pages.back();
      }
      current->lines.push_back(std::move(l));
    }
  }
  document text;
  text.pages = std::move(pages);
  append_document(doc, std::move(text), 0);
}

void append_document(document& doc, document more, std::size_t offset) {
  for (page& p : more.pages) {
    if (doc.pages.size() == kMaxPages) {
      doc.complete = false;
      break;
    }
    doc.pages.push_back(std::move(p));
  }
  doc.complete = doc.complete && more.complete;
  doc.warning_count += more.warning_count;
  for (warning& w : more.warnings) {
    if (doc.warnings.size() == kWarningsKept) break;
    doc.warnings.push_back({w.offset + offset, std::move(w.message)});
  }
}

std::optional<language::text> not_a_report(std::string_view bytes, const document& doc) {
  if (bytes.empty()) return text(say::input_empty);
  if (bytes.find_first_of("\n\f") == std::string_view::npos) return text(say::no_line_end);
  if (!doc.complete) return text(say::pages_limit, std::to_string(kMaxPages));
  if (doc.warning_count * 16 > bytes.size()) {
    return text(say::mostly_strange, std::to_string(doc.warning_count), std::to_string(bytes.size()));
  }
  return std::nullopt;
}

}  // namespace quantomat::render
