#include "decimal/decimal.h"

#include <algorithm>

namespace quantomat {

namespace {

using limbs = decimal_value::limbs;
constexpr int kLimbs = decimal_value::kLimbs;
constexpr std::uint64_t kBase = decimal_value::kLimbBase;
constexpr int kLimbDigits = 9;
constexpr int kFractionDigits = 20;
constexpr int kDigits = 40;
// The top limb holds digits 36 to 44; digits from the 40th on are dropped.
constexpr std::uint32_t kTopLimbBound = 10'000;

constexpr std::uint32_t kPow10[kLimbDigits + 1] = {
    1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};

int compare_magnitudes(const limbs& a, const limbs& b) {
  for (int i = kLimbs - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

bool is_zero_magnitude(const limbs& m) {
  return std::all_of(m.begin(), m.end(), [](std::uint32_t limb) { return limb == 0; });
}

// a + b, modulo 10^40.
limbs add_magnitudes(const limbs& a, const limbs& b) {
  limbs sum;
  std::uint32_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const std::uint32_t s = a[i] + b[i] + carry;  // below 2 * 10^9 + 1 < 2^32
    carry = s >= kBase;
    sum[i] = s - (carry ? static_cast<std::uint32_t>(kBase) : 0);
  }
  // Both magnitudes are below 10^40, so one subtraction wraps the sum.
  if (sum[kLimbs - 1] >= kTopLimbBound) sum[kLimbs - 1] -= kTopLimbBound;
  return sum;
}

// a − b for a >= b.
limbs subtract_magnitudes(const limbs& a, const limbs& b) {
  limbs difference;
  std::uint32_t borrow = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const std::uint32_t subtrahend = b[i] + borrow;
    borrow = a[i] < subtrahend;
    difference[i] = a[i] - subtrahend + (borrow ? static_cast<std::uint32_t>(kBase) : 0);
  }
  return difference;
}

decimal_value add_signed(bool a_negative, const limbs& a, bool b_negative, const limbs& b) {
  if (a_negative == b_negative) return decimal_value::of_scaled(a_negative, add_magnitudes(a, b));
  const int order = compare_magnitudes(a, b);
  if (order == 0) return {};
  return order > 0 ? decimal_value::of_scaled(a_negative, subtract_magnitudes(a, b))
                   : decimal_value::of_scaled(b_negative, subtract_magnitudes(b, a));
}

// Writes the nine digits of a limb, most significant first.
void limb_digits(std::uint32_t limb, char* out) {
  for (int k = kLimbDigits - 1; k >= 0; --k) {
    out[k] = static_cast<char>('0' + limb % 10);
    limb /= 10;
  }
}

// The number of limbs up to the highest non-zero one.
int length_of(const limbs& m) {
  int n = kLimbs;
  while (n > 0 && m[static_cast<std::size_t>(n - 1)] == 0) --n;
  return n;
}

// Long division of u (size un) by v (size vn, top limb non-zero, vn >= 2),
// both little-endian in base 10^9, as in Knuth's algorithm D. Writes
// un - vn + 1 quotient limbs to q. u and v are scratch.
void divide_limbs(std::uint32_t* u, int un, std::uint32_t* v, int vn, std::uint32_t* q) {
  // Normalise so that the top limb of v is at least kBase / 2.
  const std::uint64_t d = kBase / (static_cast<std::uint64_t>(v[vn - 1]) + 1);
  std::uint64_t carry = 0;
  for (int i = 0; i < un; ++i) {
    const std::uint64_t t = u[i] * d + carry;
    u[i] = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  u[un] = static_cast<std::uint32_t>(carry);
  carry = 0;
  for (int i = 0; i < vn; ++i) {
    const std::uint64_t t = v[i] * d + carry;
    v[i] = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }

  const std::uint64_t top = v[vn - 1];
  const std::uint64_t next = v[vn - 2];
  for (int j = un - vn; j >= 0; --j) {
    const std::uint64_t numerator = u[j + vn] * kBase + u[j + vn - 1];
    std::uint64_t qhat = numerator / top;
    std::uint64_t rhat = numerator % top;
    while (qhat >= kBase || qhat * next > rhat * kBase + u[j + vn - 2]) {
      --qhat;
      rhat += top;
      if (rhat >= kBase) break;
    }
    // u[j .. j+vn] -= qhat × v
    std::int64_t borrow = 0;
    std::uint64_t product_carry = 0;
    for (int i = 0; i < vn; ++i) {
      const std::uint64_t p = qhat * v[i] + product_carry;
      product_carry = p / kBase;
      std::int64_t t = static_cast<std::int64_t>(u[i + j]) -
                       static_cast<std::int64_t>(p % kBase) + borrow;
      borrow = t < 0 ? -1 : 0;
      if (t < 0) t += static_cast<std::int64_t>(kBase);
      u[i + j] = static_cast<std::uint32_t>(t);
    }
    std::int64_t t = static_cast<std::int64_t>(u[j + vn]) -
                     static_cast<std::int64_t>(product_carry) + borrow;
    if (t < 0) {
      // qhat was one too large: add v back.
      u[j + vn] = static_cast<std::uint32_t>(t + static_cast<std::int64_t>(kBase));
      --qhat;
      std::uint32_t c = 0;
      for (int i = 0; i < vn; ++i) {
        std::uint32_t s = u[i + j] + v[i] + c;
        c = s >= kBase;
        u[i + j] = c ? s - static_cast<std::uint32_t>(kBase) : s;
      }
      u[j + vn] = static_cast<std::uint32_t>((u[j + vn] + c) % kBase);
    } else {
      u[j + vn] = static_cast<std::uint32_t>(t);
    }
    q[j] = static_cast<std::uint32_t>(qhat);
  }
}

digit_field store(const decimal_value& v, int n, int s, bool rounded) {
  n = std::clamp(n, 0, digit_field::kMaxLength);
  s = std::clamp(s, 0, std::min(n, kFractionDigits));
  limbs m = v.scaled_magnitude();
  const int lowest = kFractionDigits - s;  // position of the last kept decimal
  if (rounded && lowest > 0) {
    // Half a unit of the last kept place; the top limb may now reach 10^4.
    const int p = lowest - 1;
    std::uint32_t carry = 5 * kPow10[p % kLimbDigits];
    for (int i = p / kLimbDigits; i < kLimbs && carry != 0; ++i) {
      const std::uint32_t t = m[i] + carry;
      carry = t >= kBase;
      m[i] = carry ? t - static_cast<std::uint32_t>(kBase) : t;
    }
  }
  // The digits of all limbs, most significant first: position p (0 = the
  // 20th decimal) is all[44 - p].
  constexpr int kAllDigits = kLimbs * kLimbDigits;
  char all[kAllDigits];
  const int highest = lowest + n;  // first position not kept
  const int first_limb = lowest / kLimbDigits;
  const int last_limb = std::min(kLimbs - 1, (highest - 1) / kLimbDigits);
  for (int i = first_limb; i <= last_limb && n > 0; ++i) {
    limb_digits(m[static_cast<std::size_t>(i)], all + kAllDigits - kLimbDigits * (i + 1));
  }
  char chars[digit_field::kMaxLength];
  for (int p = lowest; p < highest; ++p) {
    chars[highest - 1 - p] = p < kAllDigits ? all[kAllDigits - 1 - p] : '0';
  }
  digit_field field(std::string_view(chars, static_cast<std::size_t>(n)), s);
  // Dropped high-order digits are not all zero when m >= 10^highest.
  if (highest < kAllDigits) {
    const int limb = highest / kLimbDigits;
    bool lost = m[static_cast<std::size_t>(limb)] >= kPow10[highest % kLimbDigits];
    for (int i = limb + 1; i < kLimbs; ++i) lost = lost || m[static_cast<std::size_t>(i)] != 0;
    if (lost) field.mark_overflow();
  }
  return field;
}

}  // namespace

bool decimal_value::is_zero() const { return is_zero_magnitude(magnitude_); }

decimal_value decimal_value::of_scaled(bool negative, limbs magnitude) {
  if (magnitude[kLimbs - 1] >= kTopLimbBound) magnitude[kLimbs - 1] %= kTopLimbBound;
  decimal_value v;
  v.magnitude_ = magnitude;
  v.negative_ = negative && !is_zero_magnitude(magnitude);
  return v;
}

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
  limbs m{};
  // Digit of exponent e goes to position e + 20.
  auto put = [&](char c, int position) {
    m[static_cast<std::size_t>(position / kLimbDigits)] +=
        static_cast<std::uint32_t>(c - '0') * kPow10[position % kLimbDigits];
  };
  for (std::size_t i = 0; i < integer.size(); ++i) {
    put(integer[i], kFractionDigits + static_cast<int>(integer.size() - 1 - i));
  }
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    put(fraction[i], kFractionDigits - 1 - static_cast<int>(i));
  }
  return of_scaled(negative, m);
}

