// Each round touches a random degree-set word per alive edge, in a table far larger than
// any cache. A ring of HASH_RING pending hashes lets each word be prefetched as soon as its
// hash exists and used HASH_RING edges later, so the memory access overlaps the hashing of
// the edges in between. Hashes go HASH_LANES at a time into ring slots starting at a
// multiple of HASH_LANES.
//
// The ring starts as 32 zeros and the count phase records every slot it overwrites, so each
// worker records node 0 thirty-two times a round: node 0 always counts as seen twice. The
// kill phase relies on that to examine never-filled slots harmlessly.
#include "lean/trim.h"

#include "cuckoo/siphash_lanes.h"

namespace {

constexpr u32 L = HASH_LANES;

void hash_group(const siphash_keys& keys, const u64* in, u64* out) {
#if HASH_LANES == 8
  siphash24x8(&keys, in, out);
#else
  out[0] = siphash24(&keys, in[0]);
#endif
}

u32 node_of(u64 hash) { return u32(hash) & EDGE_MASK; }

// Into every cache level: with several workers a non-temporal hint measured 10-15% slower,
// and with one worker no faster.
void prefetch(const twice_set& degrees, u64 hash) {
  __builtin_prefetch(degrees.word_of(node_of(hash)), 0, 3);
}

// A worker that counts alone needs no atomic sightings.
template <bool alone>
void count_sightings(cuckoo_ctx& ctx, u32 id, u32 side) {
  twice_set& degrees = ctx.degree_set;
  auto record = [&](u64 hash) {
    if constexpr (alone)
      degrees.set_alone(node_of(hash));
    else
      degrees.set(node_of(hash));
  };
  alignas(32) u64 hashes[HASH_RING] = {};
  alignas(32) u64 inputs[L] = {};
  u32 q = 0;
  ctx.alive.for_each(id, ctx.nthreads, [&](u32 e) {
    inputs[q % L] = u32(2 * e + side);
    if (++q % L != 0) return true;
    u64* group = hashes + q - L;
    for (u32 i = 0; i < L; i++) record(group[i]);
    hash_group(ctx.keys, inputs, group);
    for (u32 i = 0; i < L; i++) prefetch(degrees, group[i]);
    q %= HASH_RING;
    return true;
  });
  for (u32 i = 0; i < HASH_RING; i++) record(hashes[i]);
  if (const u32 p = q % L) {
    // Lanes p and up still hold the previous group's inputs; their hashes are not recorded.
    u64* group = hashes + q - p;
    hash_group(ctx.keys, inputs, group);
    for (u32 i = 0; i < p; i++) record(group[i]);
  }
}

}  // namespace

void count_endpoints(cuckoo_ctx& ctx, u32 id, u32 side) {
  if (ctx.nthreads == 1)
    count_sightings<true>(ctx, id, side);
  else
    count_sightings<false>(ctx, id, side);
}

void kill_leaves(cuckoo_ctx& ctx, u32 id, u32 side) {
  const twice_set& degrees = ctx.degree_set;
  alive_edges& alive = ctx.alive;
  alignas(32) u64 hashes[HASH_RING] = {};
  alignas(32) u64 inputs[HASH_RING] = {};
  auto examine = [&](u32 slot) {
    if (!degrees.test(node_of(hashes[slot]))) alive.reset(u32(inputs[slot] >> 1), id);
  };
  u32 q = 0;
  ctx.alive.for_each(id, ctx.nthreads, [&](u32 e) {
    inputs[q] = u32(2 * e + side);
    if (++q % L != 0) return true;
    hash_group(ctx.keys, inputs + q - L, hashes + q - L);
    for (u32 i = q - L; i < q; i++) prefetch(degrees, hashes[i]);
    q %= HASH_RING;
    // The oldest group, hashed HASH_RING - L edges ago (or never filled: hash 0 trims nothing).
    for (u32 i = q; i < q + L; i++) examine(i);
    return true;
  });
  const u32 g = q - q % L;
  if (q % L != 0) hash_group(ctx.keys, inputs + g, hashes + g);
  // Slots q .. g + L - 1 were examined already, or are spare lanes of the last group.
  for (u32 i = 0; i < q; i++) examine(i);
  for (u32 i = g + L; i < HASH_RING; i++) examine(i);
}

bool trim(cuckoo_ctx& ctx, u32 id) {
  round_barrier& barrier = ctx.barrier;
  // Round r counts and trims on side r & 1: U in even rounds, V in odd ones. Worker 0 clears
  // the degree set while the others wait; then all count, then all kill.
  for (u32 round = 0; round < ctx.trim_rounds; round++) {
    const u32 side = round & 1;
    if (id == 0) ctx.degree_set.clear();
    if (!barrier.wait()) return false;
    count_endpoints(ctx, id, side);
    if (!barrier.wait()) return false;
    kill_leaves(ctx, id, side);
    if (!barrier.wait()) return false;
  }
  return true;
}
