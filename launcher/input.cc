/*
 * Turns the text typed for an option into a checked value: amounts into hundredths, rates into
 * whole units of their last decimal, and dates, counts, titles and choices into their types. Each
 * parser returns either the value or a fault built from the phrases, with the typed text quoted in
 * it, and none keeps state between calls. They test the shape first, then the number of digits,
 * and convert last, because the conversion itself checks nothing. Most stop at the first fault,
 * while the three rates and the title gather theirs so that one message names them all. For names
 * out of a fixed list, a near miss is answered with a suggestion.
 */
#include "launcher/input.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdio>
#include <string>

#include "frame/cp437.h"
#include "frame/outside_text.h"
#include "frame/parameters.h"
#include "launcher/phrases.h"

namespace quantomat::launcher::input {
namespace {

// Compares directly instead of calling std::isdigit, which depends on the locale and is undefined
// for negative char values such as the bytes of an umlaut can be.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An empty text counts as a fault, so one call also catches a part that is missing, such as the
// year in "3/".
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return !s.empty();
}

// The value of a digit string that has at most 18 significant digits.
std::int64_t value_of(std::string_view digits) {
  std::int64_t v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// Stops at the last digit, so "000" becomes "0" and not an empty text. Limits on the number of
// digits can then ignore zeros typed in front.
std::string_view without_leading_zeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// The largest value of a field of n integer digits, as a message shows it.
std::string largest(int integer_digits, int decimals) {
  std::int64_t v = 0;
  for (int k = 0; k < integer_digits + decimals; ++k) v = v * 10 + 9;
  return german(v, decimals);
}


std::string code_point(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

using language::text;
namespace say = phrases;

// Indexed with the month less 1, so the month must have been checked to lie between 1 and 12.
constexpr const language::phrase* kMonthNames[] = {
    &say::month_1, &say::month_2, &say::month_3,  &say::month_4,  &say::month_5,  &say::month_6,
    &say::month_7, &say::month_8, &say::month_9,  &say::month_10, &say::month_11, &say::month_12};

// The checks shared by dates and months: month and year ranges.
std::optional<text> month_year_fault(std::string_view typed, int month, int year) {
  if (year == 0) return text(say::has_year_zero, quoted(typed));
  if (month < 1 || month > 12) return text(say::has_no_month, quoted(typed), std::to_string(month));
  return std::nullopt;
}

// The spaces people put between groups of three digits: U+0020, U+00A0 and
// U+202F; the length of the one at the start of the text, or 0.
std::size_t group_space(std::string_view s) {
  if (s.starts_with(' ')) return 1;
  if (s.starts_with("\xC2\xA0")) return 2;
  if (s.starts_with("\xE2\x80\xAF")) return 3;
  return 0;
}

// The text without a space of any of these kinds at its end.
std::string_view without_trailing_space(std::string_view s) {
  for (;;) {
    if (s.ends_with(' ')) {
      s.remove_suffix(1);
    } else if (s.ends_with("\xC2\xA0")) {
      s.remove_suffix(2);
    } else if (s.ends_with("\xE2\x80\xAF")) {
      s.remove_suffix(3);
    } else {
      return s;
    }
  }
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Ignores the case of ASCII letters only, where adding 32 leads from a capital to its small
// letter. Other bytes must be identical.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[k]) != lower(b[k])) return false;
  }
  return true;
}

}  // namespace

// The euro sign is compared byte by byte, since it has no upper or lower case. An unknown unit
// gives nothing, and the caller words the fault.
std::optional<currency> currency_named(std::string_view unit) {
  if (same_letters(unit, "DM")) return currency::dm;
  if (same_letters(unit, "EUR") || unit == "\xE2\x82\xAC") return currency::eur;
  return std::nullopt;
}

text unit_named(std::optional<currency> unit) {
  if (!unit) return text(say::either_currency);
  return std::string(unit_of(*unit));
}

// Returns a part of the same text without copying, so the result is valid for as long as the
// caller's text is. three_rates() relies on its words lying in one buffer.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string quoted(std::string_view text) { return quoted_text(text); }

// A name of visible ASCII characters is shown bare. One with a space, a control character or a
// byte beyond ASCII is quoted, and so is an empty one, which would otherwise leave a gap in the
// message.
std::string shown_name(std::string_view name) {
  const bool plain =
      std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
  return plain && !name.empty() ? std::string(name) : quoted(name);
}

// Works on the digits as text, so their number is not limited by an integer type. "1234567" with 2
// decimals becomes "12.345,67".
std::string german_digits(std::string_view digits, int decimals) {
  std::string s(digits);
  // Fills up until one digit stands before the comma: "5" with 2 decimals becomes "005" and then
  // "0,05". The two substr() calls below need at least that many digits.
  if (s.size() <= static_cast<std::size_t>(decimals)) {
    s.insert(0, static_cast<std::size_t>(decimals) + 1 - s.size(), '0');
  }
  const std::string fraction = s.substr(s.size() - static_cast<std::size_t>(decimals));
  const std::string whole = s.substr(0, s.size() - static_cast<std::size_t>(decimals));
  std::string out;
  for (std::size_t k = 0; k < whole.size(); ++k) {
    // A point goes in when the digits still to come make full groups of three. The test for k > 0
    // keeps "123" from starting with one.
    if (k > 0 && (whole.size() - k) % 3 == 0) out += '.';
    out += whole[k];
  }
  if (decimals > 0) out += "," + fraction;
  return out;
}

// The sign is taken off first and put back at the end, so that padding and grouping see digits
// alone: -5 with 2 decimals is "-0,05".
std::string german(std::int64_t value, int decimals) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  return (value < 0 ? "-" : "") + german_digits(digits, decimals);
}

