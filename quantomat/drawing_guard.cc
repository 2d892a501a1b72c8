#include "quantomat/drawing_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "quantomat/file_writes.h"
#include "quantomat/phrases.h"
#include "quantomat/speech.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUANTOMAT_FAULTS_REPORTED 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define QUANTOMAT_FAULTS_REPORTED 1
#endif
#endif

namespace quantomat::program {

namespace {

// The signals a library ends its process with. Under a sanitizer the
// faults stay its own, so that it reports them.
#ifdef QUANTOMAT_FAULTS_REPORTED
constexpr int kEndings[] = {SIGTRAP, SIGABRT};
#else
constexpr int kEndings[] = {SIGTRAP, SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS};
#endif
constexpr std::size_t kEndingCount = sizeof kEndings / sizeof kEndings[0];

// The line and where it goes, made before the drawing: the handler only
// writes it.
char g_line[1024];
std::size_t g_line_size = 0;
std::atomic<int> g_error_fd{STDERR_FILENO};
struct sigaction g_before[kEndingCount];

// A stack of its own for the handler, for a fault of a stack that ran out.
alignas(16) char g_handler_stack[64 * 1024];

extern "C" void end_drawing(int) {
  remove_new_files();
  const int fd = g_error_fd.load();
  std::size_t done = 0;
  while (done < g_line_size) {
    const ssize_t n = ::write(fd, g_line + done, g_line_size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::_exit(2);
}

// Standard error while the guard stands: a file in memory, and the real one.
int g_held_fd = -1;
int g_real_fd = -1;

}  // namespace

drawing_guard::drawing_guard(std::string_view prefix) {
  const std::string line =
      std::string(prefix) + std::string(heapless(phrases::out_of_memory_drawing)) + "\n";
  g_line_size = std::min(line.size(), sizeof g_line);
  std::memcpy(g_line, line.data(), g_line_size);

  // Hold back what is written to standard error; where that cannot be, it
  // goes out as it comes.
  g_real_fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  g_held_fd = g_real_fd >= 0 ? ::memfd_create("quantomat-standard-error", MFD_CLOEXEC) : -1;
  if (g_held_fd >= 0 && ::dup2(g_held_fd, STDERR_FILENO) >= 0) {
    g_error_fd.store(g_real_fd);
  } else {
    if (g_held_fd >= 0) ::close(g_held_fd);
    if (g_real_fd >= 0) ::close(g_real_fd);
    g_held_fd = g_real_fd = -1;
  }

  stack_t stack{};
  if (::sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE) != 0) {
    stack.ss_sp = g_handler_stack;
    stack.ss_size = sizeof g_handler_stack;
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);
  }
  struct sigaction ending {};
  ending.sa_handler = end_drawing;
  ending.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigfillset(&ending.sa_mask);
  for (std::size_t i = 0; i < kEndingCount; ++i) ::sigaction(kEndings[i], &ending, &g_before[i]);
}

drawing_guard::~drawing_guard() {
  for (std::size_t i = 0; i < kEndingCount; ++i) ::sigaction(kEndings[i], &g_before[i], nullptr);
  if (g_held_fd < 0) return;
  ::dup2(g_real_fd, STDERR_FILENO);
  g_error_fd.store(STDERR_FILENO);
  // What was held back, in the order it was written.
  struct stat held {};
  if (::fstat(g_held_fd, &held) == 0 && held.st_size > 0) {
    char buffer[8192];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(g_held_fd, buffer, sizeof buffer, at)) > 0; at += n) {
      iovec piece{buffer, static_cast<std::size_t>(n)};
      while (piece.iov_len > 0) {
        const ssize_t written = ::writev(STDERR_FILENO, &piece, 1);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        piece.iov_base = static_cast<char*>(piece.iov_base) + written;
        piece.iov_len -= static_cast<std::size_t>(written);
      }
    }
  }
  ::close(g_held_fd);
  ::close(g_real_fd);
  g_held_fd = g_real_fd = -1;
}

}  // namespace quantomat::program
