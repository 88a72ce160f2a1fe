// Hands out the alive bitmap's blocks to the workers of one phase, DEALT_BLOCKS at a time and
// in ascending order. A fixed share per worker left the fastest cycle-search worker idle for
// half the search (measured: workers of one nonce ended between 0.76 and 2.16 s); taking
// the next chunk when done keeps them all busy until the last few chunks.
#pragma once

#include <atomic>

#include "lean/lean_params.h"

class block_dealer {
 public:
  // Only while no worker deals.
  void reset() { next_.store(0, std::memory_order_relaxed); }
  // The first block of the next chunk, or BLOCK_COUNT when every chunk is dealt.
  u32 deal() {
    const u64 chunk = next_.fetch_add(1, std::memory_order_relaxed);
    return chunk < BLOCK_COUNT / DEALT_BLOCKS ? u32(chunk) * DEALT_BLOCKS : BLOCK_COUNT;
  }

 private:
  alignas(64) std::atomic<u64> next_{0};
};
