#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

#include "lean/cuckoo_ctx.h"

namespace {

TEST(TwiceSet, SecondSightingSetsTheTwiceBit) {
  twice_set set;
  set.clear();
  const u32 nodes[] = {0, 1, 15, 16, 17, EDGE_MASK - 1, EDGE_MASK};
  for (u32 u : nodes) {
    set.set(u);
    EXPECT_FALSE(set.test(u)) << u;
    set.set(u);
    EXPECT_TRUE(set.test(u)) << u;
    const u32 word = *set.word_of(u);
    set.set(u);
    EXPECT_EQ(*set.word_of(u), word) << "a third sighting changes nothing, node " << u;
  }
  // Neighbours sharing a word keep their own bits.
  EXPECT_FALSE(set.test(2));
  EXPECT_FALSE(set.test(14));
  set.clear();
  for (u32 u : nodes) EXPECT_FALSE(set.test(u));
}

TEST(TwiceSet, ConcurrentSightingsAreNeverLost) {
  twice_set set;
  set.clear();
  // Every thread sights every node of a range once: each node ends with both bits, and
  // nodes outside the range with none.
  constexpr u32 RANGE = 4096;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&set, t] {
      for (u32 i = 0; i < RANGE; i++) set.set((i * 7 + u32(t)) % RANGE);
    });
  for (std::thread& t : threads) t.join();
  for (u32 u = 0; u < RANGE; u++) ASSERT_TRUE(set.test(u)) << u;
  for (u32 w = 0; w < RANGE / 16; w++) EXPECT_EQ(set.bits[w], 0xffffffffu);
  EXPECT_EQ(set.bits[RANGE / 16], 0u);

  // Two threads racing to sight fresh nodes once each: exactly one finds the once bit clear.
  set.clear();
  std::thread a([&set] { for (u32 u = 0; u < RANGE; u++) set.set(u); });
  std::thread b([&set] { for (u32 u = 0; u < RANGE; u++) set.set(u); });
  a.join();
  b.join();
  for (u32 u = 0; u < RANGE; u++) ASSERT_TRUE(set.test(u)) << u;
}

TEST(AliveEdges, ClearMakesEveryEdgeAlive) {
  alive_edges alive(3);
  alive.clear();
  EXPECT_EQ(alive.count(), EDGE_COUNT);
  for (u32 b = 0; b < BLOCK_COUNT; b++) ASSERT_EQ(alive.block(b), ~u64(0));
}

TEST(AliveEdges, CountersOfSeveralWorkersSumToTheAliveEdges) {
  alive_edges alive(3);
  alive.clear();
  // Worker w trims k_w edges of its own blocks w, w + 3, ...
  const u32 trimmed[3] = {5, 2, 7};
  for (u32 w = 0; w < 3; w++)
    for (u32 k = 0; k < trimmed[w]; k++) alive.reset((w + 3 * k) * EDGE_BLOCK + k, w);
  EXPECT_EQ(alive.alive_counts[0].n, EDGE_COUNT - 5);
  EXPECT_EQ(alive.alive_counts[1].n, u64(0) - 2);
  EXPECT_EQ(alive.alive_counts[2].n, u64(0) - 7);
  EXPECT_EQ(alive.count(), EDGE_COUNT - 14);
  EXPECT_EQ(alive.block(3 * 2), ~(u64(1) << 2)) << "worker 0's third trim, edge 2 of block 6";
  alive.clear();
  EXPECT_EQ(alive.count(), EDGE_COUNT);
}

TEST(AliveEdges, NoWorkersStillHaveCounterZero) {
  alive_edges alive(0);
  alive.clear();
  EXPECT_EQ(alive.count(), EDGE_COUNT);
}

TEST(AliveEdges, WalksVisitAliveEdgesInOrderUntilTold) {
  alive_edges alive(2);
  alive.clear();
  for (u32 e = 0; e < 3 * EDGE_BLOCK; e++)
    if (e % 5 != 0) alive.reset(e, (e / EDGE_BLOCK) % 2);
  std::vector<u32> seen;
  alive.for_each(0, 1, [&](u32 e) {
    seen.push_back(e);
    return e < 3 * EDGE_BLOCK;
  });
  std::vector<u32> expected;
  for (u32 e = 0; e < 3 * EDGE_BLOCK; e += 5) expected.push_back(e);
  expected.push_back(3 * EDGE_BLOCK);  // the first edge past them stops the walk
  EXPECT_EQ(seen, expected);

  // Blocks 1, 3, 5, ...: worker 1's share of two.
  seen.clear();
  alive.for_each(1, 2, [&](u32 e) {
    seen.push_back(e);
    return seen.size() < 5;
  });
  EXPECT_EQ(seen, (std::vector<u32>{65, 70, 75, 80, 85}));
}

