#include "decimal/words.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <span>
#include <vector>

namespace quantomat::words {
namespace {

// The words as a GMP number.
void to_mpz(mpz_t z, const u64* x, int n) { mpz_import(z, static_cast<std::size_t>(n), -1, 8, 0, 0, x); }

// Whether q and r are the quotient and remainder of u / v, as GMP has them.
testing::AssertionResult same_as_gmp(std::span<const u64> u, std::span<const u64> v, std::span<const u64> q,
                                     std::span<const u64> r) {
  mpz_t zu, zv, zq, zr, gq, gr;
  mpz_inits(zu, zv, zq, zr, gq, gr, nullptr);
  to_mpz(zu, u.data(), static_cast<int>(u.size()));
  to_mpz(zv, v.data(), static_cast<int>(v.size()));
  to_mpz(zq, q.data(), static_cast<int>(q.size()));
  to_mpz(zr, r.data(), static_cast<int>(r.size()));
  mpz_tdiv_qr(gq, gr, zu, zv);
  const bool quotient_ok = mpz_cmp(zq, gq) == 0;
  const bool remainder_ok = mpz_cmp(zr, gr) == 0;
  testing::AssertionResult result = testing::AssertionSuccess();
  if (!quotient_ok || !remainder_ok) {
    char* a = mpz_get_str(nullptr, 16, zu);
    char* b = mpz_get_str(nullptr, 16, zv);
    result = testing::AssertionFailure() << (quotient_ok ? "" : "quotient ") << (remainder_ok ? "" : "remainder ")
                                         << "wrong for " << a << " / " << b;
    std::free(a);
    std::free(b);
  }
  mpz_clears(zu, zv, zq, zr, gq, gr, nullptr);
  return result;
}

// Checks divide_words against GMP for u / v.
void check_division(const std::vector<u64>& u, const std::vector<u64>& v) {
  const int un = static_cast<int>(u.size());
  const int vn = static_cast<int>(v.size());
  std::vector<u64> q(static_cast<std::size_t>(un - vn + 1)), r(static_cast<std::size_t>(vn));
  divide_words(q.data(), r.data(), u.data(), un, v.data(), vn);
  EXPECT_TRUE(same_as_gmp(u, v, q, r));
}

// u = q × v − 1: the estimate from the top words is q, one too large, and
// only the full subtraction shows it, so the correction adds v back.
std::vector<u64> product_less_one(u64 q, const std::vector<u64>& v) {
  std::vector<u64> u(v.size() + 1);
  u64 carry = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const u128 t = static_cast<u128>(q) * v[i] + carry;
    u[i] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
  u[v.size()] = carry;
  for (u64& w : u) {  // subtract 1
    if (w-- != 0) break;
  }
  return u;
}

TEST(WordsTest, DivisionThatNeedsTheAddBack) {
  const std::vector<std::vector<u64>> divisors = {
      {~u64{0}, 0x1234, 0x8000000000000000},
      {~u64{0}, ~u64{0}, 0x7fffffffffffffff},
      {0xfffffffffffffff0, 0x0000000000000001},
      {~u64{0}, 0, 0, 0x0000000100000000},
  };
  for (const auto& v : divisors) {
    for (u64 q : {u64{2}, u64{0xffff000000000000}, ~u64{0}, u64{0x8000000000000001}}) {
      check_division(product_less_one(q, v), v);
    }
  }
}

TEST(WordsTest, RandomDivisionsAgainstGmp) {
  std::mt19937_64 random(11);
  auto word = [&] {
    switch (random() % 4) {
      case 0: return u64{0};
      case 1: return ~u64{0};
      case 2: return u64{1} << (random() % 64);
      default: return static_cast<u64>(random());
    }
  };
  for (int i = 0; i < 100000; ++i) {
    const int vn = 2 + static_cast<int>(random() % 3);
    const int un = vn + static_cast<int>(random() % 4);
    std::vector<u64> u(static_cast<std::size_t>(un)), v(static_cast<std::size_t>(vn));
    for (u64& w : u) w = word();
    for (u64& w : v) w = word();
    if (v.back() == 0) v.back() = 1;
    check_division(u, v);
    if (HasFailure()) return;
  }
}

TEST(WordsTest, DivideByWordAndShift) {
  u64 x[3] = {5, 7, 9};
  u64 q[3];
  const u64 remainder = divide_by_word(q, x, 3, 10);
  mpz_t z, g;
  mpz_inits(z, g, nullptr);
  to_mpz(z, x, 3);
  EXPECT_EQ(remainder, mpz_tdiv_q_ui(g, z, 10));
  to_mpz(z, q, 3);
  EXPECT_EQ(mpz_cmp(z, g), 0);
  mpz_clears(z, g, nullptr);

  u64 s[3] = {0x1, 0x3, 0x8000000000000000};
  shift_right(s, s, 3, 1);
  EXPECT_EQ(s[0], 0x8000000000000000u);
  EXPECT_EQ(s[1], 0x1u);
  EXPECT_EQ(s[2], 0x4000000000000000u);
  EXPECT_EQ(length_of(s, 3), 3);
}

// Normalized divisors at the edges of each table entry and at random.
std::vector<u64> normalized_divisors() {
  std::vector<u64> d = {u64{1} << 63, ~u64{0}, (u64{1} << 63) + 1, 0xffffffff00000000, 0xc000000000000000};
  for (u64 top = 256; top < 512; ++top) {
    d.push_back(top << 55);
    d.push_back((top << 55) | ((u64{1} << 55) - 1));
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 100000; ++i) d.push_back(random() | (u64{1} << 63));
  return d;
}

TEST(WordsTest, ReciprocalOfANormalizedDivisor) {
  for (const u64 d : normalized_divisors()) {
    const u64 expected = static_cast<u64>(~u128{0} / d);  // the 2^64 above falls off
    ASSERT_EQ(reciprocal_of(d), expected) << std::hex << d;
  }
}

// q = (u2·2^128 + u1·2^64 + u0) / (d1·2^64 + d0) for u2·2^64 + u1 below the
// divisor, against GMP: divisors with the top bit alone, all bits, random
// bits and a low word of zero or all ones (the estimate from d1 is too large
// most often when d0 is large); top words just below the divisor (u2 = d1,
// where the hardware division would overflow) and at random.
TEST(WordsTest, ThreeWordsByTwo) {
  std::mt19937_64 random(12);
  const u64 top_bit = u64{1} << 63;
  for (int i = 0; i < 300000; ++i) {
    const u64 d1 = i % 11 == 0 ? top_bit : i % 11 == 1 ? ~u64{0} : random() | top_bit;
    const u64 d0 = i % 5 == 0 ? 0 : i % 5 == 1 ? ~u64{0} : random();
    const u128 divisor = (static_cast<u128>(d1) << 64) | d0;
    u128 upper = (static_cast<u128>(random()) << 64) | random();
    switch (i % 4) {
      case 0:  // the largest quotient words
        upper = divisor - 1 - (random() % 3);
        break;
      case 1:  // u2 = d1
        upper = (static_cast<u128>(d1) << 64) | (d0 == 0 ? 0 : random() % d0);
        break;
      default:
        break;
    }
    if (upper >= divisor) upper %= divisor;
    const u64 u0 = i % 7 == 0 ? 0 : i % 7 == 1 ? ~u64{0} : random();
    u128 remainder = 0;
    const u64 q = divide_three_words(static_cast<u64>(upper >> 64), static_cast<u64>(upper), u0, d1, d0, remainder);
    const u64 u[3] = {u0, static_cast<u64>(upper), static_cast<u64>(upper >> 64)};
    const u64 v[2] = {d0, d1};
    const u64 r[2] = {static_cast<u64>(remainder), static_cast<u64>(remainder >> 64)};
    ASSERT_TRUE(same_as_gmp(u, v, {&q, 1}, r));
  }
}

}  // namespace
}  // namespace quantomat::words
