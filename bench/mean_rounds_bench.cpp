// Times mean29's rounds on one nonce with one thread and with T threads (default: every
// core), each against a floor that the same threads reach in the same run, so that figures
// from different machines compare:
// - rounds 0 and 1 (hash): the time to compute just the hashes the round computes, 2^29 U
//   endpoints in round 0 and the V endpoints of the edges it keeps in round 1;
// - the other rounds (mem): the time to read the bytes of words the round reads and to write
//   those it writes, once each, at the rate memcpy moves memory on the same threads.
// A round runs on T threads that are all joined before the next round starts, which is what
// the barrier between two rounds gives. The rounds' progress lines are silenced unless
// --progress is given.
//
// Usage: mean_rounds_bench [--threads T] [--nonce N] [--progress]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "bench/hash_floor.h"
#include "bench/quiet_stdout.h"
#include "cuckoo/memory.h"
#include "cuckoo/nonce.h"
#include "mean/edgetrimmer.h"

namespace {

constexpr u32 TRIM_ROUNDS = 68;

using steady = std::chrono::steady_clock;

double ms_since(steady::time_point start) {
  return std::chrono::duration<double, std::milli>(steady::now() - start).count();
}

// Bytes per millisecond that `threads` threads copy with memcpy, each its share of a buffer
// far larger than the caches; the best of three passes.
double copy_rate(u32 threads) {
  constexpr size_t BYTES = size_t(256) << 20;
  u8* from = static_cast<u8*>(alloc_table(BYTES, "the copy source"));
  u8* to = static_cast<u8*>(alloc_table(BYTES, "the copy destination"));
  std::memset(from, 1, BYTES);
  double best = std::numeric_limits<double>::infinity();
  for (int pass = 0; pass < 3; pass++) {
    const auto start = steady::now();
    std::vector<std::thread> workers;
    for (u32 id = 0; id < threads; id++)
      workers.emplace_back([=] {
        const size_t first = BYTES * id / threads, last = BYTES * (id + 1) / threads;
        std::memcpy(to + first, from + first, last - first);
      });
    for (std::thread& worker : workers) worker.join();
    best = std::min(best, ms_since(start));
  }
  free_table(from, BYTES);
  free_table(to, BYTES);
  return BYTES / best;
}

// Runs round(trimmer, id) for every worker id on threads of its own and joins them all.
template <class Round>
double time_round(edgetrimmer& trimmer, Round round) {
  const auto start = steady::now();
  std::vector<std::thread> workers;
  for (u32 id = 0; id < trimmer.nthreads; id++)
    workers.emplace_back([&trimmer, &round, id] { round(trimmer, id); });
  for (std::thread& worker : workers) worker.join();
  return ms_since(start);
}

// Milliseconds per round that starting and joining `threads` threads costs with no work:
// part of every round's time here, as the barrier wait is in the program.
double empty_round_ms(u32 threads) {
  constexpr int ROUNDS = 50;
  const auto start = steady::now();
  for (int round = 0; round < ROUNDS; round++) {
    std::vector<std::thread> workers;
    for (u32 id = 0; id < threads; id++) workers.emplace_back([] {});
    for (std::thread& worker : workers) worker.join();
  }
  return ms_since(start) / ROUNDS;
}

// Bytes of words in the matrix: what the last round wrote and the next one reads.
u64 matrix_bytes(const edgetrimmer& trimmer) {
  u64 bytes = 0;
  for (u32 row = 0; row < X_COUNT; row++)
    for (u32 col = 0; col < X_COUNT; col++) bytes += trimmer.bucket_matrix[row][col].size;
  return bytes;
}

// The rows of the table, in order; the figures of a run come in the same order.
struct row_name {
  const char* rounds;
  const char* member;
  const char* floor;
};
const std::vector<row_name>& row_names() {
  static const std::vector<row_name> names = [] {
    std::vector<row_name> n = {{"0", "genUnodes", "hash"}, {"1", "genVnodes", "hash"}};
    static const char* numbers[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"};
    for (u32 r = 2; r < RENAME_ROUND; r++)
      n.push_back({numbers[r - 2], r % 2 == 0 ? "trimedges<5,5,true>" : "trimedges<5,5,false>", "mem"});
    n.push_back({"2-13", "trimedges, together", "mem"});
    n.push_back({"14-15", "trimrename", "mem"});
    n.push_back({"16-67", "trimedges1, trimrename1", "mem"});
    n.push_back({"0-67", "every round", "both"});
    return n;
  }();
  return names;
}
constexpr size_t ROW_0 = 0, ROW_1 = 1, ROW_TRIM = 14, ROW_RENAME = 15, ROW_REST = 16, ROW_ALL = 17;

struct figure {
  double ms = 0, floor_ms = 0;
  void add(const figure& f) {
    ms += f.ms;
    floor_ms += f.floor_ms;
  }
};

struct run {
  u32 threads;
  double copy_per_ms, empty_ms;
  u64 kept;
  std::vector<figure> rows;
};

// All rounds of the nonce on a fresh trimmer with `threads` workers, and their floors.
run measure(u32 threads, u64 nonce, bool progress) {
  run result{threads, copy_rate(threads), empty_round_ms(threads), 0, std::vector<figure>(row_names().size())};
  const double copy_per_ms = result.copy_per_ms;
  auto mem_floor = [copy_per_ms](u64 read, u64 written) { return double(read + written) / 2 / copy_per_ms; };

  edgetrimmer trimmer(threads, TRIM_ROUNDS, false);
  char header[HEADER_BYTES] = {};
  setnonce(header, nonce, &trimmer.keys);

  quiet_stdout quiet(!progress);
  std::vector<figure>& rows = result.rows;
  rows[ROW_0].floor_ms = hash_floor_ms(trimmer.keys, EDGE_COUNT, 0, threads);
  rows[ROW_0].ms = time_round(trimmer, [](edgetrimmer& t, u32 id) { t.genUnodes(id, 0); });
  u64 before = matrix_bytes(trimmer);

  rows[ROW_1].ms = time_round(trimmer, [](edgetrimmer& t, u32 id) { t.genVnodes(id, 1); });
  u64 after = matrix_bytes(trimmer);
  result.kept = after / EDGE_BYTES;
  rows[ROW_1].floor_ms = hash_floor_ms(trimmer.keys, result.kept, 1, threads);
  before = after;

  // Times one round, whose floor is what it reads and writes in the matrix.
  auto timed = [&](auto round) {
    figure f;
    f.ms = time_round(trimmer, round);
    after = matrix_bytes(trimmer);
    f.floor_ms = mem_floor(before, after);
    before = after;
    return f;
  };
  for (u32 r = 2; r < RENAME_ROUND; r += 2) {
    rows[r] = timed([r](edgetrimmer& t, u32 id) { t.trimedges<5, 5, true>(id, r); });
    rows[r + 1] = timed([r](edgetrimmer& t, u32 id) { t.trimedges<5, 5, false>(id, r + 1); });
    rows[ROW_TRIM].add(rows[r]);
    rows[ROW_TRIM].add(rows[r + 1]);
  }
  rows[ROW_RENAME].add(timed([](edgetrimmer& t, u32 id) { t.trimrename<5, 5, true>(id, RENAME_ROUND); }));
  rows[ROW_RENAME].add(timed([](edgetrimmer& t, u32 id) { t.trimrename<5, 4, false>(id, RENAME_ROUND + 1); }));
  for (u32 r = RENAME_ROUND + 2; r < TRIM_ROUNDS - 2; r += 2) {
    rows[ROW_REST].add(timed([r](edgetrimmer& t, u32 id) { t.trimedges1<true>(id, r); }));
    rows[ROW_REST].add(timed([r](edgetrimmer& t, u32 id) { t.trimedges1<false>(id, r + 1); }));
  }
  rows[ROW_REST].add(timed([](edgetrimmer& t, u32 id) { t.trimrename1<true>(id, TRIM_ROUNDS - 2); }));
  rows[ROW_REST].add(timed([](edgetrimmer& t, u32 id) { t.trimrename1<false>(id, TRIM_ROUNDS - 1); }));

  for (size_t row : {ROW_0, ROW_1, ROW_TRIM, ROW_RENAME, ROW_REST}) rows[ROW_ALL].add(rows[row]);
  return result;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void print_table(const run& one, const run& many) {
  const bool both = many.threads != one.threads;
  std::printf("\n%-6s %-25s %-5s %28s", "round", "member", "floor", "------ 1 thread ------");
  if (both) std::printf("   ---- %2u threads ----------   speed-up", many.threads);
  std::printf("\n%-6s %-25s %-5s %9s %9s %8s", "", "", "", "ms", "floor ms", "ratio");
  if (both) std::printf("   %9s %9s %8s   %2u vs 1", "ms", "floor ms", "ratio", many.threads);
  std::printf("\n");
  for (size_t i = 0; i < row_names().size(); i++) {
    const row_name& name = row_names()[i];
    const figure& a = one.rows[i];
    std::printf("%-6s %-25s %-5s %9.1f %9.1f %7.2fx", name.rounds, name.member, name.floor, a.ms, a.floor_ms,
                a.ms / a.floor_ms);
    if (both) {
      const figure& b = many.rows[i];
      std::printf("   %9.1f %9.1f %7.2fx   %6.2fx", b.ms, b.floor_ms, b.ms / b.floor_ms, a.ms / b.ms);
    }
    std::printf("\n");
  }
}

void print_goals(const run& one, const run& many) {
  const u32 t = many.threads;
  const double round0 = many.rows[ROW_0].ms / many.rows[ROW_0].floor_ms;
  std::printf("\ngoals:\n");
  std::printf("  round 0 on %2u threads: %5.2fx its hashing floor   (goal <= 1.3x with every core)  %s\n", t,
              round0, verdict(round0 <= 1.3));
  if (t == one.threads) return;
  // What the machine allows just now: on a busy machine the floor itself falls short of T.
  std::printf("  speed-up %2u vs 1 of the hashing floor alone: %5.2fx (round 0's), %5.2fx (round 1's)\n", t,
              one.rows[ROW_0].floor_ms / many.rows[ROW_0].floor_ms, one.rows[ROW_1].floor_ms / many.rows[ROW_1].floor_ms);
  for (size_t i : {ROW_0, ROW_1, ROW_TRIM, ROW_RENAME, ROW_REST, ROW_ALL}) {
    const double speedup = one.rows[i].ms / many.rows[i].ms;
    std::printf("  speed-up %2u vs 1, rounds %-6s %5.2fx   (goal >= 6x on 8 cores)  %s\n", t, row_names()[i].rounds,
                speedup, verdict(speedup >= 6));
  }
}

[[noreturn]] void usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--threads T] [--nonce N] [--progress]\n", program);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  u32 threads = std::max(1u, std::thread::hardware_concurrency());
  u64 nonce = 0;
  bool progress = false;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      threads = u32(std::strtoul(argv[++i], nullptr, 10));
      if (threads == 0) usage(argv[0]);
    } else if (arg == "--nonce" && i + 1 < argc) {
      nonce = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--progress") {
      progress = true;
    } else {
      usage(argv[0]);
    }
  }

  // One trimmer at a time: a mean29 context holds about 3.4 GB.
  std::fprintf(stderr, "measuring 1 thread ...\n");
  const run one = measure(1, nonce, progress);
  run many = one;
  if (threads != 1) {
    std::fprintf(stderr, "measuring %u threads ...\n", threads);
    many = measure(threads, nonce, progress);
  }

  std::printf("mean29 rounds on nonce %llu, %u rounds, %u hardware threads\n", (unsigned long long)nonce,
              TRIM_ROUNDS, std::thread::hardware_concurrency());
  std::printf("round 1 keeps %llu of %u edges\n", (unsigned long long)one.kept, EDGE_COUNT);
  std::printf("memcpy rate: %.1f GB/s on 1 thread", one.copy_per_ms / 1e6);
  if (threads != 1) std::printf(", %.1f GB/s on %u threads", many.copy_per_ms / 1e6, threads);
  std::printf("\nthread start and join alone, per round: %.3f ms on 1 thread", one.empty_ms);
  if (threads != 1) std::printf(", %.3f ms on %u threads", many.empty_ms, threads);
  std::printf(" (%u rounds in 16-67)", TRIM_ROUNDS - (RENAME_ROUND + 2));
  std::printf("\nfloors, measured in this run on the same threads: hash = only the round's siphash24 calls;\n"
              "mem = reading the round's input words and writing its output words once, at the memcpy rate\n");
  print_table(one, many);
  print_goals(one, many);
  std::printf("progress lines of the rounds: %s\n", progress ? "shown above" : "silenced (--progress shows them)");
  return 0;
}
