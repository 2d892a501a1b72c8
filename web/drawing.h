// The server's drawings in processes of their own: cairo, pango and
// fontconfig end their process where they run out of memory (a thread they
// cannot start, an assertion, a pointer they did not check), so the server
// hands each drawing order to a drawing process and a death costs that one
// answer. An order and a drawing travel as worker messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/render.h"
#include "web/pages.h"
#include "worker/worker.h"

namespace quantomat::web {

// The argument that makes the serve helper a drawing process
// (run_drawing_process), started by the server with its socket as
// worker::kRequestFd.
inline constexpr std::string_view kDrawingProcessArgument = "--drawing-process";

// The order as message parts, pointing into the order: the format, the
// file name, the report, then each appended block as its number of lines
// and its lines.
std::vector<std::string_view> parts_of(const drawing_order& order, std::vector<std::string>& numbers);
// The order of such parts; nothing when they are no order.
std::optional<drawing_order> order_of(const worker::message& parts);

// The key of an order in the answer cache: what its drawing depends on.
std::string key_of(const drawing_order& order);

// The drawing of an order as message parts: "drawn" and the files, "failed"
// and the fault, or "memory" when the drawing ran out of memory.
worker::message message_of_drawing(const drawing_order& order);
// The answer of such a message; a 503 for "memory", a 500 for anything
// else that is not a drawing.
response answer_of_drawing(const drawing_order& order, worker::message parts);

// A drawing process: loads its fonts, says it is ready on the socket, then
// draws each order it is sent until the socket closes; ignores the signals
// of a terminal, which are the server's to take. Returns the exit status.
int run_drawing_process();

}  // namespace quantomat::web
