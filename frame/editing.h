// Printing numeric fields in the German style: "." between groups of
// thousands, "," before the decimals, leading zeros as spaces.
#pragma once

#include <optional>
#include <string_view>

#include "frame/digit_field.h"
#include "frame/fixed_text.h"

namespace quantomat {

// An edit layout: a string of Z (suppressible digit), 9 (digit), "." and
// "," that fixes how a field prints, one column per character.
class edit_layout {
 public:
  static constexpr std::size_t kMaxWidth = 32;

  // A layout of the reports, checked at compile time: Z positions, grouped
  // by "." in threes from the right or not grouped at all, the last one
  // possibly a 9, then optionally ",99" (or ",999" for a rate's thousandths).
  template <std::size_t N>
  consteval edit_layout(const char (&pattern)[N]) : pattern_(std::string_view(pattern, N - 1)) {  // NOLINT
    if (!has_report_shape(std::string_view(pattern, N - 1))) throw "not a layout of the reports";
  }

  // Returns the layout for any string of Z, 9, "." and "," with at most one
  // "," and at most kMaxWidth characters, or nothing.
  static std::optional<edit_layout> parse(std::string_view pattern);

  constexpr std::string_view view() const { return pattern_.view(); }
  constexpr int width() const { return static_cast<int>(pattern_.size()); }

 private:
  constexpr edit_layout() = default;
  static constexpr bool has_report_shape(std::string_view p) {
    const std::size_t comma = p.find(',');
    const std::string_view integer = p.substr(0, comma);
    if (comma != std::string_view::npos && p.substr(comma) != ",99" && p.substr(comma) != ",999") {
      return false;
    }
    if (integer.empty()) return false;
    const bool grouped = integer.find('.') != std::string_view::npos;
    for (std::size_t i = 0; i < integer.size(); ++i) {
      const std::size_t from_right = integer.size() - 1 - i;
      const char c = integer[i];
      if (grouped && from_right % 4 == 3) {
        if (c != '.') return false;
      } else if (c != 'Z' && !(c == '9' && from_right == 0)) {
        return false;
      }
    }
    return integer.front() != '.';
  }

  fixed_text<kMaxWidth> pattern_;
};

using edited_text = fixed_text<edit_layout::kMaxWidth>;

// Edits the field's characters into the layout. Integer characters fill the
// digit positions from the right (surplus high-order characters are not
// printed, missing ones count as "0"); decimal characters fill the decimal
// positions from the left ("0" where the field has none). A Z position prints
// a space while every character before it was "0"; a "." prints only after
// the first printed character. A field with the overflow mark prints as
// overflow_mark(layout).
edited_text edit_digits(const digit_field& field, const edit_layout& layout);

// Returns the layout with every digit position as "*" and the separators
// kept: the print of a value that outgrew its field.
edited_text overflow_mark(const edit_layout& layout);

// The date composite "DD.MM.YYYY": the characters of day, month and year,
// copied unchanged.
edited_text edit_date(const digit_field& day, const digit_field& month, const digit_field& year);

// The period composite: days in Z9, "/", months in Z9, "/", years in ZZ9.
edited_text edit_period(const digit_field& days, const digit_field& months,
                        const digit_field& years);

// The month-and-year composite: month in Z9, "/", year in ZZZ9.
edited_text edit_month_year(const digit_field& month, const digit_field& year);

}  // namespace quantomat
