// The local web page: one form per report, the result as html with its
// chart, and the report bytes and a PDF of the same address.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quantomat::web {

struct server_options {
  std::string host = "127.0.0.1";
  int port = 8437;  // 0: any free port
  // Threads that make the answers; 0: one per core. The connections are
  // read and written, and the kept answers sent, on one event-loop thread
  // per core; those make no answer. A worker takes the quick requests
  // before the long ones (a result page, the planning of a drawing).
  int workers = 0;
  // Processes that draw (PDF, PNG, SVG), each with its own fonts, started
  // with the server and again when one dies; 0: one per core, at most 8.
  int drawing_processes = 0;
  // The executable and its arguments that start a drawing process
  // (drawing.h); empty: the drawings are made on threads of the server.
  std::vector<std::string> drawing_command;
  // Bytes of finished answers kept for requests that come again; 0: none.
  std::size_t cache_bytes = std::size_t{32} << 20;
  // Connections open at once, fewer where the descriptors (RLIMIT_NOFILE)
  // allow fewer. When all are open, the one that has waited longest for a
  // request head is closed for a new one; when none waits, 503 at once.
  int connections = 4096;
  std::size_t max_target = 4096;  // bytes of the path and query; more: 414
  std::size_t max_head = 16384;   // bytes of request line and headers; more: 431 (414 for the line)
  std::size_t max_body = 1024;    // a request body up to this is read and dropped; more: 413
  std::size_t max_answer = std::size_t{16} << 20;  // bytes of one answer; more: 413
  std::size_t max_pages = 500;                     // pages of one drawing; more: 413 before drawing
  // Bytes of answers made and not yet sent (a kept one sent from the cache
  // not counted); a long request that finds more gets 503 at once.
  std::size_t max_unsent = std::size_t{64} << 20;
  std::chrono::milliseconds request_time{10000};  // to read a request and send the answer
  std::chrono::milliseconds idle_time{2000};      // for the first or next request on a connection
  std::chrono::milliseconds drawing_time{60000};  // for one drawing; then its process is ended
  std::chrono::milliseconds stop_time{5000};      // at stop(), for the requests in flight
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
  // Serves until stop(); returns a fault, or nothing after stop(). Starts
  // the workers and the drawing processes first, then calls serving (if
  // given) as it begins to take connections.
  std::optional<std::string> run(const std::function<void()>& serving = {});
  // Ends run(): no new connection; those waiting for a request end at once,
  // those with a request in flight get its answer (within the stop time),
  // then end. Safe from any thread, not from a signal handler.
  void stop();
  // The connections open at once, as the limits allow (known once run()
  // serves).
  int connection_cap() const;

  // What the server has done so far.
  struct counts {
    std::size_t drawings = 0;      // orders drawn
    std::size_t sent_kept = 0;     // answers sent from the cache
    std::size_t kept_bytes = 0;    // the cache's size now
    std::size_t kept_answers = 0;  // answers in the cache now
  };
  counts so_far() const;

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

// Serves until SIGINT or SIGTERM, then returns nothing; returns the fault
// that kept it from serving (for example the port is taken). Says where it
// listens on standard error.
std::optional<std::string> serve(const server_options& options);

}  // namespace quantomat::web
