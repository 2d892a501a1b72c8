// The page as the report format knows it, and small helpers over the lines
// that read_report (render.h) makes.
#pragma once

#include <string>

#include "render/render.h"

namespace quantomat::render {

// A report page: 80 columns and, at most, 72 lines.
inline constexpr int kColumns = 80;
inline constexpr int kLinesPerPage = 72;

// Appends the UTF-8 form of a character.
void append_utf8(std::string& out, char32_t c);

// The line's text without its emphasis.
std::string plain_text(const line& l);

// The number of characters (code points) of UTF-8 text.
int character_count(std::string_view utf8);

}  // namespace quantomat::render
