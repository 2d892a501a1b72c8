// The server on Boost.Beast. One event loop per core reads the connections
// with Beast's strict parser and sends the answers; an answer the cache
// holds is sent from there at once. Every other answer is made on a pool of
// worker threads, the quick ones before the long ones (a result page, the
// planning of a drawing), and every drawing is drawn by a drawing process
// (drawing.h), so that a library that ends its process ends no more than
// that drawing. The checks the parser leaves to its user (the address,
// Host, a body where none belongs) are in on_head below.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>
#include <vector>

#include "launcher/input.h"
#include "web/answer_cache.h"
#include "web/drawing.h"
#include "web/pages.h"
#include "web/web.h"
#include "worker/worker.h"

namespace quantomat::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

using request_parser = http::request_parser<http::string_body>;

constexpr std::string_view kPlain = "text/plain; charset=utf-8";
constexpr std::string_view kBusyText = "Der Server ist ausgelastet; bitte gleich noch einmal versuchen.\n";
constexpr std::string_view kDrawingFailedText =
    "Die Zeichnung ist misslungen, wohl weil der Speicher nicht reichte; bitte gleich noch einmal "
    "versuchen.\n";

// Descriptors kept free beyond those open at the start: the drawing
// processes' sockets (two each while one starts), what an event loop opens
// with its first connection (epoll, its wake-up and its timer), the spare
// descriptor, and the files a request may open.
constexpr int kDescriptorsPerDrawingProcess = 2;
constexpr int kDescriptorsPerLoop = 3;
constexpr int kSpareDescriptors = 16;
// How long a drawing process has to load its fonts.
constexpr auto kStartTime = 20s;
// How often the memory of answers made is given back to the system.
constexpr auto kTrimInterval = 5s;

// Whether an address is a loopback one: 127.x.x.x, ::1, or ::ffff:127.x.x.x
// (IPv4's loopback mapped into IPv6).
bool is_loopback(const asio::ip::address& a) {
  if (a.is_loopback()) return true;
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).is_loopback();
  }
  return false;
}

// Whether a Host value (or the authority of an absolute target) names this
// machine's loopback interface: localhost, 127.x.x.x, [::1] or
// [::ffff:127.x.x.x], each with or without a port.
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
    if (ec || !is_loopback(a)) return false;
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

// A request target split into the authority it names (empty for the
// origin form "/path?query") and its path and query.
struct split_target {
  bool valid = false;
  std::string authority;
  std::string path;  // "/path?query"
};

// Reads the origin form and the absolute form "http://authority/path?query"
// (RFC 9112, 3.2.1 and 3.2.2); anything else is invalid.
split_target split(std::string_view target) {
  if (target.starts_with('/')) return {true, {}, std::string(target)};
  constexpr std::string_view scheme = "http://";
  if (target.size() < scheme.size() || !beast::iequals(target.substr(0, scheme.size()), scheme)) return {};
  std::string_view rest = target.substr(scheme.size());
  const std::size_t end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, end);
  // No user name or password in an http address (RFC 9110, 4.2.4).
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (rest.starts_with('#')) return {};
  std::string path = rest.starts_with('/') ? std::string(rest) : "/" + std::string(rest);
  return {true, std::string(authority), std::move(path)};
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

// Whether a Transfer-Encoding is exactly "chunked", the one coding a body
// may come in here.
bool only_chunked(const http::fields& fields) {
  const auto codings = fields.equal_range(http::field::transfer_encoding);
  if (std::distance(codings.first, codings.second) != 1) return false;
  std::string_view value = codings.first->value();
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return beast::iequals(value, "chunked");
}

// A size for a person: "16 MiB", "256 KiB", "900 Bytes".
std::string size_in_words(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " Bytes";
}

// Whether an If-None-Match value names the validator (or is "*").
bool matches(std::string_view if_none_match, std::string_view etag) {
  if (etag.empty() || if_none_match.empty()) return false;
  for (std::size_t at = 0; at < if_none_match.size();) {
    std::size_t end = if_none_match.find(',', at);
    if (end == std::string_view::npos) end = if_none_match.size();
    std::string_view one = if_none_match.substr(at, end - at);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (one.starts_with("W/")) one.remove_prefix(2);
    if (one == "*" || one == etag) return true;
    at = end + 1;
  }
  return false;
}

