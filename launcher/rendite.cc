#include "launcher/rendite.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>
#include <vector>

namespace quantomat::launcher::rendite {
namespace {

// Bits of the working precision: about 75 decimal digits.
constexpr mp_bitcnt_t kBits = 256;

// A payment as a term c * x^d of the polynomial in x = (1 + r)^(1/365),
// d the days from its date to the end.
struct term {
  long days;
  const mpz_class* cents;  // the payment's, or nothing for small ones
  std::int64_t small = 0;  // the cents of a payment given in 64 bits

  mpf_class exact() const { return cents != nullptr ? mpf_class(*cents, kBits) : mpf_class(static_cast<long>(small), kBits); }
  long double rough() const {
    return cents != nullptr ? static_cast<long double>(cents->get_d()) : static_cast<long double>(small);
  }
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
    s.value += terms[k].exact();
  }
  const long last = terms.back().days;
  if (last > 0) {
    s.slope = s.slope * power(last) + s.value * last * power(last - 1);
    s.value = s.value * power(last);
  }
  return s;
}

// The terms once more for a quick sum in floating point: the amounts in
// order (most days first) and, for each, the gap in days to the term
// before as an index into the distinct gaps, which are few (a month's 28 to
// 31 days).
struct rough_terms {
  std::vector<long double> amounts;
  std::vector<double> amounts_in_double;
  std::vector<int> gap_of;  // -1: no gap (the first term)
  std::vector<long> gaps;   // the distinct gaps, and last the days of the last term
};
rough_terms rough_terms_of(const std::vector<term>& terms) {
  rough_terms r;
  r.amounts.reserve(terms.size());
  r.amounts_in_double.reserve(terms.size());
  r.gap_of.reserve(terms.size() + 1);
  const auto index_of = [&](long gap) {
    const auto at = std::find(r.gaps.begin(), r.gaps.end(), gap);
    if (at != r.gaps.end()) return static_cast<int>(at - r.gaps.begin());
    r.gaps.push_back(gap);
    return static_cast<int>(r.gaps.size() - 1);
  };
  for (std::size_t k = 0; k < terms.size(); ++k) {
    r.amounts.push_back(terms[k].rough());
    r.amounts_in_double.push_back(static_cast<double>(r.amounts.back()));
    r.gap_of.push_back(k == 0 ? -1 : index_of(terms[k - 1].days - terms[k].days));
  }
  r.gap_of.push_back(index_of(terms.back().days));  // from the last term to the end
  return r;
}

// The sum of c x^d and its slope by y at x = e^y, in the floating point
// type: double for the search, long double (an error far below a
// millionth of the sum) for the decision.
template <class F>
struct rough_sum {
  F value = 0;
  F slope = 0;
};
template <class F>
rough_sum<F> rough_evaluate(const rough_terms& terms, F y) {
  const auto& amounts = [&]() -> const auto& {
    if constexpr (std::is_same_v<F, double>) {
      return terms.amounts_in_double;
    } else {
      return terms.amounts;
    }
  }();
  std::vector<F> powers(terms.gaps.size());
  for (std::size_t g = 0; g < powers.size(); ++g) powers[g] = std::exp(y * static_cast<F>(terms.gaps[g]));
  // After the terms up to k: value = sum c_j e^(y (d_j - d_k)), and
  // weighted = sum c_j (d_j - d_k) e^(y (d_j - d_k)), so that the slope at
  // the end is sum c_j d_j e^(y d_j).
  F value = 0, weighted = 0;
  const std::size_t n = amounts.size();
  for (std::size_t k = 0; k <= n; ++k) {
    const int g = terms.gap_of[k];
    if (g >= 0) {
      const F p = powers[static_cast<std::size_t>(g)];
      weighted = (weighted + value * static_cast<F>(terms.gaps[static_cast<std::size_t>(g)])) * p;
      value *= p;
    }
    if (k < n) value += amounts[k];
  }
  return {value, weighted};
}

// The root y = ln x of sum c e^(d y) = end in double, by Newton's steps on
// the logarithm of the sum, which is nearly a line in y (the sum itself
// bends too much for long plans to take such steps), kept inside the
// bracket found so far.
double rough_root(const rough_terms& terms, double end) {
  const double goal = std::log(end);
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  double y = 0;
  for (int step = 0; step < 200; ++step) {
    const rough_sum<double> s = rough_evaluate(terms, y);
    if (!(s.value > 0) || !std::isfinite(s.value) || !(s.slope > 0) || !std::isfinite(s.slope)) {
      // Out of the floating point range: back towards the bracket.
      hi = std::min(hi, y);
      y = std::isfinite(lo) ? (lo + y) / 2 : y / 2 - 1.0 / 365;
      continue;
    }
    const double off = std::log(s.value) - goal;
    if (off > 0) hi = y; else lo = y;
    double next = y - off * s.value / s.slope;
    if (!(next > lo && next < hi)) {
      next = std::isfinite(lo) && std::isfinite(hi) ? (lo + hi) / 2 : std::isfinite(lo) ? lo + 1.0 / 365
                                                                                         : hi - 1.0 / 365;
    }
    // Far finer than a hundredth of a percent needs, and well above the
    // sum's rounding noise in double; the decision is taken in long double.
    if (std::fabs(next - y) <= 1e-12 * std::fabs(y) + 1e-24) return next;
    y = next;
  }
  return y;
}

// The rate in hundredths of a percent from the rough root, where the sums
// at the two ends of its rounding interval, in long double, leave no doubt:
// below the end value at r = (k - 1/2) / 10000 and above it at
// (k + 1/2) / 10000, each by far more than the sums' error. Nothing where
// the root lies too near a half to tell (the caller then works it out at
// the full precision).
std::optional<long> rounded_if_clear(const rough_terms& terms, long double end, long double y) {
  const long double r = std::expm1(365 * y);
  const long double k = std::floor(r * 10000 + 0.5L);
  if (!std::isfinite(k) || std::fabs(k) > 1e15L) return std::nullopt;
  const auto sum_at = [&](long double rate) { return rough_evaluate(terms, std::log1p(rate) / 365).value; };
  constexpr long double kDoubt = 1e-12L;
  const long double below = sum_at((k - 0.5L) / 10000), above = sum_at((k + 0.5L) / 10000);
  if (below < end * (1 - kDoubt) && above > end * (1 + kDoubt)) return static_cast<long>(k);
  return std::nullopt;
}

// The rate of the terms (days before the end above 0) to the value that
// the payments before the end grew to.
std::optional<long> rate_of(std::vector<term>& terms, const mpz_class& grown) {
  if (terms.empty() || grown <= 0) return std::nullopt;
  const auto most_days_first = [](const term& a, const term& b) { return a.days > b.days; };
  if (!std::is_sorted(terms.begin(), terms.end(), most_days_first)) {
    std::sort(terms.begin(), terms.end(), most_days_first);
  }

  const rough_terms quick = rough_terms_of(terms);
  const double rough = rough_root(quick, grown.get_d());
  if (const std::optional<long> clear = rounded_if_clear(quick, grown.get_d(), rough)) return clear;

  // Newton's steps on sum c x^d = grown, from the long double root: each
  // doubles the digits, so a few reach the working precision.
  const mpf_class target(grown, kBits);
  mpf_class x(static_cast<double>(std::exp(rough)), kBits);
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

}  // namespace

std::optional<long> annual_rate(std::span<const payment> payments, figures::date end,
                                const mpz_class& end_value) {
  using std::chrono::sys_days;
  std::vector<term> terms;
  terms.reserve(payments.size());
  mpz_class at_end = 0;
  for (const payment& p : payments) {
    const long days = std::max(0L, static_cast<long>((sys_days(end) - sys_days(p.when)).count()));
    if (days == 0) at_end += p.cents; else terms.push_back({days, &p.cents});
  }
  return rate_of(terms, end_value - at_end);
}

std::optional<long> annual_rate(std::span<const flow> flows, const mpz_class& end_value) {
  std::vector<term> terms;
  terms.reserve(flows.size());
  mpz_class at_end = 0;
  for (const flow& f : flows) {
    if (f.days <= 0) {
      at_end += static_cast<long>(f.cents);
    } else {
      terms.push_back({f.days, nullptr, f.cents});
    }
  }
  return rate_of(terms, end_value - at_end);
}

}  // namespace quantomat::launcher::rendite
