// Prints the milliseconds that T threads need just to hash COUNT edge endpoints with
// siphash24, the bound that bench/mean_bench sets a solver's time against.
//
// Usage: hash_floor COUNT THREADS [NONCE]
#include <cstdio>
#include <cstdlib>

#include "bench/hash_floor.h"
#include "cuckoo/nonce.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s COUNT THREADS [NONCE]\n", argv[0]);
    return 2;
  }
  const u64 count = std::strtoull(argv[1], nullptr, 10);
  const u32 threads = u32(std::strtoul(argv[2], nullptr, 10));
  const u64 nonce = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
  if (threads == 0) {
    std::fprintf(stderr, "%s: THREADS must be at least 1\n", argv[0]);
    return 2;
  }
  // The keys do not change the cost, but the nonce's own keep the bound on the same inputs.
  char header[HEADER_BYTES] = {};
  siphash_keys keys;
  setnonce(header, nonce, &keys);
  std::printf("%.1f\n", hash_floor_ms(keys, count, 0, threads));
  return 0;
}
