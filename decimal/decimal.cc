#include "decimal/decimal.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "decimal/words.h"

namespace quantomat {

namespace {

using namespace words;

constexpr int kFractionDigits = 20;
constexpr int kDigits = 40;
constexpr int kWords = 3;

constexpr u64 power(u64 base, int exponent) {
  u64 p = 1;
  for (int i = 0; i < exponent; ++i) p *= base;
  return p;
}

// 5^k for k = 0 to 20: 10^k = 5^k × 2^k, and 5^20 still fits a word.
constexpr auto kPow5 = [] {
  std::array<u64, kFractionDigits + 1> p{};
  for (int k = 0; k <= kFractionDigits; ++k) p[static_cast<std::size_t>(k)] = power(5, k);
  return p;
}();

constexpr u64 kTen19 = power(10, 19);

// 10^k for k = 0 to 19.
constexpr auto kPow10 = [] {
  std::array<u64, 20> p{};
  for (int k = 0; k < 20; ++k) p[static_cast<std::size_t>(k)] = power(10, k);
  return p;
}();

// 5^k prepared for division by multiplication.
constexpr auto kDividePow5 = [] {
  std::array<prepared_divisor, kFractionDigits + 1> d{};
  for (int k = 0; k <= kFractionDigits; ++k) d[static_cast<std::size_t>(k)] = prepared_divisor(kPow5[static_cast<std::size_t>(k)]);
  return d;
}();

// 10^40, the capacity: magnitudes stay below it.
constexpr u64 kCapacity[kWords] = {0xb9f5610000000000, 0x6329f1c35ca4bfab, 0x1d};

// A magnitude of up to kMax words taken modulo 10^40, into three words.
template <int kMax>
[[gnu::noinline]] void reduce_to_capacity(const u64 (&x)[kMax], int n, u64 (&m)[kWords]) {
  n = length_of(x, n);
  if (n <= kWords) {
    u64 padded[kWords] = {};
    std::copy(x, x + n, padded);
    bool below = true;
    for (int i = kWords - 1; i >= 0; --i) {
      if (padded[i] != kCapacity[i]) {
        below = padded[i] < kCapacity[i];
        break;
      }
      if (i == 0) below = false;
    }
    if (below) {
      std::copy(padded, padded + kWords, m);
      return;
    }
  }
  u64 q[kMax] = {};
  u64 r[kWords] = {};
  divide_words(q, r, x, std::max(n, kWords), kCapacity, kWords);
  std::copy(r, r + kWords, m);
}

// Sets q = floor(x / 10^k) for 0 <= k <= 20, x of n words (the top bits of
// x's last word free for a shift of up to 63 bits into one more word, which
// x must have room for): 10^k = 5^k × 2^k, and 5^k is divided by
// multiplication once x is shifted to the normalized divisor's scale.
void divide_by_power_of_ten(u64* q, u64* x, int n, int k) {
  const prepared_divisor& d = kDividePow5[static_cast<std::size_t>(k)];
  const int net = d.shift - k;
  if (net > 0) {
    x[n] = x[n - 1] >> (64 - net);
    for (int i = n - 1; i > 0; --i) x[i] = (x[i] << net) | (x[i - 1] >> (64 - net));
    x[0] <<= net;
    ++n;
  } else if (net < 0) {
    shift_right(x, x, n, -net);
  }
  std::fill(q, q + n, 0);
  divide_by_word(q, x, length_of(x, n), d);
}

}  // namespace

// Reads and writes the representation of decimal_value.
struct decimal_access {
  // The magnitude of v × 10^20 in three words; returns whether v is minus.
  static bool magnitude(const decimal_value& v, u64 (&m)[kWords]) {
    const bool negative = v.is_negative();
    u64 carry = negative;
    for (int i = 0; i < kWords; ++i) {
      const u64 w = negative ? ~v.scaled_[static_cast<std::size_t>(i)] : v.scaled_[static_cast<std::size_t>(i)];
      m[i] = w + carry;
      carry = carry && m[i] == 0;
    }
    return negative;
  }

