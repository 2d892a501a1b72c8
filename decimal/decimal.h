// Exact decimal arithmetic of 40 digits, 20 before and 20 after the point,
// with truncating multiplication and division and rounded or truncated
// stores into digit fields. No floating point anywhere.
//
// Exact domain: every result below 10^20 in magnitude. Beyond it a result
// keeps its 40 lowest digits (the integer digits from the 21st on are
// dropped, as a store drops them) with the sign of the exact result; this
// holds for every operand, so no operation is undefined or can fail.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/digit_field.h"

namespace quantomat {

// A sign and 40 decimal digits: ± d1 … d20 , d21 … d40. Zero is always plus.
class decimal_value {
 public:
  // Plus zero.
  constexpr decimal_value() = default;

  // Returns the value written as "-123.45" (sign, digits, point and digits
  // all optional); more than 20 decimals are cut, more than 20 integer
  // digits keep their lowest 20. Nothing for any other text.
  static std::optional<decimal_value> parse(std::string_view text);

  bool is_negative() const { return static_cast<std::int64_t>(scaled_[2]) < 0; }
  bool is_zero() const { return (scaled_[0] | scaled_[1] | scaled_[2]) == 0; }
  // The value as "-123.45600000000000000000": sign only when minus, the
  // integer digits without leading zeros, the point and all 20 decimals.
  std::string to_string() const;

  friend bool operator==(const decimal_value&, const decimal_value&) = default;

 private:
  friend struct decimal_access;
  // The value × 10^20 as a 192-bit two's complement integer, little-endian;
  // its magnitude is below 10^40, and zero has one form, plus.
  std::array<std::uint64_t, 3> scaled_{};
};

// Returns the value of a constant of the formulas, written as parse takes
// it ("6.50"); a text parse refuses throws std::bad_optional_access.
decimal_value decimal_constant(std::string_view text);

// The value of a digit field: each character counts with its low four bits
// (so "0" to "9" are their digits and a space is 0); always plus.
decimal_value load_digits(const digit_field& field);

// a + b, exact.
decimal_value add(const decimal_value& a, const decimal_value& b);
// a − b, exact.
decimal_value subtract(const decimal_value& a, const decimal_value& b);
// a × b, cut after the 20th decimal toward zero.
decimal_value multiply(const decimal_value& a, const decimal_value& b);
// a ÷ b, cut after the 20th decimal toward zero; plus zero when b is zero.
decimal_value divide(const decimal_value& a, const decimal_value& b);

// Returns the integer part of the magnitude, or cap when it is larger
// (cap at least 0).
int integer_part_up_to(const decimal_value& v, int cap);

// Stores the magnitude into digits(n, s): decimals after the s-th dropped,
// then the n lowest digits kept (n up to 40, s up to 20). When a dropped
// high-order digit is not zero the field carries the overflow mark; its
// characters are still the n lowest digits.
digit_field store_truncated(const decimal_value& v, int n, int s);
// As store_truncated, after adding half a unit of the s-th decimal to the
// magnitude: half away from zero.
digit_field store_rounded(const decimal_value& v, int n, int s);

}  // namespace quantomat
