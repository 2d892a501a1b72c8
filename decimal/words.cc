#include "decimal/words.h"

#include <algorithm>
#include <bit>

namespace quantomat::words {

void shift_right(u64* r, const u64* x, int n, int bits) {
  if (bits == 0) {
    std::copy(x, x + n, r);
    return;
  }
  for (int i = 0; i < n; ++i) {
    r[i] = (x[i] >> bits) | (i + 1 < n ? x[i + 1] << (64 - bits) : 0);
  }
}

// Knuth's algorithm D in base 2^64, on copies of u and v shifted so that
// v's top word has its high bit set.
void divide_words(u64* q, u64* r, const u64* u, int un, const u64* v, int vn) {
  constexpr int kMax = 10;
  const int shift = std::countl_zero(v[vn - 1]);
  u64 vs[kMax];
  u64 us[kMax + 1];
  for (int i = vn - 1; i > 0; --i) vs[i] = shift ? (v[i] << shift) | (v[i - 1] >> (64 - shift)) : v[i];
  vs[0] = v[0] << shift;
  us[un] = shift ? u[un - 1] >> (64 - shift) : 0;
  for (int i = un - 1; i > 0; --i) us[i] = shift ? (u[i] << shift) | (u[i - 1] >> (64 - shift)) : u[i];
  us[0] = u[0] << shift;

  for (int j = un - vn; j >= 0; --j) {
    u64 rhat;
    u64 qhat = estimate_quotient_word(us[j + vn], us[j + vn - 1], us[j + vn - 2], vs[vn - 1], vs[vn - 2], rhat);
    // Subtract qhat × v from the remainder.
    u64 borrow = 0;
    u64 carry = 0;
    for (int i = 0; i < vn; ++i) {
      const u128 p = static_cast<u128>(qhat) * vs[i] + carry;
      carry = static_cast<u64>(p >> 64);
      const u64 low = static_cast<u64>(p);
      const u64 t = us[i + j] - low;
      const u64 b1 = us[i + j] < low;
      us[i + j] = t - borrow;
      borrow = b1 | (t < borrow);
    }
    const u64 top = us[j + vn];
    us[j + vn] = top - carry - borrow;
    if (top < carry || top - carry < borrow) {
      // qhat was one too large: add v back.
      --qhat;
      u64 c = 0;
      for (int i = 0; i < vn; ++i) {
        const u128 s = static_cast<u128>(us[i + j]) + vs[i] + c;
        us[i + j] = static_cast<u64>(s);
        c = static_cast<u64>(s >> 64);
      }
      us[j + vn] += c;
    }
    q[j] = qhat;
  }
  for (int i = 0; i < vn; ++i) {
    r[i] = shift ? (us[i] >> shift) | (us[i + 1] << (64 - shift)) : us[i];
  }
}

}  // namespace quantomat::words
