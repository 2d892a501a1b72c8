// The chart of the table reports: rows found by the table layout, overflow
// rows left out, and the drawn points where the plot's mapping puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "modules/einmalplan/einmalplan.h"
#include "modules/ratenplan/ratenplan.h"
#include "modules/sparplan/sparplan.h"
#include "render/chart.h"
#include "render/draw.h"
#include "render/reader.h"
#include "render/test_support.h"
#include "tests/report_bytes.h"

namespace quantomat::render {
namespace {

using quantomat::testing::at;
using quantomat::testing::blank;
using quantomat::testing::line;
using quantomat::testing::rule;
using quantomat::testing::text;

// A text ending in the column.
at ending(int column, std::string_view utf8) { return {column - static_cast<int>(utf8.size()) + 1, utf8}; }

std::string row(std::string_view year, std::string_view c1, std::string_view c2, std::string_view c3) {
  return line({{10, "1"}, {11, "/"}, ending(15, year), ending(34, c1), ending(53, c2), ending(72, c3)});
}

// An einmalplan-like table: 1997 to 2003, the row of 2001 with an overflow
// mark in its third column; then the notes.
std::string known_table() {
  std::string bytes = blank(2) + text("Vorspann") + blank();
  bytes += line({{6, "Monat/Jahr"}, ending(34, "5,00%"), ending(53, "6,00%"), ending(72, "7,50%")}) + rule() + blank();
  bytes += row("1997", "1.000,00", "1.500,00", "2.000,00");
  bytes += row("1998", "2.050,00", "3.090,00", "4.150,00");
  bytes += row("1999", "3.152,50", "4.775,40", "6.461,25");
  bytes += row("2000", "4.310,13", "6.561,92", "8.945,84");
  bytes += row("2001", "5.525,63", "8.455,64", "**.***.***,**");
  bytes += blank();
  bytes += row("2002", "6.801,91", "10.463,00", "12.345,67");
  bytes += row("2003", "8.142,01", "12.590,78", "11.000,00");
  bytes += blank() + rule() + blank() + text("Hinweise:") + text("eins") + text("zwei") + blank() + "\r\f";
  return bytes;
}

struct expected_row {
  int year;
  double capital[3];
};
const expected_row kKnownRows[] = {
    {1997, {1000.00, 1500.00, 2000.00}}, {1998, {2050.00, 3090.00, 4150.00}},
    {1999, {3152.50, 4775.40, 6461.25}}, {2000, {4310.13, 6561.92, 8945.84}},
    {2002, {6801.91, 10463.00, 12345.67}}, {2003, {8142.01, 12590.78, 11000.00}},
};

TEST(ChartTest, FindsRowsAndRatesOfATableLeavingOutOverflow) {
  const document doc = read_report(known_table());
  const std::vector<table_chart> tables = find_tables(doc);
  ASSERT_EQ(tables.size(), 1u);
  const table_chart& t = tables[0];
  EXPECT_EQ(t.labels, (std::vector<std::string>{"5,00 %", "6,00 %", "7,50 %"}));
  ASSERT_EQ(t.rows.size(), std::size(kKnownRows));
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    EXPECT_EQ(t.rows[i].year, kKnownRows[i].year);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(t.rows[i].capital[k], kKnownRows[i].capital[k]) << i << "," << k;
  }
  EXPECT_EQ(t.after_page, 0u);
}

TEST(ChartTest, RealTablesOfBothModules) {
  const document doc = read_report(
      testing::ratenplan_99("2") +
      testing::report_bytes(einmalplan::run_report, {"Einmalanlage", "", "", "0010000", "01", "1995", "01", "0500",
                                                     "0500", "0600", "0750", "4"}));
  const std::vector<table_chart> tables = find_tables(doc);
  ASSERT_EQ(tables.size(), 2u);
  ASSERT_EQ(tables[0].rows.size(), 99u);
  EXPECT_EQ(tables[0].rows.front().year, 1997);
  EXPECT_EQ(tables[0].rows.back().year, 2095);
  EXPECT_DOUBLE_EQ(tables[0].rows.front().capital[0], 1170.88);
  EXPECT_DOUBLE_EQ(tables[0].rows.front().capital[1], 1180.14);
  EXPECT_DOUBLE_EQ(tables[0].rows.front().capital[2], 1189.40);
  EXPECT_EQ(tables[0].labels, (std::vector<std::string>{"5,00 %", "6,50 %", "8,00 %"}));
  EXPECT_EQ(tables[0].after_page, 2u);  // the notes end on page 3
  ASSERT_EQ(tables[1].rows.size(), 1u);
  EXPECT_EQ(tables[1].rows[0].year, 1996);
  EXPECT_DOUBLE_EQ(tables[1].rows[0].capital[0], 9975.00);
  EXPECT_DOUBLE_EQ(tables[1].rows[0].capital[1], 10070.00);
  EXPECT_DOUBLE_EQ(tables[1].rows[0].capital[2], 10212.50);
  EXPECT_EQ(tables[1].after_page, 3u);
}

TEST(ChartTest, NoChartForOtherReportsOrAnEmptyTable) {
  const std::string heading = line({{6, "Monat/Jahr"}, ending(34, "5,00%"), ending(53, "6,00%"), ending(72, "7,50%")});
  EXPECT_TRUE(find_tables(read_report(heading + blank(2) + text("Hinweise:") + "\r\f")).empty());
  EXPECT_TRUE(find_tables(read_report(text("Monat/Jahr") + row("1997", "1,00", "2,00", "3,00"))).empty());
}

// A line longer than a report line is no table line, however it starts; a
// line of megabytes costs no more than its bytes.
TEST(ChartTest, LongLineIsNoTableLine) {
  document doc = read_report(known_table());
  std::vector<render::line>& lines = doc.pages.at(0).lines;
  const auto at_row = [&](std::string_view year) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const render::line& l) { return plain_text(l).starts_with("         1/" + std::string(year)); });
  };
  // The row of 1999 with a 5 MB tail: the table ends before it.
  auto row_1999 = at_row("1999");
  ASSERT_NE(row_1999, lines.end());
  row_1999->runs.push_back({std::string(5'000'000, '9'), false});
  const std::vector<table_chart> cut = find_tables(doc);
  ASSERT_EQ(cut.size(), 1u);
  ASSERT_EQ(cut[0].rows.size(), 2u);
  EXPECT_EQ(cut[0].rows.back().year, 1998);

  // A heading with an 81st column heads no table.
  document heading = read_report(known_table());
  heading.pages.at(0).lines.at(4).runs.push_back({std::string(8, ' ') + "x", false});
  ASSERT_EQ(character_count(plain_text(heading.pages[0].lines[4])), 81);
  EXPECT_TRUE(find_tables(heading).empty());

  // Blanks up to column 80 leave a row a row.
  document padded = read_report(known_table());
  auto row_2000 = std::find_if(padded.pages[0].lines.begin(), padded.pages[0].lines.end(),
                               [](const render::line& l) { return plain_text(l).starts_with("         1/2000"); });
  ASSERT_NE(row_2000, padded.pages[0].lines.end());
  row_2000->runs.push_back({std::string(8, ' '), false});
  EXPECT_EQ(find_tables(padded).at(0).rows.size(), std::size(kKnownRows));
}

