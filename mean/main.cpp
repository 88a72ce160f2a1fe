// The mean solver's driver: options, banner and memory lines, then per nonce the keys, the
// solve step, the time line and every solution with its verification.
#include <blake2.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cuckoo/nonce.h"
#include "cuckoo/nonce_clock.h"
#include "cuckoo/output.h"
#include "cuckoo/verify.h"
#include "mean/solver_ctx.h"

namespace {

// A 32-bit option value: the low 32 bits of what strtol reads.
u32 read_u32(const char* text) { return u32(std::strtol(text, nullptr, 10)); }

void print_solution(u64 nonce, const u32* proof, const siphash_keys& keys) {
  std::printf("Solution(%jx)", uintmax_t(nonce));
  for (u32 i = 0; i < PROOFSIZE; i++) std::printf(" %jx", uintmax_t(proof[i]));
  std::printf("\n");
  const int status = verify(proof, &keys);
  if (status != VERIFY_OK) {
    std::printf("FAILED due to %s\n", errstr[status]);
    return;
  }
  // The cycle hash: BLAKE2b-256 of the indices as little-endian u32.
  u8 cyclehash[32];
  blake2b(cyclehash, proof, nullptr, sizeof cyclehash, PROOFSIZE * sizeof(u32), 0);
  std::printf("Verified with cyclehash ");
  for (u8 byte : cyclehash) std::printf("%02x", byte);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  char header[HEADER_BYTES] = {};
  u64 first_nonce = 0;
  u32 range = 1, trim_rounds = 68, nthreads = 1;
  bool print_all = false;
  const char* rounds_text = "68";

  int c;
  while ((c = getopt(argc, argv, "ah:m:n:r:st:x:")) != -1) {
    switch (c) {
      case 'a': print_all = true; break;
      case 'h': {
        const size_t len = std::strlen(optarg);
        ENSURE(len <= sizeof(header));
        std::memcpy(header, optarg, len);
        break;
      }
      case 'm':
        trim_rounds = read_u32(optarg) & ~u32(1);
        rounds_text = optarg;
        break;
      case 'n': first_nonce = std::strtoull(optarg, nullptr, 10); break;
      case 'r': range = read_u32(optarg); break;
      case 's': break;
      case 't': nthreads = read_u32(optarg); break;
      case 'x': {
        // Exactly 80 bytes, two digits each; a pair that doesn't read leaves its byte as it was.
        const size_t len = std::strlen(optarg) / 2;
        ENSURE(len == sizeof(header));
        for (size_t i = 0; i < len; i++)
          std::sscanf(optarg + 2 * i, "%2hhx", reinterpret_cast<unsigned char*>(header + i));
        break;
      }
    }
  }
  // The schedule ends with its renaming rounds, so it needs that many rounds at least; 2^31
  // and above (every negative -m) would make the workers' barrier count overflow.
  if (trim_rounds < MIN_TRIM_ROUNDS || trim_rounds >= u32(1) << 31) {
    std::fprintf(stderr, "mean: -m %s: the number of rounds must be from %u to %u\n", rounds_text,
                 MIN_TRIM_ROUNDS, (u32(1) << 31) - 1);
    return 1;
  }

  std::printf("Looking for %d-cycle on cuckoo%d(\"%.*s\",%" PRIu64, int(PROOFSIZE), EDGE_LOG + 1,
              int(sizeof header), header, first_nonce);
  if (range > 1) std::printf("-%" PRIu64, first_nonce + range - 1);
  std::printf(") with 50%% edges\n");
  flush_output();  // before the memory is taken, which may take seconds

  solver_ctx ctx(nthreads, trim_rounds, print_all, true);
  edgetrimmer& trimmer = *ctx.trimmer;
  std::printf("Using %d%cB bucket memory at %lx,\n", BUCKET_MEMORY, BUCKET_MEMORY_UNIT,
              reinterpret_cast<unsigned long>(trimmer.bucket_matrix));
  std::printf("%dx%d%cB thread memory at %lx,\n", int(nthreads), THREAD_MEMORY, THREAD_MEMORY_UNIT,
              reinterpret_cast<unsigned long>(trimmer.thread_buckets));
  std::printf("%d-way siphash, and %d buckets.\n", HASH_LANES, int(X_COUNT));
  flush_output();

  int total = 0;
  u64 nonce = first_nonce;
  for (u32 done = 0; done < range; done++, nonce++) {
    const nonce_clock timer;
    setnonce(header, nonce, &trimmer.keys);
    ctx.sols.clear();
    const siphash_keys& k = trimmer.keys;
    std::printf("nonce %" PRIu64 " k0 k1 k2 k3 %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 "\n", nonce, k.k0,
                k.k1, k.k2, k.k3);
    const int found = ctx.solve();
    std::printf("Time: %d ms\n", timer.elapsed_ms());
    for (int s = 0; s < found; s++) print_solution(nonce, &ctx.sols[size_t(s) * PROOFSIZE], k);
    flush_output();
    total += found;
  }
  std::printf("%d total solutions\n", total);
  flush_output();
  return 0;
}
