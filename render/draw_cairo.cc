/*
 * Draws one sheet, a text page or a chart, onto a cairo context and closes stream drawings with a
 * fault text. paint_sheet picks paint_page or paint_chart by the variant; both first paint the
 * sheet white, then place text through pango layouts that new_layout makes from the thread's own
 * font map. For stream surfaces append_to_string collects the output, and finish_stream ends
 * context and surface in the order needed before cairo_fault judges the status.
 */
#include "render/draw_cairo.h"

#include <new>

#include <pango/pangocairo.h>

#include <memory>

#include "render/chart.h"
#include "render/reader.h"

namespace quantomat::render {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans Mono";

struct layout_deleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
// A font description is not a GObject, so it needs its own free function instead of
// g_object_unref.
struct font_deleter {
  void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};
using layout_ptr = std::unique_ptr<PangoLayout, layout_deleter>;
using font_ptr = std::unique_ptr<PangoFontDescription, font_deleter>;

// The font map of this thread: pango and its caches are used by one thread
// only, so that sheets can be drawn on many threads at once.
PangoFontMap* thread_font_map() {
  struct holder {
    PangoFontMap* map = pango_cairo_font_map_new();
    ~holder() { g_object_unref(map); }
  };
  // Made at the thread's first call and released when the thread ends; callers borrow the map and
  // must not unref it.
  thread_local const holder h;
  return h.map;
}

// A layout for cr with this thread's font map.
layout_ptr new_layout(cairo_t* cr) {
  PangoContext* context = pango_font_map_create_context(thread_font_map());
  // Takes over the transformation and font options of cr, so a scale must be set on cr before the
  // layout is made.
  pango_cairo_update_context(cr, context);
  layout_ptr layout(pango_layout_new(context));
  // The layout holds its own reference to the context, so ours can go.
  g_object_unref(context);
  return layout;
}

font_ptr font(double size, bool bold) {
  font_ptr f(pango_font_description_new());
  pango_font_description_set_family(f.get(), kFontFamily);
  // An absolute size counts in the units of cr, here points, with no screen resolution applied:
  // 9.5 becomes 9.5 * 1024 = 9728 pango units.
  pango_font_description_set_absolute_size(f.get(), size * PANGO_SCALE);
  pango_font_description_set_weight(f.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return f;
}

// Shows UTF-8 text with its top left (or, with anchor 0.5 or 1, its centre
// or right end) at x, y.
void show_text(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold,
               double anchor = 0) {
  layout_ptr layout = new_layout(cr);
  const font_ptr f = font(size, bold);
  pango_layout_set_font_description(layout.get(), f.get());
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  int width = 0, height = 0;
  pango_layout_get_size(layout.get(), &width, &height);
  // The width is in pango units, hence the division. With anchor 1 and a text 20 points wide, x =
  // 100 starts the text at 80, so it ends at 100.
  cairo_move_to(cr, x - anchor * width / PANGO_SCALE, y);
  pango_cairo_show_layout(cr, layout.get());
}

void paint_page(cairo_t* cr, const page& p) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Covers the whole sheet, which matters where one surface is used again for the next sheet, as
  // in draw_png.
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  layout_ptr layout = new_layout(cr);
  const font_ptr regular = font(kFontSize, false);
  pango_layout_set_font_description(layout.get(), regular.get());
  for (std::size_t n = 0; n < p.lines.size(); ++n) {
    const line& l = p.lines[n];
    // A line without runs draws nothing, but n still counts it, so the lines below keep their
    // places.
    if (l.runs.empty()) continue;
    std::string text;
    PangoAttrList* attributes = pango_attr_list_new();
    for (const text_run& run : l.runs) {
      if (run.bold) {
        PangoAttribute* bold = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
        // Attribute ranges are byte offsets into the joined text, not characters: after a plain
        // run of 3 bytes, a bold run of 2 bytes covers 3 to 5, the end excluded.
        bold->start_index = static_cast<guint>(text.size());
        bold->end_index = static_cast<guint>(text.size() + run.text.size());
        // The list takes ownership of the attribute, so it is not freed here.
        pango_attr_list_insert(attributes, bold);
      }
      text += run.text;
    }
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    // The layout is shared by all lines of the page; setting a new list, even an empty one, drops
    // the bold ranges of the line before.
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
    cairo_move_to(cr, kLeftMargin, line_top(static_cast<int>(n)));
    pango_cairo_show_layout(cr, layout.get());
  }
}

// Colours and dashes that stay apart in print, also in black and white.
struct pen {
  double r, g, b;
  double dash;  // 0: solid
};
// The same colours stand in hex in kColours of draw_html.cc (0.05 * 255 = 12.75, rounded to 0x0d);
// change both together so that the formats agree.
constexpr pen kPens[3] = {{0.05, 0.25, 0.60, 0}, {0.80, 0.35, 0.00, 6}, {0.10, 0.50, 0.20, 2}};

// Positions in the chart layout are already points on the page, with y growing downwards, so
// nothing is scaled here. Later strokes cover earlier ones: the grid lies lowest, then axes,
// payments and the lines.
void paint_chart(cairo_t* cr, const chart_layout& chart) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const plot_mapping& plot = chart.plot;
  cairo_set_source_rgb(cr, 0, 0, 0);
  show_text(cr, chart.title, kPageWidth / 2, 70, 14, true, 0.5);

