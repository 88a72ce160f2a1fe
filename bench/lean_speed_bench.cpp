// Times one nonce of a lean program with one thread and with T threads (default: every
// core) and sets each part against figures the same threads reach in the same run:
// - trimming: all workers running trim() with the context's barrier, as the program's
//   threads do, against max(memory floor, hashing bound);
// - search: what worker.cpp does after trimming (worker 0's load check, then
//   search_cycles on every worker), against its own time on one thread;
// - nonce: begin_nonce and threads running `worker`, as the program does, likewise.
// Memory floor: as many prefetched random read-modify-writes of 32-bit words as the
// trimming makes (two per alive edge per round), on a table the size of the degree set,
// each prefetched 32 accesses ahead. Hashing bound: as many endpoint hashes, one at a time
// (siphash24) and in the build's lanes (siphash24xN). Memory and hashing together: the
// floor's accesses at words the build's hash picks, the faster of two shapes (see
// together_ms); set against the floor it tells whether this machine lets the hashing hide
// behind the misses at all. The alive counts before each round come from one census
// trimming run. The search's cycle lines are silenced.
//
// Usage: lean_speed_bench [--threads T] [--nonce N] [--rounds R]
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/hash_floor.h"
#include "bench/quiet_stdout.h"
#include "cuckoo/memory.h"
#include "cuckoo/nonce.h"
#include "cuckoo/siphash_lanes.h"
#include "lean/cuckoo_ctx.h"
#include "lean/search.h"
#include "lean/trim.h"

