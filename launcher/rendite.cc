#include "launcher/rendite.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <vector>

namespace quantomat::launcher::rendite {
namespace {

// Bits of the working precision: about 75 decimal digits.
constexpr mp_bitcnt_t kBits = 256;

// A payment as a term c * x^d of the polynomial in x = (1 + r)^(1/365),
// d the days from its date to the end.
struct term {
  long days;
  mpz_class cents;
};

// The sum of cents * x^days over the terms (sorted by days, most first) and
// its derivative, by Horner's rule over the gaps between their days.
struct sum_and_slope {
  mpf_class value{0, kBits};
  mpf_class slope{0, kBits};
};

sum_and_slope evaluate(const std::vector<term>& terms, const mpf_class& x) {
  std::map<long, mpf_class> powers;  // x^gap by gap
  const auto power = [&](long gap) -> const mpf_class& {
    auto it = powers.find(gap);
    if (it == powers.end()) {
      mpf_class p(0, kBits);
      mpf_pow_ui(p.get_mpf_t(), x.get_mpf_t(), static_cast<unsigned long>(gap));
      it = powers.emplace(gap, std::move(p)).first;
    }
    return it->second;
  };
  sum_and_slope s;
  // After the terms up to k: value = sum c_j x^(d_j - d_k), slope its
  // derivative by x.
  for (std::size_t k = 0; k < terms.size(); ++k) {
    if (k > 0) {
      const long gap = terms[k - 1].days - terms[k].days;
      if (gap > 0) {
        s.slope = s.slope * power(gap) + s.value * gap * power(gap - 1);
        s.value = s.value * power(gap);
      }
    }
    s.value += mpf_class(terms[k].cents, kBits);
  }
  const long last = terms.back().days;
  if (last > 0) {
    s.slope = s.slope * power(last) + s.value * last * power(last - 1);
    s.value = s.value * power(last);
  }
  return s;
}

// The root y = ln x of sum c e^(d y) = end in long double, by Newton's
// steps kept inside a bracket that halves where a step would leave it.
long double rough_root(const std::vector<term>& terms, long double end) {
  const auto at = [&](long double y, long double& slope) {
    long double value = -end;
    slope = 0;
    for (const term& t : terms) {
      const long double grown = t.cents.get_d() * std::exp(static_cast<long double>(t.days) * y);
      value += grown;
      slope += grown * static_cast<long double>(t.days);
    }
    return value;
  };
  long double slope = 0;
  long double lo = -1.0L / 365, hi = 1.0L / 365;
  while (at(lo, slope) > 0) lo *= 2;
  while (at(hi, slope) < 0) hi *= 2;
  long double y = (lo + hi) / 2;
  for (int step = 0; step < 200; ++step) {
    const long double value = at(y, slope);
    if (value > 0) hi = y; else lo = y;
    long double next = slope > 0 ? y - value / slope : lo - 1;
    if (!(next > lo && next < hi)) next = (lo + hi) / 2;
    if (std::fabs(next - y) <= 1e-19L * std::max(1.0L, std::fabs(y))) return next;
    y = next;
  }
  return y;
}

}  // namespace

std::optional<long> annual_rate(std::span<const payment> payments, figures::date end,
                                const mpz_class& end_value) {
  using std::chrono::sys_days;
  std::vector<term> terms;
  mpz_class at_end = 0;
  for (const payment& p : payments) {
    const long days = std::max(0L, static_cast<long>((sys_days(end) - sys_days(p.when)).count()));
    if (days == 0) at_end += p.cents; else terms.push_back({days, p.cents});
  }
  const mpz_class grown = end_value - at_end;  // what the earlier payments grew to
  if (terms.empty() || grown <= 0) return std::nullopt;
  std::sort(terms.begin(), terms.end(), [](const term& a, const term& b) { return a.days > b.days; });

  // Newton's steps on sum c x^d = grown, from the long double root: each
  // doubles the digits, so a few reach the working precision.
  const mpf_class target(grown, kBits);
  mpf_class x(static_cast<double>(std::exp(rough_root(terms, grown.get_d()))), kBits);
  const mpf_class tolerance(mpf_class(1, kBits) >> 240);
  for (int step = 0; step < 12; ++step) {
    const sum_and_slope s = evaluate(terms, x);
    const mpf_class change = (s.value - target) / s.slope;
    x -= change;
    if (abs(change) <= tolerance * x) break;
  }

  // r = x^365 - 1 in hundredths of a percent, rounded half up; a value a
  // hair below a half (the last digits' error) is the half.
  mpf_class r(0, kBits);
  mpf_pow_ui(r.get_mpf_t(), x.get_mpf_t(), 365);
  const mpf_class shifted = (r - 1) * 10000 + mpf_class(0.5, kBits);
  const mpf_class whole = floor(shifted);
  const mpf_class hair(mpf_class(1, kBits) >> 200);
  const mpf_class rounded = shifted - whole >= 1 - hair ? whole + 1 : whole;
  return rounded.get_si();
}

}  // namespace quantomat::launcher::rendite
