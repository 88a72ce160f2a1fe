// The two trimming tables: one bit per edge (alive_edges) and two bits per node of one
// side (twice_set). For 29 edge bits that is 64 MiB + 128 MiB, the solver's whole memory:
// the cycle search later reuses the twice_set's words as its table.
#pragma once

#include <atomic>
#include <cstddef>

#include "cuckoo/memory.h"
#include "lean/lean_params.h"

// Edge 64b + i is block b, bit i. In a phase each block goes to one worker (block_dealer):
// only it writes the block's word, and each worker only its own counter, so neither needs
// atomics.
struct alive_edges {
  u64* trimmed;  // a set bit marks a trimmed edge
  // The counters' sum mod 2^64 is the number of alive edges: counter 0 starts at EDGE_COUNT,
  // the others at 0 and run below zero. Each has a cache line of its own, since every
  // worker updates its counter for each edge it trims.
  struct alignas(64) counter {
    u64 n;
  };
  counter* alive_counts;
  u32 nthreads;

  // At least one counter, so that a run without workers still has counter 0.
  explicit alive_edges(u32 nthreads);
  ~alive_edges();
  alive_edges(const alive_edges&) = delete;
  alive_edges& operator=(const alive_edges&) = delete;

  void clear();
  u64 count() const;
  u32 counters() const { return nthreads > 0 ? nthreads : 1; }
  // Bit i set: edge 64b + i is alive.
  u64 block(u32 b) const { return ~trimmed[b]; }
  void reset(u32 edge, u32 id) {
    trimmed[edge / 64] |= u64(1) << (edge % 64);
    alive_counts[id].n--;
  }
  // reset(edge, id) when dead, nothing otherwise.
  void reset_if(bool dead, u32 edge, u32 id) {
    trimmed[edge / 64] |= u64(dead) << (edge % 64);
    alive_counts[id].n -= dead;
  }

  // Calls visit(edge) for each alive edge of blocks first, first + step, ... in ascending
  // order, while visit returns true. The phases walk them in batches instead (edge_batch.h).
  template <class F>
  bool for_each(u64 first, u64 step, F visit) const {
    for (u64 b = first; b < BLOCK_COUNT; b += step) {
      for (u64 mask = block(u32(b)); mask != 0; mask &= mask - 1)
        if (!visit(u32(b) * EDGE_BLOCK + u32(__builtin_ctzll(mask)))) return false;
    }
    return true;
  }
};

// Node u's "seen once" bit is bit 2(u % 16) of word u / 16, its "seen twice" bit the next.
struct twice_set {
  u32* bits;

  twice_set();
  ~twice_set();
  twice_set(const twice_set&) = delete;
  twice_set& operator=(const twice_set&) = delete;

  // Only while no worker counts.
  void clear();
  // Safe from all workers at once: the bit-test-and-set lets exactly one of two workers
  // that see a fresh node find its once bit clear.
  void set(u32 u) {
    const u32 once = u32(1) << (2 * (u % 16));
    std::atomic_ref<u32> word(bits[u / 16]);
    if (word.fetch_or(once, std::memory_order_relaxed) & once)
      word.fetch_or(once << 1, std::memory_order_relaxed);
  }
  // The same for a worker that counts alone: with no other writer a plain read-modify-write
  // does, and unlike a locked instruction it lets the processor overlap the cache misses.
  void set_alone(u32 u) {
    const u32 once = u32(1) << (2 * (u % 16));
    u32& word = bits[u / 16];
    word |= once | (word & once) << 1;
  }
  // Only after the counting has ended (a barrier lies between).
  bool test(u32 u) const {
    return std::atomic_ref<u32>(bits[u / 16]).load(std::memory_order_relaxed) >> (2 * (u % 16)) & 2;
  }
  const u32* word_of(u32 u) const { return bits + u / 16; }
};
