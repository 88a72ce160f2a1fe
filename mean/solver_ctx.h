// The mean solver's state for a whole run: the trimmer with all its memory, and the
// solutions of the current nonce. The cycle search runs on the driver's thread.
#pragma once

#include <vector>

#include "mean/edgetrimmer.h"

struct solver_ctx {
  edgetrimmer* trimmer;
  // CUCKOO_SIZE successor links, laid over the thread buckets once the rounds are done.
  u32* cuckoo_table;
  bool sort_proofs;
  // PROOFSIZE edge indices per solution of the current nonce.
  std::vector<u32> sols;

  solver_ctx(u32 nthreads, u32 trim_rounds, bool print_all, bool sort_proofs);
  ~solver_ctx();
  solver_ctx(const solver_ctx&) = delete;
  solver_ctx& operator=(const solver_ctx&) = delete;

  // Trims the current nonce's graph and searches it; returns the number of solutions.
  int solve();
  // Inserts the final words into a forest of successor links; each edge that closes a cycle
  // is reported, and a 42-cycle becomes a solution.
  void findcycles();
  // Edge i of the proof being recorded, given by its renamed nodes: maps them back through
  // the rename tables to hashed nodes and finds the edge's index among the saved ones.
  void recordedge(u32 i, u32 u2, u32 v2);
};

// Orders u32 values for qsort; every edge index is below 2^31, so the difference does.
int nonce_cmp(const void* a, const void* b);
