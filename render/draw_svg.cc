/*
 * Draws each sheet of a document into its own SVG 1.1 file held in memory. Cairo streams the
 * drawing into a string, and a report page then gets its transparent text layer spliced in, while
 * other sheets stay as cairo wrote them. A fault on one sheet gives up the whole result, finished
 * files included.
 */
#include <cairo-svg.h>

#include <cstdio>

#include "render/draw_cairo.h"
#include "render/html_text.h"

namespace quantomat::render {

namespace {

// The page's text as invisible svg text over the drawn glyphs, so that the
// text can be searched and copied.
std::string text_layer(const page& p) {
  std::string layer =
      "<g fill-opacity=\"0\" font-family=\"DejaVu Sans Mono\" font-size=\"" + number_text(kFontSize) + "\">\n";
  for (std::size_t n = 0; n < p.lines.size(); ++n) {
    const line& l = p.lines[n];
    // A blank line writes nothing but still counts in n, so later lines keep their height.
    if (l.runs.empty()) continue;
    layer += "<text x=\"" + number_text(kLeftMargin) + "\" y=\"" +
             number_text(line_top(static_cast<int>(n)) + kFontSize) + "\" xml:space=\"preserve\">";
    for (const text_run& run : l.runs) {
      layer += run.bold ? "<tspan font-weight=\"bold\">" : "<tspan>";
      layer += escape_html(run.text);
      layer += "</tspan>";
    }
    layer += "</text>\n";
  }
  layer += "</g>\n";
  return layer;
}

}  // namespace

drawing draw_svg(const sheets& s) {
  drawing out;
  for (const sheet& one : s.order) {
    std::string bytes;
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(append_to_string, &bytes, kPageWidth, kPageHeight);
    cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
    cairo_t* cr = cairo_create(surface);
    paint_sheet(cr, one);
    if (std::string fault = finish_stream(cr, surface); !fault.empty()) return {{}, std::move(fault)};
    if (const auto* p = std::get_if<const page*>(&one)) {
      // This needs the finished stream, whose last closing tag ends the document.
      const std::size_t end = bytes.rfind("</svg>");
      if (end != std::string::npos) bytes.insert(end, text_layer(**p));
    }
    out.files.push_back(std::move(bytes));
  }
  return out;
}

}  // namespace quantomat::render
