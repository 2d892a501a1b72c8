// Work done in a process of its own, so that a library which ends its
// process (an allocation it cannot survive, an assertion, a thread it could
// not start) ends that work and nothing else: messages of byte strings over
// a socket, and a process started from an executable that answers request
// after request on it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quantomat::worker {

// A message: byte strings of any content.
using message = std::vector<std::string>;

using clock = std::chrono::steady_clock;
inline constexpr clock::time_point kNoDeadline = clock::time_point::max();

// Writes the message to fd: its number of parts, then each part's length
// and bytes (numbers as 8 bytes, least significant first). Returns 0 or the
// errno of the failed write; a closed peer is EPIPE, never SIGPIPE.
int send_message(int fd, std::span<const std::string_view> parts);

// The bytes send_message writes for the parts: equal only for equal parts,
// so that they can serve as a key.
std::string encode_message(std::span<const std::string_view> parts);

// Why no message was read.
enum class receive_fault {
  closed,     // the peer closed its end before a whole message
  timed_out,  // the deadline passed
  too_large,  // the message says it holds more than the bytes allowed
  failed,     // a read failed (errno)
};

// Reads one message from fd, waiting until the deadline; a message of more
// than max_bytes in all is refused before its bytes are read.
std::variant<message, receive_fault> receive_message(int fd, std::size_t max_bytes,
                                                     clock::time_point deadline = kNoDeadline);

// How a process ended that gave no answer.
struct ending {
  enum class kind {
    exited,       // number: its exit status
    signaled,     // number: the signal that ended it
    timed_out,    // no answer before the deadline; it was killed
    not_started,  // number: the errno of the failed start
    broken,       // it sent something that is no message (too large, cut off)
  };
  kind what = kind::exited;
  int number = 0;
};

// The ending in a few words for a log: "ended by signal 11 (SIGSEGV)".
std::string describe(const ending& e);

// An answer, or how the process ended without one.
using outcome = std::variant<message, ending>;

// A process started from an executable that answers each request on its
// file descriptor 3 with one message (answer_requests below). Its first
// message says it is ready. It runs in a process group of its own, so that
// the signals of a terminal reach only the caller, and inherits no other
// descriptor. Not for several threads at once.
class process {
 public:
  // command: the executable's path and its arguments, argv[0] first; an
  // answer of more than max_answer bytes ends the process.
  process(std::vector<std::string> command, std::size_t max_answer);
  // Closes the socket and waits a moment for the process to end, then
  // kills it.
  ~process();
  process(const process&) = delete;
  process& operator=(const process&) = delete;

  // Starts the process unless it runs and waits until the deadline for its
  // ready message. Nothing when it is ready; how it ended otherwise.
  std::optional<ending> start(clock::time_point deadline);
  // Sends the request and waits until the deadline for the answer,
  // starting the process first where it does not run. Without an answer
  // the process is ended; the next call starts a new one.
  outcome ask(std::span<const std::string_view> request, clock::time_point deadline);
  // The process id while it runs, else -1.
  pid_t pid() const { return pid_.load(); }
  // Kills the process now, from any thread: a call under way returns with
  // its ending.
  void kill_now();

 private:
  // Ends the process after the fault; how it ended.
  ending end(receive_fault fault);

  std::vector<std::string> command_;
  std::size_t max_answer_;
  std::atomic<pid_t> pid_{-1};
  std::mutex reaping_;  // held while the process is waited for, so no other gets its id
  int socket_ = -1;
};

// The side of such a process: sends ready, then answers each request read
// from fd with answer(request) until the peer closes its end. Returns 0
// then, 1 when a read or write failed.
int answer_requests(int fd, std::span<const std::string_view> ready,
                    const std::function<message(message&&)>& answer);

// The descriptor a process started by process answers on.
inline constexpr int kRequestFd = 3;

}  // namespace quantomat::worker
