/*
 * Runs a helper program as a child process and trades framed messages with it over a socket pair.
 * The parent's side starts the child when a request needs it, takes its first message as the sign
 * that it is ready, then sends a request and reads the answer. When an exchange fails, the child
 * is ended and reaped, the caller learns how it ended, and the next request starts a new one. The
 * child's side is the loop at the bottom, which announces itself and then answers until the socket
 * closes.
 */
#include "worker/worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

extern char** environ;

namespace quantomat::worker {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kNumberSize = 8;
// Parts of a message written by one system call.
constexpr std::size_t kPartsPerWrite = 256;

// Low byte first whatever the machine's own order: 258 becomes the bytes 2, 1 and six zeros.
void put_number(std::string& out, std::uint64_t n) {
  for (std::size_t i = 0; i < kNumberSize; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

std::uint64_t number_at(const char* p) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < kNumberSize; ++i) {
    // Without the step through unsigned char, a byte above 0x7F would be sign-extended where char
    // is signed and would set all the higher bits.
    n |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  }
  return n;
}

// Writes the buffers whole, again after EINTR and short writes.
int write_buffers(int fd, std::vector<iovec>& buffers) {
  std::size_t first = 0;
  while (first < buffers.size()) {
    msghdr m{};
    m.msg_iov = buffers.data() + first;
    m.msg_iovlen = std::min(buffers.size() - first, kPartsPerWrite);
    ssize_t n = ::sendmsg(fd, &m, MSG_NOSIGNAL);
    // sendmsg works on sockets alone; for another kind of descriptor, such as a pipe, the same
    // buffers go through writev.
    if (n < 0 && errno == ENOTSOCK) n = ::writev(fd, m.msg_iov, static_cast<int>(m.msg_iovlen));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    auto done = static_cast<std::size_t>(n);
    // Skips what was written whole and cuts the buffer that was written in part. With buffers of
    // 24, 5 and 10 bytes and 27 written, the first is passed, and the second goes on at its byte 3
    // with 2 left.
    while (first < buffers.size() && done >= buffers[first].iov_len) {
      done -= buffers[first].iov_len;
      ++first;
    }
    if (done > 0) {
      buffers[first].iov_base = static_cast<char*>(buffers[first].iov_base) + done;
      buffers[first].iov_len -= done;
    }
  }
  return 0;
}

// Reads exactly size bytes into out before the deadline.
std::optional<receive_fault> read_exactly(int fd, char* out, std::size_t size, clock::time_point deadline) {
  std::size_t got = 0;
  while (got < size) {
    if (deadline != kNoDeadline) {
      // Rounded up, so that a last fraction of a millisecond is still waited for and not taken as
      // time run out.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
      if (left.count() <= 0) return receive_fault::timed_out;
      pollfd p{fd, POLLIN, 0};
      // The cap keeps the value within an int; after a shorter wait the loop works out the time
      // left and polls again.
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
      if (ready < 0 && errno != EINTR) return receive_fault::failed;
      if (ready <= 0) continue;
    }
    const ssize_t n = ::read(fd, out + got, size - got);
    // The other end has closed, perhaps in the middle of a message; the bytes read so far are then
    // of no use to the caller.
    if (n == 0) return receive_fault::closed;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno == ECONNRESET ? receive_fault::closed : receive_fault::failed;
    }
    got += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace

namespace {

// What comes before the parts: the total after its own field, the count,
// each part's length.
std::string message_head(std::span<const std::string_view> parts) {
  std::string head;
  head.reserve(kNumberSize * (parts.size() + 2));
  // For the parts "ab" and "cde" the total is 8 * 3 + 5 = 29, followed by the count 2 and the
  // lengths 2 and 3; with the total's own field the message takes 37 bytes.
  std::uint64_t total = kNumberSize * (parts.size() + 1);
  for (const std::string_view part : parts) total += part.size();
  put_number(head, total);
  put_number(head, parts.size());
  for (const std::string_view part : parts) put_number(head, part.size());
  return head;
}

}  // namespace

int send_message(int fd, std::span<const std::string_view> parts) {
  std::string head = message_head(parts);
  std::vector<iovec> buffers;
  buffers.reserve(parts.size() + 1);
  buffers.push_back({head.data(), head.size()});
  for (const std::string_view part : parts) {
    // An empty part is told by its zero length in the head alone. The cast is needed because iovec
    // has no const pointer; the bytes are only read.
    if (!part.empty()) buffers.push_back({const_cast<char*>(part.data()), part.size()});
  }
  return write_buffers(fd, buffers);
}

std::string encode_message(std::span<const std::string_view> parts) {
  std::string bytes = message_head(parts);
  for (const std::string_view part : parts) bytes += part;
  return bytes;
}

std::variant<message, receive_fault> receive_message(int fd, std::size_t max_bytes,
                                                     clock::time_point deadline) {
  char field[kNumberSize];
  if (const auto fault = read_exactly(fd, field, kNumberSize, deadline)) return *fault;
  const std::uint64_t total = number_at(field);
  // Checked before the allocation, so a wrong length can't ask for more than max_bytes. The same
  // fault also stands for a malformed message, here and below.
  if (total > max_bytes || total < kNumberSize) return receive_fault::too_large;
  std::string bytes(total, '\0');
  if (const auto fault = read_exactly(fd, bytes.data(), bytes.size(), deadline)) return *fault;
  const std::uint64_t count = number_at(bytes.data());
  // Divides instead of multiplying, since a huge count times 8 could overflow and pass. With a
  // total of 29, at most (29 - 8) / 8 = 2 lengths fit.
  if (count > (total - kNumberSize) / kNumberSize) return receive_fault::too_large;
  std::size_t at = kNumberSize * (count + 1);
  message parts;
  parts.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t size = number_at(bytes.data() + kNumberSize * (i + 1));
    // at never exceeds total, so the subtraction can't wrap, while at + size could.
    if (size > total - at) return receive_fault::too_large;
    parts.emplace_back(bytes, at, size);
    at += size;
  }
  if (at != total) return receive_fault::too_large;
  return parts;
}

std::string describe(const ending& e) {
  switch (e.what) {
    case ending::kind::exited:
      return "ended with status " + std::to_string(e.number);
    case ending::kind::signaled: {
      // Gives the name without its SIG, or null for a number it doesn't know.
      const char* name = ::sigabbrev_np(e.number);
      return "ended by signal " + std::to_string(e.number) + (name ? std::string(" (SIG") + name + ")" : "");
    }
    case ending::kind::timed_out:
      return "gave no answer in time and was ended";
    case ending::kind::not_started:
      return std::string("could not be started: ") + std::strerror(e.number);
    case ending::kind::broken:
      return "sent no well-formed answer and was ended";
  }
  return "ended";
}

process::process(std::vector<std::string> command, std::size_t max_answer)
    : command_(std::move(command)), max_answer_(max_answer) {}

process::~process() {
  if (pid_ > 0) end(receive_fault::closed);
}

std::optional<ending> process::start(clock::time_point deadline) {
  // A child already running is kept, so calling this before each request costs nothing.
  if (pid_ > 0) return std::nullopt;
  if (command_.empty()) return ending{ending::kind::not_started, ENOENT};
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return ending{ending::kind::not_started, errno};
  }
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&files);
  ::posix_spawnattr_init(&attributes);
  // The socket as descriptor 3 and nothing else beyond the standard three:
  // a client connection held open here would never close for its client.
  ::posix_spawn_file_actions_adddup2(&files, ends[1], kRequestFd);
  ::posix_spawn_file_actions_addclosefrom_np(&files, kRequestFd + 1);
  // A child inherits the blocked and ignored signals of its parent; these sets give it an empty
  // mask and default actions. Its own process group keeps terminal signals such as Ctrl-C from
  // reaching it directly.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &all);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argv;
  for (std::string& a : command_) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, argv.front(), &files, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&files);
  ::posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  // posix_spawn returns its error instead of setting errno. The child's end is closed here in
  // either case, as a copy left open would keep the child's exit from showing as a closed socket.
  if (error != 0) {
    ::close(ends[0]);
    return ending{ending::kind::not_started, error};
  }
  pid_ = pid;
  socket_ = ends[0];
  // What the ready message says is not looked at; that it came whole and in time is enough.
  auto ready = receive_message(socket_, 4096, deadline);
  if (std::holds_alternative<message>(ready)) return std::nullopt;
  return end(std::get<receive_fault>(ready));
}

