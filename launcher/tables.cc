/*
 * Reads figures back out of printed reports and fills the parameter lists that produce them.
 * rows_of for a prepared report builds its bytes in memory and hands them to the text parser,
 * which takes line after line through words_of, is_month_year and capital_of. module_tables joins
 * table_values and rows_of into a function that answers from the last row of a fresh report.
 * zinsstaffel_of parses no output: it takes values from the parameter list and computes the
 * schedule again.
 */
#include "launcher/tables.h"

#include <array>

#include "frame/parameters.h"

namespace quantomat::launcher::tables {
namespace {

// A non-negative whole number as exactly width digits, zero-padded.
std::string digits(long value, int width) {
  // Pads but does not cut, so the value must already fit: 500 at width 4 gives "0500".
  std::string s = std::to_string(value);
  if (s.size() < static_cast<std::size_t>(width)) {
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  }
  return s;
}

// A digit field of the parameter list, as a number.
mpz_class field(const prepared_report& report, std::size_t index) {
  // The base is given because without it GMP reads a leading zero as octal; "0500" must be 500.
  return mpz_class(report.parameters.at(index), 10);
}

// The date in the three fields from year_index: year, month, day.
figures::date date_field(const prepared_report& report, std::size_t year_index) {
  return std::chrono::year{static_cast<int>(field(report, year_index).get_si())} /
         std::chrono::month{static_cast<unsigned>(field(report, year_index + 1).get_ui())} /
         std::chrono::day{static_cast<unsigned>(field(report, year_index + 2).get_ui())};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The first words of a line, split at spaces: at most N, and whether
// there were more.
template <std::size_t N>
struct first_words {
  // The words are views into the line that was split, valid only as long as its text. Places from
  // count on stay empty.
  std::array<std::string_view, N> words{};
  std::size_t count = 0;
  bool more = false;
};

template <std::size_t N>
first_words<N> words_of(std::string_view line) {
  first_words<N> found;
  while (true) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return found;
    // Tested only once a further word is found, so spaces after the last word do not set more.
    if (found.count == N) {
      found.more = true;
      return found;
    }
    line.remove_prefix(first);
    const std::size_t end = line.find(' ');
    found.words[found.count++] = line.substr(0, end);
    if (end == std::string_view::npos) return found;
    line.remove_prefix(end);
  }
}

bool is_month_year(std::string_view w) {
  // One or two digits, a slash, four digits: in "1/1997" the slash is at 1 and the size is 6. A
  // year printed as "****" fails, and rows_of then skips the line.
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
// word that is neither as false. A column holds at most 11 digits.
bool capital_of(std::string_view w, std::optional<std::int64_t>& out) {
  const std::size_t comma = w.find(',');
  if (comma == std::string_view::npos || comma == 0 || w.size() != comma + 3) return false;
  // Must come before the digit check, which would refuse the stars. The result is true with out
  // empty: a valid word without a figure.
  if (w.find_first_not_of("*.,") == std::string_view::npos) {
    out.reset();
    return true;
  }
  std::int64_t pfennig = 0;
  int count = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    const char c = w[k];
    // Points belong where the distance to the comma is a multiple of four: in "12.345,67" the
    // comma is at 6 and the point at 2. "12345,67" is refused, as its "2" stands where a point
    // must be.
    const bool point_place = k < comma && (comma - k) % 4 == 0;
    if (k == comma) continue;
    if (point_place ? c != '.' : !is_digit(c)) return false;
    if (!point_place) {
      // Fifteen digits stay far below the int64 limit, so the sum cannot overflow.
      if (++count > 15) return false;
      pfennig = pfennig * 10 + (c - '0');
    }
  }
  out = pfennig;
  return true;
}

// The next line of the report and the rest after it; the CR before its
// LF dropped.
std::string_view next_line(std::string_view& report) {
  const std::size_t end = report.find('\n');
  std::string_view line = report.substr(0, end);
  // Moves the caller's view on, to its end if no line feed is left, so that the loop in rows_of
  // comes to an end.
  report.remove_prefix(end == std::string_view::npos ? report.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::vector<row> rows_of(std::string_view report) {
  // The table starts after the last heading; the titles above may hold
  // any text.
  constexpr std::string_view kHeading = "     Monat/Jahr ";
  // The line feed ties the match to the start of a line. A heading at the very start of the text
  // has none before it and is caught by starts_with below.
  const std::size_t heading = report.rfind(std::string("\n").append(kHeading));
  if (heading != std::string_view::npos) {
    report.remove_prefix(heading + 1);
  } else if (!report.starts_with(kHeading)) {
    return {};
  }
  next_line(report);
  std::vector<row> rows;
  while (!report.empty()) {
    const first_words<4> words = words_of<4>(next_line(report));
    // Skips a line that is no row instead of stopping, because blank lines also stand between
    // groups of rows.
    if (words.count != 4 || words.more || !is_month_year(words.words[0])) continue;
    row r;
    r.month_year = std::string(words.words[0]);
    bool ok = true;
    // One unreadable capital drops the whole row, while an overflow mark keeps it.
    for (std::size_t c = 0; c < 3 && ok; ++c) ok = capital_of(words.words[c + 1], r.capital[c]);
    if (ok) rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<row> rows_of(const prepared_report& report) {
  const built_report built = build(with_mode(report, report_mode::report_file));
  if (built.outcome.what != report_outcome::kind::completed) return {};
  return rows_of(built.bytes);
}

std::vector<std::string> table_values(report_kind report, long payment, int month, int year,
                                      int years, int agio, const std::array<int, 3>& rates) {
  const int payment_digits = report == report_kind::ratenplan ? 4 : 7;
  return {digits(payment, payment_digits), digits(month, 2), digits(year, 4), digits(years, 2),
          digits(agio, 4), digits(rates[0], 4), digits(rates[1], 4), digits(rates[2], 4)};
}

figures::table_oracle module_tables(int first_year) {
  // first_year is copied into the function, which outlives this call.
  return [first_year](figures::savings_table table, const mpz_class& amount, int years,
                      int rate) {
    prepared_report p;
    p.report = table == figures::savings_table::ratenplan ? report_kind::ratenplan
                                                          : report_kind::einmalplan;
    const std::string no_title(static_cast<std::size_t>(kTitleWidth), ' ');
    // Three entries here, eight from table_values and the mode make the twelve that einmalplan
    // expects.
    p.parameters = {no_title, "", no_title};
    for (std::string& v :
         table_values(p.report, amount.get_si(), 1, first_year, years, 0, {rate, rate, rate})) {
      p.parameters.push_back(std::move(v));
    }
    p.parameters.push_back(std::string(1, static_cast<char>(report_mode::report_file)));
    const std::vector<row> rows = rows_of(p);
    figures::table_end end;
    // All three rates are equal, so the first column is enough. No rows at all counts as
    // overflowed too, and must be tested before back is called.
    if (rows.empty() || !rows.back().capital[0]) {
      end.what = figures::table_end::kind::overflowed;
    } else {
      end.pfennig = mpz_class(static_cast<long>(*rows.back().capital[0]));
    }
    return end;
  };
}

zinsstaffel zinsstaffel_of(const prepared_report& report) {
  zinsstaffel out;
  out.from = date_field(report, 4);
  out.to = date_field(report, 7);
  // The character is cast as it stands, so the enumerators must equal the characters used in the
  // list.
  const auto code = static_cast<figures::compounding>(report.parameters.at(12).at(0));
  const int rate = static_cast<int>(field(report, 13).get_si());
  out.schedule =
      figures::festgeld_schedule(field(report, 3), rate, out.from, out.to, report.day_count, code);
  return out;
}

}  // namespace quantomat::launcher::tables