// Jobs in lanes, each bounded: a pool's threads take the first lane's
// jobs before the second's, and at most so many of the second's at once,
// so that a thread stays free for the first.
template <class Job>
class job_queue {
 public:
  // bounds: the jobs that may wait in each lane; running: those of the
  // second lane that may run at once.
  job_queue(std::array<std::size_t, 2> bounds, std::size_t running)
      : bounds_(bounds), most_running_(std::max<std::size_t>(running, 1)) {}

  // Queues the job; false when its lane is full or the queue stopped.
  bool push(std::size_t lane, Job job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_ || lanes_[lane].size() >= bounds_[lane]) return false;
      lanes_[lane].push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
  }
  // Waits for a job and runs it with run(job); false once the queue is
  // stopped.
  template <class Run>
  bool run_next(Run&& run) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto second_may_run = [&] { return !lanes_[1].empty() && running_ < most_running_; };
    ready_.wait(lock, [&] { return stopped_ || !lanes_[0].empty() || second_may_run(); });
    if (stopped_) return false;
    const bool second = lanes_[0].empty();
    {
      std::deque<Job>& lane = second ? lanes_[1] : lanes_[0];
      Job job = std::move(lane.front());
      lane.pop_front();
      if (second) ++running_;
      lock.unlock();
      run(job);
    }  // what the job held goes with it, not under the lock
    if (second) {
      lock.lock();
      --running_;
      lock.unlock();
      ready_.notify_all();
    }
    return true;
  }
  // Ends the waiting; the jobs not yet taken are dropped.
  void stop() {
    std::deque<Job> dropped[2];
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      dropped[0].swap(lanes_[0]);
      dropped[1].swap(lanes_[1]);
    }
    ready_.notify_all();
  }

 private:
  const std::array<std::size_t, 2> bounds_;
  const std::size_t most_running_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> lanes_[2];
  std::size_t running_ = 0;
  bool stopped_ = false;
};

constexpr std::size_t kQuick = 0;
constexpr std::size_t kLong = 1;

class session;

// The connections waiting for a request head, the longest waiting first:
// where the connection table is full, the first makes room.
class waiting_heads {
 public:
  using list = std::list<std::weak_ptr<session>>;
  // Adds the connection as waiting anew; false once closed (the server
  // stops).
  bool add(const std::shared_ptr<session>& s);
  // Takes the connection off the list, if it is on it.
  void remove(session& s);
  // The longest waiting and the number of its wait, taken off the list;
  // nothing when none waits.
  std::pair<std::shared_ptr<session>, std::uint64_t> take_oldest();
  // Every waiting one with the number of its wait; adds no more.
  std::vector<std::pair<std::shared_ptr<session>, std::uint64_t>> close();

 private:
  std::mutex mutex_;
  list waiting_;
  bool closed_ = false;
};

struct drawer;

// What every connection shares: the limits, the answers kept, the event
// loops, the queues of the workers. Declared in this order so that the
// queues (whose jobs hold connections) end before the loops the
// connections use, and those before the counts they change.
struct shared_state {
  explicit shared_state(server_options o)
      : options(std::move(o)),
        cache(options.cache_bytes),
        answers({64 * worker_count(), 4 * worker_count()}, worker_count() - 1),
        drawings({4 * drawing_count(), 0}, drawing_count()) {
    // An event loop per core, each on a thread of its own: a connection
    // stays on one, and no lock is shared between the loops.
    for (int i = cores(); i > 0; --i) loops.push_back(std::make_unique<asio::io_context>(1));
    keep_alive = "timeout=" + std::to_string(std::max<long long>(
                                  std::chrono::duration_cast<std::chrono::seconds>(options.idle_time).count(), 1));
  }
  static std::size_t cores() { return std::max(std::thread::hardware_concurrency(), 1u); }
  std::size_t worker_count() const {
    return options.workers > 0 ? static_cast<std::size_t>(options.workers) : cores();
  }
  std::size_t drawing_count() const {
    return options.drawing_processes > 0 ? static_cast<std::size_t>(options.drawing_processes)
                                         : std::min<std::size_t>(cores(), 8);
  }

