// A worker's alive edges, taken EDGE_BATCH at a time so that their endpoints can be hashed
// apart from the loops that touch memory for them: the trimming rounds and the cycle search
// both work this way.
#pragma once

#include <algorithm>
#include <bit>

#include "cuckoo/siphash_lanes.h"
#include "lean/block_dealer.h"
#include "lean/tables.h"

struct edge_batch {
  u32 size = 0;
  // Room past EDGE_BATCH for a whole block, which append may add at once, and for a spare
  // group of lanes, so that a partial last group is hashed whole.
  alignas(32) u32 edges[EDGE_BATCH + EDGE_BLOCK];
  static_assert(EDGE_BLOCK >= HASH_LANES);

  // Adds block b's edges whose bits are set in alive, in ascending order. The first eight
  // are taken without a branch: from round 5 on most blocks hold fewer, and a loop that stops
  // at the last would mispredict its end at almost every block. Measured on an 8-core AMD
  // VM, the walk of a late phase took 80-90 ms that way, 50 ms this way. A slot past the
  // last edge may hold junk, which the next append overwrites.
  void append(u32 b, u64 alive) {
    const u32 first = b * EDGE_BLOCK;
    for (u32 i = 0; i < 8; i++, alive &= alive - 1) {
      // Hides alive's value from the compiler, which would otherwise branch on it again.
      asm("" : "+r"(alive));
      edges[size] = first + u32(std::countr_zero(alive));
      size += alive != 0;
    }
    for (; alive != 0; alive &= alive - 1) edges[size++] = first + u32(std::countr_zero(alive));
  }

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

// Calls visit(batch) for the alive edges in the blocks the dealer hands this worker, in the
// order dealt, EDGE_BATCH at a time (fewer in the last batch), while visit returns true.
template <class Visit>
void for_each_batch(const alive_edges& alive, block_dealer& dealer, Visit visit) {
  edge_batch batch;
  for (u32 first = dealer.deal(); first < BLOCK_COUNT; first = dealer.deal()) {
    for (u32 b = first; b < first + DEALT_BLOCKS; b++) {
      batch.append(b, alive.block(b));
      if (batch.size < EDGE_BATCH) continue;
      // The block's edges past EDGE_BATCH open the next batch.
      const u32 over = batch.size - EDGE_BATCH;
      batch.size = EDGE_BATCH;
      if (!visit(batch)) return;
      std::copy_n(batch.edges + EDGE_BATCH, over, batch.edges);
      batch.size = over;
    }
  }
  if (batch.size > 0) visit(batch);
}
