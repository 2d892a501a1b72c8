// The yearly return of an account, as spreadsheets give it (XIRR,
// XINTZINSFUSS): the rate r at which every payment into the account,
// compounded as (1 + r)^(days to the end / 365) over calendar days, sums to
// what the account holds at the end.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <span>

#include "launcher/figures.h"

namespace quantomat::launcher::rendite {

// One payment into the account: its date and its amount in cents (or
// Pfennig), above 0.
struct payment {
  figures::date when;
  mpz_class cents;
};

// The rate r in hundredths of a percent, rounded half up (399 is 3,99 %),
// with sum of cents * (1 + r)^(days from when to end / 365) = end_value,
// worked out with about 75 significant digits. Payments on or after the end
// count as paid at the end. Nothing when no rate above -100 % gives the end
// value: no payment before the end, or an end value of 0.
//
//   annual_rate({{01.01.2025, 10000}}, 01.01.2026, 10400) is 400 (4,00 %);
//   over the 366 days from 01.01.2028 it is 399 (3,99 %).
std::optional<long> annual_rate(std::span<const payment> payments, figures::date end,
                                const mpz_class& end_value);

// A payment given by its calendar days before the end (0 or less: at the
// end) and its cents in 64 bits, as a table keeps them without making a
// number of each.
struct flow {
  long days = 0;
  std::int64_t cents = 0;
};
// The same rate for such payments.
std::optional<long> annual_rate(std::span<const flow> flows, const mpz_class& end_value);

}  // namespace quantomat::launcher::rendite