  server_options options;
  int connection_cap = 1;
  bool loopback = false;  // the listening address is a loopback one
  std::string keep_alive;
  std::atomic<int> open{0};
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> drawn{0};
  std::atomic<std::size_t> answered{0};  // answers made by the workers
  std::atomic<std::size_t> unsent{0};  // bytes of answers made and not yet sent
  std::atomic<std::size_t> sent_kept{0};
  waiting_heads waiting;
  answer_cache cache;
  std::vector<std::unique_ptr<asio::io_context>> loops;
  job_queue<std::function<void()>> answers;
  job_queue<std::function<void(drawer&)>> drawings;
  // The drawing processes, for the end: a drawing still under way then is
  // not waited for.
  std::mutex processes_mutex;
  std::vector<worker::process*> processes;
};

// Headers every answer carries.
void set_common_headers(http::response_header<>& h) {
  h.set("Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'self'; "
        "base-uri 'none'; frame-ancestors 'none'");
  h.set("X-Content-Type-Options", "nosniff");
  h.set("Referrer-Policy", "no-referrer");
  h.set("X-Frame-Options", "DENY");
  h.set(http::field::accept_ranges, "none");
}

// The head of an answer for an HTTP version, kept alive or closed; for a
// 304, the head without the length and the type.
std::string head_of(const stored_answer& s, unsigned version, bool keep_alive, const std::string& keep_alive_value,
                    bool not_modified = false) {
  const response& r = s.answer;
  http::response_header<> h;
  h.version(version);
  h.result(not_modified ? 304u : static_cast<unsigned>(r.status));
  set_common_headers(h);
  if (!not_modified) h.set(http::field::content_type, r.content_type);
  for (const auto& [name, value] : r.headers) {
    if (!not_modified || !beast::iequals(name, "Content-Disposition")) h.set(name, value);
  }
  if (r.kept == keeping::validated) {
    // Kept by the browser and asked again with the validator.
    h.set(http::field::cache_control, "no-cache");
    h.set(http::field::etag, s.etag);
  } else {
    // A person's figures stay on nobody's disk.
    h.set(http::field::cache_control, "no-store");
  }
  if (!not_modified) h.set(http::field::content_length, std::to_string(r.body.size()));
  if (keep_alive) {
    if (version < 11) h.set(http::field::connection, "keep-alive");
    h.set(http::field::keep_alive, keep_alive_value);
  } else {
    h.set(http::field::connection, "close");
  }
  std::ostringstream out;
  out << h;
  return std::move(out).str();
}

// The answer as it is sent and kept: a validated one gets its validator.
std::shared_ptr<const stored_answer> stored(response r, const std::string& keep_alive_value) {
  auto s = std::make_shared<stored_answer>();
  if (r.kept == keeping::validated) {
    char tag[24];
    std::snprintf(tag, sizeof tag, "\"%016zx\"", std::hash<std::string_view>{}(r.body));
    s->etag = tag;
  }
  s->answer = std::move(r);
  s->head[0] = head_of(*s, 11, true, keep_alive_value);
  s->head[1] = head_of(*s, 11, false, keep_alive_value);
  return s;
}

response plain(unsigned status, std::string_view text, bool retry_later = false) {
  response r{static_cast<int>(status), std::string(kPlain), std::string(text), {}, {}};
  if (retry_later) r.headers.emplace_back("Retry-After", "1");
  return r;
}

// A drawing thread, with the drawing process it hands its orders to (none:
// it draws them itself).
struct drawer {
  std::optional<worker::process> process;
  worker::clock::time_point failed_start{};
};