// The result is in hundredths even when whole amounts are asked for. "1.234,5 DM" loses its unit,
// gives the digits 1234 and the fraction 5, and becomes 123400 + 50 = 123450. integer_digits may
// be at most 16, since the value is multiplied by 100 and has to fit 64 bits.
parsed<std::int64_t> amount(std::string_view typed, int integer_digits, bool whole,
                            std::optional<currency> unit) {
  using result = parsed<std::int64_t>;
  const std::string example = whole ? "10.000" : "10.000,50";
  // The example with the report's unit, as a message shows it.
  const std::string example_in = unit ? example + " " + std::string(unit_of(*unit)) : example;
  const std::string q = quoted(typed);
  // A leading minus is caught first so that it gets a message with the allowed range; the loop
  // below would merely call it no amount.
  if (!typed.empty() && typed.front() == '-') {
    return result::fail(text(say::amount_negative, q, largest(integer_digits, whole ? 0 : 2)));
  }
  // The unit after the amount: letters or € at the end, after a space or not.
  std::string_view rest = typed;
  std::size_t unit_start = rest.size();
  if (rest.ends_with("\xE2\x82\xAC")) {
    unit_start -= 3;
  } else {
    while (unit_start > 0 && is_letter(rest[unit_start - 1])) --unit_start;
  }
  // Text made up of letters alone has no amount before the unit. It is left whole here and refused
  // further down as not being an amount.
  if (unit_start < rest.size() && unit_start > 0) {
    const std::string_view typed_unit = rest.substr(unit_start);
    const std::optional<currency> named = currency_named(typed_unit);
    if (!named) {
      return result::fail(text(say::amount_unit, q, quoted(typed_unit), unit_named(unit), example_in));
    }
    // Without a currency prescribed by the caller both are accepted; with one, the other is
    // refused, because nothing here converts between them.
    if (unit && *named != *unit) {
      return result::fail(text(say::amount_other_currency, q, std::string(unit_of(*named)),
                               std::string(unit_of(*unit)), example_in));
    }
    rest = without_trailing_space(rest.substr(0, unit_start));
  }
  // ",-" and ",--" stand for ",00".
  bool dashes = false;
  if (rest.ends_with(",--") || rest.ends_with(",-")) {
    // The dashes go but the comma stays, so "100,-" becomes "100," with an empty fraction. The
    // flag lets this pass, whereas a typed "100," is refused.
    rest.remove_suffix(rest.ends_with(",--") ? 2 : 1);
    dashes = true;
  }
  const std::size_t comma = rest.find(',');
  std::string_view whole_part = rest.substr(0, comma);
  std::string_view fraction =
      comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  const bool no_decimals = dashes && fraction.empty();
  // A "." or a space is only allowed between groups of three digits;
  // anything else there is most likely a decimal point.
  std::string digits;
  std::size_t group = 0;
  bool points = false, spaces = false;
  for (std::size_t k = 0; k < whole_part.size();) {
    const char c = whole_part[k];
    const std::size_t space = group_space(whole_part.substr(k));
    if (c == '.' || space > 0) {
      const std::size_t mark = c == '.' ? 1 : space;
      const std::string_view after = whole_part.substr(k + mark);
      std::size_t run = 0;
      while (run < after.size() && is_digit(after[run])) ++run;
      // Looks ahead to see that exactly three digits follow, up to the end or to the next mark.
      // "1.50" has two and "1.5000" four, so neither is silently read as 150 or 15000.
      const bool three =
          run == 3 && (run == after.size() || after[run] == '.' || group_space(after.substr(run)) > 0);
      if (!three) {
        return result::fail(text(c == '.' ? say::amount_point_not_three : say::amount_space_not_three, q));
      }
      // The digits before the mark must number one to three: ".500" has none and "1234.567" has
      // four.
      if (group == 0 || group > 3) return result::fail(text(say::amount_group, q, example));
      (c == '.' ? points : spaces) = true;
      // One amount may use points or spaces but not both, so "1.234 567" is refused.
      if (points && spaces) return result::fail(text(say::amount_mixed_groups, q));
      group = 0;
      k += mark;
    } else if (is_digit(c)) {
      digits += c;
      ++group;
      ++k;
    } else {
      return result::fail(text(say::amount_not, q, example));
    }
  }
  // Empty digits cover both an empty text and ",50". If the fraction contains a further mark, as
  // in "1,234.50", the message speaks of two marks, since this looks like the English notation.
  if (digits.empty() || (comma != std::string_view::npos && !no_decimals && !all_digits(fraction))) {
    if (fraction.find('.') != std::string_view::npos ||
        fraction.find(',') != std::string_view::npos) {
      return result::fail(text(say::amount_two_marks, q, example));
    }
    return result::fail(text(say::amount_not, q, example));
  }
  if (whole) {
    // Zeros after the comma do not change a whole amount, so "10,00" passes and "10,50" does not.
    // "10,000" is refused as well, because its three places could be meant as thousands.
    if (fraction.size() > 2 || fraction.find_first_not_of('0') != std::string_view::npos) {
      return result::fail(text(say::amount_whole, q, unit_named(unit)));
    }
  } else if (fraction.size() > 2) {
    return result::fail(text(say::amount_decimals, q, std::to_string(fraction.size()), example));
  }
  const std::string_view significant = without_leading_zeros(digits);
  // This limit has to come before value_of(), which would overflow on a long row of digits.
  if (significant.size() > static_cast<std::size_t>(integer_digits)) {
    return result::fail(text(say::amount_too_large, q, largest(integer_digits, whole ? 0 : 2)));
  }
  std::int64_t cents = value_of(significant) * 100;
  if (!whole && !fraction.empty()) {
    // A single decimal counts tenths: ",5" is 50 hundredths, while ",05" is 5.
    cents += value_of(fraction) * (fraction.size() == 1 ? 10 : 1);
  }
  return result::ok(cents);
}

