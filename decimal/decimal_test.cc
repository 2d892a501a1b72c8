/*
 * Checks decimal arithmetic, digit field loads and stores, and parsing against fixed expected
 * results. Operands start as text and pass through one parsing helper, so nearly every check also
 * depends on parse. Arithmetic results are compared as text with all 20 decimals, which pins the
 * cut at the last place. Stores are compared by characters, scale and overflow mark. The checks
 * are EXPECT rather than ASSERT, so a failing row is reported and the remaining rows still run.
 */
#include "decimal/decimal.h"

#include <gtest/gtest.h>

namespace quantomat {
namespace {

// A text that parse refuses is recorded as a failure and replaced by plus zero, so the calling
// test goes on instead of throwing.
decimal_value value(std::string_view text) {
  const auto v = decimal_value::parse(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(decimal_value{});
}

// Failure messages print the enumerator's position, so the order matters when reading them: 0 is
// add, 3 is divide.
enum class op { add, subtract, multiply, divide };

// One row of the arithmetic table. The rows sit at the limits of the format: −0.0000000003 ×
// 0.0000000003 is −9 × 10^-20 and just fits the last decimal, while 0.00000000003 squared is 9 ×
// 10^-22 and is cut to zero. 100000000000 × 1000000000 is 10^20, whose only nonzero digit is the
// 21st integer digit, so zero remains.
struct operation_case {
  op operation;
  std::string_view a;
  std::string_view b;
  std::string_view result;  // to_string of the result
};

// clang-format off
constexpr operation_case kOperationCases[] = {
  {op::divide,   "1",             "3",             "0.33333333333333333333"},
  {op::divide,   "2",             "3",             "0.66666666666666666666"},
  {op::divide,   "-2",            "3",             "-0.66666666666666666666"},
  {op::divide,   "7",             "0",             "0.00000000000000000000"},
  {op::divide,   "0",             "-7",            "0.00000000000000000000"},
  {op::divide,   "5",             "100",           "0.05000000000000000000"},
  {op::divide,   "1",             "0.00000000000000000003", "33333333333333333333.33333333333333333333"},
  {op::subtract, "5",             "5",             "0.00000000000000000000"},
  {op::subtract, "-5",            "-5",            "0.00000000000000000000"},
  {op::subtract, "3",             "5.5",           "-2.50000000000000000000"},
  {op::add,      "-1.25",         "1",             "-0.25000000000000000000"},
  {op::add,      "99999999999999999999.99999999999999999999", "0.00000000000000000001", "0.00000000000000000000"},
  {op::multiply, "-5",            "0",             "0.00000000000000000000"},
  {op::multiply, "0.00000000003", "0.00000000003", "0.00000000000000000000"},
  {op::multiply, "-0.0000000003", "0.0000000003",  "-0.00000000000000000009"},
  {op::multiply, "1.05",          "11547.3093",    "12124.67476500000000000000"},
  {op::multiply, "-3",            "-0.33333333333333333333", "0.99999999999999999999"},
  {op::multiply, "100000000000",  "1000000000",    "0.00000000000000000000"},
};
// clang-format on

TEST(DecimalOperationTest, Table) {
  for (const operation_case& c : kOperationCases) {
    const decimal_value a = value(c.a);
    const decimal_value b = value(c.b);
    decimal_value r;
    switch (c.operation) {
      case op::add: r = add(a, b); break;
      case op::subtract: r = subtract(a, b); break;
      case op::multiply: r = multiply(a, b); break;
      case op::divide: r = divide(a, b); break;
    }
    EXPECT_EQ(r.to_string(), c.result) << c.a << " op " << static_cast<int>(c.operation) << " " << c.b;
    // Reached by rows such as −5 × 0 and 0 ÷ −7, where the operand signs alone would suggest
    // minus.
    if (r.is_zero()) {
      EXPECT_FALSE(r.is_negative()) << "zero must be plus: " << c.a << ", " << c.b;
    }
  }
}

TEST(DecimalLoadTest, DigitsAndSpaces) {
  EXPECT_EQ(load_digits(digit_field("0350", 2)), value("3.5"));
  EXPECT_EQ(load_digits(digit_field("    ", 2)), decimal_value{});
  EXPECT_EQ(load_digits(digit_field("0000012345", 4)), value("1.2345"));
  // Twenty nines with no decimals fill every integer digit a value can hold.
  EXPECT_EQ(load_digits(digit_field("99999999999999999999", 0)), value("99999999999999999999"));
  // A character counts with its low four bits: ":" is 10.
  EXPECT_EQ(load_digits(digit_field("1:", 0)), value("20"));
}

// One row of the store table. Rounding 999.995 into digits(5, 2) adds 0.005 and gives 1000.00, or
// 100000 without the point; the five lowest digits are 00000 and the dropped 1 sets the mark.
// Truncating can overflow too: 1049999998.95 with four decimals has 14 digits, so a 13-digit field
// loses the leading 1.
struct store_case {
  std::string_view v;       // value stored
  bool rounded;             // store_rounded or store_truncated
  int n;                    // length of the field
  int s;                    // decimals of the field
  std::string_view digits;  // expected characters
  bool overflow;            // expected overflow mark
};

// clang-format off
constexpr store_case kStoreCases[] = {
  {"0.66666666666666666666", true,  3,  2, "067",           false},
  {"0.66666666666666666666", false, 3,  2, "066",           false},
  {"0.33333333333333333333", true,  3,  2, "033",           false},
  {"0.33333333333333333333", false, 3,  2, "033",           false},
  {"0.125",                  true,  3,  2, "013",           false},
  {"0.1249999",              true,  3,  2, "012",           false},
  {"2.345",                  true,  3,  2, "235",           false},
  {"2.3449",                 true,  3,  2, "234",           false},
  {"-2.345",                 true,  3,  2, "235",           false},
  {"-1.005",                 true,  4,  2, "0101",          false},
  {"999.995",                true,  5,  2, "00000",         true},
  {"999.994",                true,  5,  2, "99999",         false},
  {"1049999998.95",          false, 13, 4, "0499999989500", true},
  {"1170.875",               true,  10, 2, "0000117088",    false},
  {"0",                      true,  4,  0, "0000",          false},
  {"99999999999999999999.99999999999999999999", true, 20, 0, "00000000000000000000", true},
  {"12.5",                   true,  2,  0, "13",            false},
  {"0.00000000000000000001", true,  22, 20, "0000000000000000000001", false},
};
// clang-format on

TEST(DecimalStoreTest, Table) {
  for (const store_case& c : kStoreCases) {
    const decimal_value v = value(c.v);
    const digit_field f = c.rounded ? store_rounded(v, c.n, c.s) : store_truncated(v, c.n, c.s);
    // The characters are checked on overflow rows as well, since a store that overflows still has
    // to deliver the lowest digits.
    EXPECT_EQ(f.chars(), c.digits) << c.v << " into digits(" << c.n << ", " << c.s << ")";
    EXPECT_EQ(f.scale(), c.s);
    EXPECT_EQ(f.overflowed(), c.overflow) << c.v << " into digits(" << c.n << ", " << c.s << ")";
  }
}

TEST(DecimalStoreTest, StoreLeavesTheValueAsItWas) {
  const decimal_value v = value("2.345");
  EXPECT_EQ(store_rounded(v, 3, 2).chars(), "235");
  // Truncating after rounding shows whether the half unit leaked into v: 2.345 + 0.005 would be
  // 2.350 and would cut to 235.
  EXPECT_EQ(store_truncated(v, 3, 2).chars(), "234");
  EXPECT_EQ(v, value("2.345"));
}

// Sign, digits and point are each optional, yet a lone sign or point has no digit and is refused,
// as are a comma, a second point and an exponent.
TEST(DecimalParseTest, RejectsOtherText) {
  for (std::string_view bad : {"", "-", ".", "1,5", "1.2.3", "abc", "1e5"}) {
    EXPECT_FALSE(decimal_value::parse(bad)) << bad;
  }
}

}  // namespace
}  // namespace quantomat