// The answer of an order from the drawer's process; a 503 when the
// process ended without one (then a new one is started at once).
response draw_apart(drawer& d, const drawing_order& order, const server_options& o, bool stopping) {
  if (!d.process) return draw_order(order);
  // A process that could not start a moment ago is not tried for every
  // request in between.
  if (d.process->pid() < 0 && worker::clock::now() - d.failed_start < 200ms) {
    response r = plain(503, kDrawingFailedText, true);
    r.fault = "kein Zeichenprozess";
    return r;
  }
  std::vector<std::string> numbers;
  const std::vector<std::string_view> parts = parts_of(order, numbers);
  worker::outcome answer = d.process->ask(parts, worker::clock::now() + o.drawing_time);
  if (auto* m = std::get_if<worker::message>(&answer)) return answer_of_drawing(order, std::move(*m));
  const worker::ending& e = std::get<worker::ending>(answer);
  std::cerr << "quantomat serve: Zeichenprozess: " << worker::describe(e) << '\n';
  if (stopping) {
    // Ended with the server: none is started again.
  } else if (const auto failed = d.process->start(worker::clock::now() + kStartTime)) {
    d.failed_start = worker::clock::now();
    std::cerr << "quantomat serve: neuer Zeichenprozess: " << worker::describe(*failed) << '\n';
  }
  response r = plain(503, kDrawingFailedText, true);
  r.fault = "Zeichenprozess " + worker::describe(e);
  return r;
}

// One connection: its requests one after the other, each head read within
// the request time, the answer written back here.
class session : public std::enable_shared_from_this<session> {
 public:
  session(tcp::socket socket, shared_state& state)
      : state_(state), stream_(std::move(socket)), buffer_(state.options.max_head + 2048) {
    ++state_.open;
  }
  ~session() {
    settle();
    state_.waiting.remove(*this);
    --state_.open;
  }

  void start() { wait_for_request(); }

  // Answers 503 at once and closes.
  void turn_away() { send_and_close(stored(plain(503, kBusyText, true), state_.keep_alive)); }

  // Closes the connection on its loop if it still waits for the head of
  // its wait number wait: it makes room for another, or the server stops.
  void close_if_waiting(std::uint64_t wait) {
    asio::post(stream_.get_executor(), [self = shared_from_this(), wait] {
      if (self->phase_ == phase::waiting && self->wait_ == wait) self->close();
    });
  }

  // Guarded by the waiting list's mutex; the number of the wait also read
  // on the connection's loop.
  bool listed_ = false;
  waiting_heads::list::iterator listed_at_;
  std::atomic<std::uint64_t> wait_{0};

 private:
  enum class phase { waiting, working, sending, closing };

  const server_options& o() const { return state_.options; }

