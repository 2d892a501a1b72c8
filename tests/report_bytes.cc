/*
 * Builds expected report bytes for tests and compares them with what was produced. Text written in
 * UTF-8 is converted to single-byte code page 437, placed at 1-based columns in an 80-column
 * record, and ended with CR LF. The comparison first checks for byte equality, then splits both
 * sides into lines and shows the first difference with control and high bytes spelled out.
 */
#include "tests/report_bytes.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace quantomat::testing {

std::string cp437(std::string_view utf8) {
  struct mapping {
    std::string_view utf8;
    char byte;
  };
  static constexpr mapping kTable[] = {
      {"ü", '\x81'}, {"ä", '\x84'}, {"ö", '\x94'}, {"ß", '\xE1'},
      {"Ü", '\x9A'}, {"Ä", '\x8E'}, {"Ö", '\x99'}, {"─", '\xC4'},
  };
  std::string out;
  while (!utf8.empty()) {
    if (static_cast<unsigned char>(utf8.front()) < 0x80) {
      out.push_back(utf8.front());
      utf8.remove_prefix(1);
      continue;
    }
    bool found = false;
    for (const mapping& m : kTable) {
      // substr clamps at the end of the input, so a truncated character fails to match and ends in
      // the exception instead of reading past the end.
      if (utf8.substr(0, m.utf8.size()) == m.utf8) {
        out.push_back(m.byte);
        utf8.remove_prefix(m.utf8.size());
        found = true;
        break;
      }
    }
    if (!found) throw std::invalid_argument("test text has a character without a mapping");
  }
  return out;
}

std::string line(std::span<const at> texts) {
  std::string record(80, ' ');
  for (const at& t : texts) {
    const std::string bytes = cp437(t.utf8);
    // Width is checked after conversion, so "─" counts as one column, not three bytes. Column 6
    // with 70 bytes gives 5 + 70 = 75 and fits. Where texts overlap, the later one overwrites the
    // earlier.
    if (t.column < 1 || t.column - 1 + bytes.size() > 80) {
      throw std::invalid_argument("test text outside columns 1 to 80");
    }
    record.replace(static_cast<std::size_t>(t.column - 1), bytes.size(), bytes);
  }
  // For an all-blank record find_last_not_of returns npos, and npos + 1 wraps to 0, so everything
  // is erased and only CR LF remains.
  record.erase(record.find_last_not_of(' ') + 1);
  return record + "\r\n";
}

std::string blank(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\r\n";
  return out;
}

std::string text(std::string_view utf8) { return line({{6, utf8}}); }

// Fills columns 6 to 75.
std::string rule() {
  std::string r;
  for (int i = 0; i < 70; ++i) r += "─";
  return text(r);
}

std::string visible(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, 0x81 would be negative and print as more than two hex digits.
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '\r': out += "<CR>"; break;
      case '\n': out += "<LF>\n"; break;
      case '\f': out += "<FF>\n"; break;
      case 0x1B: out += "<ESC>"; break;
      case 0x00: out += "<NUL>"; break;
      default:
        if (b < 0x20 || b >= 0x80) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "<%02X>", b);
          out += hex;
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

namespace {

// Splits after each LF or FF, keeping the terminators.
std::vector<std::string_view> split_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || bytes[i] == '\f') {
      lines.push_back(bytes.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  // An unterminated tail still counts as a line.
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

}  // namespace

::testing::AssertionResult same_report(std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const auto want = split_lines(expected);
  const auto got = split_lines(actual);
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    // Split lines are never empty, so a line missing on one side always differs from its
    // counterpart.
    const std::string_view w = i < want.size() ? want[i] : "";
    const std::string_view g = i < got.size() ? got[i] : "";
    if (w == g) continue;
    std::size_t column = 0;
    while (column < w.size() && column < g.size() && w[column] == g[column]) ++column;
    return ::testing::AssertionFailure()
           << "reports differ in line " << i + 1 << " at byte column " << column + 1
           << " (expected " << want.size() << " lines, got " << got.size() << ")\n"
           << "  expected: " << visible(w) << (w.empty() ? "(nothing)\n" : "")
           << "  actual:   " << visible(g) << (g.empty() ? "(nothing)\n" : "");
  }
  return ::testing::AssertionFailure() << "reports differ";
}

}  // namespace quantomat::testing
