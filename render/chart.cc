#include "render/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "render/draw.h"
#include "render/reader.h"

namespace quantomat::render {

namespace {

// A line of at most a report line's 80 columns, so that columns can be
// taken by number (1-based). A longer line is no table line: it keeps no
// text and reads as blanks.
class columns {
 public:
  explicit columns(const line& l) {
    const std::string text = plain_text(l);
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
      if (count == kColumns) {
        too_long_ = true;
        return;
      }
      starts_[count++] = i;
    }
    starts_[count] = text.size();
    while (count > 0 && text[starts_[count - 1]] == ' ') --count;
    length_ = count;
    text_ = text.substr(0, starts_[count]);
  }
  // The number of characters without trailing blanks; 0 for a line longer
  // than a report line.
  std::size_t length() const { return length_; }
  bool too_long() const { return too_long_; }
  // Columns first to last, as UTF-8; blanks past the end.
  std::string at(std::size_t first, std::size_t last) const {
    std::string text;
    for (std::size_t c = first; c <= last; ++c) {
      if (c > length_) {
        text += ' ';
      } else {
        text.append(text_, starts_[c - 1], starts_[c] - starts_[c - 1]);
      }
    }
    return text;
  }

 private:
  std::string text_;
  std::array<std::size_t, kColumns + 1> starts_{};  // where each character starts, and the end
  std::size_t length_ = 0;
  bool too_long_ = false;
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A value in German notation ("12.345,67"), or nothing.
std::optional<double> german_value(std::string_view s, int decimals) {
  s = trimmed(s);
  const std::size_t comma = s.find(',');
  if (comma == std::string_view::npos || s.size() - comma - 1 != static_cast<std::size_t>(decimals)) {
    return std::nullopt;
  }
  double value = 0;
  const std::string_view whole = s.substr(0, comma);
  if (whole.empty() || !is_digit(whole.front())) return std::nullopt;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const char c = whole[i];
    const std::size_t from_end = whole.size() - i;  // a point stands at 4, 8, ... from the end
    if (from_end % 4 == 0) {
      if (c != '.') return std::nullopt;
      continue;
    }
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  double scale = 1;
  for (char c : s.substr(comma + 1)) {
    if (!is_digit(c)) return std::nullopt;
    scale /= 10;
    value += (c - '0') * scale;
  }
  return value;
}

// The three rates of a table heading line, or nothing.
std::optional<std::array<std::string, 3>> heading_rates(const columns& c) {
  if (c.at(6, 15) != "Monat/Jahr" || c.length() != 72) return std::nullopt;
  if (trimmed(c.at(16, 28)) != "" || trimmed(c.at(35, 47)) != "" || trimmed(c.at(54, 66)) != "") {
    return std::nullopt;
  }
  std::array<std::string, 3> labels;
  const std::size_t ends[3] = {34, 53, 72};
  for (int i = 0; i < 3; ++i) {
    const std::string rate = c.at(ends[i] - 5, ends[i]);
    if (rate.back() != '%' || !german_value(rate.substr(0, 5), 2)) return std::nullopt;
    labels[i] = std::string(trimmed(rate.substr(0, 5))) + " %";
  }
  return labels;
}

enum class row_kind { not_a_row, overflow, row };

// A table row: month and year in columns 9 to 15, three capitals ending in
// columns 34, 53 and 72.
row_kind read_row(const columns& c, table_chart::row& out) {
  if (c.length() != 72 || c.at(11, 11) != "/" || trimmed(c.at(1, 8)) != "") return row_kind::not_a_row;
  const std::string month = c.at(9, 10);
  if (!is_digit(month[1]) || !(month[0] == ' ' || is_digit(month[0]))) return row_kind::not_a_row;
  bool overflow = false;
  const std::string year = c.at(12, 15);
  int year_value = 0;
  for (char ch : trimmed(year)) {
    if (ch == '*') {
      overflow = true;
    } else if (is_digit(ch)) {
      year_value = year_value * 10 + (ch - '0');
    } else {
      return row_kind::not_a_row;
    }
  }
  if (trimmed(year).empty()) return row_kind::not_a_row;
  const std::size_t ends[3] = {34, 53, 72};
  out.capital.assign(3, 0);
  for (int i = 0; i < 3; ++i) {
    const std::string field = std::string(trimmed(c.at(ends[i] - 18, ends[i])));
    if (field.find('*') != std::string::npos) {
      if (field.find_first_not_of("*.,") != std::string::npos) return row_kind::not_a_row;
      overflow = true;
      continue;
    }
    const auto value = german_value(field, 2);
    if (!value) return row_kind::not_a_row;
    out.capital[i] = *value;
  }
  out.year = year_value;
  return overflow ? row_kind::overflow : row_kind::row;
}

// sparplan's table heading: "Datum" from column 6, "Einzahlungen",
// "Zinsen" and "Kapital" ending in columns 34, 53 and 72.
bool is_plan_heading(const columns& c) {
  return c.length() == 72 && c.at(6, 10) == "Datum" && trimmed(c.at(11, 22)).empty() &&
         c.at(23, 34) == "Einzahlungen" && trimmed(c.at(35, 47)).empty() && c.at(48, 53) == "Zinsen" &&
         trimmed(c.at(54, 65)).empty() && c.at(66, 72) == "Kapital";
}

// Its second heading line, where the Steuern and the Kaufkraft are asked
// for: which of them it names.
struct plan_second_line {
  bool steuern = false;
  bool kaufkraft = false;
};
std::optional<plan_second_line> plan_second_heading(const columns& c) {
  if (c.too_long() || c.length() == 0 || !trimmed(c.at(1, 46)).empty()) return std::nullopt;
  plan_second_line s;
  s.steuern = c.at(47, 53) == "Steuern";
  s.kaufkraft = c.at(64, 72) == "Kaufkraft";
  const bool rest_blank = trimmed(c.at(54, s.kaufkraft ? 63 : 72)).empty() && c.length() <= 72;
  if (!(s.steuern || s.kaufkraft) || !rest_blank) return std::nullopt;
  if (!s.steuern && !trimmed(c.at(47, 53)).empty()) return std::nullopt;
  return s;
}

// A day "TT.MM.JJJJ" as a place on the year axis: its year and the share
// of that year up to the day's end (31.12.2026 is 2027).
std::optional<double> day_on_axis(std::string_view text) {
  if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
  for (std::size_t k : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (!is_digit(text[k])) return std::nullopt;
  }
  const int day = (text[0] - '0') * 10 + (text[1] - '0');
  const int month = (text[3] - '0') * 10 + (text[4] - '0');
  const int year = std::stoi(std::string(text.substr(6)));
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int ordinal = kBefore[month - 1] + day + (leap && month > 2 ? 1 : 0);
  return year + static_cast<double>(ordinal) / (leap ? 366 : 365);
}

bool is_blank_or_rule(const columns& c) {
  if (c.too_long()) return false;
  if (c.length() == 0) return true;
  const std::string all = c.at(1, c.length());
  const std::string_view text = trimmed(all);
  for (std::size_t i = 0; i < text.size(); i += 3) {
    if (text.compare(i, 3, "\u2500") != 0) return false;
  }
  return true;
}

// The unit of an amount line: "DM" or "EUR" from column 71 at the end of
// the line, or nothing.
std::optional<std::string> amount_unit(const columns& c) {
  for (const std::string_view unit : {"DM", "EUR"}) {
    if (c.length() == 70 + unit.size() && c.at(70, c.length()) == " " + std::string(unit)) {
      return std::string(unit);
    }
  }
  return std::nullopt;
}

bool is_notes_heading(const columns& c) { return trimmed(c.at(1, c.length())) == "Hinweise:"; }

// The amount invested of a table report, from its lines above the table
// heading: "(nach Abzug von ...): 95,00 DM" (or another currency) under
// "Monatlicher Anlagebetrag" (every month) or "Anlagebetrag" (once).
struct invested_amount {
  double amount = 0;
  bool monthly = false;
};
std::optional<invested_amount> invested_above(const std::vector<columns>& above) {
  for (std::size_t k = above.size(); k-- > 1;) {
    const std::string all = above[k].at(1, above[k].length());
    const std::string_view text = trimmed(all);
    const std::size_t unit = text.rfind(' ');
    if (!text.starts_with("(nach Abzug von") || unit == std::string_view::npos) continue;
    const std::string_view figures = trimmed(text.substr(0, unit));
    const std::size_t space = figures.rfind(' ');
    const auto amount = german_value(figures.substr(space == std::string_view::npos ? 0 : space + 1), 2);
    const std::string before_all = above[k - 1].at(1, above[k - 1].length());
    const std::string_view before = trimmed(before_all);
    if (!amount || (before != "Monatlicher Anlagebetrag" && before != "Anlagebetrag")) return std::nullopt;
    return invested_amount{*amount, before == "Monatlicher Anlagebetrag"};
  }
  return std::nullopt;
}

// Steps of 1, 2 or 5 times a power of ten, so that the range takes at most
// `most` steps.
double nice_step(double range, int most) {
  if (range <= 0) return 1;
  double step = std::pow(10.0, std::floor(std::log10(range / most)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (range / (step * factor) <= most) return step * factor;
  }
  return step * 10;
}

// The unit of the amount lines a few lines above a table's heading.
template <class Lines, class At>
std::string unit_above(const Lines& lines, const At& at, std::size_t heading, std::size_t report_start,
                       std::size_t within) {
  (void)lines;
  for (std::size_t k = heading; k > report_start && heading - k < within; --k) {
    if (const auto unit = amount_unit(at(k - 1))) return *unit;
  }
  return "DM";
}

// sparplan's table from its heading at line i: its rows (a date and three
// amounts, and a second line with the Steuern and the Kaufkraft where the
// heading names them) up to the rule before the totals; next is set to the
// first line after the report's notes.
template <class Lines, class At>
std::optional<table_chart> read_plan_table(const Lines& lines, const At& at, std::size_t i,
                                           std::size_t report_start, std::size_t& next) {
  table_chart table;
  table.savings_plan = true;
  table.payments_known = true;
  // The amount lines stand above the heading: the whole input block.
  constexpr std::size_t kAmountLinesAbove = 24;
  table.unit = unit_above(lines, at, i, report_start, kAmountLinesAbove);
  table.after_page = lines[i].page;
  std::size_t j = i + 1;
  plan_second_line second;
  if (j < lines.size()) {
    if (const auto s = plan_second_heading(at(j))) {
      second = *s;
      ++j;
    }
  }
  table.labels = {"Kapital"};
  if (second.kaufkraft) table.labels.push_back("Kaufkraft");
  double paid = 0;
  for (; j < lines.size(); ++j) {
    const columns c = at(j);
    if (is_blank_or_rule(c)) continue;
    if (c.too_long() || c.length() < 15) break;
    const std::optional<double> x = day_on_axis(c.at(6, 15));
    if (!x || !trimmed(c.at(1, 5)).empty()) break;
    const auto payments = german_value(c.at(17, 34), 2);
    const auto capital = german_value(c.at(55, 72), 2);
    if (!payments || !capital || !german_value(c.at(36, 53), 2)) break;
    table_chart::row row;
    row.year = *x;
    paid += *payments;
    row.paid = paid;
    row.capital.push_back(*capital);
    table.after_page = lines[j].page;
    if (second.steuern || second.kaufkraft) {
      if (j + 1 >= lines.size()) break;
      const columns below = at(j + 1);
      if (second.kaufkraft) {
        const auto power = german_value(below.at(55, 72), 2);
        if (!power) break;
        row.capital.push_back(*power);
      }
      ++j;
      table.after_page = lines[j].page;
    }
    table.rows.push_back(std::move(row));
  }
  // The totals, the result block and the notes ("Hinweise:" and six lines)
  // end the report.
  for (std::size_t k = j; k < lines.size() && k < j + 20; ++k) {
    if (is_notes_heading(at(k))) {
      const std::size_t last = std::min(lines.size() - 1, k + 6);
      for (std::size_t m = k; m <= last; ++m) table.after_page = lines[m].page;
      j = last + 1;
      break;
    }
  }
  next = j;
  if (table.rows.empty()) return std::nullopt;
  return table;
}

}  // namespace

std::string german_number(double value, int decimals) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(value));
  std::string_view text = digits;
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string out = value < 0 && std::fabs(value) >= 0.5 * std::pow(10.0, -decimals) ? "-" : "";
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  if (point != std::string_view::npos) {
    out += ',';
    out += text.substr(point + 1);
  }
  return out;
}

