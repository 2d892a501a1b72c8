/*
 * Keeps answers in a list ordered by use, with two maps of iterators into it, one by key and one
 * by target. One mutex guards list, maps and byte count; add_target and make_room expect it to be
 * held already. The maps' keys are views of strings inside the entries, so an entry's strings must
 * be in place before they are indexed and be unindexed before they go.
 */
#include "web/answer_cache.h"


namespace quantomat::web {

namespace {

// What keeping an entry and one of its targets costs beyond their bytes:
// the list node, the map nodes, the shared answer's control block.
constexpr std::size_t kEntryOverhead = 256;
constexpr std::size_t kTargetOverhead = 96;
// The targets an entry is found by; the oldest goes for a new one.
constexpr std::size_t kTargetsPerEntry = 8;

}  // namespace

answer_cache::answer_cache(std::size_t capacity) : capacity_(capacity) {}

// Leaves out the targets, which add_target counts as they come and go.
std::size_t answer_cache::cost_of(const stored_answer& a, std::string_view key) const {
  std::size_t bytes = kEntryOverhead + key.size() + a.answer.body.size() + a.answer.content_type.size() +
                      a.answer.fault.size() + a.etag.size() + a.head[0].size() + a.head[1].size();
  for (const auto& [name, value] : a.answer.headers) bytes += name.size() + value.size() + 32;
  return bytes;
}

std::shared_ptr<const stored_answer> answer_cache::by_target(std::string_view target) {
  if (capacity_ == 0) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = by_target_.find(target);
  if (found == by_target_.end()) return nullptr;
  // splice relinks the node without copying it, so the iterators in both maps stay valid.
  lru_.splice(lru_.begin(), lru_, found->second);
  return found->second->answer;
}

std::shared_ptr<const stored_answer> answer_cache::by_key(std::string_view key, std::string_view target) {
  if (capacity_ == 0) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = by_key_.find(key);
  if (found == by_key_.end()) return nullptr;
  const entries::iterator e = found->second;
  lru_.splice(lru_.begin(), lru_, e);
  // Taken before make_room, which may drop even this entry if the new target exceeds the capacity;
  // e must not be used after that.
  std::shared_ptr<const stored_answer> answer = e->answer;
  add_target(e, target);
  make_room();
  return answer;
}

void answer_cache::put(std::string key, std::string_view target, std::shared_ptr<const stored_answer> answer) {
  if (!answer) return;
  const std::size_t bytes = cost_of(*answer, key);
  // Also covers a capacity of 0, as each entry costs at least 256 bytes. Below a capacity of 2048
  // nothing is kept.
  if (bytes > capacity_ / 8) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = by_key_.find(key);
  entries::iterator e;
  if (found != by_key_.end()) {
    // Made twice at once: the first stays.
    e = found->second;
    lru_.splice(lru_.begin(), lru_, e);
  } else {
    lru_.push_front({std::move(key), std::move(answer), {}, bytes});
    e = lru_.begin();
    // Indexes the key inside the node, as the parameter has been moved from.
    by_key_.emplace(e->key, e);
    size_ += bytes;
  }
  add_target(e, target);
  make_room();
}

void answer_cache::add_target(entries::iterator e, std::string_view target) {
  // A target already known stays with the entry it first led to.
  if (target.empty() || by_target_.contains(target)) return;
  if (e->targets.size() == kTargetsPerEntry) {
    // Must come before pop_front, which destroys the string the map's key views.
    by_target_.erase(e->targets.front());
    e->bytes -= e->targets.front().size() + kTargetOverhead;
    size_ -= e->targets.front().size() + kTargetOverhead;
    e->targets.pop_front();
  }
  e->targets.emplace_back(target);
  by_target_.emplace(e->targets.back(), e);
  // Entry and total change together: size_ stays the sum of all entries' bytes, which make_room
  // relies on when it subtracts last->bytes.
  e->bytes += target.size() + kTargetOverhead;
  size_ += target.size() + kTargetOverhead;
}

void answer_cache::make_room() {
  while (size_ > capacity_ && !lru_.empty()) {
    const entries::iterator last = std::prev(lru_.end());
    for (const std::string& t : last->targets) by_target_.erase(t);
    by_key_.erase(last->key);
    size_ -= last->bytes;
    lru_.erase(last);
  }
}

std::size_t answer_cache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return size_;
}

std::size_t answer_cache::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lru_.size();
}

}  // namespace quantomat::web
