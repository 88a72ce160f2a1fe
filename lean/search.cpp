// The cycle search: every worker inserts its alive edges into the shared forest of
// successor links. An edge whose two endpoints lead to the same root closes a cycle;
// otherwise the shorter walk is turned around so that the edge can link its two trees.
//
// With several workers the search is not exact: a walk can meet another worker's reversal
// half done. Such walks may report cycles that are not in the graph, so proofs are checked
// before they take a slot.
#include "lean/search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cuckoo/fail.h"
#include "cuckoo/verify.h"
#include "lean/edge_batch.h"

cuckoo_hash::cuckoo_hash(void* memory) : slots(static_cast<u64*>(memory)) {
  // The other workers wait at a barrier meanwhile.
  std::memset(slots, 0, CUCKOO_SLOTS * sizeof(u64));
}

int path(const cuckoo_hash& cuckoo, word_t u, word_t* nodes) {
  if (u == 0) return PATH_NONE;
  for (u32 i = 0; i < PATH_LIMIT; i++) {
    nodes[i] = u;
    u = cuckoo.get(u);
    if (u == 0) return int(i);
  }
  // The last recorded node still has a successor: the walk has entered a loop, or is long.
  for (int k = PATH_LIMIT - 1; k >= 0; k--) {
    if (nodes[k] == u) {
      std::printf("illegal %4d-cycle\n", int(PATH_LIMIT) - k);
      return PATH_ABANDONED;
    }
  }
  std::printf("maximum path length exceeded\n");
  return PATH_ABANDONED;
}

void search_cycles(cuckoo_ctx& ctx, u32 id) {
  cuckoo_hash& cuckoo = *ctx.cuckoo;
  word_t u_path[PATH_LIMIT], v_path[PATH_LIMIT];
  // Inserts edge n with endpoints u and v; false ends this worker's search.
  auto insert = [&](u32 n, word_t u, word_t v) {
    if (u == 0) return true;
    int a = path(cuckoo, u, u_path);
    if (a == PATH_ABANDONED) return false;
    int b = path(cuckoo, v, v_path);
    if (b == PATH_ABANDONED) return false;
    if (u_path[a] == v_path[b]) {
      // Same root: step both walks down to their first common node.
      const int m = std::min(a, b);
      for (a -= m, b -= m; u_path[a] != v_path[b]; a++, b++) {
      }
      const int length = a + b + 1;
      std::printf("%4d-cycle found at %d:%d%%\n", length, int(id), int(100 * u64(n) >> EDGE_LOG));
      if (length == PROOFSIZE && ctx.sol_count.load() < ctx.sol_slots)
        ctx.solution(u_path, a, v_path, b);
      return true;
    }
    if (a < b) {
      for (int i = a - 1; i >= 0; i--) cuckoo.set(u_path[i + 1], u_path[i]);
      cuckoo.set(u, v);
    } else {
      for (int i = b - 1; i >= 0; i--) cuckoo.set(v_path[i + 1], v_path[i]);
      cuckoo.set(v, u);
    }
    return true;
  };
  // Each walk starts at a random slot: the endpoints are hashed a batch ahead, and the
  // walks' first slots prefetched SEARCH_AHEAD edges ahead, so that at least the first
  // step of each walk finds its line in the cache.
  alignas(32) u32 us[EDGE_BATCH + HASH_LANES], vs[EDGE_BATCH + HASH_LANES];
  for_each_batch(ctx.alive, ctx.search_dealer, [&](edge_batch& batch) {
    batch.hash(ctx.keys, 0, us);
    batch.hash(ctx.keys, 1, vs);
    auto prefetch = [&](u32 i) {
      cuckoo.prefetch(2 * us[i]);
      cuckoo.prefetch(2 * vs[i] + 1);
    };
    for (u32 i = 0; i < SEARCH_AHEAD && i < batch.size; i++) prefetch(i);
    for (u32 i = 0; i < batch.size; i++) {
      if (i + SEARCH_AHEAD < batch.size) prefetch(i + SEARCH_AHEAD);
      if (!insert(batch.edges[i], 2 * us[i], 2 * vs[i] + 1)) return false;
    }
    return true;
  });
}

void cuckoo_ctx::solution(word_t* u_path, u32 a, word_t* v_path, u32 b) {
  // The cycle's edges as (U node, V node) pairs: edge n itself, then the edges between walk
  // positions i and i + 1. U nodes stand at even positions of u_path, odd ones of v_path.
  u64 pairs[PROOFSIZE];
  u32 count = 0;
  auto add = [&](word_t unode, word_t vnode) { pairs[count++] = u64(unode) << 32 | vnode; };
  add(u_path[0], v_path[0]);
  for (u32 i = a; i-- > 0;) add(u_path[(i + 1) & ~1u], u_path[i | 1]);
  for (u32 i = b; i-- > 0;) add(v_path[i | 1], v_path[(i + 1) & ~1u]);
  std::sort(pairs, pairs + count);
  count = u32(std::unique(pairs, pairs + count) - pairs);

  // Rescan in index order, so the proof comes out ascending; of several edges with one
  // pair's endpoints the lowest is taken.
  bool found[PROOFSIZE] = {};
  word_t proof[PROOFSIZE];
  u32 n = 0;
  alive.for_each(0, 1, [&](u32 e) {
    const u64 pair = u64(sipnode_(&keys, e, 0)) << 32 | sipnode_(&keys, e, 1);
    const u64* at = std::lower_bound(pairs, pairs + count, pair);
    if (at != pairs + count && *at == pair && !found[at - pairs]) {
      found[at - pairs] = true;
      proof[n++] = e;
    }
    return true;
  });
  // One worker always walks a consistent forest.
  if (nthreads == 1) ENSURE(n==PROOFSIZE);
  if (n != PROOFSIZE || verify(proof, &keys) != VERIFY_OK) return;
  if (word_t* row = claim_slot()) std::memcpy(row, proof, sizeof proof);
}
