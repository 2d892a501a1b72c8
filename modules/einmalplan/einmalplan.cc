/*
 * Works out and prints how a single deposit, less its premium, grows at three yearly rates side by
 * side. kParameters sets the order and form of the inputs; write_report reads them by position,
 * prints them and then runs one pass a year over three spalte columns. kReport binds the name, the
 * parameters and the writer for the frame. The carried capital and the printed one are separate
 * fields, so rounding for print does not reach the next year.
 */
#include "modules/einmalplan/einmalplan.h"

#include "decimal/decimal.h"
#include "frame/cp437.h"
#include "frame/editing.h"

namespace quantomat::einmalplan {

namespace {

// write_report counts these entries from 1, so moving or inserting one shifts each number it
// passes to digits_at and title_at.
constexpr parameter_spec kParameters[kParameterCount] = {
    title_text("titeltext1"),  ignored(),           title_text("titeltext2"),
    digits("einzahlung", 7),   digits("startmonat", 2), digits("startjahr", 4),
    digits("laufzeit", 2),     digits("agio", 4, 2),    digits("zins1", 4, 2),
    digits("zins2", 4, 2),     digits("zins3", 4, 2),   mode_byte(),
};

constexpr cp437_text kTitel{u8"Zinsberechnungen für eine Einmalanlage"};
constexpr cp437_text kEinzahlungsbetrag{u8"Einzahlungsbetrag:"};
constexpr cp437_text kAnlagebetrag{u8"Anlagebetrag"};
constexpr cp437_text kNachAbzug{u8"(nach Abzug von"};
constexpr cp437_text kZuschlag{u8"% Zuschlag/Agio):"};
constexpr cp437_text kMonatJahr{u8"Monat/Jahr"};
constexpr cp437_text kProzent{u8"%"};

constexpr edit_layout kBetrag{"Z.ZZZ.ZZ9,99"};
constexpr edit_layout kSatz{"Z9,99"};
constexpr edit_layout kKapital{"ZZZ.ZZZ.ZZ9,99"};

// The field has two places but can load as more than 99, as "9:" does in the tests.
constexpr int kMaxRows = 99;

// One capital column: the yearly factor 1 + (zins ÷ 100), worked out once,
// the capital carried with four decimals and the capital rounded to the
// cent as printed.
struct spalte {
  decimal_value zinsfaktor;
  digit_field kapital;
  digit_field kapital_gerundet = digit_field::zeros(11, 2);
};

void write_report(report_writer& out, const parameter_list& p) {
  static const decimal_value k1 = decimal_constant("1");
  static const decimal_value k100 = decimal_constant("100");

  const digit_field einzahlung = p.digits_at(4);
  const digit_field startmonat = p.digits_at(5);
  const digit_field startjahr = p.digits_at(6);
  const digit_field laufzeit = p.digits_at(7);
  const digit_field agio = p.digits_at(8);
  const digit_field zins[3] = {p.digits_at(9), p.digits_at(10), p.digits_at(11)};

  out.write_title_block(p.title_at(1), p.title_at(3), report_line{{22, kTitel}});
  out.write_blank_lines(1);
  out.write_line({{6, kEinzahlungsbetrag}, {58, edit_digits(einzahlung, kBetrag)}, {71, out.unit()}});
  out.write_line({{6, kAnlagebetrag}});

  const decimal_value e = load_digits(einzahlung);
  // Rounded once, at the end: 1001 DM at 2,50 % is 1001 - 25,025 = 975,975, stored as 975,98.
  const digit_field anlagebetrag =
      store_rounded(subtract(e, multiply(e, divide(load_digits(agio), k100))), 9, 2);
  out.write_line({{6, kNachAbzug}, {22, edit_digits(agio, kSatz)}, {27, kZuschlag},
                  {58, edit_digits(anlagebetrag, kBetrag)}, {71, out.unit()}});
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
  const digit_field start_kapital = store_truncated(load_digits(anlagebetrag), 13, 4);
  spalte spalten[3];
  for (int i = 0; i < 3; ++i) spalten[i] = {add(k1, divide(load_digits(zins[i]), k100)), start_kapital};

  const int zeilen = integer_part_up_to(load_digits(laufzeit), kMaxRows);
  int jahreszaehler = 0;
  while (jahreszaehler < zeilen) {
    for (spalte& s : spalten) {
      // Cut to four decimals, not rounded. Taking over the mark of the old capital keeps a column
      // marked once it has overflowed.
      s.kapital = store_truncated(multiply(s.zinsfaktor, load_digits(s.kapital)), 13, 4).keep_mark_of(s.kapital);
    }
    for (spalte& s : spalten) {
      // Year three at 5 % on 9500 holds 10997,4375 and prints 10.997,44; year four goes on from
      // 10997,4375, not from the printed figure.
      s.kapital_gerundet = store_rounded(load_digits(s.kapital), 11, 2).keep_mark_of(s.kapital);
    }
    out.write_line({{9, edit_month_year(startmonat, jahr)},
                    {21, edit_digits(spalten[0].kapital_gerundet, kKapital)},
                    {40, edit_digits(spalten[1].kapital_gerundet, kKapital)},
                    {59, edit_digits(spalten[2].kapital_gerundet, kKapital)}});
    ++jahreszaehler;
    jahr = store_truncated(add(load_digits(jahr), k1), 4, 0).keep_mark_of(jahr);
    if (jahreszaehler % 5 == 0) out.write_blank_lines(1);
  }
  // A full group of five already got its blank line in the loop. This one closes a shorter last
  // group, or stands alone when there are no rows.
  if (jahreszaehler % 5 != 0 || jahreszaehler == 0) out.write_blank_lines(1);

  out.write_table_notes();
}

}  // namespace

const report_module kReport{"einmalplan", kParameters, write_report};

}  // namespace quantomat::einmalplan
