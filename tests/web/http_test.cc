// The web server over real sockets on the loopback address: the downloads,
// the errors, hostile and slow clients, parallel drawing, memory running
// out, and the quantomat program's serve command with its signals.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <thread>

#include "launcher/launcher.h"
#include "render/render.h"
#include "tests/process.h"
#include "tests/report_bytes.h"
#include "tests/web/web_cases.h"
#include "web/query.h"
#include "web/web.h"

// Allocation failure on demand: while set, every allocation of 4 KiB or
// more fails. The server's event loop and the answers it makes for a
// refused request stay below that; building a long report does not.
std::atomic<bool> fail_large_allocations{false};

namespace {
// The forms of operator new below get their memory here. While the flag is set, 4095 bytes still
// succeed and 4096 throw. A size of 0 is asked for as 1, because malloc(0) may return null, which
// would be taken for a failure.
void* allocate(std::size_t n) {
  if (n >= (4u << 10) && fail_large_allocations.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

// These replace the operators for the whole test program. The server of running_server lives in
// the same process and so feels the failures; a quantomat program started as a child does not.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
// The nothrow forms too, so that every delete below frees what malloc gave.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  // This form reports failure as a null pointer. It is noexcept, so an exception that got out
  // would end the program.
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace quantomat::web {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;
using testing::same_report;
using testing::web_case;
using testing::web_cases;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// A server on a free loopback port, serving on its own thread for one test.
class running_server {
 public:
  // Binding is done here and not on the thread, so port() can be asked as soon as the constructor
  // returns.
  explicit running_server(server_options options = small_limits()) : server_(with_any_port(options)) {
    if (std::optional<std::string> fault = server_.bind()) ADD_FAILURE() << *fault;
    // The thread writes result_ and stop() reads it after the join, so the two do not touch it at
    // the same time.
    thread_ = std::thread([this] { result_ = server_.run(); });
  }
  ~running_server() { stop(); }

  // Stops and waits for run() to return.
  void stop() {
    // Lets a test stop the server itself: the destructor then calls stop() again and finds nothing
    // left to join.
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
    // run() gives a text only when it ended through a fault, so an empty optional is the regular
    // end.
    EXPECT_FALSE(result_) << *result_;
  }

  int port() const { return server_.port(); }

  // Limits small enough that slow and idle clients run out within a test.
  static server_options small_limits() {
    server_options o;
    // The tests below build on these numbers: 12 slow clients are more than the 4 workers, 100
    // connections are more than 64, and a request that takes longer than 1,5 s is cut off.
    o.workers = 4;
    o.connections = 64;
    o.request_time = 1500ms;
    o.idle_time = 1000ms;
    return o;
  }

 private:
  static server_options with_any_port(server_options o) {
    o.host = "127.0.0.1";
    // Port 0 lets the system choose a free port, so tests that run side by side do not get in each
    // other's way.
    o.port = 0;
    return o;
  }

  server server_;
  std::thread thread_;
  std::optional<std::string> result_;
};

// What the server answered, or the fault that kept it from answering.
struct reply {
  int status = 0;
  http::response<http::string_body> message;
  std::string error;  // empty when there is an answer
  // True means that an answer came, whatever its status: a 500 is true, a broken connection is
  // false. Tests check this before they look at the status.
  explicit operator bool() const { return error.empty(); }
  const std::string& body() const { return message.body(); }
  // A header that is not there gives an empty string, so a comparison with the expected value
  // fails without a special case.
  std::string header(std::string_view name) const { return std::string(message[name]); }
  // The body, for a PDF without the second it was drawn in.
  std::string pdf_free_body() const;
};

// A kept-alive connection to the server that sends GET requests as a
// browser does, one at a time.
class client {
 public:
  // A failed connect is not reported here. The first get() then fails on its write and returns the
  // reason in its error.
  explicit client(int port) : socket_(io_) {
    beast::error_code ec;
    socket_.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    const timeval twenty{20, 0};
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &twenty, sizeof twenty);
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &twenty, sizeof twenty);
  }

  reply get(const std::string& target) {
    reply r;
    // 11 stands for HTTP/1.1, where a connection stays open by default, so one client can send
    // several requests after one another.
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    beast::error_code ec;
    http::write(socket_, req, ec);
    http::response_parser<http::string_body> parser;
    // Raises the parser's limit for a body to 64 MiB, so a long report or PDF does not end in an
    // error on the client's side.
    parser.body_limit(64u << 20);
    // Skipped after a failed write, so ec keeps the first fault. buffer_ belongs to the client
    // because a read may take in more than one response, and the next get() must begin with those
    // bytes.
    if (!ec) http::read(socket_, buffer_, parser, ec);
    if (ec) {
      r.error = ec.message();
      return r;
    }
    r.message = parser.release();
    r.status = static_cast<int>(r.message.result_int());
    return r;
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  beast::flat_buffer buffer_;
};

// The client is a temporary, so each call uses a new connection that is closed on return.
reply get(int port, const std::string& target) { return client(port).get(target); }

std::string without_dates(const std::string& pdf);
// Other content types come back unchanged, so a test can compare text, page and PDF in the same
// way.
std::string reply::pdf_free_body() const {
  return header("Content-Type") == "application/pdf" ? without_dates(body()) : body();
}

// A connected socket to the server, or -1.
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes, or until the time is up;
// closed tells which.
std::string read_until_closed(int fd, std::chrono::milliseconds at_most, bool* closed = nullptr) {
  std::string got;
  if (closed) *closed = false;
  const steady::time_point end = steady::now() + at_most;
  while (steady::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 50 ms, so the time limit is looked at again that often even when the
    // server sends nothing.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // 0 is a regular close and a negative value an error such as a reset. For these tests the
    // connection is over in both cases.
    if (n <= 0) {
      if (closed) *closed = true;
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// Sends the bytes as they are and returns what comes back before the close.
std::string exchange(int port, std::string_view bytes, std::chrono::milliseconds at_most = 5000ms,
                     bool* closed = nullptr) {
  const int fd = connect_to(port);
  if (fd < 0) return "<no connection>";
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, sending to a connection that the server has closed would raise SIGPIPE
    // and end the test program.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close on a request it refuses
    sent += static_cast<std::size_t>(n);
  }
  // Read even when sending broke off, because the server may have answered before it closed.
  std::string got = read_until_closed(fd, at_most, closed);
  ::close(fd);
  return got;
}

// The status of the first response in the bytes, or 0 for none.
int status_of(std::string_view response) {
  // The version and the space take 9 bytes and the status 3 more, so "HTTP/1.1 200" with its 12
  // bytes is the shortest text that can be read.
  if (response.size() < 12 || (response.substr(0, 9) != "HTTP/1.1 " && response.substr(0, 9) != "HTTP/1.0 ")) {
    return 0;
  }
  return std::stoi(std::string(response.substr(9, 3)));
}

// The statuses of the responses one after the other in the bytes; -1 for
// bytes that are no whole response.
std::vector<int> statuses_of(std::string_view bytes) {
  // Walks from response to response: the head ends at the blank line, and Content-Length says how
  // far the body goes. With a body of 5 bytes the next response starts at end + 4 + 5. Bytes that
  // fit no response add a -1, so stray output cannot go unnoticed in a comparison.
  std::vector<int> out;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find("\r\n\r\n");
    const int status = status_of(bytes);
    if (status == 0 || end == std::string_view::npos) {
      out.push_back(-1);
      break;
    }
    out.push_back(status);
    const std::string head(bytes.substr(0, end));
    std::smatch length;
    std::size_t body = 0;
    // The pattern begins with CR LF, so it matches a header of exactly this name and not the end
    // of a longer one. Without the header the body counts as empty.
    if (std::regex_search(head, length, std::regex("\r\nContent-Length: ([0-9]+)", std::regex::icase))) {
      body = std::stoul(length[1]);
    }
    // A body shorter than announced adds a -1 after its status. A truncated 200 thus gives {200,
    // -1} and does not look like a whole answer.
    if (bytes.size() < end + 4 + body) {
      out.push_back(-1);
      break;
    }
    bytes.remove_prefix(end + 4 + body);
  }
  return out;
}

// Asks for the start page on a new connection. A failed ASSERT leaves only this function, so the
// calling test goes on to its remaining checks.
void expect_serving(int port) {
  const reply r = get(port, "/");
  ASSERT_TRUE(r) << "the server stopped answering: " << r.error;
  EXPECT_EQ(r.status, 200);
}

TEST(HttpTest, TextDownloadIsTheModuleReportWithItsHeaders) {
  running_server s;
  for (const web_case& c : web_cases()) {
    SCOPED_TRACE(c.name);
    const reply r = get(s.port(), "/" + c.report + ".txt?" + c.query);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=IBM437");
    EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"QUANTOMA.TXT\"");
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    EXPECT_TRUE(contains(r.header("Content-Security-Policy"), "default-src 'none'"));
    EXPECT_TRUE(same_report(testing::module_bytes(c, '4'), r.body()));
  }
}

// Has pdftotext turn the drawn PDF back into text and looks for words and amounts in it. This
// checks what a reader gets out of the PDF and does not depend on how its bytes are arranged.
TEST(HttpTest, PdfReadsBackWithPdftotext) {
  running_server s;
  testing::scratch_dir dir;
  struct pdf_case {
    // The expected texts belong to a position, so inserting or moving entries in web_cases() means
    // adapting these numbers.
    std::size_t index;            // into web_cases()
    std::vector<std::string> texts;  // what the PDF must read back as
  };
  const pdf_case cases[] = {
      {0, {"Sparplan", "Vorschlag", "3/1997", "1.170,88", "1.180,14", "1.189,40"}},
      {5, {"Festgeld", "Vorschlag", "11.122,19"}},
  };
  for (const pdf_case& c : cases) {
    const web_case& w = web_cases()[c.index];
    SCOPED_TRACE(w.name);
    const reply r = get(s.port(), "/" + w.report + ".pdf?" + w.query);
    ASSERT_TRUE(r);
    ASSERT_EQ(r.status, 200) << r.body();
    EXPECT_EQ(r.header("Content-Type"), "application/pdf");
    dir.write("report.pdf", r.body());
    const testing::run_result text = testing::run_program(
        "/usr/bin/pdftotext", {"-layout", dir.file("report.pdf"), "-"}, {.cwd = dir.path()});
    ASSERT_EQ(text.exit_status, 0) << text.err;
    for (const std::string& t : c.texts) EXPECT_TRUE(contains(text.out, t)) << t << "\n" << text.out;
  }
}

TEST(HttpTest, BadValueGives400WithTheMessage) {
  running_server s;
  // The amount 10.00 is the fault. The dot does not separate decimals here, as the expected
  // message says: they follow a comma. The form marks the field, while the two downloads give the
  // message as plain text with the name of the field in front.
  const std::string query = "kapital=10.00&zinssatz=5&von=01.01.2000&bis=01.01.2001&verzinsung=J";
  const reply page = get(s.port(), "/festgeld?" + query);
  ASSERT_TRUE(page);
  EXPECT_EQ(page.status, 400);
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(contains(page.body(), "<div class=\"field invalid\"><label for=\"f-kapital\">"));
  EXPECT_TRUE(contains(page.body(), "Dezimalstellen stehen nach einem Komma"));
  for (const char* ext : {".txt", ".pdf"}) {
    const reply download = get(s.port(), std::string("/festgeld") + ext + "?" + query);
    ASSERT_TRUE(download);
    EXPECT_EQ(download.status, 400);
    EXPECT_EQ(download.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_TRUE(contains(download.body(), "kapital: ")) << download.body();
    EXPECT_TRUE(contains(download.body(), "Dezimalstellen stehen nach einem Komma")) << download.body();
  }
}

TEST(HttpTest, RangeHeadersAreIgnoredAndTheBodyComesWholeAndOnce) {
  running_server s;
  // The report bytes, not the pdf: a pdf carries the second it was drawn in.
  const std::string target = "/ratenplan.txt?einzahlung=100&start=01/1996&laufzeit=10&zins=5+6+7";
  const reply plain = get(s.port(), target);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain.status, 200);
  // Joins copies of one range with commas: "0-" three times gives "bytes=0-,0-,0-".
  const auto repeated = [](std::string_view range, int times) {
    std::string out = "bytes=";
    for (int i = 0; i < times; ++i) out += (i > 0 ? "," : "") + std::string(range);
    return out;
  };
  struct range_case {
    std::string name;
    std::string range;
  };
  const range_case cases[] = {
      {"many whole ranges", repeated("0-", 2700)},
      {"many ranges, then one the library refuses", repeated("0-", 300) + ",5-1"},
      {"one range", "bytes=0-10"},
      {"a suffix range", "bytes=-100"},
      {"a range past the end", "bytes=99999999-"},
      {"a reversed range", "bytes=5-1"},
      {"no ranges at all", "bytes=abc"},
  };
  for (const range_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nRange: " + c.range +
                                "\r\nConnection: close\r\n\r\n";
    // A larger request would be refused for its size and say nothing about ranges. The longest
    // case has 2700 times "0-" and 2699 commas, which makes 8099 bytes after "bytes=".
    ASSERT_LT(request.size(), running_server::small_limits().max_head);
    const std::string got = exchange(s.port(), request, 20000ms);
    const std::size_t head_end = got.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos) << got.substr(0, 300);
    const std::string head = got.substr(0, head_end);
    EXPECT_EQ(status_of(got), 200) << head;
    EXPECT_FALSE(contains(head, "Content-Range")) << head;
    EXPECT_TRUE(contains(head, "Accept-Ranges: none")) << head;
    // The 4 is the blank line after the head. An answer that honoured several ranges would repeat
    // the body or cut it, and its size would differ from that of the plain answer.
    EXPECT_EQ(got.size() - head_end - 4, plain.body().size()) << head;
    EXPECT_TRUE(got.substr(head_end + 4) == plain.body());
  }
}

TEST(HttpTest, UnknownPathsAre404) {
  running_server s;
  for (const char* target : {"/nix", "/festgeld.html", "/index.html", "/../../etc/passwd",
                             "/%2e%2e/%2e%2e/etc/passwd", "/festgeld.txt/../../x", "/web/web.h"}) {
    SCOPED_TRACE(target);
    const std::string got =
        exchange(s.port(), "GET " + std::string(target) + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(status_of(got), 404) << got.substr(0, 200);
    // The password file has an entry that begins with root:, so this text in an answer would show
    // that the path had led to the file.
    EXPECT_FALSE(contains(got, "root:"));
  }
}

TEST(HttpTest, SameAddressGivesTheSameBytesWhileOthersAreServed) {
  running_server s;
  // Made before the threads start; after that the threads only read it and need no lock.
  std::vector<std::string> expected;
  for (const web_case& c : web_cases()) expected.push_back(testing::module_bytes(c, '4'));
  // Threads ask for every case in turns, with festgeld of other codes and
  // bad values in between.
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 6; ++t) {
    clients.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        // A connection per round: the server ends one after 100 requests.
        client connection(s.port());
        for (std::size_t i = 0; i < web_cases().size(); ++i) {
          // Each thread begins at its own position, thread 2 with case 2, so different reports are
          // being made at the same time. k below is the same position, used for the expected
          // bytes.
          const web_case& c = web_cases()[(i + static_cast<std::size_t>(t)) % web_cases().size()];
          const reply r = connection.get("/" + c.report + ".txt?" + c.query);
          const std::size_t k = (i + static_cast<std::size_t>(t)) % web_cases().size();
          if (!r || r.status != 200 || r.body() != expected[k]) {
            // The counter goes up with each wrong answer, but only the first three are printed, so
            // a general failure does not flood the output.
            if (wrong++ < 3) ADD_FAILURE() << c.name << ": " << (r ? std::to_string(r.status) + r.body().substr(0, 200) : r.error);
          }
          // Changes with round and thread, so neighbouring threads ask for different codes: round
          // 3 in thread 2 gives (3 + 2) % 4 = 1, the M.
          const char code = "JMTK"[(round + t) % 4];
          const std::string other = std::string("/festgeld.txt?kapital=777&zinssatz=1&von=01.01.1990"
                                                "&bis=02.02.1992&verzinsung=") + code;
          const reply o = connection.get(other);
          if (!o || o.status != 200) {
            if (wrong++ < 3) ADD_FAILURE() << other << ": " << (o ? std::to_string(o.status) + o.body().substr(0, 200) : o.error);
          }
          // A refused value on the same connection. The report asked for next must still have the
          // right bytes.
          const reply bad = connection.get("/festgeld.txt?kapital=-5");
          if (!bad || bad.status != 400) {
            if (wrong++ < 3) ADD_FAILURE() << "bad: " << (bad ? std::to_string(bad.status) : bad.error);
          }
        }
      }
    });
  }
  for (std::thread& c : clients) c.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The bytes of a PDF without the second it was drawn in.
