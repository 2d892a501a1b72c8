/*
 * Works out and prints how a monthly payment grows at three interest rates. write_report reads the
 * parameters by position, takes the agio off the payment, prints the input block and then builds
 * the table year by year, with one spalte for each rate. Amounts are rounded into fields of fixed
 * size and later steps calculate with the stored, rounded values, so the order of calculation and
 * storing decides the last cent. A value too large for its field is marked and prints as
 * asterisks.
 */
#include "modules/ratenplan/ratenplan.h"

#include "decimal/decimal.h"
#include "frame/cp437.h"
#include "frame/editing.h"

namespace quantomat::ratenplan {

namespace {

constexpr parameter_spec kParameters[kParameterCount] = {
    title_text("titeltext1"),  ignored(),           title_text("titeltext2"),
    digits("einzahlung", 4),   digits("startmonat", 2), digits("startjahr", 4),
    digits("laufzeit", 2),     digits("agio", 4, 2),    digits("zins1", 4, 2),
    digits("zins2", 4, 2),     digits("zins3", 4, 2),   mode_byte(),
};

constexpr cp437_text kTitel{u8"Zinsberechnung für regelmäßige Zahlungen"};
constexpr cp437_text kEinzahlungsbetrag{u8"Monatlicher Einzahlungsbetrag:"};
constexpr cp437_text kAnlagebetrag{u8"Monatlicher Anlagebetrag"};
constexpr cp437_text kNachAbzug{u8"(nach Abzug von"};
constexpr cp437_text kZuschlag{u8"% Zuschlag/Agio):"};
constexpr cp437_text kGesamtsumme{u8"Gesamtsumme der Einzahlungen:"};
constexpr cp437_text kMonatJahr{u8"Monat/Jahr"};
constexpr cp437_text kProzent{u8"%"};

// Widths and columns belong together: the 13 characters of kKapital start in 22, 41 and 60 and end
// in 34, 53 and 72, below the percent signs of the heading.
constexpr edit_layout kBetrag{"Z.ZZ9,99"};
constexpr edit_layout kSumme{"Z.ZZZ.ZZ9,99"};
constexpr edit_layout kSatz{"Z9,99"};
constexpr edit_layout kKapital{"ZZ.ZZZ.ZZ9,99"};

constexpr int kMaxRows = 99;

// One capital column. The parts of the row formula that do not change from
// year to year are worked out once, in the formula's own order:
//   kapital ← (jahresbetrag + (((anlagebetrag ÷ 100) × zins) × 6.50))
//             + (kapital × (1 + (zins ÷ 100)))
struct spalte {
  decimal_value einzahlungen_mit_zinsen;  // jahresbetrag + (((anlagebetrag ÷ 100) × zins) × 6.50)
  decimal_value zinsfaktor;               // 1 + (zins ÷ 100)
  // Starts at zero, so the first row shows einzahlungen_mit_zinsen alone, rounded.
  digit_field kapital = digit_field::zeros(10, 2);
};

void write_report(report_writer& out, const parameter_list& p) {
  static const decimal_value k1 = decimal_constant("1");
  static const decimal_value k12 = decimal_constant("12");
  static const decimal_value k100 = decimal_constant("100");
  static const decimal_value k6_50 = decimal_constant("6.50");

  const digit_field einzahlung = p.digits_at(4);
  const digit_field startmonat = p.digits_at(5);
  const digit_field startjahr = p.digits_at(6);
  const digit_field laufzeit = p.digits_at(7);
  const digit_field agio = p.digits_at(8);
  const digit_field zins[3] = {p.digits_at(9), p.digits_at(10), p.digits_at(11)};

  out.write_title_block(p.title_at(1), p.title_at(3), report_line{{21, kTitel}});
  out.write_blank_lines(1);
  // einzahlung has no decimals, but the layout does: "0100" prints as 100,00.
  out.write_line({{6, kEinzahlungsbetrag}, {62, edit_digits(einzahlung, kBetrag)}, {71, out.unit()}});
  out.write_line({{6, kAnlagebetrag}});

  const decimal_value e = load_digits(einzahlung);
  // Rounded to cents before anything else uses it: 333 less 3,33 % is 321,9111 and is stored as
  // 321,91. A year's payments are then 3.862,92 and not 3.862,93.
  const digit_field anlagebetrag =
      store_rounded(subtract(e, multiply(e, divide(load_digits(agio), k100))), 6, 2);
  out.write_line({{6, kNachAbzug}, {22, edit_digits(agio, kSatz)}, {27, kZuschlag},
                  {62, edit_digits(anlagebetrag, kBetrag)}, {71, out.unit()}});
  out.write_blank_lines(1);

  // Based on the full payment, before the agio comes off: 100 × 12 × 3 = 3.600,00.
  const digit_field gesamtsumme = store_rounded(multiply(multiply(e, k12), load_digits(laufzeit)), 9, 2);
  out.write_line({{6, kGesamtsumme}, {58, edit_digits(gesamtsumme, kSumme)}, {71, out.unit()}});
  out.write_blank_lines(1);

  out.write_line({{6, kMonatJahr},
                  {29, edit_digits(zins[0], kSatz)}, {34, kProzent},
                  {48, edit_digits(zins[1], kSatz)}, {53, kProzent},
                  {67, edit_digits(zins[2], kSatz)}, {72, kProzent}});
  out.write_rule_line();
  out.write_blank_lines(1);

  // The table: one row a year, a blank line after every fifth row and one
  // after the last. The row count is laufzeit as it loads, at most 99.
  digit_field jahr = store_truncated(add(load_digits(startjahr), k1), 4, 0);
  // Truncating loses nothing here, since twelve times an amount in whole cents is again in whole
  // cents.
  const digit_field jahresbetrag = store_truncated(multiply(load_digits(anlagebetrag), k12), 8, 2);
  spalte spalten[3];
  for (int i = 0; i < 3; ++i) {
    const decimal_value z = load_digits(zins[i]);
    // With 95,00 at 5 % this is 1.140,00 + 0,95 × 5 × 6,50 = 1.170,875. It stays unrounded; only
    // the capital is rounded.
    spalten[i].einzahlungen_mit_zinsen = add(
        load_digits(jahresbetrag), multiply(multiply(divide(load_digits(anlagebetrag), k100), z), k6_50));
    spalten[i].zinsfaktor = add(k1, divide(z, k100));
  }

  // The cap bounds the loop when the two bytes are not plain digits: "9:" gives 99 rows.
  const int zeilen = integer_part_up_to(load_digits(laufzeit), kMaxRows);
  int jahreszaehler = 0;
  while (jahreszaehler < zeilen) {
    for (spalte& s : spalten) {
      // Continuing the example, year 2 is 1.170,875 + 1.170,88 × 1,05 = 2.400,299, stored as
      // 2.400,30. keep_mark_of passes on the overflow mark of the previous year, so a column that
      // was once too large stays marked.
      s.kapital = store_rounded(add(s.einzahlungen_mit_zinsen, multiply(load_digits(s.kapital), s.zinsfaktor)),
                                10, 2).keep_mark_of(s.kapital);
    }
    out.write_line({{9, edit_month_year(startmonat, jahr)},
                    {22, edit_digits(spalten[0].kapital, kKapital)},
                    {41, edit_digits(spalten[1].kapital, kKapital)},
                    {60, edit_digits(spalten[2].kapital, kKapital)}});
    ++jahreszaehler;
    // Raised only after the row is written. The year after 9999 does not fit four digits, and the
    // mark then stays for the remaining rows.
    jahr = store_truncated(add(load_digits(jahr), k1), 4, 0).keep_mark_of(jahr);
    if (jahreszaehler % 5 == 0) out.write_blank_lines(1);
  }
  // After 5 or 10 rows the loop has already written the blank line. Zero is also a multiple of 5,
  // so the empty table needs its own condition.
  if (jahreszaehler % 5 != 0 || jahreszaehler == 0) out.write_blank_lines(1);

  out.write_table_notes();
}

}  // namespace

const report_module kReport{"ratenplan", kParameters, write_report};

}  // namespace quantomat::ratenplan
