// quantomat serve: the --listen address, then the web page until a signal.
#include <limits.h>
#include <unistd.h>

#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "frame/outside_text.h"
#include "launcher/input.h"
#include "quantomat/commands.h"
#include "quantomat/phrases.h"
#include "quantomat/speech.h"
#include "web/drawing.h"
#include "web/web.h"

namespace quantomat::program {
namespace {

using language::text;

// Splits "HOST:PORT" or "[V6HOST]:PORT"; the fault in words when it is
// neither.
std::variant<web::server_options, text> listen_address(const std::string& typed) {
  // The last colon separates the port, so the colons inside a V6 host stay with the host:
  // "[::1]:8080" splits at index 5 into "[::1]" and "8080".
  const std::size_t colon = typed.rfind(':');
  if (colon == std::string::npos) return text(phrases::listen_no_port);
  if (colon == 0) return text(phrases::listen_no_host);
  std::string host = typed.substr(0, colon);
  const std::string port_text = typed.substr(colon + 1);
  // front() needs a host that isn't empty, which the check for a colon at index 0 has ensured. The
  // size check below refuses "[]", which has nothing between its brackets.
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return text(phrases::listen_v6_brackets);
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    // Without brackets "::1:8080" could be a host with a port or one long V6 address, so it is
    // refused rather than guessed at.
    return text(phrases::listen_v6_brackets);
  }
  if (port_text.empty()) return text(phrases::listen_no_port);
  const bool digits = port_text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return text(phrases::listen_port_not_number, launcher::input::quoted(port_text));
  // The length is tested first, so std::stol only sees one to five digits and can't throw. "65536"
  // passes the length test and fails on its value; 0 is let through.
  if (port_text.size() > 5 || std::stol(port_text) > 65535) {
    return text(phrases::listen_port_too_large, port_text.substr(0, 40));
  }
  int port = -1;
  // The result needs no check, since the text is by now known to be digits with a value of at most
  // 65535.
  std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  web::server_options options;
  options.host = host;
  options.port = port;
  return options;
}

// The command that starts a drawing process: this executable with its
// argument (found by its file, not by a name on PATH).
std::vector<std::string> drawing_command() {
  char self[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length; on
  // failure the link's own path is used.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("/proc/self/exe");
  return {std::move(path), std::string(web::kDrawingProcessArgument)};
}

}  // namespace

int run_serve(const serve_options& options) {
  const auto parsed = listen_address(options.listen);
  if (const text* fault = std::get_if<text>(&parsed)) {
    std::cerr << "quantomat serve: "
              << say(text(phrases::listen_fault, launcher::input::quoted(options.listen), *fault)) << '\n';
    return 2;
  }
  web::server_options server = std::get<web::server_options>(parsed);
  // Shifting by 20 turns MiB into bytes: 64 becomes 67108864.
  server.cache_bytes = options.cache_mib << 20;
  server.drawing_command = drawing_command();
  if (const std::optional<std::string> fault = web::serve(server)) {
    std::cerr << "quantomat serve: " << escaped(*fault) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace quantomat::program