// The result counts units of the last decimal: with 2 decimals "6,5 %" gives 650. Comma and point
// both serve as the decimal mark, which is unambiguous because a rate has at most two digits
// before it and needs no groups.
parsed<int> rate(std::string_view typed, int decimals) {
  using result = parsed<int>;
  const std::string q = quoted(typed);
  const std::string most = "99," + std::string(static_cast<std::size_t>(decimals), '9');
  if (!typed.empty() && typed.front() == '-') return result::fail(text(say::rate_negative, q, most));
  std::string_view number = typed;
  if (number.ends_with('%')) number = without_trailing_space(number.substr(0, number.size() - 1));
  const std::size_t mark = number.find_first_of(",.");
  const std::string_view whole = number.substr(0, mark);
  const std::string_view fraction =
      mark == std::string_view::npos ? std::string_view{} : number.substr(mark + 1);
  if (!all_digits(whole) || (mark != std::string_view::npos && !all_digits(fraction))) {
    return result::fail(text(say::rate_not, q, most));
  }
  if (fraction.size() > static_cast<std::size_t>(decimals)) {
    return result::fail(text(say::rate_decimals, q, std::to_string(fraction.size()),
                             std::to_string(decimals), decimals == 2 ? "6,25" : "6,125"));
  }
  const std::string_view significant = without_leading_zeros(whole);
  // Three significant digits mean 100 or more. Checking this before the conversion also keeps the
  // value within an int.
  if (significant.size() > 2) return result::fail(text(say::rate_hundred, q, most));
  int scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  int units = static_cast<int>(value_of(significant)) * scale;
  int place = scale;
  // Each decimal is worth a tenth of the one before it, and places left out count as 0. For "6,5"
  // with 2 decimals, units begins at 600, place drops from 100 to 10, and 5 * 10 makes 650.
  for (char c : fraction) {
    place /= 10;
    units += (c - '0') * place;
  }
  return result::ok(units);
}

