// The hashing floor of the mean benchmarks: how long T threads take just to compute the
// endpoint hash of `count` edges, split among them as evenly as the rounds split their work.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "cuckoo/siphash.h"

// One edge at a time, as mean29 hashes (HASH_LANES 1); kept unvectorised and out of line so
// that the floor is the hash the rounds compute, not a wider one the compiler might make.
__attribute__((noinline, optimize("no-tree-vectorize"))) inline u64 hash_edges(const siphash_keys& keys,
                                                                                u64 first, u64 last, u32 side) {
  u64 sum = 0;
  for (u64 edge = first; edge != last; edge++) sum ^= siphash24(&keys, u32(2 * edge + side));
  return sum;
}

// Every hash feeds this, so that none can be dropped.
inline std::atomic<u64> hash_floor_sink{0};

// Milliseconds that `threads` threads take to hash inputs 2·edge + side for edges 0 .. count - 1.
inline double hash_floor_ms(const siphash_keys& keys, u64 count, u32 side, u32 threads) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (u32 id = 0; id < threads; id++)
    workers.emplace_back([&keys, count, side, threads, id] {
      hash_floor_sink.fetch_xor(hash_edges(keys, count * id / threads, count * (id + 1) / threads, side),
                                std::memory_order_relaxed);
    });
  for (std::thread& worker : workers) worker.join();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
