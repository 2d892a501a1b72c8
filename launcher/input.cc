#include "launcher/input.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "frame/cp437.h"
#include "frame/outside_text.h"
#include "frame/parameters.h"

namespace quantomat::launcher::input {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// The checks shared by dates and months: month and year ranges.
std::optional<std::string> month_year_fault(std::string_view text, int month, int year) {
  if (year == 0) return quoted(text) + " has the year 0000; years go from 0001 to 9999";
  if (month < 1 || month > 12) {
    return quoted(text) + " has no month " + std::to_string(month) + "; months go from 01 to 12";
  }
  return std::nullopt;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string quoted(std::string_view text) { return quoted_text(text); }

std::string shown_name(std::string_view name) {
  const bool plain =
      std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
  return plain && !name.empty() ? std::string(name) : quoted(name);
}

std::string german_digits(std::string_view digits, int decimals) {
  std::string s(digits);
  if (s.size() <= static_cast<std::size_t>(decimals)) {
    s.insert(0, static_cast<std::size_t>(decimals) + 1 - s.size(), '0');
  }
  const std::string fraction = s.substr(s.size() - static_cast<std::size_t>(decimals));
  const std::string whole = s.substr(0, s.size() - static_cast<std::size_t>(decimals));
  std::string out;
  for (std::size_t k = 0; k < whole.size(); ++k) {
    if (k > 0 && (whole.size() - k) % 3 == 0) out += '.';
    out += whole[k];
  }
  if (decimals > 0) out += "," + fraction;
  return out;
}

std::string german(std::int64_t value, int decimals) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  return (value < 0 ? "-" : "") + german_digits(digits, decimals);
}

parsed<std::int64_t> amount(std::string_view text, int integer_digits, bool whole_dm) {
  using result = parsed<std::int64_t>;
  const std::string example = whole_dm ? "10.000" : "10.000,50";
  const std::string q = quoted(text);
  if (!text.empty() && text.front() == '-') {
    return result::fail(q + " is negative; amounts go from 0 to " +
                        largest(integer_digits, whole_dm ? 0 : 2));
  }
  const std::size_t comma = text.find(',');
  std::string_view whole = text.substr(0, comma);
  std::string_view fraction =
      comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  // A "." is only allowed between groups of three digits; anything else
  // there is most likely a decimal point.
  std::string digits;
  std::size_t group = 0;
  for (std::size_t k = 0; k < whole.size(); ++k) {
    const char c = whole[k];
    if (c == '.') {
      const std::string_view after = whole.substr(k + 1);
      std::size_t run = 0;
      while (run < after.size() && is_digit(after[run])) ++run;
      const bool three = run == 3 && (run == after.size() || after[run] == '.');
      if (!three) {
        return result::fail(q +
                            " has a \".\" that is not followed by three digits; "
                            "use a comma for decimals, as in 1,50 (a \".\" only between thousands, "
                            "as in 10.000)");
      }
      if (group == 0 || group > 3) {
        return result::fail(q +
                            " is not an amount; a \".\" may only stand between groups of "
                            "three digits, as in " +
                            example);
      }
      group = 0;
    } else if (is_digit(c)) {
      digits += c;
      ++group;
    } else {
      return result::fail(q +
                          " is not an amount; write digits with a comma before the "
                          "decimals, as in " +
                          example);
    }
  }
  if (digits.empty() || (comma != std::string_view::npos && !all_digits(fraction))) {
    if (fraction.find('.') != std::string_view::npos ||
        fraction.find(',') != std::string_view::npos) {
      return result::fail(q +
                          " is not an amount; write a \".\" between thousands and one comma "
                          "before the decimals, as in " +
                          example);
    }
    return result::fail(q +
                        " is not an amount; write digits with a comma before the "
                        "decimals, as in " +
                        example);
  }
  if (whole_dm) {
    if (fraction.size() > 2 || fraction.find_first_not_of('0') != std::string_view::npos) {
      return result::fail(q + " has decimals; this field takes whole DM, as in 100 or 100,00");
    }
  } else if (fraction.size() > 2) {
    return result::fail(q + " has " + std::to_string(fraction.size()) +
                        " decimals; at most 2 are allowed, as in " + example);
  }
  const std::string_view significant = without_leading_zeros(digits);
  if (significant.size() > static_cast<std::size_t>(integer_digits)) {
    return result::fail(q + " does not fit its report field; the largest amount is " +
                        largest(integer_digits, whole_dm ? 0 : 2));
  }
  std::int64_t cents = value_of(significant) * 100;
  if (!whole_dm && !fraction.empty()) {
    cents += value_of(fraction) * (fraction.size() == 1 ? 10 : 1);
  }
  return result::ok(cents);
}

parsed<int> rate(std::string_view text) {
  using result = parsed<int>;
  const std::string q = quoted(text);
  if (!text.empty() && text.front() == '-') {
    return result::fail(q + " is negative; rates go from 0 to 99,99");
  }
  const std::size_t mark = text.find_first_of(",.");
  const std::string_view whole = text.substr(0, mark);
  const std::string_view fraction =
      mark == std::string_view::npos ? std::string_view{} : text.substr(mark + 1);
  if (!all_digits(whole) || (mark != std::string_view::npos && !all_digits(fraction))) {
    return result::fail(q + " is not a rate; write a percentage from 0 to 99,99, as in 6,5");
  }
  if (fraction.size() > 2) {
    return result::fail(q + " has " + std::to_string(fraction.size()) +
                        " decimals; a rate has at most 2, as in 6,25");
  }
  const std::string_view significant = without_leading_zeros(whole);
  if (significant.size() > 2) {
    return result::fail(q + " is 100 % or more; rates go from 0 to 99,99");
  }
  int hundredths = static_cast<int>(value_of(significant)) * 100;
  if (!fraction.empty()) {
    hundredths += static_cast<int>(value_of(fraction)) * (fraction.size() == 1 ? 10 : 1);
  }
  return result::ok(hundredths);
}

parsed<std::array<int, 3>> three_rates(std::string_view text) {
  using result = parsed<std::array<int, 3>>;
  std::array<int, 3> rates{};
  std::size_t count = 0;
  std::string faults;
  std::string_view rest = text;
  while (true) {
    rest = trimmed(rest);
    if (rest.empty()) break;
    const std::size_t end = rest.find_first_of(" \t");
    const std::string_view one = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    if (count < 3) {
      const parsed<int> r = rate(one);
      if (r) {
        rates[count] = *r.value;
      } else {
        faults += (faults.empty() ? "" : "; ") + std::string("rate ") + std::to_string(count + 1) +
                  ": " + r.error;
      }
    }
    ++count;
  }
  if (count != 3) {
    return result::fail(quoted(text) + " gives " + std::to_string(count) +
                        (count == 1 ? " rate" : " rates") +
                        "; give exactly three rates separated by spaces, as in 5,5 6,5 7,5");
  }
  if (!faults.empty()) return result::fail(faults);
  return result::ok(rates);
}

parsed<std::chrono::year_month_day> date(std::string_view text) {
  using result = parsed<std::chrono::year_month_day>;
  const std::string q = quoted(text);
  const std::size_t dot1 = text.find('.');
  const std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : text.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) {
    return result::fail(q + " is not a date; write TT.MM.JJJJ, as in 05.01.1996");
  }
  const std::string_view d = text.substr(0, dot1);
  const std::string_view m = text.substr(dot1 + 1, dot2 - dot1 - 1);
  const std::string_view y = text.substr(dot2 + 1);
  if (!all_digits(d) || !all_digits(m) || !all_digits(y) || d.size() > 2 || m.size() > 2) {
    return result::fail(q + " is not a date; write TT.MM.JJJJ, as in 05.01.1996");
  }
  if (y.size() != 4) {
    return result::fail(q + " has no four-digit year; write TT.MM.JJJJ, as in 05.01.1996");
  }
  const int day = static_cast<int>(value_of(d));
  const int month = static_cast<int>(value_of(m));
  const int year = static_cast<int>(value_of(y));
  if (auto fault = month_year_fault(text, month, year)) return result::fail(*fault);
  using namespace std::chrono;
  const year_month_day_last last{std::chrono::year{year} /
                                 std::chrono::month{static_cast<unsigned>(month)} /
                                 std::chrono::last};
  const int days_in_month = static_cast<int>(static_cast<unsigned>(last.day()));
  if (day < 1 || day > days_in_month) {
    return result::fail(q + " is not a calendar date: " + kMonthNames[month - 1] + " " +
                        std::string(y) + " has " + std::to_string(days_in_month) + " days");
  }
  return result::ok(std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                    std::chrono::day{static_cast<unsigned>(day)});
}

