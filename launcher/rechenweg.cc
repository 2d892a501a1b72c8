// The Rechenweg of each report.
#include "launcher/rechenweg.h"

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "launcher/input.h"

namespace quantomat::launcher {
namespace {

// A whole number of Pfennig (or of hundredths) in German notation.
std::string german(const mpz_class& hundredths) {
  const std::string digits = mpz_class(abs(hundredths)).get_str();
  return (hundredths < 0 ? "-" : "") + input::german_digits(digits, 2);
}

// A digit field of the parameter list with implied decimals, as a number.
mpz_class field(const prepared_report& report, std::size_t index) {
  return mpz_class(report.parameters.at(index), 10);
}

std::string rate_text(const prepared_report& report, std::size_t index) {
  return german(field(report, index)) + " %";
}

std::string padded_left(const std::string& text, std::size_t width) {
  const std::size_t shown = static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  return shown >= width ? text : std::string(width - shown, ' ') + text;
}

// The report's lines as the module wrote them in mode 4, code page 437.
std::vector<std::string_view> report_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\r', start);
    if (end == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;  // CR LF or CR FF
  }
  return lines;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// An amount as printed ("1.170,88") in Pfennig; nothing for an overflow
// mark or anything else.
std::optional<mpz_class> printed_amount(std::string_view text) {
  text = trimmed(text);
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != '.' && c != ',') {
      return std::nullopt;
    }
  }
  if (digits.empty() || text.size() < 4 || text[text.size() - 3] != ',') return std::nullopt;
  return mpz_class(digits, 10);
}

// A row of a table report as printed: its month and year, and the capital
// of each rate (nothing where the module printed its overflow mark).
struct table_row {
  std::string when;  // "3/1997"
  std::array<std::optional<mpz_class>, 3> capital;
};

// What the Rechenweg of a table report takes from the module's report: the
// amount invested after the premium, and the rows.
struct printed_table {
  mpz_class invested;  // Pfennig
  std::vector<table_row> rows;
};

// Reads the module's own report: the invested amount on the line of the
// premium ("(nach Abzug von ... DM"), the rows below the heading
// "Monat/Jahr" up to the notes (capitals end in columns 34, 53 and 72).
printed_table read_table(std::string_view bytes) {
  printed_table out;
  const std::vector<std::string_view> lines = report_lines(bytes);
  std::size_t k = 0;
  for (; k < lines.size(); ++k) {
    const std::string_view l = lines[k];
    // "(nach Abzug von  5,00% Zuschlag/Agio):   95,00 DM", whatever the unit.
    if (l.starts_with("     (nach Abzug von")) {
      const std::string_view amount = trimmed(l.substr(0, l.rfind(' ')));
      const std::size_t space = amount.rfind(' ');
      if (auto value = printed_amount(amount.substr(space + 1))) out.invested = *value;
    }
    if (l.starts_with("     Monat/Jahr")) break;
  }
  for (++k; k < lines.size(); ++k) {
    const std::string_view l = lines[k];
    if (trimmed(l).empty() || static_cast<unsigned char>(trimmed(l).front()) == 0xC4) continue;
    if (l.size() != 72 || l[10] != '/') break;
    table_row row;
    row.when = std::string(trimmed(l.substr(8, 7)));
    const std::size_t ends[3] = {34, 53, 72};
    for (int i = 0; i < 3; ++i) row.capital[i] = printed_amount(l.substr(ends[i] - 15, 15));
    out.rows.push_back(std::move(row));
  }
  return out;
}

// One year of a rate: what came in, what it earned, and the totals so far.
struct year_line {
  std::string when;
  mpz_class paid, interest, paid_so_far, interest_so_far, capital;
};

