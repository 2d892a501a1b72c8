/*
 * Prints the report on the interest of a capital between two dates from figures that arrive
 * ready-made; nothing is calculated here. kParameters fixes the order and size of the parameters,
 * and write_report fetches them by position, counted from 1, edits them through the layouts and
 * writes the lines from top to bottom. A change to the order in kParameters must therefore be
 * matched by the positions in write_report.
 */
#include "modules/festgeld/festgeld.h"

#include "frame/cp437.h"
#include "frame/editing.h"

namespace quantomat::festgeld {

namespace {

// The two numbers are the digits in all and the digits after the comma: zinssatz with (4, 2) takes
// "0550" as 5,50.
constexpr parameter_spec kParameters[kParameterCount] = {
    title_text("titeltext1"),   ignored(),                  title_text("titeltext2"),
    digits("kapital", 12, 2),   digits("anlagejahr", 4),    digits("anlagemonat", 2),
    digits("anlagetag", 2),     digits("endjahr", 4),       digits("endmonat", 2),
    digits("endtag", 2),        digits("zinsertrag", 18, 2), digits("auszahlung", 18, 2),
    code_byte("verzinsung"),    digits("zinssatz", 4, 2),   digits("zinstage", 5),
    digits("tage", 3),          digits("monate", 5),        digits("jahre", 3),
    mode_byte(),
};

constexpr cp437_text kTitel{u8"Z I N S E N   N A C H   T A G E N"};
constexpr cp437_text kKapital{u8"Kapital:"};
constexpr cp437_text kZinssatz{u8"Zinssatz:"};
constexpr cp437_text kAnlagedatum{u8"Anlagedatum:"};
constexpr cp437_text kEnddatum{u8"Enddatum:"};
constexpr cp437_text kZinstage{u8"Anzahl der Zinstage:"};
constexpr cp437_text kZeitraum{u8"Tage / Monate / Jahre"};
constexpr cp437_text kZinsertrag{u8"Zinsertrag:"};
constexpr cp437_text kAuszahlung{u8"Auszahlungsbetrag:"};

// The compounding texts by code byte. Any other byte prints an empty field.
struct verzinsung {
  char code;
  cp437_text text;
};
constexpr verzinsung kVerzinsungen[] = {
    {'J', u8"jährliche Verzinsung"},
    {'M', u8"monatliche Verzinsung"},
    {'T', u8"tägliche Verzinsung"},
    {'K', u8"einmalige Verzinsung am Ende der Anlagezeit"},
};

// Upper and lower case differ, so 'j' finds nothing. The empty view still prints as a blank line,
// which keeps the lines below in place.
std::string_view verzinsung_of(char code) {
  for (const verzinsung& v : kVerzinsungen) {
    if (v.code == code) return v.text;
  }
  return {};
}

// A layout has one place for each digit of its field: 12 digits with 2 decimals need ten places
// before the comma. Start column and width go together, so that values end in column 75: 60 + 16 -
// 1 here, 52 + 24 - 1 for kErtrag.
constexpr edit_layout kKapitalLayout{"Z.ZZZ.ZZZ.ZZ9,99"};
constexpr edit_layout kSatz{"Z9,99"};
constexpr edit_layout kTage{"ZZ.ZZ9"};
constexpr edit_layout kErtrag{"Z.ZZZ.ZZZ.ZZZ.ZZZ.ZZ9,99"};

void write_report(report_writer& out, const parameter_list& p) {
  out.write_title_block(p.title_at(1), p.title_at(3), report_line{{24, kTitel}});
  out.write_blank_lines(8);
  out.write_section_heading(kEckdaten);
  out.write_line({{6, kKapital}, {60, edit_digits(p.digits_at(4), kKapitalLayout)}});
  out.write_blank_lines(1);
  out.write_line({{6, kZinssatz}, {71, edit_digits(p.digits_at(14), kSatz)}});
  out.write_blank_lines(1);
  out.write_line({{6, kAnlagedatum}, {66, edit_date(p.digits_at(7), p.digits_at(6), p.digits_at(5))}});
  out.write_blank_lines(1);
  out.write_line({{6, kEnddatum}, {66, edit_date(p.digits_at(10), p.digits_at(9), p.digits_at(8))}});
  out.write_blank_lines(1);
  out.write_line({{6, verzinsung_of(p.byte_at(13))}});
  out.write_blank_lines(6);

  out.write_section_heading(kRechenergebnisse);
  out.write_line({{6, kZinstage}, {70, edit_digits(p.digits_at(15), kTage)}});
  out.write_blank_lines(1);
  out.write_line({{6, kZeitraum}, {67, edit_period(p.digits_at(16), p.digits_at(17), p.digits_at(18))}});
  out.write_blank_lines(2);
  out.emphasis_on();
  out.write_line({{6, kZinsertrag}, {52, edit_digits(p.digits_at(11), kErtrag)}});
  out.write_blank_lines(1);
  out.write_line({{6, kAuszahlung}, {52, edit_digits(p.digits_at(12), kErtrag)}});
  out.write_blank_lines(8);
  out.write_result_notes(result_notes::plain);
}

}  // namespace

// The extern declaration in the header gives this const object external linkage; run_report there
// takes it as its template argument.
const report_module kReport{"festgeld", kParameters, write_report};

}  // namespace quantomat::festgeld
