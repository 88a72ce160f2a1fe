// The trimming rounds: every edge whose counted node has no other edge is dropped, one line
// of the matrix at a time.
#include <cstdio>
#include <cstring>

#include "mean/rdtsc.h"
#include "mean/split.h"

namespace {

void print_progress(const char* member, u32 id, u32 round, u32 count, u64 ticks) {
  std::printf("%s id %d round %2d size %u rdtsc: %lu\n", member, id, round, count, ticks);
}

// The matrix word of the next round, whose counted side is this round's other side: the
// other node's yz, then the counted z, then the counted y modulo 8.
inline u64 next_matrix_word(u64 thread_word, u32 counted_y) {
  return thread_word_other_yz(thread_word) | (u64(thread_word_counted_z(thread_word)) << YZ_LOG) |
         (u64(counted_y & 7) << (YZ_LOG + Z_LOG));
}

}  // namespace

// Per line: split by counted y, then per thread zbucket count the counted nodes' words and
// write the survivors back into the line's zbuckets, each to the position of its other
// node's x. A counter starts at 255 and ends at the node's words minus one, modulo 256: 0
// means a single edge.
template <u32 SRCSIZE, u32 DSTSIZE, bool TRIMONV>
void edgetrimmer::trimedges(u32 id, u32 round) {
  static_assert(SRCSIZE == 5 && DSTSIZE == 5, "built on 5-byte words only");
  const u64 start = rdtsc();
  thread_row& by_y = thread_buckets[id];
  u8* const degrees = degrees_of(id);
  u32 bytes = 0;
  const work_span lines = work(id);
  for (u32 line = lines.first; line < lines.last; line++) {
    split_line<TRIMONV, true>(*this, id, line, by_y);
    write_cursors<BUCKETSIZE, DSTSIZE> back;
    for (u32 x = 0; x < X_COUNT; x++) back.point(x, in_line<TRIMONV>(line, x));
    for (u32 cy = 0; cy < Y_COUNT; cy++) {
      const zbucket<TBUCKETSIZE>& words = by_y[cy];
      std::memset(degrees, 0xff, Z_COUNT);
      for (u32 at = 0; at < words.size; at += SRCSIZE) degrees[load4(words.bytes + at) & Z_MASK]++;
      u32 X = 0;
      {
        run_writer to(back);
        for (u32 at = 0; at < words.size; at += SRCSIZE) {
          const u64 t = load5(words.bytes + at);
          X = restore(X, thread_word_other_x_bits(t));
          to.put(X & (X_COUNT - 1), next_matrix_word(t, cy), degrees[thread_word_counted_z(t)] != 0);
        }
      }
      // The last word came from one of the line's last eight zbuckets, or the order was lost.
      if (X / 8 != (X_COUNT - 1) / 8) std::printf("OOPS4: id %d vx %x ux %x vs %x\n", id, line, X, X_COUNT - 1);
    }
    bytes += back.close();
  }
  const u64 ticks = rdtsc() - start;
  if (prints(id, round)) print_progress("trimedges", id, round, bytes / DSTSIZE, ticks);
}

// Name word, 4 bytes: bits 0-14 the counted node's 15-bit value, bits 15-29 the other's. A
// line's counted values are all distinct, so one count covers the whole line; the survivors
// are written back with the halves swapped, for the next round counts the other side.
template <bool TRIMONV>
void edgetrimmer::trimedges1(u32 id, u32 round) {
  const u64 start = rdtsc();
  u8* const degrees = degrees_of(id);
  u32 bytes = 0;
  const work_span lines = work(id);
  for (u32 line = lines.first; line < lines.last; line++) {
    std::memset(degrees, 0xff, Z_COUNT);
    for (u32 p = 0; p < X_COUNT; p++) {
      const zbucket<BUCKETSIZE>& z = in_line<TRIMONV>(line, p);
      for (u32 at = 0; at + 4 <= z.size; at += 4) degrees[load4(z.bytes + at) & Z_MASK]++;
    }
    for (u32 p = 0; p < X_COUNT; p++) {
      zbucket<BUCKETSIZE>& z = in_line<TRIMONV>(line, p);
      u8* out = z.bytes;
      for (u32 at = 0; at + 4 <= z.size; at += 4) {
        const u32 w = load4(z.bytes + at);
        store4(out, (w & Z_MASK) << 15 | w >> 15);
        out += 4 * (degrees[w & Z_MASK] != 0);
      }
      bytes += z.setsize(out);
    }
  }
  const u64 ticks = rdtsc() - start;
  if (prints(id, round)) print_progress("trimedges1", id, round, bytes / 4, ticks);
}

// Rounds on 5-byte words exist only where a node has an x.
#if X_LOG > 0
template void edgetrimmer::trimedges<5, 5, true>(u32, u32);
template void edgetrimmer::trimedges<5, 5, false>(u32, u32);
#endif
template void edgetrimmer::trimedges1<true>(u32, u32);
template void edgetrimmer::trimedges1<false>(u32, u32);