std::string decimal_value::to_string() const {
  char all[kLimbs * kLimbDigits];
  for (int i = 0; i < kLimbs; ++i) {
    limb_digits(magnitude_[static_cast<std::size_t>(i)], all + kLimbDigits * (kLimbs - 1 - i));
  }
  const std::string_view digits(all + kLimbs * kLimbDigits - kDigits, kDigits);
  std::string_view integer = digits.substr(0, kDigits - kFractionDigits);
  integer.remove_prefix(std::min(integer.find_first_not_of('0'), integer.size() - 1));
  std::string out;
  if (negative_) out.push_back('-');
  out.append(integer);
  out.push_back('.');
  out.append(digits.substr(kDigits - kFractionDigits));
  return out;
}

decimal_value load_digits(const digit_field& field) {
  const std::string_view chars = field.chars();
  const int n = field.length();
  if (n <= 18) {
    // The characters as one number (each below 16, so 18 of them fit 64
    // bits), then shifted up by the 20 - s decimals it lacks.
    std::uint64_t number = 0;
    for (char c : chars) number = number * 10 + (static_cast<unsigned char>(c) & 0x0F);
    const int shift = kFractionDigits - field.scale();  // 2 to 20
    std::uint64_t parts[3] = {number % kBase, number / kBase % kBase, number / kBase / kBase};
    const std::uint64_t factor = kPow10[shift % kLimbDigits];
    limbs m{};
    std::uint64_t carry = 0;
    for (int i = 0; i < 3; ++i) {
      const int target = i + shift / kLimbDigits;
      const std::uint64_t t = parts[i] * factor + carry;
      if (target < kLimbs) m[static_cast<std::size_t>(target)] = static_cast<std::uint32_t>(t % kBase);
      carry = t / kBase;
    }
    const int top = 3 + shift / kLimbDigits;
    if (top < kLimbs) m[static_cast<std::size_t>(top)] = static_cast<std::uint32_t>(carry);
    return decimal_value::of_scaled(false, m);
  }
  // Sums per limb first: up to 40 characters of value up to 15 each.
  std::uint64_t sums[kLimbs] = {};
  for (int i = 0; i < n; ++i) {
    // Position of character i: its exponent (n - s - 1 - i) plus 20.
    const int position = kFractionDigits + n - field.scale() - 1 - i;
    if (position < 0 || position >= kDigits) continue;
    const std::uint32_t digit = static_cast<unsigned char>(chars[static_cast<std::size_t>(i)]) & 0x0F;
    sums[position / kLimbDigits] += std::uint64_t{digit} * kPow10[position % kLimbDigits];
  }
  limbs m;
  std::uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const std::uint64_t t = sums[i] + carry;
    m[i] = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  return decimal_value::of_scaled(false, m);
}

