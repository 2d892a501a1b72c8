// The answer cache on its own: what it finds, what it lets go first, and
// that it never holds more than its capacity.
#include "web/answer_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quantomat::web {
namespace {

// An answer of about the bytes given, told apart by its body.
std::shared_ptr<const stored_answer> answer_of(std::size_t bytes, int tag) {
  auto a = std::make_shared<stored_answer>();
  a->answer.status = 200;
  a->answer.content_type = "application/pdf";
  a->answer.body = std::to_string(tag) + std::string(bytes, 'x');
  return a;
}

std::string body_of(const std::shared_ptr<const stored_answer>& a) { return a ? a->answer.body : "<none>"; }

TEST(AnswerCacheTest, FindsByKeyAndByEveryTargetThatLedToIt) {
  answer_cache cache(1 << 20);
  cache.put("K1", "/a.pdf?kapital=10000", answer_of(100, 1));
  EXPECT_EQ(body_of(cache.by_target("/a.pdf?kapital=10000")), body_of(answer_of(100, 1)));
  EXPECT_EQ(cache.by_target("/a.pdf?kapital=10.000"), nullptr);
  // Found by its key, the second target finds it too from then on.
  EXPECT_EQ(body_of(cache.by_key("K1", "/a.pdf?kapital=10.000")), body_of(answer_of(100, 1)));
  EXPECT_EQ(body_of(cache.by_target("/a.pdf?kapital=10.000")), body_of(answer_of(100, 1)));
  EXPECT_EQ(cache.by_key("K2", "/b.pdf"), nullptr);
  // Made twice at once: the first stays.
  cache.put("K1", "/a.pdf?kapital=10000,00", answer_of(100, 2));
  EXPECT_EQ(body_of(cache.by_key("K1", "")), body_of(answer_of(100, 1)));
  EXPECT_EQ(body_of(cache.by_target("/a.pdf?kapital=10000,00")), body_of(answer_of(100, 1)));
  EXPECT_EQ(cache.count(), 1u);
}

TEST(AnswerCacheTest, AnEntryIsFoundByItsLastEightTargets) {
  answer_cache cache(1 << 20);
  cache.put("K", "/t0", answer_of(10, 0));
  for (int t = 1; t < 12; ++t) ASSERT_NE(cache.by_key("K", "/t" + std::to_string(t)), nullptr);
  for (int t = 0; t < 12; ++t) {
    EXPECT_EQ(cache.by_target("/t" + std::to_string(t)) != nullptr, t >= 4) << t;
  }
}

TEST(AnswerCacheTest, TheLeastRecentlyUsedGoFirstAndTheSizeStaysWithinTheCapacity) {
  // About 15 answers of 4 KiB fit into 64 KiB.
  answer_cache cache(64 << 10);
  for (int k = 0; k < 200; ++k) {
    cache.put("K" + std::to_string(k), "/" + std::to_string(k), answer_of(4 << 10, k));
    // Answer 0 is used again and again, so it stays.
    ASSERT_NE(cache.by_target("/0"), nullptr) << "after " << k;
    ASSERT_LE(cache.size(), cache.capacity());
  }
  EXPECT_GE(cache.count(), 10u);
  EXPECT_LE(cache.count(), 16u);
  // The newest are there, the oldest but 0 are gone.
  for (int k = 195; k < 200; ++k) EXPECT_NE(cache.by_target("/" + std::to_string(k)), nullptr) << k;
  for (int k = 1; k < 150; ++k) EXPECT_EQ(cache.by_target("/" + std::to_string(k)), nullptr) << k;
}

TEST(AnswerCacheTest, AnswersOfMixedSizesNeverTakeMoreThanTheCapacity) {
  std::mt19937 random(7);
  answer_cache cache(256 << 10);
  for (int k = 0; k < 2000; ++k) {
    const std::size_t bytes = random() % (40 << 10);
    const std::string key = "K" + std::to_string(random() % 300);
    if (random() % 2 == 0) {
      cache.put(key, "/" + std::to_string(random() % 1000), answer_of(bytes, k));
    } else {
      (void)cache.by_key(key, "/" + std::to_string(random() % 1000));
    }
    ASSERT_LE(cache.size(), cache.capacity()) << "step " << k;
  }
  EXPECT_GT(cache.count(), 0u);
}

TEST(AnswerCacheTest, AnAnswerOfMoreThanAnEighthIsNotKeptAndNoCapacityKeepsNothing) {
  answer_cache cache(64 << 10);
  cache.put("small", "/s", answer_of(4 << 10, 1));
  cache.put("large", "/l", answer_of(9 << 10, 2));
  EXPECT_NE(cache.by_target("/s"), nullptr);
  EXPECT_EQ(cache.by_target("/l"), nullptr);
  answer_cache none(0);
  none.put("small", "/s", answer_of(10, 1));
  EXPECT_EQ(none.by_target("/s"), nullptr);
  EXPECT_EQ(none.by_key("small", "/s"), nullptr);
  EXPECT_EQ(none.size(), 0u);
}

}  // namespace
}  // namespace quantomat::web