parsed<month_and_year> month_year(std::string_view text) {
  using result = parsed<month_and_year>;
  const std::string q = quoted(text);
  const std::size_t mark = text.find_first_of("/.");
  const std::string_view m = text.substr(0, mark);
  const std::string_view y =
      mark == std::string_view::npos ? std::string_view{} : text.substr(mark + 1);
  if (!all_digits(m) || !all_digits(y) || m.size() > 2 || y.size() != 4) {
    return result::fail(q + " is not a month; write MM/JJJJ, as in 01/1996");
  }
  const int month = static_cast<int>(value_of(m));
  const int year = static_cast<int>(value_of(y));
  if (auto fault = month_year_fault(text, month, year)) return result::fail(*fault);
  return result::ok({month, year});
}

parsed<int> year(std::string_view text) {
  using result = parsed<int>;
  if (!all_digits(text) || text.size() != 4) {
    return result::fail(quoted(text) + " is not a year; write four digits, as in 1996");
  }
  const int y = static_cast<int>(value_of(text));
  if (y == 0) return result::fail(quoted(text) + " is the year 0000; years go from 0001 to 9999");
  return result::ok(y);
}

parsed<int> years(std::string_view text, int least) {
  using result = parsed<int>;
  const std::string range = std::to_string(least) + " to 99";
  if (!text.empty() && text.front() == '-') {
    return result::fail(quoted(text) + " is negative; give whole years from " + range);
  }
  if (!all_digits(text)) {
    return result::fail(quoted(text) + " is not a number of years; give whole years from " + range);
  }
  const std::string_view significant = without_leading_zeros(text);
  const int n = significant.size() > 2 ? 100 : static_cast<int>(value_of(significant));
  if (n < least || n > 99) {
    return result::fail(quoted(text) + " is out of range; give whole years from " + range);
  }
  return result::ok(n);
}