  void wait_for_request() {
    phase_ = phase::waiting;
    if (state_.stopping || !state_.waiting.add(shared_from_this())) return close();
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
    state_.waiting.remove(*this);
    if (phase_ == phase::closing) return;
    phase_ = phase::working;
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
    split_target where = split(req.target());
    if (!where.valid) return refuse(400, "Fehlerhafte Anfrage: die Adresse beginnt mit / oder mit http://.\n");
    const auto hosts = req.equal_range(http::field::host);
    const auto host_count = std::distance(hosts.first, hosts.second);
    if (host_count > 1 || (version_ >= 11 && host_count == 0)) {
      return refuse(400, "Fehlerhafte Anfrage: die Kopfzeile Host fehlt oder steht mehrmals da.\n");
    }
    // An absolute target names the host itself, in place of Host.
    const std::string_view named = !where.authority.empty() ? std::string_view(where.authority)
                                   : host_count == 1        ? hosts.first->value()
                                                            : std::string_view();
    if (state_.loopback && !named.empty() && !loopback_host(named)) {
      return refuse(421, "Dieser Server antwortet nur unter localhost, 127.0.0.1 oder [::1].\n");
    }
    if (req.count(http::field::transfer_encoding) > 0 && (!takes_body(req.method()) || !only_chunked(req))) {
      return refuse(
          400,
          "Fehlerhafte Anfrage: Transfer-Encoding nur als chunked und nur bei POST, PUT oder PATCH.\n");
    }
    if (const auto length = parser_->content_length(); length && *length > o().max_body) {
      return refuse(413, request_too_large());
    }
    target_ = std::move(where.path);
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

  // Answers the request: from the cache here, else on a worker, whose
  // answer comes back to this connection's loop.
  void dispatch() {
    const auto& req = parser_->get();
    keep_alive_ = req.keep_alive() && ++served_ < std::max(o().requests_per_connection, 1);
    head_ = req.method() == http::verb::head;
    keeps_ = head_ || req.method() == http::verb::get;
    if_none_match_ = std::string(req[http::field::if_none_match]);
    std::string method(req.method_string());
    parser_.reset();
    if (keeps_) {
      if (std::shared_ptr<const stored_answer> kept = state_.cache.by_target(target_)) {
        ++state_.sent_kept;
        return send(std::move(kept));
      }
    }
    stream_.expires_never();  // the worker's time is not the client's
    const std::size_t lane = takes_long(target_) ? kLong : kQuick;
    // Long answers wait their turn while those made are still being sent.
    if (lane == kLong && state_.unsent.load() > o().max_unsent) {
      return send_and_close(stored(plain(503, kBusyText, true), state_.keep_alive));
    }
    if (!state_.answers.push(lane, [self = shared_from_this(), method = std::move(method)] {
          self->make_answer(method);
        })) {
      return send_and_close(stored(plain(503, kBusyText, true), state_.keep_alive));
    }
  }

  // Makes the answer on a worker thread; never throws.
  void make_answer(const std::string& method) noexcept {
    try {
      answer_plan planned = plan(method, target_);
      if (response* r = std::get_if<response>(&planned)) return finish(std::move(*r), "T " + target_);
      auto order = std::make_shared<drawing_order>(std::move(std::get<drawing_order>(planned)));
      std::string key = key_of(*order);
      if (keeps_) {
        if (std::shared_ptr<const stored_answer> kept = state_.cache.by_key(key, target_)) {
          ++state_.sent_kept;
          return hand_back(kept);
        }
      }
      const std::size_t pages = document_of(*order).pages.size();
      if (pages > o().max_pages) {
        return finish(plain(413, "Die Zeichnung hätte " + std::to_string(pages) + " Seiten, mehr als die " +
                                         std::to_string(o().max_pages) +
                                         ", die der Server zeichnet; wählen Sie einen kürzeren Zeitraum.\n"),
                      {});
      }
      auto job = [self = shared_from_this(), order, key = std::move(key)](drawer& d) mutable {
        try {
          ++self->state_.drawn;
          self->finish(draw_apart(d, *order, self->o(), self->state_.stopping.load()), std::move(key));
        } catch (...) {
          self->fail_softly();
        }
      };
      if (!state_.drawings.push(0, std::move(job))) {
        return hand_back(stored(plain(503, kBusyText, true), state_.keep_alive));
      }
    } catch (...) {
      fail_softly();
    }
  }

  // Logs a fault, keeps a whole answer under its key and hands it back.
  void finish(response r, std::string key) {
    if (r.status == 500) {
      std::cerr << "quantomat serve: " << launcher::input::quoted(target_) << ": " << r.fault << '\n';
    }
    if (r.body.size() > o().max_answer) {
      r = plain(413, "Die Antwort wäre größer als die " + size_in_words(o().max_answer) +
                         ", die der Server sendet; wählen Sie einen kürzeren Zeitraum.\n");
    }
    std::shared_ptr<const stored_answer> a = stored(std::move(r), state_.keep_alive);
    if (keeps_ && a->answer.status == 200 && !key.empty()) state_.cache.put(std::move(key), target_, a);
    hand_back(std::move(a));
  }

  // Out of memory on the way: a short answer if there is room for it, the
  // end of the connection if not.
  void fail_softly() noexcept {
    try {
      hand_back(stored(plain(503, kNoMemoryText), state_.keep_alive));
    } catch (...) {
      try {
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
      } catch (...) {
        // Not even that: the connection ends with the last reference.
      }
    }
  }

  // The bytes of the answer made for this connection are sent (or will
  // never be).
  void settle() {
    state_.unsent -= owed_;
    owed_ = 0;
  }

  void hand_back(std::shared_ptr<const stored_answer> stored) {
    ++state_.answered;
    owed_ = stored->answer.body.size();
    state_.unsent += owed_;
    asio::post(stream_.get_executor(), [self = shared_from_this(), a = std::move(stored)]() mutable {
      self->send(std::move(a));
    });
  }

  void send(std::shared_ptr<const stored_answer> a) {
    if (state_.stopping) keep_alive_ = false;
    phase_ = phase::sending;
    const bool not_modified = keeps_ && matches(if_none_match_, a->etag);
    const bool without_body = head_ || not_modified;
    // The heads made for HTTP/1.1; others are made for this answer.
    std::string_view head = a->head[keep_alive_ ? 0 : 1];
    std::shared_ptr<const std::string> own;
    if (version_ != 11 || not_modified) {
      try {
        own = std::make_shared<const std::string>(head_of(*a, version_, keep_alive_, state_.keep_alive, not_modified));
      } catch (...) {
        return close();
      }
      head = *own;
    }
    const std::array<asio::const_buffer, 2> buffers = {
        asio::buffer(head.data(), head.size()),
        without_body ? asio::const_buffer() : asio::buffer(a->answer.body.data(), a->answer.body.size())};
    stream_.expires_after(o().request_time);
    asio::async_write(stream_, buffers,
                      [self = shared_from_this(), a = std::move(a), own = std::move(own)](beast::error_code ec,
                                                                                          std::size_t) {
                        self->settle();
                        if (ec) return self->close();
                        if (!self->keep_alive_) return self->linger();
                        self->wait_for_request();
                      });
  }

  // One answer for a request that cannot be served, then the end of the
  // connection: what follows on it is never read as a request.
  void refuse(unsigned status, std::string_view text) {
    parser_.reset();
    std::shared_ptr<const stored_answer> a;
    try {
      a = stored(plain(status, text), state_.keep_alive);
    } catch (...) {
      return close();
    }
    if (version_ / 10 != 1) version_ = 11;
    send_and_close(std::move(a));
  }

  void send_and_close(std::shared_ptr<const stored_answer> a) {
    keep_alive_ = false;
    keeps_ = false;
    send(std::move(a));
  }

  // Ends the sending side, then reads and drops what the client still
  // sends for a moment, so that its unread bytes do not reset the
  // connection before the answer is read.
  void linger() {
    phase_ = phase::closing;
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
    phase_ = phase::closing;
    state_.waiting.remove(*this);
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  shared_state& state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<request_parser> parser_;
  phase phase_ = phase::waiting;
  std::string target_;
  std::string if_none_match_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool head_ = false;
  bool keeps_ = false;  // GET or HEAD: the cache serves it
  int served_ = 0;
  std::size_t drained_ = 0;
  std::size_t owed_ = 0;  // the bytes of a made answer counted as unsent
};

bool waiting_heads::add(const std::shared_ptr<session>& s) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return false;
  if (s->listed_) waiting_.erase(s->listed_at_);
  s->listed_at_ = waiting_.insert(waiting_.end(), s);
  s->listed_ = true;
  ++s->wait_;
  return true;
}

void waiting_heads::remove(session& s) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!s.listed_) return;
  waiting_.erase(s.listed_at_);
  s.listed_ = false;
}