decimal_value add(const decimal_value& a, const decimal_value& b) {
  return add_signed(a.is_negative(), a.scaled_magnitude(), b.is_negative(), b.scaled_magnitude());
}

decimal_value subtract(const decimal_value& a, const decimal_value& b) {
  return add_signed(a.is_negative(), a.scaled_magnitude(), !b.is_negative(), b.scaled_magnitude());
}

decimal_value multiply(const decimal_value& a, const decimal_value& b) {
  const limbs& x = a.scaled_magnitude();
  const limbs& y = b.scaled_magnitude();
  // The product is in units of 10^-40; its digits 20 to 59 are the result,
  // and they lie in limbs 2 to 6. Lower limbs are needed for their carries.
  constexpr int kColumns = 7;
  std::uint64_t column[kColumns] = {};  // each below 5 × 10^18
  const int x_length = length_of(x);
  const int y_length = length_of(y);
  for (int i = 0; i < x_length; ++i) {
    for (int j = 0; i + j < kColumns && j < y_length; ++j) {
      column[i + j] += std::uint64_t{x[i]} * y[j];
    }
  }
  std::uint32_t p[kColumns];
  std::uint64_t carry = 0;
  for (int k = 0; k < kColumns; ++k) {
    const std::uint64_t t = column[k] + carry;
    p[k] = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  limbs m;
  for (int k = 0; k < kLimbs - 1; ++k) m[k] = p[k + 2] / 100 + p[k + 3] % 100 * 10'000'000;
  m[kLimbs - 1] = p[6] / 100;
  return decimal_value::of_scaled(a.is_negative() != b.is_negative(), m);
}

decimal_value divide(const decimal_value& a, const decimal_value& b) {
  const limbs& x = a.scaled_magnitude();
  const limbs& y = b.scaled_magnitude();
  if (is_zero_magnitude(y) || is_zero_magnitude(x)) return {};

  // Quotient of (x × 10^20) by y. x × 10^20 is x × 100 shifted up by two
  // limbs; as its two lowest limbs are zero, trailing zero limbs of y (up to
  // two) are dropped from both sides without changing the quotient.
  int shift = 0;
  while (shift < 2 && y[static_cast<std::size_t>(shift)] == 0) ++shift;
  std::uint32_t u[kLimbs + 4] = {};
  int un = 2 - shift;
  std::uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const std::uint64_t t = std::uint64_t{x[i]} * 100 + carry;
    u[un++] = static_cast<std::uint32_t>(t % kBase);
    carry = t / kBase;
  }
  u[un++] = static_cast<std::uint32_t>(carry);
  std::uint32_t v[kLimbs] = {};
  int vn = 0;
  for (int i = shift; i < kLimbs; ++i) v[vn++] = y[static_cast<std::size_t>(i)];
  while (vn > 0 && v[vn - 1] == 0) --vn;
  while (un > 0 && u[un - 1] == 0) --un;

  std::uint32_t q[kLimbs + 4] = {};
  if (un < vn) return {};
  if (vn == 1) {
    std::uint64_t remainder = 0;
    for (int i = un - 1; i >= 0; --i) {
      const std::uint64_t t = remainder * kBase + u[i];
      q[i] = static_cast<std::uint32_t>(t / v[0]);
      remainder = t % v[0];
    }
  } else {
    divide_limbs(u, un, v, vn, q);
  }
  limbs m;
  std::copy(q, q + kLimbs, m.begin());
  return decimal_value::of_scaled(a.is_negative() != b.is_negative(), m);
}

int integer_part_up_to(const decimal_value& v, int cap) {
  const limbs& m = v.scaled_magnitude();
  // Integer digits start at position 20: limb 2 holds digits 18 to 26.
  if (m[3] != 0 || m[4] != 0) return cap;
  const std::uint64_t integer = m[2] / 100;  // below 10^7
  return integer > static_cast<std::uint64_t>(cap) ? cap : static_cast<int>(integer);
}

digit_field store_truncated(const decimal_value& v, int n, int s) { return store(v, n, s, false); }

digit_field store_rounded(const decimal_value& v, int n, int s) { return store(v, n, s, true); }

}  // namespace quantomat
