/*
 * Exercises the barrier with one party, with six threads over 200 rounds, and at the point where
 * its generation wraps negative.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "cuckoo/round_barrier.h"

namespace {

TEST(RoundBarrier, OnePartyNeverSleeps) {
  round_barrier barrier;
  barrier.init(1);
  barrier.reset();
  for (int i = 1; i <= 3; i++) {
    // With one party each caller is the last arrival, so it never sleeps, and the generation
    // counts the waits.
    EXPECT_TRUE(barrier.wait());
    EXPECT_EQ(barrier.generation, i);
  }
  barrier.destroy();
}

TEST(RoundBarrier, NoThreadPassesBeforeAllArrive) {
  constexpr int THREADS = 6, ROUNDS = 200;
  round_barrier barrier;
  barrier.init(THREADS);
  barrier.reset();
  std::atomic<int> arrivals{0};
  std::atomic<bool> early{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++)
    threads.emplace_back([&] {
      for (int r = 1; r <= ROUNDS; r++) {
        arrivals.fetch_add(1);
        barrier.wait();
        // Once round r's first wait releases, all r·6 arrivals of rounds 1 to r must already be
        // counted.
        if (arrivals.load() < r * THREADS) early = true;
        barrier.wait();  // keeps the next round's arrivals from racing this check
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(early);
  // There are two waits per round, so 200 rounds leave the generation at 400.
  EXPECT_EQ(barrier.generation, 2 * ROUNDS);
  barrier.destroy();
}

TEST(RoundBarrier, EveryWaitEndsOnceTheGenerationTurnsNegative) {
  round_barrier barrier;
  barrier.init(3);
  barrier.reset();
  // The first wait's last arrival takes the generation from INT32_MAX to INT32_MIN, so all three
  // threads pass. Each second wait then sees a negative generation and returns false at once, and
  // the generation stays at INT32_MIN.
  barrier.generation = INT32_MAX;
  std::atomic<int> passed_first{0}, passed_second{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; t++)
    threads.emplace_back([&] {
      if (barrier.wait()) passed_first++;
      if (barrier.wait()) passed_second++;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(passed_first, 3);
  EXPECT_EQ(passed_second, 0);
  EXPECT_EQ(barrier.generation, INT32_MIN);
  barrier.destroy();
}

}  // namespace