// The numbers of every "M x y" and "L x y" in an svg path's d attribute.
std::vector<std::array<double, 2>> path_points(const std::string& d) {
  std::vector<std::array<double, 2>> points;
  static const std::regex kStep(R"([ML] (-?[0-9.]+) (-?[0-9.]+))");
  for (std::sregex_iterator it(d.begin(), d.end(), kStep), end; it != end; ++it) {
    points.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  }
  return points;
}

TEST(ChartTest, DrawnPointsStandAtTheYearsAndCapitals) {
  const document doc = read_report(known_table());
  const chart_layout chart = layout_chart(find_tables(doc).at(0));
  const plot_mapping& plot = chart.plot;
  // The axes take in every point.
  EXPECT_LE(plot.year_first, 1997);
  EXPECT_GE(plot.year_last, 2003);
  EXPECT_GE(plot.capital_top, 12590.78);
  EXPECT_LT(plot.capital_top, 2 * 12590.78);

  const drawing svg = draw(doc, format::svg);
  ASSERT_EQ(svg.files.size(), 2u) << svg.error;  // the page and the chart
  const std::string& chart_page = svg.files[1];
  static const std::regex kLine(R"(<path style="fill:none;stroke-width:1\.6;[^"]*" d="([^"]*)\")");
  std::vector<std::vector<std::array<double, 2>>> lines;
  for (std::sregex_iterator it(chart_page.begin(), chart_page.end(), kLine), end; it != end; ++it) {
    lines.push_back(path_points((*it)[1]));
  }
  ASSERT_EQ(lines.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(lines[k].size(), std::size(kKnownRows)) << "line " << k;
    for (std::size_t i = 0; i < std::size(kKnownRows); ++i) {
      EXPECT_NEAR(lines[k][i][0], plot.x(kKnownRows[i].year), 0.01) << "line " << k << " point " << i;
      EXPECT_NEAR(lines[k][i][1], plot.y(kKnownRows[i].capital[k]), 0.01) << "line " << k << " point " << i;
    }
  }
  // The year 2001 has no point at all.
  for (const auto& l : lines) {
    for (const auto& p : l) EXPECT_GT(std::abs(p[0] - plot.x(2001)), 1.0);
  }
}

