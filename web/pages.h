// The pages of the web server as a function of the request: the index of
// the reports, a form per report, the result as html, the report bytes,
// the PDF and the report's table as CSV. No sockets here, so every page can be checked on its own.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "render/render.h"

namespace quantomat::web {

// How long a browser may keep a response.
enum class keeping {
  never,      // a result or an error: the figures are a person's own
  validated,  // the same bytes until the program changes (the index, an
              // empty form): kept, and asked again with its validator
};

struct response {
  int status = 200;
  std::string content_type;
  std::string body;
  // Headers of this response beyond the type (Content-Disposition, Allow).
  std::vector<std::pair<std::string, std::string>> headers;
  // For a server fault (status 500): what went wrong, for the log only.
  std::string fault;
  keeping kept = keeping::never;
};

// Answers one request by its method and its target as sent ("/festgeld?
// kapital=10.000%2C00&..."): 200 with the page or the download, 400 with the
// messages at their fields, 404 for any other path, 405 for a method other
// than GET and HEAD, 500 with a short message when a report cannot be built,
// 503 when memory ran out (may throw std::bad_alloc when even that does).
// Keeps nothing from one call to the next; safe from several threads. The
// same as draw_order(plan(...)) where the plan is a drawing.
response respond(std::string_view method, std::string_view target);

// A drawing that answers a request: the report bytes (with emphasis) and
// blocks of text on pages after them (the Rechenweg), drawn as a format and
// offered as a download of a file name. Its drawing depends on these alone,
// so equal orders give equal answers, however their figures were typed.
struct drawing_order {
  render::format format = render::format::pdf;
  std::string file_name;  // "festgeld.pdf"
  std::string report;
  std::vector<std::vector<std::string>> appended;
};
// What the pages make of a request without drawing: the response, or the
// order whose drawing is the response.
using answer_plan = std::variant<response, drawing_order>;
answer_plan plan(std::string_view method, std::string_view target);

// The document an order draws.
render::document document_of(const drawing_order& order);
// The response of an order from its drawing (render::draw of its document
// in its format): 200 with the file, or 500 when drawing failed.
response drawn_answer(const drawing_order& order, render::drawing drawing);
// Draws the order here and answers with it.
response draw_order(const drawing_order& order);

// The body of the 503 answer when memory ran out.
inline constexpr std::string_view kNoMemoryText =
    "Der Server hat gerade nicht genug Speicher für diese Anfrage; bitte später noch einmal "
    "versuchen.\n";

// Whether the answer to the target works out a report's figures with their
// Rechenweg or draws (a result page, a PDF): those take up to a second, the
// rest a millisecond or two, so the server queues them apart and the quick
// ones never wait behind them.
bool takes_long(std::string_view target);

}  // namespace quantomat::web
