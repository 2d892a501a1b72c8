#include <cairo-pdf.h>

#include "render/draw_cairo.h"

namespace quantomat::render {

drawing draw_pdf(const sheets& s) {
  std::string bytes;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(append_to_string, &bytes, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "QUANTOMAT-Bericht");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "quantomat render");
  cairo_t* cr = cairo_create(surface);
  for (const sheet& one : s.order) {
    paint_sheet(cr, one);
    cairo_show_page(cr);
  }
  // A document without a page still gives a valid file of one blank page.
  if (s.order.empty()) cairo_show_page(cr);
  if (std::string fault = finish_stream(cr, surface); !fault.empty()) return {{}, std::move(fault)};
  return {{std::move(bytes)}, {}};
}

}  // namespace quantomat::render
