#include <cmath>

#include "render/draw_cairo.h"

namespace quantomat::render {

drawing draw_png(const sheets& s) {
  drawing out;
  const double scale = kPngDpi / 72;
  const int width = static_cast<int>(std::lround(kPageWidth * scale));
  const int height = static_cast<int>(std::lround(kPageHeight * scale));
  for (const sheet& one : s.order) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    paint_sheet(cr, one);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    std::string bytes;
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, append_to_string, &bytes);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return {{}, cairo_fault(status)};
    out.files.push_back(std::move(bytes));
  }
  return out;
}

}  // namespace quantomat::render
