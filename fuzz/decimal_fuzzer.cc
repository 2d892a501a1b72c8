// The decimal operations on arbitrary values: no crash, no undefined
// behaviour, and the algebra that must hold exactly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "decimal/decimal.h"

using namespace quantomat;

namespace {

// Up to 40 digits from the bytes, the first byte choosing sign and point.
decimal_value value_of(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  std::string text = data[0] & 1 ? "-" : "";
  const std::size_t point = (data[0] >> 1) % 21;
  std::string digits;
  for (std::size_t i = 1; i < size && digits.size() < 40; ++i) digits.push_back(static_cast<char>('0' + data[i] % 10));
  if (digits.empty()) digits = "0";
  const std::size_t integer = digits.size() > point ? digits.size() - point : 0;
  text += digits.substr(0, integer).empty() ? "0" : digits.substr(0, integer);
  text += "." + digits.substr(integer);
  return decimal_value::parse(text).value();
}

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t half = size / 2;
  const decimal_value a = value_of(data, half);
  const decimal_value b = value_of(data + half, size - half);
  const decimal_value zero;

  check(add(a, b) == add(b, a));
  check(multiply(a, b) == multiply(b, a));
  check(subtract(a, a) == zero);
  // Inside the domain nothing wraps: a − b + b is a again.
  const decimal_value bound = decimal_value::parse("50000000000000000000").value();
  auto inside = [&](const decimal_value& v) {
    return subtract(bound, v).is_negative() == false && add(bound, v).is_negative() == false &&
           !subtract(bound, v).is_zero() && !add(bound, v).is_zero();
  };
  if (inside(a) && inside(b)) check(add(subtract(a, b), b) == a);
  check(divide(a, zero) == zero);
  for (const decimal_value& r : {add(a, b), subtract(a, b), multiply(a, b), divide(a, b)}) {
    check(!(r.is_zero() && r.is_negative()));
    check(decimal_value::parse(r.to_string()).value() == r);
  }
  const int n = size > 0 ? data[0] % 41 : 13;
  const int s = size > 1 ? data[1] % 21 : 4;
  const digit_field rounded = store_rounded(a, n, s);
  const digit_field truncated = store_truncated(a, n, s);
  check(rounded.length() == n && truncated.length() == n);
  for (char c : rounded.chars()) check(c >= '0' && c <= '9');
  // A truncated store of a value of at most n - s integer digits loads back
  // as the value cut after s decimals.
  check(load_digits(store_truncated(load_digits(truncated), n, s)) == load_digits(truncated));
  return 0;
}
