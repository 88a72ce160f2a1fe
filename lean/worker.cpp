// A worker's life for one nonce: the trimming rounds, worker 0's load check, and the cycle
// search. This is the whole round schedule; the phases themselves are in trim.cpp and
// search.cpp.
#include <cinttypes>
#include <cstdio>

#include "lean/search.h"
#include "lean/trim.h"

namespace {

// Worker 0 alone, while the others wait at the search's barrier. True when the survivors
// fit the cycle-search table.
bool survivors_fit(cuckoo_ctx& ctx) {
  const u32 load = u32(100 * ctx.alive.count() >> CUCKOO_SLOTS_LOG);
  std::printf("nonce %" PRIu64 ": %d trims completed  final load %d%%\n", ctx.nonce,
              int(ctx.trim_rounds), int(load));
  if (load < OVERLOAD_PERCENT) return true;
  std::printf("overloaded! exiting...");
  return false;
}

}  // namespace

void* worker(void* arg) {
  const worker_ctx& self = *static_cast<worker_ctx*>(arg);
  cuckoo_ctx& ctx = *self.ctx;
  round_barrier& barrier = ctx.barrier;
  const u32 id = self.id;

  // Round r counts and trims on side r & 1: U in even rounds, V in odd ones.
  for (u32 round = 0; round < ctx.trim_rounds; round++) {
    const u32 side = round & 1;
    if (id == 0) ctx.degree_set.clear();
    if (!barrier.wait()) return nullptr;
    count_endpoints(ctx, id, side);
    if (!barrier.wait()) return nullptr;
    kill_leaves(ctx, id, side);
    if (!barrier.wait()) return nullptr;
  }

  if (id == 0) {
    if (survivors_fit(ctx))
      ctx.cuckoo.emplace(ctx.degree_set.bits);
    else
      ctx.abandoned = true;
  }
  if (!barrier.wait() || ctx.abandoned) return nullptr;
  search_cycles(ctx, id);
  return nullptr;
}
