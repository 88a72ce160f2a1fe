// Throughput of the endpoint hash and of each lane member of this build, one thread.
// Prints each member's hashes per second as a ratio to the one-lane siphash24 measured in
// the same run, so figures from different machines compare.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "cuckoo/siphash_lanes.h"

namespace {

constexpr int kBatch = 1024;
const siphash_keys kKeys = {0x243f6a8885a308d3ull, 0x13198a2e03707344ull,
                            0xa4093822299f31d0ull, 0x082efa98ec4e6c89ull};

void fill_inputs(u64* in) {
  for (int i = 0; i < kBatch; i++) in[i] = 2 * u64(i);
}

// Not vectorised: this is the one-edge-at-a-time hash that the lane family is measured against.
__attribute__((optimize("no-tree-vectorize"))) void BM_siphash24(benchmark::State& state) {
  alignas(32) u64 in[kBatch], out[kBatch];
  fill_inputs(in);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; i++) out[i] = siphash24(&kKeys, in[i]);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_siphash24);

template <void (*hash)(const siphash_keys*, const u64*, u64*), int lanes>
void BM_lanes(benchmark::State& state) {
  alignas(32) u64 in[kBatch], out[kBatch];
  fill_inputs(in);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; i += lanes) hash(&kKeys, in + i, out + i);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
#if HASH_LANES == 8
BENCHMARK(BM_lanes<siphash24x4, 4>)->Name("siphash24x4");
BENCHMARK(BM_lanes<siphash24x8, 8>)->Name("siphash24x8");
BENCHMARK(BM_lanes<siphash24x16, 16>)->Name("siphash24x16");
#else
BENCHMARK(BM_lanes<siphash24x2, 2>)->Name("siphash24x2");
BENCHMARK(BM_lanes<siphash24x4, 4>)->Name("siphash24x4");
#endif

}  // namespace

int main(int argc, char** argv) { return run_with_ratios(argc, argv, "hashes", "BM_siphash24"); }