std::pair<std::shared_ptr<session>, std::uint64_t> waiting_heads::take_oldest() {
  std::lock_guard<std::mutex> lock(mutex_);
  while (!waiting_.empty()) {
    std::shared_ptr<session> oldest = waiting_.front().lock();
    waiting_.pop_front();
    if (oldest) {
      oldest->listed_ = false;
      const std::uint64_t wait = oldest->wait_;
      return {std::move(oldest), wait};
    }
  }
  return {};
}

std::vector<std::pair<std::shared_ptr<session>, std::uint64_t>> waiting_heads::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  std::vector<std::pair<std::shared_ptr<session>, std::uint64_t>> all;
  for (const std::weak_ptr<session>& w : waiting_) {
    if (std::shared_ptr<session> s = w.lock()) {
      s->listed_ = false;
      all.emplace_back(s, s->wait_);
    }
  }
  waiting_.clear();
  return all;
}

// The descriptors open now.
int open_descriptors() {
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return 64;
  int n = 0;
  while (::readdir(d) != nullptr) ++n;
  ::closedir(d);
  return n - 3;  // ".", ".." and the folder's own
}

}  // namespace

struct server::impl {
  explicit impl(server_options o) : state(std::move(o)), acceptor(*state.loops.front()) {}

  // Takes the next connection onto the next loop in turn.
  void accept() {
    next_loop = (next_loop + 1) % running_loops;
    acceptor.async_accept(*state.loops[next_loop], [this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (ec == asio::error::no_descriptors && turn_away_without_descriptors()) {
        // Out of descriptors after all: the spare one took the connection
        // to tell it so, rather than leave it waiting.
      } else if (ec) {
        // Out of descriptors or memory for a moment: try again shortly
        // rather than spin.
        retry.expires_after(50ms);
        retry.async_wait([this](beast::error_code e) {
          if (!e) accept();
        });
        return;
      } else {
        take(std::move(socket));
      }
      // Connections closed to make room end on their own loops, a moment
      // later; until they have, no more are taken than descriptors allow.
      if (state.open.load() > state.connection_cap + kSpareDescriptors / 2) {
        retry.expires_after(1ms);
        retry.async_wait([this](beast::error_code e) {
          if (!e) accept();
        });
        return;
      }
      accept();
    });
  }

