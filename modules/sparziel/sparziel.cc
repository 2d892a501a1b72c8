/*
 * Lays out two savings goal reports with one shared body. Each module pairs a parameter table with
 * a variant, and its callback hands that variant to write_report, which reads the parameters by
 * their 1-based position and writes title, input block, results and notes from top to bottom. The
 * variants swap the roles of parameters 4 and 8: the goal of one report is the result of the
 * other. Widths in the parameter tables, edit layouts and start columns belong together and have
 * to be changed together.
 */
#include "modules/sparziel/sparziel.h"

#include "frame/cp437.h"
#include "frame/editing.h"

namespace quantomat::sparziel {

namespace {

// Everything in which the reports of zielkapital and zielrente differ.
struct variant {
  cp437_text titel_mit_verzehr;
  cp437_text titel_ohne_verzehr;
  cp437_text ziel_text;
  // Position in the parameter list, counted from 1: 8 is endkapital and 4 is monatsrente.
  int ziel_parameter;
  // Its digit places before the comma must match the digits of the parameter: ZZ.ZZZ.ZZ9 takes the
  // eight digits of zielkapital's endkapital.
  edit_layout ziel_layout;
  // Start column, chosen so that the amount ends in column 72: a layout of 13 characters starts in
  // 60, one of 10 in 63.
  int ziel_spalte;
  cp437_text ergebnis_text;
  int ergebnis_jahr_spalte;  // the ":" follows the year directly
  int ergebnis_parameter;
  edit_layout ergebnis_layout;
  int ergebnis_spalte;
  edit_layout sparrate_layout;
  int sparrate_spalte;
  edit_layout einlage_layout;
  int einlage_spalte;
};

constexpr parameter_spec kZielkapitalParameters[kParameterCount] = {
    title_text("titeltext1"), ignored(), title_text("titeltext2"),
    digits("monatsrente", 7), digits("laufzeit", 2), digits("rendite", 4, 2),
    code_byte("kapitalverzehr"), digits("endkapital", 8), digits("sparrate", 7),
    digits("einlage", 8), digits("verzehrjahre", 2), digits("sparjahr", 4),
    digits("ergebnisjahr", 4), mode_byte(),
};
// The order matches the table above, so write_report can use the same positions for both. Only the
// widths of monatsrente, endkapital, sparrate and einlage differ.
constexpr parameter_spec kZielrenteParameters[kParameterCount] = {
    title_text("titeltext1"), ignored(), title_text("titeltext2"),
    digits("monatsrente", 6), digits("laufzeit", 2), digits("rendite", 4, 2),
    code_byte("kapitalverzehr"), digits("endkapital", 9), digits("sparrate", 8),
    digits("einlage", 9), digits("verzehrjahre", 2), digits("sparjahr", 4),
    digits("ergebnisjahr", 4), mode_byte(),
};

// clang-format off
constexpr variant kZielkapital{
    u8"Ein bestimmtes Endkapital erreichen  --  mit Kapitalverzehr",
    u8"Ein bestimmtes Endkapital erreichen  -  ohne Kapitalverzehr",
    u8"Gewünschtes Endkapital:",       8, "ZZ.ZZZ.ZZ9,99",  60,
    u8"Monatliche Rente ab dem Jahr", 35, 4, "Z.ZZZ.ZZ9,99", 61,
    "Z.ZZZ.ZZ9,99", 61,
    "ZZ.ZZZ.ZZ9,99", 60,
};
// The values are matched to the members of variant by position alone, so a new member has to be
// added at the same place in both variants.
constexpr variant kZielrente{
    u8"Eine bestimmte Monatsrente erreichen  --  mit Kapitalverzehr",
    u8"Eine bestimmte Monatsrente erreichen  -  ohne Kapitalverzehr",
    u8"Gewünschte monatliche Rente:",  4, "ZZZ.ZZ9,99",     63,
    u8"Das Endkapital im Jahr",       29, 8, "ZZZ.ZZZ.ZZ9,99", 59,
    "ZZ.ZZZ.ZZ9,99", 60,
    "ZZZ.ZZZ.ZZ9,99", 59,
};
// clang-format on

constexpr cp437_text kLaufzeit{u8"Laufzeit des Sparvertrages (in Jahren):"};
constexpr cp437_text kRendite{u8"jährliche Rendite:"};
constexpr cp437_text kVerzehr{u8"Kapitalverzehr (in Jahren):"};
constexpr cp437_text kOhneVerzehr{u8"Rentenzahlungen erfolgen ohne Kapitalverzehr"};
constexpr cp437_text kSparrate{u8"Erforderliche monatliche Sparrate ab dem Jahr"};
constexpr cp437_text kOder{u8"oder"};
constexpr cp437_text kEinlage{u8"Erforderliche einmalige Einlage im Jahr"};
constexpr cp437_text kProzent{u8"%"};
constexpr cp437_text kDoppelpunkt{u8":"};

// The 9 keeps the last digit when the value is zero: "00" prints as a 0 in column 72.
constexpr edit_layout kJahre{"Z9"};
constexpr edit_layout kSatz{"Z9,99"};
// With four Z a year of 0000 prints as blanks, and the colon after it stays in its column.
constexpr edit_layout kJahr{"ZZZZ"};

void write_report(const variant& v, report_writer& out, const parameter_list& p) {
  // Only a capital J selects the drawdown title. Any other byte takes the title without drawdown,
  // including a small j.
  const char verzehr = p.byte_at(7);
  const digit_field sparjahr = p.digits_at(12);

  out.write_title_block(p.title_at(1), p.title_at(3),
                        report_line{{11, verzehr == 'J' ? v.titel_mit_verzehr : v.titel_ohne_verzehr}});
  out.write_blank_lines(8);
  out.write_section_heading(kEckdaten);
  out.write_line({{6, v.ziel_text}, {v.ziel_spalte, edit_digits(p.digits_at(v.ziel_parameter), v.ziel_layout)},
                  {74, out.unit()}});
  out.write_blank_lines(1);
  out.write_line({{6, kLaufzeit}, {71, edit_digits(p.digits_at(5), kJahre)}});
  out.write_blank_lines(1);
  out.write_line({{6, kRendite}, {68, edit_digits(p.digits_at(6), kSatz)}, {74, kProzent}});
  out.write_blank_lines(1);
  // These are two separate tests, so a byte other than J and N prints neither line and the report
  // is one line shorter.
  if (verzehr == 'N') out.write_text_line(kOhneVerzehr);
  if (verzehr == 'J') out.write_line({{6, kVerzehr}, {71, edit_digits(p.digits_at(11), kJahre)}});
  out.write_blank_lines(8);

  out.write_section_heading(kRechenergebnisse);
  out.write_line({{6, v.ergebnis_text},
                  {v.ergebnis_jahr_spalte, edit_digits(p.digits_at(13), kJahr)},
                  {v.ergebnis_jahr_spalte + 4, kDoppelpunkt},
                  {v.ergebnis_spalte, edit_digits(p.digits_at(v.ergebnis_parameter), v.ergebnis_layout)},
                  {74, out.unit()}});
  out.write_blank_lines(2);
  // The two required payments are the emphasised results. The word between them is plain, so
  // emphasis is switched off after the first and on again before the second.
  out.emphasis_on();
  out.write_line({{6, kSparrate}, {52, edit_digits(sparjahr, kJahr)}, {56, kDoppelpunkt},
                  {v.sparrate_spalte, edit_digits(p.digits_at(9), v.sparrate_layout)}, {74, out.unit()}});
  out.emphasis_off();
  out.write_blank_lines(1);
  out.write_text_line(kOder);
  out.write_blank_lines(1);
  out.emphasis_on();
  out.write_line({{6, kEinlage}, {46, edit_digits(sparjahr, kJahr)}, {50, kDoppelpunkt},
                  {v.einlage_spalte, edit_digits(p.digits_at(10), v.einlage_layout)}, {74, out.unit()}});
  out.write_blank_lines(8);
  // A duration of zero years selects the notes with the additional advice. The comparison is with
  // both digits as text.
  const bool beratung = p.digits_at(5).chars() == "00";
  out.write_result_notes(beratung ? result_notes::savings_goal_with_advice : result_notes::savings_goal);
}

}  // namespace

// The lambda captures nothing and only binds the variant to the shared body. The extern
// declaration in the header gives this constant external linkage; a const at namespace scope would
// otherwise be local to its source.
const report_module zielkapital{"zielkapital", kZielkapitalParameters,
                                [](report_writer& out, const parameter_list& p) {
                                  write_report(kZielkapital, out, p);
                                }};
const report_module zielrente{"zielrente", kZielrenteParameters,
                              [](report_writer& out, const parameter_list& p) {
                                write_report(kZielrente, out, p);
                              }};

}  // namespace quantomat::sparziel
