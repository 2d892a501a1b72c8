// Finished answers kept for the requests that come again, so that a
// repeated PDF or page is sent without being drawn or built: bounded by
// bytes, the least recently used out first.
//
// An answer is kept under its key, the canonical form of what its bytes
// depend on: for a drawing its order (the report bytes the launcher built
// from the parsed inputs, and the Rechenweg), so that equal figures share
// one entry however they were typed; for any other answer the target, as
// the pages are a function of it (a result page shows the values as
// typed). The targets that led to an answer find it too, without the
// pages being asked again.
#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "web/pages.h"

namespace quantomat::web {

// An answer as the server sends it, shared by every connection that sends
// it: the pages' response, its validator, and the status line and headers
// it goes with over HTTP/1.1, kept alive ([0]) and closed ([1]).
struct stored_answer {
  response answer;
  std::string etag;  // for a validated answer: "\"...\"", else empty
  std::string head[2];
};

class answer_cache {
 public:
  // capacity: the bytes of answers, keys and targets held at most; 0 keeps
  // nothing.
  explicit answer_cache(std::size_t capacity);

  // The answer a target led to before, or nothing.
  std::shared_ptr<const stored_answer> by_target(std::string_view target);
  // The answer kept under the key, or nothing; the target then finds it too.
  std::shared_ptr<const stored_answer> by_key(std::string_view key, std::string_view target);
  // Keeps the answer under the key, found also by the target; an answer of
  // more than an eighth of the capacity is not kept, so that one answer
  // cannot push out all others.
  void put(std::string key, std::string_view target, std::shared_ptr<const stored_answer> answer);

  // The bytes held now (at most the capacity) and the answers kept.
  std::size_t size() const;
  std::size_t count() const;
  std::size_t capacity() const { return capacity_; }

 private:
  struct entry;
  using entries = std::list<entry>;
  struct entry {
    std::string key;
    std::shared_ptr<const stored_answer> answer;
    std::deque<std::string> targets;  // the oldest first; a deque keeps them in place
    std::size_t bytes = 0;
  };

  void add_target(entries::iterator e, std::string_view target);
  // Drops the least recently used entries until the bytes fit.
  void make_room();
  std::size_t cost_of(const stored_answer& a, std::string_view key) const;

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  entries lru_;  // the most recently used first
  std::unordered_map<std::string_view, entries::iterator> by_key_;
  std::unordered_map<std::string_view, entries::iterator> by_target_;
  std::size_t size_ = 0;
};

}  // namespace quantomat::web