  void take(tcp::socket socket) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    try {
      auto s = std::make_shared<session>(std::move(socket), state);
      if (state.open.load() > state.connection_cap) {
        // The table is full: the connection that has waited longest for
        // its head makes room; if every one is busy, 503 at once.
        const auto [oldest, wait] = state.waiting.take_oldest();
        if (!oldest) return s->turn_away();
        oldest->close_if_waiting(wait);
      }
      s->start();
    } catch (const std::bad_alloc&) {
      // The connection is closed with its socket.
    }
  }

  // Answers 503 on the spare descriptor to a connection that found none;
  // false when there was none to answer.
  bool turn_away_without_descriptors() {
    if (spare < 0) return false;
    ::close(spare);
    const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      const std::string bytes =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
          "Cache-Control: no-store\r\nRetry-After: 1\r\nConnection: close\r\nContent-Length: " +
          std::to_string(kBusyText.size()) + "\r\n\r\n" + std::string(kBusyText);
      (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      ::shutdown(fd, SHUT_WR);
      ::close(fd);
    }
    spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return fd >= 0;
  }

  // Every few seconds, after answers were made: the memory they took back
  // to the system, which the allocator would otherwise keep for the threads
  // that had it (a burst of long pages would leave the server large).
  void trim_after_work(std::size_t answered_before) {
    trim_timer.expires_after(kTrimInterval);
    trim_timer.async_wait([this, answered_before](beast::error_code e) {
      if (e) return;
      const std::size_t answered = state.answered.load();
      if (answered != answered_before) state.answers.push(kQuick, [] { ::malloc_trim(0); });
      trim_after_work(answered);
    });
  }

  // After stop(): each tick, whether every connection has ended or the time
  // for the requests in flight is up; then the loops and workers end.
  void drain_until(std::chrono::steady_clock::time_point deadline) {
    if (state.open.load() == 0 || std::chrono::steady_clock::now() >= deadline) return finish();
    drain_timer.expires_after(20ms);
    drain_timer.async_wait([this, deadline](beast::error_code) { drain_until(deadline); });
  }

  void finish() {
    trim_timer.cancel();
    for (const auto& l : state.loops) l->stop();
    state.answers.stop();
    state.drawings.stop();
    // What is drawn now has no connection left to go to.
    std::lock_guard<std::mutex> lock(state.processes_mutex);
    for (worker::process* p : state.processes) p->kill_now();
  }

  shared_state state;
  tcp::acceptor acceptor;
  asio::steady_timer retry{*state.loops.front()};
  asio::steady_timer drain_timer{*state.loops.front()};
  asio::steady_timer trim_timer{*state.loops.front()};
  std::size_t next_loop = 0;
  std::size_t running_loops = 1;  // the loops with a thread, the first ones
  int port = -1;
  int spare = -1;
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> running{false};
};

server::server(server_options options) : impl_(std::make_unique<impl>(std::move(options))) {}

server::~server() {
  stop();
  impl_->finish();
  if (impl_->spare >= 0) ::close(impl_->spare);
}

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
  impl_->state.loopback = is_loopback(endpoint.address());
  impl_->port = a.local_endpoint().port();
  return std::nullopt;
}

int server::port() const { return impl_->port; }

