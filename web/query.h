// The address of a request: its path and its query, decoded strictly, and
// encoded again for the links of a page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quantomat::web {

// One name=value pair of a query, decoded.
using query_pair = std::pair<std::string, std::string>;

// What is wrong with one part of a target: the name of the query pair, or
// empty for the path and the query as a whole.
struct target_fault {
  std::string name;
  std::string message;
};

// A request target split and decoded, with every fault found.
struct address {
  std::string path;                  // decoded, "/festgeld.txt"
  std::vector<query_pair> query;     // in the order given; "+" is a space
  std::vector<target_fault> faults;  // empty when the target is well formed
};

// Splits "/path?query" and decodes both: "%XY" with two hex digits only, and
// the decoded bytes must be UTF-8 without control characters. A value with a
// fault is kept with its invalid bytes as U+FFFD, so a page can show it.
address parse_target(std::string_view target);

// The query of the pairs, each byte outside A-Z a-z 0-9 - . _ ~ as %XY and a
// space as "+", as a form sends it.
std::string encode_query(const std::vector<query_pair>& pairs);

// Whether the bytes are UTF-8 (no overlong forms, no surrogates).
bool is_utf8(std::string_view bytes);

// The text with each byte that is not part of UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

// The text for html: & < > " ' and control characters (but TAB and LF) as
// character references, invalid UTF-8 as U+FFFD.
std::string escape_html(std::string_view text);

}  // namespace quantomat::web