std::string without_dates(const std::string& pdf) {
  // Matches a PDF date: "(D:", 14 digits and what follows up to the closing bracket, such as a
  // time zone. Other bytes stay, so two drawings of one report can be compared.
  return std::regex_replace(pdf, std::regex(R"(\(D:[0-9]{14}[^)]*\))"), "(D:)");
}

// Fetches each address once on its own and then all of them from 16 threads. State shared between
// two drawings would show as bytes that differ from the first ones.
TEST(HttpTest, ParallelPdfAndReportRequestsGiveTheBytesOfOneAtATime) {
  server_options o = running_server::small_limits();
  // As many workers as there are client threads, so the requests can be worked on side by side and
  // need not queue for one of 4 workers.
  o.workers = 16;
  running_server s(o);
  // The addresses, each with its bytes fetched one at a time first.
  struct one {
    std::string target;
    std::string bytes;
    bool pdf;
  };
  std::vector<one> all;
  for (const web_case& c : web_cases()) {
    // The empty ending asks for the HTML page, so each report is fetched in its three forms.
    for (const char* ext : {".txt", ".pdf", ""}) {
      const std::string target = "/" + c.report + ext + "?" + c.query;
      const reply r = get(s.port(), target);
      ASSERT_TRUE(r) << r.error;
      ASSERT_EQ(r.status, 200) << target;
      const bool pdf = std::string_view(ext) == ".pdf";
      all.push_back({target, pdf ? without_dates(r.body()) : r.body(), pdf});
    }
  }
  // The PDFs must differ from one another, or the test shows nothing.
  ASSERT_NE(all[1].bytes, all[4].bytes);
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 16; ++t) {
    clients.emplace_back([&, t] {
      // One connection carries all requests of the thread, 6 for each web case. As the server ends
      // a connection after 100 requests, this works for up to 16 cases (96 requests); more would
      // need a new connection in between.
      client connection(s.port());
      for (std::size_t i = 0; i < 2 * all.size(); ++i) {
        // Steps of 7 from a different start in each thread mix texts, PDFs and pages. As long as 7
        // does not divide the number of addresses, the two rounds ask for each address exactly
        // twice.
        const one& want = all[(i * 7 + static_cast<std::size_t>(t)) % all.size()];
        const reply r = connection.get(want.target);
        const bool same = r && r.status == 200 && (want.pdf ? without_dates(r.body()) : r.body()) == want.bytes;
        if (!same && wrong++ < 3) {
          ADD_FAILURE() << want.target << ": " << (r ? std::to_string(r.status) : r.error);
        }
      }
    });
  }
  for (std::thread& c : clients) c.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(HttpTest, RequestsThatRunOutOfMemoryGet503InGermanAndTheServerGoesOn) {
  running_server s;
  // A term of 99 years makes the report long, so building it needs blocks of 4 KiB or more and
  // runs into the failing allocations.
  const std::string query = "einzahlung=100&start=01%2F1996&laufzeit=99&zins=5+6+7";
  const std::vector<std::string> targets = {"/ratenplan.txt?" + query, "/ratenplan?" + query,
                                            "/ratenplan.pdf?" + query};
  std::vector<std::string> before;
  // Fetched while memory is to be had. This shows that the addresses work and keeps the bytes for
  // the comparison at the end.
  for (const std::string& t : targets) {
    const reply r = get(s.port(), t);
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(r.status, 200) << t;
    before.push_back(r.pdf_free_body());
  }
  for (int round = 0; round < 3; ++round) {
    for (const std::string& t : targets) {
      SCOPED_TRACE(t);
      client connection(s.port());
      // The flag acts on the whole process, this client included. It is therefore set after the
      // connection is made and taken back as soon as the answer is there.
      fail_large_allocations = true;
      const reply r = connection.get(t);
      fail_large_allocations = false;
      ASSERT_TRUE(r) << r.error;
      EXPECT_TRUE(r.status == 503 || r.status == 500) << r.status;
      EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_TRUE(contains(r.body(), "Speicher") || contains(r.body(), "Serverfehler")) << r.body();
      // The same connection, and the server, go on.
      const reply again = connection.get(t);
      ASSERT_TRUE(again) << again.error;
      EXPECT_EQ(again.status, 200);
    }
  }
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const reply r = get(s.port(), targets[k]);
    ASSERT_TRUE(r) << r.error;
    // After the failed attempts the answers must equal those from before, so a drawing that broke
    // off has left nothing behind that changes later ones.
    EXPECT_EQ(r.pdf_free_body(), before[k]) << targets[k];
  }
}

