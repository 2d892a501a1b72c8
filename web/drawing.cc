/*
 * Carries drawing orders to a drawing process and its results back, both as flat lists of strings.
 * parts_of flattens an order, and in the process order_of rebuilds it and message_of_drawing draws
 * it. The first part of the reply tells how it went, and answer_of_drawing turns the reply into a
 * response. key_of encodes the same parts as a key, so whatever changes the order sent changes the
 * key too.
 */
#include "web/drawing.h"

#include <signal.h>

#include <charconv>
#include <new>
#include <optional>

namespace quantomat::web {

namespace {

constexpr std::string_view kDrawn = "drawn";
constexpr std::string_view kFailed = "failed";
constexpr std::string_view kNoMemory = "memory";

// order_of reads these names back through render::format_named, so the two must agree.
std::string_view format_name(render::format f) {
  switch (f) {
    case render::format::pdf: return "pdf";
    case render::format::png: return "png";
    case render::format::svg: return "svg";
    case render::format::html: return "html";
    case render::format::text: return "text";
    case render::format::ansi: return "ansi";
  }
  return "pdf";
}

// Takes the text only if all of it is a number that fits: "12x" stops before the x, and an empty
// or too large one gives an error.
std::optional<std::size_t> count_of(std::string_view text) {
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

// Each block is preceded by its line count: one block of "a" and "b" gives format, file name,
// report, "2", "a", "b". The views point into order and numbers, which must both outlive the
// result.
std::vector<std::string_view> parts_of(const drawing_order& order, std::vector<std::string>& numbers) {
  numbers.clear();
  // Needed for more than speed: if numbers grew in the loop, its strings would move and the views
  // already in parts could dangle.
  numbers.reserve(order.appended.size());
  std::vector<std::string_view> parts = {format_name(order.format), order.file_name, order.report};
  for (const std::vector<std::string>& block : order.appended) {
    numbers.push_back(std::to_string(block.size()));
    parts.push_back(numbers.back());
    parts.insert(parts.end(), block.begin(), block.end());
  }
  return parts;
}

std::optional<drawing_order> order_of(const worker::message& parts) {
  if (parts.size() < 3) return std::nullopt;
  const std::optional<render::format> format = render::format_named(parts[0]);
  if (!format) return std::nullopt;
  drawing_order order{*format, parts[1], parts[2], {}};
  for (std::size_t at = 3; at < parts.size();) {
    const std::optional<std::size_t> lines = count_of(parts[at]);
    // Compares with what is left, as adding a huge count to at could wrap. With 6 parts and at =
    // 3, at most 2 lines fit.
    if (!lines || *lines > parts.size() - at - 1) return std::nullopt;
    order.appended.emplace_back(parts.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                parts.begin() + static_cast<std::ptrdiff_t>(at + 1 + *lines));
    // A count of 0 gives an empty block and still moves on by one.
    at += 1 + *lines;
  }
  return order;
}

std::string key_of(const drawing_order& order) {
  std::vector<std::string> numbers;
  return worker::encode_message(parts_of(order, numbers));
}

// Failures come back as a reply, whether draw reports an error or throws. bad_alloc is caught
// first, being a std::exception itself, to keep its own mark.
worker::message message_of_drawing(const drawing_order& order) {
  try {
    render::drawing drawn = render::draw(document_of(order), order.format);
    if (!drawn.error.empty()) return {std::string(kFailed), std::move(drawn.error)};
    worker::message parts = {std::string(kDrawn)};
    for (std::string& file : drawn.files) parts.push_back(std::move(file));
    return parts;
  } catch (const std::bad_alloc&) {
    return {std::string(kNoMemory)};
  } catch (const std::exception& e) {
    return {std::string(kFailed), e.what()};
  }
}

response answer_of_drawing(const drawing_order& order, worker::message parts) {
  // Lack of memory is answered with 503 here; every other outcome goes through drawn_answer,
  // failures with the error set.
  if (!parts.empty() && parts.front() == kNoMemory) {
    response r{503, "text/plain; charset=utf-8", std::string(kNoMemoryText), {}, "zu wenig Speicher zum Zeichnen"};
    return r;
  }
  render::drawing drawing;
  // Covers an empty reply as well as one with an unknown first part.
  if (parts.empty() || (parts.front() != kDrawn && parts.front() != kFailed)) {
    drawing.error = "keine Zeichnung vom Zeichenprozess";
  } else if (parts.front() == kFailed) {
    drawing.error = parts.size() > 1 ? std::move(parts[1]) : std::string("misslungen");
  } else {
    drawing.files.assign(std::make_move_iterator(parts.begin() + 1), std::make_move_iterator(parts.end()));
  }
  return drawn_answer(order, std::move(drawing));
}

int run_drawing_process() {
  // The server ends this process by closing the socket; a terminal's
  // signals (Ctrl-C reaches a whole process group) are for the server.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // With SIGPIPE ignored, writing to a closed socket returns an error instead of killing the
  // process.
  for (const int n : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::sigaction(n, &ignore, nullptr);
  // The fonts, loaded before the first order: one page in both weights.
  try {
    render::document warm_up = render::read_report("\x1b" "E\rQUANTOMAT\r\n\x1b" "F\r1.234,56\r\n\r\f");
    (void)render::draw(warm_up, render::format::pdf);
  } catch (const std::bad_alloc&) {
    return 3;
  }
  // Built only after the warm-up, so the process does not report ready before the fonts are
  // loaded.
  const std::string_view ready[] = {"ready"};
  return worker::answer_requests(worker::kRequestFd, ready, [](worker::message&& request) {
    const std::optional<drawing_order> order = order_of(request);
    // An order that cannot be read still gets a reply, marked as failed.
    if (!order) return worker::message{std::string(kFailed), "kein Zeichenauftrag"};
    return message_of_drawing(*order);
  });
}

}  // namespace quantomat::web
