// The mean solver's trimming state for a whole run, and the rounds that work in it.
//
// Memory, allocated once before the first nonce:
// - bucket_matrix: X_COUNT rows of X_COUNT zbuckets of BUCKETSIZE bytes; zbucket (r, c) is
//   bucket_matrix[r][c]. Row r holds the edges whose U node has x = r; after round 0 column c
//   holds index block c, from round 1 on the edges whose V node has x = c. At the top of each
//   zbucket's bytes lie its tables (mean_params.h gives where): the saved edge indices `edges`
//   and the rename tables of its row and its column.
// - per worker: X_COUNT thread zbuckets of TBUCKETSIZE bytes (thread_buckets), 64 KiB of
//   degree or name counters (thread_degrees) and NTRIMMEDZ u16 of round 1's kept z parts
//   (thread_zs). A worker touches only its own.
//
// A round gives worker id the lines (index blocks, rows or columns) of work(id); no two
// workers write the same zbucket in one round, so the rounds take no lock, and the workers
// meet at `barrier` between rounds.
#pragma once

#include <pthread.h>

#include "cuckoo/round_barrier.h"
#include "cuckoo/siphash.h"
#include "mean/zbucket.h"

typedef yzbucket<BUCKETSIZE> matrix_row;
typedef yzbucket<TBUCKETSIZE> thread_row;

// Items first .. last - 1 of a pass over X_COUNT items: the work split among nthreads workers.
struct work_span {
  u32 first, last;
};
inline work_span work_split(u32 id, u32 nthreads) {
  return {X_COUNT * id / nthreads, X_COUNT * (id + 1) / nthreads};
}

struct edgetrimmer {
  siphash_keys keys;
  matrix_row* bucket_matrix;
  thread_row* thread_buckets;
  u16* thread_zs;
  u8* thread_degrees;
  u32 trim_rounds;
  u32 nthreads;
  bool print_all;
  round_barrier barrier;

  edgetrimmer(u32 nthreads, u32 trim_rounds, bool print_all);
  ~edgetrimmer();
  edgetrimmer(const edgetrimmer&) = delete;
  edgetrimmer& operator=(const edgetrimmer&) = delete;

  // All rounds of the current nonce on nthreads fresh workers; returns once all have ended.
  void trim();
  // The round schedule of worker id.
  void trimmer(u32 id);
  // The first `bytes` of the thread buckets as plain memory, until the next trim().
  void* lend_thread_buckets(size_t bytes);
  // Under AddressSanitizer, marks the thread buckets' padding and slack as off limits again.
  void guard_thread_buckets();

  // Round 0: every edge's U endpoint into the matrix, by its U node's x and its index block.
  void genUnodes(u32 id, u32 side);
  // Round 1: drops edges whose U node has no other edge, saves the survivors' indices and
  // sorts the survivors into columns by their V node's x.
  void genVnodes(u32 id, u32 side);
  // A trimming round on 5-byte words, counting V over columns (TRIMONV) or U over rows.
  template <u32 SRCSIZE, u32 DSTSIZE, bool TRIMONV>
  void trimedges(u32 id, u32 round);
  // A trimming round on 4-byte name words, compacting each zbucket in place.
  template <bool TRIMONV>
  void trimedges1(u32 id, u32 round);
  // First-level renaming (mean29, rounds 14 and 15): trims like trimedges and gives each
  // surviving counted node a 15-bit name within its line; round 15 leaves 4-byte name words.
  template <u32 SRCSIZE, u32 DSTSIZE, bool TRIMONV>
  void trimrename(u32 id, u32 round);
  // Second-level renaming (the last two rounds): 11-bit names, compacting in place.
  template <bool TRIMONV>
  void trimrename1(u32 id, u32 round);

  // Zbucket `pos` of line `line`: (pos, line) in a column, (line, pos) in a row.
  template <bool TRIMONV>
  zbucket<BUCKETSIZE>& in_line(u32 line, u32 pos) const {
    return TRIMONV ? bucket_matrix[pos][line] : bucket_matrix[line][pos];
  }
  work_span work(u32 id) const { return work_split(id, nthreads); }
  u32* edges_of(u32 row, u32 col) const { return bucket_matrix[row][col].table(EDGES_AT); }
  u8* degrees_of(u32 id) const { return thread_degrees + size_t(id) * 2 * Z_COUNT; }
  // Whether worker id prints the progress line of a trimming round.
  bool prints(u32 id, u32 round) const { return print_all || (id == 0 && (round & (round + 1)) == 0); }
};

struct worker_ctx {
  u32 id;
  pthread_t thread;
  edgetrimmer* ctx;
};

// The thread function of a worker: runs the round schedule for its record.
void* etworker(void* arg);
