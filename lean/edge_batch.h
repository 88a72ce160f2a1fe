// A worker's alive edges, taken EDGE_BATCH at a time so that their endpoints can be hashed
// apart from the loops that touch memory for them: the trimming rounds and the cycle search
// both work this way.
#pragma once

#include "cuckoo/siphash_lanes.h"
#include "lean/tables.h"

struct edge_batch {
  u32 size = 0;
  // Room for a spare group, so that a partial last group is hashed whole.
  alignas(32) u32 edges[EDGE_BATCH + HASH_LANES];

  // nodes[i] = the endpoint on `side` of edges[i], for i < size; nodes has room for
  // EDGE_BATCH + HASH_LANES.
  void hash(const siphash_keys& keys, u32 side, u32* nodes) {
    constexpr u32 L = HASH_LANES;
    // The spare lanes of a partial group hash the batch's first edge again.
    for (u32 i = size; i % L != 0; i++) edges[i] = edges[0];
    alignas(32) u64 inputs[L], hashes[L];
    for (u32 g = 0; g < size; g += L) {
      for (u32 i = 0; i < L; i++) inputs[i] = u32(2 * edges[g + i] + side);
      siphash24xN(&keys, inputs, hashes);
      for (u32 i = 0; i < L; i++) nodes[g + i] = u32(hashes[i]) & EDGE_MASK;
    }
  }
};

// Calls visit(batch) for each batch of the alive edges in the blocks the dealer hands this
// worker, in the order dealt, while visit returns true.
template <class Visit>
void for_each_batch(const alive_edges& alive, block_dealer& dealer, Visit visit) {
  edge_batch batch;
  const bool whole = alive.for_each(dealer, [&](u32 e) {
    batch.edges[batch.size++] = e;
    if (batch.size < EDGE_BATCH) return true;
    const bool more = visit(batch);
    batch.size = 0;
    return more;
  });
  if (whole && batch.size > 0) visit(batch);
}