// One deadline covers both the start and the answer. A failed request is not sent again; the
// caller gets the ending.
outcome process::ask(std::span<const std::string_view> request, clock::time_point deadline) {
  if (std::optional<ending> failed = start(deadline)) return *failed;
  // A process that cannot take the request has ended or is ending.
  if (send_message(socket_, request) != 0) return end(receive_fault::closed);
  auto answer = receive_message(socket_, max_answer_, deadline);
  if (message* m = std::get_if<message>(&answer)) return std::move(*m);
  return end(std::get<receive_fault>(answer));
}

void process::kill_now() {
  // end() holds this lock from before it reaps until pid_ is -1, so the signal can't hit another
  // process that was given the same number. Reaping is left to end().
  std::lock_guard<std::mutex> lock(reaping_);
  if (const pid_t pid = pid_.load(); pid > 0) ::kill(pid, SIGKILL);
}

// Needs a started child. Closing the socket first lets a child waiting in answer_requests see the
// end and return.
ending process::end(receive_fault fault) {
  ::close(socket_);
  socket_ = -1;
  std::lock_guard<std::mutex> lock(reaping_);
  const pid_t pid = pid_.load();
  // One whose socket closed is ending by itself and gets a moment; one that
  // is late or sent something else may run on and is killed.
  if (fault != receive_fault::closed) ::kill(pid, SIGKILL);
  int status = 0;
  // Looks every 10 ms and kills at the hundredth wait, so a child that doesn't end by itself holds
  // this up for about a second.
  for (int waited = 0;; ++waited) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // There is no child left to wait for; its status is unknown and is reported as exit status 0.
    if (done < 0 && errno != EINTR) {
      status = 0;
      break;
    }
    if (waited == 100) ::kill(pid, SIGKILL);
    std::this_thread::sleep_for(10ms);
  }
  pid_ = -1;
  // The child's own status counts only when the socket closed. After the other faults it was
  // killed from here, so signal 9 would hide the real reason.
  switch (fault) {
    case receive_fault::closed:
      if (WIFSIGNALED(status)) return {ending::kind::signaled, WTERMSIG(status)};
      return {ending::kind::exited, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
    case receive_fault::timed_out:
      return {ending::kind::timed_out, 0};
    case receive_fault::too_large:
    case receive_fault::failed:
      break;
  }
  return {ending::kind::broken, 0};
}

// Sends the ready message that start() waits for, then takes one request at a time. Returns 0 when
// the requester closes the socket and 1 on other faults, fit for use as an exit status.
int answer_requests(int fd, std::span<const std::string_view> ready,
                    const std::function<message(message&&)>& answer) {
  if (send_message(fd, ready) != 0) return 1;
  for (;;) {
    auto request = receive_message(fd, std::size_t{1} << 30);
    if (auto* fault = std::get_if<receive_fault>(&request)) return *fault == receive_fault::closed ? 0 : 1;
    const message reply = answer(std::move(std::get<message>(request)));
    // These views point into reply, which has to live until the send is done.
    const std::vector<std::string_view> parts(reply.begin(), reply.end());
    if (send_message(fd, parts) != 0) return 1;
  }
}

}  // namespace quantomat::worker