// The tables of the three rates' years, in the same columns, wide enough
// for every figure, at most 80 characters a line.
std::array<std::vector<std::string>, 3> year_tables(const std::array<std::vector<year_line>, 3>& rates) {
  const std::array<std::array<std::string, 2>, 6> heading = {{{"Stand", "M/JJJJ"},
                                                              {"Einzahlungen", "des Jahres"},
                                                              {"Zinsen", "des Jahres"},
                                                              {"Einzahlungen", "bisher"},
                                                              {"Zinsen", "bisher"},
                                                              {"Kapital", "am Ende"}}};
  std::array<std::vector<std::array<std::string, 6>>, 3> cells;
  std::array<std::size_t, 6> width{};
  for (std::size_t c = 0; c < 6; ++c) width[c] = std::max(heading[c][0].size(), heading[c][1].size());
  for (std::size_t r = 0; r < 3; ++r) {
    for (const year_line& y : rates[r]) {
      cells[r].push_back({y.when, german(y.paid), german(y.interest), german(y.paid_so_far),
                          german(y.interest_so_far), german(y.capital)});
      for (std::size_t c = 0; c < 6; ++c) width[c] = std::max(width[c], cells[r].back()[c].size());
    }
  }
  std::size_t total = 0;
  for (std::size_t w : width) total += w + 2;
  const std::size_t gap = total <= 80 ? 2 : 1;
  const auto line_of = [&](const std::array<std::string, 6>& row) {
    std::string text;
    for (std::size_t c = 0; c < 6; ++c) text += padded_left(row[c], width[c] + gap);
    return text;
  };
  std::array<std::vector<std::string>, 3> tables;
  for (std::size_t r = 0; r < 3; ++r) {
    if (cells[r].empty()) continue;
    for (std::size_t h = 0; h < 2; ++h) {
      tables[r].push_back(line_of({heading[0][h], heading[1][h], heading[2][h], heading[3][h],
                                   heading[4][h], heading[5][h]}));
    }
    for (const auto& row : cells[r]) tables[r].push_back(line_of(row));
  }
  return tables;
}

// The years of one rate. ratenplan pays twelve monthly amounts every year,
// einmalplan the amount once before the first year; the interest of a year
// is what the printed capital grew by beyond the year's payments.
std::vector<year_line> years_of(const printed_table& table, int rate, bool monthly,
                                std::optional<std::string>& overflow_from) {
  std::vector<year_line> years;
  mpz_class before = 0, paid_so_far = 0, interest_so_far = 0;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const table_row& row = table.rows[r];
    if (!row.capital[static_cast<std::size_t>(rate)]) {
      overflow_from = row.when;
      break;
    }
    const mpz_class& capital = *row.capital[static_cast<std::size_t>(rate)];
    const mpz_class paid = monthly ? mpz_class(12 * table.invested) : r == 0 ? table.invested : mpz_class(0);
    const mpz_class interest = capital - before - paid;
    paid_so_far += paid;
    interest_so_far += interest;
    years.push_back({row.when, paid, interest, paid_so_far, interest_so_far, capital});
    before = capital;
  }
  return years;
}

rechenweg_text table_rechenweg(const prepared_report& report) {
  const bool monthly = report.report == report_kind::ratenplan;
  rechenweg_text out;
  out.heading = monthly ? "So wurde gerechnet: Zinsberechnung für regelmäßige Zahlungen"
                        : "So wurde gerechnet: Zinsberechnung für eine Einmalanlage";
  const built_report built = build(with_mode(report, report_mode::report_file));
  if (built.outcome.what != report_outcome::kind::completed) {
    out.blocks.push_back({{"Der Bericht konnte nicht erstellt werden; es gibt nichts zu zeigen."}});
    return out;
  }
  const printed_table table = read_table(built.bytes);
  const mpz_class payment = field(report, 3) * 100;
  const std::string unit = " " + std::string(unit_of(report.unit));
  const std::string agio = german(field(report, 7));
  const std::string start = std::to_string(field(report, 4).get_si()) + "/" +
                            std::to_string(field(report, 5).get_si());

  rechenweg_block intro;
  if (monthly) {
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
        "auf den Pfennig gerundet (ab einem halben Pfennig aufgerundet).",
        "Kapital am Jahresende = Kapital zu Jahresbeginn + Einzahlungen des Jahres",
        "                        + Zinsen des Jahres.",
    };
  } else {
    intro.lines = {
        "Einzahlung " + german(payment) + unit + " im Monat " + start + ";",
        "nach Abzug von " + agio + " % Zuschlag/Agio werden davon " + german(table.invested) +
            unit + " angelegt.",
        "Gezählt wird hier der angelegte Betrag.",
        "",
        "Kapital am Jahresende = Kapital zu Jahresbeginn × (1 + Zinssatz), mit vier",
        "Nachkommastellen weitergeführt (dahinter abgeschnitten), im Bericht auf den",
        "Pfennig gerundet. Zinsen des Jahres = gedrucktes Kapital am Jahresende",
        "- gedrucktes Kapital zu Jahresbeginn.",
    };
  }
  intro.lines.push_back("In jeder Zeile: Einzahlungen bisher + Zinsen bisher = Kapital des Berichts.");
  out.blocks.push_back(std::move(intro));

  std::array<std::vector<year_line>, 3> years;
  std::array<std::optional<std::string>, 3> overflow_from;
  for (int i = 0; i < 3; ++i) {
    years[static_cast<std::size_t>(i)] = years_of(table, i, monthly, overflow_from[static_cast<std::size_t>(i)]);
  }
  std::array<std::vector<std::string>, 3> tables = year_tables(years);
  for (std::size_t i = 0; i < 3; ++i) {
    rechenweg_block block;
    block.lines.push_back("Zinssatz " + rate_text(report, 8 + i));
    for (std::string& l : tables[i]) block.lines.push_back(std::move(l));
    if (overflow_from[i]) {
      block.lines.push_back("Ab " + *overflow_from[i] +
                            " ist das Kapital zu groß für seine Spalte im Bericht (dort "
                            "Sternchen);");
      block.lines.push_back("für diese Jahre gibt es keine Zahlen.");
    } else if (years[i].empty()) {
      block.lines.push_back("Die Laufzeit ist 0 Jahre: der Bericht hat keine Zeile.");
    }
    out.blocks.push_back(std::move(block));
  }
  return out;
}

