// Differential test: every operation against GMP on integers scaled by
// 10^20, over operands drawn across the whole domain and beyond it.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decimal/decimal.h"

namespace quantomat {
namespace {

constexpr int kOperationsPerKind = 100'000;

const mpz_class& scale() {
  static const mpz_class s("100000000000000000000");  // 10^20
  return s;
}
const mpz_class& modulus() {
  static const mpz_class m = scale() * scale();  // 10^40
  return m;
}

mpz_class scaled_of(const decimal_value& v) {
  std::string text = v.to_string();
  text.erase(text.find('.'), 1);
  return mpz_class(text, 10);
}

// The result the arithmetic promises for an exact scaled result r: the sign
// of r and the 40 lowest digits of |r|.
decimal_value expected_of(const mpz_class& r) {
  mpz_class magnitude = abs(r) % modulus();
  std::string digits = magnitude.get_str(10);
  if (digits.size() < 21) digits.insert(0, 21 - digits.size(), '0');
  const std::string text = std::string(r < 0 ? "-" : "") + digits.substr(0, digits.size() - 20) +
                           "." + digits.substr(digits.size() - 20);
  return decimal_value::parse(text).value();
}

class operand_source {
 public:
  explicit operand_source(unsigned seed) : random_(seed) {}

  // A value of at most `integer_digits` integer digits, with the edges of
  // the domain drawn far more often than their share.
  decimal_value next(int integer_digits) {
    std::string text = pick(0, 1) ? "-" : "";
    switch (pick(0, 9)) {
      case 0:  // a few units of 10^-20
        text += "0." + std::string(19, '0') + std::to_string(pick(1, 9));
        break;
      case 1:  // just below 10^integer_digits
        text += std::string(static_cast<std::size_t>(integer_digits), '9') + "." +
                std::string(static_cast<std::size_t>(pick(0, 20)), '9');
        break;
      case 2:  // many nines
        text += std::string(static_cast<std::size_t>(pick(1, integer_digits)), '9') + "." +
                std::string(static_cast<std::size_t>(pick(0, 20)), '9');
        break;
      case 3:  // small integers and common rates
        text += std::to_string(pick(0, 1000)) + "." + std::to_string(pick(0, 99));
        break;
      case 4:  // exactly one power of ten
        text += pick(0, 1) ? "1" + std::string(static_cast<std::size_t>(pick(0, integer_digits - 1)), '0')
                           : "0." + std::string(static_cast<std::size_t>(pick(0, 19)), '0') + "1";
        break;
      default:  // random digits of random lengths
        text += digits(pick(0, integer_digits)) + "." + digits(pick(0, 20));
        break;
    }
    return decimal_value::parse(text).value();
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string digits(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char>('0' + pick(0, 9)));
    return s.empty() ? "0" : s;
  }

