// Each round touches a random degree-set word per alive edge, in a table far larger than
// any cache, so a phase is a stream of cache misses that must overlap each other. A worker
// takes its alive edges EDGE_BATCH at a time: it hashes the whole batch into node numbers
// first, then walks the nodes in a tight loop that prefetches the word PREFETCH_AHEAD nodes
// ahead. Measured on an 8-core AMD VM, prefetches interleaved with the hashing (one per
// hash, as a ring of pending hashes would issue them) kept only a few misses in flight and
// cost 2-3x the separate loops.
//
// Every worker records node 0 twice at the start of a count phase, so node 0 always counts
// as seen twice and an edge whose endpoint is node 0 is never trimmed.
#include "lean/trim.h"

#include <vector>

#include "lean/edge_batch.h"

namespace {

// Into every cache level: with several workers a non-temporal hint measured 10-15% slower,
// and with one worker no faster.
void prefetch(const twice_set& degrees, u32 node) { __builtin_prefetch(degrees.word_of(node), 0, 3); }

// Calls use(i) for i = 0 .. n - 1 with nodes[i]'s word prefetched PREFETCH_AHEAD calls
// before.
template <class Use>
void touch(const twice_set& degrees, const u32* nodes, u32 n, Use use) {
  for (u32 i = 0; i < PREFETCH_AHEAD && i < n; i++) prefetch(degrees, nodes[i]);
  for (u32 i = 0; i < n; i++) {
    if (i + PREFETCH_AHEAD < n) prefetch(degrees, nodes[i + PREFETCH_AHEAD]);
    use(i);
  }
}

// Runs phase(batch, nodes) on the alive edges dealt to a worker, a batch at a time, with
// the batch's endpoints on the side in nodes.
template <class Phase>
void for_each_hashed(cuckoo_ctx& ctx, block_dealer& dealer, u32 side, Phase phase) {
  alignas(32) u32 nodes[EDGE_BATCH + HASH_LANES];
  for_each_batch(ctx.alive, dealer, [&](edge_batch& batch) {
    batch.hash(ctx.keys, side, nodes);
    phase(batch, nodes);
    return true;
  });
}

// Every sighting recorded where it falls: plain read-modify-writes for a worker alone,
// locked ones for more workers than the mail serves.
template <bool alone>
void count_directly(cuckoo_ctx& ctx, u32 side) {
  twice_set& degrees = ctx.degree_set;
  auto record = [&](u32 node) {
    if constexpr (alone)
      degrees.set_alone(node);
    else
      degrees.set(node);
  };
  record(0);
  record(0);
  for_each_hashed(ctx, ctx.count_dealer, side, [&](const edge_batch& batch, const u32* nodes) {
    touch(degrees, nodes, batch.size, [&](u32 i) { record(nodes[i]); });
  });
}

// Each exchange of mail reads and writes a count in another worker's cache per pair of
// workers; every batch, that cost as much as the locked instructions it replaces.
constexpr u32 MAIL_BATCHES = 16;

// Several workers: each records the sightings in its own share of the degree set, its own
// and those the others post to it.
void count_by_mail(cuckoo_ctx& ctx, u32 id, u32 side) {
  twice_set& degrees = ctx.degree_set;
  sighting_mail& mail = ctx.mail;
  sighting_mail::desk desk(mail, id);
  auto record = [&](const u32* nodes, u32 n) {
    touch(degrees, nodes, n, [&](u32 i) { degrees.set_alone(nodes[i]); });
  };
  if (mail.owner(0) == id) {
    degrees.set_alone(0);
    degrees.set_alone(0);
  }
  // The worker's own sightings wait for the exchange too: a batch holds only about
  // EDGE_BATCH / workers of them, too few for the prefetches to run ahead of their use
  // (recorded after each batch, round 0's count on 8 workers measured 4-9% slower).
  std::vector<u32> own(MAIL_BATCHES * EDGE_BATCH);
  u32 owned = 0, batches = 0;
  for_each_hashed(ctx, ctx.count_dealer, side, [&](const edge_batch& batch, const u32* nodes) {
    for (u32 i = 0; i < batch.size; i++) {
      const u32 node = nodes[i], to = mail.owner(node);
      if (to == id)
        own[owned++] = node;
      else
        desk.post(to, node, record);
    }
    if (++batches % MAIL_BATCHES == 0) {
      record(own.data(), owned);
      owned = 0;
      desk.send();
      desk.take(record);
    }
  });
  record(own.data(), owned);
  desk.finish(record);
}

}  // namespace

void count_endpoints(cuckoo_ctx& ctx, u32 id, u32 side) {
  if (ctx.nthreads == 1)
    count_directly<true>(ctx, side);
  else if (ctx.mail.in_use())
    count_by_mail(ctx, id, side);
  else
    count_directly<false>(ctx, side);
}

void kill_leaves(cuckoo_ctx& ctx, u32 id, u32 side) {
  const twice_set& degrees = ctx.degree_set;
  alive_edges& alive = ctx.alive;
  for_each_hashed(ctx, ctx.kill_dealer, side, [&](const edge_batch& batch, const u32* nodes) {
    // Without a branch: whether an edge dies is a coin toss the predictor would lose.
    touch(degrees, nodes, batch.size, [&](u32 i) { alive.reset_if(!degrees.test(nodes[i]), batch.edges[i], id); });
  });
}

void begin_round(cuckoo_ctx& ctx) {
  ctx.degree_set.clear();
  ctx.count_dealer.reset();
  ctx.kill_dealer.reset();
}

bool trim(cuckoo_ctx& ctx, u32 id) {
  round_barrier& barrier = ctx.barrier;
  // Round r counts and trims on side r & 1: U in even rounds, V in odd ones. Worker 0 clears
  // the degree set and deals the blocks afresh while the others wait; then all count, then
  // all kill.
  for (u32 round = 0; round < ctx.trim_rounds; round++) {
    const u32 side = round & 1;
    if (id == 0) begin_round(ctx);
    if (!barrier.wait()) return false;
    count_endpoints(ctx, id, side);
    if (!barrier.wait()) return false;
    kill_leaves(ctx, id, side);
    if (!barrier.wait()) return false;
  }
  return true;
}
