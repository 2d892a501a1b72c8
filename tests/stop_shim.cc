// Test-only preload library: stops the program (SIGSTOP) right after it
// takes the lock of the report file, or right before it syncs the written
// report, as QUANTOMAT_TEST_STOP_AT ("flock" or "fsync") says, so that a
// test can deliver a signal at exactly that point.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool stop_at(const char* point) {
  const char* at = std::getenv("QUANTOMAT_TEST_STOP_AT");
  return at != nullptr && std::strcmp(at, point) == 0;
}

}  // namespace

extern "C" int flock(int fd, int operation) {
  using flock_function = int (*)(int, int);
  static const auto real = reinterpret_cast<flock_function>(dlsym(RTLD_NEXT, "flock"));
  const int result = real(fd, operation);
  if (result == 0 && stop_at("flock")) raise(SIGSTOP);
  return result;
}

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using write_function = ssize_t (*)(int, const void*, size_t);
  static const auto real = reinterpret_cast<write_function>(dlsym(RTLD_NEXT, "write"));
  static bool stopped = false;
  if (!stopped && stop_at("write")) {
    stopped = true;
    raise(SIGSTOP);
  }
  return real(fd, bytes, count);
}