 private:
  std::mt19937_64 random_;
};

// Domain sizes: operands of + and − up to 20 integer digits, of × and ÷ up
// to 18; one draw in eight goes past the domain to check the 40-digit wrap.
int integer_digits_for(operand_source& source, int domain) {
  return source.pick(0, 7) == 0 ? 20 : domain;
}

TEST(DecimalGmpTest, AddAndSubtract) {
  operand_source source(20261221);
  for (int i = 0; i < kOperationsPerKind; ++i) {
    const decimal_value a = source.next(integer_digits_for(source, 19));
    const decimal_value b = source.next(integer_digits_for(source, 19));
    ASSERT_EQ(add(a, b), expected_of(scaled_of(a) + scaled_of(b)))
        << a.to_string() << " + " << b.to_string() << " gave " << add(a, b).to_string();
    ASSERT_EQ(subtract(a, b), expected_of(scaled_of(a) - scaled_of(b)))
        << a.to_string() << " - " << b.to_string() << " gave " << subtract(a, b).to_string();
  }
}

TEST(DecimalGmpTest, Multiply) {
  operand_source source(1);
  for (int i = 0; i < kOperationsPerKind; ++i) {
    const decimal_value a = source.next(integer_digits_for(source, 18));
    const decimal_value b = source.next(integer_digits_for(source, 18));
    mpz_class product = scaled_of(a) * scaled_of(b);
    mpz_tdiv_q(product.get_mpz_t(), product.get_mpz_t(), scale().get_mpz_t());
    ASSERT_EQ(multiply(a, b), expected_of(product))
        << a.to_string() << " * " << b.to_string() << " gave " << multiply(a, b).to_string();
  }
}

TEST(DecimalGmpTest, Divide) {
  operand_source source(2);
  for (int i = 0; i < kOperationsPerKind; ++i) {
    decimal_value a = source.next(integer_digits_for(source, 18));
    const decimal_value b = source.next(integer_digits_for(source, 18));
    if (i % 4 == 0) {
      // An exact quotient: a = b × q for a small q.
      a = multiply(b, decimal_value::parse(std::to_string(source.pick(0, 100000))).value());
    }
    mpz_class quotient;
    if (scaled_of(b) != 0) {
      mpz_class numerator = scaled_of(a) * scale();
      const mpz_class divisor = scaled_of(b);
      mpz_tdiv_q(quotient.get_mpz_t(), numerator.get_mpz_t(), divisor.get_mpz_t());
    }
    ASSERT_EQ(divide(a, b), expected_of(quotient))
        << a.to_string() << " / " << b.to_string() << " gave " << divide(a, b).to_string();
  }
}

mpz_class divide_by_gmp(const decimal_value& a, const decimal_value& b) {
  mpz_class quotient;
  if (scaled_of(b) != 0) {
    mpz_class numerator = scaled_of(a) * scale();
    mpz_tdiv_q(quotient.get_mpz_t(), numerator.get_mpz_t(), scaled_of(b).get_mpz_t());
  }
  return quotient;
}

// Divisors at the word sizes the division treats apart: × 10^20 below
// 2^64 (below 0.1844…), below 2^128 (below 3.40…e18), from 2^128 on; at
// the edges of each, with the top bit of a word set; quotients that are
// exact, one unit of 10^-20 short of exact, or past 10^40.
TEST(DecimalGmpTest, DivideAtTheEdgesOfEachPath) {
  const char* const edges[] = {
      "0", "0.00000000000000000001", "0.00000000000000000003", "0.18446744073709551615",
      "0.18446744073709551616", "0.09223372036854775808", "0.09223372036854775807", "1",
      "1.05", "100", "12", "7", "3402823669209384634.63374607431768211455",
      "3402823669209384634.63374607431768211456", "1701411834604692317.31687303715884105728",
      "1701411834604692317.31687303715884105727", "99999999999999999999.99999999999999999999",
      "12345678901234567890.12345678901234567891", "31415926535.89793238462643383279",
      "0.99999999999999999999", "18446744073709551616", "340282366920938463463.37460743176821145"};
  std::vector<decimal_value> values;
  for (const char* text : edges) {
    const decimal_value v = decimal_value::parse(text).value();
    values.push_back(v);
    values.push_back(subtract(decimal_value{}, v));
  }
  for (const decimal_value& b : values) {
    for (const decimal_value& a : values) {
      ASSERT_EQ(divide(a, b), expected_of(divide_by_gmp(a, b)))
          << a.to_string() << " / " << b.to_string() << " gave " << divide(a, b).to_string();
    }
    // b × q and one unit less: the cut falls exactly on or just below q.
    for (const char* q : {"1", "3", "0.5", "123456789.123456789", "99999999999.99999999999999999999"}) {
      const decimal_value exact = multiply(b, decimal_value::parse(q).value());
      for (const decimal_value& a : {exact, subtract(exact, decimal_value::parse("0.00000000000000000001").value())}) {
        ASSERT_EQ(divide(a, b), expected_of(divide_by_gmp(a, b)))
            << a.to_string() << " / " << b.to_string() << " gave " << divide(a, b).to_string();
      }
    }
  }
}

// Random operands whose scaled magnitudes have each bit length from 1 to
// 133: every shift of the divisor and every count of numerator words.
TEST(DecimalGmpTest, DivideOverEveryBitLength) {
  std::mt19937_64 random(7);
  auto of_bits = [&random](int bits) {
    // 2^(bits-1) plus random lower bits, below 10^40.
    const auto top = static_cast<unsigned long>(bits - 1);
    mpz_class low = 0;
    for (unsigned long i = 0; i < top; i += 32) low += mpz_class(static_cast<unsigned long>(random() & 0xffffffff)) << i;
    mpz_tdiv_r_2exp(low.get_mpz_t(), low.get_mpz_t(), top);
    mpz_class m = (mpz_class(1) << top) + low;
    m %= modulus();
    std::string digits = m.get_str(10);
    if (digits.size() < 21) digits.insert(0, 21 - digits.size(), '0');
    const std::string text = std::string(random() % 2 ? "-" : "") + digits.substr(0, digits.size() - 20) +
                             "." + digits.substr(digits.size() - 20);
    return decimal_value::parse(text).value();
  };
  for (int divisor_bits = 1; divisor_bits <= 133; ++divisor_bits) {
    for (int i = 0; i < 200; ++i) {
      const decimal_value a = of_bits(1 + static_cast<int>(random() % 133));
      const decimal_value b = of_bits(divisor_bits);
      ASSERT_EQ(divide(a, b), expected_of(divide_by_gmp(a, b)))
          << a.to_string() << " / " << b.to_string() << " gave " << divide(a, b).to_string();
    }
  }
}

// Operands of every count of significant digits, 1 to 40, with the point
// anywhere the domain allows, against each other: every size class of
// numerator and divisor, so every count of quotient words.
TEST(DecimalGmpTest, DivideOverEveryDigitCount) {
  operand_source source(8);
  auto of_digits = [&source](int count) {
    const int decimals = source.pick(std::max(0, count - 20), std::min(20, count));
    std::string digits = std::to_string(source.pick(1, 9)) + source.digits(count - 1).substr(0, static_cast<std::size_t>(count - 1));
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    return decimal_value::parse((source.pick(0, 1) ? "-" : "") + digits).value();
  };
  for (int a_digits = 1; a_digits <= 40; ++a_digits) {
    for (int b_digits = 1; b_digits <= 40; ++b_digits) {
      for (int i = 0; i < 10; ++i) {
        const decimal_value a = of_digits(a_digits);
        const decimal_value b = of_digits(b_digits);
        ASSERT_EQ(divide(a, b), expected_of(divide_by_gmp(a, b)))
            << a.to_string() << " / " << b.to_string() << " gave " << divide(a, b).to_string();
      }
    }
  }
}

// What the reports divide: rates and amounts loaded from their fields, by
// 100, and the edges of each field.
TEST(DecimalGmpTest, DivideFieldsBy100) {
  struct field_case {
    const char* name;
    int length;
    int scale;
  };
  const field_case cases[] = {
      {"rate digits(4, 2)", 4, 2},
      {"amount digits(6, 2)", 6, 2},
      {"capital digits(9, 2)", 9, 2},
      {"long amount digits(13, 4)", 13, 4},
      {"integer digits(20, 0)", 20, 0},
      {"all decimals digits(20, 20)", 20, 20},
  };
  const decimal_value hundred = decimal_value::parse("100").value();
  operand_source source(9);
  for (const field_case& c : cases) {
    const auto length = static_cast<std::size_t>(c.length);
    std::vector<std::string> fields = {std::string(length, '0'), std::string(length, '9'),
                                       std::string(length - 1, '0') + "1", "1" + std::string(length - 1, '0')};
    for (int i = 0; i < 2000; ++i) fields.push_back(source.digits(c.length));
    for (const std::string& chars : fields) {
      const decimal_value a = load_digits(digit_field(chars, c.scale));
      ASSERT_EQ(divide(a, hundred), expected_of(divide_by_gmp(a, hundred))) << c.name << " " << chars;
      const decimal_value minus = subtract(decimal_value{}, a);
      ASSERT_EQ(divide(minus, hundred), expected_of(divide_by_gmp(minus, hundred))) << c.name << " -" << chars;
    }
  }
}

TEST(DecimalGmpTest, LoadAndStore) {
  operand_source source(3);
  for (int i = 0; i < kOperationsPerKind; ++i) {
    // Load: a field of up to 20 integer and 20 decimal digits.
    const int s = source.pick(0, 20);
    const std::string chars = source.digits(source.pick(s == 0 ? 1 : s, s + 20));
    const decimal_value loaded = load_digits(digit_field(chars, s));
    mpz_class expected_load;
    mpz_ui_pow_ui(expected_load.get_mpz_t(), 10, static_cast<unsigned long>(20 - s));
    expected_load *= mpz_class(chars, 10);
    ASSERT_EQ(loaded, expected_of(expected_load)) << "digits(" << chars.size() << ", " << s << ") " << chars;

    // Store: rounded or truncated into digits(n, t).
    const decimal_value v = source.next(integer_digits_for(source, 19));
    const int t = source.pick(0, 20);
    const int n = source.pick(t, std::min(40, t + 21));
    const bool rounded = source.pick(0, 1) == 1;
    mpz_class m = abs(scaled_of(v));
    mpz_class unit;
    mpz_ui_pow_ui(unit.get_mpz_t(), 10, static_cast<unsigned long>(20 - t));
    if (rounded) m += unit / 2;
    m /= unit;
    mpz_class limit;
    mpz_ui_pow_ui(limit.get_mpz_t(), 10, static_cast<unsigned long>(n));
    std::string want = n == 0 ? "" : mpz_class(m % limit).get_str(10);
    want.insert(0, static_cast<std::size_t>(n) - want.size(), '0');
    const digit_field f = rounded ? store_rounded(v, n, t) : store_truncated(v, n, t);
    ASSERT_EQ(f.chars(), want) << v.to_string() << (rounded ? " rounded" : " truncated")
                               << " into digits(" << n << ", " << t << ")";
    ASSERT_EQ(f.overflowed(), m >= limit) << v.to_string() << " into digits(" << n << ", " << t << ")";
  }
}

}  // namespace
}  // namespace quantomat
