/*
 * Allocates, frees and resets the alive-edge bitmap, its per-worker counters and the node-degree
 * set. Each free passes the same byte count as its allocation, so the sizes in a constructor and
 * its destructor must change together.
 */
#include "lean/tables.h"

#include <cstring>

#include "cuckoo/fail.h"

alive_edges::alive_edges(u32 n) : nthreads(n) {
  trimmed = static_cast<u64*>(alloc_table(BLOCK_COUNT * sizeof(u64), "the alive-edge bitmap"));
  alive_counts = static_cast<counter*>(alloc_table(counters() * sizeof(counter), "the alive-edge counters"));
}

alive_edges::~alive_edges() {
  free_table(trimmed, BLOCK_COUNT * sizeof(u64));
  free_table(alive_counts, counters() * sizeof(counter));
}

void alive_edges::clear() {
  // Zero bits mean alive.
  std::memset(trimmed, 0, BLOCK_COUNT * sizeof(u64));
  for (u32 i = 0; i < counters(); i++) alive_counts[i].n = 0;
  alive_counts[0].n = EDGE_COUNT;
}

u64 alive_edges::count() const {
  u64 sum = 0;
  // The sum wraps mod 2^64: counters at EDGE_COUNT - 5 and 0 - 2 give EDGE_COUNT - 7.
  for (u32 i = 0; i < counters(); i++) sum += alive_counts[i].n;
  return sum;
}

twice_set::twice_set() { bits = static_cast<u32*>(alloc_table(TWICE_WORDS * sizeof(u32), "the node-degree set")); }

twice_set::~twice_set() { free_table(bits, TWICE_WORDS * sizeof(u32)); }

void twice_set::clear() {
  ENSURE(bits);
  // The other workers sleep in the barrier meanwhile, so plain stores are race-free.
  std::memset(bits, 0, TWICE_WORDS * sizeof(u32));
}
