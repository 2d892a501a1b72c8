// A person's input as typed: German amounts, rates, dates, years,
// durations, titles and the output. Every parser returns the value or one
// message (in both languages) that says what is wrong and what is allowed;
// the message quotes the text as typed and never names the option (the
// caller does).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <span>
#include <vector>

#include "frame/channel.h"
#include "frame/currency.h"
#include "language/language.h"
#include "launcher/methods.h"

namespace quantomat::launcher::input {

// A parsed value, or the message of what is wrong with the text; with the
// value, what a person should know about how it was read.
template <class T>
struct parsed {
  std::optional<T> value;
  language::text error;
  std::vector<language::text> notes;

  static parsed ok(T v, std::vector<language::text> notes = {}) {
    return {std::move(v), {}, std::move(notes)};
  }
  static parsed fail(language::text message) { return {std::nullopt, std::move(message), {}}; }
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

// The currency a unit after an amount or the waehrung input names: DM or
// EUR in any letter case, or €; nothing for any other text.
std::optional<currency> currency_named(std::string_view unit);

// The unit for a message: "DM" or "EUR", or "DM oder EUR" while the
// report's currency is not known.
language::text unit_named(std::optional<currency> unit);

// An amount in German notation ("10.000,50", "10000,50", "10000"), in cents.
// Also as people write it besides: a space (U+0020, U+00A0 or U+202F)
// between groups of three digits like a "." ("10 000,50"), ",-" or ",--"
// for ",00", and the currency after the amount ("10.000 DM", "10.000,-
// EUR", "10.000 €"). unit is the report's currency: the amount may name it,
// and naming the other is a fault that names the report's. While the
// report's currency is not known (its date is faulty, which its own fault
// says), an amount may name either. integer_digits is the report field's
// integer width; whole fields take no decimals but ",00".
parsed<std::int64_t> amount(std::string_view text, int integer_digits, bool whole,
                            std::optional<currency> unit);

// A rate in percent, "6,5", "6,50" or "6.5", below 100 with at most the
// given decimals (0 to 99,99 for 2), in units of the last decimal (650 for
// "6,5" with 2, 6500 with 3); a "%" may follow, with or without a space
// ("6,5 %").
parsed<int> rate(std::string_view text, int decimals = 2);

// Exactly three rates separated by spaces: "5,5 6,5 7,5" (each may have its
// "%": "5,5 % 6,5 % 7,5 %").
parsed<std::array<int, 3>> three_rates(std::string_view text);

// A calendar date TT.MM.JJJJ, or JJJJ-MM-TT, of the Gregorian calendar,
// years 0001 to 9999.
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

// A duration in whole months, from least to most.
parsed<int> months(std::string_view text, int least, int most);

// A title in UTF-8 as code page 437 bytes, at most 58 characters, not padded.
// Typographic signs that code page 437 lacks are written as on a typewriter
// („“” as ", ‚‘’ as ', – and — as -, … as ..., € as EUR), each named in a
// note ("„ is written as \""); any other character without a byte is a
// fault that names every such character.
parsed<std::string> title(std::string_view utf8);

// A day count by any of its names, in any letter case: its name
// ("30E/360"), its label, or a spelling of its row ("europaeisch",
// "30/360E"). A typo gets the nearest of all of them.
parsed<figures::day_count> day_count(std::string_view text);

// A compounding code J, M, T or K, in either case.
parsed<figures::compounding> compounding(std::string_view text);

// The names of the outputs, in the order of their modes' choice.
inline constexpr std::string_view kOutputs[] = {"datei", "epson-doppeldruck", "epson-fett", "pcl"};

// The output by name: datei, epson-doppeldruck, epson-fett, pcl.
parsed<report_mode> output(std::string_view text);

// The place of a choice among the names, letters in either case alike when
// any_case; nothing when it is none of them.
std::optional<std::size_t> choice(std::string_view text, std::span<const std::string_view> names,
                                  bool any_case);

// The fault of a value that is none of the choices: the short fault with
// the nearest choice when one is near, else the fault that lists them.
language::text not_a_choice(std::string_view text, std::span<const std::string_view> names,
                            const language::phrase& short_fault,
                            const language::phrase& listed_fault);

}  // namespace quantomat::launcher::input