// Splits at spaces and tabs, then hands each word to rate(). All three are checked even after a
// fault, so one message can number each wrong rate.
parsed<std::array<int, 3>> three_rates(std::string_view typed) {
  using result = parsed<std::array<int, 3>>;
  // The rates, each with the "%" that stands apart after it.
  std::vector<std::string_view> words;
  std::string_view rest = typed;
  while (true) {
    rest = trimmed(rest);
    if (rest.empty()) break;
    const std::size_t end = rest.find_first_of(" \t");
    const std::string_view one = rest.substr(0, end);
    // In "6,5 % 7 % 8" the percent sign is a word of its own and would spoil the count. It is
    // joined to the rate before it unless that one already ends with a sign.
    if (one == "%" && !words.empty() && !words.back().ends_with('%')) {
      const char* first = words.back().data();
      // The longer view reaches from the start of the rate to the sign, including the space
      // between. That works because both are parts of the same typed text; rate() takes sign and
      // space off again.
      words.back() = std::string_view(first, static_cast<std::size_t>(one.data() + 1 - first));
    } else {
      words.push_back(one);
    }
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  }
  if (words.size() != 3) {
    return result::fail(words.size() == 1 ? text(say::rates_one, quoted(typed))
                                          : text(say::rates_count, quoted(typed),
                                                 std::to_string(words.size())));
  }
  std::array<int, 3> rates{};
  std::vector<text> faults;
  for (std::size_t k = 0; k < 3; ++k) {
    const parsed<int> r = rate(words[k]);
    if (r) {
      rates[k] = *r.value;
    } else {
      faults.push_back(text(say::rate_numbered, std::to_string(k + 1), r.error));
    }
  }
  if (!faults.empty()) return result::fail(text::joined(std::move(faults), "; "));
  return result::ok(rates);
}

