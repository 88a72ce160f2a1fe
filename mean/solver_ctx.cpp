/*
 * Runs one nonce's solve: worker threads trim the graph, then the cycle search runs on this thread
 * over a table laid on the trimmer's thread buckets.
 */
#include "mean/solver_ctx.h"

#include <cstring>

solver_ctx::solver_ctx(u32 nthreads, u32 trim_rounds, bool print_all, bool sort)
    : trimmer(new edgetrimmer(nthreads, trim_rounds, print_all)), cuckoo_table(nullptr), sort_proofs(sort) {}

solver_ctx::~solver_ctx() { delete trimmer; }

int solver_ctx::solve() {
  // The table must fit in the thread buckets; with zero threads their size is zero, so the run
  // stops here.
  ENSURE((u64)CUCKOO_SIZE * sizeof(u32) <= trimmer->nthreads * sizeof(yzbucket<TBUCKETSIZE>));
  trimmer->trim();
  // The workers are gone: their thread buckets hold the cycle search's table.
  cuckoo_table = static_cast<u32*>(trimmer->lend_thread_buckets(CUCKOO_SIZE * sizeof(u32)));
  std::memset(cuckoo_table, 0xff, CUCKOO_SIZE * sizeof(u32));
  findcycles();
  return int(sols.size() / PROOFSIZE);
}
