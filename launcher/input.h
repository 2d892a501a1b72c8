// A person's input as typed: German amounts, rates, dates, years,
// durations, titles and the output. Every parser returns the value or one
// English message that says what is wrong and what is allowed; the message
// quotes the text as typed and never names the option (the caller does).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/channel.h"

namespace quantomat::launcher::input {

// A parsed value, or the message of what is wrong with the text.
template <class T>
struct parsed {
  std::optional<T> value;
  std::string error;

  static parsed ok(T v) { return {std::move(v), {}}; }
  static parsed fail(std::string message) { return {std::nullopt, std::move(message)}; }
  explicit operator bool() const { return value.has_value(); }
};

// The text without spaces and tabs around it.
std::string_view trimmed(std::string_view text);

// The text for a message, in double quotes: control bytes and bytes that
// are not UTF-8 shown as \xNN, and cut after 40 characters with "..."
// (the frame's quoted).
std::string quoted(std::string_view text);

// An option name as given, when it is printable ASCII; otherwise quoted().
std::string shown_name(std::string_view name);

// A non-negative number given by its digits, the last decimals of them after
// the comma, in German notation: "1234567", 2 is "12.345,67".
std::string german_digits(std::string_view digits, int decimals);

// A whole number of cents (or DM) in German notation for messages:
// 1234567 with decimals 2 gives "12.345,67"; with decimals 0 "1.234.567".
std::string german(std::int64_t value, int decimals);

// An amount in German notation ("10.000,50", "10000,50", "10000"), in cents.
// integer_digits is the report field's integer width; whole_dm fields take
// no decimals but ",00".
parsed<std::int64_t> amount(std::string_view text, int integer_digits, bool whole_dm);

// A rate in percent, "6,5", "6,50" or "6.5", 0 to 99,99, in hundredths of a
// percent (650).
parsed<int> rate(std::string_view text);

// Exactly three rates separated by spaces: "5,5 6,5 7,5".
parsed<std::array<int, 3>> three_rates(std::string_view text);

// A calendar date TT.MM.JJJJ of the Gregorian calendar, years 0001 to 9999.
parsed<std::chrono::year_month_day> date(std::string_view text);

struct month_and_year {
  int month = 1;
  int year = 1;
};
// A month and year, MM/JJJJ or MM.JJJJ.
parsed<month_and_year> month_year(std::string_view text);

// A year of four digits, 0001 to 9999.
parsed<int> year(std::string_view text);

// A duration in whole years, from least to 99.
parsed<int> years(std::string_view text, int least);

// A title in UTF-8 as code page 437 bytes, at most 58 characters, not padded.
parsed<std::string> title(std::string_view utf8);

// The output by name: datei, epson-doppeldruck, epson-fett, pcl.
parsed<report_mode> output(std::string_view text);

}  // namespace quantomat::launcher::input
