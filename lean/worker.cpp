// A worker's life for one nonce: the trimming rounds (trim.cpp), worker 0's load check,
// and the cycle search (search.cpp).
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
  const u32 id = self.id;
  if (!trim(ctx, id)) return nullptr;
  if (id == 0) {
    if (survivors_fit(ctx))
      ctx.cuckoo.emplace(ctx.degree_set.bits);
    else
      ctx.abandoned = true;
  }
  // With several workers, the others learn of an overload here.
  if (!ctx.barrier.wait() || ctx.abandoned) return nullptr;
  search_cycles(ctx, id);
  return nullptr;
}
