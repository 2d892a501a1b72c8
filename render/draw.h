// The drawn page: its geometry, the order of report pages and chart pages,
// and the backends behind draw (render.h).
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "render/render.h"

namespace quantomat::render {

struct chart_layout;
struct table_chart;

// A4 portrait in points; 80 columns and 72 lines inside the margins.
inline constexpr double kPageWidth = 595.276;
inline constexpr double kPageHeight = 841.890;
inline constexpr double kFontSize = 9.5;        // DejaVu Sans Mono, in points
inline constexpr double kColumnWidth = 0.6021 * kFontSize;  // its advance
inline constexpr double kLinePitch = 10.8;
inline constexpr double kLeftMargin = (kPageWidth - 80 * kColumnWidth) / 2;
inline constexpr double kTopMargin = (kPageHeight - 72 * kLinePitch) / 2;
// The resolution of png pages.
inline constexpr double kPngDpi = 100;

// The top of line n (0-based) of a page, in points.
constexpr double line_top(int n) { return kTopMargin + n * kLinePitch; }

// One drawn sheet: a report page or the chart after a table report.
using sheet = std::variant<const page*, const chart_layout*>;

// The charts of a document and the sheets in print order; the sheets point
// into doc and into charts.
struct sheets {
  std::vector<chart_layout> charts;
  std::vector<sheet> order;
};
sheets sheets_of(const document& doc);

// The backends. Each returns the drawing of the sheets.
drawing draw_pdf(const sheets& s);
drawing draw_png(const sheets& s);
drawing draw_svg(const sheets& s);
// UTF-8 text, a form feed between pages; with ansi, bold as ANSI SGR 1.
std::string draw_text(const document& doc, bool ansi);
std::string draw_html(const document& doc);

// A chart as a standalone svg element (no XML declaration), for html.
std::string chart_svg(const chart_layout& chart);

}  // namespace quantomat::render
