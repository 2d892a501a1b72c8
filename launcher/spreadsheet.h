// A table as a spreadsheet in Germany reads it from a CSV file: UTF-8 with
// a byte order mark, ";" between fields, CR LF after each line, a header
// line of the column names, dates TT.MM.JJJJ, numbers with a decimal comma
// and no thousands separator (a negative one with a leading minus).
//
// A field is quoted as RFC 4180 has it (in double quotes, a quote inside
// doubled) when it holds a ";", a quote or a line break. A text that a
// spreadsheet would take for a formula (it starts with "=", "+", "-", "@",
// a tab or a CR) is written as text: an apostrophe before it, and quoted,
// so that "=1+1" arrives as the text '=1+1 and nothing is run.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quantomat::launcher::spreadsheet {

// An empty field: a figure the report does not print as a number (its
// overflow mark).
struct empty {};
// A text as it stands.
struct text {
  std::string value;
};
// A whole number: 1997, -3.
struct whole {
  std::int64_t value = 0;
};
// An amount in cents (Pfennig): 123456 is 1234,56.
struct amount {
  std::int64_t cents = 0;
};
// A rate in percent with its decimals: {650, 2} is 6,50.
struct rate {
  std::int64_t value = 0;
  int decimals = 2;
};
// A calendar date: TT.MM.JJJJ.
using date = std::chrono::year_month_day;

// One field of a row: one of the kinds above, made from it.
class cell {
 public:
  enum class kind { empty, text, whole, amount, rate, date };

  cell() = default;
  cell(empty) {}
  cell(text t) : kind_(kind::text), text_(std::move(t.value)) {}
  cell(whole w) : kind_(kind::whole), number_(w.value) {}
  cell(amount a) : kind_(kind::amount), number_(a.cents), decimals_(2) {}
  cell(rate r) : kind_(kind::rate), number_(r.value), decimals_(r.decimals) {}
  cell(date d) : kind_(kind::date), date_(d) {}

  kind what() const { return kind_; }
  const std::string& text_value() const { return text_; }
  // The number of a whole, an amount or a rate: value and decimals.
  std::int64_t number() const { return number_; }
  int decimals() const { return decimals_; }
  const date& date_value() const { return date_; }

  friend bool operator==(const cell&, const cell&) = default;

 private:
  kind kind_ = kind::empty;
  std::string text_;
  std::int64_t number_ = 0;
  int decimals_ = 0;
  date date_{};
};
using row = std::vector<cell>;

// The columns by name and the rows of cells, one cell per column.
struct table {
  std::vector<std::string> columns;
  std::vector<row> rows;
};

// One field as the file holds it, without its separator.
std::string field(const cell& value);

// The start of the file: the byte order mark and the header line.
std::string header(std::span<const std::string> columns);

// One line of the file: the fields, ";" between them, CR LF.
std::string line(std::span<const cell> cells);

// The whole file: the header, then a line per row.
std::string csv(const table& t);

}  // namespace quantomat::launcher::spreadsheet
