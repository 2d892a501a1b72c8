/*
 * Turns a document into HTML: text pages become pre blocks and charts become inline svg elements.
 * draw_html wraps the result of html_fragment in a complete page with the rules of html_style, and
 * html_fragment walks the sheets in print order and hands each to page_block or chart_svg.
 * text_blocks_html makes similar blocks from plain lines, for the same style rules. Document text
 * passes through escape_html and svg coordinates through number_text before they enter the markup.
 */
#include <cstdio>

#include "render/chart.h"
#include "render/draw.h"
#include "render/html_text.h"

namespace quantomat::render {

// Works in one pass over the input, so the ampersands it writes are not escaped again: a<b gives
// a&lt;b. The five characters are ASCII, so the bytes of longer UTF-8 characters pass through
// unchanged.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Rounds to two decimals and drops what adds nothing: 12.50 gives 12.5 and 100.00 gives 100, as
// the decimal point stops the removal of zeros before it reaches the whole part.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  // A small negative value such as -0.001 prints as -0.00 and is cut to -0.
  if (out == "-0") out = "0";
  return out;
}

namespace {

constexpr const char* kColours[3] = {"#0d4099", "#cc5900", "#1a8033"};
// Each entry begins with a space because it is appended straight after another attribute; the
// empty one is the solid line. The lengths match the dashes in draw_cairo.cc.
constexpr const char* kDashes[3] = {"", " stroke-dasharray=\"6 4\"", " stroke-dasharray=\"2 2\""};

// Here y is the baseline of the text, while show_text in draw_cairo.cc takes its top, so the
// offsets of the two differ. Only text is escaped; extra goes in as raw attributes and must begin
// with a space.
std::string text_element(double x, double y, const std::string& text, const char* anchor,
                         const char* extra = "") {
  return "<text x=\"" + number_text(x) + "\" y=\"" + number_text(y) + "\" text-anchor=\"" + anchor + "\"" +
         extra + ">" + escape_html(text) + "</text>\n";
}

std::string page_block(const page& p) {
  std::string out = "<div class=\"seite\"><pre>";
  for (std::size_t n = 0; n < p.lines.size(); ++n) {
    // The newline goes between lines, not after the last, so the block does not end in an empty
    // line.
    if (n > 0) out += '\n';
    for (const text_run& run : p.lines[n].runs) {
      if (run.bold) out += "<b>";
      out += escape_html(run.text);
      if (run.bold) out += "</b>";
    }
  }
  out += "</pre></div>\n";
  return out;
}

}  // namespace

std::string chart_svg(const chart_layout& chart) {
  const plot_mapping& plot = chart.plot;
  // The viewBox shows y from 45 to 695 of the page, so the layout's page coordinates serve
  // unshifted while the empty strips above and below are cut off.
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"diagramm\" viewBox=\"0 45 " + number_text(kPageWidth) +
      " 650\" role=\"img\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"10.5\">\n<title>" +
      escape_html(chart.title) + "</title>\n";
  out += text_element(kPageWidth / 2, 84, chart.title, "middle", " font-size=\"16\" font-weight=\"bold\"");
  std::string grid;
  for (const tick& t : chart.capital_ticks) {
    // One path holds the whole grid: M jumps to the axis and the absolute H draws to the right
    // edge. The letters also separate the numbers, so the pieces can be joined directly.
    grid += "M" + number_text(plot.left) + " " + number_text(t.at) + "H" + number_text(plot.left + plot.width);
  }
  out += "<path d=\"" + grid + "\" stroke=\"#ccc\" stroke-width=\"0.4\" fill=\"none\"/>\n";
  out += "<path d=\"M" + number_text(plot.left) + " " + number_text(plot.top) + "V" +
         number_text(plot.top + plot.height) + "H" + number_text(plot.left + plot.width) +
         "\" stroke=\"#000\" stroke-width=\"0.8\" fill=\"none\"/>\n";
  const double foot = plot.top + plot.height;
  for (const tick& t : chart.year_ticks) {
    // Lower-case v is relative: the mark runs 4 points down from the axis.
    out += "<path d=\"M" + number_text(t.at) + " " + number_text(foot) + "v4\" stroke=\"#000\" stroke-width=\"0.8\"/>\n";
    out += text_element(t.at, foot + 16, t.label, "middle");
  }
  for (const tick& t : chart.capital_ticks) {
    out += "<path d=\"M" + number_text(plot.left - 4) + " " + number_text(t.at) + "h4\" stroke=\"#000\" stroke-width=\"0.8\"/>\n";
    // Lowers the baseline by 3.5 so that the middle of the digits sits about level with the tick.
    out += text_element(plot.left - 6, t.at + 3.5, t.label, "end");
  }
  out += text_element(plot.left + plot.width / 2, foot + 36, "Jahr", "middle", " font-size=\"11.5\"");
  out += text_element(plot.left - 6, plot.top - 12, chart.unit, "end", " font-size=\"11.5\"");
  // Without payments both the legend and the grey line are left out.
  if (!chart.payments.points.empty()) {
    out += text_element(kPageWidth / 2, 104, chart.legend, "middle", " font-size=\"10.5\"");
    std::string points;
    for (const auto& p : chart.payments.points) {
      if (!points.empty()) points += ' ';
      points += number_text(p[0]) + "," + number_text(p[1]);
    }
    out += "<polyline class=\"einzahlungen\" points=\"" + points +
           "\" fill=\"none\" stroke=\"#737373\" stroke-width=\"1.2\"/>\n";
    out += text_element(chart.payments.label_x, chart.payments.label_y + 3, chart.payments.label, "start",
                        " font-size=\"11.5\" font-weight=\"bold\" fill=\"#737373\"");
  }
  for (std::size_t n = 0; n < chart.lines.size(); ++n) {
    const auto& series = chart.lines[n];
    const std::size_t i = n % std::size(kColours);
    std::string points;
    for (const auto& p : series.points) {
      if (!points.empty()) points += ' ';
      points += number_text(p[0]) + "," + number_text(p[1]);
    }
    // A polyline is filled with black by default, so fill none is needed to leave just the line.
    out += "<polyline class=\"linie\" points=\"" + points + "\" fill=\"none\" stroke=\"" + kColours[i] +
           "\" stroke-width=\"1.6\"" + kDashes[i] + "/>\n";
    // Written after the polyline, so the markers lie on top of it.
    if (chart.markers) {
      for (const auto& p : series.points) {
        out += "<circle cx=\"" + number_text(p[0]) + "\" cy=\"" + number_text(p[1]) + "\" r=\"2.2\" fill=\"" +
               kColours[i] + "\"/>\n";
      }
    }
    // The temporary string behind c_str lives until the end of this statement, and text_element
    // has copied it into its result by then.
    out += text_element(series.label_x, series.label_y + 3, series.label, "start",
                        (std::string(" font-size=\"11.5\" font-weight=\"bold\" fill=\"") + kColours[i] + "\"").c_str());
  }
  out += "</svg>\n";
  return out;
}

