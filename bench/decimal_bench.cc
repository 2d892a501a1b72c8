// Each decimal operation side by side with the same operation done by GMP
// on integers scaled by 10^20.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>
#include <string>
#include <vector>

#include "decimal/decimal.h"

namespace quantomat {
namespace {

// Times each decimal operation and its GMP counterpart over the same operand tables. data() builds
// the tables once, and each benchmark takes its reference before the timed loop, so construction
// isn't measured. The loops walk the tables by index modulo kOperands, the two-operand ones
// pairing each entry with its successor, and hand each result to DoNotOptimize so that the work
// isn't discarded. The GMP loops write into a gmp_scratch made before the loop. Decimal and GMP
// entries match only while both tables are filled from the same values.
constexpr int kOperands = 1024;

// Operands of the module formulas' size and beyond, inside the exact domain
// for every pair: rates, amounts and capitals up to 10^9 with up to 4
// decimals, and one in four with 10 integer digits and all 20 decimals.
struct operands {
  std::vector<decimal_value> values;
  // values[i] × 10^20. mpz_t is an array type, which a vector can't push, so the table gets its
  // full size at construction and is then filled by index.
  std::vector<mpz_t> scaled;
  std::vector<std::string> fields;  // 13 digit characters
  std::vector<digit_field> digit_fields;  // the same as digits(13, 4)
  // What the reports divide by 100: rates of digits(4, 2) and amounts of
  // digits(6, 2), by turns.
  std::vector<decimal_value> report_values;
  std::vector<mpz_t> report_scaled;

  // The vectors' elements aren't usable GMP integers until mpz_init_set_str has run on them, so
  // the loop below must reach every index.
  operands() : scaled(kOperands), report_scaled(kOperands) {
    // The fixed seed gives the same operands in every run. The draws depend on their order: an
    // added or moved call of digits() changes all operands after it.
    std::mt19937_64 random(42);
    auto digits = [&](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + random() % 10));
      return s;
    };
    for (int i = 0; i < kOperands; ++i) {
      // Long operands sit four apart, so no pair of neighbours has two of them. The largest
      // product stays below 2 × 10^9 × 2 × 10^8 = 4 × 10^17, far under the capacity of 10^20.
      const bool long_value = i % 4 == 0;
      // The leading 1 keeps every operand at 1 or more in magnitude. No division meets a zero
      // divisor, and every scaled divisor exceeds 2^64, so divide() takes its two-word path.
      std::string text = i % 3 == 0 ? "-1" : "1";
      text.append(digits(long_value ? 9 : static_cast<int>(random() % 9)));
      text.push_back('.');
      text.append(digits(long_value ? 20 : static_cast<int>(random() % 5)));
      values.push_back(decimal_value::parse(text).value());
      // Taken from the parsed value, not from text, so both sides hold the same number.
      mpz_init_set_str(scaled[i], scaled_of(values.back()).c_str(), 10);
      fields.push_back(digits(13));
      digit_fields.emplace_back(fields.back(), 4);
      // Even entries reach 99.99, odd ones 9999.99. Zero is possible here, as these values are
      // only ever dividends.
      report_values.push_back(load_digits(digit_field(digits(i % 2 == 0 ? 4 : 6), 2)));
      mpz_init_set_str(report_scaled[i], scaled_of(report_values.back()).c_str(), 10);
    }
  }
  ~operands() {
    for (auto& z : scaled) mpz_clear(z);
    for (auto& z : report_scaled) mpz_clear(z);
  }
  // The digits of v × 10^20.
  static std::string scaled_of(const decimal_value& v) {
    // to_string() writes exactly 20 decimals, so dropping the point multiplies by 10^20: 1.5 gives
    // 15 followed by 19 zeros. A minus stays in front.
    std::string text = v.to_string();
    text.erase(text.find('.'), 1);
    return text;
  }
};

const operands& data() {
  static const operands d;
  return d;
}

// Result and temporary outlive the iterations, so GMP reuses their storage once it has grown and
// the loops time arithmetic rather than allocation.
struct gmp_scratch {
  mpz_t result, temp, scale;
  gmp_scratch() {
    // The list of mpz_inits and mpz_clears must end with a null pointer.
    mpz_inits(result, temp, nullptr);
    mpz_init_set_str(scale, "100000000000000000000", 10);
  }
  ~gmp_scratch() { mpz_clears(result, temp, scale, nullptr); }
};

// The operation is a template argument, so the loop calls a known function and not one through a
// run-time pointer.
template <decimal_value (*Op)(const decimal_value&, const decimal_value&)>
void BM_Decimal(benchmark::State& state) {
  const auto& v = data().values;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Op(v[i % kOperands], v[(i + 1) % kOperands]));
    ++i;
  }
}

void BM_GmpAdd(benchmark::State& state) {
  gmp_scratch g;
  const auto& z = data().scaled;
  std::size_t i = 0;
  for (auto _ : state) {
    mpz_add(g.result, z[i % kOperands], z[(i + 1) % kOperands]);
    benchmark::DoNotOptimize(g.result);
    ++i;
  }
}

void BM_GmpSubtract(benchmark::State& state) {
  gmp_scratch g;
  const auto& z = data().scaled;
  std::size_t i = 0;
  for (auto _ : state) {
    mpz_sub(g.result, z[i % kOperands], z[(i + 1) % kOperands]);
    benchmark::DoNotOptimize(g.result);
    ++i;
  }
}