  // The value of sign and magnitude (below 10^40) × 10^-20.
  static decimal_value of_magnitude(bool negative, const u64 (&m)[kWords]) {
    return of_magnitude(negative, m[0], m[1], m[2]);
  }
  // The same of the magnitude's three words, low first: no copy through
  // memory, which would stall loads that follow word stores.
  static decimal_value of_magnitude(bool negative, u64 m0, u64 m1, u64 m2) {
    const bool minus = negative && (m0 | m1 | m2) != 0;
    const u64 flip = minus ? ~u64{0} : 0;
    u128 t = static_cast<u128>(m0 ^ flip) + minus;
    const u64 w0 = static_cast<u64>(t);
    t = static_cast<u128>(m1 ^ flip) + static_cast<u64>(t >> 64);
    const u64 w1 = static_cast<u64>(t);
    const u64 w2 = (m2 ^ flip) + static_cast<u64>(t >> 64);
    return of_words(w0, w1, w2);
  }

  // As of_magnitude for a magnitude of any size, taken modulo 10^40.
  template <int kMax>
  static decimal_value of_any_magnitude(bool negative, const u64 (&x)[kMax], int n) {
    // Below 29 × 2^128 (< 10^40) in three words: nothing to reduce.
    bool small = x[kWords - 1] < 29;
    for (int i = kWords; i < kMax; ++i) small = small && x[i] == 0;
    if (small) return of_magnitude(negative, x[0], x[1], x[2]);
    u64 m[kWords];
    reduce_to_capacity(x, n, m);
    return of_magnitude(negative, m);
  }

  // a + b, or a − b as a + ~b + 1 (two's complement), of in-range values.
  static decimal_value sum(const decimal_value& a, const decimal_value& b, bool subtract) {
    const u64 flip = subtract ? ~u64{0} : 0;
    u128 s = static_cast<u128>(a.scaled_[0]) + (b.scaled_[0] ^ flip) + (subtract ? 1 : 0);
    const u64 w0 = static_cast<u64>(s);
    s = static_cast<u128>(a.scaled_[1]) + (b.scaled_[1] ^ flip) + static_cast<u64>(s >> 64);
    const u64 w1 = static_cast<u64>(s);
    const u64 w2 = a.scaled_[2] + (b.scaled_[2] ^ flip) + static_cast<u64>(s >> 64);
    // |r| < 28 × 2^128 < 10^40 needs no reduction; otherwise wrap.
    if (w2 + 28 < 57) return of_words(w0, w1, w2);
    return wrapped(of_words(w0, w1, w2));
  }

  static decimal_value of_words(u64 w0, u64 w1, u64 w2) {
    decimal_value v;
    v.scaled_ = {w0, w1, w2};
    return v;
  }

  // A sum at or beyond 10^40 in magnitude, taken modulo 10^40.
  [[gnu::noinline, gnu::cold]] static decimal_value wrapped(const decimal_value& r) {
    u64 m[kWords];
    const bool negative = magnitude(r, m);
    return of_any_magnitude<kWords>(negative, m, kWords);
  }

