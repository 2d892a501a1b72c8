// The server on Boost.Beast: one event loop per core reads and writes the
// connections with Beast's strict parser and answers the quick requests; the
// PDFs are drawn on a pool of workers. The checks the parser leaves to its
// user (the address length, Host, a body where none belongs) are in on_head
// below.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "launcher/input.h"
#include "web/pages.h"
#include "web/web.h"

namespace quantomat::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

using request_parser = http::request_parser<http::string_body>;
using answer = http::response<http::string_body>;

constexpr std::string_view kPlain = "text/plain; charset=utf-8";

// Whether a Host value names this machine's loopback interface: localhost,
// 127.x.x.x or [::1], each with or without a port.
bool loopback_host(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
    boost::system::error_code ec;
    const asio::ip::address_v6 a = asio::ip::make_address_v6(std::string(name), ec);
    if (ec || !a.is_loopback()) return false;
  } else {
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      name = host.substr(0, colon);
      port = host.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (!beast::iequals(name, "localhost")) {
      boost::system::error_code ec;
      const asio::ip::address_v4 a = asio::ip::make_address_v4(std::string(name), ec);
      if (ec || !a.is_loopback()) return false;
    }
  }
  return port.size() <= 5 &&
         std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A request the parser found malformed (not one cut short by its client).