TEST(ChartTest, InlineSvgOfTheHtmlHasTheSamePointsAndTheLabels) {
  const document doc = read_report(known_table());
  const chart_layout chart = layout_chart(find_tables(doc).at(0));
  const std::string html = html_fragment(doc);
  static const std::regex kPolyline(R"(<polyline class="linie" points="([^"]*)\")");
  std::vector<std::string> found;
  for (std::sregex_iterator it(html.begin(), html.end(), kPolyline), end; it != end; ++it) found.push_back((*it)[1]);
  ASSERT_EQ(found.size(), 3u);
  static const std::regex kPoint(R"((-?[0-9.]+),(-?[0-9.]+))");
  for (int k = 0; k < 3; ++k) {
    std::vector<std::array<double, 2>> points;
    for (std::sregex_iterator it(found[k].begin(), found[k].end(), kPoint), end; it != end; ++it) {
      points.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    }
    ASSERT_EQ(points.size(), std::size(kKnownRows));
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i][0], chart.plot.x(kKnownRows[i].year), 0.006) << "line " << k << " point " << i;
      EXPECT_NEAR(points[i][1], chart.plot.y(kKnownRows[i].capital[k]), 0.006) << "line " << k << " point " << i;
    }
  }
  for (const char* label : {">5,00 %</text>", ">6,00 %</text>", ">7,50 %</text>"}) {
    EXPECT_NE(html.find(label), std::string::npos) << label;
  }
  // Capital axis in German notation.
  EXPECT_NE(html.find(">10.000</text>"), std::string::npos);
}

// pdftotext -layout of the report's pdf, page by page (split at its form
// feeds).
std::vector<std::string> pdf_page_texts(const document& doc) {
  const drawing pdf = draw(doc, format::pdf);
  EXPECT_TRUE(pdf.error.empty()) << pdf.error;
  if (pdf.files.empty()) return {};
  testing::scratch dir;
  dir.write("chart.pdf", pdf.files.front());
  const auto text = testing::run_command("pdftotext -layout '" + dir.file("chart.pdf") + "' -");
  EXPECT_EQ(text.status, 0) << text.err;
  std::vector<std::string> pages(1);
  for (const char c : text.out) {
    if (c == '\f') {
      pages.emplace_back();
    } else {
      pages.back() += c;
    }
  }
  return pages;
}

