// Test helpers for the web page: addresses of each report with the module
// parameter list worked out by hand, and the report bytes the module itself
// makes from that list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/currency.h"

namespace quantomat::testing {

struct web_case {
  std::string name;    // what the case shows
  std::string report;  // "festgeld"
  std::string query;   // as a browser sends the form, without "?"
  // The module's parameters 1 to n - 1 for this query, worked out by hand.
  std::vector<std::string> parameters;
  // The currency the query chooses (waehrung).
  currency unit = currency::dm;
};

// Cases of all five reports.
const std::vector<web_case>& web_cases();

// The report bytes the module writes for the parameters and the mode byte
// ('4' the file, '2' the printer with emphasis) in the case's currency,
// run into memory.
std::string module_bytes(const web_case& c, char mode);

// A title padded to the 58 bytes the modules take.
std::string title(std::string_view text);

}  // namespace quantomat::testing