// A hyphen anywhere selects the order year, month, day, as in 1996-03-01; otherwise points and the
// German order are expected. Whatever follows the second mark belongs to the last part, so a third
// mark makes that part fail the digit check.
parsed<std::chrono::year_month_day> date(std::string_view typed) {
  using result = parsed<std::chrono::year_month_day>;
  const std::string q = quoted(typed);
  std::string_view d, m, y;
  const bool iso = typed.find('-') != std::string_view::npos;
  const char mark = iso ? '-' : '.';
  const std::size_t mark1 = typed.find(mark);
  const std::size_t mark2 = mark1 == std::string_view::npos ? mark1 : typed.find(mark, mark1 + 1);
  if (mark2 == std::string_view::npos) return result::fail(text(say::date_not, q));
  const std::string_view first = typed.substr(0, mark1);
  const std::string_view second = typed.substr(mark1 + 1, mark2 - mark1 - 1);
  const std::string_view third = typed.substr(mark2 + 1);
  if (iso) {
    y = first, m = second, d = third;
  } else {
    d = first, m = second, y = third;
  }
  if (!all_digits(d) || !all_digits(m) || !all_digits(y) || d.size() > 2 || m.size() > 2) {
    return result::fail(text(say::date_not, q));
  }
  // A year of two digits gets its own message instead of a guess at the century. The check also
  // limits the length before value_of() converts the year.
  if (y.size() != 4) return result::fail(text(iso ? say::date_iso_short_year : say::date_short_year, q));
  const int day = static_cast<int>(value_of(d));
  const int month = static_cast<int>(value_of(m));
  const int year = static_cast<int>(value_of(y));
  // The month must be known to be valid before the lines below ask for its last day and look up
  // its name.
  if (auto fault = month_year_fault(typed, month, year)) return result::fail(*fault);
  using namespace std::chrono;
  const year_month_day_last last{std::chrono::year{year} /
                                 std::chrono::month{static_cast<unsigned>(month)} /
                                 std::chrono::last};
  const int days_in_month = static_cast<int>(static_cast<unsigned>(last.day()));
  // The last day comes from the calendar, leap years included: 29.02.2024 is accepted, 29.02.2023
  // is refused with a message that February has 28 days.
  if (day < 1 || day > days_in_month) {
    return result::fail(text(say::date_calendar, q, text(*kMonthNames[month - 1]), std::string(y),
                             std::to_string(days_in_month)));
  }
  return result::ok(std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                    std::chrono::day{static_cast<unsigned>(day)});
}

// Accepts "3/1996" as well as "03.1996". Without a mark the year is empty and fails the digit
// check, and a second mark ends up in the year and fails there too.
parsed<month_and_year> month_year(std::string_view typed) {
  using result = parsed<month_and_year>;
  const std::size_t mark = typed.find_first_of("/.");
  const std::string_view m = typed.substr(0, mark);
  const std::string_view y =
      mark == std::string_view::npos ? std::string_view{} : typed.substr(mark + 1);
  if (!all_digits(m) || !all_digits(y) || m.size() > 2 || y.size() != 4) {
    return result::fail(text(say::month_not, quoted(typed)));
  }
  const int month = static_cast<int>(value_of(m));
  const int year = static_cast<int>(value_of(y));
  if (auto fault = month_year_fault(typed, month, year)) return result::fail(*fault);
  return result::ok({month, year});
}

// Exactly four digits are needed, so "0987" is the year 987 and "96" is refused.
parsed<int> year(std::string_view typed) {
  using result = parsed<int>;
  if (!all_digits(typed) || typed.size() != 4) return result::fail(text(say::year_not, quoted(typed)));
  const int y = static_cast<int>(value_of(typed));
  if (y == 0) return result::fail(text(say::year_zero, quoted(typed)));
  return result::ok(y);
}

namespace {

// A whole number from least to most, with the faults of its unit.
struct count_faults {
  const language::phrase& negative;
  const language::phrase& not_a_count;
  const language::phrase& out_of_range;
};
// least should not be negative, because -1 serves below as the value of a number that is too long.
// Such a number then falls under the same range message as one slightly too large.
parsed<int> count(std::string_view typed, int least, int most, const count_faults& faults) {
  using result = parsed<int>;
  const std::string from = std::to_string(least);
  const std::string to = german(most, 0);
  if (!typed.empty() && typed.front() == '-') {
    return result::fail(text(faults.negative, quoted(typed), from, to));
  }
  if (!all_digits(typed)) return result::fail(text(faults.not_a_count, quoted(typed), from, to));
  const std::string_view significant = without_leading_zeros(typed);
  // Nine digits fit a long on any platform. Leading zeros are gone by now, so "0000000012" is
  // still read as 12.
  const long n = significant.size() > 9 ? -1 : static_cast<long>(value_of(significant));
  if (n < least || n > most) return result::fail(text(faults.out_of_range, quoted(typed), from, to));
  return result::ok(static_cast<int>(n));
}

}  // namespace

