// The count phase's mail among several workers. Each worker owns a contiguous share of the
// degree set's words and alone writes them, with plain read-modify-writes: a sighting of a
// node in another worker's share is posted to that worker instead of being recorded with a
// locked instruction, which costs about as much as the cache miss itself.
//
// Every ordered pair of workers has a mailbox: a ring of `capacity` node numbers with two
// running counts, posted (written by the sender) and taken (written by the receiver). A
// count phase ends for a worker once every worker has posted all its sightings and its own
// mailboxes are empty.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "lean/lean_params.h"

class sighting_mail {
 public:
  // Mail for more workers than this would not fit the memory the solver allows itself;
  // they record their sightings with locked instructions instead.
  static constexpr u32 MAX_WORKERS = 32;

  explicit sighting_mail(u32 nworkers);
  ~sighting_mail();
  sighting_mail(const sighting_mail&) = delete;
  sighting_mail& operator=(const sighting_mail&) = delete;

  bool in_use() const { return capacity_ != 0; }
  // The worker that owns node's degree-set word.
  u32 owner(u32 node) const { return u32((u64(node / 16) * nworkers_) >> (EDGE_LOG - 4)); }

  // One worker's end of the mail for one count phase.
  class desk {
   public:
    desk(sighting_mail& mail, u32 id);
    // Posts node to its owner. While that mailbox is full, takes in the desk's own mail
    // through receive(node) so that no two workers wait on each other.
    template <class Receive>
    void post(u32 to, u32 node, Receive receive);
    // Makes what was posted so far visible to the receivers.
    void send();
    // Calls receive(nodes, n) for each run of mail that has arrived; returns how many nodes.
    template <class Receive>
    u32 take(Receive receive);
    // Sends the rest and takes in mail until every worker has sent its last.
    template <class Receive>
    void finish(Receive receive);

   private:
    sighting_mail& mail_;
    u32 id_;
    u32 posted_[MAX_WORKERS];  // running counts of this desk's outgoing boxes
    u32 room_[MAX_WORKERS];    // posted_ may grow to this before the receiver must be asked again
    u32 taken_[MAX_WORKERS];   // running counts of this desk's incoming boxes
  };

 private:
  // A running count in a cache line of its own, shared by one writer and one reader.
  struct alignas(64) count {
    u32 n;
  };
  u32 box(u32 from, u32 to) const { return from * nworkers_ + to; }
  u32* ring(u32 b) const { return rings_ + size_t(b) * capacity_; }

  u32 nworkers_;
  u32 capacity_ = 0;  // a power of two; 0 when the mail is not in use
  u32* rings_ = nullptr;
  count* posted_ = nullptr;
  count* taken_ = nullptr;
  // Workers that have finished a count phase, over all phases so far.
  alignas(64) u64 finished_ = 0;
};

// The running counts are u32 and wrap; a box never holds more than `capacity` nodes, so
// their differences stay exact.

inline sighting_mail::desk::desk(sighting_mail& mail, u32 id) : mail_(mail), id_(id) {
  for (u32 w = 0; w < mail.nworkers_; w++) {
    posted_[w] = std::atomic_ref<u32>(mail.posted_[mail.box(id, w)].n).load(std::memory_order_relaxed);
    room_[w] = std::atomic_ref<u32>(mail.taken_[mail.box(id, w)].n).load(std::memory_order_acquire) + mail.capacity_;
    taken_[w] = std::atomic_ref<u32>(mail.taken_[mail.box(w, id)].n).load(std::memory_order_relaxed);
  }
}

template <class Receive>
void sighting_mail::desk::post(u32 to, u32 node, Receive receive) {
  while (posted_[to] == room_[to]) {
    // The receiver's count is read with acquire: it has read the slots it gave back.
    room_[to] = std::atomic_ref<u32>(mail_.taken_[mail_.box(id_, to)].n).load(std::memory_order_acquire) +
                mail_.capacity_;
    if (posted_[to] != room_[to]) break;
    send();
    if (take(receive) == 0) sched_yield();
  }
  mail_.ring(mail_.box(id_, to))[posted_[to] & (mail_.capacity_ - 1)] = node;
  posted_[to]++;
}

inline void sighting_mail::desk::send() {
  for (u32 to = 0; to < mail_.nworkers_; to++) {
    std::atomic_ref<u32> posted(mail_.posted_[mail_.box(id_, to)].n);
    // Unchanged counts are not stored again: the receiver's copy of the line stays valid.
    if (posted.load(std::memory_order_relaxed) != posted_[to]) posted.store(posted_[to], std::memory_order_release);
  }
}

template <class Receive>
u32 sighting_mail::desk::take(Receive receive) {
  const u32 mask = mail_.capacity_ - 1;
  u32 total = 0;
  for (u32 from = 0; from < mail_.nworkers_; from++) {
    if (from == id_) continue;
    const u32 b = mail_.box(from, id_);
    const u32 n = std::atomic_ref<u32>(mail_.posted_[b].n).load(std::memory_order_acquire) - taken_[from];
    if (n == 0) continue;
    // The box's nodes run from taken_ to the end of the ring, then on from its start.
    const u32* ring = mail_.ring(b);
    const u32 start = taken_[from] & mask, first = std::min(n, mail_.capacity_ - start);
    receive(ring + start, first);
    if (first < n) receive(ring, n - first);
    taken_[from] += n;
    std::atomic_ref<u32>(mail_.taken_[b].n).store(taken_[from], std::memory_order_release);
    total += n;
  }
  return total;
}

template <class Receive>
void sighting_mail::desk::finish(Receive receive) {
  send();
  // Each worker finishes each count phase once, and a phase starts only after every worker
  // has left the one before: this phase is over at the next multiple of nworkers.
  std::atomic_ref<u64> finished(mail_.finished_);
  const u64 ticket = finished.fetch_add(1, std::memory_order_acq_rel);
  const u64 everyone = (ticket / mail_.nworkers_ + 1) * mail_.nworkers_;
  for (;;) {
    const bool last = finished.load(std::memory_order_acquire) >= everyone;
    // Every sender sent before finishing, so after `last` this takes the rest.
    const u32 got = take(receive);
    if (last) return;
    if (got == 0) sched_yield();
  }
}
