#include "launcher/tables.h"

namespace quantomat::launcher::tables {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The words of a line, split at spaces.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  while (true) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return words;
    line.remove_prefix(first);
    const std::size_t end = line.find(' ');
    words.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return words;
    line.remove_prefix(end);
  }
}

bool is_month_year(std::string_view w) {
  const std::size_t slash = w.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash > 2 || w.size() != slash + 5) {
    return false;
  }
  for (std::size_t k = 0; k < w.size(); ++k) {
    if (k != slash && !is_digit(w[k])) return false;
  }
  return true;
}

// "12.345,67" in Pfennig; the overflow mark ("**.***,**") as nothing; a
// word that is neither as false.
bool capital_of(std::string_view w, std::optional<mpz_class>& out) {
  const std::size_t comma = w.find(',');
  if (comma == std::string_view::npos || comma == 0 || w.size() != comma + 3) return false;
  if (w.find_first_not_of("*.,") == std::string_view::npos) {
    out.reset();
    return true;
  }
  std::string digits;
  for (std::size_t k = 0; k < w.size(); ++k) {
    const char c = w[k];
    const bool point_place = k < comma && (comma - k) % 4 == 0;
    if (k == comma) continue;
    if (point_place ? c != '.' : !is_digit(c)) return false;
    if (!point_place) digits += c;
  }
  out = mpz_class(digits, 10);
  return true;
}

}  // namespace

std::vector<row> rows_of(std::string_view report) {
  std::vector<std::string_view> lines;
  while (!report.empty()) {
    std::size_t end = report.find('\n');
    std::string_view line = report.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    report.remove_prefix(end + 1);
  }
  std::size_t first = lines.size();
  for (std::size_t k = lines.size(); k-- > 0;) {
    if (lines[k].starts_with("     Monat/Jahr ")) {
      first = k + 1;
      break;
    }
  }
  std::vector<row> rows;
  for (std::size_t k = first; k < lines.size(); ++k) {
    const std::vector<std::string_view> words = words_of(lines[k]);
    if (words.size() != 4 || !is_month_year(words[0])) continue;
    row r;
    r.month_year = std::string(words[0]);
    bool ok = true;
    for (std::size_t c = 0; c < 3 && ok; ++c) ok = capital_of(words[c + 1], r.capital[c]);
    if (ok) rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace quantomat::launcher::tables