std::vector<table_chart> find_tables(const document& doc) {
  std::vector<table_chart> tables;
  // Every line with its page, in order; each is looked at as columns only
  // while it is read.
  struct placed {
    std::size_t page;
    const line* text;
  };
  std::vector<placed> lines;
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    for (const line& l : doc.pages[p].lines) lines.push_back({p, &l});
  }
  const auto at = [&](std::size_t k) { return columns(*lines[k].text); };
  std::size_t i = 0;
  std::size_t report_start = 0;  // the first line after the last table
  while (i < lines.size()) {
    if (is_plan_heading(at(i))) {
      std::size_t j = i + 1;
      std::optional<table_chart> plan = read_plan_table(lines, at, i, report_start, j);
      if (plan) tables.push_back(std::move(*plan));
      i = j;
      report_start = j;
      continue;
    }
    const auto labels = heading_rates(at(i));
    if (!labels) {
      ++i;
      continue;
    }
    table_chart table;
    table.labels.assign(labels->begin(), labels->end());
    // The amount lines stand a few lines above the heading.
    constexpr std::size_t kAmountLinesAbove = 8;
    for (std::size_t k = i; k > report_start && i - k < kAmountLinesAbove; --k) {
      if (const auto unit = amount_unit(at(k - 1))) {
        table.unit = *unit;
        break;
      }
    }
    table.after_page = lines[i].page;
    // The report's head: at most a dozen lines above the heading.
    std::vector<columns> above;
    for (std::size_t k = i >= 12 ? i - 12 : 0; k < i; ++k) above.push_back(at(k));
    const std::optional<invested_amount> invested = invested_above(above);
    table.payments_known = invested.has_value();
    int number = 0;  // the rows so far, those with overflow marks included
    std::size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      if (is_blank_or_rule(at(j))) continue;
      table_chart::row row;
      const row_kind kind = read_row(at(j), row);
      if (kind == row_kind::not_a_row) break;
      ++number;
      if (invested) row.paid = invested->monthly ? 12 * invested->amount * number : invested->amount;
      if (kind == row_kind::row) table.rows.push_back(row);
      table.after_page = lines[j].page;
    }
    // The notes block ends the report: "Hinweise:" and six lines.
    if (j < lines.size() && is_notes_heading(at(j))) {
      const std::size_t last = std::min(lines.size() - 1, j + 6);
      for (std::size_t k = j; k <= last && !heading_rates(at(k)); ++k) table.after_page = lines[k].page;
    }
    if (!table.rows.empty()) tables.push_back(std::move(table));
    i = j;
    report_start = j;
  }
  return tables;
}