// zielkapital and zielrente: the report's figures.
// TODO(rechenweg): the formulas with their values (f, s(n), q^n, the
// rounding, the table check) replace this.
rechenweg_text savings_goal_figures(const prepared_report& report) {
  const bool for_pension = report.report == report_kind::zielrente;
  rechenweg_text out;
  out.heading = for_pension ? "So wurde gerechnet: Eine bestimmte Monatsrente erreichen"
                            : "So wurde gerechnet: Ein bestimmtes Endkapital erreichen";
  const bool drawdown = report.parameters.at(6) == "J";
  const long years = field(report, 4).get_si();
  const long first_year = field(report, 11).get_si();
  rechenweg_block figures;
  figures.lines = {
      "Die Zahlen des Berichts (die Rechnung dazu wird hier noch nicht gezeigt):",
      "",
      "Rendite: " + rate_text(report, 5) + " im Jahr, Laufzeit " + std::to_string(years) +
          (years == 1 ? " Jahr" : " Jahre") + " ab " + std::to_string(first_year),
      "Endkapital: " + german(field(report, 7) * 100) + " DM",
      "Monatliche Rente: " + german(field(report, 3) * 100) + " DM" +
          (drawdown ? ", " + std::to_string(field(report, 10).get_si()) + " Jahre Kapitalverzehr"
                    : ", ohne Kapitalverzehr"),
      "Monatliche Sparrate: " + german(field(report, 8) * 100) + " DM",
      "Einmalige Einlage: " + german(field(report, 9) * 100) + " DM",
  };
  out.blocks.push_back(std::move(figures));
  return out;
}

// festgeld: the report's figures.
// TODO(rechenweg): the Zinsstaffel, one row per credit, replaces this.
rechenweg_text festgeld_figures(const prepared_report& report) {
  rechenweg_text out;
  out.heading = "So wurde gerechnet: Zinsen nach Tagen";
  const auto date = [&](std::size_t at) {
    return report.parameters.at(at + 2) + "." + report.parameters.at(at + 1) + "." +
           report.parameters.at(at);
  };
  rechenweg_block figures;
  figures.lines = {
      "Die Zahlen des Berichts (die Zinsstaffel dazu wird hier noch nicht gezeigt):",
      "",
      "Kapital: " + german(field(report, 3)) + " DM, Zinssatz " + rate_text(report, 13),
      "vom " + date(4) + " bis zum " + date(7) + ": " +
          input::german_digits(field(report, 14).get_str(), 0) + " Zinstage",
      "Zinsertrag: " + german(field(report, 10)) + " DM",
      "Auszahlungsbetrag: " + german(field(report, 11)) + " DM",
  };
  out.blocks.push_back(std::move(figures));
  return out;
}

}  // namespace

rechenweg_text rechenweg(const prepared_report& report) {
  switch (report.report) {
    case report_kind::ratenplan:
    case report_kind::einmalplan: return table_rechenweg(report);
    case report_kind::zielkapital:
    case report_kind::zielrente: return savings_goal_figures(report);
    case report_kind::festgeld: return festgeld_figures(report);
  }
  return {};
}

std::vector<std::string> lines_of(const rechenweg_text& text) {
  std::vector<std::string> lines = {text.heading};
  for (const rechenweg_block& block : text.blocks) {
    lines.emplace_back();
    lines.insert(lines.end(), block.lines.begin(), block.lines.end());
  }
  return lines;
}

std::vector<std::vector<std::string>> blocks_of(const rechenweg_text& text) {
  std::vector<std::vector<std::string>> blocks;
  for (const rechenweg_block& block : text.blocks) blocks.push_back(block.lines);
  if (blocks.empty()) blocks.emplace_back();
  blocks.front().insert(blocks.front().begin(), {text.heading, ""});
  return blocks;
}

}  // namespace quantomat::launcher
