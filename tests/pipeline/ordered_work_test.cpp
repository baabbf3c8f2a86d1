#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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

}  // namespace
}  // namespace qth
