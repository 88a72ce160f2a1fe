// The split of a line of 5-byte matrix words into a worker's thread zbuckets, by the y of
// the counted node: the first step of the trimming rounds on 5-byte words and of the
// first-level renaming of V nodes.
#pragma once

#include <cstdio>

#include "mean/edgetrimmer.h"

// Matrix word, 5 bytes: how edges lie in the matrix between the rounds on 5-byte words. The
// counted side is the side that the round reading the word counts.
//   bits 0-14   the counted node's z
//   bits 15-21  the counted node's y
//   bits 22-36  the other node's z
//   bits 37-39  the other node's y modulo 8
// The other node's x is the zbucket's position in its line; its y comes back from its low
// three bits by x restoration, since a zbucket's words are in non-decreasing order of it.
inline u32 matrix_word_counted_z(u64 w) { return u32(w) & Z_MASK; }
inline u32 matrix_word_counted_y(u64 w) { return u32(w >> Z_LOG) & (Y_COUNT - 1); }
// Bits 22-39: the other node's z and the low bits of its y, as one field.
constexpr u32 OTHER_SHIFT = YZ_LOG, OTHER_MASK = (u32(1) << (Z_LOG + 3)) - 1;

// Thread word, 5 bytes: an edge in a thread zbucket, whose index is the counted node's y and
// whose line gives the counted node's x.
//   bits 0-14   the counted node's z
//   bits 15-29  the other node's z
//   bits 30-36  the other node's y
//   bits 37-39  the other node's x modulo 8
inline u32 thread_word_counted_z(u64 w) { return u32(w) & Z_MASK; }
inline u32 thread_word_other_yz(u64 w) { return u32(w >> Z_LOG) & ((u32(1) << YZ_LOG) - 1); }
inline u32 thread_word_other_x_bits(u64 w) { return u32(w >> (Z_LOG + YZ_LOG)) & 7; }

// x restoration: a 7-bit part from its low three bits.
inline u32 restore(u32 previous, u32 bits) { return restore(previous, bits, 7); }

// Reads every word of the line's zbuckets, position by position, and appends it as a thread
// word to the thread zbucket of its counted y. Q carries the other node's x (the position)
// above its restored y and z: x restoration of y is the addition into Q, and a y that passed
// 127 shows as a carry into the position. With check_order, such a carry ends the run
// (OOPS3); the renaming round takes the position as it is.
template <bool TRIMONV, bool check_order>
void split_line(const edgetrimmer& trimmer, u32 id, u32 line, thread_row& by_y) {
  write_cursors<TBUCKETSIZE, 5> split;
  for (u32 y = 0; y < Y_COUNT; y++) split.point(y, by_y[y]);
  for (u32 p = 0; p < X_COUNT; p++) {
    const zbucket<BUCKETSIZE>& source = trimmer.in_line<TRIMONV>(line, p);
    u32 Q = p << YZ_LOG;
    for (u32 at = 0; at < source.size; at += 5) {
      const u64 w = load5(source.bytes + at);
      Q = restore(Q, u32(w >> OTHER_SHIFT), OTHER_MASK);
      split.put(matrix_word_counted_y(w), ((u64(Q) << Z_LOG) | matrix_word_counted_z(w)) & MASK40);
      Q &= ~Z_MASK;
    }
    if (check_order && Q >> YZ_LOG != p) {
      stop_run("OOPS3: id %d vx %d ux %d UXY %x\n", id, line, p, Q);
    }
  }
  split.close();
}
