#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <iostream>
#include <thread>

#include "web/web.h"

namespace quantomat::web {

std::optional<std::string> serve(const server_options& options) {
  // SIGINT and SIGTERM are taken by one thread with sigtimedwait, so no
  // handler runs in the middle of the server's work. Blocked before any
  // thread starts, so every thread inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stop_signals, &previous);

  // A server of many threads within an address space limit (ulimit -v):
  // stacks of 1 MiB rather than 8, and a few malloc arenas rather than one
  // of 64 MiB for each thread that allocates at once.
  pthread_attr_t threads;
  if (pthread_attr_init(&threads) == 0) {
    if (pthread_attr_setstacksize(&threads, std::size_t{1} << 20) == 0) pthread_setattr_default_np(&threads);
    pthread_attr_destroy(&threads);
  }
  mallopt(M_ARENA_MAX, 4);

  // Room for many connections: every descriptor the system allows.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  std::optional<std::string> result;
  {
    server http(options);
    if (std::optional<std::string> fault = http.bind()) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      return fault;
    }
    const bool v6 = options.host.find(':') != std::string::npos;
    // Said once the drawing processes have their fonts and connections are
    // taken.
    const auto serving = [&] {
      std::cerr << "quantomat serve: http://" << (v6 ? "[" : "") << options.host << (v6 ? "]" : "")
                << ':' << http.port() << "/ (Strg-C beendet)" << std::endl;
    };

    std::atomic<bool> done{false};
    std::thread waiter([&] {
      const timespec step{0, 100'000'000};
      while (!done.load()) {
        // The requests in flight are answered before run() returns.
        if (sigtimedwait(&stop_signals, nullptr, &step) > 0) {
          http.stop();
          return;
        }
      }
    });
    result = http.run(serving);
    done = true;
    waiter.join();
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace quantomat::web
