#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "web/pages.h"
#include "web/web.h"

namespace quantomat::web {
namespace {

using steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Set while the accepting thread hands a connection over that no worker
// can take: it is answered 503 at once.
thread_local bool turn_away = false;
// When the connection a worker runs was accepted.
thread_local steady::time_point accepted_at;

// Workers for the connections, with a bounded number waiting for one. A
// connection beyond that is not queued but turned away on the accepting
// thread.
class connection_queue final : public httplib::TaskQueue {
 public:
  connection_queue(int workers, int waiting, std::atomic<int>& waiting_now)
      : limit_(static_cast<std::size_t>(std::max(waiting, 0))), waiting_now_(waiting_now) {
    for (int i = 0; i < std::max(workers, 1); ++i) threads_.emplace_back([this] { work(); });
  }

  void enqueue(std::function<void()> fn) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!stopping_ && jobs_.size() < limit_) {
        jobs_.push_back({steady::now(), std::move(fn)});
        waiting_now_.store(static_cast<int>(jobs_.size()));
        ready_.notify_one();
        return;
      }
    }
    turn_away = true;
    accepted_at = steady::now();
    fn();
    turn_away = false;
  }

  void shutdown() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void work() {
    for (;;) {
      job next;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        next = std::move(jobs_.front());
        jobs_.pop_front();
        waiting_now_.store(static_cast<int>(jobs_.size()));
      }
      accepted_at = next.accepted;
      next.run();
    }
  }

  struct job {
    steady::time_point accepted;
    std::function<void()> run;
  };

  std::size_t limit_;
  std::atomic<int>& waiting_now_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<job> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

// A connection's socket with the server's limits: every wait ends at the
// request's deadline or when the server stops, and the bytes of one
// request's head are capped. Reads are buffered, since the request parser
// reads a byte at a time.
class guarded_stream final : public httplib::Stream {
 public:
  guarded_stream(int sock, const std::atomic<socket_t>& listening,
                 const server_options& options)
      : sock_(sock), listening_(listening), options_(options) {}

  // Starts the next request on the connection.
  void start_request() {
    head_bytes_ = 0;
    deadline_ = steady::now() + options_.request_time;
  }

  // Waits for the first byte of a request for the idle time, shorter when
  // other connections wait for a worker.
  bool wait_for_request(bool first, const std::atomic<int>& waiting_now) {
    if (pos_ < end_) return true;
    const steady::time_point start = steady::now();
    const steady::time_point limit = start + options_.idle_time;
    for (;;) {
      if (listening_.load() == INVALID_SOCKET) return false;
      const steady::time_point now = steady::now();
      // Under load a connection without a request gives way: a new one
      // 100 ms after its accept, a kept-alive one after 20 ms idle, when a
      // client that means it has long sent its request.
      if (waiting_now.load() > 0 && (first ? now - accepted_at >= 100ms : now - start >= 20ms)) {
        return false;
      }
      if (now >= limit) return false;
      const int ready = poll_once(POLLIN, std::min<steady::duration>(limit - now, 50ms));
      if (ready != 0) return ready > 0;
    }
  }

  // Whether the last request's head went over its cap; the connection then
  // ends, as the rest of that head would read as another request.
  bool over_cap() const { return head_bytes_ >= options_.max_head; }

