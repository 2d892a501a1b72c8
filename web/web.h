// The local web page: one form per report, the result as html with its
// chart, and the report bytes and a PDF of the same address.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace quantomat::web {

struct server_options {
  std::string host = "127.0.0.1";
  int port = 8437;  // 0: any free port
  // Threads that draw the PDFs, each with its own drawing state; 0: one per
  // core. The connections are read and written, and the other answers
  // built, on one event-loop thread per core; those never draw.
  int workers = 0;
  // Connections open at once; one beyond gets 503 and is closed.
  int connections = 4096;
  std::size_t max_target = 4096;  // bytes of the path and query; more: 414
  std::size_t max_head = 16384;   // bytes of request line and headers; more: 431 (414 for the line)
  std::size_t max_body = 1024;    // a request body up to this is read and dropped; more: 413
  std::chrono::milliseconds request_time{10000};  // to read a request and send the answer
  std::chrono::milliseconds idle_time{2000};      // for the first or next request on a connection
  int requests_per_connection = 100;
};

// A server bound to its address that serves on its own threads.
class server {
 public:
  explicit server(server_options options);
  ~server();
  server(const server&) = delete;
  server& operator=(const server&) = delete;

  // Binds the address; returns the fault that keeps it from serving.
  std::optional<std::string> bind();
  // The port bound (the chosen one when the options asked for 0).
  int port() const;
  // Serves until stop(); returns a fault, or nothing after stop().
  std::optional<std::string> run();
  // Ends run(): no new connection, the open ones end within the request
  // time. Safe from any thread, not from a signal handler.
  void stop();

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

// Serves until SIGINT or SIGTERM, then returns nothing; returns the fault
// that kept it from serving (for example the port is taken). Says where it
// listens on standard error.
std::optional<std::string> serve(const server_options& options);

}  // namespace quantomat::web
