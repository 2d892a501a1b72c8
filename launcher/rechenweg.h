// How each figure of a report came about, in German plain text with the
// numbers filled in, so that a person can follow it with a pocket
// calculator. The figures are the report's own: the table capitals are read
// from the module's report, built in process, the others from the same
// computation as the report's figures; nothing is worked out a second way.
#pragma once

#include <string>
#include <vector>

#include "launcher/launcher.h"

namespace quantomat::launcher {

// A piece of the Rechenweg that belongs together (the explanation, the
// table of one rate): kept on one page or sheet where it fits. Lines are
// UTF-8 of at most 80 characters.
struct rechenweg_block {
  std::vector<std::string> lines;
};

struct rechenweg_text {
  std::string heading;  // "So wurde gerechnet: Zinsberechnung für regelmäßige Zahlungen"
  std::vector<rechenweg_block> blocks;
};

// The Rechenweg of a prepared report: for ratenplan and einmalplan per rate
// and year the payments and the interest of the year and their running
// totals, which add up to the capital in the report's row; for festgeld the
// day count and the Zinsstaffel, one row per credit, its sum and the payout;
// for zielkapital and zielrente each formula with its values, the rounding
// and the table check. The figures come from the computation the report's
// own come from (figures.h), run again on the report's inputs.
rechenweg_text rechenweg(const prepared_report& report);

// The Rechenweg as lines: the heading, then the blocks, a blank line
// between them.
std::vector<std::string> lines_of(const rechenweg_text& text);

// The Rechenweg as blocks of lines for pages of their own: the heading and a
// blank line open the first block.
std::vector<std::vector<std::string>> blocks_of(const rechenweg_text& text);

}  // namespace quantomat::launcher
