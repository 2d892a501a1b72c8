// Test-only preload library: numbers the program's calls that touch the
// report file (open, locks, journal, reserve, write, sync, cut, unlink) as
// steps 1, 2, ... and, as the environment says,
//   QUANTOMAT_TEST_TRACE_FD=fd      writes "step name detail" per step to fd
//   QUANTOMAT_TEST_STOP_AT=k        stops the program (SIGSTOP) before step k
//   QUANTOMAT_TEST_FAIL_AT=k:errno[,k:errno]...  makes step k fail with
//                                   errno, undone (up to 8 steps)
//   QUANTOMAT_TEST_WRITE_PART=n     lets each write take at most n bytes
//   QUANTOMAT_TEST_FAIL_MALLOC_AFTER=n  makes malloc fail after n calls
// so that a test can deliver a signal or a fault at exactly that step.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The C library's allocator under its internal name. The malloc below calls it directly and not
// through dlsym, which may allocate itself and would then come back into malloc.
extern "C" void* __libc_malloc(size_t size);

namespace {

long g_step = 0;
// Here and in the settings below -1 means switched off. Steps count from 1, so -1 matches none of
// them.
long g_stop_at = -1;
constexpr int kMaxFailures = 8;
long g_fail_at[kMaxFailures] = {-1, -1, -1, -1, -1, -1, -1, -1};
int g_fail_errno[kMaxFailures] = {};
long g_write_part = -1;
int g_trace_fd = -1;
long g_malloc_budget = -1;

// A variable that is unset or empty gives -1, the value for switched off.
long number(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : -1;
}

// Runs when the library is loaded, before main, so the settings are in place for the program's own
// calls.
__attribute__((constructor)) void read_environment() {
  g_stop_at = number("QUANTOMAT_TEST_STOP_AT");
  g_write_part = number("QUANTOMAT_TEST_WRITE_PART");
  g_trace_fd = static_cast<int>(number("QUANTOMAT_TEST_TRACE_FD"));
  if (const char* fail = std::getenv("QUANTOMAT_TEST_FAIL_AT")) {
    // Takes pairs until a comma is missing or eight are stored. "5:28,9:5" makes step 5 fail with
    // errno 28 and step 9 with errno 5.
    for (int i = 0; i < kMaxFailures && *fail != '\0'; ++i) {
      char* rest = nullptr;
      g_fail_at[i] = std::strtol(fail, &rest, 10);
      if (*rest == ':') g_fail_errno[i] = static_cast<int>(std::strtol(rest + 1, &rest, 10));
      fail = *rest == ',' ? rest + 1 : rest;
      if (*rest != ',') break;
    }
  }
  g_malloc_budget = number("QUANTOMAT_TEST_FAIL_MALLOC_AFTER");
}

// Counts a step; returns false when it is to fail (errno set).
bool step(const char* name, const char* detail) {
  ++g_step;
  if (g_trace_fd >= 0) {
    char line[512];
    const int n = std::snprintf(line, sizeof line, "%ld %s %s\n", g_step, name, detail);
    // The raw system call is needed because write is wrapped below: it would count the trace line
    // as a step and call this function again.
    if (n > 0) syscall(SYS_write, g_trace_fd, line, static_cast<size_t>(n));
  }
  // The trace line is already out at this point. raise returns once the process is continued, and
  // the step can then still be made to fail.
  if (g_step == g_stop_at) raise(SIGSTOP);
  for (int i = 0; i < kMaxFailures; ++i) {
    if (g_step == g_fail_at[i]) {
      // The wrappers return -1 on false without making the real call, so a failed step leaves no
      // effect behind.
      errno = g_fail_errno[i];
      return false;
    }
  }
  return true;
}

template <class F>
F real(const char* name) {
  // RTLD_NEXT searches the libraries after this one and so finds the function the wrapper
  // replaces; an ordinary lookup would find the wrapper itself.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  // With a budget of 2, two calls succeed and those from the third on fail with ENOMEM, since the
  // count stays at 0. A negative budget sets no limit.
  if (g_malloc_budget == 0) {
    errno = ENOMEM;
    return nullptr;
  }
  if (g_malloc_budget > 0) --g_malloc_budget;
  return __libc_malloc(size);
}

int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (!step("openat", path)) return -1;
  // Static, so the lookup is done on the first call and kept for later ones.
  static const auto f = real<int (*)(int, const char*, int, ...)>("openat");
  return f(dir, path, flags, mode);
}
// Programs built for large files call the name ending in 64. The alias sends both names through
// one wrapper and one count of steps.
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  if (!step("open", path)) return -1;
  static const auto f = real<int (*)(const char*, int, ...)>("open");
  return f(path, flags, mode);
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int flock(int fd, int operation) {
  if (!step("flock", "")) return -1;
  static const auto f = real<int (*)(int, int)>("flock");
  return f(fd, operation);
}

int fcntl(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);
  va_end(args);
  // Only these two commands, which take a lock without waiting, are steps. Other uses of fcntl
  // pass through uncounted and do not shift the numbers.
  if (command == F_OFD_SETLK || command == F_SETLK) {
    if (!step("fcntl", "lock")) return -1;
  }
  static const auto f = real<int (*)(int, int, ...)>("fcntl");
  return f(fd, command, argument);
}
int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));

int fallocate(int fd, int mode, off_t offset, off_t length) {
  if (!step("fallocate", "")) return -1;
  static const auto f = real<int (*)(int, int, off_t, off_t)>("fallocate");
  return f(fd, mode, offset, length);
}
int fallocate64(int fd, int mode, off_t offset, off_t length) __attribute__((alias("fallocate")));

int ftruncate(int fd, off_t length) {
  if (!step("ftruncate", "")) return -1;
  static const auto f = real<int (*)(int, off_t)>("ftruncate");
  return f(fd, length);
}
int ftruncate64(int fd, off_t length) __attribute__((alias("ftruncate")));

ssize_t read(int fd, void* bytes, size_t count) {
  if (!step("read", "")) return -1;
  static const auto f = real<ssize_t (*)(int, void*, size_t)>("read");
  return f(fd, bytes, count);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  char detail[32];
  std::snprintf(detail, sizeof detail, "%zu", count);
  if (!step("write", detail)) return -1;
  // The cut comes after the trace, so the detail shows the size asked for. The caller sees a short
  // write and must send the rest in further steps: with a limit of 4096, 10000 bytes go out as
  // 4096, 4096 and 1808.
  if (g_write_part > 0 && count > static_cast<size_t>(g_write_part)) {
    count = static_cast<size_t>(g_write_part);
  }
  static const auto f = real<ssize_t (*)(int, const void*, size_t)>("write");
  return f(fd, bytes, count);
}

int fsync(int fd) {
  if (!step("fsync", "")) return -1;
  static const auto f = real<int (*)(int)>("fsync");
  return f(fd);
}

int unlinkat(int dir, const char* path, int flags) {
  if (!step("unlinkat", path)) return -1;
  static const auto f = real<int (*)(int, const char*, int)>("unlinkat");
  return f(dir, path, flags);
}

}  // extern "C"
