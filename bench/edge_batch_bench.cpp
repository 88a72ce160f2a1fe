// The walk that feeds every lean phase: alive edges out of the bitmap into batches, at the
// densities the rounds pass through (all alive in round 0, about 2% in the last), against
// a plain read of the same bitmap measured in the same run. One thread.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "lean/edge_batch.h"

namespace {

// A bitmap with each edge alive at the given per mille, the same every run.
const alive_edges& bitmap(u32 per_mille) {
  static alive_edges alive(1);
  static u32 filled = ~0u;
  if (filled != per_mille) {
    u64 x = 1;
    for (u32 b = 0; b < BLOCK_COUNT; b++) {
      u64 bits = 0;
      for (u32 i = 0; i < EDGE_BLOCK; i++) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        if ((x >> 33) % 1000 < per_mille) bits |= u64(1) << i;
      }
      alive.trimmed[b] = ~bits;
    }
    filled = per_mille;
  }
  return alive;
}

void BM_bitmap_read(benchmark::State& state) {
  const alive_edges& alive = bitmap(20);
  for (auto _ : state) {
    u64 sum = 0;
    for (u32 b = 0; b < BLOCK_COUNT; b++) sum += alive.block(b);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BLOCK_COUNT);
}
BENCHMARK(BM_bitmap_read)->Unit(benchmark::kMillisecond);

void BM_batches(benchmark::State& state) {
  const alive_edges& alive = bitmap(u32(state.range(0)));
  for (auto _ : state) {
    block_dealer dealer;
    u64 sum = 0;
    for_each_batch(alive, dealer, [&](edge_batch& batch) {
      sum += batch.edges[batch.size - 1];
      return true;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * BLOCK_COUNT);
}
// Per mille alive: round 0, round 2, round 6, the last rounds.
BENCHMARK(BM_batches)->ArgName("per_mille")->Arg(1000)->Arg(300)->Arg(60)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_with_ratios(argc, argv, "blocks", "BM_bitmap_read"); }
