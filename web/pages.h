// The pages of the web server as a function of the request: the index of
// the reports, a form per report, the result as html, the report bytes,
// the PDF and the report's table as CSV. No sockets here, so every page can be checked on its own.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quantomat::web {

struct response {
  int status = 200;
  std::string content_type;
  std::string body;
  // Headers of this response beyond the type (Content-Disposition, Allow).
  std::vector<std::pair<std::string, std::string>> headers;
  // For a server fault (status 500): what went wrong, for the log only.
  std::string fault;
};

// Answers one request by its method and its target as sent ("/festgeld?
// kapital=10.000%2C00&..."): 200 with the page or the download, 400 with the
// messages at their fields, 404 for any other path, 405 for a method other
// than GET and HEAD, 500 with a short message when a report cannot be built,
// 503 when memory ran out (may throw std::bad_alloc when even that does).
// Keeps nothing from one call to the next; safe from several threads.
response respond(std::string_view method, std::string_view target);

// The body of the 503 answer when memory ran out.
inline constexpr std::string_view kNoMemoryText =
    "Der Server hat gerade nicht genug Speicher für diese Anfrage; bitte später noch einmal "
    "versuchen.\n";

// Whether the answer to the target is drawn (the PDF): it takes far longer
// than the others, so the server builds it on a worker of its own.
bool draws(std::string_view target);

}  // namespace quantomat::web
