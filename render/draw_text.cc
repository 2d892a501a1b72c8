#include "render/draw.h"

namespace quantomat::render {

std::string draw_text(const document& doc) {
  std::string out;
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    if (p > 0) out += '\f';
    for (const line& l : doc.pages[p].lines) {
      for (const text_run& run : l.runs) {
        if (run.bold) out += "\x1b[1m";
        out += run.text;
        if (run.bold) out += "\x1b[22m";
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace quantomat::render