std::optional<std::string> server::run(const std::function<void()>& serving) {
  if (impl_->port < 0) return "der Server ist an keine Adresse gebunden";
  shared_state& state = impl_->state;
  if (impl_->stop_requested) return std::nullopt;
  impl_->running = true;
  // Every loop runs until the end, also while it has nothing to do.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> busy;
  for (const auto& l : state.loops) busy.push_back(asio::make_work_guard(*l));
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
  const auto answering = [&state] {
    while (state.answers.run_next([](std::function<void()>& job) { job(); })) {
    }
  };
  // Each drawing thread starts its process before the first request, so
  // that every process has its fonts loaded by then.
  std::atomic<std::size_t> started{0};
  const auto drawing = [&state, &started] {
    drawer d;
    if (!state.options.drawing_command.empty()) {
      d.process.emplace(state.options.drawing_command, state.options.max_answer + (1u << 20));
      {
        std::lock_guard<std::mutex> lock(state.processes_mutex);
        state.processes.push_back(&*d.process);
      }
      if (const auto failed = d.process->start(worker::clock::now() + kStartTime)) {
        d.failed_start = worker::clock::now();
        std::cerr << "quantomat serve: Zeichenprozess: " << worker::describe(*failed) << '\n';
      }
    }
    ++started;
    started.notify_all();
    while (state.drawings.run_next([&d](std::function<void(drawer&)>& job) { job(d); })) {
    }
    if (d.process) {
      std::lock_guard<std::mutex> lock(state.processes_mutex);
      std::erase(state.processes, &*d.process);
    }
  };

  // Where not every thread can be had (memory, a process limit), the
  // server runs on those it got: one worker, one drawer and this thread at
  // least.
  std::vector<std::thread> threads;
  std::string fault;
  std::size_t workers = 0;
  std::size_t drawers = 0;
  try {
    // One of each first, then the rest.
    threads.emplace_back(answering);
    ++workers;
    threads.emplace_back(drawing);
    ++drawers;
    for (; workers < state.worker_count(); ++workers) threads.emplace_back(answering);
    for (; drawers < state.drawing_count(); ++drawers) threads.emplace_back(drawing);
  } catch (const std::exception& e) {
    fault = e.what();
  }
  if (workers == 0 || drawers == 0) {
    state.answers.stop();
    state.drawings.stop();
    for (std::thread& t : threads) t.join();
    return "kann keinen Thread zum Beantworten starten: " + fault;
  }
  try {
    for (std::size_t i = 1; i < state.loops.size(); ++i) {
      threads.emplace_back(loop, std::ref(*state.loops[i]));
      impl_->running_loops = i + 1;
    }
  } catch (const std::exception&) {
  }
  for (std::size_t n = started.load(); n < drawers; n = started.load()) started.wait(n);

  // The connections the descriptors allow: what the limit leaves beside
  // the descriptors open now, the drawing processes' and a few spare.
  rlimit files{};
  int cap = state.options.connections;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const long long room = static_cast<long long>(files.rlim_cur) - open_descriptors() -
                           kDescriptorsPerDrawingProcess * static_cast<long long>(drawers) -
                           kDescriptorsPerLoop * static_cast<long long>(impl_->running_loops) - kSpareDescriptors;
    cap = static_cast<int>(std::min<long long>(cap, room));
  }
  state.connection_cap = std::max(cap, 1);
  impl_->spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  asio::post(*state.loops.front(), [this] {
    impl_->accept();
    impl_->trim_after_work(0);
  });
  if (serving) serving();
  loop(*state.loops.front());
  impl_->finish();
  for (std::thread& t : threads) t.join();
  impl_->running = false;
  return std::nullopt;
}

int server::connection_cap() const { return impl_->state.connection_cap; }

server::counts server::so_far() const {
  const shared_state& s = impl_->state;
  return {s.drawn.load(), s.sent_kept.load(), s.cache.size(), s.cache.count()};
}

void server::stop() {
  if (impl_->stop_requested.exchange(true)) return;
  shared_state& state = impl_->state;
  state.stopping = true;
  if (!impl_->running) return impl_->finish();
  asio::post(*state.loops.front(), [this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    // The connections waiting for a request end now; those with a request
    // get its answer, then end.
    for (const auto& [s, wait] : impl_->state.waiting.close()) s->close_if_waiting(wait);
    impl_->drain_until(std::chrono::steady_clock::now() + impl_->state.options.stop_time);
  });
}

}  // namespace quantomat::web