chart_layout layout_chart(const table_chart& table) {
  chart_layout out;
  out.title = "Kapital am Ende jedes Jahres in " + table.unit;
  out.unit = table.unit;
  plot_mapping& plot = out.plot;
  plot.left = 100;
  plot.top = 130;
  plot.width = kPageWidth - plot.left - 110;
  plot.height = 520;

  double first = table.rows.front().year, last = first;
  double highest = 0;
  for (const auto& row : table.rows) {
    first = std::min(first, row.year);
    last = std::max(last, row.year);
    for (double c : row.capital) highest = std::max(highest, c);
    if (table.payments_known) highest = std::max(highest, row.paid);
  }
  plot.year_first = first;
  plot.year_last = last > first ? last : first + 1;
  const double capital_step = nice_step(highest > 0 ? highest : 1, 8);
  plot.capital_top = std::max(1.0, std::ceil(highest / capital_step)) * capital_step;
  if (plot.capital_top < highest) plot.capital_top += capital_step;

  const double year_step = std::max(1.0, nice_step(plot.year_last - plot.year_first, 10));
  for (double y = std::ceil(plot.year_first / year_step) * year_step; y <= plot.year_last; y += year_step) {
    // Years carry no thousands point.
    char year[16];
    std::snprintf(year, sizeof year, "%d", static_cast<int>(y));
    out.year_ticks.push_back({plot.x(y), year});
  }
  const int capital_decimals = capital_step < 1 ? 2 : 0;
  for (double c = 0; c <= plot.capital_top + capital_step / 2; c += capital_step) {
    out.capital_ticks.push_back({plot.y(c), german_number(c, capital_decimals)});
  }

  out.lines.resize(table.labels.size());
  std::vector<chart_layout::series*> labelled;
  for (std::size_t i = 0; i < table.labels.size(); ++i) {
    auto& series = out.lines[i];
    series.label = table.labels[i];
    for (const auto& row : table.rows) series.points.push_back({plot.x(row.year), plot.y(row.capital[i])});
    series.label_x = plot.left + plot.width + 8;
    series.label_y = series.points.back()[1];
    labelled.push_back(&series);
  }
  if (table.payments_known) {
    out.payments.label = "Einzahlungen";
    for (const auto& row : table.rows) out.payments.points.push_back({plot.x(row.year), plot.y(row.paid)});
    out.payments.label_x = plot.left + plot.width + 8;
    out.payments.label_y = out.payments.points.back()[1];
    labelled.push_back(&out.payments);
    out.legend = table.savings_plan
                     ? "Grau: die Einzahlungen bisher; der Abstand zur Linie Kapital sind die Zinsen."
                     : "Grau: die Einzahlungen bisher; der Abstand zur Linie eines Zinssatzes sind die Zinsen.";
  }
  // Labels at the ends of the lines, kept apart by at least a line of text.
  std::stable_sort(labelled.begin(), labelled.end(),
                   [](const auto* a, const auto* b) { return a->label_y < b->label_y; });
  constexpr double kLabelGap = 12;
  for (std::size_t k = 1; k < labelled.size(); ++k) {
    if (labelled[k]->label_y - labelled[k - 1]->label_y < kLabelGap) {
      labelled[k]->label_y = labelled[k - 1]->label_y + kLabelGap;
    }
  }
  out.markers = table.rows.size() <= 20;
  return out;
}

}  // namespace quantomat::render