parsed<int> years(std::string_view typed, int least) {
  return count(typed, least, 99, {say::years_negative, say::years_not, say::years_range});
}

parsed<int> months(std::string_view typed, int least, int most) {
  return count(typed, least, most, {say::months_negative, say::months_not, say::months_range});
}

namespace {

// What a typewriter writes for a typographic sign that code page 437 lacks.
struct typewritten {
  char32_t code;
  std::string_view as;
};
constexpr typewritten kTypewritten[] = {
    {U'\u201E', "\""}, {U'\u201C', "\""}, {U'\u201D', "\""}, {U'\u201A', "'"},
    {U'\u2018', "'"},  {U'\u2019', "'"},  {U'\u2013', "-"},  {U'\u2014', "-"},
    {U'\u2026', "..."}, {U'\u20AC', "EUR"},
};

// Covers the two control ranges and DEL. title() names such characters by code alone, as printing
// them could be invisible or disturb the terminal.
bool is_control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

}  // namespace

// Converts the title to one byte per character of code page 437. Characters with a typewriter
// spelling are replaced and noted; others are gathered, and a single one of them makes the title
// fail. Missing characters are reported before an excessive length.
parsed<std::string> title(std::string_view utf8) {
  using result = parsed<std::string>;
  std::string bytes;
  std::vector<text> missing;        // each character without a byte, once
  std::vector<char32_t> seen;
  std::vector<text> notes;
  std::vector<char32_t> replaced;
  std::string_view rest = utf8;
  while (!rest.empty()) {
    const utf8_character c = first_utf8_character(rest);
    // A length of 0 marks bytes that are not UTF-8. Returning here is also what ends the loop,
    // which could not move past them.
    if (c.length == 0) return result::fail(text(say::title_not_utf8, quoted(utf8)));
    const std::string_view glyph = rest.substr(0, c.length);
    rest.remove_prefix(c.length);
    // The code page is asked first, so a sign that it contains is kept and the table of
    // replacements applies to the rest.
    if (const std::optional<char> byte = cp437_byte(c.code)) {
      bytes += *byte;
      continue;
    }
    const auto typed = std::find_if(std::begin(kTypewritten), std::end(kTypewritten),
                                    [&](const typewritten& t) { return t.code == c.code; });
    if (typed != std::end(kTypewritten)) {
      bytes += typed->as;
      if (std::find(replaced.begin(), replaced.end(), c.code) == replaced.end()) {
        replaced.push_back(c.code);
        notes.push_back(text(say::title_replaced, std::string(glyph), std::string(typed->as)));
      }
      continue;
    }
    if (std::find(seen.begin(), seen.end(), c.code) != seen.end()) continue;
    seen.push_back(c.code);
    missing.push_back(is_control(c.code) ? "(" + code_point(c.code) + ")"
                                         : "\"" + std::string(glyph) + "\" (" +
                                               code_point(c.code) + ")");
  }
  if (!missing.empty()) {
    if (missing.size() == 1) return result::fail(text(say::title_character, missing.front()));
    // The last character is taken out of the list so that it can be joined with "and" while commas
    // separate the others.
    text last = std::move(missing.back());
    missing.pop_back();
    return result::fail(
        text(say::title_characters, text(say::list_and, text::joined(std::move(missing), ", "), last)));
  }
  // Measured after the conversion, because that is what gets printed: an umlaut counts as one, but
  // an ellipsis as three and a euro sign as "EUR".
  if (bytes.size() > static_cast<std::size_t>(kTitleWidth)) {
    return result::fail(text(say::title_too_long, quoted(utf8), std::to_string(bytes.size()),
                             std::to_string(kTitleWidth)));
  }
  return result::ok(std::move(bytes), std::move(notes));
}

// Returns the position in the list and not the name, so callers can use it as an index into a
// second table in the same order.
std::optional<std::size_t> choice(std::string_view typed, std::span<const std::string_view> names,
                                  bool any_case) {
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (any_case ? same_letters(typed, names[k]) : typed == names[k]) return k;
  }
  return std::nullopt;
}