bool malformed(beast::error_code ec) {
  return ec.category() == make_error_code(http::error::bad_method).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

// Methods whose request may carry a body.
bool takes_body(http::verb v) {
  return v == http::verb::post || v == http::verb::put || v == http::verb::patch;
}

// What every connection shares: the limits, the event loops, the workers,
// the count. Declared in this order so that the connections, which the
// loops and the workers' queue hold, end before the count they change.
struct shared_state {
  explicit shared_state(server_options o) : options(std::move(o)) {
    const int cores = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
    // An event loop per core, each on a thread of its own: a connection
    // stays on one, and no lock is shared between the loops.
    for (int i = cores; i > 0; --i) loops.push_back(std::make_unique<asio::io_context>(1));
    workers_wanted = options.workers > 0 ? options.workers : cores;
  }
  server_options options;
  int workers_wanted = 1;
  bool loopback = false;  // the listening address is a loopback one
  std::atomic<int> open{0};
  std::vector<std::unique_ptr<asio::io_context>> loops;
  asio::io_context workers;  // the queue of the drawings, run by the worker threads
};

void set_common_headers(answer& a) {
  a.set("Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'self'; "
        "base-uri 'none'; frame-ancestors 'none'");
  a.set("X-Content-Type-Options", "nosniff");
  a.set("Referrer-Policy", "no-referrer");
  a.set("X-Frame-Options", "DENY");
  a.set(http::field::accept_ranges, "none");
}

std::shared_ptr<answer> plain_answer(unsigned status, std::string_view text, unsigned version) {
  auto a = std::make_shared<answer>(static_cast<http::status>(status), version);
  set_common_headers(*a);
  a->set(http::field::content_type, kPlain);
  a->body() = text;
  a->prepare_payload();
  return a;
}

// The answer to a request as the pages give it; for HEAD without the body
// but with its length.
std::shared_ptr<answer> page_answer(response r, bool head, unsigned version) {
  auto a = std::make_shared<answer>(static_cast<http::status>(r.status), version);
  set_common_headers(*a);
  a->set(http::field::content_type, r.content_type);
  for (const auto& [name, value] : r.headers) a->set(name, value);
  if (head) {
    a->content_length(r.body.size());
  } else {
    a->body() = std::move(r.body);
    a->prepare_payload();
  }
  return a;
}

// The answer for one request, built on a worker: never throws; nothing when
// not even a short answer could be made (the connection is then closed).
std::shared_ptr<answer> build_answer(const std::string& method, const std::string& target,
                                     unsigned version) noexcept {
  try {
    response r = respond(method, target);
    if (r.status == 500) {
      std::cerr << "quantomat serve: " << launcher::input::quoted(method) << ' '
                << launcher::input::quoted(target) << ": " << r.fault << '\n';
    }
    return page_answer(std::move(r), method == "HEAD", version);
  } catch (...) {
  }
  try {
    return plain_answer(503, kNoMemoryText, version);
  } catch (...) {
    return nullptr;
  }
}

// One connection: its requests one after the other, each head read within
// the request time, the answer written back here.
class session : public std::enable_shared_from_this<session> {
 public:
  session(tcp::socket socket, shared_state& state)
      : state_(state), stream_(std::move(socket)), buffer_(state.options.max_head + 2048) {
    ++state_.open;
  }
  ~session() { --state_.open; }

  void start() { wait_for_request(); }

  // Answers 503 at once and closes.
  void turn_away() {
    send_and_close(
        plain_answer(503, "Der Server ist ausgelastet; bitte gleich noch einmal versuchen.\n", 11));
  }

 private:
  const server_options& o() const { return state_.options; }

  void wait_for_request() {
    if (buffer_.size() > 0) return read_head();
    stream_.expires_after(o().idle_time);
    stream_.async_read_some(buffer_.prepare(2048),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->close();
                              self->buffer_.commit(n);
                              self->read_head();
                            });
  }

  void read_head() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(o().max_head));
    parser_->body_limit(o().max_body);
    stream_.expires_after(o().request_time);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_head(ec); });
  }

  void on_head(beast::error_code ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      // The parser takes the request line as soon as it is whole: without
      // a target the line itself was over the limit.
      if (parser_->get().target().empty()) return refuse(414, target_too_long());
      return refuse(431, "Die Kopfzeilen der Anfrage sind zu lang.\n");
    }
    if (ec == http::error::body_limit) return refuse(413, request_too_large());
    if (malformed(ec)) return refuse(400, "Fehlerhafte Anfrage.\n");
    if (ec) return close();

    const auto& req = parser_->get();
    version_ = req.version();
    if (version_ / 10 != 1) return refuse(505, "Nur HTTP/1.0 und HTTP/1.1 werden bedient.\n");
    if (req.target().size() > o().max_target) return refuse(414, target_too_long());
    const auto hosts = req.equal_range(http::field::host);
    const auto host_count = std::distance(hosts.first, hosts.second);
    if (host_count > 1 || (version_ >= 11 && host_count == 0)) {
      return refuse(400, "Fehlerhafte Anfrage: die Kopfzeile Host fehlt oder steht mehrmals da.\n");
    }
    if (state_.loopback && host_count == 1 && !loopback_host(hosts.first->value())) {
      return refuse(421, "Dieser Server antwortet nur unter localhost, 127.0.0.1 oder [::1].\n");
    }
    if (req.count(http::field::transfer_encoding) > 0 &&
        (!takes_body(req.method()) || !parser_->chunked())) {
      return refuse(
          400,
          "Fehlerhafte Anfrage: Transfer-Encoding nur als chunked und nur bei POST, PUT oder PATCH.\n");
    }
    if (const auto length = parser_->content_length(); length && *length > o().max_body) {
      return refuse(413, request_too_large());
    }
    if (parser_->is_done()) return dispatch();
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec == http::error::body_limit)
                         return self->refuse(413, self->request_too_large());
                       if (malformed(ec)) return self->refuse(400, "Fehlerhafte Anfrage.\n");
                       if (ec) return self->close();
                       self->dispatch();  // the body is dropped
                     });
  }

  std::string target_too_long() const {
    return "Die Adresse ist zu lang: höchstens " + std::to_string(o().max_target) + " Bytes.\n";
  }
  std::string request_too_large() const {
    return "Der Inhalt der Anfrage ist zu groß: höchstens " + std::to_string(o().max_body) + " Bytes.\n";
  }

  // Answers the request: a drawing on a worker, whose answer comes back to
  // this connection's loop; any other answer (a module call of well under
  // a millisecond) here, which spares two thread switches.
  void dispatch() {
    const auto& req = parser_->get();
    keep_alive_ = req.keep_alive() && ++served_ < std::max(o().requests_per_connection, 1);
    std::string method(req.method_string());
    std::string target(req.target());
    parser_.reset();
    if (!draws(target)) {
      std::shared_ptr<answer> a = build_answer(method, target, version_);
      if (!a) return close();
      return send(std::move(a));
    }
    stream_.expires_never();  // the worker's time is not the client's
    asio::post(state_.workers, [self = shared_from_this(), method = std::move(method),
                                target = std::move(target)]() noexcept {
      std::shared_ptr<answer> a = build_answer(method, target, self->version_);
      try {
        asio::post(self->stream_.get_executor(), [self, a = std::move(a)]() mutable {
          if (!a) return self->close();
          self->send(std::move(a));
        });
      } catch (...) {
        // Not even the hand-back could be queued: the connection ends when
        // the last reference does.
      }
    });
  }

  void send(std::shared_ptr<answer> a) {
    a->keep_alive(keep_alive_);
    if (keep_alive_) {
      a->set(http::field::keep_alive,
             "timeout=" + std::to_string(std::max<long long>(
                              std::chrono::duration_cast<std::chrono::seconds>(o().idle_time).count(), 1)));
    }
    stream_.expires_after(o().request_time);
    http::async_write(stream_, *a, [self = shared_from_this(), a](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      if (!self->keep_alive_) return self->linger();
      self->wait_for_request();
    });
  }

  // One answer for a request that cannot be served, then the end of the
  // connection: what follows on it is never read as a request.
  void refuse(unsigned status, std::string_view text) {
    parser_.reset();
    std::shared_ptr<answer> a;
    try {
      a = plain_answer(status, text, version_ / 10 == 1 ? version_ : 11);
    } catch (...) {
      return close();
    }
    send_and_close(std::move(a));
  }

  void send_and_close(std::shared_ptr<answer> a) {
    keep_alive_ = false;
    send(std::move(a));
  }

  // Ends the sending side, then reads and drops what the client still
  // sends for a moment, so that its unread bytes do not reset the
  // connection before the answer is read.
  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(std::min<std::chrono::milliseconds>(o().request_time, 1000ms));
    buffer_.clear();
    drain();
  }
  void drain() {
    stream_.async_read_some(buffer_.prepare(2048),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > (1u << 20)) return self->close();
                              self->buffer_.clear();
                              self->drain();
                            });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  shared_state& state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<request_parser> parser_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  int served_ = 0;
  std::size_t drained_ = 0;
};

}  // namespace

