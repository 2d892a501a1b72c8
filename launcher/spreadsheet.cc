/*
 * Turns a table of typed cells into CSV bytes. csv starts with the output of header and appends
 * line for each row; line asks field for each cell, and field picks decimal, date_text or
 * text_field by the cell's kind. Of the cells, only texts pass through the quoting and the formula
 * guard, so a negative number keeps its bare minus. Nothing is kept between calls.
 */
#include "launcher/spreadsheet.h"

#include <cstdio>

namespace quantomat::launcher::spreadsheet {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kSeparator = ';';

// A whole number of hundredths (or thousandths, ...) with a decimal comma:
// -5 with 2 places is "-0,05".
std::string decimal(std::int64_t value, int places) {
  if (places < 0) places = 0;
  // The magnitude as unsigned, so that the smallest int64 has one too.
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  const std::size_t wanted = static_cast<std::size_t>(places) + 1;
  // Leaves at least one digit before the comma: 5 with 2 places becomes "005" here and "0,05"
  // below.
  if (digits.size() < wanted) digits.insert(0, wanted - digits.size(), '0');
  if (places > 0) digits.insert(digits.size() - static_cast<std::size_t>(places), 1, ',');
  return value < 0 ? "-" + digits : digits;
}

std::string date_text(const date& d) {
  // Even a three-digit day and month with the year -32767 make 14 characters, which fit with the
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(d.day()),
                static_cast<unsigned>(d.month()), static_cast<int>(d.year()));
  return text;
}

// What a spreadsheet would run as a formula at the start of a field.
bool starts_like_formula(std::string_view s) {
  return !s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos;
}

std::string text_field(std::string_view s) {
  const bool formula = starts_like_formula(s);
  if (!formula && s.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(s);
  // The apostrophe goes inside the quotes, so -2+3 becomes "'-2+3".
  std::string quoted = formula ? "\"'" : "\"";
  for (const char c : s) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::string field(const cell& value) {
  switch (value.what()) {
    case cell::kind::empty: return {};
    case cell::kind::text: return text_field(value.text_value());
    case cell::kind::whole:
    case cell::kind::amount:
    case cell::kind::rate: return decimal(value.number(), value.decimals());
    case cell::kind::date: return date_text(value.date_value());
  }
  return {};
}

std::string line(std::span<const cell> cells) {
  std::string out;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    // Written before each field but the first, so a line has no trailing separator.
    if (k > 0) out += kSeparator;
    out += field(cells[k]);
  }
  out += kLineEnd;
  return out;
}

std::string header(std::span<const std::string> columns) {
  std::string out(kByteOrderMark);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (k > 0) out += kSeparator;
    out += text_field(columns[k]);
  }
  out += kLineEnd;
  return out;
}

std::string csv(const table& t) {
  std::string out = header(t.columns);
  for (const row& r : t.rows) out += line(r);
  return out;
}

}  // namespace quantomat::launcher::spreadsheet