TEST(ChartTest, PdfChartPageShowsLabelsAndGermanAxes) {
  const std::vector<std::string> pages = pdf_page_texts(read_report(known_table()));
  ASSERT_GE(pages.size(), 2u);
  const std::string& text = pages[1];
  for (const char* expected : {"5,00 %", "6,00 %", "7,50 %", "Jahr", "10.000", "2.000", "1998", "2002"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
}

// A ratenplan and an einmalplan in the currency, the file's bytes (mode 4)
// or the printer's (mode 2).
std::string ratenplan_in(currency unit, std::string_view mode) {
  memory_target target;
  const std::vector<std::string_view> list = {"Sparplan in DM", "", "", "0100", "03", "1996", "05",
                                              "0500", "0500", "0650", "0800", mode};
  EXPECT_EQ(ratenplan::run_report(list, target, unit).what, report_outcome::kind::completed);
  return mode == "4" ? target.file : target.printer;
}
std::string einmalplan_in(currency unit) {
  memory_target target;
  const std::vector<std::string_view> list = {"Einmalanlage", "", "", "0010000", "01", "1995", "01",
                                              "0500", "0500", "0600", "0750", "4"};
  EXPECT_EQ(einmalplan::run_report(list, target, unit).what, report_outcome::kind::completed);
  return target.file;
}

TEST(ChartTest, EachTableTakesTheUnitOfItsOwnReport) {
  const document doc = read_report(einmalplan_in(currency::dm) + ratenplan_in(currency::eur, "4") +
                                   einmalplan_in(currency::eur) + ratenplan_in(currency::dm, "2"));
  const std::vector<table_chart> tables = find_tables(doc);
  ASSERT_EQ(tables.size(), 4u);
  const char* units[] = {"DM", "EUR", "EUR", "DM"};
  for (std::size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(tables[i].unit, units[i]) << "table " << i;
    const chart_layout chart = layout_chart(tables[i]);
    EXPECT_EQ(chart.title, std::string("Kapital am Ende jedes Jahres in ") + units[i]) << "table " << i;
    EXPECT_EQ(chart.unit, units[i]) << "table " << i;
  }
  // The EUR table's rows are the DM table's: the unit changes no figure.
  EXPECT_EQ(tables[1].rows.size(), 5u);
  const std::vector<table_chart> dm = find_tables(read_report(ratenplan_in(currency::dm, "4")));
  ASSERT_EQ(dm.size(), 1u);
  for (std::size_t r = 0; r < dm[0].rows.size(); ++r) {
    EXPECT_EQ(dm[0].rows[r].capital, tables[1].rows[r].capital) << "row " << r;
  }
  // A table without amount lines above it is counted in DM.
  const std::vector<table_chart> bare = find_tables(read_report(known_table()));
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(bare[0].unit, "DM");
}

TEST(ChartTest, PdfOfAEuroTableNamesEur) {
  const document doc = read_report(ratenplan_in(currency::eur, "2"));
  const std::vector<std::string> pages = pdf_page_texts(doc);
  ASSERT_GE(pages.size(), 2u);
  const std::string& report = pages[0];
  EXPECT_NE(report.find("Sparplan in DM"), std::string::npos) << report;
  EXPECT_NE(report.find("100,00 EUR"), std::string::npos) << report;
  EXPECT_EQ(report.find("00 DM"), std::string::npos) << report;
  const std::string& chart = pages[1];
  EXPECT_NE(chart.find("Kapital am Ende jedes Jahres in EUR"), std::string::npos) << chart;
  // The axis names the unit on a line of its own over the capitals.
  const std::vector<std::string> lines = testing::split_lines(chart);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return testing::collapsed(l) == "EUR"; }))
      << chart;
  EXPECT_EQ(chart.find("DM"), std::string::npos) << chart;
}

struct number_case {
  double value;
  int decimals;
  const char* expected;
};

TEST(ChartTest, GermanNumbers) {
  const number_case cases[] = {
      {0, 0, "0"},         {999, 0, "999"},      {1000, 0, "1.000"},          {35000000, 0, "35.000.000"},
      {0.5, 2, "0,50"},    {1234567.5, 2, "1.234.567,50"}, {-2500, 0, "-2.500"}, {100000, 0, "100.000"},
  };
  for (const number_case& c : cases) EXPECT_EQ(german_number(c.value, c.decimals), c.expected) << c.value;
}