void BM_GmpMultiply(benchmark::State& state) {
  gmp_scratch g;
  const auto& z = data().scaled;
  std::size_t i = 0;
  for (auto _ : state) {
    // The product of two scaled numbers carries 10^40, so one factor of 10^20 is divided out.
    // mpz_tdiv_q cuts toward zero, as multiply() does.
    mpz_mul(g.temp, z[i % kOperands], z[(i + 1) % kOperands]);
    mpz_tdiv_q(g.result, g.temp, g.scale);
    benchmark::DoNotOptimize(g.result);
    ++i;
  }
}

void BM_GmpDivide(benchmark::State& state) {
  gmp_scratch g;
  const auto& z = data().scaled;
  std::size_t i = 0;
  for (auto _ : state) {
    // Scaling the dividend before the division keeps 20 decimals in the quotient; dividing first
    // would leave only the integer part.
    mpz_mul(g.temp, z[i % kOperands], g.scale);
    mpz_tdiv_q(g.result, g.temp, z[(i + 1) % kOperands]);
    benchmark::DoNotOptimize(g.result);
    ++i;
  }
}

void BM_DecimalDivideBy100(benchmark::State& state) {
  const auto& v = data().report_values;
  const decimal_value hundred = decimal_constant("100");
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(divide(v[i % kOperands], hundred));
    ++i;
  }
}

void BM_GmpDivideBy100(benchmark::State& state) {
  gmp_scratch g;
  mpz_t hundred;  // 100 × 10^20
  mpz_init_set_str(hundred, "10000000000000000000000", 10);
  const auto& z = data().report_scaled;
  std::size_t i = 0;
  for (auto _ : state) {
    mpz_mul(g.temp, z[i % kOperands], g.scale);
    mpz_tdiv_q(g.result, g.temp, hundred);
    benchmark::DoNotOptimize(g.result);
    ++i;
  }
  mpz_clear(hundred);
}

void BM_DecimalLoad(benchmark::State& state) {
  const auto& f = data().digit_fields;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(load_digits(f[i % kOperands]));
    ++i;
  }
}

void BM_GmpLoad(benchmark::State& state) {
  gmp_scratch g;
  mpz_t unit;
  mpz_init(unit);
  // The fields have 4 decimals, so 16 more places bring them to the 10^20 scale: 0000000012345
  // stands for 1.2345 and becomes 12345 × 10^16.
  mpz_ui_pow_ui(unit, 10, 16);
  const auto& f = data().fields;
  std::size_t i = 0;
  for (auto _ : state) {
    mpz_set_str(g.temp, f[i % kOperands].c_str(), 10);
    mpz_mul(g.result, g.temp, unit);
    benchmark::DoNotOptimize(g.result);
    ++i;
  }
  mpz_clear(unit);
}

void BM_DecimalStoreRounded(benchmark::State& state) {
  const auto& v = data().values;
  std::size_t i = 0;
  for (auto _ : state) {
    // Thirteen digits with 4 decimals leave 9 integer digits. The long operands have 10, so one
    // call in four drops a digit and marks overflow.
    benchmark::DoNotOptimize(store_rounded(v[i % kOperands], 13, 4));
    ++i;
  }
}

void BM_GmpStoreRounded(benchmark::State& state) {
  gmp_scratch g;
  mpz_t unit, half, limit;
  mpz_inits(unit, half, limit, nullptr);
  mpz_ui_pow_ui(unit, 10, 16);
  mpz_tdiv_q_ui(half, unit, 2);
  mpz_ui_pow_ui(limit, 10, 13);
  char digits[64];
  const auto& z = data().scaled;
  std::size_t i = 0;
  for (auto _ : state) {
    // The stored digits carry no sign. Taking the magnitude first also lets one addition of half a
    // unit round both signs away from zero.
    mpz_abs(g.temp, z[i % kOperands]);
    mpz_add(g.temp, g.temp, half);
    // Drops 16 decimals after the half was added: 1.23456 + 0.00005 = 1.23461, which leaves 12346.
    mpz_tdiv_q(g.result, g.temp, unit);
    // Keeps the 13 lowest digits, as the field does on overflow.
    mpz_tdiv_r(g.result, g.result, limit);
    benchmark::DoNotOptimize(mpz_get_str(digits, 10, g.result));
    ++i;
  }
  mpz_clears(unit, half, limit, nullptr);
}

BENCHMARK(BM_Decimal<add>)->Name("add/decimal");
BENCHMARK(BM_GmpAdd)->Name("add/gmp");
BENCHMARK(BM_Decimal<subtract>)->Name("subtract/decimal");
BENCHMARK(BM_GmpSubtract)->Name("subtract/gmp");
BENCHMARK(BM_Decimal<multiply>)->Name("multiply/decimal");
BENCHMARK(BM_GmpMultiply)->Name("multiply/gmp");
BENCHMARK(BM_Decimal<divide>)->Name("divide/decimal");
BENCHMARK(BM_GmpDivide)->Name("divide/gmp");
BENCHMARK(BM_DecimalDivideBy100)->Name("divide_by_100/decimal");
BENCHMARK(BM_GmpDivideBy100)->Name("divide_by_100/gmp");
BENCHMARK(BM_DecimalLoad)->Name("load_digits/decimal");
BENCHMARK(BM_GmpLoad)->Name("load_digits/gmp");
BENCHMARK(BM_DecimalStoreRounded)->Name("store_rounded/decimal");
BENCHMARK(BM_GmpStoreRounded)->Name("store_rounded/gmp");

}  // namespace
}  // namespace quantomat

BENCHMARK_MAIN();
