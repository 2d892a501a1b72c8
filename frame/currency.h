// The currency a report names. The figures are the same numbers in either;
// only the unit printed after each amount differs.
#pragma once

#include <string_view>

namespace quantomat {

enum class currency { dm, eur };

// The unit as the report prints it: "DM" or "EUR" (ASCII, so the same in
// code page 437).
constexpr std::string_view unit_of(currency c) { return c == currency::eur ? "EUR" : "DM"; }

}  // namespace quantomat