// The payments line: a ratenplan invests 95,00 DM a month after its 5 %
// premium, 1.140,00 DM a year, so the n-th row has paid 1.140,00 n; an
// einmalplan has paid its 9.500,00 DM from the first row on. Each point
// stands where the mapping puts that year and that sum, in the pdf's and
// the html's drawing alike.
TEST(ChartTest, PaymentsLineStandsAtThePaymentsSoFar) {
  struct payments_case {
    const char* name;
    std::string bytes;
    std::vector<double> paid;  // per row, by hand
  };
  const payments_case cases[] = {
      {"Ratenplan",
       testing::report_bytes(ratenplan::run_report, {"", "", "", "0100", "03", "1996", "06", "0500", "0500",
                                                     "0650", "0800", "4"}),
       {1140, 2280, 3420, 4560, 5700, 6840}},
      {"Einmalplan",
       testing::report_bytes(einmalplan::run_report, {"", "", "", "0010000", "01", "1995", "03", "0500", "0500",
                                                      "0600", "0750", "4"}),
       {9500, 9500, 9500}},
  };
  for (const payments_case& c : cases) {
    SCOPED_TRACE(c.name);
    const document doc = read_report(c.bytes);
    const std::vector<table_chart> tables = find_tables(doc);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_TRUE(tables[0].payments_known);
    const chart_layout chart = layout_chart(tables[0]);
    ASSERT_EQ(chart.payments.points.size(), c.paid.size());
    EXPECT_EQ(chart.payments.label, "Einzahlungen");
    EXPECT_NE(chart.legend.find("Abstand"), std::string::npos);
    for (std::size_t i = 0; i < c.paid.size(); ++i) {
      const double year = tables[0].rows[i].year;
      EXPECT_NEAR(chart.payments.points[i][0], chart.plot.x(year), 1e-9) << i;
      EXPECT_NEAR(chart.payments.points[i][1], chart.plot.y(c.paid[i]), 1e-9) << i;
    }
    // The svg page draws the grey line through those points (cairo may
    // leave out a point on a straight stretch), from the first to the last.
    const drawing svg = draw(doc, format::svg);
    ASSERT_EQ(svg.files.size(), 2u) << svg.error;
    static const std::regex kGrey(R"(<path style="fill:none;stroke-width:1\.2;[^"]*" d="([^"]*)\")");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg.files[1], m, kGrey));
    const auto drawn = path_points(m[1]);
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_NEAR(drawn.front()[0], chart.payments.points.front()[0], 0.01);
    EXPECT_NEAR(drawn.front()[1], chart.payments.points.front()[1], 0.01);
    EXPECT_NEAR(drawn.back()[0], chart.payments.points.back()[0], 0.01);
    EXPECT_NEAR(drawn.back()[1], chart.payments.points.back()[1], 0.01);
    for (std::size_t i = 0; i < c.paid.size(); ++i) {
      const double x = chart.plot.x(tables[0].rows[i].year), y = chart.plot.y(c.paid[i]);
      double nearest = 1e9;
      for (std::size_t k = 0; k + 1 < drawn.size(); ++k) {
        const auto& a = drawn[k];
        const auto& b = drawn[k + 1];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double t = std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(a[0] + t * dx - x, a[1] + t * dy - y));
      }
      EXPECT_LT(nearest, 0.01) << "row " << i;
    }
    const std::string html = html_fragment(doc);
    EXPECT_NE(html.find("<polyline class=\"einzahlungen\""), std::string::npos);
    EXPECT_NE(html.find(">Einzahlungen</text>"), std::string::npos);
  }
  // A table without the invested amount above it has no payments line.
  EXPECT_FALSE(find_tables(read_report(known_table())).at(0).payments_known);
  EXPECT_TRUE(layout_chart(find_tables(read_report(known_table())).at(0)).payments.points.empty());
}

