// Rows of comma-separated values as RFC 4180 writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/language.h"

namespace quantomat::launcher::csv {

// One row: the line it starts on (from 1) and its fields.
struct record {
  long line = 0;
  std::vector<std::string> fields;
};

// The rows of a text, or the first fault in its structure.
struct table {
  std::vector<record> records;
  char separator = ',';
  std::optional<long> fault_line;
  language::text fault;
};

// Splits the text into rows and fields. Fields are separated by commas, or
// by semicolons when the first line has a semicolon and no comma; a field in
// double quotes may hold separators, line breaks and doubled quotes.
// CR LF or LF ends a row; a UTF-8 byte order mark at the start is skipped.
// Blank lines hold no row.
table read(std::string_view text);

}  // namespace quantomat::launcher::csv
