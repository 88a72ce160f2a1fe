// Buckets of edge words, the word accesses and the cursors that fill buckets.
//
// A zbucket is a u32 `size` and a byte area `bytes` of BUCKETSIZE bytes on a 16-byte boundary,
// followed by 16 bytes of slack. Words are little-endian and lie back to back from byte 0; a
// word of 5 bytes is moved with one unaligned 8-byte access, whose last 3 bytes fall on the
// next word's place or, for a word at the very end, in the slack. The slack is never part of
// a word: nothing beyond `bytes` is read as data.
//
// A yzbucket is X_COUNT zbuckets back to back: one row of the bucket matrix, or the thread
// zbuckets of one worker.
#pragma once

#include <cstring>

#include "cuckoo/fail.h"
#include "mean/mean_params.h"

template <u32 BUCKETSIZE>
struct zbucket {
  u32 size;
  alignas(16) u8 bytes[BUCKETSIZE];
  u8 slack[16];

  // Sets size to the bytes in front of end, the place after the last word written.
  u32 setsize(const u8* end) {
    size = u32(end - bytes);
    ENSURE(size <= BUCKETSIZE);
    return size;
  }
  // The u32 table that begins at byte `at`.
  u32* table(u32 at) { return reinterpret_cast<u32*>(bytes + at); }
  const u32* table(u32 at) const { return reinterpret_cast<const u32*>(bytes + at); }
};

template <u32 BUCKETSIZE>
using yzbucket = zbucket<BUCKETSIZE>[X_COUNT];

constexpr u64 MASK40 = (u64(1) << 40) - 1;

// A word carries only the low bits (under mask) of a value that never decreases from one word
// to the next: the value is the smallest one not below the previous word's with those bits.
inline u32 restore(u32 previous, u32 bits, u32 mask) { return previous + ((bits - previous) & mask); }

inline u64 load8(const u8* at) {
  u64 w;
  std::memcpy(&w, at, 8);
  return w;
}
inline u64 load5(const u8* at) { return load8(at) & MASK40; }
inline u32 load4(const u8* at) {
  u32 w;
  std::memcpy(&w, at, 4);
  return w;
}
inline void store8(u8* at, u64 w) { std::memcpy(at, &w, 8); }
inline void store4(u8* at, u32 w) { std::memcpy(at, &w, 4); }

// Stores a word of WORD bytes: 8 bytes for a 5-byte word, 4 for a 4-byte one.
template <u32 WORD>
inline void store_word(u8* at, u64 w) {
  if constexpr (WORD == 5)
    store8(at, w);
  else
    store4(at, u32(w));
}
template <u32 WORD>
inline u64 load_word(const u8* at) {
  if constexpr (WORD == 5)
    return load5(at);
  else
    return load4(at);
}

// The next place for a word in each of X_COUNT destination zbuckets of capacity BUCKETSIZE.
// put() stores a word at a destination and keeps it there if it survives (otherwise the next
// word for that destination overwrites it), so a pass needs no branch on survival. A
// surviving word that would not fit stops the run with the destination's size check before
// anything is written past its bytes. (Streaming the words a cache line at a time through
// buffers of their own measured slower than plain stores on the machines at hand.)
template <u32 BUCKETSIZE, u32 WORD>
struct write_cursors {
  // A pass writes to X_COUNT places at once, more than the processor follows by itself: each
  // store asks for the line four lines ahead of it, so that the line is there to be written
  // when its turn comes. Measured faster than no prefetch, or two or eight lines ahead.
  static constexpr u32 PREFETCH_AHEAD = 256;
  u8* next[X_COUNT];
  zbucket<BUCKETSIZE>* dest[X_COUNT];

  void point(u32 x, zbucket<BUCKETSIZE>& z) {
    dest[x] = &z;
    next[x] = z.bytes;
  }
  void put(u32 x, u64 word, bool survives = true) {
    u8* at = next[x];
    if (at > last(x)) [[unlikely]] {
      if (!survives) return;
      dest[x]->setsize(at + WORD);  // fails: the word would end past the bytes
    }
    store_word<WORD>(at, word);
    __builtin_prefetch(at + PREFETCH_AHEAD, 1, 3);
    next[x] = at + WORD * survives;
  }
  // The last place where a word fits in destination x.
  u8* last(u32 x) const { return dest[x]->bytes + (BUCKETSIZE - WORD); }
  // Sets each destination's size; returns their sum.
  u32 close() {
    u32 total = 0;
    for (u32 x = 0; x < X_COUNT; x++) total += dest[x]->setsize(next[x]);
    return total;
  }
};

// put() for a pass whose destinations come in non-decreasing runs, as in the write passes
// (the words of a thread zbucket are in order of their destination): the current
// destination's cursor stays in a register, where going through the cursor array would make
// every word wait for the store of the word before.
template <u32 BUCKETSIZE, u32 WORD>
struct run_writer {
  write_cursors<BUCKETSIZE, WORD>& cursors;
  u32 x;
  u8* at;
  u8* last;

  explicit run_writer(write_cursors<BUCKETSIZE, WORD>& all)
      : cursors(all), x(0), at(all.next[0]), last(all.last(0)) {}
  ~run_writer() { cursors.next[x] = at; }
  run_writer(const run_writer&) = delete;
  run_writer& operator=(const run_writer&) = delete;

  void put(u32 to, u64 word, bool survives = true) {
    to &= X_COUNT - 1;
    if (to != x) [[unlikely]] {
      cursors.next[x] = at;
      x = to;
      at = cursors.next[x];
      last = cursors.last(x);
    }
    if (at > last) [[unlikely]] {
      if (!survives) return;
      cursors.dest[x]->setsize(at + WORD);  // fails: the word would end past the bytes
    }
    store_word<WORD>(at, word);
    __builtin_prefetch(at + write_cursors<BUCKETSIZE, WORD>::PREFETCH_AHEAD, 1, 3);
    at += WORD * survives;
  }
};
