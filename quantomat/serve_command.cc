#include <charconv>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "launcher/input.h"
#include "quantomat/commands.h"
#include "web/web.h"

namespace quantomat::program {
namespace {

// Splits "HOST:PORT" or "[V6HOST]:PORT"; nothing when it is neither.
std::optional<web::server_options> listen_address(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  std::string host = text.substr(0, colon);
  const std::string port_text = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return std::nullopt;
  }
  int port = -1;
  const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (error != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535) {
    return std::nullopt;
  }
  web::server_options options;
  options.host = host;
  options.port = port;
  return options;
}

}  // namespace

void add_serve_command(CLI::App& app, int& status) {
  CLI::App* serve = app.add_subcommand(
      "serve", "Serve the reports as a local web page (loopback only unless told otherwise)");
  auto listen = std::make_shared<std::string>("127.0.0.1:8437");
  serve->add_option("--listen", *listen,
                    "Address and port to listen on, HOST:PORT or [V6HOST]:PORT; port 0 picks a free one")
      ->capture_default_str();
  serve->callback([listen, &status] {
    const std::optional<web::server_options> options = listen_address(*listen);
    if (!options) {
      std::cerr << "quantomat serve: --listen " << launcher::input::quoted(*listen)
                << ": expected HOST:PORT, for example 127.0.0.1:8437\n";
      status = 2;
      return;
    }
    if (const std::optional<std::string> fault = web::serve(*options)) {
      std::cerr << "quantomat serve: " << *fault << '\n';
      status = 1;
      return;
    }
    status = 0;
  });
}

}  // namespace quantomat::program
