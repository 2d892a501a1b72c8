// The local web page: one form per report, the result as html with its
// chart, and the report bytes and a PDF of the same address.
#pragma once

#include <optional>
#include <string>

namespace quantomat::web {

struct server_options {
  std::string host = "127.0.0.1";
  int port = 8437;
};

// Serves until SIGINT or SIGTERM, then returns nothing; returns the fault
// that kept it from serving (for example the port is taken).
std::optional<std::string> serve(const server_options& options);

}  // namespace quantomat::web
