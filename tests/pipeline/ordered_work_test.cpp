#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "pipeline.h"

namespace qth {
namespace {

// The items held weigh no more than the budget and the last one handed
// over, whatever the number of threads; one heavier than the budget is held
// alone; and what comes out is what went in, in its order.
TEST(OrderedWork, HoldsItemsUpToItsBudgetAndOneMore) {
  for (int threads : {1, 4, 64}) {
    OrderedWork<int> work(
        threads, [](int& item, int) { item *= 2; }, 100);
    std::vector<int> out;
    std::size_t held = 0, heaviest = 0;
    const auto submit = [&](int item, std::size_t weight) {
      work.Submit(item, weight);
      held += weight;
      heaviest = std::max(heaviest, held);
      for (int done = 0; work.Full() && work.Next(done);) {
        out.push_back(done);
        held -= static_cast<std::size_t>(done / 2);
      }
    };
    for (int i = 1; i <= 40; ++i) submit(i, static_cast<std::size_t>(i));
    EXPECT_LT(held, 100u) << threads;
    EXPECT_LE(heaviest, 100u + 40u) << threads;
    submit(500, 500);
    EXPECT_TRUE(work.Empty()) << threads << ": an item past the budget is held alone";
    for (int done = 0; work.Next(done);) out.push_back(done);
    ASSERT_EQ(out.size(), 41u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], 2 * (i + 1));
    EXPECT_EQ(out.back(), 1000);
  }
}

// Items that weigh nothing are still held a few a thread at most.
TEST(OrderedWork, HoldsAFewItemsAThreadWhateverTheirWeight) {
  OrderedWork<int> work(3, [](int&, int) {});
  int submitted = 0;
  const int most = 3 * static_cast<int>(HeldPerThread);
  while (!work.Full()) {
    work.Submit(0, 0);
    ASSERT_LE(++submitted, most);
  }
  EXPECT_EQ(submitted, most);
}

// Delivered by the threads themselves: every item once, in the order it
// went in, one delivery at a time, however the threads finish; Submit holds
// the items within the budget and the most a thread; Drain leaves none out;
// delivered items come back as spares.
TEST(OrderedWork, DeliversInOrderOneAtATime) {
  for (int threads : {1, 4, 64}) {
    std::vector<int> out;
    std::atomic<int> delivering = 0, overlaps = 0;
    std::atomic<std::size_t> delivered = 0;
    OrderedWork<std::vector<int>> work(
        threads,
        [](std::vector<int>& item, int) {
          // Some items take longer, so that later ones finish first.
          if (item.front() % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          item.front() *= 2;
        },
        [&](std::vector<int>& item) {
          if (delivering.fetch_add(1) != 0) ++overlaps;
          out.push_back(item.front());
          delivered += item.size();
          item.assign(1, -1);
          delivering.fetch_sub(1);
        },
        100, 2);
    std::size_t submitted = 0, heaviest = 0, spares = 0;
    for (int i = 1; i <= 300; ++i) {
      std::vector<int> item = work.Spare();
      if (!item.empty()) {
        ++spares;
        EXPECT_EQ(item, std::vector<int>{-1}) << threads;
      }
      // An item weighs as many as it holds.
      item.assign(static_cast<std::size_t>(i % 10 + 1), i);
      submitted += item.size();
      work.Submit(std::move(item), static_cast<std::size_t>(i % 10 + 1));
      heaviest = std::max(heaviest, submitted - delivered);
    }
    EXPECT_LE(heaviest, 100u + 10u) << threads;
    work.Drain();
    EXPECT_EQ(delivered, submitted) << threads;
    EXPECT_EQ(overlaps, 0) << threads;
    EXPECT_GT(spares, 0u) << threads;
    ASSERT_EQ(out.size(), 300u) << threads;
    for (int i = 0; i < 300; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], 2 * (i + 1));
  }
}

}  // namespace
}  // namespace qth
