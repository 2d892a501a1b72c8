/*
 * Picks an output format from a name or an extension and turns a parsed document into the contents
 * of output files. For pdf, png and svg, draw first has sheets_of lay out the charts and line them
 * up between the pages; html and text are drawn from the document itself. The file names are made
 * apart from the contents, so page_file_names has to be given the number of files that draw
 * returned.
 */
#include "render/render.h"

#include "render/chart.h"
#include "render/draw.h"

namespace quantomat::render {

std::optional<format> format_named(std::string_view name) {
  if (name == "pdf") return format::pdf;
  if (name == "png") return format::png;
  if (name == "svg") return format::svg;
  if (name == "html") return format::html;
  if (name == "text") return format::text;
  if (name == "ansi") return format::ansi;
  return std::nullopt;
}

std::optional<format> format_of_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // The last dot may belong to a folder: in "a.b/out" it is at 1, before the slash at 3.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  std::string extension;
  for (char c : path.substr(dot + 1)) extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "htm") return format::html;
  if (extension == "txt") return format::text;
  // format_named would take this word, but as an extension only txt and ansi lead to text output.
  if (extension == "text") return std::nullopt;
  return format_named(extension);
}

std::vector<std::string> page_file_names(std::string_view path, std::size_t count) {
  if (count == 1) return {std::string(path)};
  const std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  // A leading dot (".png") starts a name, not an extension.
  if (dot == std::string_view::npos || dot <= name_start) dot = path.size();
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= count; ++i) {
    names.push_back(std::string(path.substr(0, dot)) + "-" + std::to_string(i) + std::string(path.substr(dot)));
  }
  return names;
}

sheets sheets_of(const document& doc) {
  sheets out;
  const std::vector<table_chart> tables = find_tables(doc);
  out.charts.reserve(tables.size());
  for (const table_chart& t : tables) out.charts.push_back(layout_chart(t));
  std::size_t next = 0;
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    out.order.push_back(&doc.pages[p]);
    // Relies on tables rising by after_page: 0, 0, 2 over three pages gives page, chart, chart,
    // page, page, chart. The addresses are taken once charts has stopped growing, and those of the
    // pages need doc to outlive the result.
    for (; next < tables.size() && tables[next].after_page == p; ++next) out.order.push_back(&out.charts[next]);
  }
  return out;
}

drawing draw(const document& doc, format to) {
  switch (to) {
    case format::pdf: return draw_pdf(sheets_of(doc));
    case format::png: return draw_png(sheets_of(doc));
    case format::svg: return draw_svg(sheets_of(doc));
    case format::html: return {{draw_html(doc)}, {}};
    case format::text: return {{draw_text(doc, false)}, {}};
    case format::ansi: return {{draw_text(doc, true)}, {}};
  }
  return {{}, "unknown format"};
}

}  // namespace quantomat::render