// Gives only the blocks, without style or page frame, so the page that takes them in must include
// html_style. The sheets point into doc and into s.charts, so both must live through the loop.
std::string html_fragment(const document& doc) {
  const sheets s = sheets_of(doc);
  std::string out;
  for (const sheet& one : s.order) {
    if (const auto* p = std::get_if<const page*>(&one)) {
      out += page_block(**p);
    } else {
      out += "<div class=\"seite diagramm-seite\">\n" + chart_svg(*std::get<const chart_layout*>(one)) + "</div>\n";
    }
  }
  return out;
}

// Each inner vector is one block and each string one line of it. In print a block is kept whole
// where possible, but unlike a page it does not force a new sheet after it.
std::string text_blocks_html(const std::vector<std::vector<std::string>>& blocks) {
  std::string out;
  for (const std::vector<std::string>& block : blocks) {
    out += "<div class=\"textblock\"><pre>";
    for (std::size_t n = 0; n < block.size(); ++n) {
      if (n > 0) out += '\n';
      out += escape_html(block[n]);
    }
    out += "</pre></div>\n";
  }
  return out;
}

std::string html_style() {
  // --zeichen is the size of the report text: as large as 80 columns fit the
  // window, never below 80 % of the body text and never above 0.92 of it; a
  // window too narrow for that scrolls the page block sideways. The chart
  // takes the width of the 80 columns (DejaVu Sans Mono advances 0.6021 em).
  return
      ".seite, .textblock { --zeichen: clamp(0.8rem, 1.95vw, 0.92rem); background: #fff; "
      "box-sizing: border-box; width: max-content; max-width: 100%; overflow-x: auto; "
      "margin: 0 auto 1em auto; padding: 1.5em; box-shadow: 0 0 0.3em #999; }\n"
      ".seite pre, .textblock pre { margin: 0; font-family: \"DejaVu Sans Mono\", monospace; "
      "font-size: var(--zeichen); line-height: 1.15; min-width: 80ch; }\n"
      ".diagramm { display: block; width: calc(48.17 * var(--zeichen)); max-width: none; height: auto; }\n"
      "@page { size: A4 portrait; margin: 1cm; }\n"
      "@media print {\n"
      "  .seite, .textblock { box-shadow: none; margin: 0; padding: 0; width: auto; max-width: none; "
      "overflow: visible; break-inside: avoid; page-break-inside: avoid; }\n"
      "  .seite pre, .textblock pre { min-width: 0; }\n"
      "  .seite { break-after: page; page-break-after: always; }\n"
      "  .seite:last-child { break-after: auto; page-break-after: auto; }\n"
      "  .textblock { margin-bottom: 10pt; }\n"
      "  .seite pre, .textblock pre { font-size: 9pt; line-height: 10.2pt; }\n"
      "  .diagramm { width: 100%; }\n"
      "}\n";
}

std::string draw_html(const document& doc) {
  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\"/>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
      "<title>QUANTOMAT-Bericht</title>\n"
      "<style>\n"
      "body { background: #eee; margin: 1em; }\n"
      "@media print { body { background: none; margin: 0; } }\n" +
      html_style() +
      "</style>\n</head>\n<body>\n";
  // Nothing visible should follow the fragment in the body: the rule for .seite:last-child drops
  // the page break only after the last element, and otherwise an extra sheet could be printed.
  out += html_fragment(doc);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace quantomat::render
