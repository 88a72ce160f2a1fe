// The lean solver's driver: options, banner, then per nonce the keys, a fresh set of
// workers, the time line and the proofs.
#include <blake2.h>
#include <pthread.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cuckoo/fail.h"
#include "cuckoo/nonce.h"
#include "cuckoo/nonce_clock.h"
#include "cuckoo/output.h"
#include "lean/cuckoo_ctx.h"

namespace {

// A 32-bit option value: the low 32 bits of what strtol reads, signed.
int read_int(const char* text) { return int(u32(std::strtol(text, nullptr, 10))); }

// Memory sizes as the banner shows them: a number and the letter of its unit.
struct memory_size {
  int number;
  char unit;
};
// Sizes of 1 MiB or more are shown in whole MiB and smaller ones in whole KiB, both rounded down.
// For EDGE_LOG 29 the edge bitmap's 2^29 / 8 bytes give {64, 'M'}. For EDGE_LOG 15 its 4096 bytes
// give {4, 'K'}.
memory_size in_units(u64 bytes) {
  if (bytes >= u64(1) << 20) return {int(bytes >> 20), 'M'};
  return {int(bytes >> 10), 'K'};
}

}  // namespace

int main(int argc, char** argv) {
  char header[HEADER_BYTES] = {};
  u64 first_nonce = 0;
  // Unless options say otherwise, one nonce is solved, with 14 trimming rounds, on one worker.
  int range = 1, trim_rounds = 14, nthreads = 1;

  int c;
  // getopt prints its own complaint for an unknown option or one missing its value, then returns
  // '?'. No case matches that, so the run goes on.
  while ((c = getopt(argc, argv, "h:m:n:r:t:x:")) != -1) {
    switch (c) {
      case 'h': {
        // Only the text's bytes are copied, with no terminator. So "-h abc -h ''" leaves "abc",
        // and a later -x overwrites the leading bytes of an earlier -h.
        const size_t len = std::strlen(optarg);
        ENSURE(len <= sizeof(header));
        std::memcpy(header, optarg, len);
        break;
      }
      // "-m 4294967297" keeps the low 32 bits and reads as 1. A value that doesn't parse, as in
      // "-t x", reads as 0.
      case 'm': trim_rounds = read_int(optarg); break;
      case 'n': first_nonce = std::strtoull(optarg, nullptr, 10); break;
      case 'r': range = read_int(optarg); break;
      case 't': nthreads = read_int(optarg); break;
      case 'x': {
        // Two digits a byte; an odd last digit is ignored, a pair that doesn't read is skipped.
        const size_t len = std::strlen(optarg) / 2;
        ENSURE(len <= sizeof(header));
        for (size_t i = 0; i < len; i++)
          std::sscanf(optarg + 2 * i, "%2hhx", reinterpret_cast<unsigned char*>(header + i));
        break;
      }
    }
  }
  // Zero workers is allowed: each nonce still runs and prints its time, with no worker doing
  // anything.
  if (nthreads < 0) {
    std::fprintf(stderr, "lean: -t %d: the thread count cannot be negative\n", nthreads);
    return 1;
  }

  // %.*s stops at the header's first zero byte, so an all-zero header prints as "". The graph size
  // shown is EDGE_LOG + 1, which is cuckoo16 for EDGE_LOG 15.
  std::printf("Looking for %d-cycle on cuckoo%d(\"%.*s\",%" PRIu64, int(PROOFSIZE), EDGE_LOG + 1,
              int(sizeof header), header, first_nonce);
  // The last nonce is computed in u64 and wraps, so -n 18446744073709551615 -r 2 shows "-0".
  if (range > 1) std::printf("-%" PRIu64, first_nonce + u64(range) - 1);
  std::printf(") with 50%% edges, %d trims, %d threads\n", trim_rounds, nthreads);
  const memory_size edges = in_units(EDGE_COUNT / 8), nodes = in_units(TWICE_WORDS * sizeof(u32));
  std::printf("Using %d%cB edge and %d%cB node memory, %d-way siphash, and %d-byte counters\n",
              edges.number, edges.unit, nodes.number, nodes.unit, HASH_LANES, int(sizeof(u32)));
  flush_output();

  // The extra entry keeps the request nonzero when nthreads is 0.
  worker_ctx* threads = static_cast<worker_ctx*>(std::calloc(size_t(nthreads) + 1, sizeof(worker_ctx)));
  ENSURE(threads);
  // One context serves every nonce; begin_nonce resets it for each.
  cuckoo_ctx ctx(nthreads, trim_rounds, SOLUTION_SLOTS);

  int total = 0;
  u64 nonce = first_nonce;
  // A range of zero or less runs no nonce. The nonce itself wraps past the largest u64 to 0.
  for (int done = 0; done < range; done++, nonce++) {
    const nonce_clock timer;
    siphash_keys keys;
    setnonce(header, nonce, &keys);
    ctx.begin_nonce(nonce, keys);
    // Every nonce gets a fresh set of threads. All of them are joined before sol_count is read, so
    // the count and the rows are final by then.
    for (int i = 0; i < nthreads; i++) {
      threads[i].id = i;
      threads[i].ctx = &ctx;
      const int err = pthread_create(&threads[i].thread, nullptr, worker, &threads[i]);
      ENSURE(err == 0);
    }
    for (int i = 0; i < nthreads; i++) {
      const int err = pthread_join(threads[i].thread, nullptr);
      ENSURE(err == 0);
    }
    std::printf("Time: %d ms\n", timer.elapsed_ms());

    const u32 found = ctx.sol_count.load();
    for (u32 s = 0; s < found; s++) {
      std::printf("Solution(%jx)", uintmax_t(nonce));
      for (u32 i = 0; i < PROOFSIZE; i++) std::printf(" %jx", uintmax_t(ctx.sols[s][i]));
      std::printf("\n");
    }
    flush_output();
    total += int(found);
  }
  std::free(threads);
  std::printf("%d total solutions\n", total);
  flush_output();
  return 0;
}
