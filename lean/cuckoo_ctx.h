// The lean solver's state for a whole run, shared by each nonce's worker threads.
#pragma once

#include <pthread.h>

#include <atomic>
#include <optional>

#include "cuckoo/siphash.h"
#include "lean/block_dealer.h"
#include "lean/cuckoo_hash.h"
#include "cuckoo/round_barrier.h"
#include "lean/sighting_mail.h"
#include "lean/tables.h"

struct cuckoo_ctx {
  siphash_keys keys;
  alive_edges alive;
  twice_set degree_set;
  // How several workers share the count phase's sightings.
  sighting_mail mail;
  // Who takes which blocks in each phase.
  block_dealer count_dealer, kill_dealer, search_dealer;
  // The latest nonce's cycle-search table, laid over degree_set's words; set by worker 0
  // when a nonce's survivors fit.
  std::optional<cuckoo_hash> cuckoo;
  word_t (*sols)[PROOFSIZE];
  u64 nonce;
  u32 sol_slots;
  // Rows of sols that hold the current nonce's proofs; never more than sol_slots.
  std::atomic<u32> sol_count;
  u32 nthreads;
  u32 trim_rounds;
  round_barrier barrier;
  // Set by worker 0 when the nonce is overloaded, read by the others after the next wait.
  bool abandoned;

  cuckoo_ctx(u32 nthreads, u32 trim_rounds, u32 sol_slots);
  ~cuckoo_ctx();
  cuckoo_ctx(const cuckoo_ctx&) = delete;
  cuckoo_ctx& operator=(const cuckoo_ctx&) = delete;

  // Only while no worker runs.
  void begin_nonce(u64 nonce, const siphash_keys& keys);
  // Records the 42-cycle closed by the walks u_path[0..a] and v_path[0..b].
  void solution(word_t* u_path, u32 a, word_t* v_path, u32 b);
  // Takes the next free row of sols, or returns nullptr when all are taken.
  word_t* claim_slot();
};

struct worker_ctx {
  u32 id;
  pthread_t thread;
  cuckoo_ctx* ctx;
};

// The thread function: trimming rounds, load check, cycle search (worker.cpp).
void* worker(void* arg);