// A request made of the given pieces: the request line, the headers and
// what follows them.
std::string request(std::string_view line, std::string_view headers = "Host: localhost\r\n",
                    std::string_view rest = "") {
  // Adds the end of the request line and the blank line after the headers. The headers must bring
  // their own line ends. The rest goes out as given and no length is worked out for it, so a case
  // can announce a wrong one.
  return std::string(line) + "\r\n" + std::string(headers) + "\r\n" + std::string(rest);
}

// A chunked body of one chunk with the bytes.
std::string chunked(std::string_view bytes) {
  char size[16];
  // Chunk sizes are written in hexadecimal: 5000 bytes are announced as 1388. The chunk of size 0
  // after the data ends the body.
  std::snprintf(size, sizeof size, "%zx", bytes.size());
  return std::string(size) + "\r\n" + std::string(bytes) + "\r\n0\r\n\r\n";
}

// What a connection is sent, and every answer it must get, in order; after
// the last one the server closes it. A request the server misread would
// show as one more answer (the 404 of /nix) or a missing one.
struct framing_case {
  std::string name;
  std::string bytes;
  std::vector<int> statuses;
};

// Each case sends its bytes in one go on a new connection. The whole list of statuses and the
// close are compared, so a missing answer, an extra one and stray bytes all fail.
TEST(HostileRequestTest, EachRequestIsFramedStrictlyAndAnsweredOnce) {
  running_server s;
  // A complete request used as a body. If the server read it as a request, "a body after GET"
  // would give {200, 404, 200} and not {200, 200}.
  const std::string smuggled = request("GET /nix HTTP/1.1");
  // Put behind most cases. Its 200 shows that the connection went on after the request before it.
  // Where it is missing from the expected list, the server must have closed without reading on.
  const std::string last = request("GET / HTTP/1.1", "Host: localhost\r\nConnection: close\r\n");
  const std::string host = "Host: localhost\r\n";
  // Announces the true length of the body, for the cases in which the framing is correct.
  const auto sized = [&](std::string_view body) {
    return host + "Content-Length: " + std::to_string(body.size()) + "\r\n";
  };
  // The size counts the whole address including the 4 bytes "/?x=", so 4096 means 4092 letters.
  // That length is still accepted, and one letter more gives 414. The size must be at least 4, or
  // the subtraction would wrap around.
  const auto with_target = [&](std::size_t size) {
    std::string t = "/?x=";
    t += std::string(size - t.size(), 'a');
    return request("GET " + t + " HTTP/1.1", host + "Connection: close\r\n");
  };
  const framing_case cases[] = {
      // Bodies are read and dropped, never read as a request.
      {"a body after GET", request("GET / HTTP/1.1", sized(smuggled), smuggled) + last, {200, 200}},
      {"a body after POST", request("POST /festgeld HTTP/1.1", sized(smuggled), smuggled) + last, {405, 200}},
      {"a chunked body after POST",
       request("POST / HTTP/1.1", host + "Transfer-Encoding: chunked\r\n", chunked(smuggled)) + last, {405, 200}},
      {"a body over the limit", request("POST / HTTP/1.1", host + "Content-Length: 100000\r\n",
                                        std::string(100000, 'x')) + last, {413}},
      {"a chunked body over the limit",
       request("POST / HTTP/1.1", host + "Transfer-Encoding: chunked\r\n", chunked(std::string(5000, 'x'))) + last,
       {413}},
      // Framing that cannot be trusted: one 400, then the end.
      {"two lengths", request("GET / HTTP/1.1", host + "Content-Length: 0\r\nContent-Length: 39\r\n", smuggled) + last,
       {400}},
      {"a length and chunked",
       request("POST / HTTP/1.1", host + "Content-Length: 39\r\nTransfer-Encoding: chunked\r\n", smuggled) + last,
       {400}},
      {"a negative length", request("GET / HTTP/1.1", host + "Content-Length: -1\r\n") + last, {400}},
      {"a length with a sign", request("GET / HTTP/1.1", host + "Content-Length: +5\r\n", "xxxxx") + last, {400}},
      {"a bad chunk size", request("POST / HTTP/1.1", host + "Transfer-Encoding: chunked\r\n", "zz\r\n\r\n") + last,
       {400}},
      {"a space before the colon", request("GET / HTTP/1.1", "Host : localhost\r\n") + last, {400}},
      {"a NUL in a header", request("GET / HTTP/1.1", host + std::string("X: a\0b\r\n", 8)) + last, {400}},
      {"chunked GET", request("GET / HTTP/1.1", host + "Transfer-Encoding: chunked\r\n", chunked(smuggled)) + last,
       {400}},
      {"chunked HEAD", request("HEAD / HTTP/1.1", host + "Transfer-Encoding: chunked\r\n", chunked(smuggled)) + last,
       {400}},
      {"a transfer coding other than chunked",
       request("POST / HTTP/1.1", host + "Transfer-Encoding: gzip\r\n", smuggled) + last, {400}},
      {"a bad method, then a good request", request("G@T / HTTP/1.1") + last, {400}},
      {"a bad version, then a good request", request("GET / HTTP/1.x") + last, {400}},
      {"no version", "GET /\r\n" + host + "\r\n" + last, {400}},
      {"bare LF after the request line", "GET / HTTP/1.1\n" + host + "\r\n" + last, {400}},
      {"bare LF everywhere", "GET / HTTP/1.1\nHost: localhost\n\n" + last, {400}},
      {"bare LF after a header", "GET / HTTP/1.1\r\nHost: localhost\nX: y\r\n\r\n" + last, {400}},
      {"no request line", "\r\n\r\n" + last, {400}},
      {"garbage", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + "\r\n\r\n" + last, {400}},
      {"HTTP/2 as text", request("GET / HTTP/2.0") + last, {400}},
      {"HTTP/0.9 without a version", "GET /\r\n\r\n" + last, {400}},
      // Host.
      {"HTTP/1.1 without Host", request("GET / HTTP/1.1", "") + last, {400}},
      {"two Hosts", request("GET / HTTP/1.1", host + host) + last, {400}},
      {"HTTP/1.0 without Host", request("GET / HTTP/1.0", ""), {200}},
      {"a foreign Host", request("GET / HTTP/1.1", "Host: example.com\r\n") + last, {421}},
      {"a foreign Host with a loopback name in it", request("GET / HTTP/1.1", "Host: 127.0.0.1.example.com\r\n") + last,
       {421}},
      {"localhost under a domain", request("GET / HTTP/1.1", "Host: localhost.example.com\r\n") + last, {421}},
      {"a private address", request("GET / HTTP/1.1", "Host: 10.0.0.1:8437\r\n") + last, {421}},
      {"another IPv6 address", request("GET / HTTP/1.1", "Host: [::2]\r\n") + last, {421}},
      {"a port that is no number", request("GET / HTTP/1.1", "Host: localhost:80x\r\n") + last, {421}},
      {"loopback names, with and without a port",
       request("GET / HTTP/1.1", "Host: localhost\r\n") + request("GET / HTTP/1.1", "Host: LOCALHOST:8437\r\n") +
           request("GET / HTTP/1.1", "Host: 127.0.0.1\r\n") + request("GET / HTTP/1.1", "Host: 127.1.2.3:80\r\n") +
           request("GET / HTTP/1.1", "Host: [::1]\r\n") + request("GET / HTTP/1.1", "Host: [::1]:8437\r\n") + last,
       {200, 200, 200, 200, 200, 200, 200}},
      // Sizes.
      {"an address of 4096 bytes", with_target(4096), {200}},
      {"an address of 4 KB and one byte", with_target(4097), {414}},
      {"an address of 8 KB", with_target(8192), {414}},
      {"an address of 80 KB", with_target(81920), {414}},
      {"one header over the head limit", request("GET / HTTP/1.1", host + "X-Big: " + std::string(20000, 'b') + "\r\n"),
       {431}},
      {"many headers over the head limit", request("GET / HTTP/1.1", [&] {
         std::string h = host;
         // The 3000 lines have 9 to 12 bytes each and come to 34890 bytes together. None of them
         // is long, so this case tests the limit on the whole head, where the one before it uses a
         // single large header.
         for (int i = 0; i < 3000; ++i) h += "X-H" + std::to_string(i) + ": v\r\n";
         return h;
       }()), {431}},
      // Requests the pages refuse, on a connection that goes on.
      {"an unknown method", request("BREW /festgeld HTTP/1.1") + last, {405, 200}},
      {"bad percent-encoding", request("GET /?kapital=%G1 HTTP/1.1") + last, {400, 200}},
      {"invalid UTF-8", request("GET /?titel1=%C3%28 HTTP/1.1") + last, {400, 200}},
      {"raw invalid UTF-8", request("GET /?titel1=\xC3\x28\xFF HTTP/1.1") + last, {400, 200}},
      {"bad percent-encoding in the path", request("GET /fest%geld HTTP/1.1") + last, {404, 200}},
      {"path traversal", request("GET /../../../../etc/passwd HTTP/1.1") + last, {404, 200}},
      {"encoded traversal", request("GET /..%2F..%2Fetc%2Fpasswd HTTP/1.1") + last, {404, 200}},
      {"absolute form", request("GET http://127.0.0.1/etc/passwd HTTP/1.1") + last, {404, 200}},
      {"pipelined requests", request("GET / HTTP/1.1") + smuggled + last, {200, 404, 200}},
  };
  for (const framing_case& c : cases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    // The five seconds are an upper bound. closed tells whether the server ended the connection or
    // the time simply ran out.
    const std::string got = exchange(s.port(), c.bytes, 5000ms, &closed);
    EXPECT_EQ(statuses_of(got), c.statuses) << testing::visible(got.substr(0, 600));
    EXPECT_TRUE(closed) << "the server left the connection open";
    EXPECT_FALSE(contains(got, "root:"));
  }
  expect_serving(s.port());
}