// A sparplan report's table: a date and three amounts a row, and below
// them the Kaufkraft and the Steuern where asked. The chart draws the
// Kapital and the Kaufkraft, and grey the Einzahlungen summed row by row;
// a row stands at the end of its day on the year axis.
TEST(ChartTest, SavingsPlanTableWithItsPurchasingPowerAndPayments) {
  sparplan::plan p;
  p.titel1 = "Sparplan";
  p.sparrate = 15050;
  p.beginn = std::chrono::year{2026} / 3 / 15;
  p.jahre = 2;
  p.monate = 6;
  p.zins = 3250;
  p.inflation = 210;
  const auto on = [](int y, unsigned m, unsigned d) {
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
  };
  p.zeilen = {{on(2026, 12, 31), 650500, 15364, 0, 665864, 655539},
              {on(2027, 12, 31), 183610, 25185, 0, 874659, 843386},
              {on(2028, 9, 14), 124650, 22021, 0, 1021330, 969568}};
  for (const bool taxes : {false, true}) {
    SCOPED_TRACE(taxes ? "with taxes" : "without");
    p.mit_steuern = taxes;
    memory_target target;
    ASSERT_EQ(sparplan::run_report(p, report_mode::epson_emphasized, target, currency::eur).what,
              report_outcome::kind::completed);
    const document doc = read_report(target.printer);
    const std::vector<table_chart> tables = find_tables(doc);
    ASSERT_EQ(tables.size(), 1u);
    const table_chart& t = tables[0];
    EXPECT_TRUE(t.savings_plan);
    EXPECT_EQ(t.unit, "EUR");
    EXPECT_EQ(t.labels, (std::vector<std::string>{"Kapital", "Kaufkraft"}));
    ASSERT_EQ(t.rows.size(), 3u);
    // 31.12. ends its year; 14.09.2028 is day 258 of 366.
    const double years[] = {2027.0, 2028.0, 2028 + 258.0 / 366};
    const double capital[] = {6658.64, 8746.59, 10213.30};
    const double power[] = {6555.39, 8433.86, 9695.68};
    const double paid[] = {6505.00, 8341.10, 9587.60};
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(t.rows[k].year, years[k], 1e-9) << k;
      ASSERT_EQ(t.rows[k].capital.size(), 2u);
      EXPECT_DOUBLE_EQ(t.rows[k].capital[0], capital[k]);
      EXPECT_DOUBLE_EQ(t.rows[k].capital[1], power[k]);
      EXPECT_NEAR(t.rows[k].paid, paid[k], 1e-9);
    }
    EXPECT_EQ(t.after_page, doc.pages.size() - 1);
    const chart_layout chart = layout_chart(t);
    EXPECT_EQ(chart.title, "Kapital am Ende jedes Jahres in EUR");
    ASSERT_EQ(chart.lines.size(), 2u);
    EXPECT_EQ(chart.payments.points.size(), 3u);
    EXPECT_NE(chart.legend.find("Linie Kapital"), std::string::npos);
    const std::string html = html_fragment(doc);
    EXPECT_NE(html.find(">Kaufkraft</text>"), std::string::npos);
    EXPECT_NE(html.find(">Einzahlungen</text>"), std::string::npos);
  }
  // Without the inflation the chart draws the Kapital alone.
  p.inflation.reset();
  for (sparplan::zeile& z : p.zeilen) z.kaufkraft.reset();
  p.mit_steuern = false;
  memory_target target;
  ASSERT_EQ(sparplan::run_report(p, report_mode::report_file, target, currency::eur).what,
            report_outcome::kind::completed);
  const std::vector<table_chart> plain = find_tables(read_report(target.file));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].labels, (std::vector<std::string>{"Kapital"}));
  ASSERT_EQ(plain[0].rows.size(), 3u);
  EXPECT_DOUBLE_EQ(plain[0].rows[2].capital[0], 10213.30);
}

}  // namespace
}  // namespace quantomat::render
