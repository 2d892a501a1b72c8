// Arbitrary bytes to the renderer's reader: every input gives pages of at
// most 72 lines of valid UTF-8, warnings inside the input, and charts and
// html that can be made from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/cp437.h"
#include "render/chart.h"
#include "render/reader.h"
#include "render/render.h"

using namespace quantomat::render;

namespace {

bool valid_utf8(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = quantomat::first_utf8_character(s).length;
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const document doc = read_report(bytes);
  for (const page& p : doc.pages) {
    if (p.lines.size() > static_cast<std::size_t>(kLinesPerPage)) __builtin_trap();
    for (const line& l : p.lines) {
      for (const text_run& r : l.runs) {
        if (r.text.empty() || !valid_utf8(r.text)) __builtin_trap();
      }
    }
  }
  for (const warning& w : doc.warnings) {
    if (w.offset >= size || w.message.empty()) __builtin_trap();
  }
  for (const table_chart& t : find_tables(doc)) {
    if (t.after_page >= doc.pages.size() || t.rows.empty()) __builtin_trap();
    const chart_layout chart = layout_chart(t);
    for (const auto& series : chart.lines) {
      for (const auto& point : series.points) {
        // Every point lies inside the plot.
        if (point[0] < chart.plot.left - 0.01 || point[0] > chart.plot.left + chart.plot.width + 0.01 ||
            point[1] < chart.plot.top - 0.01 || point[1] > chart.plot.top + chart.plot.height + 0.01) {
          __builtin_trap();
        }
      }
    }
  }
  const std::string html = html_fragment(doc);
  if (!valid_utf8(html)) __builtin_trap();
  const drawing text = draw(doc, format::text);
  if (text.files.size() != 1 || !valid_utf8(text.files[0])) __builtin_trap();
  (void)not_a_report(bytes, doc);
  return 0;
}
