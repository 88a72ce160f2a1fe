// The round schedule of a nonce, and the worker threads that run it.
#include <new>

#include "cuckoo/fail.h"
#include "mean/edgetrimmer.h"

// Rounds, with R = trim_rounds (even, at least MIN_TRIM_ROUNDS):
//   0                  genUnodes                   U endpoints into the matrix
//   1                  genVnodes                   count U; V endpoints of the survivors
//   2, 4, ... 12       trimedges<5,5,true>         count V over columns   (mean29)
//   3, 5, ... 13       trimedges<5,5,false>        count U over rows      (mean29)
//   14                 trimrename<5,5,true>        V nodes get first-level names (mean29)
//   15                 trimrename<5,4,false>       U nodes too; words shrink to 4 bytes
//   16 (mean15: 2) .. R-3   trimedges1<true>, trimedges1<false> by turns
//   R - 2              trimrename1<true>           V nodes get second-level names
//   R - 1              trimrename1<false>          U nodes too: the final words
// Workers meet at the barrier between every two rounds.
void edgetrimmer::trimmer(u32 id) {
  const u32 R = trim_rounds;
  genUnodes(id, 0);
  if (!barrier.wait()) return;
  genVnodes(id, 1);
  for (u32 r = 2; r < R - 2; r += 2) {
    if (!barrier.wait()) return;
    if constexpr (FIRST_LEVEL_RENAMING) {
      if (r < RENAME_ROUND) {
        trimedges<5, 5, true>(id, r);
      } else if (r == RENAME_ROUND) {
        trimrename<5, 5, true>(id, r);
      } else {
        trimedges1<true>(id, r);
      }
    } else {
      trimedges1<true>(id, r);
    }
    if (!barrier.wait()) return;
    if constexpr (FIRST_LEVEL_RENAMING) {
      if (r < RENAME_ROUND) {
        trimedges<5, 5, false>(id, r + 1);
      } else if (r == RENAME_ROUND) {
        trimrename<5, 4, false>(id, r + 1);
      } else {
        trimedges1<false>(id, r + 1);
      }
    } else {
      trimedges1<false>(id, r + 1);
    }
  }
  if (!barrier.wait()) return;
  trimrename1<true>(id, R - 2);
  if (!barrier.wait()) return;
  trimrename1<false>(id, R - 1);
}

void* etworker(void* arg) {
  const worker_ctx& self = *static_cast<worker_ctx*>(arg);
  self.ctx->trimmer(self.id);
  return nullptr;
}

void edgetrimmer::trim() {
  guard_thread_buckets();
  barrier.reset();
  worker_ctx* threads = new (std::nothrow) worker_ctx[nthreads];
  ENSURE(threads != nullptr);
  for (u32 i = 0; i < nthreads; i++) {
    threads[i].id = i;
    threads[i].ctx = this;
    const int err = pthread_create(&threads[i].thread, nullptr, etworker, &threads[i]);
    ENSURE(err == 0);
  }
  for (u32 i = 0; i < nthreads; i++) {
    const int err = pthread_join(threads[i].thread, nullptr);
    ENSURE(err == 0);
  }
  delete[] threads;
}
