// The charts of the table reports (ratenplan, einmalplan and sparplan):
// their rows found in a read document by the table layout, and the plot of
// the capital at the end of each year, at each of the three rates or, for
// sparplan, with its purchasing power.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "render/render.h"

namespace quantomat::render {

// One table report's figures.
struct table_chart {
  // The index of the page the chart follows: the report's last page.
  std::size_t after_page = 0;
  // What each line shows, as labels: the three rates as printed in the
  // table heading ("5,00 %"), or sparplan's "Kapital" and "Kaufkraft".
  std::vector<std::string> labels;
  // The unit of the report's amount lines above the table: "DM" or "EUR".
  std::string unit = "DM";
  struct row {
    double year = 0;  // where the row stands on the year axis (its end)
    std::vector<double> capital;  // one per label
    double paid = 0;  // the payments made up to this row's date, after the premium
  };
  // The rows without overflow marks, in table order.
  std::vector<row> rows;
  // Whether the report names what was paid in (the amount invested after
  // the premium, or sparplan's Einzahlungen), so that the rows know their
  // payments.
  bool payments_known = false;
  // A savings plan's table (one capital, Kaufkraft where asked), not one of
  // three rates.
  bool savings_plan = false;
};

// Finds every table report of the document by its heading ("Monat/Jahr"
// and three rates, or sparplan's "Datum", "Einzahlungen", "Zinsen",
// "Kapital") and its rows, and the unit by the amount lines above the
// heading (the unit from column 71). A table without a plottable row gets
// no chart.
std::vector<table_chart> find_tables(const document& doc);

// Where the plot lies on a chart page (A4 portrait, in points from the top
// left corner) and how years and capitals map onto it.
struct plot_mapping {
  double left = 0, top = 0, width = 0, height = 0;
  double year_first = 0, year_last = 0;  // the ends of the year axis
  double capital_top = 0;                // the top of the capital axis (its foot is 0)
  double x(double year) const { return left + (year - year_first) / (year_last - year_first) * width; }
  double y(double capital) const { return top + height - capital / capital_top * height; }
};

// A tick of an axis: where it stands (x for years, y for capitals) and its
// label in German notation ("1.000", "1997").
struct tick {
  double at = 0;
  std::string label;
};

// Everything a chart page shows, in page coordinates, for any backend.
struct chart_layout {
  plot_mapping plot;
  std::string title;  // names the unit: "Kapital am Ende jedes Jahres in EUR"
  std::string unit;   // over the capital axis
  std::vector<tick> year_ticks;
  std::vector<tick> capital_ticks;
  struct series {
    std::string label;              // "5,00 %"
    std::vector<std::array<double, 2>> points;  // x, y
    double label_x = 0, label_y = 0;  // where the label's left middle stands
  };
  std::vector<series> lines;  // one per label of the table
  // The payments made so far ("Einzahlungen"); no points when the report
  // does not name them. The gap up to a rate's line is its interest.
  series payments;
  std::string legend;  // what the lines show, under the title
  bool markers = false;  // dots at the points, for short tables
};

// Lays out the chart of a table.
chart_layout layout_chart(const table_chart& table);

// A number in German notation with thousands points and the given number of
// decimals after a comma: 1234567.5, 2 -> "1.234.567,50".
std::string german_number(double value, int decimals);

}  // namespace quantomat::render
