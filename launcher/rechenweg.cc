// The Rechenweg of each report.
#include "launcher/rechenweg.h"

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "launcher/figures.h"
#include "launcher/input.h"
#include "launcher/plan_report.h"
#include "launcher/savings_plan.h"
#include "launcher/tables.h"

namespace quantomat::launcher {
namespace {

// A whole number of Pfennig (or of hundredths) in German notation.
std::string german(const mpz_class& hundredths) {
  // The sign is taken off first and put back in front, so that german_digits gets digits alone:
  // -117088 becomes "-1.170,88".
  const std::string digits = mpz_class(abs(hundredths)).get_str();
  return (hundredths < 0 ? "-" : "") + input::german_digits(digits, 2);
}

// A digit field of the parameter list with implied decimals, as a number.
mpz_class field(const prepared_report& report, std::size_t index) {
  // The base is given because these fields can carry leading zeros, and without it GMP would read
  // "010" as octal 8. The field must hold digits: other text makes the constructor throw, and an
  // index past the list makes at() throw.
  return mpz_class(report.parameters.at(index), 10);
}

// Rates stand in the list as hundredths of a percent, so 550 reads "5,50 %".
std::string rate_text(const prepared_report& report, std::size_t index) {
  return german(field(report, index)) + " %";
}

// The columns a UTF-8 text takes.
std::size_t columns_of(const std::string& text) {
  // Counts the bytes that do not continue a UTF-8 character, that is, those not of the form
  // 10xxxxxx. "ä" has two bytes and counts as one column. Using size() for widths would shift each
  // line with an umlaut, "×" or "…".
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string padded_left(const std::string& text, std::size_t width) {
  // The padding is worked out in columns, not bytes. A text already as wide as the field, or
  // wider, comes back whole and is not cut.
  const std::size_t shown = columns_of(text);
  return shown >= width ? text : std::string(width - shown, ' ') + text;
}

std::string padded_right(const std::string& text, std::size_t width) {
  const std::size_t shown = columns_of(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

// The one line width that append_wrapped, equation and table_lines share. The sentences typed
// directly into blocks do not pass through a check against it.
constexpr std::size_t kWidth = 80;

void append(std::vector<std::string>& lines, std::vector<std::string> more) {
  for (std::string& l : more) lines.push_back(std::move(l));
}

// A sentence as lines of at most 80 columns, broken at spaces.
void append_wrapped(std::vector<std::string>& lines, const std::string& text) {
  // Collects words until the next one would pass kWidth, then starts a new line. Earlier content
  // of lines is kept, so a caller can add several sentences to one block.
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::string word =
        text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    // The 1 is the space between line and word. The test for an empty line lets a word wider than
    // 80 columns stand on a line of its own instead of pushing an empty line before it.
    if (!line.empty() && columns_of(line) + 1 + columns_of(word) > kWidth) {
      lines.push_back(std::move(line));
      // A moved-from string has an unspecified value, so it is cleared before it is used again.
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

// A non-negative rational in German notation, cut to places decimals, "…"
// marking digits cut off; with trim an exact value drops trailing zeros
// ("0,075", "12").
std::string decimal(const mpq_class& x, int places, bool trim = false) {
  // Works in whole numbers throughout, so no floating point error can reach a printed digit: x is
  // scaled by 10^places and divided with remainder. For 1/3 and 4 places, 10000 / 3 gives 3333
  // with remainder 1, shown as "0,3333…".
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(places));
  const mpz_class scaled = x.get_num() * scale;
  mpz_class cut, rest;
  // Rounds down, which for the non-negative values this function takes is the same as cutting off
  // digits.
  mpz_fdiv_qr(cut.get_mpz_t(), rest.get_mpz_t(), scaled.get_mpz_t(), x.get_den_mpz_t());
  std::string text = input::german_digits(cut.get_str(), places);
  // A remainder means that digits were lost. Such a value keeps its trailing zeros even with trim,
  // since they are real digits of the longer number.
  if (rest != 0) return text + "…";
  // Without the check of places a whole number such as 120 would lose its own zero.
  if (trim && places > 0) {
    while (text.back() == '0') text.pop_back();
    // Once the zeros are gone the comma may stand last: "12,000000" becomes "12," and then "12".
    if (text.back() == ',') text.pop_back();
  }
  return text;
}

// "a = b = c" on lines of at most 80 columns: a part that does not fit goes
// on the next line, its "=" under the first one.
std::vector<std::string> equation(const std::vector<std::string>& parts) {
  // parts must hold at least one entry. A single part wider than 80 columns is not broken, it
  // simply gets its own line.
  std::vector<std::string> lines = {parts.front()};
  const std::size_t first = columns_of(parts.front());
  // The first "=" stands one space after the first part, so "q^10" with 4 columns gives an indent
  // of 5. When the first part is longer than 39 columns, so deep an indent would leave too little
  // room, and 4 is used.
  const std::string indent(first + 1 <= 40 ? first + 1 : 4, ' ');
  for (std::size_t k = 1; k < parts.size(); ++k) {
    const std::string more = " = " + parts[k];
    if (columns_of(lines.back()) + columns_of(more) <= kWidth) {
      lines.back() += more;
    } else {
      lines.push_back(indent + "= " + parts[k]);
    }
  }
  return lines;
}

// A column of a table: its heading in two lines, its figures right-aligned
// unless left.
struct column {
  // top and bottom are the two heading lines; either may be empty. left is meant for dates, notes
  // and text, while figures stay right-aligned so that their decimals line up.
  std::string top, bottom;
  bool left = false;
};

// Tables that share their columns' widths, each its heading and its rows.
// A row too wide for 80 columns even with single spaces between the cells
// goes on two lines, the second right-aligned below the first.
std::vector<std::vector<std::string>> table_lines(
    const std::vector<column>& columns,
    const std::vector<std::vector<std::vector<std::string>>>& tables) {
  // Each row must have one cell per column, as cells are read by column index without a check. The
  // widths are fixed over the headings and over all tables before a line is built, which is what
  // makes the tables line up with one another.
  const std::size_t n = columns.size();
  std::vector<std::size_t> width(n);
  for (std::size_t c = 0; c < n; ++c) {
    width[c] = std::max(columns_of(columns[c].top), columns_of(columns[c].bottom));
  }
  for (const auto& rows : tables) {
    for (const auto& row : rows) {
      for (std::size_t c = 0; c < n; ++c) width[c] = std::max(width[c], columns_of(row[c]));
    }
  }
  // Each cell is preceded by its gap, so total is the line's width with gaps of two, and total - n
  // its width with gaps of one. Six columns with 70 characters of content need 82, too many, but
  // 76 with single gaps.
  std::size_t total = 0;
  for (std::size_t w : width) total += w + 2;
  const std::size_t gap = total <= kWidth ? 2 : 1;
  // Where a row too wide is split: the cells before it on the first line.
  std::size_t split = n, first_width = 0;
  // With 78 characters in six columns even single gaps give 84, so the row is split. The loop
  // takes as many leading cells as fit in 80 columns; split stays at n when nothing has to be
  // split.
  if (total - n > kWidth) {
    for (split = 0; split < n && first_width + width[split] + 1 <= kWidth; ++split) {
      first_width += width[split] + 1;
    }
  }
  const auto cells = [&](const std::vector<std::string>& row, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t c = from; c < to; ++c) {
      text += std::string(gap, ' ') +
              (columns[c].left ? padded_right(row[c], width[c]) : padded_left(row[c], width[c]));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  const auto first_line = [&](const std::vector<std::string>& row) { return cells(row, 0, split); };
  const auto second_line = [&](const std::vector<std::string>& row) {
    // Aligns the second part to the right edge of the first, whose width first_width counted with
    // the single gap that a split implies.
    return padded_left(cells(row, split, n), first_width);
  };
  std::vector<std::string> top, bottom;
  for (const column& c : columns) {
    // The headings are turned into rows of cells so that they pass through the same padding and
    // splitting as the figures.
    top.push_back(c.top);
    bottom.push_back(c.bottom);
  }
  std::vector<std::vector<std::string>> out;
  for (const auto& rows : tables) {
    std::vector<std::string> lines;
    // A table without rows gets no heading either, but its empty entry is still pushed: callers
    // take the results by the index of their table.
    if (!rows.empty()) {
      lines = {first_line(top), first_line(bottom)};
      // In a split table both heading lines of the first part come before those of the second.
      // After them each row takes two lines.
      if (split < n) {
        lines.push_back(second_line(top));
        lines.push_back(second_line(bottom));
      }
      for (const auto& row : rows) {
        lines.push_back(first_line(row));
        if (split < n) lines.push_back(second_line(row));
      }
    }
    out.push_back(std::move(lines));
  }
  return out;
}

// The report's lines as the module wrote them in mode 4, code page 437.
std::vector<std::string_view> report_lines(std::string_view bytes) {
  // The views point into bytes, so the report has to stay alive as long as the lines are used.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\r', start);
    if (end == std::string_view::npos) {
      // A last piece without a carriage return is kept as a line.
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;  // CR LF or CR FF
  }
  return lines;
}

// An amount as printed ("1.170,88") in Pfennig; nothing for an overflow
// mark or anything else.
std::optional<mpz_class> printed_amount(std::string_view text) {
  // Dots and commas are dropped and the remaining digits read as Pfennig: "1.170,88" becomes
  // 117088. Any other character, such as an asterisk, means that there is no amount.
  text = input::trimmed(text);
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != '.' && c != ',') {
      return std::nullopt;
    }
  }
  // The comma must be third from the end, since that alone makes the digits hundredths. The length
  // is tested first, as the index would otherwise wrap around on a shorter text.
  if (digits.empty() || text.size() < 4 || text[text.size() - 3] != ',') return std::nullopt;
  return mpz_class(digits, 10);
}

// What the Rechenweg of a table report takes from the module's report: the
// amount invested after the premium, and the rows.
struct printed_table {
  mpz_class invested;  // Pfennig
  std::vector<tables::row> rows;
};

// Reads the module's own report: the invested amount on the line of the
// premium ("(nach Abzug von ... DM"), and the table's rows.
printed_table read_table(std::string_view bytes) {
  // invested stays 0 when no premium line with a readable amount is found. The rows come from
  // tables::rows_of, which gets the whole report.
  printed_table out;
  for (const std::string_view l : report_lines(bytes)) {
    // The premium line is looked for only above the table's heading.
    if (l.starts_with("     Monat/Jahr")) break;
    // "(nach Abzug von  5,00% Zuschlag/Agio):   95,00 DM", whatever the unit.
    if (l.starts_with("     (nach Abzug von")) {
      // Two cuts from the right: the last word, the unit, goes first, then what follows the last
      // space is the amount. The line above ends up as "95,00" and so 9500 Pfennig, and the
      // percentage earlier in the line is not touched.
      const std::string_view amount = input::trimmed(l.substr(0, l.rfind(' ')));
      const std::size_t space = amount.rfind(' ');
      if (auto value = printed_amount(amount.substr(space + 1))) out.invested = *value;
    }
  }
  out.rows = tables::rows_of(bytes);
  return out;
}

// One year of a rate: what came in, what it earned, and the totals so far.
struct year_line {
  // All amounts are in Pfennig. In each line paid_so_far + interest_so_far equals capital, because
  // interest is defined as the growth beyond the payments.
  std::string when;
  mpz_class paid, interest, paid_so_far, interest_so_far, capital;
};

// The tables of the three rates' years, in the same columns, wide enough
// for every figure, at most 80 characters a line.
std::array<std::vector<std::string>, 3> year_tables(
    const std::array<std::vector<year_line>, 3>& rates) {
  // The order of the columns must match the order of the cells pushed below. All three rates go to
  // table_lines in one call, so that they share their widths.
  const std::vector<column> columns = {{"Stand", "M/JJJJ"},       {"Einzahlungen", "des Jahres"},
                                       {"Zinsen", "des Jahres"},  {"Einzahlungen", "bisher"},
                                       {"Zinsen", "bisher"},      {"Kapital", "am Ende"}};
  std::vector<std::vector<std::vector<std::string>>> cells(3);
  for (std::size_t r = 0; r < 3; ++r) {
    for (const year_line& y : rates[r]) {
      cells[r].push_back({y.when, german(y.paid), german(y.interest), german(y.paid_so_far),
                          german(y.interest_so_far), german(y.capital)});
    }
  }
  std::vector<std::vector<std::string>> lines = table_lines(columns, cells);
  return {std::move(lines[0]), std::move(lines[1]), std::move(lines[2])};
}

// The years of one rate. ratenplan pays twelve monthly amounts every year,
// einmalplan the amount once before the first year; the interest of a year
// is what the printed capital grew by beyond the year's payments.
std::vector<year_line> years_of(const printed_table& table, int rate, bool monthly,
                                std::optional<std::string>& overflow_from) {
  // With 95,00 invested a month at 5 %, the first year takes in 12 × 95,00 = 1.140,00. A printed
  // capital of 1.170,88 leaves 30,88 as interest, which is 95,00 × 5 % × 6,5 = 30,875 rounded.
  std::vector<year_line> years;
  mpz_class before = 0, paid_so_far = 0, interest_so_far = 0;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const tables::row& row = table.rows[r];
    // An overflowed capital ends the list, since neither this year's interest nor the next one's
    // could be worked out without it. overflow_from tells the caller where the figures stop; it is
    // left alone when all rows are readable.
    if (!row.capital[static_cast<std::size_t>(rate)]) {
      overflow_from = row.month_year;
      break;
    }
    const mpz_class capital(static_cast<long>(*row.capital[static_cast<std::size_t>(rate)]));
    const mpz_class paid = monthly  ? mpz_class(12 * table.invested)
                           : r == 0 ? table.invested
                                    : mpz_class(0);
    // before is 0 in the first year, so all that the capital holds beyond the payment counts as
    // that year's interest.
    const mpz_class interest = capital - before - paid;
    paid_so_far += paid;
    interest_so_far += interest;
    years.push_back({row.month_year, paid, interest, paid_so_far, interest_so_far, capital});
    before = capital;
  }
  return years;
}

// The hundredth of the currency: "Pfennig" or "Cent".
std::string smallest_unit(currency unit) { return unit == currency::eur ? "Cent" : "Pfennig"; }

// Takes its figures from the report's own bytes and does not calculate them anew, so what it
// explains agrees with the printed table to the last Pfennig. The list supplies the payment,
// start, premium and rates.
rechenweg_text table_rechenweg(const prepared_report& report) {
  const bool monthly = report.report == report_kind::ratenplan;
  rechenweg_text out;
  out.heading = monthly ? "So wurde gerechnet: Zinsberechnung für regelmäßige Zahlungen"
                        : "So wurde gerechnet: Zinsberechnung für eine Einmalanlage";
  // The mode is forced to the report file because read_table expects plain lines, whatever output
  // the reader chose. A build that does not complete leaves one block that says so.
  const built_report built = build(with_mode(report, report_mode::report_file));
  if (built.outcome.what != report_outcome::kind::completed) {
    out.blocks.push_back({{"Der Bericht konnte nicht erstellt werden; es gibt nichts zu zeigen."}});
    return out;
  }
  const printed_table table = read_table(built.bytes);
  // The payment field holds whole units, while german and the invested amount work in hundredths.
  const mpz_class payment = field(report, 3) * 100;
  const std::string unit = " " + std::string(unit_of(report.unit));
  const std::string cent = smallest_unit(report.unit);
  const std::string agio = german(field(report, 7));
  // Going through a number drops the leading zero of the month: "01" and "1996" give "1/1996".
  const std::string start = std::to_string(field(report, 4).get_si()) + "/" +
                            std::to_string(field(report, 5).get_si());

  rechenweg_block intro;
  if (monthly) {
    // The 6,5 is the mean time in months that a payment earns: the January rate earns for 12
    // months, the last for one, and 78 / 12 = 6,5. savings_goal_rechenweg uses the same number in
    // its factor f.
    intro.lines = {
        "Monatliche Einzahlung " + german(payment) + unit + " ab " + start + ";",
        "nach Abzug von " + agio + " % Zuschlag/Agio werden davon " + german(table.invested) +
            unit + " angelegt.",
        "Gezählt werden hier die angelegten Beträge:",
        "ein Jahr bringt 12 × " + german(table.invested) + " = " + german(12 * table.invested) +
            unit + ", zu Beginn jedes Monats eingezahlt.",
        "",
        "Zinsen des Jahres = Kapital zu Jahresbeginn × Zinssatz",
        "                  + angelegte Monatsrate × Zinssatz × 6,5",
        "(die zwölf Raten stehen im Mittel 6,5 Monate: (12 + 11 + ... + 1) / 12),",
        "auf den " + cent + " gerundet (ab einem halben " + cent + " aufgerundet).",
        "Kapital am Jahresende = Kapital zu Jahresbeginn + Einzahlungen des Jahres",
        "                        + Zinsen des Jahres.",
    };
  } else {
    // The interest is described as a difference of printed amounts because the capital is carried
    // on with four decimals. Interest calculated from the rounded capital could differ by a
    // hundredth.
    intro.lines = {
        "Einzahlung " + german(payment) + unit + " im Monat " + start + ";",
        "nach Abzug von " + agio + " % Zuschlag/Agio werden davon " + german(table.invested) +
            unit + " angelegt.",
        "Gezählt wird hier der angelegte Betrag.",
        "",
        "Kapital am Jahresende = Kapital zu Jahresbeginn × (1 + Zinssatz), mit vier",
        "Nachkommastellen weitergeführt (dahinter abgeschnitten), im Bericht auf den",
        cent + " gerundet. Zinsen des Jahres = gedrucktes Kapital am Jahresende",
        "- gedrucktes Kapital zu Jahresbeginn.",
    };
  }
  // Holds for both kinds of plan, as years_of sums payments and interest so that they meet the
  // printed capital.
  intro.lines.push_back(
      "In jeder Zeile: Einzahlungen bisher + Zinsen bisher = Kapital des Berichts.");
  out.blocks.push_back(std::move(intro));

  std::array<std::vector<year_line>, 3> years;
  std::array<std::optional<std::string>, 3> overflow_from;
  for (int i = 0; i < 3; ++i) {
    // Each rate has its own overflow mark: a high rate can outgrow its column years before a low
    // one does.
    years[static_cast<std::size_t>(i)] =
        years_of(table, i, monthly, overflow_from[static_cast<std::size_t>(i)]);
  }
  std::array<std::vector<std::string>, 3> tables = year_tables(years);
  for (std::size_t i = 0; i < 3; ++i) {
    rechenweg_block block;
    // The three rates stand in fields 8 to 10 of the list, in the order of the table's columns.
    block.lines.push_back("Zinssatz " + rate_text(report, 8 + i));
    for (std::string& l : tables[i]) block.lines.push_back(std::move(l));
    // The note follows the rows that could still be read. If the first row overflowed there are
    // none, and the note stands directly below the rate.
    if (overflow_from[i]) {
      block.lines.push_back("Ab " + *overflow_from[i] +
                            " ist das Kapital zu groß für seine Spalte im Bericht (dort "
                            "Sternchen);");
      block.lines.push_back("für diese Jahre gibt es keine Zahlen.");
    }
    out.blocks.push_back(std::move(block));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Savings goals

// A whole number of DM (or EUR) in German notation: "50.000".
std::string whole(const mpz_class& amount) { return input::german_digits(amount.get_str(), 0); }

std::string years_text(long years) {
  return std::to_string(years) + (years == 1 ? " Jahr" : " Jahre");
}

// How one savings figure came about: its formula with the values, the
// rounding up, and what the table report said about it.
void goal_figure_lines(std::vector<std::string>& lines, const figures::goal_figure& g,
                       figures::savings_table table, const mpz_class& goal, int years, int rate,
                       const std::string& unit) {
  // goal is in whole units, the tables' answers are in Pfennig, hence the factors of 100 below.
  // table decides the module's name and whether amounts read "im Monat".
  const bool monthly = table == figures::savings_table::ratenplan;
  const std::string module = monthly ? "ratenplan" : "einmalplan";
  const std::string per = monthly ? " im Monat" : "";
  // With no saving years there is no table to ask and no rounding to show, so this branch finishes
  // the block and returns.
  if (g.not_asked == figures::goal_figure::unasked::no_saving_phase) {
    if (monthly) {
      lines.push_back("Ohne Sparphase (Laufzeit 0 Jahre) gibt es keine Sparrate: 0 " + unit + ".");
    } else {
      lines.push_back("Ohne Sparphase (Laufzeit 0 Jahre) ist q^0 = 1: die Einlage ist das");
      lines.push_back("Endkapital selbst, " + whole(g.ceiling) + " " + unit +
                      " (keine Tabelle zu befragen).");
    }
    lines.push_back("Im Bericht: " + german(g.printed * 100) + " " + unit);
    return;
  }
  lines.push_back("aufgerundet auf volle " + unit + ": " + whole(g.ceiling) + " " + unit);
  // The table's answers, from the ceiling up.
  const std::string terms = years_text(years) + " zu " + german(mpz_class(rate)) + " %";
  // answers[k] belongs to ceiling + k. A ceiling of 300 that falls short and a 301 that reaches
  // the goal would give two sentences, for 300 and 301, and an added of 1.
  for (std::size_t k = 0; k < g.answers.size(); ++k) {
    const figures::table_end& end = g.answers[k];
    const mpz_class amount = g.ceiling + static_cast<long>(k);
    // Only the first sentence introduces the module; the following ones continue the same trial.
    const std::string asked = k == 0 ? "Probe mit der Tabelle von " + module + ": " : "";
    // An overflowed answer carries no capital to compare, so it is reported before end.pfennig is
    // looked at.
    if (end.what == figures::table_end::kind::overflowed) {
      append_wrapped(lines, asked + whole(amount) + " " + unit + per + " über " + terms +
                                " sind zu viel für die Spalten der Tabelle; es bleibt bei " +
                                whole(amount) + " " + unit + ".");
      continue;
    }
    // Reaching the goal exactly counts as enough; only less is short.
    const bool short_of_goal = end.pfennig < goal * 100;
    append_wrapped(lines, asked + whole(amount) + " " + unit + per + " über " + terms +
                              " enden bei " + german(end.pfennig) + " " + unit +
                              (short_of_goal ? ", unter dem Endkapital " + german(goal * 100) +
                                                   " " + unit + " (die Tabelle rundet jedes Jahr)."
                                             : ", mindestens dem Endkapital " + german(goal * 100) +
                                                   " " + unit + "."));
  }
  // Such an amount does not fit the module's input field, so the text names the largest one that
  // does, which depends on the table and the years.
  if (g.not_asked == figures::goal_figure::unasked::beyond_field) {
    const mpz_class largest = figures::largest_table_amount(table, years);
    append_wrapped(lines, whole(g.printed) + " " + unit + per + " sind mehr, als die Tabelle von " +
                              module + " aufnimmt (höchstens " + whole(largest) + " " + unit +
                              "): ohne Probe.");
  }
  // The rounded formula can fall short because the table rounds each year. What the trial had to
  // add is shown as ceiling + added = printed.
  if (g.added > 0) {
    lines.push_back("Die Tabellenprobe hat " + std::to_string(g.added) + " " + unit +
                    " hinzugefügt: " + whole(g.ceiling) + " + " + std::to_string(g.added) + " = " +
                    whole(g.printed) + " " + unit + ".");
  }
  lines.push_back("Im Bericht: " + german(g.printed * 100) + " " + unit);
}

// Solves the goal again from the list's fields and then words each step. Pension and capital are
// two ways into one calculation: zielrente goes from the pension to the capital, zielkapital from
// the capital to the pension. Savings rate and deposit follow from the capital in both.
rechenweg_text savings_goal_rechenweg(const prepared_report& report) {
  const bool for_pension = report.report == report_kind::zielrente;
  rechenweg_text out;
  out.heading = for_pension ? "So wurde gerechnet: Eine bestimmte Monatsrente erreichen"
                            : "So wurde gerechnet: Ein bestimmtes Endkapital erreichen";
  const std::string unit(unit_of(report.unit));
  const int years = static_cast<int>(field(report, 4).get_si());
  const int rate = static_cast<int>(field(report, 5).get_si());
  // Field 10, the years of the drawdown, is read only when field 6 is "J". An empty optional means
  // that the capital is preserved, and it selects the other formula below.
  const std::optional<int> drawdown =
      report.parameters.at(6) == "J"
          ? std::optional<int>(static_cast<int>(field(report, 10).get_si()))
          : std::nullopt;
  const long first_year = field(report, 11).get_si();
  const long pension_year = field(report, 12).get_si();
  // The same computation as the report's figures, the tables asked again.
  const figures::table_oracle tables = tables::module_tables(static_cast<int>(first_year));
  // The inputs must be those behind the printed figures, including the first year that sets up the
  // tables, or the explanation would describe another result.
  const figures::savings_goal g =
      for_pension
          ? figures::savings_goal_for_pension(field(report, 3), years, rate, drawdown, tables)
          : figures::savings_goal_for_capital(field(report, 7), years, rate, drawdown, tables);
  const figures::pension_figures& p = g.pension;
  // For 6,5 % these read "0,065" and "1,065": six places with the trailing zeros trimmed.
  const std::string i = decimal(g.i, 6, true), q = decimal(g.q, 6, true);
  // At 0 % the quotient (q^k - 1) / i would be 0 / 0, so the text gives its limit instead: k years
  // bring k.
  const auto s_of = [&](int k, const mpq_class& s) {
    return rate == 0
               ? equation(
                     {"s(" + std::to_string(k) + ")", std::to_string(k) + " (bei 0 % Rendite)"})
               : equation({"s(" + std::to_string(k) + ") = (q^" + std::to_string(k) + " - 1) / i",
                           "(" + q + "^" + std::to_string(k) + " - 1) / " + i,
                           decimal(s, 6, true)});
  };
  const auto q_of = [&](int k, const mpq_class& power) {
    return equation(
        {"q^" + std::to_string(k), q + "^" + std::to_string(k), decimal(power, 6, true)});
  };

  rechenweg_block values;
  values.lines = {
      "Rendite p = " + german(mpz_class(rate)) + " % im Jahr: i = p / 100 = " + i +
          ", q = 1 + i = " + q + ".",
  };
  // At 6,5 % this is 12 + 6,5 × 0,065 = 12,4225.
  for (std::string& l : equation({"f = 12 + 6,5 × i", "12 + 6,5 × " + i, decimal(g.f, 6, true)})) {
    values.lines.push_back(std::move(l));
  }
  for (const char* l :
       {"Zwölf Monatsraten, jeweils zu Monatsbeginn eingezahlt, bringen bis zum",
        "Jahresende so viel wie f Raten an seinem Ende (wie die Tabelle von ratenplan).",
        "s(k) = (q^k - 1) / i ist, was je 1 am Ende von k Jahren mit Zinseszins ergibt",
        "(bei 0 % Rendite k); q^k ist, was aus 1 in k Jahren wird.",
        "Gerundet wird erst am Ende: Sparrate und Einlage auf volle Beträge auf-,",
        "die Rente abgerundet."}) {
    values.lines.push_back(l);
  }
  out.blocks.push_back(std::move(values));

  const std::string drawdown_text =
      drawdown ? "mit Kapitalverzehr über m = " + years_text(*drawdown)
               : std::string("ohne Kapitalverzehr (das Kapital bleibt erhalten)");
  rechenweg_block pension;
  if (for_pension) {
    append_wrapped(pension.lines, "Gewünschte monatliche Rente R = " + whole(p.pension) + " " +
                                      unit + " ab Januar " + std::to_string(pension_year) + ", " +
                                      drawdown_text + "; das Endkapital E, das sie trägt:");
    // With a drawdown the capital grown over m years, E × q^m, must equal the value of all the
    // pensions by then, R × f × s(m). This branch solves for E, the one for a given capital solves
    // the same equation for R.
    if (drawdown) {
      append(pension.lines, q_of(*drawdown, p.q_m));
      append(pension.lines, s_of(*drawdown, p.s_m));
      append(pension.lines, equation({"E = R × f × s(m) / q^m",
                                      whole(p.pension) + " × " + decimal(g.f, 6, true) + " × " +
                                          decimal(p.s_m, 6, true) + " / " + decimal(p.q_m, 6, true),
                                      decimal(p.exact, 4) + " " + unit}));
    } else {
      // When the capital is preserved, one year's interest E × i pays one year's pensions, R × f.
      // For 1.500 at 4 %, f is 12,26 and E = 1.500 × 12,26 / 0,04 = 459.750.
      append(pension.lines, equation({"E = R × f / i", whole(p.pension) + " × " +
                                                          decimal(g.f, 6, true) + " / " + i,
                                      decimal(p.exact, 4) + " " + unit}));
    }
    // The capital is rounded up so that it still carries the pension asked for; in the other
    // direction the pension is rounded down so that the capital suffices.
    pension.lines.push_back("aufgerundet auf volle " + unit + ": E = " + whole(p.capital) + " " +
                            unit);
  } else {
    append_wrapped(pension.lines, "Monatliche Rente aus dem Endkapital E = " + whole(p.capital) +
                                      " " + unit + " ab Januar " + std::to_string(pension_year) +
                                      ", " + drawdown_text + ":");
    if (drawdown) {
      append(pension.lines, q_of(*drawdown, p.q_m));
      append(pension.lines, s_of(*drawdown, p.s_m));
      append(pension.lines,
             equation({"E × q^m / (f × s(m))",
                       whole(p.capital) + " × " + decimal(p.q_m, 6, true) + " / (" +
                           decimal(g.f, 6, true) + " × " + decimal(p.s_m, 6, true) + ")",
                       decimal(p.exact, 4) + " " + unit}));
      pension.lines.push_back("abgerundet auf volle " + unit + ": " + whole(p.pension) + " " +
                              unit + "; nach " + std::to_string(*drawdown) +
                              (*drawdown == 1 ? " Jahr" : " Jahren") +
                              " ist das Kapital aufgebraucht.");
    } else if (rate == 0) {
      pension.lines.push_back(
          "Bei 0 % Rendite bringt das Kapital keine Zinsen: ohne Kapitalverzehr");
      pension.lines.push_back("ist die Rente 0 " + unit + ".");
    } else {
      append(pension.lines,
             equation({"E × i / f", whole(p.capital) + " × " + i + " / " + decimal(g.f, 6, true),
                       decimal(p.exact, 4) + " " + unit}));
      pension.lines.push_back("abgerundet auf volle " + unit + ": " + whole(p.pension) + " " +
                              unit);
    }
  }
  pension.lines.push_back("Im Bericht: " + german(p.pension * 100) + " " + unit +
                          " Rente, Endkapital " + german(p.capital * 100) + " " + unit);

  rechenweg_block saving;
  saving.lines.push_back("Sparphase: n = " + years_text(years) + " ab " +
                         std::to_string(first_year) + ", Endkapital E = " + whole(p.capital) + " " +
                         unit + ".");
  // With no saving years s(0) is 0, and the savings formula would divide by it. The formulas are
  // therefore left out here and in the two blocks below, where goal_figure_lines explains the
  // case.
  if (years > 0) {
    append(saving.lines, s_of(years, g.s_n));
    append(saving.lines, q_of(years, g.q_n));
  }
  rechenweg_block rate_block;
  rate_block.lines.push_back("Monatliche Sparrate ab Januar " + std::to_string(first_year) + ":");
  if (years > 0) {
    append(rate_block.lines, equation({"E / (f × s(n))",
                                       whole(p.capital) + " / (" + decimal(g.f, 6, true) + " × " +
                                           decimal(g.s_n, 6, true) + ")",
                                       decimal(g.savings_rate.exact, 4) + " " + unit}));
  }
  goal_figure_lines(rate_block.lines, g.savings_rate, figures::savings_table::ratenplan, p.capital,
                    years, rate, unit);
  rechenweg_block deposit_block;
  deposit_block.lines.push_back("Einmalige Einlage im Jahr " + std::to_string(first_year) + ":");
  if (years > 0) {
    // The deposit is paid once at the start and grows by q each year, so the capital is divided by
    // q^n and f plays no part.
    append(deposit_block.lines,
           equation({"E / q^n", whole(p.capital) + " / " + decimal(g.q_n, 6, true),
                     decimal(g.deposit.exact, 4) + " " + unit}));
  }
  goal_figure_lines(deposit_block.lines, g.deposit, figures::savings_table::einmalplan, p.capital,
                    years, rate, unit);

  // The blocks follow the direction of the calculation. A wanted pension yields the capital first,
  // so it leads; for a given capital the pension is a by-product and comes last. pension is moved
  // in exactly one of the two places.
  if (for_pension) {
    out.blocks.push_back(std::move(pension));
    out.blocks.push_back(std::move(saving));
  } else {
    out.blocks.push_back(std::move(saving));
  }
  out.blocks.push_back(std::move(rate_block));
  out.blocks.push_back(std::move(deposit_block));
  if (!for_pension) out.blocks.push_back(std::move(pension));
  return out;
}

// ---------------------------------------------------------------------------
// Festgeld

using figures::date_text;

// Only 1 takes the singular, so 0 reads "0 Tage".
std::string count(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The method, its year and how it counts the days.
std::vector<std::string> method_lines(figures::day_count method) {
  // One text per day count, used by the festgeld and the sparplan explanation. There is no default
  // label, so that a compiler can warn when a new method lacks its text.
  switch (method) {
    case figures::day_count::german_30_360:
      // The February rule is what sets this apart from 30E/360. From 28.02.1997 to 31.03.1997 the
      // start counts as a 30th, which makes 30 days; 30E/360 keeps the 28 and counts 32.
      return {"30/360 (deutsche Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
              "Jeder Monat hat 30 Zinstage, das Jahr 360: ein 31. zählt als 30., der letzte",
              "Februartag zu Beginn als 30., wenn die Anlage in einem späteren Monat endet."};
    case figures::day_count::european_30_360:
      return {"30E/360 (europäische Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
              "Jeder Monat hat 30 Zinstage, das Jahr 360: nur ein 31. zählt als 30."};
    case figures::day_count::act_360:
      return {"act/360 (Euro-Zinsmethode): jeder Tag bringt 1/360 des Jahreszinses.",
              "Gezählt werden die Kalendertage; ein Jahr von 365 Tagen bringt 365/360."};
    case figures::day_count::act_365:
      return {"act/365 (englische Zinsmethode): jeder Tag bringt 1/365 des Jahreszinses.",
              "Gezählt werden die Kalendertage, auch im Schaltjahr je 1/365."};
    case figures::day_count::act_act:
      return {"act/act (effektive Zinsmethode): ein Tag bringt 1/365 des Jahreszinses,",
              "ein Tag eines Schaltjahres 1/366. Gezählt werden die Kalendertage."};
  }
  return {};
}

// The days of a credit by year length as a sum of fractions: "365/360",
// "(184/365 + 182/366)".
std::string day_fractions(const figures::credit& k) {
  // Several year lengths get parentheses because the caller multiplies the result by capital and
  // rate; a single fraction needs none.
  std::string text;
  for (const figures::days_of_year& part : k.by_year) {
    text += (text.empty() ? "" : " + ") + std::to_string(part.days) + "/" +
            std::to_string(part.year_length);
  }
  return k.by_year.size() > 1 ? "(" + text + ")" : text;
}

// Takes the schedule of credits from zinsstaffel_of and words it: the terms, the rule with its
// first row calculated, the table of all credits and the sums. The days and amounts themselves are
// not worked out again here.
rechenweg_text festgeld_rechenweg(const prepared_report& report) {
  rechenweg_text out;
  out.heading = "So wurde gerechnet: Zinsen nach Tagen";
  const std::string unit(unit_of(report.unit));
  const std::string cent = smallest_unit(report.unit);
  // The same computation as the report's figures.
  const tables::zinsstaffel computed = tables::zinsstaffel_of(report);
  const figures::credit_schedule& s = computed.schedule;
  const figures::date from = computed.from, to = computed.to;
  const figures::compounding code = s.code;
  const int rate = s.rate;
  const bool act_act = s.method == figures::day_count::act_act;
  const bool by_30 = s.method == figures::day_count::german_30_360 ||
                     s.method == figures::day_count::european_30_360;
  const std::string rate_shown = german(mpz_class(rate)) + " %";
  const std::string rounding =
      "auf den " + cent + " gerundet (ab einem halben " + cent + " aufgerundet)";

  rechenweg_block intro;
  append_wrapped(intro.lines, "Kapital " + german(s.capital) + " " + unit + " zu " + rate_shown +
                                  " im Jahr, vom " + date_text(from) + " bis zum " + date_text(to) +
                                  "; der erste Tag bringt Zinsen, der letzte nicht.");
  append(intro.lines, method_lines(s.method));
  intro.lines.push_back("Zinstage: " + input::german_digits(std::to_string(s.interest_days), 0) +
                        " (" + count(s.length.years, "Jahr", "Jahre") + ", " +
                        count(s.length.months, "Monat", "Monate") + ", " +
                        count(s.length.days, "Tag", "Tage") + ")");
  // The days are summed over the parts of all credits, separated by the length of the year they
  // fall in, because act/act values them differently.
  if (act_act) {
    long common = 0, leap = 0;
    for (const figures::credit& k : s.credits) {
      for (const figures::days_of_year& part : k.by_year)
        (part.year_length == 366 ? leap : common) += part.days;
    }
    append_wrapped(intro.lines, "davon " + count(common, "Tag", "Tage") +
                                    " in Gemeinjahren (je 1/365) und " +
                                    count(leap, "Tag", "Tage") + " in Schaltjahren (je 1/366)");
  }
  // Only the two 30-day methods give each whole year or month the same number of days, so only
  // they name it.
  const std::string year = by_30 ? " (360 Zinstage)" : "";
  const std::string month = by_30 ? " (30 Zinstage)" : "";
  switch (code) {
    case figures::compounding::yearly:
      append_wrapped(intro.lines,
                     "Verzinsung jährlich: die Zinsen jedes ganzen Jahres" + year +
                         " werden an seinem Ende gutgeschrieben und danach mitverzinst, "
                         "zuletzt die Zinsen der Resttage.");
      break;
    case figures::compounding::monthly:
      append_wrapped(intro.lines,
                     "Verzinsung monatlich: die Zinsen jedes ganzen Monats" + month +
                         " werden an seinem Ende gutgeschrieben und danach mitverzinst, "
                         "zuletzt die Zinsen der Resttage.");
      break;
    case figures::compounding::once:
      append_wrapped(intro.lines,
                     "Verzinsung einmalig am Ende: die Zinsen aller Zinstage werden auf "
                     "einmal gutgeschrieben, ohne Zinseszins.");
      break;
    case figures::compounding::daily:
      append_wrapped(intro.lines, "Verzinsung täglich: die Zinsen jedes Tages werden sofort "
                                  "mitverzinst; gerundet wird nur einmal, am Ende.");
      break;
  }
  out.blocks.push_back(std::move(intro));

  rechenweg_block how;
  // Daily crediting is one product with one rounding, so there is no rule per row to show; the
  // other three codes share the rule in the else branch.
  if (code == figures::compounding::daily) {
    std::string growth;
    // There is one power per year length, so under act/act a span through leap and common years
    // shows two or more factors, with 366 and 365 as divisors. The first credit's parts are taken
    // to stand for the whole span.
    for (const figures::days_of_year& part : s.credits.front().by_year) {
      growth += (growth.empty() ? "" : " × ") + std::string("(1 + ") + rate_shown + " / " +
                std::to_string(part.year_length) + ")^" + std::to_string(part.days);
    }
    const auto cut_text = [](const mpz_class& value, int places, bool cut) {
      return input::german_digits(value.get_str(), places) + (cut ? "…" : "");
    };
    // Growth and unrounded amount are whole numbers with 12 and 8 implied decimals, and "…" marks
    // where digits were cut off. The payout below is rounded once from there.
    append(how.lines,
           equation({"Auszahlungsbetrag = Kapital × " + growth,
                     german(s.capital) + " × " + cut_text(s.daily_growth, 12, s.daily_growth_cut),
                     cut_text(s.daily_unrounded, 8, s.daily_unrounded_cut) + " " + unit}));
    how.lines.push_back("einmal " + rounding + ":");
    how.lines.push_back(german(s.payout) + " " + unit);
  } else {
    if (act_act) {
      how.lines.push_back("Zinsen einer Zeile = Kapital vorher × " + rate_shown);
      how.lines.push_back(
          "                     × (Tage im Gemeinjahr / 365 + Tage im Schaltjahr / 366),");
    } else {
      // Outside act/act one year length holds for all days, so the first entry is enough.
      how.lines.push_back("Zinsen einer Zeile = Kapital vorher × " + rate_shown + " × Zinstage / " +
                          std::to_string(s.year_lengths.front()) + ",");
    }
    how.lines.push_back(rounding + ";");
    how.lines.push_back("Kapital nachher = Kapital vorher + Zinsen.");
    const figures::credit& first = s.credits.front();
    // share is the rate times the day fractions, and the capital is in Pfennig, hence the division
    // by 100. 10.000,00 at 5,5 % for a full year: 1000000 × 0,055 / 100 = 550.
    const mpq_class exact = mpq_class(first.capital_before) * first.share / 100;
    append(how.lines, equation({"Erste Zeile: " + german(first.capital_before) + " × " +
                                    rate_shown + " × " + day_fractions(first),
                                decimal(exact, 4) + " " + unit}));
    how.lines.push_back("gerundet: " + german(first.interest) + " " + unit);
  }
  out.blocks.push_back(std::move(how));

  rechenweg_block staffel;
  staffel.lines.push_back("Zinsstaffel:");
  std::vector<column> columns = {{"von", "", true}, {"bis", "", true}, {"Zins-", "tage"}};
  // This column and the cell pushed under the same condition in the loop below belong together;
  // one without the other would shift the figures or leave a row too short.
  if (act_act) columns.push_back({"davon im", "Schaltjahr"});
  for (const column& c : std::initializer_list<column>{
           {"Kapital", "vorher"}, {"Zinsen", ""}, {"Kapital", "nachher"}}) {
    columns.push_back(c);
  }
  // A row whose dates count otherwise says why: under 30/360 and 30E/360 a
  // whole year or month is 360 or 30 days, and the rest after them is what
  // the whole span counts beyond them.
  const bool yearly = code == figures::compounding::yearly;
  // whole is the number of complete periods in the span: 719 interest days with yearly crediting
  // give 719 / 360 = 1. It is 0 outside 30/360 and 30E/360, and for the codes without periods.
  const long period_days = yearly ? 360 : 30;
  const long whole = code == figures::compounding::yearly || code == figures::compounding::monthly
                         ? (by_30 ? s.interest_days / period_days : 0)
                         : 0;
  const std::string period_note = yearly ? "Jahr = 360 Tage" : "Monat = 30 Tage";
  std::vector<std::string> explained;
  // Each affected row gets its short note, but the full sentence below the table is written once
  // per kind, with the dates of the first such row as its example.
  bool whole_noted = false, rest_noted = false;
  std::vector<std::vector<std::string>> rows;
  for (std::size_t j = 0; j < s.credits.size(); ++j) {
    const figures::credit& k = s.credits[j];
    std::vector<std::string> row = {date_text(k.from), date_text(k.to),
                                    input::german_digits(std::to_string(k.days), 0)};
    if (act_act) {
      long leap = 0;
      for (const figures::days_of_year& part : k.by_year)
        leap += part.year_length == 366 ? part.days : 0;
      row.push_back(input::german_digits(std::to_string(leap), 0));
    }
    for (const mpz_class* v : {&k.capital_before, &k.interest, &k.capital_after})
      row.push_back(german(*v));
    std::string note;
    // Compares the days credited with what the row's two dates give by themselves. From 31.01. to
    // 28.02. the dates count 28 days under 30/360, while a whole month stands for 30; without a
    // note the row would look wrong.
    if (k.days != k.dated_days) {
      const std::string dates = date_text(k.from) + " bis " + date_text(k.to) + " allein sind " +
                                count(k.dated_days, "Tag", "Tage");
      if (static_cast<long>(j) < whole) {
        note = period_note;
        if (!whole_noted) {
          explained.push_back(period_note + ": bei " + std::string(figures::row_of(s.method).name) +
                              " hat " + (yearly ? "ein ganzes Jahr immer 360" : "ein ganzer Monat immer 30") +
                              " Zinstage, auch wo seine Daten anders zählen: " + dates + ".");
        }
        whole_noted = true;
      } else {
        // The rest is what the whole span counts beyond its complete periods: for 719 days and one
        // whole year the note reads "Rest: 719 - 360".
        const long before = whole * period_days;
        note = "Rest: " + input::german_digits(std::to_string(s.interest_days), 0) + " - " +
               input::german_digits(std::to_string(before), 0);
        if (!rest_noted) {
          explained.push_back("Rest: die Zinstage der ganzen Anlage (" +
                              input::german_digits(std::to_string(s.interest_days), 0) +
                              ") weniger die der ganzen " + (yearly ? "Jahre (" : "Monate (") +
                              input::german_digits(std::to_string(before), 0) + "); " + dates + ".");
        }
        rest_noted = true;
      }
    }
    row.push_back(note);
    rows.push_back(std::move(row));
  }
  // The notes take a last column without a heading. Rows without a note end at the capital, since
  // table_lines drops trailing blanks.
  columns.push_back({"", "", true});
  append(staffel.lines, table_lines(columns, {rows}).front());
  for (const std::string& sentence : explained) append_wrapped(staffel.lines, sentence);
  // The rest: the days after the last whole year or month.
  if (code == figures::compounding::yearly || code == figures::compounding::monthly) {
    // Under yearly crediting left-over months belong to the rest; under monthly crediting they are
    // whole periods, and only days remain.
    const bool rest = yearly ? s.length.months > 0 || s.length.days > 0 : s.length.days > 0;
    const std::string after = yearly ? "dem letzten ganzen Jahr" : "dem letzten ganzen Monat";
    // For a span of 1 year, 11 months and some days this is 1 with yearly and 23 with monthly
    // crediting.
    const long whole_periods = yearly ? s.length.years : s.length.years * 12 + s.length.months;
    if (rest) {
      const figures::credit& k = s.credits.back();
      const std::string days = input::german_digits(std::to_string(k.days), 0);
      // If not one period was completed, the rest is the whole investment, and there is no earlier
      // year or month to refer to.
      if (whole_periods > 0) {
        append_wrapped(staffel.lines, "Resttage nach " + after + ": " + days + " vom " +
                                          date_text(k.from) + " bis zum " + date_text(k.to) +
                                          " (letzte Zeile).");
      } else {
        append_wrapped(staffel.lines,
                       std::string(yearly ? "Kein ganzes Jahr" : "Kein ganzer Monat") +
                           ": die Zeile sind die " + days + " Resttage.");
      }
    } else {
      staffel.lines.push_back("Es bleiben keine Resttage.");
    }
  }
  out.blocks.push_back(std::move(staffel));

  rechenweg_block sums;
  sums.lines.push_back("Summe der Zinsen = Zinsertrag: " + german(s.interest()) + " " + unit);
  append(sums.lines,
         equation({"Auszahlungsbetrag", german(s.capital) + " + " + german(s.interest()),
                   german(s.payout) + " " + unit}));
  out.blocks.push_back(std::move(sums));
  return out;
}
// ---------------------------------------------------------------------------
// sparplan

std::string cents(std::int64_t c) { return german(mpz_class(static_cast<long>(c))); }

// What a plan's words name: the rhythm, the timing and the crediting.
std::string rhythm_words(savings_plan::rhythm r) {
  // As in method_lines, the missing default lets a compiler point out an enumerator without words;
  // the empty text is for values outside the enumeration.
  switch (r) {
    case savings_plan::rhythm::monthly: return "monatlich";
    case savings_plan::rhythm::quarterly: return "vierteljährlich";
    case savings_plan::rhythm::half_yearly: return "halbjährlich";
    case savings_plan::rhythm::yearly: return "jährlich";
  }
  return {};
}
std::string crediting_words(savings_plan::crediting c) {
  switch (c) {
    case savings_plan::crediting::year_end: return "am Jahresende (am 01.01. für das Jahr davor)";
    case savings_plan::crediting::anniversary: return "an jedem Jahrestag des Beginns";
    case savings_plan::crediting::half_yearly: return "halbjährlich (am 01.07. und 01.01.)";
    case savings_plan::crediting::quarterly: return "vierteljährlich (am Ersten nach jedem Quartalsende)";
    case savings_plan::crediting::monthly: return "monatlich (am Ersten nach jedem Monatsende)";
  }
  return {};
}

// A duration as the report says it: "25 Jahre", "1 Jahr und 6 Monate",
// "10 Monate".
std::string duration_words(long months) {
  // 10 gives "10 Monate", 300 gives "25 Jahre" and 18 both parts. Testing the remainder keeps "und
  // 0 Monate" out of whole years.
  if (months < 12) return count(months, "Monat", "Monate");
  if (months % 12 == 0) return count(months / 12, "Jahr", "Jahre");
  return count(months / 12, "Jahr", "Jahre") + " und " + count(months % 12, "Monat", "Monate");
}

// A plan's amount of thousandths of a percent: "3,000 %".
std::string interest_text(int thousandths) { return input::german_digits(std::to_string(thousandths), 3) + " %"; }

// Computes the plan once more with every step kept, then follows it in order: terms, search for
// the unknown, rises of the rate, each credit, purchasing power and sums. Without a plan only the
// heading is returned.
rechenweg_text plan_rechenweg(const prepared_report& report) {
  rechenweg_text out;
  out.heading = "So wurde gerechnet: Sparplan";
  if (report.plan == nullptr) return out;
  const plan_report& prepared = *report.plan;
  const savings_plan::terms& plan = prepared.terms;
  const std::string unit = " " + std::string(unit_of(report.unit));
  const std::string cent = smallest_unit(report.unit);
  // The same computation as the report's figures, keeping every step.
  const savings_plan::table t = savings_plan::compute(plan, savings_plan::detail::steps);
  const bool act_act = plan.method == figures::day_count::act_act;
  // Used only outside act/act, where one year length divides all days.
  const long year = plan.method == figures::day_count::act_365 ? 365 : 360;

  rechenweg_block intro;
  const bool in_advance = plan.paid == savings_plan::timing::in_advance;
  append_wrapped(intro.lines,
                 "Ein Sparkonto auf den " + cent + ": Anfangskapital " + cents(plan.start_capital) + unit +
                     " am " + date_text(plan.start) + ", Sparrate " + cents(plan.rate) + unit + " " +
                     rhythm_words(plan.every) + " " +
                     (in_advance ? "vorschüssig (zu Beginn jeder Periode)" : "nachschüssig (an ihrem Ende)") +
                     ", Zinssatz " + interest_text(plan.interest) + " im Jahr, Zinsgutschrift " +
                     crediting_words(plan.credited) + "; der Plan endet mit dem " +
                     date_text(figures::months_after(plan.start, plan.months)) + " (" +
                     duration_words(plan.months) + ").");
  append(intro.lines, method_lines(plan.method));
  if (plan.method == figures::day_count::german_30_360) {
    append_wrapped(intro.lines, "Im Plan zählt jeder Tag, der auf den letzten Februartag fällt, als 30., "
                                "nur das Ende des Plans, wie es steht; so addieren sich die Zinstage "
                                "der Abschnitte zu denen des ganzen Zeitraums.");
  }
  if (act_act) {
    intro.lines.push_back("Zinsen eines Abschnitts = Kontostand × " + interest_text(plan.interest) +
                          " × (Tage im Gemeinjahr / 365 + Tage im Schaltjahr / 366),");
  } else {
    intro.lines.push_back("Zinsen eines Abschnitts = Kontostand × " + interest_text(plan.interest) +
                          " × Zinstage / " + std::to_string(year) + ",");
  }
  // That the credit comes before a payment on the same day matters again below: the balance after
  // a credit does not yet include that payment.
  append_wrapped(intro.lines, "genau, von einer Zahlung oder Gutschrift zur nächsten; eine Gutschrift zahlt "
                              "die Summe seit der vorigen, auf den " + cent + " gerundet (ab einem halben " +
                              cent + " aufgerundet), der Rest entfällt. An einem Tag kommt zuerst die "
                              "Gutschrift, dann die Zahlung.");
  out.blocks.push_back(std::move(intro));

  if (prepared.solved) {
    const savings_plan::solution& s = prepared.solution;
    // The same integer means something else for each unknown: cents for the two amounts,
    // thousandths of a percent for the interest, and a number of periods for the duration.
    const auto value_text = [&](std::int64_t v) -> std::string {
      switch (*prepared.solved) {
        case savings_plan::unknown::rate:
        case savings_plan::unknown::start_capital: return cents(v) + unit;
        case savings_plan::unknown::interest: return interest_text(static_cast<int>(v));
        // A rhythm's value is its length in months, so periods times rhythm gives the months that
        // duration_words expects.
        case savings_plan::unknown::duration: return duration_words(v * static_cast<int>(plan.every));
      }
      return {};
    };
    const char* name = "";
    switch (*prepared.solved) {
      case savings_plan::unknown::rate: name = "die Sparrate"; break;
      case savings_plan::unknown::start_capital: name = "das Anfangskapital"; break;
      case savings_plan::unknown::duration: name = "die Laufzeit"; break;
      case savings_plan::unknown::interest: name = "der Zinssatz"; break;
    }
    rechenweg_block solving;
    // A duration is described as a search upwards from one period, the other unknowns as a halving
    // of the range from 0 to the largest value allowed.
    if (*prepared.solved == savings_plan::unknown::duration) {
      append_wrapped(solving.lines, std::string("Gesucht war ") + name + ", deren Tabelle " +
                                        cents(prepared.goal) + unit +
                                        " erreicht: jede Zahl von Perioden der Reihe nach, von einer an; " +
                                        std::to_string(s.tries) + " Versuche.");
    } else {
      append_wrapped(solving.lines,
                     std::string("Gesucht war ") + name + ", deren Tabelle " + cents(prepared.goal) + unit +
                         " erreicht, durch Halbieren des Bereichs von 0 bis " +
                         value_text(savings_plan::largest_value(*prepared.solved, plan)) +
                         ": die Mitte wird zur oberen Grenze, wo ihre Tabelle das Ziel erreicht, sonst zur "
                         "unteren, bis beide einen Schritt auseinander liegen; " +
                         std::to_string(s.tries) + " Versuche.");
    }
    solving.lines.push_back("Die letzten beiden Versuche:");
    // One trial that reaches the goal next to one that does not shows the reader why exactly this
    // figure is printed.
    for (const savings_plan::trial& tried : s.last_tries) {
      solving.lines.push_back("  " + value_text(tried.value) + " ergibt ein Endkapital von " +
                              cents(tried.end_capital) + unit +
                              (tried.reaches ? ": erreicht das Ziel" : ": reicht nicht"));
    }
    solving.lines.push_back("Gedruckt wird die Zahl, die das Ziel erreicht: " + value_text(s.value) + ".");
    out.blocks.push_back(std::move(solving));
  }

  if (!t.rises.empty() && plan.rise.how != savings_plan::dynamics::kind::none) {
    rechenweg_block rises;
    const bool percent = plan.rise.how == savings_plan::dynamics::kind::percent;
    const std::string by = percent ? german(mpz_class(static_cast<long>(plan.rise.by))) + " %"
                                   : cents(plan.rise.by) + unit;
    append_wrapped(rises.lines, "Dynamik: die Sparrate steigt für die Perioden ab jedem Jahrestag um " + by +
                                    (percent ? ", jede Stufe auf den " + cent + " gerundet:" : ":"));
    std::vector<std::vector<std::string>> rows;
    for (const savings_plan::rise& r : t.rises) {
      std::string how;
      if (percent) {
        // The rise is in hundredths of a percent and the rate in cents, so the divisor is 10000 ×
        // 100. A rate of 100,00 with 5 % gives 10000 × 10500 / 1000000 = 105, shown before its
        // rounding next to the rounded rate.
        mpq_class exact(mpz_class(static_cast<long>(r.before)) * (10000 + plan.rise.by), 10000 * 100);
        // GMP expects fractions in lowest terms, and building one from two numbers does not reduce
        // it.
        exact.canonicalize();
        how = cents(r.before) + " × (1 + " + by + ") = " + decimal(exact, 4) + unit;
      } else {
        how = cents(r.before) + " + " + by;
      }
      rows.push_back({date_text(r.from), how, cents(r.after) + unit});
    }
    append(rises.lines, table_lines({{"ab", "", true}, {"Rechnung", "", true}, {"Sparrate", ""}}, {rows}).front());
    out.blocks.push_back(std::move(rises));
  }

  // Each credit: its stretches, their sum and the rounding.
  for (const savings_plan::credit& k : t.credits) {
    rechenweg_block credit;
    credit.lines.push_back("Gutschrift zum " + date_text(k.dated) + ":");
    std::vector<column> columns = {{"von", "", true}, {"bis", "", true}, {"Zins-", "tage"}};
    if (act_act) columns.push_back({"davon im", "Schaltjahr"});
    columns.push_back({"Kontostand", ""});
    columns.push_back({"Zinsen", "genau"});
    std::vector<std::vector<std::string>> rows;
    for (const savings_plan::stretch& st : k.stretches) {
      std::vector<std::string> row = {date_text(st.from), date_text(st.to), std::to_string(st.days)};
      if (act_act) row.push_back(std::to_string(st.leap_days));
      row.push_back(cents(st.balance));
      // The interest of a stretch is an exact fraction of a cent; dividing by 100 turns it into
      // the currency, and decimal marks with "…" what lies beyond six places.
      row.push_back(decimal(st.interest / 100, 6));
      rows.push_back(std::move(row));
    }
    // A credit without stretches shows its closing sentence alone, with no empty table.
    if (!rows.empty()) append(credit.lines, table_lines(columns, {rows}).front());
    // accrued is the exact sum of the stretches, interest the amount credited, so this sentence is
    // where the rounding becomes visible.
    std::string tail = "Summe " + decimal(k.accrued / 100, 6) + unit + ", gerundet " + cents(k.interest) + unit;
    if (k.tax > 0) tail += ", davon Steuern " + cents(k.tax) + unit;
    tail += "; Kontostand danach " + cents(k.balance_after) + unit;
    std::int64_t paid_there = 0;
    // Payments carry their day as a distance to the plan's end, so the credit's day is turned into
    // the same measure. It is taken from boundary and not from dated, the date that is printed.
    const long before_end = (std::chrono::sys_days(t.end) - std::chrono::sys_days(k.boundary)).count();
    for (const rendite::flow& pay : t.payments) {
      if (pay.days == before_end) paid_there += pay.cents;
    }
    // The next stretch starts from the balance with this payment in it. Naming both amounts keeps
    // the step from one table to the next traceable.
    if (paid_there > 0) {
      tail += ", mit der Zahlung von " + cents(paid_there) + unit + " am selben Tag " +
              cents(k.balance_after + paid_there) + unit;
    }
    tail += ".";
    append_wrapped(credit.lines, tail);
    out.blocks.push_back(std::move(credit));
  }

  if (plan.inflation) {
    rechenweg_block power;
    const std::string j = german(mpz_class(static_cast<long>(*plan.inflation))) + " %";
    append_wrapped(power.lines, "Kaufkraft: das Kapital im Geld des Beginns, Kapital / ((1 + " + j +
                                    ")^w × (1 + " + j + " × r / 12)), w die ganzen Jahre und r die Monate "
                                    "vom Beginn bis zum Ende der Zeile, auf den " + cent + " gerundet:");
    std::vector<std::vector<std::string>> rows;
    for (const savings_plan::row& r : t.rows) {
      // Builds the divisor (1 + j)^w × (1 + j × r / 12) as an exact fraction, with j in hundredths
      // of a percent. For 2 %, one year and six months: 10200 / 10000 × 121200 / 120000 = 1,02 ×
      // 1,01 = 1,0302.
      mpz_class num, den;
      mpz_ui_pow_ui(num.get_mpz_t(), static_cast<unsigned long>(10000 + *plan.inflation),
                    static_cast<unsigned long>(r.whole_years));
      mpz_ui_pow_ui(den.get_mpz_t(), 10000, static_cast<unsigned long>(r.whole_years));
      mpq_class factor(num * (120000 + static_cast<long>(*plan.inflation) * r.remaining_months), den * 120000);
      factor.canonicalize();
      // A row without a purchasing power of its own shows its capital in that column.
      rows.push_back({date_text(r.dated), std::to_string(r.whole_years), std::to_string(r.remaining_months),
                      decimal(factor, 8), cents(r.capital), cents(r.purchasing_power.value_or(r.capital))});
    }
    append(power.lines, table_lines({{"Zeile", "", true}, {"w", ""}, {"r", ""}, {"Faktor", ""},
                                     {"Kapital", ""}, {"Kaufkraft", ""}},
                                    {rows}).front());
    out.blocks.push_back(std::move(power));
  }

  rechenweg_block sums;
  append(sums.lines, equation({"Endkapital", "Einzahlungen " + cents(t.total_payments) + " + Zinsen " +
                                                 cents(t.total_interest) +
                                                 (t.total_taxes > 0 ? " − Steuern " + cents(t.total_taxes) : ""),
                               cents(t.end_capital) + unit}));
  const std::optional<long> rate = savings_plan::annual_rate(t);
  // No value means that the yield could not be determined, and the text then gives the reason
  // instead of a number. Otherwise it is in hundredths of a percent.
  if (rate) {
    append_wrapped(sums.lines, "Rendite p.a.: der Zinssatz r, bei dem jede Zahlung, mit (1 + r) hoch "
                               "(Kalendertage bis zum " + date_text(t.end) + " / 365) aufgezinst, zusammen das "
                               "Endkapital ergibt (wie XINTZINSFUSS), auf zwei Stellen gerundet: " +
                               german(mpz_class(*rate)) + " %.");
  } else {
    sums.lines.push_back("Rendite p.a.: entfällt, vor dem Ende des Plans wird nichts eingezahlt.");
  }
  out.blocks.push_back(std::move(sums));
  return out;
}

}  // namespace

// The two table reports share one explanation and so do the two savings goals; each tells its
// variants apart by report.report. A value outside the enumeration gives an empty text.
rechenweg_text rechenweg(const prepared_report& report) {
  switch (report.report) {
    case report_kind::ratenplan:
    case report_kind::einmalplan: return table_rechenweg(report);
    case report_kind::zielkapital:
    case report_kind::zielrente: return savings_goal_rechenweg(report);
    case report_kind::festgeld: return festgeld_rechenweg(report);
    case report_kind::sparplan: return plan_rechenweg(report);
  }
  return {};
}

std::vector<std::string> lines_of(const rechenweg_text& text) {
  std::vector<std::string> lines = {text.heading};
  for (const rechenweg_block& block : text.blocks) {
    // Puts an empty line before each block, and so also between the heading and the first one.
    lines.emplace_back();
    lines.insert(lines.end(), block.lines.begin(), block.lines.end());
  }
  return lines;
}

std::vector<std::vector<std::string>> blocks_of(const rechenweg_text& text) {
  std::vector<std::vector<std::string>> blocks;
  for (const rechenweg_block& block : text.blocks) blocks.push_back(block.lines);
  // The heading needs a block to stand in, so a text without blocks gets an empty one; front()
  // below would otherwise have nothing to refer to.
  if (blocks.empty()) blocks.emplace_back();
  // Heading and empty line join the first block, so a caller that keeps blocks together does not
  // part the heading from what follows it.
  blocks.front().insert(blocks.front().begin(), {text.heading, ""});
  return blocks;
}

}  // namespace quantomat::launcher