  // Grid and axes.
  cairo_set_line_width(cr, 0.4);
  cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
  for (const tick& t : chart.capital_ticks) {
    cairo_move_to(cr, plot.left, t.at);
    cairo_line_to(cr, plot.left + plot.width, t.at);
  }
  // A stroke uses the colour and width set at that moment, so the grid must be stroked before the
  // pen changes for the axes. It also clears the path.
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.8);
  cairo_move_to(cr, plot.left, plot.top);
  cairo_line_to(cr, plot.left, plot.top + plot.height);
  cairo_line_to(cr, plot.left + plot.width, plot.top + plot.height);
  cairo_stroke(cr);
  for (const tick& t : chart.year_ticks) {
    cairo_move_to(cr, t.at, plot.top + plot.height);
    cairo_line_to(cr, t.at, plot.top + plot.height + 4);
    cairo_stroke(cr);
    show_text(cr, t.label, t.at, plot.top + plot.height + 6, 8, false, 0.5);
  }
  for (const tick& t : chart.capital_ticks) {
    cairo_move_to(cr, plot.left - 4, t.at);
    cairo_line_to(cr, plot.left, t.at);
    cairo_stroke(cr);
    // show_text takes the top of the text, so 5 points up puts the 8-point label about level with
    // its tick; anchor 1 ends it 6 points left of the axis.
    show_text(cr, t.label, plot.left - 6, t.at - 5, 8, false, 1);
  }
  show_text(cr, "Jahr", plot.left + plot.width / 2, plot.top + plot.height + 22, 9, false, 0.5);
  show_text(cr, chart.unit, plot.left - 6, plot.top - 20, 9, false, 1);

  // The payments so far, grey and thinner: the gap up to a rate's line is
  // its interest.
  if (!chart.payments.points.empty()) {
    // Drawn before the grey is set, so the legend stays black, while the label below takes the
    // grey of its line.
    show_text(cr, chart.legend, kPageWidth / 2, 94, 9, false, 0.5);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
    cairo_set_line_width(cr, 1.2);
    cairo_set_dash(cr, nullptr, 0, 0);
    const auto& points = chart.payments.points;
    cairo_move_to(cr, points[0][0], points[0][1]);
    for (std::size_t k = 1; k < points.size(); ++k) cairo_line_to(cr, points[k][0], points[k][1]);
    if (points.size() == 1) cairo_rel_line_to(cr, 0, 0);
    cairo_stroke(cr);
    show_text(cr, chart.payments.label, chart.payments.label_x, chart.payments.label_y - 6, 9, true);
  }

  // The lines, each with its label at its end.
  for (std::size_t i = 0; i < chart.lines.size(); ++i) {
    const auto& series = chart.lines[i];
    // A fourth line starts again with the first pen.
    const pen& p = kPens[i % std::size(kPens)];
    cairo_set_source_rgb(cr, p.r, p.g, p.b);
    cairo_set_line_width(cr, 1.6);
    if (p.dash > 0) {
      // Stroke and gap lengths: dash 6 gives 6 on and 4 off, dash 2 gives 2 on and 2 off.
      const double dashes[] = {p.dash, p.dash / 2 + 1};
      cairo_set_dash(cr, dashes, 2, 0);
    } else {
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    for (std::size_t k = 0; k < series.points.size(); ++k) {
      if (k == 0) {
        cairo_move_to(cr, series.points[k][0], series.points[k][1]);
      } else {
        cairo_line_to(cr, series.points[k][0], series.points[k][1]);
      }
    }
    if (series.points.size() == 1) cairo_rel_line_to(cr, 0, 0);
    cairo_stroke(cr);
    // The dash stays set on cr, and draw_pdf uses one cr for all sheets; without this reset the
    // grid and axes of a following chart would be dashed.
    cairo_set_dash(cr, nullptr, 0, 0);
    if (chart.markers) {
      for (const auto& point : series.points) {
        // The stroke and each fill leave the path empty, so no line joins one marker to the next.
        cairo_arc(cr, point[0], point[1], 2.2, 0, 6.283185307);
        cairo_fill(cr);
      }
    }
    show_text(cr, series.label, series.label_x, series.label_y - 6, 9, true);
  }
}

}  // namespace

void paint_sheet(cairo_t* cr, const sheet& s) {
  if (const auto* p = std::get_if<const page*>(&s)) {
    paint_page(cr, **p);
  } else {
    paint_chart(cr, *std::get<const chart_layout*>(s));
  }
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;  // no exception crosses cairo
  }
  return CAIRO_STATUS_SUCCESS;
}

std::string cairo_fault(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return {};
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  return std::string("drawing failed: ") + cairo_status_to_string(status);
}

// The status of cr is read first, as it is gone after cairo_destroy. Finishing can still write
// bytes through the stream's write function, so its target string must outlive this call, and a
// failure there shows only in the surface status. cairo_fault comes last because it may throw,
// when both objects are already released.
std::string finish_stream(cairo_t* cr, cairo_surface_t* surface) {
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return cairo_fault(status);
}

}  // namespace quantomat::render

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUANTOMAT_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer by this macro, Clang by __has_feature above; defining the same value
// twice is allowed.
#define QUANTOMAT_LEAK_CHECKED 1
#endif
#ifdef QUANTOMAT_LEAK_CHECKED
// The font caches of fontconfig, pango and glib live as long as the process
// and are not freed at its exit: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  // One pattern per line; a leak is passed over when its allocation stack runs through a library
  // named here.
  return "leak:libfontconfig.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libpangocairo-1.0.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n";
}
#endif
