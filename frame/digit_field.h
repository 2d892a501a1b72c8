// The numeric field digits(n, s): the form of every number that is passed,
// stored and printed.
#pragma once

#include <cstddef>
#include <string_view>

#include "frame/fixed_text.h"

namespace quantomat {

// n characters, normally the digits "0" to "9", of which the last s are
// decimal places; no sign and no decimal point. A field that a computation
// could not hold whole carries the overflow mark, and prints as the mark.
class digit_field {
 public:
  static constexpr int kMaxLength = 40;

  constexpr digit_field() = default;

  // Takes the characters as they are. A field longer than kMaxLength keeps
  // its kMaxLength low-order characters; the scale is capped at the length.
  constexpr digit_field(std::string_view chars, int scale) {
    if (chars.size() > kMaxLength) chars.remove_prefix(chars.size() - kMaxLength);
    chars_.append(chars);
    scale_ = scale < 0 ? 0 : scale > length() ? length() : scale;
  }

  // Returns digits(n, s) holding n zeros.
  static constexpr digit_field zeros(int length, int scale) {
    digit_field f;
    for (int i = 0; i < length && i < kMaxLength; ++i) f.chars_.push_back('0');
    f.scale_ = scale < 0 ? 0 : scale > f.length() ? f.length() : scale;
    return f;
  }

  // Returns digits(n, s) holding a whole number of its smallest units
  // (cents for s = 2), zero-padded; a value of more than n digits keeps its
  // n low-order digits and carries the overflow mark.
  static constexpr digit_field of(unsigned long long units, int length, int scale) {
    char digits[kMaxLength] = {};
    const int n = length < 0 ? 0 : length > kMaxLength ? kMaxLength : length;
    for (int i = n - 1; i >= 0; --i) {
      digits[i] = static_cast<char>('0' + units % 10);
      units /= 10;
    }
    digit_field f(std::string_view(digits, static_cast<std::size_t>(n)), scale);
    if (units != 0) f.mark_overflow();
    return f;
  }

  constexpr std::string_view chars() const { return chars_.view(); }
  constexpr int length() const { return static_cast<int>(chars_.size()); }
  constexpr int scale() const { return scale_; }
  constexpr std::string_view integer_chars() const {
    return chars().substr(0, static_cast<std::size_t>(length() - scale_));
  }
  constexpr std::string_view decimal_chars() const {
    return chars().substr(static_cast<std::size_t>(length() - scale_));
  }

  // True when the value meant for this field did not fit it.
  constexpr bool overflowed() const { return overflowed_; }
  constexpr void mark_overflow() { overflowed_ = true; }
  // Carries the mark of a field this one was computed from.
  constexpr digit_field& keep_mark_of(const digit_field& source) {
    overflowed_ = overflowed_ || source.overflowed_;
    return *this;
  }

  friend constexpr bool operator==(const digit_field&, const digit_field&) = default;

 private:
  fixed_text<kMaxLength> chars_;
  int scale_ = 0;
  bool overflowed_ = false;
};

}  // namespace quantomat