parsed<std::string> title(std::string_view utf8) {
  using result = parsed<std::string>;
  std::string bytes;
  std::string_view rest = utf8;
  while (!rest.empty()) {
    const utf8_character c = first_utf8_character(rest);
    if (c.length == 0) {
      return result::fail(quoted(utf8) + " is not UTF-8 text");
    }
    const std::optional<char> byte = cp437_byte(c.code);
    if (!byte) {
      const std::string shown = c.code < 0x20 || c.code == 0x7F || (c.code >= 0x80 && c.code < 0xA0)
                                    ? std::string{}
                                    : "\"" + std::string(rest.substr(0, c.length)) + "\" ";
      return result::fail("the character " + shown + "(" + code_point(c.code) +
                          ") has no code page 437 byte; a title takes letters, digits and "
                          "signs of code page 437, such as ä, ö, ü and ß");
    }
    bytes += *byte;
    rest.remove_prefix(c.length);
  }
  if (bytes.size() > static_cast<std::size_t>(kTitleWidth)) {
    return result::fail(quoted(utf8) + " has " + std::to_string(bytes.size()) +
                        " characters; a title holds at most " + std::to_string(kTitleWidth));
  }
  return result::ok(std::move(bytes));
}

parsed<report_mode> output(std::string_view text) {
  using result = parsed<report_mode>;
  if (text == "datei") return result::ok(report_mode::report_file);
  if (text == "epson-doppeldruck") return result::ok(report_mode::epson_double_strike);
  if (text == "epson-fett") return result::ok(report_mode::epson_emphasized);
  if (text == "pcl") return result::ok(report_mode::pcl_bold);
  return result::fail(quoted(text) +
                      " is not an output; give datei (QUANTOMA.TXT), epson-doppeldruck, "
                      "epson-fett or pcl (the printer)");
}

}  // namespace quantomat::launcher::input
