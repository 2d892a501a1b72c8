/*
 * Flattens a document into one string, lines ended by newlines and pages parted by form feeds.
 */
#include "render/draw.h"

namespace quantomat::render {

std::string draw_text(const document& doc, bool ansi) {
  std::string out;
  for (std::size_t p = 0; p < doc.pages.size(); ++p) {
    if (p > 0) out += '\f';
    for (const line& l : doc.pages[p].lines) {
      for (const text_run& run : l.runs) {
        const bool bold = ansi && run.bold;
        if (bold) out += "\x1b[1m";
        out += run.text;
        // SGR 22 ends the weight only; 0 would reset every attribute.
        if (bold) out += "\x1b[22m";
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace quantomat::render