struct server::impl {
  explicit impl(server_options o) : state(std::move(o)), acceptor(*state.loops.front()) {}

  // Takes the next connection onto the next loop in turn.
  void accept() {
    next_loop = (next_loop + 1) % running_loops;
    acceptor.async_accept(*state.loops[next_loop], [this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (ec) {
        // Out of descriptors or memory for a moment: try again shortly
        // rather than spin.
        retry.expires_after(50ms);
        retry.async_wait([this](beast::error_code e) {
          if (!e) accept();
        });
        return;
      }
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      try {
        auto s = std::make_shared<session>(std::move(socket), state);
        if (state.open.load() > std::max(state.options.connections, 1)) {
          s->turn_away();
        } else {
          s->start();
        }
      } catch (const std::bad_alloc&) {
        // The connection is closed with its socket.
      }
      accept();
    });
  }

  shared_state state;
  tcp::acceptor acceptor;
  asio::steady_timer retry{*state.loops.front()};
  std::size_t next_loop = 0;
  std::size_t running_loops = 1;  // the loops with a thread, the first ones
  int port = -1;
  std::atomic<bool> stop_requested{false};
};

server::server(server_options options) : impl_(std::make_unique<impl>(std::move(options))) {}

server::~server() { stop(); }

std::optional<std::string> server::bind() {
  const server_options& o = impl_->state.options;
  const bool v6 = o.host.find(':') != std::string::npos;
  const std::string where =
      launcher::input::quoted((v6 ? "[" + o.host + "]" : o.host) + ":" + std::to_string(o.port));
  beast::error_code ec;
  tcp::resolver resolver(*impl_->state.loops.front());
  const auto found = resolver.resolve(o.host, std::to_string(o.port),
                                      tcp::resolver::numeric_service | tcp::resolver::passive, ec);
  if (ec || found.empty()) return "kann nicht auf " + where + " lauschen: " + ec.message();
  const tcp::endpoint endpoint = found.begin()->endpoint();
  tcp::acceptor& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  // Address reuse for a quick restart, but no port sharing: a second server
  // on a taken port must fail.
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(1024, ec);
  if (ec) {
    beast::error_code ignored;
    a.close(ignored);
    return "kann nicht auf " + where + " lauschen: " + ec.message();
  }
  impl_->state.loopback = endpoint.address().is_loopback();
  impl_->port = a.local_endpoint().port();
  return std::nullopt;
}

int server::port() const { return impl_->port; }

std::optional<std::string> server::run() {
  if (impl_->port < 0) return "der Server ist an keine Adresse gebunden";
  shared_state& state = impl_->state;
  if (impl_->stop_requested) return std::nullopt;
  // Every loop, and the workers' queue, runs until stop(), also while it has
  // nothing to do.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy;
  for (const auto& l : state.loops) busy.push_back(asio::make_work_guard(*l));
  busy.push_back(asio::make_work_guard(state.workers));
  // An exception out of a handler (memory) ends that handler's connection
  // only; the loop goes on.
  const auto loop = [](asio::io_context& events) {
    for (;;) {
      try {
        events.run();
        return;
      } catch (...) {
      }
    }
  };
  // Where not every thread can be had (memory, a process limit), the
  // server runs on those it got: one worker and this thread at least.
  std::vector<std::thread> threads;
  std::string fault;
  try {
    for (int i = 0; i < state.workers_wanted; ++i) threads.emplace_back(loop, std::ref(state.workers));
  } catch (const std::exception& e) {
    fault = e.what();
  }
  if (threads.empty()) {
    for (const auto& l : state.loops) l->stop();
    return "kann keinen Thread zum Zeichnen starten: " + fault;
  }
  try {
    for (std::size_t i = 1; i < state.loops.size(); ++i) {
      threads.emplace_back(loop, std::ref(*state.loops[i]));
      impl_->running_loops = i + 1;
    }
  } catch (const std::exception&) {
  }
  asio::post(*state.loops.front(), [this] { impl_->accept(); });
  loop(*state.loops.front());
  state.workers.stop();
  for (std::thread& t : threads) t.join();
  return std::nullopt;
}

void server::stop() {
  impl_->stop_requested = true;
  for (const auto& l : impl_->state.loops) l->stop();
  impl_->state.workers.stop();
}

}  // namespace quantomat::web
