#include "lean/edge_batch.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The first blocks alive as `fill` says, and the last block's top edge; every other edge
// trimmed.
void fill_blocks(alive_edges& alive, u32 blocks, const std::function<u64(u32)>& fill) {
  for (u32 b = 0; b < BLOCK_COUNT; b++) alive.trimmed[b] = ~u64(0);
  for (u32 b = 0; b < blocks; b++) alive.trimmed[b] = ~fill(b);
  alive.trimmed[BLOCK_COUNT - 1] = ~(u64(1) << 63);
}

std::vector<u32> alive_in_order(const alive_edges& alive) {
  std::vector<u32> edges;
  alive.for_each(0, 1, [&](u32 e) {
    edges.push_back(e);
    return true;
  });
  return edges;
}

// A block's alive edges are taken partly without a branch, so the counts around that part
// (0, 1, 7, 8, 9, 63, 64) and a batch that ends inside a block are what can go wrong.
TEST(EdgeBatches, CarryEveryAliveEdgeOnceInOrder) {
  struct pattern {
    const char* name;
    std::function<u64(u32)> fill;
  };
  const u64 low[] = {0, 1, 0x7f, 0xff, 0x1ff, ~u64(0) >> 1, ~u64(0)};
  const pattern patterns[] = {
      {"every edge", [](u32) { return ~u64(0); }},
      {"none", [](u32) { return u64(0); }},
      {"counts around the unrolled part", [&](u32 b) { return low[b % 7] << (b % 3); }},
      {"top edges only", [](u32 b) { return b % 10 == 0 ? 0 : ~u64(0) << (64 - b % 10); }},
      {"sparse", [](u32 b) { return (u64(1) << (b * 37 % 64)) | (b % 3 == 0 ? u64(1) << 63 : 0); }},
  };
  alive_edges alive(1);
  for (const pattern& p : patterns) {
    fill_blocks(alive, 5 * DEALT_BLOCKS + 3, p.fill);
    std::vector<u32> seen, sizes;
    block_dealer dealer;
    for_each_batch(alive, dealer, [&](edge_batch& batch) {
      sizes.push_back(batch.size);
      seen.insert(seen.end(), batch.edges, batch.edges + batch.size);
      return true;
    });
    EXPECT_EQ(seen, alive_in_order(alive)) << p.name;
    for (size_t i = 0; i + 1 < sizes.size(); i++) ASSERT_EQ(sizes[i], EDGE_BATCH) << p.name << ", batch " << i;
    ASSERT_FALSE(sizes.empty()) << p.name;
    EXPECT_GT(sizes.back(), 0u) << p.name;
  }
}

TEST(EdgeBatches, StopWhenTold) {
  alive_edges alive(1);
  fill_blocks(alive, 4 * DEALT_BLOCKS, [](u32) { return ~u64(0); });
  block_dealer dealer;
  u32 visits = 0;
  for_each_batch(alive, dealer, [&](edge_batch&) { return ++visits < 3; });
  EXPECT_EQ(visits, 3u);
}

}  // namespace