namespace {

using steady = std::chrono::steady_clock;

double ms_between(steady::time_point a, steady::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Runs body(id) on `threads` pthreads (the program's kind of thread) and joins them all.
template <class Body>
void run_threads(u32 threads, Body body) {
  struct arg {
    Body* body;
    u32 id;
  };
  std::vector<arg> args(threads);
  std::vector<pthread_t> handles(threads);
  for (u32 id = 0; id < threads; id++) {
    args[id] = {&body, id};
    const int err = pthread_create(
        &handles[id], nullptr,
        [](void* p) -> void* {
          const arg& a = *static_cast<arg*>(p);
          (*a.body)(a.id);
          return nullptr;
        },
        &args[id]);
    if (err != 0) {
      std::fprintf(stderr, "pthread_create failed\n");
      std::exit(1);
    }
  }
  for (pthread_t h : handles) pthread_join(h, nullptr);
}

// Alive edges before each round, from one trimming run that stops between rounds to count,
// and the milliseconds of its three phases (clear, count, kill), to tell where time goes.
struct census_result {
  std::vector<u64> alive;
  double phase_ms[3] = {0, 0, 0};
};
census_result census(cuckoo_ctx& ctx, u64 nonce, const siphash_keys& keys) {
  census_result c;
  c.alive.resize(ctx.trim_rounds + 1);
  ctx.begin_nonce(nonce, keys);
  run_threads(ctx.nthreads, [&](u32 id) {
    for (u32 round = 0; round < ctx.trim_rounds; round++) {
      steady::time_point t[4];
      if (id == 0) {
        c.alive[round] = ctx.alive.count();
        t[0] = steady::now();
        begin_round(ctx);
      }
      ctx.barrier.wait();
      if (id == 0) t[1] = steady::now();
      count_endpoints(ctx, id, round & 1);
      ctx.barrier.wait();
      if (id == 0) t[2] = steady::now();
      kill_leaves(ctx, id, round & 1);
      ctx.barrier.wait();
      if (id == 0) {
        t[3] = steady::now();
        for (int p = 0; p < 3; p++) c.phase_ms[p] += ms_between(t[p], t[p + 1]);
      }
    }
  });
  c.alive[ctx.trim_rounds] = ctx.alive.count();
  return c;
}

// How far ahead the floor prefetches: a fixed yardstick, whatever the solver does.
constexpr u32 FLOOR_AHEAD = 32;

// Records a sighting of node in a degree-set-sized table, as the lone worker does: a plain
// load and store.
void record(u32* table, u32 node) {
  std::atomic_ref<u32> word(table[node / 16]);
  const u32 once = u32(1) << (2 * (node % 16));
  const u32 old = word.load(std::memory_order_relaxed);
  word.store(old | once | (old & once) << 1, std::memory_order_relaxed);
}

// As many random read-modify-writes of degree-set-sized words as `count`, each word
// prefetched FLOOR_AHEAD accesses before its use. Plain loads and stores as the solver's
// lone worker makes; with several threads some updates are lost, which a floor may.
__attribute__((noinline)) void random_rmw(u32* table, u64 count, u64 seed) {
  u64 x = seed * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&x] {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return u32(x >> 32) & (TWICE_WORDS - 1);
  };
  u32 ring[FLOOR_AHEAD];
  for (u32& w : ring) {
    w = next();
    __builtin_prefetch(table + w, 0, 3);
  }
  for (u64 i = 0; i < count; i++) {
    u32& slot = ring[i % FLOOR_AHEAD];
    record(table, slot * 16 + u32(i % 16));
    slot = next();
    __builtin_prefetch(table + slot, 0, 3);
  }
}

double memory_floor_ms(u32* table, u64 count, u32 threads) {
  const auto start = steady::now();
  run_threads(threads, [=](u32 id) { random_rmw(table, count * (id + 1) / threads - count * id / threads, id); });
  return ms_between(start, steady::now());
}

// nodes[i] = the node hashed from edge first + i, for i < n (a multiple of HASH_LANES).
void hash_nodes(const siphash_keys& keys, u64 first, u32 n, u32* nodes) {
  alignas(32) u64 in[HASH_LANES], out[HASH_LANES];
  for (u32 g = 0; g < n; g += HASH_LANES) {
    for (u32 i = 0; i < HASH_LANES; i++) in[i] = u32(2 * (first + g + i));
    siphash24xN(&keys, in, out);
    for (u32 i = 0; i < HASH_LANES; i++) nodes[g + i] = u32(out[i]) & EDGE_MASK;
  }
}

// Edges first .. last - 1 hashed in the loop that touches their nodes, each group of lanes
// FLOOR_AHEAD accesses ahead of its touches: the shape in which the hashing can hide behind
// the misses if the processor keeps them in flight across it.
__attribute__((noinline)) void hashed_rmw_in_loop(const siphash_keys& keys, u32* table, u64 first, u64 last) {
  static_assert(FLOOR_AHEAD % HASH_LANES == 0);
  u32 ahead[FLOOR_AHEAD];  // access i's node at i % FLOOR_AHEAD, prefetched
  hash_nodes(keys, first, FLOOR_AHEAD, ahead);
  for (u32 node : ahead) __builtin_prefetch(table + node / 16, 0, 3);
  u32 next[HASH_LANES];
  for (u64 e = first; e + FLOOR_AHEAD + HASH_LANES <= last; e += HASH_LANES) {
    hash_nodes(keys, e + FLOOR_AHEAD, HASH_LANES, next);
    for (u32 i = 0; i < HASH_LANES; i++) {
      u32& node = ahead[(e - first + i) % FLOOR_AHEAD];
      record(table, node);
      node = next[i];
      __builtin_prefetch(table + node / 16, 0, 3);
    }
  }
}

// The same edges EDGE_BATCH at a time, each batch hashed whole before a tight loop touches
// its nodes: the trimming's own shape, the faster one where the hashing cannot hide.
__attribute__((noinline)) void hashed_rmw_batched(const siphash_keys& keys, u32* table, u64 first, u64 last) {
  u32 nodes[EDGE_BATCH];
  for (u64 e = first; e + EDGE_BATCH <= last; e += EDGE_BATCH) {
    hash_nodes(keys, e, EDGE_BATCH, nodes);
    for (u32 i = 0; i < FLOOR_AHEAD; i++) __builtin_prefetch(table + nodes[i] / 16, 0, 3);
    for (u32 i = 0; i < EDGE_BATCH; i++) {
      if (i + FLOOR_AHEAD < EDGE_BATCH) __builtin_prefetch(table + nodes[i + FLOOR_AHEAD] / 16, 0, 3);
      record(table, nodes[i]);
    }
  }
}

// Memory and hashing together: the faster of the two shapes above, `count` accesses split
// among the threads.
double together_ms(const siphash_keys& keys, u32* table, u64 count, u32 threads) {
  double best = 0;
  for (auto shape : {hashed_rmw_in_loop, hashed_rmw_batched}) {
    const auto start = steady::now();
    run_threads(threads, [&](u32 id) { shape(keys, table, count * id / threads, count * (id + 1) / threads); });
    const double ms = ms_between(start, steady::now());
    best = best == 0 ? ms : std::min(best, ms);
  }
  return best;
}

// The build's lane width over inputs first .. last - 1 (a multiple of HASH_LANES of them).
__attribute__((noinline)) u64 hash_lanes(const siphash_keys& keys, u64 first, u64 last) {
  alignas(32) u64 in[HASH_LANES], out[HASH_LANES];
  u64 sum = 0;
  for (u64 e = first; e + HASH_LANES <= last; e += HASH_LANES) {
    for (u32 i = 0; i < HASH_LANES; i++) in[i] = u32(2 * (e + i));
    siphash24xN(&keys, in, out);
    for (u32 i = 0; i < HASH_LANES; i++) sum ^= out[i];
  }
  return sum;
}

double lanes_bound_ms(const siphash_keys& keys, u64 count, u32 threads) {
  const auto start = steady::now();
  run_threads(threads, [&](u32 id) {
    hash_floor_sink.fetch_xor(hash_lanes(keys, count * id / threads, count * (id + 1) / threads),
                              std::memory_order_relaxed);
  });
  return ms_between(start, steady::now());
}

struct run {
  u32 threads;
  double trim_ms, search_ms, nonce_ms, mem_ms, hash1_ms, hashN_ms, together_ms;
  u64 survivors;
  u32 solutions;
  // The build's own hash width is the bound the trimming could reach.
  double hash_ms() const { return HASH_LANES == 8 ? hashN_ms : hash1_ms; }
  double bound_ms() const { return std::max(mem_ms, hash_ms()); }
};

run measure(u32 threads, u32 rounds, u64 nonce, const siphash_keys& keys, u64 accesses, u32* table) {
  run r{threads, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  cuckoo_ctx ctx(threads, rounds, SOLUTION_SLOTS);
  quiet_stdout quiet;

  // Trimming and search apart: worker.cpp's sequence, with a timestamp after trim().
  {
    std::vector<steady::time_point> trimmed(threads);
    ctx.begin_nonce(nonce, keys);
    const auto start = steady::now();
    run_threads(threads, [&](u32 id) {
      if (!trim(ctx, id)) return;
      trimmed[id] = steady::now();
      if (id == 0) {
        if (u32(100 * ctx.alive.count() >> CUCKOO_SLOTS_LOG) < OVERLOAD_PERCENT)
          ctx.cuckoo.emplace(ctx.degree_set.bits);
        else
          ctx.abandoned = true;
      }
      if (!ctx.barrier.wait() || ctx.abandoned) return;
      search_cycles(ctx, id);
    });
    const auto end = steady::now();
    const auto last_trimmed = *std::max_element(trimmed.begin(), trimmed.end());
    r.trim_ms = ms_between(start, last_trimmed);
    r.search_ms = ms_between(last_trimmed, end);
    r.survivors = ctx.alive.count();
  }

  // The whole nonce, as the program runs it.
  {
    std::vector<worker_ctx> workers(threads);
    const auto start = steady::now();
    ctx.begin_nonce(nonce, keys);
    for (u32 i = 0; i < threads; i++) {
      workers[i].id = i;
      workers[i].ctx = &ctx;
      pthread_create(&workers[i].thread, nullptr, worker, &workers[i]);
    }
    for (u32 i = 0; i < threads; i++) pthread_join(workers[i].thread, nullptr);
    r.nonce_ms = ms_between(start, steady::now());
    r.solutions = ctx.sol_count.load();
  }

  r.mem_ms = memory_floor_ms(table, accesses, threads);
  r.hash1_ms = hash_floor_ms(keys, accesses, 0, threads);
  r.hashN_ms = HASH_LANES == 8 ? lanes_bound_ms(keys, accesses, threads) : r.hash1_ms;
  r.together_ms = together_ms(keys, table, accesses, threads);
  return r;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

[[noreturn]] void usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--threads T] [--nonce N] [--rounds R]\n", program);
  std::exit(2);
}

double load_average() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
  u32 threads = std::max(1u, std::thread::hardware_concurrency());
  u64 nonce = 0;
  u32 rounds = 14;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      threads = u32(std::strtoul(argv[++i], nullptr, 10));
      if (threads == 0) usage(argv[0]);
    } else if (arg == "--nonce" && i + 1 < argc) {
      nonce = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = u32(std::strtoul(argv[++i], nullptr, 10));
    } else {
      usage(argv[0]);
    }
  }
  const double load_before = load_average();

  char header[HEADER_BYTES] = {};
  siphash_keys keys;
  setnonce(header, nonce, &keys);

  census_result counted;
  {
    cuckoo_ctx ctx(threads, rounds, SOLUTION_SLOTS);
    counted = census(ctx, nonce, keys);
  }
  const std::vector<u64>& alive = counted.alive;
  u64 accesses = 0;
  for (u32 round = 0; round < rounds; round++) accesses += 2 * alive[round];

  u32* table = static_cast<u32*>(alloc_table(size_t(TWICE_WORDS) * sizeof(u32), "the memory floor's table"));
  std::vector<run> runs;
  for (u32 t : threads == 1 ? std::vector<u32>{1} : std::vector<u32>{1, threads}) {
    std::fprintf(stderr, "measuring %u thread(s) ...\n", t);
    runs.push_back(measure(t, rounds, nonce, keys, accesses, table));
  }
  free_table(table, size_t(TWICE_WORDS) * sizeof(u32));

  std::printf("lean%u (%u-way siphash), nonce %llu, %u rounds, %u hardware threads, load avg %.2f -> %.2f\n",
              EDGE_LOG, HASH_LANES, (unsigned long long)nonce, rounds, std::thread::hardware_concurrency(),
              load_before, load_average());
  std::printf("alive edges before rounds 0, 1, 2, last, after: %llu %llu %llu %llu %llu; %.3g degree-set accesses\n",
              (unsigned long long)alive[0], (unsigned long long)alive[1], (unsigned long long)alive[2],
              (unsigned long long)alive[rounds - 1], (unsigned long long)alive[rounds], double(accesses));
  std::printf("census trimming on %u threads: clear %.0f ms, count %.0f ms, kill %.0f ms\n", threads,
              counted.phase_ms[0], counted.phase_ms[1], counted.phase_ms[2]);
  std::printf("%7s %9s %9s %9s %9s %9s %9s %9s %8s %9s %9s\n", "threads", "trim ms", "mem ms", "sip1 ms",
              HASH_LANES == 8 ? "sip8 ms" : "-", "both ms", "trim/flr", "both/flr", "srch ms", "nonce ms",
              "solutions");
  for (const run& r : runs) {
    std::printf("%7u %9.0f %9.0f %9.0f %9s %9.0f %8.2fx %8.2fx %8.0f %9.0f %9u\n", r.threads, r.trim_ms, r.mem_ms,
                r.hash1_ms, HASH_LANES == 8 ? std::to_string(int(r.hashN_ms + 0.5)).c_str() : "-", r.together_ms,
                r.trim_ms / r.bound_ms(), r.together_ms / r.bound_ms(), r.search_ms, r.nonce_ms, r.solutions);
    if (r.survivors != alive[rounds]) std::printf("  (this run kept %llu edges)\n", (unsigned long long)r.survivors);
  }
  std::printf("floor = max(mem, %s) on the same threads in this run; both = the floor's accesses at the\n"
              "words the hash picks, hashed in the touching loop or in batches before it, the faster: where\n"
              "both/flr exceeds 1.5x, even that bare loop misses the trimming goal on this machine\ngoals:\n",
              HASH_LANES == 8 ? "sip8" : "sip1");
  for (const run& r : runs) {
    const double ratio = r.trim_ms / r.bound_ms();
    std::printf("  trimming on %2u threads: %5.2fx its floor (goal <= 1.5x)  %s\n", r.threads, ratio,
                verdict(ratio <= 1.5));
  }
  if (runs.size() == 2) {
    const run &one = runs[0], &many = runs[1];
    const double search = one.search_ms / many.search_ms, whole = one.nonce_ms / many.nonce_ms;
    std::printf("  search speed-up %u vs 1: %5.2fx (goal >= 4x)  %s\n", many.threads, search, verdict(search >= 4));
    std::printf("  nonce speed-up  %u vs 1: %5.2fx (goal >= 6x)  %s\n", many.threads, whole, verdict(whole >= 6));
    std::printf("  (memory floor speed-up %.2fx, hashing bound %.2fx: what the machine allows now)\n",
                one.mem_ms / many.mem_ms, one.hash_ms() / many.hash_ms());
  }
  return 0;
}
