// Test helpers: expected report bytes written from texts and columns, and
// readable comparison of report bytes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quantomat::testing {

// Converts UTF-8 test text to code page 437 with a small table of its own
// (the letters and the rule character the reports use).
std::string cp437(std::string_view utf8);

// A text at a column, as the expected lines are written.
struct at {
  int column;
  std::string_view utf8;
};

// The bytes of an ordinary line write: the texts at their columns, trailing
// spaces dropped, CR LF.
std::string line(std::span<const at> texts);
inline std::string line(std::initializer_list<at> texts) {
  return line(std::span<const at>(texts.begin(), texts.size()));
}
// A blank line: CR LF.
std::string blank(int count = 1);
// A text line (column 6).
std::string text(std::string_view utf8);
// A rule line of 70 "─" from column 6.
std::string rule();

// The bytes with CR, LF, FF, ESC and other control bytes as visible markers,
// one report line per output line.
std::string visible(std::string_view bytes);

// Compares two reports line by line; on a difference names the line and the
// first column where they differ, and shows both lines readably.
::testing::AssertionResult same_report(std::string_view expected, std::string_view actual);

}  // namespace quantomat::testing