  bool is_readable() const override { return pos_ < end_ || wait(POLLIN); }
  bool is_writable() const override { return wait(POLLOUT); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ == end_) {
      if (!wait(POLLIN)) return -1;
      ssize_t n;
      do {
        n = ::recv(sock_, buffer_, sizeof buffer_, 0);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    if (head_bytes_ >= options_.max_head) return -1;
    const std::size_t n = std::min({size, end_ - pos_, options_.max_head - head_bytes_});
    std::memcpy(ptr, buffer_ + pos_, n);
    pos_ += n;
    head_bytes_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!wait(POLLOUT)) return -1;
    ssize_t n;
    do {
      n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(::getsockname, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // 1 ready, 0 not yet, -1 failed.
  int poll_once(short events, steady::duration at_most) const {
    pollfd p{sock_, events, 0};
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(at_most).count();
    const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(ms, 0)));
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    if ((p.revents & events) != 0) return 1;
    return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? (events == POLLIN ? 1 : -1) : 0;
  }

  // Waits for the socket until the request's deadline, in short steps so
  // that a stop is noticed.
  bool wait(short events) const {
    for (;;) {
      if (listening_.load() == INVALID_SOCKET) return false;
      const steady::time_point now = steady::now();
      if (now >= deadline_) return false;
      const int ready = poll_once(events, std::min<steady::duration>(deadline_ - now, 50ms));
      if (ready != 0) return ready > 0;
    }
  }

  template <class Query>
  void address_of(Query query, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ip.clear();
    port = -1;
    if (query(sock_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
      const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
      ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
      port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
      const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
      ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
      port = ntohs(a->sin6_port);
    }
    ip = text;
  }

  int sock_;
  const std::atomic<socket_t>& listening_;
  const server_options& options_;
  steady::time_point deadline_ = steady::now();
  std::size_t head_bytes_ = 0;
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

constexpr std::string_view kBusy =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "Content-Length: 30\r\nRetry-After: 1\r\nConnection: close\r\n\r\n"
    "Busy; please try again soon.\r\n";

// The library's server with the connection handling above.
class guarded_server final : public httplib::Server {
 public:
  explicit guarded_server(const server_options& options) : options_(options) {
    new_task_queue = [this] {
      return new connection_queue(options_.workers, options_.waiting, waiting_now_);
    };
  }

  socket_t listening_socket() const { return svr_sock_.load(); }
  // Closes the listening socket of a server that never ran.
  void close_unused() {
    const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) ::close(sock);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    bool ok = false;
    if (turn_away) {
      [[maybe_unused]] const ssize_t sent =
          ::send(sock, kBusy.data(), kBusy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
      // Head and body go out in separate writes: no wait for an ACK between.
      const int yes = 1;
      ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      guarded_stream stream(sock, svr_sock_, options_);
      for (int left = std::max(options_.requests_per_connection, 1);
           left > 0 && stream.wait_for_request(left == options_.requests_per_connection, waiting_now_);
           --left) {
        stream.start_request();
        bool closed = false;
        // Every answer is the whole body once: a Range header is not
        // honoured, so a short request cannot ask for the body many times.
        ok = process_request(stream, left == 1, closed, [](httplib::Request& req) { req.ranges.clear(); });
        if (!ok || closed || stream.over_cap()) break;
      }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  const server_options& options_;
  std::atomic<int> waiting_now_{0};
};

std::string status_text(int status) {
  switch (status) {
    case 400: return "Bad request";
    case 404: return "Not found";
    case 405: return "Method not allowed";
    case 413: return "Request too large";
    case 414: return "Request address too long";
    case 431: return "Request headers too large";
    case 500: return "Server fault";
    default: return "Error " + std::to_string(status);
  }
}

// Answers one request with the page of its target, whole: ranges are not
// served.
void answer(const server_options& o, const httplib::Request& req, httplib::Response& res) {
  if (req.target.size() > o.max_target) {
    res.status = 414;
    res.set_content("Request address too long: at most " + std::to_string(o.max_target) +
                        " bytes.\n",
                    "text/plain; charset=utf-8");
    return;
  }
  response r = respond(req.method, req.target);
  if (r.status == 500) {
    std::cerr << "quantomat serve: " << req.method << ' ' << req.target.substr(0, 200) << ": "
              << r.fault << '\n';
  }
  res.status = r.status;
  res.set_header("Accept-Ranges", "none");
  for (auto& [name, value] : r.headers) res.set_header(name, value);
  res.set_content(std::move(r.body), r.content_type);
}

}  // namespace

struct server::impl {
  explicit impl(server_options o) : options(std::move(o)), http(options) {}
  server_options options;
  guarded_server http;
  int port = -1;
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> running{false};
  bool ran = false;
};

server::server(server_options options) : impl_(std::make_unique<impl>(std::move(options))) {
  httplib::Server& http = impl_->http;
  const server_options& o = impl_->options;
  http.set_default_headers({
      {"Content-Security-Policy",
       "default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'self'; "
       "base-uri 'none'; frame-ancestors 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"X-Frame-Options", "DENY"},
  });
  http.set_payload_max_length(1024);
  // Address reuse for a quick restart, but no port sharing: a second server
  // on a taken port must fail, not take half its connections.
  http.set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // What the responses announce; the connection loop above enforces it.
  http.set_keep_alive_max_count(static_cast<std::size_t>(std::max(o.requests_per_connection, 1)));
  http.set_keep_alive_timeout(std::max<time_t>(
      std::chrono::duration_cast<std::chrono::seconds>(o.idle_time).count(), 1));
  // Every request is answered here, before the library's routing.
  http.set_pre_routing_handler([&o](const httplib::Request& req, httplib::Response& res) {
    answer(o, req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [&o](const httplib::Request& req, httplib::Response& res) {
    if (res.status == 416) {
      // A Range header the library cannot parse: answered as if it were not
      // there, whole and once, like any other Range header. The ranges read
      // before the fault are dropped; the library owns the request as
      // mutable and hands it over as const only.
      const_cast<httplib::Request&>(req).ranges.clear();
      answer(o, req, res);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    res.set_content(status_text(res.status) + ".\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler([](const httplib::Request& req, httplib::Response& res,
                                std::exception_ptr error) {
    std::string what = "unknown exception";
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::cerr << "quantomat serve: " << req.method << ' ' << req.target.substr(0, 200) << ": "
              << what << '\n';
    res.status = 500;
    res.set_content("Server fault.\n", "text/plain; charset=utf-8");
  });
}

server::~server() {
  stop();
  if (!impl_->ran) impl_->http.close_unused();
}

std::optional<std::string> server::bind() {
  const server_options& o = impl_->options;
  errno = 0;
  if (o.port == 0) {
    impl_->port = impl_->http.bind_to_any_port(o.host);
    if (impl_->port <= 0) impl_->port = -1;
  } else if (impl_->http.bind_to_port(o.host, o.port)) {
    impl_->port = o.port;
  }
  if (impl_->port < 0) {
    const int error = errno;
    return "cannot listen on " + o.host + ":" + std::to_string(o.port) +
           (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
  }
  // Room for many clients that connect at once.
  ::listen(impl_->http.listening_socket(), 1024);
  return std::nullopt;
}

int server::port() const { return impl_->port; }

std::optional<std::string> server::run() {
  if (impl_->port < 0) return "not bound";
  impl_->running = true;
  impl_->ran = true;
  std::optional<std::string> result;
  if (!impl_->stop_requested && !impl_->http.listen_after_bind() && !impl_->stop_requested) {
    result = "the listening socket failed";
  }
  impl_->running = false;
  return result;
}

void server::stop() {
  impl_->stop_requested = true;
  // run() may be between its start and the library's accepting loop.
  for (int i = 0; i < 10000; ++i) {
    if (impl_->http.is_running()) {
      impl_->http.stop();
      return;
    }
    if (!impl_->running) return;
    std::this_thread::sleep_for(1ms);
  }
}

}  // namespace quantomat::web