  static decimal_value negated(const decimal_value& v) {
    u64 m[kWords];
    const bool negative = magnitude(v, m);
    return of_magnitude(!negative, m);
  }
};

namespace {

// The eight digits of v < 10^8 as the bytes of a word in memory order,
// most significant first (on a little-endian machine): each half divided by
// 100 and each quarter by 10 at once, by multiplication.
u64 eight_digits(u64 v) {
  const u64 halves = (v / 10000) | ((v % 10000) << 32);
  u64 quarters = ((halves * 10486) >> 20) & 0x0000007f0000007f;
  quarters |= (halves - quarters * 100) << 16;
  u64 digits = ((quarters * 103) >> 10) & 0x000f000f000f000f;
  digits |= (quarters - digits * 10) << 8;
  return digits | 0x3030303030303030;
}

// Writes the 19 digits of a word below 10^19, most significant first.
void word_digits(u64 x, char* out) {
  for (int i = 18; i >= 0; --i) {
    out[i] = static_cast<char>('0' + x % 10);
    x /= 10;
  }
}

// The 41 digits of a magnitude below 10^41, most significant first.
void magnitude_digits(const std::array<u64, kWords>& m, char (&out)[41]) {
  u64 q[kWords];
  const u64 low = divide_by_word(q, m.data(), kWords, kTen19);
  const u64 middle = divide_by_word(q, q, kWords, kTen19);
  const u64 high = q[0];  // below 1000
  out[0] = static_cast<char>('0' + high / 100);
  out[1] = static_cast<char>('0' + high / 10 % 10);
  out[2] = static_cast<char>('0' + high % 10);
  word_digits(middle, out + 3);
  word_digits(low, out + 22);
}

digit_field store(const decimal_value& v, int n, int s, bool rounded) {
  n = std::clamp(n, 0, digit_field::kMaxLength);
  s = std::clamp(s, 0, std::min(n, kFractionDigits));
  u64 m[kWords];
  decimal_access::magnitude(v, m);
  const int k = kFractionDigits - s;  // decimals dropped
  if (rounded && k > 0) {
    // Half a unit of the last kept place: 5 × 10^(k-1) = 5^k × 2^(k-1).
    const u128 half = static_cast<u128>(kPow5[static_cast<std::size_t>(k)]) << (k - 1);
    u128 t = static_cast<u128>(m[0]) + static_cast<u64>(half);
    m[0] = static_cast<u64>(t);
    t = static_cast<u128>(m[1]) + static_cast<u64>(half >> 64) + static_cast<u64>(t >> 64);
    m[1] = static_cast<u64>(t);
    m[2] += static_cast<u64>(t >> 64);
  }
  // The digits that stay: m / 10^k.
  u64 q[kWords + 1];
  if (m[2] == 0 && k > 0 && k < 20) {
    // Below 2^128 (the values of the reports) and 10^k in one word: two
    // divisions of a word.
    const u64 unit = kPow10[static_cast<std::size_t>(k)];
    u64 remainder = 0;
    q[1] = divide_word(0, m[1], unit, remainder);
    q[0] = divide_word(remainder, m[0], unit, remainder);
    q[2] = 0;
  } else {
    u64 x[kWords + 1] = {m[0], m[1], m[2], 0};
    divide_by_power_of_ten(q, x, kWords, k);
  }
  char digits[41];  // q is below 10^41
  std::string_view kept_digits;
  bool overflow = false;
  if (q[1] == 0 && q[2] == 0 && q[0] < kTen19 && n <= 19) {
    // The common case: the n lowest digits of one word, eight at a time,
    // written as whole words (so that the field's copy of them reads what
    // the stores wrote whole).
    const u64 limit = kPow10[static_cast<std::size_t>(n)];
    overflow = n < 19 && q[0] >= limit;
    const u64 kept = n < 19 ? q[0] % limit : q[0];
    if constexpr (std::endian::native == std::endian::little) {
      // 24 digits, most significant first: the bytes of three words.
      const u64 w0 = eight_digits(kept / power(10, 16));
      const u64 w1 = eight_digits(kept / power(10, 8) % power(10, 8));
      const u64 w2 = eight_digits(kept % power(10, 8));
      // The last n of them, from byte 0 on: the 192 bits shifted down by
      // 24 − n bytes (from 5 to 24).
      const int cut = 8 * (24 - n);
      u64 out[3] = {0, 0, 0};
      if (cut < 128) {
        const u128 low = ((static_cast<u128>(w1) << 64) | w0) >> cut | static_cast<u128>(w2) << (128 - cut);
        out[0] = static_cast<u64>(low);
        out[1] = static_cast<u64>(low >> 64);
        out[2] = cut < 64 ? w2 >> cut : 0;
      } else if (cut < 192) {
        out[0] = w2 >> (cut - 128);
      }
      std::memcpy(digits, out, sizeof out);
    } else {
      u64 rest = kept;
      for (int i = n - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
      }
    }
    kept_digits = std::string_view(digits, static_cast<std::size_t>(n));
  } else {
    magnitude_digits({q[0], q[1], q[2]}, digits);
    // The n lowest digits stay; a dropped one that is not zero marks the field.
    kept_digits = std::string_view(digits + 41 - n, static_cast<std::size_t>(n));
    overflow = std::any_of(digits, digits + 41 - n, [](char c) { return c != '0'; });
  }
  // One field returned from one place: built where the caller takes it.
  digit_field field(kept_digits, s);
  if (overflow) field.mark_overflow();
  return field;
}

}  // namespace

decimal_value load_digits(const digit_field& field) {
  std::string_view chars = field.chars();
  int s = field.scale();
  if (s > kFractionDigits) {
    // Decimals after the 20th are cut off.
    chars.remove_suffix(static_cast<std::size_t>(s - kFractionDigits));
    s = kFractionDigits;
  }
  const int k = kFractionDigits - s;
  auto nibble = [](char c) { return static_cast<u64>(static_cast<unsigned char>(c) & 0x0F); };
  if (chars.size() <= 19) {
    // Nineteen characters of at most 15 each fit a word.
    u64 number = 0;
    for (char c : chars) number = number * 10 + nibble(c);
    const u128 scaled = static_cast<u128>(number) * kPow5[static_cast<std::size_t>(k)];
    u64 m[kWords] = {static_cast<u64>(scaled << k), static_cast<u64>((scaled << k) >> 64),
                     k == 0 ? 0 : static_cast<u64>(scaled >> (128 - k))};
    return decimal_access::of_magnitude(false, m);
  }
  // Up to 40 characters: m = m × 10 + digit, then × 5^k and shifted by k.
  constexpr int kMax = 4;
  u64 m[kMax] = {};
  auto multiply_add = [&](u64 factor, u64 addend) {
    u64 carry = addend;
    for (u64& w : m) {
      const u128 t = static_cast<u128>(w) * factor + carry;
      w = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
  };
  for (char c : chars) multiply_add(10, nibble(c));
  multiply_add(kPow5[static_cast<std::size_t>(k)], 0);
  if (k > 0) {
    for (int i = kMax - 1; i > 0; --i) m[i] = (m[i] << k) | (m[i - 1] >> (64 - k));
    m[0] <<= k;
  }
  return decimal_access::of_any_magnitude<kMax>(false, m, kMax);
}

decimal_value add(const decimal_value& a, const decimal_value& b) {
  return decimal_access::sum(a, b, false);
}

decimal_value subtract(const decimal_value& a, const decimal_value& b) {
  return decimal_access::sum(a, b, true);
}

decimal_value multiply(const decimal_value& a, const decimal_value& b) {
  u64 x[kWords];
  u64 y[kWords];
  const bool negative = decimal_access::magnitude(a, x) != decimal_access::magnitude(b, y);
  if (x[2] == 0 && y[2] == 0) {
    // Both below 2^128 (magnitudes below 3.4 × 10^18): a product of four
    // words, divided by 10^20 = 2^3 × (5^20 × 2^17) from its top word down.
    const u128 low = static_cast<u128>(x[0]) * y[0];
    const u128 cross1 = static_cast<u128>(x[0]) * y[1];
    const u128 cross2 = static_cast<u128>(x[1]) * y[0];
    const u128 high = static_cast<u128>(x[1]) * y[1];
    const u128 middle = (low >> 64) + static_cast<u64>(cross1) + static_cast<u64>(cross2);
    const u128 top = high + (cross1 >> 64) + (cross2 >> 64) + (middle >> 64);
    const u64 p[4] = {static_cast<u64>(low), static_cast<u64>(middle), static_cast<u64>(top),
                      static_cast<u64>(top >> 64)};
    const prepared_divisor& d = kDividePow5[kFractionDigits];
    const u64 shifted[4] = {(p[0] >> 3) | (p[1] << 61), (p[1] >> 3) | (p[2] << 61),
                            (p[2] >> 3) | (p[3] << 61), p[3] >> 3};
    u64 q[kWords + 1];
    u64 remainder = 0;
    q[3] = divide_word(remainder, shifted[3], d, remainder);
    q[2] = divide_word(remainder, shifted[2], d, remainder);
    q[1] = divide_word(remainder, shifted[1], d, remainder);
    q[0] = divide_word(remainder, shifted[0], d, remainder);
    return decimal_access::of_any_magnitude<kWords + 1>(negative, q, kWords + 1);
  }
  const int xn = length_of(x, kWords);
  const int yn = length_of(y, kWords);
  constexpr int kProduct = 2 * kWords;
  u64 p[kProduct] = {};
  for (int i = 0; i < xn; ++i) {
    u64 carry = 0;
    for (int j = 0; j < yn; ++j) {
      const u128 t = static_cast<u128>(x[i]) * y[j] + p[i + j] + carry;
      p[i + j] = static_cast<u64>(t);
      carry = static_cast<u64>(t >> 64);
    }
    p[i + yn] = carry;
  }
  // The product is in units of 10^-40: drop 20 decimals, that is divide by
  // 10^20 = 2^20 × 5^20, toward zero.
  const int pn = std::max(length_of(p, kProduct - 1), 1);
  u64 q[kProduct] = {};
  divide_by_power_of_ten(q, p, pn, kFractionDigits);
  return decimal_access::of_any_magnitude<kProduct>(negative, q, pn);
}

namespace {

// x × 10^20 (below 10^60 < 2^200) in four words.
struct scaled_numerator {
  u64 w[kWords + 1];
  explicit scaled_numerator(const u64 (&x)[kWords]) {
    constexpr u64 kScaleLow = 0x6bc75e2d63100000;  // 10^20 = 5 × 2^64 + this
    constexpr u64 kScaleHigh = 5;
    u128 t = static_cast<u128>(x[0]) * kScaleLow;  // each sum below 2^128: kScaleLow < 2^63
    w[0] = static_cast<u64>(t);
    t = (t >> 64) + static_cast<u128>(x[1]) * kScaleLow + static_cast<u128>(x[0]) * kScaleHigh;
    w[1] = static_cast<u64>(t);
    t = (t >> 64) + static_cast<u128>(x[2]) * kScaleLow + static_cast<u128>(x[1]) * kScaleHigh;
    w[2] = static_cast<u64>(t);
    w[3] = static_cast<u64>((t >> 64) + static_cast<u128>(x[2]) * kScaleHigh);
  }
};

// (w >> (63 - shift)) >> 1: the bits a shift left by 0 to 63 moves out of w.
inline u64 shifted_out(u64 w, int shift) { return (w >> (63 - shift)) >> 1; }

// a ÷ b for a divisor of one word (below 2^64, below 0.1845 as a value):
// apart, and from a and b themselves, so that the two-word case keeps its
// words in registers.
[[gnu::noinline]] decimal_value divide_by_one_word(const decimal_value& a, const decimal_value& b) {
  u64 x[kWords];
  u64 v[kWords];
  const bool negative = decimal_access::magnitude(a, x) != decimal_access::magnitude(b, v);
  const u64 y = v[0];
  const scaled_numerator p(x);
  const int shift = std::countl_zero(y);
  constexpr int kMax = kWords + 2;
  const u64 n[kMax] = {p.w[0] << shift, (p.w[1] << shift) | shifted_out(p.w[0], shift),
                       (p.w[2] << shift) | shifted_out(p.w[1], shift),
                       (p.w[3] << shift) | shifted_out(p.w[2], shift), shifted_out(p.w[3], shift)};
  const int nn = n[4] != 0 ? 5 : n[3] != 0 ? 4 : n[2] != 0 ? 3 : n[1] != 0 ? 2 : 1;
  u64 q[kMax] = {};
  divide_by_word(q, n, nn, prepared_at_run_time(y));
  return decimal_access::of_any_magnitude<kMax>(negative, q, kMax);
}

// a ÷ b for a divisor of three words (from 2^128 on): apart, as the one-word
// case.
[[gnu::noinline]] decimal_value divide_by_three_words(const decimal_value& a, const decimal_value& b) {
  u64 x[kWords];
  u64 y[kWords];
  const bool negative = decimal_access::magnitude(a, x) != decimal_access::magnitude(b, y);
  int yn = kWords;
  // The quotient of x × 10^20 = (x × 5^20) × 2^20 by y, by long division. The trailing zero
  // bits of y come off both: floor(n / (d × 2^t)) = floor((n >> t) / d).
  constexpr int kMax = kWords + 2;
  u64 n[kMax] = {};
  u64 carry = 0;
  for (int i = 0; i < kWords; ++i) {
    const u128 t = static_cast<u128>(x[i]) * kPow5[kFractionDigits] + carry;
    n[i] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
  n[kWords] = carry;
  int zero_words = 0;
  while (y[zero_words] == 0) ++zero_words;
  const int t = zero_words * 64 + std::countr_zero(y[zero_words]);
  shift_right(y, y + zero_words, yn - zero_words, t % 64);
  yn = length_of(y, yn - zero_words);
  // n × 2^20 >> t: a shift left by 20 - t or right by t - 20.
  int shift = kFractionDigits - t;
  int nn = kMax;
  if (shift > 0) {
    for (int i = kMax - 1; i > 0; --i) n[i] = (n[i] << shift) | (n[i - 1] >> (64 - shift));
    n[0] <<= shift;
  } else if (shift < 0) {
    const int words = -shift / 64;
    shift_right(n, n + words, kMax - words, -shift % 64);
    std::fill(n + kMax - words, n + kMax, 0);
  }
  nn = length_of(n, nn);
  u64 q[kMax] = {};
  if (nn == 0) return {};
  if (yn == 1) {
    divide_by_word(q, n, nn, y[0]);
  } else if (nn >= yn) {
    u64 r[kWords];
    divide_words(q, r, n, nn, y, yn);
  }
  return decimal_access::of_any_magnitude<kMax>(negative, q, kMax);
}

}  // namespace

decimal_value divide(const decimal_value& a, const decimal_value& b) {
  u64 x[kWords];
  u64 y[kWords];
  const bool negative = decimal_access::magnitude(a, x) != decimal_access::magnitude(b, y);
  if (y[2] != 0) return divide_by_three_words(a, b);
  if (y[1] == 0) return y[0] == 0 ? decimal_value{} : divide_by_one_word(a, b);

  // The common case, a divisor of two words (from 0.1845 to 3.4 × 10^18 as
  // a value; the reports' 100 among them): x × 10^20 and y shifted so that
  // the divisor's top bit is set, then the long division of the numerator's
  // words, all in registers. A zero x gives plus zero on the way.
  const scaled_numerator p(x);
  const int shift = std::countl_zero(y[1]);
  const u64 n0 = p.w[0] << shift;
  const u64 n1 = (p.w[1] << shift) | shifted_out(p.w[0], shift);
  const u64 n2 = (p.w[2] << shift) | shifted_out(p.w[1], shift);
  const u64 n3 = (p.w[3] << shift) | shifted_out(p.w[2], shift);
  const u64 n4 = shifted_out(p.w[3], shift);
  const u64 d1 = (y[1] << shift) | shifted_out(y[0], shift);
  const u64 d0 = y[0] << shift;
  const u128 d = (static_cast<u128>(d1) << 64) | d0;
  // The top two words are below 2^128, at most twice the divisor: a
  // quotient word of 0 or 1. Then a word for each word below them.
  u128 r;
  const auto top = [d, &r](u64 high, u64 low) {
    r = (static_cast<u128>(high) << 64) | low;
    const bool one = r >= d;
    r -= one ? d : 0;
    return u64{one};
  };
  const auto next = [d1, d0, &r](u64 word) {
    return divide_three_words(static_cast<u64>(r >> 64), static_cast<u64>(r), word, d1, d0, r);
  };
  u64 q0;
  u64 q1;
  u64 q2 = 0;
  u64 q3 = 0;
  if (n4 != 0) {
    q3 = top(n4, n3);
    q2 = next(n2);
    q1 = next(n1);
    q0 = next(n0);
  } else if (n3 != 0) {
    q2 = top(n3, n2);
    q1 = next(n1);
    q0 = next(n0);
  } else {
    q1 = top(n2, n1);
    q0 = next(n0);
  }
  // Below 29 × 2^128 (< 10^40): the result as it is.
  if (q3 == 0 && q2 < 29) [[likely]] return decimal_access::of_magnitude(negative, q0, q1, q2);
  const u64 q[kWords + 1] = {q0, q1, q2, q3};
  return decimal_access::of_any_magnitude<kWords + 1>(negative, q, kWords + 1);
}

int integer_part_up_to(const decimal_value& v, int cap) {
  u64 x[kWords];
  decimal_access::magnitude(v, x);
  u64 padded[kWords + 1] = {x[0], x[1], x[2], 0};
  u64 m[kWords + 1];
  divide_by_power_of_ten(m, padded, kWords, kFractionDigits);
  if (m[1] != 0 || m[2] != 0 || m[0] > static_cast<u64>(std::max(cap, 0))) return std::max(cap, 0);
  return static_cast<int>(m[0]);
}

digit_field store_truncated(const decimal_value& v, int n, int s) { return store(v, n, s, false); }

digit_field store_rounded(const decimal_value& v, int n, int s) { return store(v, n, s, true); }

std::optional<decimal_value> decimal_value::parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (integer.empty() && fraction.empty()) return std::nullopt;
  for (std::string_view part : {integer, fraction}) {
    if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
  }
  if (integer.size() > kFractionDigits) integer.remove_prefix(integer.size() - kFractionDigits);
  fraction = fraction.substr(0, kFractionDigits);
  std::string digits(integer);
  digits.append(fraction);
  const decimal_value magnitude = load_digits(digit_field(digits, static_cast<int>(fraction.size())));
  return negative ? decimal_access::negated(magnitude) : magnitude;
}

decimal_value decimal_constant(std::string_view text) { return decimal_value::parse(text).value(); }

std::string decimal_value::to_string() const {
  u64 m[kWords];
  const bool negative = decimal_access::magnitude(*this, m);
  char digits[41];
  magnitude_digits({m[0], m[1], m[2]}, digits);
  const std::string_view all(digits + 1, kDigits);  // below 10^40: 40 digits
  std::string_view integer = all.substr(0, kDigits - kFractionDigits);
  integer.remove_prefix(std::min(integer.find_first_not_of('0'), integer.size() - 1));
  std::string out;
  if (negative) out.push_back('-');
  out.append(integer);
  out.push_back('.');
  out.append(all.substr(kDigits - kFractionDigits));
  return out;
}

}  // namespace quantomat
