/*
 * Builds and resets the run-wide state that a nonce's worker threads share, and hands out rows of
 * the proof array to them.
 */
#include "lean/cuckoo_ctx.h"

#include <cstdlib>

#include "cuckoo/fail.h"

cuckoo_ctx::cuckoo_ctx(u32 threads, u32 rounds, u32 slots)
    : alive(threads), mail(threads), nthreads(threads), trim_rounds(rounds), abandoned(false) {
  barrier.init(threads);
  sol_slots = slots;
  sols = static_cast<word_t(*)[PROOFSIZE]>(std::calloc(slots, sizeof *sols));
  ENSURE(sols != 0);
  sol_count.store(0);
}

cuckoo_ctx::~cuckoo_ctx() {
  std::free(sols);
  barrier.destroy();
}

void cuckoo_ctx::begin_nonce(u64 n, const siphash_keys& k) {
  nonce = n;
  keys = k;
  alive.clear();
  count_dealer.reset();
  kill_dealer.reset();
  search_dealer.reset();
  // Rows at and above sol_count keep older proofs; readers look only below it.
  sol_count.store(0);
  barrier.reset();
  abandoned = false;
}

// On a failed exchange, compare_exchange_weak reloads s, so concurrent workers each get a
// different row and sol_count never passes sol_slots.
word_t* cuckoo_ctx::claim_slot() {
  u32 s = sol_count.load();
  do {
    if (s >= sol_slots) return nullptr;
  } while (!sol_count.compare_exchange_weak(s, s + 1));
  return sols[s];
}