TEST(HostileRequestTest, SlowClientsAreCutOffAndOthersServed) {
  running_server s;
  // Clients that send a byte of their headers every 100 ms and never end.
  std::vector<int> slow;
  // Three times as many slow clients as the server has workers. If a slow client kept a worker to
  // itself, the normal request below would not get through in time.
  for (int i = 0; i < 12; ++i) {
    const int fd = connect_to(s.port());
    ASSERT_GE(fd, 0);
    ::send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  std::atomic<bool> served{false};
  // Runs on a thread of its own, because the main thread must go on sending for the slow clients
  // while this request is made.
  std::thread normal([&] {
    std::this_thread::sleep_for(300ms);
    const reply r = get(s.port(), "/");
    served = r && r.status == 200;
  });
  // Each slow client is cut off within the request time (1,5 s) plus the
  // time it waits for a worker; 12 s is far more than enough.
  std::vector<bool> cut(slow.size(), false);
  const steady::time_point end = steady::now() + 12s;
  while (steady::now() < end) {
    bool all = true;
    for (std::size_t i = 0; i < slow.size(); ++i) {
      if (cut[i]) continue;
      // A further header byte in each turn keeps the client from falling silent, so the limit on
      // the whole request has to end it. A failing send means that the server has already closed.
      if (::send(slow[i], "X", 1, MSG_NOSIGNAL) <= 0) cut[i] = true;
      pollfd p{slow[i], POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) {
        char b[512];
        // Takes in what the server may have answered, so the close behind it is seen in a later
        // turn. 0 or an error is that close.
        if (::recv(slow[i], b, sizeof b, MSG_DONTWAIT) <= 0) cut[i] = true;
      }
      all = all && cut[i];
    }
    if (all) break;
    std::this_thread::sleep_for(100ms);
  }
  normal.join();
  for (std::size_t i = 0; i < slow.size(); ++i) {
    EXPECT_TRUE(cut[i]) << "slow client " << i << " still connected";
    ::close(slow[i]);
  }
  EXPECT_TRUE(served.load()) << "a normal request was not served beside the slow clients";
  expect_serving(s.port());
}

TEST(HostileRequestTest, ManyIdleConnectionsNeitherBlockOthersNorStayOpen) {
  server_options options = running_server::small_limits();
  // Raised from 64 so that 200 connections fit in, and their end is brought about by the idle time
  // rather than by their number.
  options.connections = 256;
  running_server s(options);
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = connect_to(s.port());
    ASSERT_GE(fd, 0) << i;
    idle.push_back(fd);
  }
  // Served while the idle ones are still open.
  expect_serving(s.port());
  // Every idle one is closed (or turned away with 503) in bounded time.
  int open = 0;
  for (const int fd : idle) {
    const std::string got = read_until_closed(fd, 10000ms);
    // On a closed socket poll reports something to read and recv gives 0 or an error. A socket
    // that is still open and silent reports nothing and is counted as open.
    pollfd p{fd, POLLIN, 0};
    char b;
    const bool closed = ::poll(&p, 1, 0) > 0 && ::recv(fd, &b, 1, MSG_DONTWAIT) <= 0;
    if (!closed) ++open;
    // These clients sent no request, so the one answer they may get is the 503 of a server that is
    // full.
    EXPECT_TRUE(got.empty() || status_of(got) == 503) << got.substr(0, 100);
    ::close(fd);
  }
  EXPECT_EQ(open, 0);
  expect_serving(s.port());
}