// Nodes in graph-wide numbering: U even, V odd, below 2 * EDGE_COUNT.
struct table_fixture : testing::Test {
  twice_set memory;
  cuckoo_hash table{memory.bits};
};

TEST_F(table_fixture, SuccessorsAreSetAndRewritten) {
  EXPECT_EQ(table.get(2), 0u);
  table.set(2, 5);
  table.set(4, 7);  // same home slot as node 2
  EXPECT_EQ(table.get(2), 5u);
  EXPECT_EQ(table.get(4), 7u);
  table.set(2, 9);
  EXPECT_EQ(table.get(2), 9u);
  EXPECT_EQ(table.get(4), 7u);
  EXPECT_EQ(table.get(6), 0u);
}

TEST_F(table_fixture, ProbesWrapFromTheLastSlotToTheFirst) {
  const word_t last = 2 * EDGE_COUNT - 1;  // home slot CUCKOO_SLOTS - 1
  const word_t near_last = last - 2;
  table.set(last, 3);
  table.set(near_last, 5);
  EXPECT_EQ(table.slots[0] >> KEY_SHIFT, near_last);
  EXPECT_EQ(table.get(last), 3u);
  EXPECT_EQ(table.get(near_last), 5u);
}

TEST_F(table_fixture, PathRecordsTheWalkToTheRoot) {
  word_t nodes[PATH_LIMIT];
  EXPECT_EQ(path(table, 0, nodes), PATH_NONE);
  EXPECT_EQ(path(table, 8, nodes), 0);
  EXPECT_EQ(nodes[0], 8u);
  table.set(8, 11);
  table.set(11, 12);
  ASSERT_EQ(path(table, 8, nodes), 2);
  EXPECT_EQ(nodes[1], 11u);
  EXPECT_EQ(nodes[2], 12u);
}

TEST_F(table_fixture, WalksOfExactlyTheLimitAreNormal) {
  // A chain of PATH_LIMIT nodes: 2 -> 3 -> 4 -> ...; the last one has no successor.
  for (word_t u = 2; u < 2 + PATH_LIMIT - 1; u++) table.set(u, u + 1);
  word_t nodes[PATH_LIMIT];
  EXPECT_EQ(path(table, 2, nodes), int(PATH_LIMIT) - 1);
  // One node more and the walk is abandoned.
  table.set(2 + PATH_LIMIT - 1, 2 + PATH_LIMIT);
  testing::internal::CaptureStdout();
  EXPECT_EQ(path(table, 2, nodes), PATH_ABANDONED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "maximum path length exceeded\n");
}

TEST_F(table_fixture, WalksIntoALoopAreAbandoned) {
  // 2 -> 3 -> 4 -> 5 -> 2: the walk records PATH_LIMIT nodes and meets 2 again, last
  // recorded at index PATH_LIMIT - 4.
  for (word_t u = 2; u < 5; u++) table.set(u, u + 1);
  table.set(5, 2);
  word_t nodes[PATH_LIMIT];
  testing::internal::CaptureStdout();
  EXPECT_EQ(path(table, 2, nodes), PATH_ABANDONED);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "illegal    4-cycle\n");
}

TEST(SolutionSlots, ClaimsNeverPassTheSlotCount) {
  cuckoo_ctx ctx(1, 0, SOLUTION_SLOTS);
  ctx.begin_nonce(0, siphash_keys{});
  std::atomic<int> claimed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; i++)
        if (ctx.claim_slot() != nullptr) claimed++;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(claimed, int(SOLUTION_SLOTS));
  EXPECT_EQ(ctx.sol_count.load(), SOLUTION_SLOTS);
  ctx.begin_nonce(1, siphash_keys{});
  EXPECT_EQ(ctx.sol_count.load(), 0u);
  EXPECT_EQ(ctx.claim_slot(), ctx.sols[0]);
}

}  // namespace
