// For the mean solver's tests: rounds run on threads, trimming computed straight from the
// endpoint hash, and hand-made lines of 5-byte matrix words.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cuckoo/memory.h"
#include "cuckoo/siphash.h"
#include "mean/edgetrimmer.h"

namespace mean_test {

// Runs fn(id) for every id below n, each on a thread of its own, and joins them all: the
// joins order one round before the next, as the barrier does.
template <class F>
void on_threads(u32 n, F fn) {
  std::vector<std::thread> threads;
  for (u32 id = 0; id < n; id++) threads.emplace_back(fn, id);
  for (std::thread& t : threads) t.join();
}

// One round on every worker of the trimmer: round(trimmer, id).
template <class Round>
void run_round(edgetrimmer& trimmer, Round round) {
  on_threads(trimmer.nthreads, [&](u32 id) { round(trimmer, id); });
}

// For a death test: what the rounds print on standard output goes to standard error, where
// the test's pattern can see it next to the failed condition.
inline void stdout_to_stderr() {
  std::fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

// Whether `out` has the progress line `head` rdtsc: N `tail`, whatever the tick count N.
inline bool has_progress_line(const std::string& out, const std::string& head, const std::string& tail) {
  const std::string start = head + " rdtsc: ";
  for (size_t at = 0, end; at < out.size(); at = end + 1) {
    end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (line.size() <= start.size() + tail.size() || !line.starts_with(start) || !line.ends_with(tail)) continue;
    const std::string ticks = line.substr(start.size(), line.size() - start.size() - tail.size());
    if (ticks.find_first_not_of("0123456789") == std::string::npos) return true;
  }
  return false;
}

// Words in the whole matrix, for words of `word` bytes.
inline u64 matrix_words(const edgetrimmer& trimmer, u32 word) {
  u64 bytes = 0;
  for (u32 r = 0; r < X_COUNT; r++)
    for (u32 c = 0; c < X_COUNT; c++) bytes += trimmer.bucket_matrix[r][c].size;
  return bytes / word;
}

// Trimming of the whole graph computed from the endpoint hash alone: an alive bit per edge
// and a u8 counter per node (512 MB in mean29), the endpoints hashed again in every pass.
// Round r (r >= 1) counts the alive edges of each node of side U when r is odd, of side V
// when r is even, modulo 256, and kills the edges of the nodes whose count ends at 1.
class direct_trim {
 public:
  // The tables on huge pages where the system allows, as the solver's: their accesses are
  // spread all over them.
  direct_trim(const siphash_keys& keys, u32 nthreads)
      : keys_(keys), nthreads_(nthreads), alive_count_(EDGE_COUNT),
        alive_(static_cast<u64*>(alloc_table(WORDS * sizeof(u64), "the alive bits"))),
        counts_(static_cast<u8*>(alloc_table(EDGE_COUNT, "the node counters"))), buckets_(nthreads) {
    std::memset(alive_, 0xff, WORDS * sizeof(u64));
    for (by_slice& b : buckets_) {
      b.nodes.resize(SLICES);
      b.pairs.resize(SLICES);
      b.kills.resize(nthreads);
    }
  }
  ~direct_trim() {
    free_table(alive_, WORDS * sizeof(u64));
    free_table(counts_, EDGE_COUNT);
  }
  direct_trim(const direct_trim&) = delete;
  direct_trim& operator=(const direct_trim&) = delete;

  bool alive(u32 edge) const { return alive_[edge / 64] >> (edge % 64) & 1; }

  // Round r; on_edge(thread, edge, node, kept) for every edge that was alive, with its node
  // on the counted side and whether it stays alive, called from the worker threads. Returns
  // the edges left alive.
  template <class OnEdge>
  u64 round(u32 r, OnEdge on_edge) {
    const u32 side = r % 2 == 1 ? 0 : 1;
    std::barrier<> phase(nthreads_);
    std::vector<u64> killed(nthreads_);
    on_threads(nthreads_, [&](u32 t) {
      const u64 first = u64(EDGE_COUNT) * t / nthreads_, last = u64(EDGE_COUNT) * (t + 1) / nthreads_;
      std::memset(counts_ + first, 0, last - first);
      by_slice& mine = buckets_[t];
      const u32 my_slices = SLICES * t / nthreads_, slices_end = SLICES * (t + 1) / nthreads_;
      // Chunk by chunk, the nodes are first sorted by their slice of counters, so that each
      // thread counts within one slice at a time rather than all over the counters.
      for (u64 chunk = 0; chunk < WORDS; chunk += CHUNK_WORDS) {
        for (std::vector<u32>& nodes : mine.nodes) nodes.clear();
        hash_share(chunk, t, side, [&](u32, u32 node) { mine.nodes[node >> SLICE_LOG].push_back(node); });
        phase.arrive_and_wait();
        for (u32 s = my_slices; s < slices_end; s++)
          for (const by_slice& from : buckets_)
            for (u32 node : from.nodes[s]) counts_[node]++;
        phase.arrive_and_wait();
      }
      for (u64 chunk = 0; chunk < WORDS; chunk += CHUNK_WORDS) {
        for (std::vector<u64>& pairs : mine.pairs) pairs.clear();
        for (std::vector<u32>& edges : mine.kills) edges.clear();
        hash_share(chunk, t, side,
                   [&](u32 edge, u32 node) { mine.pairs[node >> SLICE_LOG].push_back(u64(node) << 32 | edge); });
        phase.arrive_and_wait();
        // Without a branch on the count, which goes either way about as often.
        size_t pairs = 0;
        for (u32 s = my_slices; s < slices_end; s++)
          for (const by_slice& from : buckets_) pairs += from.pairs[s].size();
        if (mine.dead.size() < pairs) mine.dead.resize(pairs);
        u32* const dead = mine.dead.data();
        u32* next = dead;
        for (u32 s = my_slices; s < slices_end; s++)
          for (const by_slice& from : buckets_)
            for (u64 pair : from.pairs[s]) {
              const u32 node = u32(pair >> 32), edge = u32(pair);
              const bool single = counts_[node] == 1;
              *next = edge;
              next += single;
              on_edge(t, edge, node, !single);
            }
        for (const u32* edge = dead; edge != next; edge++) mine.kills[owner(chunk, *edge)].push_back(*edge);
        phase.arrive_and_wait();
        // Each thread clears the bits of its own share of the chunk.
        for (const by_slice& from : buckets_) {
          for (u32 edge : from.kills[t]) alive_[edge / 64] &= ~(u64(1) << (edge % 64));
          killed[t] += from.kills[t].size();
        }
        phase.arrive_and_wait();
      }
    });
    for (u64 n : killed) alive_count_ -= n;
    return alive_count_;
  }
  u64 round(u32 r) {
    return round(r, [](u32, u32, u32, bool) {});
  }

 private:
  static constexpr u64 WORDS = EDGE_COUNT / 64;
  static constexpr u64 CHUNK_WORDS = std::min<u64>(WORDS, u64(1) << 17);
  static constexpr u32 SLICE_LOG = std::min<u32>(EDGE_LOG, 22);
  static constexpr u32 SLICES = EDGE_COUNT >> SLICE_LOG;

  // Thread t's share of a chunk: its words from CHUNK_WORDS·t/n up to CHUNK_WORDS·(t+1)/n,
  // both rounded up; the thread whose share holds an edge.
  u32 owner(u64 chunk, u32 edge) const { return u32((edge / 64 - chunk) * nthreads_ / CHUNK_WORDS); }

  // Calls f(edge, node) for each alive edge of thread t's share of the chunk.
  template <class F>
  void hash_share(u64 chunk, u32 t, u32 side, F f) const {
    const siphash_keys keys = keys_;
    const u64 last = chunk + (CHUNK_WORDS * (t + 1) + nthreads_ - 1) / nthreads_;
    for (u64 w = chunk + (CHUNK_WORDS * t + nthreads_ - 1) / nthreads_; w < last; w++)
      for (u64 bits = alive_[w]; bits != 0; bits &= bits - 1) {
        const u32 edge = u32(w * 64 + __builtin_ctzll(bits));
        f(edge, sipnode(&keys, edge, side));
      }
  }

  siphash_keys keys_;
  u32 nthreads_;
  u64 alive_count_;
  u64* alive_;
  u8* counts_;
  // What one thread hashed in the current chunk, by slice of counters, and the edges it
  // found to kill, by the thread that clears their bits; a cache line apart.
  struct alignas(64) by_slice {
    std::vector<std::vector<u32>> nodes;
    std::vector<std::vector<u64>> pairs;
    std::vector<std::vector<u32>> kills;
    std::vector<u32> dead;
  };
  std::vector<by_slice> buckets_;
};

// An edge of a hand-made line of 5-byte matrix words, as the round that reads the line sees
// it: pos is the zbucket's position in the line (the other node's x), cy and cz the counted
// node's y and z, oy and oz the other node's.
struct line_edge {
  u32 pos, cy, cz, oy, oz;
};

// Its 5-byte matrix word: counted z and y, other z, other y modulo 8.
inline u64 matrix_word(const line_edge& e) {
  return e.cz | u64(e.cy) << 15 | u64(e.oz) << 22 | u64(e.oy & 7) << 37;
}

// The extra edges of lay_out_line take counted z from the top down; the caller's keep below.
constexpr u32 EXTRA_Z = 30000;

// Lays out a line's edges, in the given order within each zbucket save for the other y, so
// that both x restorations of a round are exact, as in a dense graph: each zbucket's words
// get non-decreasing other y with steps below 8 (extra edges at other y 7, 14, ... fill the
// gaps), and each counted y gets extra edges at positions 0, 7, ... 126, so that every thread
// zbucket's words come from positions less than 8 apart and end past 119. Each extra edge is
// its counted node's only edge, so the first round drops it. Returns the words per position.
inline std::vector<std::vector<line_edge>> lay_out_line(const std::vector<line_edge>& edges) {
  std::vector<std::vector<line_edge>> at(X_COUNT);
  for (u32 p = 0; p < X_COUNT; p += 7)
    for (u32 cy = 0; cy < Y_COUNT; cy++) at[p].push_back({p, cy, Z_MASK - p / 7, 0, 0});
  std::vector<std::vector<line_edge>> given(X_COUNT);
  for (const line_edge& e : edges) given[e.pos].push_back(e);
  u32 bridges = 0;
  for (u32 p = 0; p < X_COUNT; p++) {
    std::stable_sort(given[p].begin(), given[p].end(),
                     [](const line_edge& a, const line_edge& b) { return a.oy < b.oy; });
    u32 y = 0;
    for (const line_edge& e : given[p]) {
      for (; e.oy - y >= 8; y += 7) at[p].push_back({p, 0, Z_MASK - 32 - bridges++, y + 7, 0});
      y = e.oy;
      at[p].push_back(e);
    }
  }
  return at;
}

// Writes laid-out words into the zbuckets of a column (or a row) and sets their sizes.
inline void write_line(edgetrimmer& trimmer, bool column, u32 line,
                       const std::vector<std::vector<line_edge>>& at) {
  for (u32 p = 0; p < X_COUNT; p++) {
    zbucket<BUCKETSIZE>& z = column ? trimmer.bucket_matrix[p][line] : trimmer.bucket_matrix[line][p];
    u8* next = z.bytes;
    for (const line_edge& e : at[p]) {
      const u64 w = matrix_word(e);
      std::memcpy(next, &w, 5);
      next += 5;
    }
    z.size = u32(next - z.bytes);
  }
}

// Lines with no edges but the extra ones, so that a round over every line passes its checks.
inline void write_empty_lines(edgetrimmer& trimmer, bool column) {
  const std::vector<std::vector<line_edge>> at = lay_out_line({});
  for (u32 line = 0; line < X_COUNT; line++) write_line(trimmer, column, line, at);
}

// The word at index i of a zbucket of 5-byte words, read byte by byte.
template <u32 CAP>
u64 word5(const zbucket<CAP>& z, u32 i) {
  u64 w = 0;
  std::memcpy(&w, z.bytes + 5 * i, 5);
  return w;
}

}  // namespace mean_test
