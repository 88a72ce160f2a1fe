// The trimming rounds against a plain reference: count every alive edge's endpoint on the
// round's side, then trim the edges whose endpoint was counted once. Node 0 always counts
// as seen twice (each worker records it twice as a count phase starts).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cuckoo/nonce.h"
#include "lean/trim.h"

namespace {

siphash_keys keys_of_nonce(u64 nonce) {
  char header[HEADER_BYTES] = {};
  base64_encode_nonce(nonce, header + NONCE_OFFSET);
  siphash_keys keys;
  setheader(header, sizeof header, &keys);
  return keys;
}

// Runs fn(id) on nthreads threads at once.
template <class F>
void on_workers(u32 nthreads, F fn) {
  std::vector<std::thread> threads;
  for (u32 id = 0; id < nthreads; id++) threads.emplace_back(fn, id);
  for (std::thread& t : threads) t.join();
}

#if EDGE_LOG == 15
// The whole-graph reference walks every edge, so it runs with 15 edge bits only.

// The reference: trims `alive` (one flag per edge) for the given rounds.
void reference_trim(const siphash_keys& keys, std::vector<bool>& alive, u32 rounds) {
  for (u32 round = 0; round < rounds; round++) {
    const u32 side = round & 1;
    std::map<u32, u32> degree;
    for (u32 e = 0; e < alive.size(); e++)
      if (alive[e]) degree[sipnode(&keys, e, side)]++;
    degree[0] = 2;
    for (u32 e = 0; e < alive.size(); e++)
      if (alive[e] && degree[sipnode(&keys, e, side)] < 2) alive[e] = false;
  }
}

std::vector<bool> alive_flags(const alive_edges& alive, u32 edges) {
  std::vector<bool> flags(edges);
  for (u32 e = 0; e < edges; e++) flags[e] = alive.block(e / EDGE_BLOCK) >> (e % EDGE_BLOCK) & 1;
  return flags;
}

u64 count_of(const std::vector<bool>& flags) {
  u64 n = 0;
  for (bool f : flags) n += f;
  return n;
}

struct trim_case {
  u64 nonce;
  u32 rounds;
  u32 threads;
};

class WholeGraph : public testing::TestWithParam<trim_case> {};

TEST_P(WholeGraph, SurvivorsMatchTheReference) {
  const trim_case c = GetParam();
  const siphash_keys keys = keys_of_nonce(c.nonce);
  cuckoo_ctx ctx(c.threads, c.rounds, SOLUTION_SLOTS);
  ctx.begin_nonce(c.nonce, keys);
  on_workers(c.threads, [&](u32 id) { EXPECT_TRUE(trim(ctx, id)); });

  std::vector<bool> expected(EDGE_COUNT, true);
  reference_trim(keys, expected, c.rounds);
  EXPECT_EQ(alive_flags(ctx.alive, EDGE_COUNT), expected);
  EXPECT_EQ(ctx.alive.count(), count_of(expected));
}

// Thread counts that split the 512 blocks evenly, unevenly, and past one block each; up to
// 32 workers pass their sightings by mail, more record them with locked instructions.
INSTANTIATE_TEST_SUITE_P(Lean, WholeGraph,
                         testing::Values(trim_case{0, 14, 1}, trim_case{0, 14, 3}, trim_case{0, 1, 2},
                                         trim_case{0, 0, 1}, trim_case{1, 5, 7}, trim_case{81, 14, 4},
                                         trim_case{0xffffffffffffffff, 13, 1},
                                         trim_case{2, 3, 32}, trim_case{2, 3, 600}),
                         [](const testing::TestParamInfo<trim_case>& info) {
                           const trim_case& c = info.param;
                           return "nonce" + std::to_string(c.nonce) + "_rounds" + std::to_string(c.rounds) +
                                  "_threads" + std::to_string(c.threads);
                         });

TEST(WholeGraph, DefaultNonceKeepsTheKnownEdges) {
  const siphash_keys keys = keys_of_nonce(0);
  cuckoo_ctx ctx(2, 14, SOLUTION_SLOTS);
  ctx.begin_nonce(0, keys);
  on_workers(2, [&](u32 id) { trim(ctx, id); });
  EXPECT_EQ(ctx.alive.count(), 561u);
  // Edge 18317 is the only edge at U node 0 and survives there; edge 18796 shares its V
  // node with it.
  EXPECT_EQ(sipnode(&keys, 18317, 0), 0u);
  EXPECT_EQ(sipnode(&keys, 18796, 1), sipnode(&keys, 18317, 1));
  const std::vector<bool> alive = alive_flags(ctx.alive, EDGE_COUNT);
  EXPECT_TRUE(alive[18317]);
  EXPECT_TRUE(alive[18796]);
}
#endif

// A handful of alive edges per worker, so that lanes of a last, partial group are spare:
// they must neither record a sighting nor trim an edge. The edges are among the first
// 2^16, where some pairs share a U node.
TEST(FewEdges, PartialGroupsRecordAndTrimOnlyTheirEdges) {
  const siphash_keys keys = keys_of_nonce(3);
  std::map<u32, std::vector<u32>> by_node;
  for (u32 e = 0; e < (1u << 16) && e <= EDGE_MASK; e++) by_node[sipnode(&keys, e, 0)].push_back(e);
  std::vector<u32> shared, lonely;
  for (const auto& [node, edges] : by_node) {
    if (node == 0) continue;
    std::vector<u32>& to = edges.size() > 1 ? shared : lonely;
    to.insert(to.end(), edges.begin(), edges.end());
  }
  ASSERT_FALSE(shared.empty());

  for (u32 nthreads : {1u, 3u}) {
    cuckoo_ctx ctx(nthreads, 1, SOLUTION_SLOTS);
    for (u32 extra = 0; extra <= 2 * HASH_LANES + 1; extra++) {
      std::map<u32, bool> chosen;  // edge -> expected to survive
      for (u32 e : shared) chosen[e] = true;
      for (u32 i = 0; i < extra; i++) chosen[lonely[i * 97 % lonely.size()]] = false;
      // Every other edge is trimmed already.
      ctx.begin_nonce(3, keys);
      std::memset(ctx.alive.trimmed, 0xff, BLOCK_COUNT * sizeof(u64));
      for (const auto& [e, survives] : chosen) ctx.alive.trimmed[e / EDGE_BLOCK] &= ~(u64(1) << (e % EDGE_BLOCK));
      ctx.alive.alive_counts[0].n = chosen.size();

      begin_round(ctx);
      on_workers(nthreads, [&](u32 id) { count_endpoints(ctx, id, 0); });
      std::map<u32, u32> degree;
      for (const auto& [e, survives] : chosen) degree[sipnode(&keys, e, 0)]++;
      u64 once_bits = 0;
      for (u32 w = 0; w < TWICE_WORDS; w++)
        once_bits += __builtin_popcount(ctx.degree_set.bits[w] & 0x55555555u);
      EXPECT_EQ(once_bits, degree.size() + 1) << "each endpoint, and node 0, seen; nothing else";
      for (const auto& [node, n] : degree) ASSERT_EQ(ctx.degree_set.test(node), n > 1) << node;
      EXPECT_TRUE(ctx.degree_set.test(0));

      on_workers(nthreads, [&](u32 id) { kill_leaves(ctx, id, 0); });
      u64 alive = 0;
      for (u32 b = 0; b < BLOCK_COUNT; b++) alive += __builtin_popcountll(ctx.alive.block(b));
      EXPECT_EQ(alive, shared.size()) << nthreads << " threads, " << extra << " lonely edges";
      EXPECT_EQ(ctx.alive.count(), shared.size());
      for (const auto& [e, survives] : chosen)
        ASSERT_EQ(ctx.alive.block(e / EDGE_BLOCK) >> (e % EDGE_BLOCK) & 1, u64(survives)) << e;
    }
  }
}

}  // namespace
