/*
 * Lays out a savings plan that has already been calculated; the only arithmetic here concerns
 * columns and row counts. write_report prints the title, the input block, the yearly table and the
 * results in that order, all from the same plan. Small helpers turn its whole numbers into digit
 * fields, which the layouts then edit. What was solved for, and whether taxes or inflation are
 * present, decides which labels and lines appear. In the input and result blocks values end in
 * column 69 and the unit or percent sign stands in 71.
 */
#include "modules/sparplan/sparplan.h"

#include <string_view>

#include "frame/cp437.h"
#include "frame/editing.h"

namespace quantomat::sparplan {

namespace {

constexpr cp437_text kTitel{u8"Sparplan"};
constexpr cp437_text kAnfangskapital{u8"Anfangskapital:"};
constexpr cp437_text kAnfangskapitalBerechnet{u8"Anfangskapital (berechnet):"};
constexpr cp437_text kSparrate{u8"Sparrate"};
constexpr cp437_text kDynamik{u8"Dynamik (jährliche Erhöhung der Sparrate):"};
constexpr cp437_text kKeine{u8"keine"};
constexpr cp437_text kZinssatz{u8"Zinssatz p.a.:"};
constexpr cp437_text kZinssatzBerechnet{u8"Zinssatz p.a. (berechnet):"};
constexpr cp437_text kZinsgutschrift{u8"Zinsgutschrift:"};
constexpr cp437_text kZinsmethode{u8"Zinsmethode:"};
constexpr cp437_text kBeginn{u8"Beginn:"};
constexpr cp437_text kLaufzeit{u8"Laufzeit:"};
constexpr cp437_text kLaufzeitBerechnet{u8"Laufzeit (berechnet):"};
constexpr cp437_text kJahr{u8"Jahr"};
constexpr cp437_text kJahre{u8"Jahre"};
constexpr cp437_text kMonat{u8"Monat"};
constexpr cp437_text kMonate{u8"Monate"};
constexpr cp437_text kUnd{u8" und "};
constexpr cp437_text kInflation{u8"Inflation p.a. (für die Kaufkraft):"};
constexpr cp437_text kZielkapital{u8"Gewünschtes Endkapital:"};

constexpr cp437_text kDatum{u8"Datum"};
constexpr cp437_text kEinzahlungen{u8"Einzahlungen"};
constexpr cp437_text kZinsen{u8"Zinsen"};
constexpr cp437_text kKapital{u8"Kapital"};
constexpr cp437_text kSteuern{u8"Steuern"};
constexpr cp437_text kKaufkraft{u8"Kaufkraft"};
constexpr cp437_text kSumme{u8"Summe"};

constexpr cp437_text kEndkapitalAm{u8"Endkapital am"};
constexpr cp437_text kDoppelpunkt{u8":"};
constexpr cp437_text kSummeEinzahlungen{u8"Summe der Einzahlungen:"};
constexpr cp437_text kSummeZinsen{u8"Summe der Zinsen:"};
constexpr cp437_text kSummeSteuern{u8"Summe der Steuern:"};
constexpr cp437_text kRendite{u8"Rendite p.a.:"};
constexpr cp437_text kRenditeVor{u8"Rendite p.a. vor Steuern:"};
constexpr cp437_text kRenditeNach{u8"Rendite p.a. nach Steuern:"};
constexpr cp437_text kEntfaellt{u8"entfällt"};
constexpr cp437_text kProzent{u8"%"};

// Texts by choice, in the order of their enums.
constexpr cp437_text kTakte[] = {u8"monatlich", u8"vierteljährlich", u8"halbjährlich", u8"jährlich"};
constexpr cp437_text kZeitpunkte[] = {u8"vorschüssig", u8"nachschüssig"};
constexpr cp437_text kGutschriften[] = {u8"am Jahresende", u8"am Jahrestag des Beginns", u8"halbjährlich",
                                        u8"vierteljährlich", u8"monatlich"};
constexpr cp437_text kMethoden[] = {u8"30/360 (deutsche Zinsmethode)", u8"30E/360 (europäische Zinsmethode)",
                                    u8"act/360 (Euro-Zinsmethode)", u8"act/365 (englische Zinsmethode)",
                                    u8"act/act (effektive Zinsmethode)"};
constexpr cp437_text kSparrateBerechnet{u8" (berechnet):"};

// Start column plus width must give the right edge: kBetrag has 13 characters and starts in 57,
// kGross has 16 and starts in 54, and both end in column 69. In the table kGross starts in
// kSpalte1 to kSpalte3 instead.
constexpr edit_layout kBetrag{"ZZ.ZZZ.ZZ9,99"};
constexpr edit_layout kGross{"Z.ZZZ.ZZZ.ZZ9,99"};
constexpr edit_layout kSatz{"Z9,99"};
constexpr edit_layout kZins{"Z9,999"};
constexpr edit_layout kRenditeSatz{"ZZ9,99"};
constexpr edit_layout kZahl{"Z9"};

// The amount columns of the table end in columns 34, 53 and 72.
constexpr int kSpalte1 = 19, kSpalte2 = 38, kSpalte3 = 57;

// Takes an amount in cents: 123456 becomes 1.234,56. A negative amount becomes 0 before the cast,
// which would otherwise turn it into a huge unsigned number.
digit_field cents(std::int64_t value) {
  return digit_field::of(static_cast<unsigned long long>(value < 0 ? 0 : value), 12, 2);
}
// The value counts units of the last decimal: 5500 with three decimals is 5,500. Negative values
// become 0, as in cents.
digit_field zahl(long value, int stellen, int dezimalen = 0) {
  return digit_field::of(static_cast<unsigned long long>(value < 0 ? 0 : value), stellen, dezimalen);
}
// Takes hundredths of a percent, so 550 is 5,50. The interest rate of the plan is finer, in
// thousandths, and goes through zahl instead.
digit_field prozent(long hundertstel) { return zahl(hundertstel, 5, 2); }
edited_text datum_text(const datum& d) {
  return edit_date(zahl(static_cast<long>(static_cast<unsigned>(d.day())), 2),
                   zahl(static_cast<long>(static_cast<unsigned>(d.month())), 2),
                   zahl(static_cast<int>(d.year()), 4));
}

// A text that ends in column 69, where the amounts of the input block end.
report_line right_at_69(std::string_view label, std::string_view text) {
  // The length in bytes is also the width in columns, since code page 437 has one byte per
  // character, umlauts included. "keine" has 5 and starts in 65.
  return {{6, label}, {70 - static_cast<int>(text.size()), text}};
}

// The duration in words: "25 Jahre", "1 Jahr und 6 Monate", "18 Monate" does
// not occur (months are below 12 beside the years), "1 Monat".
fixed_text<40> laufzeit_text(int jahre, int monate) {
  // Years alone, months alone or both joined by "und". When both are zero the text is "0 Monate",
  // so that the line is never left without a value. The singular is used for exactly 1.
  fixed_text<40> text;
  const auto anzahl = [&](int n, std::string_view eins, std::string_view viele) {
    // Kept in a variable because z is a view into it. The layout pads to two places, so 6 arrives
    // as " 6" and the loop below strips the space.
    const edited_text ziffern = edit_digits(zahl(n, 2), kZahl);
    std::string_view z = ziffern.view();
    while (!z.empty() && z.front() == ' ') z.remove_prefix(1);
    text.append(z);
    text.push_back(' ');
    text.append(n == 1 ? eins : viele);
  };
  if (jahre > 0) anzahl(jahre, kJahr, kJahre);
  if (jahre > 0 && monate > 0) text.append(kUnd);
  if (monate > 0 || jahre == 0) anzahl(monate, kMonat, kMonate);
  return text;
}

// The Sparrate's line: "Sparrate monatlich vorschüssig:", with
// "(berechnet)" before the colon when it was solved for.
report_line sparrate_zeile(const plan& p, std::string_view unit) {
  // Each word starts where the one before it ends, plus one space: "monatlich" in 15,
  // "vorschüssig" in 25, the colon in 36. The longest case, "vierteljährlich nachschüssig
  // (berechnet):", ends in 55 and so stays clear of the amount in 57. Longer texts would need a
  // new look at these columns.
  report_line line{{6, kSparrate}};
  // The enum value is used directly as the index, without a range check. A new value needs its
  // text at the same place in the array.
  const std::string_view takt = kTakte[static_cast<int>(p.takt)];
  const std::string_view zeitpunkt = kZeitpunkte[static_cast<int>(p.zeitpunkt)];
  int column = 6 + static_cast<int>(kSparrate.size()) + 1;
  line.put(column, takt);
  column += static_cast<int>(takt.size()) + 1;
  line.put(column, zeitpunkt);
  column += static_cast<int>(zeitpunkt.size());
  line.put(column, p.berechnet == gesucht::sparrate ? kSparrateBerechnet : kDoppelpunkt);
  return line.put(57, edit_digits(cents(p.sparrate), kBetrag)).put(71, unit);
}

void write_eckdaten(report_writer& out, const plan& p) {
  const std::string_view unit = out.unit();
  out.write_line({{6, p.berechnet == gesucht::anfangskapital ? kAnfangskapitalBerechnet : kAnfangskapital},
                  {57, edit_digits(cents(p.anfangskapital), kBetrag)}, {71, unit}});
  out.write_line(sparrate_zeile(p, unit));
  // dynamik_wert has no unit of its own: it is hundredths of a percent or cents, depending on
  // dynamik_art. There is no default, so a further kind needs its own case to get a line.
  switch (p.dynamik_art) {
    case plan::dynamik::keine: out.write_line(right_at_69(kDynamik, kKeine)); break;
    case plan::dynamik::prozent:
      out.write_line({{6, kDynamik}, {65, edit_digits(prozent(p.dynamik_wert), kSatz)}, {71, kProzent}});
      break;
    case plan::dynamik::betrag:
      out.write_line({{6, kDynamik}, {57, edit_digits(cents(p.dynamik_wert), kBetrag)}, {71, unit}});
      break;
  }
  out.write_line({{6, p.berechnet == gesucht::zins ? kZinssatzBerechnet : kZinssatz},
                  {64, edit_digits(zahl(p.zins, 5, 3), kZins)}, {71, kProzent}});
  out.write_line(right_at_69(kZinsgutschrift, kGutschriften[static_cast<int>(p.zinsgutschrift)]));
  out.write_line(right_at_69(kZinsmethode, kMethoden[static_cast<int>(p.methode)]));
  out.write_line({{6, kBeginn}, {60, datum_text(p.beginn)}});
  // The temporary text lasts until the end of the whole statement, so it is still there while
  // write_line runs.
  out.write_line(right_at_69(p.berechnet == gesucht::laufzeit ? kLaufzeitBerechnet : kLaufzeit,
                             laufzeit_text(p.jahre, p.monate)));
  for (const std::string& line : p.steuer_eckdaten) out.write_text_line(line);
  // Tests whether a rate was given, not whether it is above zero: an inflation of 0 still prints
  // its line.
  if (p.inflation) {
    out.write_line({{6, kInflation}, {65, edit_digits(prozent(*p.inflation), kSatz)}, {71, kProzent}});
  }
  // The wanted final capital is shown only when some other value was solved for.
  if (p.berechnet != gesucht::nichts) {
    out.write_line({{6, kZielkapital}, {57, edit_digits(cents(p.zielkapital), kBetrag)}, {71, unit}});
  }
}

// The table: a row a year, with a second line for the Steuern and the
// Kaufkraft where they were asked for; a blank line after every fifth row
// and after the last; then the totals.
void write_tabelle(report_writer& out, const plan& p) {
  // Decided once for the plan, so heading and rows agree on having a second line. A row without a
  // Kaufkraft still writes that line and leaves the column empty.
  const bool zweite_zeile = p.mit_steuern || p.inflation.has_value();
  // The headings end where their amounts end: "Einzahlungen" has 12 letters and starts in 23, so
  // it ends in 34.
  out.write_line({{6, kDatum}, {23, kEinzahlungen}, {48, kZinsen}, {66, kKapital}});
  if (zweite_zeile) {
    report_line unten;
    if (p.mit_steuern) unten.put(47, kSteuern);
    if (p.inflation) unten.put(64, kKaufkraft);
    out.write_line(unten);
  }
  out.write_rule_line();
  out.write_blank_lines(1);
  int gezaehlt = 0;
  for (const zeile& z : p.zeilen) {
    out.write_line({{6, datum_text(z.am)},
                    {kSpalte1, edit_digits(cents(z.einzahlungen), kGross)},
                    {kSpalte2, edit_digits(cents(z.zinsen), kGross)},
                    {kSpalte3, edit_digits(cents(z.kapital), kGross)}});
    if (zweite_zeile) {
      report_line unten;
      if (p.mit_steuern) unten.put(kSpalte2, edit_digits(cents(z.steuern), kGross));
      if (z.kaufkraft) unten.put(kSpalte3, edit_digits(cents(*z.kaufkraft), kGross));
      out.write_line(unten);
    }
    if (++gezaehlt % 5 == 0) out.write_blank_lines(1);
  }
  // A last group of five already has its blank line from the loop. A table without rows gets none
  // here, since 0 is a multiple of 5.
  if (gezaehlt % 5 != 0) out.write_blank_lines(1);
  out.write_rule_line();
  // The Kapital column stays empty in the totals, because it shows a balance and not amounts to
  // add up.
  out.write_line({{6, kSumme},
                  {kSpalte1, edit_digits(cents(p.summe_einzahlungen), kGross)},
                  {kSpalte2, edit_digits(cents(p.summe_zinsen), kGross)}});
  // Stands below the interest total, just as the taxes stand below the interest in each row.
  if (p.mit_steuern) out.write_line({{kSpalte2, edit_digits(cents(p.summe_steuern), kGross)}});
}

// An empty optional means that there is no rate to show, and the line says so in words instead of
// printing a number.
void write_rendite(report_writer& out, std::string_view label, const std::optional<long>& rendite) {
  if (!rendite) {
    out.write_line(right_at_69(label, kEntfaellt));
    return;
  }
  out.write_line({{6, label}, {64, edit_digits(prozent(*rendite), kRenditeSatz)}, {71, kProzent}});
}

void write_ergebnis(report_writer& out, const plan& p) {
  const std::string_view unit = out.unit();
  // A plan without rows has no last date, and back() must not be called on an empty list, so the
  // start date takes its place.
  const datum ende = p.zeilen.empty() ? p.beginn : p.zeilen.back().am;
  out.emphasis_on();
  out.write_line({{6, kEndkapitalAm}, {20, datum_text(ende)}, {30, kDoppelpunkt},
                  {54, edit_digits(cents(p.endkapital), kGross)}, {71, unit}});
  // Switched off again at once, so that only the final capital is emphasised and not the lines
  // below it.
  out.emphasis_off();
  out.write_line({{6, kSummeEinzahlungen}, {54, edit_digits(cents(p.summe_einzahlungen), kGross)}, {71, unit}});
  out.write_line({{6, kSummeZinsen}, {54, edit_digits(cents(p.summe_zinsen), kGross)}, {71, unit}});
  if (p.mit_steuern) {
    out.write_line({{6, kSummeSteuern}, {54, edit_digits(cents(p.summe_steuern), kGross)}, {71, unit}});
    // With taxes p.rendite is the rate after taxes and the rate before them has its own field.
    // Without taxes p.rendite is the only rate printed, under the plain label.
    write_rendite(out, kRenditeVor, p.rendite_vor_steuern);
    write_rendite(out, kRenditeNach, p.rendite);
  } else {
    write_rendite(out, kRendite, p.rendite);
  }
}

void write_report(report_writer& out, const plan& p) {
  out.write_title_block(p.titel1, p.titel2, report_line{{37, kTitel}});
  out.write_blank_lines(1);
  write_eckdaten(out, p);
  out.write_blank_lines(1);
  write_tabelle(out, p);
  out.write_blank_lines(1);
  write_ergebnis(out, p);
  out.write_blank_lines(1);
  if (p.steuer_hinweis.empty()) {
    out.write_table_notes();
  } else {
    // The views point into the strings of the plan, which outlives this call, so the texts are not
    // copied.
    std::vector<std::string_view> lines(p.steuer_hinweis.begin(), p.steuer_hinweis.end());
    out.write_table_notes(lines);
  }
}

}  // namespace

// Bound to the type plan: the report takes a finished plan, where festgeld and ratenplan start
// from a list of parameter texts.
const value_module<plan> kReport{"sparplan", write_report};

}  // namespace quantomat::sparplan
