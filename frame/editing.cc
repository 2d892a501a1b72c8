/*
 * Turns numeric fields into fixed-width report text. edit_digits walks a layout from left to right
 * and emits one character for each layout character, so a column keeps its width whatever the
 * value. The period and month-and-year composites are built from edit_digits calls joined by "/",
 * while the date copies its fields directly.
 */
#include "frame/editing.h"

namespace quantomat {

std::optional<edit_layout> edit_layout::parse(std::string_view pattern) {
  if (pattern.size() > kMaxWidth) return std::nullopt;
  // Without a comma both searches return npos and agree; with two they differ.
  if (pattern.find(',') != pattern.rfind(',')) return std::nullopt;
  for (char c : pattern) {
    if (c != 'Z' && c != '9' && c != '.' && c != ',') return std::nullopt;
  }
  edit_layout layout;
  layout.pattern_.append(pattern);
  return layout;
}

edited_text edit_digits(const digit_field& field, const edit_layout& layout) {
  // Tested first, because the low-order digits left in an outgrown field would print as a
  // believable but wrong amount.
  if (field.overflowed()) return overflow_mark(layout);
  const std::string_view pattern = layout.view();
  const std::string_view integer_layout = pattern.substr(0, pattern.find(','));
  int integer_positions = 0;
  for (char c : integer_layout) integer_positions += c == 'Z' || c == '9';

  // Position p takes integer character p - missing: surplus high-order
  // characters are skipped, missing ones read as "0".
  const std::string_view integer = field.integer_chars();
  // Negative when the field is too long: "123" in "Z9" gives -1, so position 0 reads index 1 and
  // "23" prints.
  const int missing = integer_positions - static_cast<int>(integer.size());
  auto integer_char = [&](int position) {
    const int index = position - missing;
    return index < 0 ? '0' : integer[static_cast<std::size_t>(index)];
  };
  const std::string_view decimals = field.decimal_chars();

  edited_text out;
  bool suppressing = true;
  bool in_decimals = false;
  int next_integer = 0;
  std::size_t next_decimal = 0;
  for (char c : pattern) {
    if (c == ',') {
      in_decimals = true;
      out.push_back(',');
    } else if (in_decimals) {
      if (c == '.') {
        out.push_back('.');
      } else {
        // Surplus decimals are cut, not rounded.
        out.push_back(next_decimal < decimals.size() ? decimals[next_decimal] : '0');
        ++next_decimal;
      }
    } else if (c == '.') {
      // In "ZZ.ZZ9", 01000 has printed its "1" by now and keeps the point, while 00365 gets a
      // space.
      out.push_back(suppressing ? ' ' : '.');
    } else {
      const char digit = integer_char(next_integer++);
      // Only "0" is suppressed; any other character, even a space, ends suppression. So does a 9
      // position, which is why zero in "Z9" prints " 0".
      if (c == 'Z' && suppressing && digit == '0') {
        out.push_back(' ');
      } else {
        out.push_back(digit);
        suppressing = false;
      }
    }
  }
  return out;
}

edited_text overflow_mark(const edit_layout& layout) {
  edited_text out;
  for (char c : layout.view()) out.push_back(c == 'Z' || c == '9' ? '*' : c);
  return out;
}

edited_text edit_date(const digit_field& day, const digit_field& month, const digit_field& year) {
  edited_text out;
  out.append(day.chars());
  out.push_back('.');
  out.append(month.chars());
  out.push_back('.');
  out.append(year.chars());
  return out;
}

// Always nine columns, 2 + 1 + 2 + 1 + 3; months "00011" lose their surplus zeros and print "11".
edited_text edit_period(const digit_field& days, const digit_field& months,
                        const digit_field& years) {
  edited_text out;
  out.append(edit_digits(days, "Z9"));
  out.push_back('/');
  out.append(edit_digits(months, "Z9"));
  out.push_back('/');
  out.append(edit_digits(years, "ZZ9"));
  return out;
}

edited_text edit_month_year(const digit_field& month, const digit_field& year) {
  edited_text out;
  out.append(edit_digits(month, "Z9"));
  out.push_back('/');
  out.append(edit_digits(year, "ZZZ9"));
  return out;
}

}  // namespace quantomat