TEST(HostileRequestTest, ConnectionsBeyondTheQueueAreTurnedAwayWith503) {
  running_server s;  // 64 connections
  std::vector<int> idle;
  // 36 more than the limit. The server may close idle ones while others are still connecting, so
  // the test asks for at least one 503 and not for a fixed number.
  for (int i = 0; i < 100; ++i) idle.push_back(connect_to(s.port()));
  int busy = 0;
  for (const int fd : idle) {
    const std::string got = read_until_closed(fd, 10000ms);
    if (status_of(got) == 503) ++busy;
    ::close(fd);
  }
  EXPECT_GT(busy, 0);
  expect_serving(s.port());
}

// Twenty clients stay connected across the stop, one of them with half a request. Their sockets
// are closed only after stop() has returned, so it cannot have been the clients' closing that let
// the workers finish.
TEST(HostileRequestTest, StopEndsTheServerWithClientsStillConnected) {
  auto s = std::make_unique<running_server>();
  std::vector<int> fds;
  for (int i = 0; i < 20; ++i) fds.push_back(connect_to(s->port()));
  ::send(fds[0], "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
  s->stop();  // returns: run() ended, every worker joined
  for (const int fd : fds) ::close(fd);
}

// The quantomat program, started as a child with standard error in a pipe.
class serve_process {
 public:
  // The settings of environment are added to the child's environment; with
  // address_space, its virtual memory is limited to that many bytes (as
  // ulimit -v does).
  explicit serve_process(const std::vector<std::string>& args,
                         std::vector<std::string> environment = {},
                         rlim_t address_space = RLIM_INFINITY) {
    int err[2];
    EXPECT_EQ(::pipe(err), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (address_space != RLIM_INFINITY) {
        // Set between fork and exec, so the limit holds for the child and its program but not for
        // the test process.
        const rlimit limit{address_space, address_space};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      ::dup2(err[1], 2);
      ::close(err[0]);
      ::close(err[1]);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      // putenv puts the string itself into the environment and not a copy, so it must stay alive
      // until execv. The constructor's parameter does.
      for (std::string& setting : environment) ::putenv(setting.data());
      std::vector<char*> argv;
      std::string program = QUANTOMAT_PROGRAM;
      argv.push_back(program.data());
      // execv wants pointers to writable text, which the const args cannot give. The copy must not
      // change once the pointers into it are taken.
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(err[1]);
    // The parent has closed its own writing end by now. If it kept that open, reading would not
    // come to an end of file when the child ends.
    err_ = err[0];
  }
  ~serve_process() {
    // A status of 0 or more means that the child has been collected. Its process number may then
    // belong to another process, so it must not be signalled again.
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      wait_for_exit(5s);
    }
    ::close(err_);
  }

  // Reads standard error until the line that names the address; the port.
  int port() {
    const steady::time_point end = steady::now() + 10s;
    while (steady::now() < end) {
      const std::size_t at = err_text_.find("http://127.0.0.1:");
      if (at != std::string::npos && err_text_.find('/', at + 17) != std::string::npos) {
        return std::stoi(err_text_.substr(at + 17));
      }
      // False here means that the pipe has ended, so the server is gone without naming an address
      // and -1 is returned at once.
      if (!read_some(100ms)) break;
    }
    return -1;
  }

  // The exit status (128 + n for signal n), or -1 when it did not end in time.
  int wait_for_exit(std::chrono::milliseconds at_most) {
    const steady::time_point end = steady::now() + at_most;
    while (status_ < 0 && steady::now() < end) {
      int raw = 0;
      const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
      if (done == pid_) {
        // The shell's way of counting: an exit gives its own status, and an end through signal 9
        // gives 137.
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      } else {
        // Keeps emptying the pipe while waiting. A child that writes more than the pipe holds
        // would block and not end.
        read_some(20ms);
      }
    }
    // Takes in what the child wrote last, so err() is complete for the checks that follow.
    while (read_some(0ms)) {
    }
    return status_;
  }

  void signal(int sig) { ::kill(pid_, sig); }
  const std::string& err() const { return err_text_; }

 private:
  bool read_some(std::chrono::milliseconds wait) {
    pollfd p{err_, POLLIN, 0};
    // When nothing arrives, the result depends on the wait: with a wait it is true, so callers
    // keep trying until their own time is up; with 0 it is false, which ends the loop that empties
    // the pipe.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return wait.count() > 0;
    char b[1024];
    const ssize_t n = ::read(err_, b, sizeof b);
    if (n <= 0) return false;
    err_text_.append(b, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int err_ = -1;
  // Stays -1 until the child has been collected. Both wait_for_exit and the destructor go by this.
  int status_ = -1;
  std::string err_text_;
};

TEST(ServeCommandTest, ServesAndStopsCleanlyOnSigtermAndSigint) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    // The system picks the port, and port() reads it from the address the server prints.
    serve_process p({"serve", "--listen", "127.0.0.1:0"});
    const int port = p.port();
    ASSERT_GT(port, 0) << p.err();
    expect_serving(port);
    // An open idle connection does not hold the stop up.
    const int idle = connect_to(port);
    p.signal(sig);
    // 0 shows that the program caught the signal and ended in order. A child that SIGTERM had
    // simply ended would give 143.
    EXPECT_EQ(p.wait_for_exit(10s), 0) << p.err();
    ::close(idle);
  }
}

// Starts the program under four limits and accepts three outcomes: it does not start and says why,
// it answers with the page or an error in German, or it ends with its own message and status 2. An
// end through a signal would give 128 or more and fail the test.
TEST(ServeCommandTest, UnderAMemoryLimitItServesWhatItCanAndNeverAborts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit a limit on the address space";
#else
  const std::string page = "/ratenplan?einzahlung=100&start=01%2F1996&laufzeit=99&zins=5+6+7";
  // Limits at which the server gets fewer threads than it asks for, and at
  // which a long page runs out of memory.
  for (const rlim_t megabytes : {120, 150, 200, 300}) {
    SCOPED_TRACE(std::to_string(megabytes) + " MB");
    // The shift turns megabytes into the bytes the limit is given in: 120 << 20 is 125829120.
    serve_process p({"serve", "--listen", "127.0.0.1:0"}, {}, megabytes << 20);
    const int port = p.port();
    if (port < 0) {
      // Not even started: a named fault and status 1.
      EXPECT_EQ(p.wait_for_exit(10s), 1) << p.err();
      EXPECT_TRUE(contains(p.err(), "quantomat serve: ")) << p.err();
      continue;
    }
    bool ended = false;
    // Asks three times, so a page refused for want of memory must leave a server that still
    // answers in the next round.
    for (int round = 0; round < 3 && !ended; ++round) {
      expect_serving(port);
      const reply r = get(port, page);
      if (!r) {
        // The exact arithmetic cannot unwind from a failed allocation: then
        // the server ends with the named line and status 2, never an abort.
        EXPECT_EQ(p.wait_for_exit(10s), 2) << p.err();
        EXPECT_TRUE(contains(p.err(), "zu wenig Speicher")) << p.err();
        ended = true;
        break;
      }
      EXPECT_TRUE(r.status == 200 || r.status == 500 || r.status == 503) << r.status;
      if (r.status != 200) {
        EXPECT_TRUE(contains(r.body(), "Speicher") || contains(r.body(), "Serverfehler")) << r.body();
      }
    }
    // The server has already ended and its status has been checked, so there is nothing left to
    // signal.
    if (ended) continue;
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait_for_exit(10s), 0) << p.err();
  }
#endif
}

TEST(ServeCommandTest, ListensOnTheLoopbackByDefaultAndRefusesBadAddresses) {
  const testing::run_result help = testing::run_program(QUANTOMAT_PROGRAM, {"serve", "--help"}, {});
  EXPECT_TRUE(contains(help.out, "127.0.0.1:8437")) << help.out;

  struct listen_case {
    const char* typed;
    std::string german;
  };
  // Each form of the address has its own message, and the whole text is compared. The two IPv6
  // entries show that an address with several colons is not split at one of them but refused with
  // a hint about the brackets.
  const listen_case cases[] = {
      {"8437", "der Port fehlt; geben Sie HOST:PORT an, wie 127.0.0.1:8437"},
      {"127.0.0.1:", "der Port fehlt; geben Sie HOST:PORT an, wie 127.0.0.1:8437"},
      {":8437", "der Host fehlt; geben Sie HOST:PORT an, wie 127.0.0.1:8437"},
      {"127.0.0.1:99999", "Port 99999 liegt über 65535; Ports gehen von 0 bis 65535"},
      {"127.0.0.1:80x", "Port \"80x\" ist keine Zahl; Ports gehen von 0 bis 65535"},
      {"127.0.0.1:-1", "Port \"-1\" ist keine Zahl; Ports gehen von 0 bis 65535"},
      {"::1:80", "eine IPv6-Adresse steht in eckigen Klammern, wie [::1]:8437"},
      {"[::1:80", "eine IPv6-Adresse steht in eckigen Klammern, wie [::1]:8437"},
  };
  for (const listen_case& c : cases) {
    // Sets the language variables itself, so the result does not depend on the environment the
    // tests are started in. C.UTF-8 gives the German texts, and en_US.UTF-8 further down gives
    // English.
    const testing::run_result r = testing::run_program(
        QUANTOMAT_PROGRAM, {"serve", "--listen", c.typed}, {.env = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=C.UTF-8"}});
    EXPECT_EQ(r.exit_status, 2) << c.typed;
    EXPECT_EQ(r.err, "quantomat serve: --listen \"" + std::string(c.typed) + "\": " + c.german + "\n");
  }
  // Control bytes of the value are shown escaped, never raw.
  const testing::run_result escaped =
      testing::run_program(QUANTOMAT_PROGRAM, {"serve", "--listen", "\x1b[31m\a:80x"}, {});
  EXPECT_EQ(escaped.exit_status, 2);
  EXPECT_TRUE(contains(escaped.err, "\"\\x1B[31m\\x07:80x\"")) << escaped.err;
  EXPECT_FALSE(contains(escaped.err, "\x1b")) << escaped.err;
  EXPECT_FALSE(contains(escaped.err, "\a")) << escaped.err;
  const testing::run_result english = testing::run_program(
      QUANTOMAT_PROGRAM, {"serve", "--listen", "127.0.0.1:99999"}, {.env = {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"}});
  EXPECT_EQ(english.err,
            "quantomat serve: --listen \"127.0.0.1:99999\": port 99999 is above 65535; ports go "
            "from 0 to 65535\n");
  // A port that is taken.
  running_server s;
  const std::string taken = "127.0.0.1:" + std::to_string(s.port());
  const testing::run_result r = testing::run_program(QUANTOMAT_PROGRAM, {"serve", "--listen", taken}, {});
  // Status 1 and not 2: the address is well formed, and only listening on it fails because the
  // server above holds the port.
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(contains(r.err, "kann nicht auf \"" + taken + "\" lauschen")) << r.err;
}

TEST(ServeCommandTest, ThePageSpeaksGermanWhateverTheServersLocale) {
  // The server is told to speak English through all four variables, yet the answers below must be
  // in German.
  serve_process p({"serve", "--listen", "127.0.0.1:0"},
                  {"LANGUAGE=en", "LC_ALL=en_US.UTF-8", "LC_MESSAGES=en_US.UTF-8", "LANG=en_US.UTF-8"});
  const int port = p.port();
  ASSERT_GT(port, 0) << p.err();
  // 1996 is a leap year, so 30.02. is one day too many, and the message names 29 days. The escapes
  // stand for what a browser sends: + is a space and %2F a slash, so the method arrives as
  // act/356.
  const std::string query =
      "kapital=10.000+EUR&zinssatz=5&von=30.02.1996&bis=01.01.2001&verzinsung=j&zinsmethode=act%2F356";
  const reply download = get(port, "/festgeld.txt?" + query);
  ASSERT_TRUE(download);
  EXPECT_EQ(download.status, 400);
  // The faulty date decides no currency, so the amount's unit is no second fault.
  EXPECT_EQ(download.body(),
            "von: \"30.02.1996\" ist kein Kalenderdatum: der Februar 1996 hat 29 Tage\n"
            "zinsmethode: \"act/356\" ist keine Zinsmethode; gemeint ist wohl \"act/365\"\n");
  const reply page = get(port, "/festgeld?" + query);
  ASSERT_TRUE(page);
  EXPECT_TRUE(contains(page.body(), "ist kein Kalenderdatum: der Februar 1996 hat 29 Tage"));
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait_for_exit(10s), 0) << p.err();
}

// The command line of a report for the inputs of a query.
std::vector<std::string> command_line(const web_case& c) {
  std::vector<std::string> args = {c.report};
  // The path /x only completes the address; what is used is the query. Parsing it turns escapes
  // into plain text, so the program gets the values in the form a user would type.
  for (const auto& [name, value] : parse_target("/x?" + c.query).query) {
    // This input is a switch without a value on the command line. With any value other than N it
    // takes the general form at the end.
    if (name == "kapitalverzehr" && value == "N") {
      args.push_back("--ohne-kapitalverzehr");
    } else if (name == "zins") {
      args.push_back("--zins");
      // One query value holds several rates, while the command line takes them as separate
      // arguments: zins=5+6+7 becomes --zins 5 6 7.
      std::istringstream rates(value);
      for (std::string rate; rates >> rate;) args.push_back(rate);
    } else {
      args.push_back("--" + name);
      args.push_back(value);
    }
  }
  return args;
}

// Makes each report twice from the same inputs, once with the program in a folder and once as a
// download, and compares the bytes, so the two ways cannot drift apart unnoticed.
TEST(ServeCommandTest, TextDownloadIsWhatTheCommandLineAppends) {
  running_server s;
  for (const web_case& c : web_cases()) {
    SCOPED_TRACE(c.name);
    // A new folder for each case. The program appends to QUANTOMA.TXT, so in a shared folder the
    // file would also hold the reports of earlier cases.
    testing::scratch_dir dir;
    const testing::run_result r = testing::run_program(QUANTOMAT_PROGRAM, command_line(c), {.cwd = dir.path()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::optional<std::string> appended = dir.read("QUANTOMA.TXT");
    ASSERT_TRUE(appended);
    const reply download = get(s.port(), "/" + c.report + ".txt?" + c.query);
    ASSERT_TRUE(download);
    EXPECT_TRUE(same_report(*appended, download.body()));
  }
}

}  // namespace
}  // namespace quantomat::web
