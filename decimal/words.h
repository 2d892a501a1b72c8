// Unsigned numbers of a few 64-bit words, little-endian: the arithmetic
// underneath decimal_value.
#pragma once

#include <bit>
#include <cstdint>

namespace quantomat::words {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// Returns (hi·2^64 + lo) / d and sets remainder; requires hi < d.
inline u64 divide_word(u64 hi, u64 lo, u64 d, u64& remainder) {
#if defined(__x86_64__)
  u64 quotient;
  __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(lo), "d"(hi), "rm"(d));
  return quotient;
#else
  const u128 n = (static_cast<u128>(hi) << 64) | lo;
  remainder = static_cast<u64>(n % d);
  return static_cast<u64>(n / d);
#endif
}

// Returns the number of words up to the highest non-zero one.
inline int length_of(const u64* x, int n) {
  while (n > 0 && x[n - 1] == 0) --n;
  return n;
}

// Sets q = x / d for a one-word divisor d > 0 and returns x % d; q may be x.
inline u64 divide_by_word(u64* q, const u64* x, int n, u64 d) {
  u64 remainder = 0;
  for (int i = n - 1; i >= 0; --i) q[i] = divide_word(remainder, x[i], d, remainder);
  return remainder;
}

// A one-word divisor prepared for division by multiplication: shifted so
// that its top bit is set, with its reciprocal (Möller and Granlund,
// "Improved division by invariant integers", 2011).
struct prepared_divisor {
  u64 normalized = 1ull << 63;  // d << shift
  u64 reciprocal = ~u64{0};      // floor((2^128 - 1) / normalized) - 2^64
  int shift = 63;

  constexpr prepared_divisor() = default;  // the divisor 1
  constexpr explicit prepared_divisor(u64 d)
      : normalized(d << std::countl_zero(d)),
        reciprocal(static_cast<u64>(~u128{0} / (d << std::countl_zero(d)))),
        shift(std::countl_zero(d)) {}
};

// Returns (hi·2^64 + lo) / d.normalized and sets remainder; requires
// hi < d.normalized.
inline u64 divide_word(u64 hi, u64 lo, const prepared_divisor& d, u64& remainder) {
  const u128 estimate = static_cast<u128>(d.reciprocal) * hi + ((static_cast<u128>(hi) << 64) | lo);
  u64 q = static_cast<u64>(estimate >> 64) + 1;
  u64 r = lo - q * d.normalized;
  if (r > static_cast<u64>(estimate)) {
    --q;
    r += d.normalized;
  }
  if (r >= d.normalized) {
    ++q;
    r -= d.normalized;
  }
  remainder = r;
  return q;
}

// Returns floor((2^128 - 1) / d) - 2^64 for a divisor d with its top bit set.
inline u64 reciprocal_of(u64 d) {
  u64 remainder;
  return divide_word(~d, ~u64{0}, d, remainder);
}

// Returns the divisor d > 0 prepared at run time: one hardware division.
inline prepared_divisor prepared_at_run_time(u64 d) {
  prepared_divisor p;
  p.shift = std::countl_zero(d);
  p.normalized = d << p.shift;
  p.reciprocal = reciprocal_of(p.normalized);
  return p;
}

// Sets q = x / d.normalized (q may be x) and returns the remainder.
inline u64 divide_by_word(u64* q, const u64* x, int n, const prepared_divisor& d) {
  u64 remainder = 0;
  for (int i = n - 1; i >= 0; --i) q[i] = divide_word(remainder, x[i], d, remainder);
  return remainder;
}

// Estimates the quotient word of u2·2^128 + u1·2^64 + u0 by a divisor
// whose top words are d1·2^64 + d0, for d1's top bit set and u2 at most d1:
// the word of the hardware division of u2·2^64 + u1 by d1, lowered while
// d0 shows it too large (Knuth's algorithm D, step D3). Sets rhat to the
// remainder of u2·2^64 + u1 by d1 for that word, modulo 2^64.
inline u64 estimate_quotient_word(u64 u2, u64 u1, u64 u0, u64 d1, u64 d0, u64& rhat) {
  u64 q;
  bool rhat_too_large = false;  // rhat no longer fits a word: q stands
  if (u2 < d1) [[likely]] {
    q = divide_word(u2, u1, d1, rhat);
  } else {
    // u2 = d1: the quotient word is at most 2^64 - 1.
    q = ~u64{0};
    rhat = u1 + d1;
    rhat_too_large = rhat < d1;
  }
  while (!rhat_too_large && static_cast<u128>(q) * d0 > ((static_cast<u128>(rhat) << 64) | u0)) {
    --q;
    rhat += d1;
    rhat_too_large = rhat < d1;
  }
  return q;
}

// Returns (u2·2^128 + u1·2^64 + u0) / (d1·2^64 + d0) and sets remainder,
// for d1's top bit set and u2·2^64 + u1 below the divisor: for a divisor
// of two words the estimate is exact. For the one to three quotient words
// of a decimal division, a division instruction a word costs less than
// preparing the divisor's reciprocal.
inline u64 divide_three_words(u64 u2, u64 u1, u64 u0, u64 d1, u64 d0, u128& remainder) {
  u64 rhat;
  const u64 q = estimate_quotient_word(u2, u1, u0, d1, d0, rhat);
  // Below the divisor, so exact modulo 2^128.
  remainder = ((static_cast<u128>(rhat) << 64) | u0) - static_cast<u128>(q) * d0;
  return q;
}

// Sets r = x >> bits for 0 <= bits < 64; r may be x, or lie below x.
void shift_right(u64* r, const u64* x, int n, int bits);

// Sets q = u / v (un - vn + 1 words) and r = u % v (vn words), for
// 2 <= vn <= un <= 9 and v's top word not zero (Knuth's algorithm D).
void divide_words(u64* q, u64* r, const u64* u, int un, const u64* v, int vn);

}  // namespace quantomat::words