// Offers the nearest name if there is one and otherwise the phrase that lists the choices.
text not_a_choice(std::string_view typed, std::span<const std::string_view> names,
                  const language::phrase& short_fault, const language::phrase& listed_fault) {
  const std::string_view near = language::nearest(typed, names);
  if (!near.empty()) return text(say::did_you_mean, text(short_fault, quoted(typed)), std::string(near));
  return text(listed_fault, quoted(typed));
}

namespace {

// A method's name as compared: ASCII letters in lower case, the umlauts as
// ae, oe, ue (of either case) and ß as ss, without spaces, tabs, hyphens,
// underscores and parentheses.
std::string folded(std::string_view name) {
  std::string out;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const char c = name[k];
    if (c == ' ' || c == '\t' || c == '-' || c == '_' || c == '(' || c == ')') continue;
    // These umlauts and ß are two bytes in UTF-8 that begin with C3. Both are consumed together;
    // any other character with this first byte is copied unchanged.
    if (c == '\xC3' && k + 1 < name.size()) {
      const char* spelled = nullptr;
      switch (name[k + 1]) {
        case '\x84': case '\xA4': spelled = "ae"; break;
        case '\x96': case '\xB6': spelled = "oe"; break;
        case '\x9C': case '\xBC': spelled = "ue"; break;
        case '\x9F': spelled = "ss"; break;
        default: break;
      }
      if (spelled != nullptr) {
        out += spelled;
        ++k;
        continue;
      }
    }
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return out;
}

}  // namespace

// Collects the name, label and further spellings of each method in three lists that share one
// index: the folded form to compare, the written form to show, and the row to which it belongs.
parsed<figures::day_count> day_count(std::string_view typed) {
  using result = parsed<figures::day_count>;
  std::vector<std::string> names;     // folded
  std::vector<std::string_view> shown;  // as the row writes them
  std::vector<int> group;
  for (std::size_t row = 0; row < std::size(figures::kDayCounts); ++row) {
    const figures::day_count_row& r = figures::kDayCounts[row];
    const auto add = [&](std::string_view name) {
      names.push_back(folded(name));
      shown.push_back(name);
      group.push_back(static_cast<int>(row));
    };
    add(r.name);
    add(r.label);
    for (std::string_view spelling : r.spellings) add(spelling);
  }
  const std::string key = folded(typed);
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == key) return result::ok(figures::kDayCounts[group[k]].method);
  }
  // These views point into the strings of names, so names must not be changed from here on.
  const std::vector<std::string_view> keys(names.begin(), names.end());
  if (const std::optional<std::size_t> near = language::nearest_of(key, keys, group)) {
    // Suggests the spelling as the table writes it, since the folded form has lost its spaces and
    // capitals.
    return result::fail(text(say::did_you_mean, text(say::day_count_not, quoted(typed)),
                             std::string(shown[*near])));
  }
  return result::fail(text(say::day_count_choices, quoted(typed)));
}

// The code may be typed in either case. The index found among the names is used for kCompoundings,
// so both lists must keep the same order.
parsed<figures::compounding> compounding(std::string_view typed) {
  using result = parsed<figures::compounding>;
  const auto& names = figures::kCompoundingNames;
  if (const auto k = choice(typed, names, true)) return result::ok(figures::kCompoundings[*k].code);
  return result::fail(not_a_choice(typed, names, say::compounding_not, say::compounding_choices));
}

// Here the case does matter. The modes are listed in the order of kOutputs, and a new output has
// to be added at the same place in both.
parsed<report_mode> output(std::string_view typed) {
  using result = parsed<report_mode>;
  constexpr report_mode modes[] = {report_mode::report_file, report_mode::epson_double_strike,
                                   report_mode::epson_emphasized, report_mode::pcl_bold};
  if (const auto k = choice(typed, kOutputs, false)) return result::ok(modes[*k]);
  return result::fail(not_a_choice(typed, kOutputs, say::output_not, say::output_choices));
}

}  // namespace quantomat::launcher::input
