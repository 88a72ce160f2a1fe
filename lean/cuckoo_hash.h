// The cycle search's table: each node's successor, so that the inserted edges form a forest
// whose links lead to a root. It lives in the degree set's words once trimming is over.
#pragma once

#include <atomic>

#include "lean/lean_params.h"

// A slot is (key << KEY_SHIFT) | successor, 0 when empty. Node 0 never enters (edges at U node
// 0 are skipped, V nodes are odd), so 0 also means "no successor". A key keeps its slot for
// good; only its successor is rewritten.
struct cuckoo_hash {
  u64* slots;

  // Takes over CUCKOO_SLOTS words of memory and empties them.
  explicit cuckoo_hash(void* memory);

  // Safe from all workers at once.
  void set(word_t u, word_t v) {
    const u64 entry = u64(u) << KEY_SHIFT | v;
    for (u32 i = u >> HOME_SHIFT;; i = (i + 1) % CUCKOO_SLOTS) {
      std::atomic_ref<u64> slot(slots[i]);
      u64 old = 0;
      if (slot.compare_exchange_strong(old, entry, std::memory_order_relaxed)) return;
      if (old >> KEY_SHIFT == u) {
        slot.store(entry, std::memory_order_relaxed);
        return;
      }
    }
  }

  // Brings u's home slot towards the cache.
  void prefetch(word_t u) const { __builtin_prefetch(slots + (u >> HOME_SHIFT), 0, 3); }

  word_t get(word_t u) const {
    for (u32 i = u >> HOME_SHIFT;; i = (i + 1) % CUCKOO_SLOTS) {
      const u64 entry = std::atomic_ref<u64>(slots[i]).load(std::memory_order_relaxed);
      if (entry == 0) return 0;
      if (entry >> KEY_SHIFT == u) return word_t(entry & ((u64(1) << KEY_SHIFT) - 1));
    }
  }
};

// path() results besides the root's index.
constexpr int PATH_NONE = -1;       // the start node is 0
constexpr int PATH_ABANDONED = -2;  // the walk passed PATH_LIMIT nodes; the message is printed

// Records the walk from u to its root in nodes[0..] and returns the root's index.
int path(const cuckoo_hash& cuckoo, word_t u, word_t* nodes);
