// The renaming rounds: trimming rounds that also give every surviving counted node a new,
// shorter name, numbered densely from 0 within the node's line, and record in the line's
// rename table what each name stands for.
//
// Name counters: u16, indexed by a 15-bit value, reset to 0xffff before a count. The count
// adds one per edge and stops at 31, so afterwards 0 means a single edge (dropped, no name)
// and 1 to 31 a node not yet named. When the rename pass meets a node's first edge it names
// it and leaves the marker 32 + j in its counter, from which its later edges read the name.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mean/rdtsc.h"
#include "mean/split.h"

namespace {

constexpr u16 FIRST_MARKER = 32;

// Counts the edges of a 15-bit value, stopping at 31.
inline void count(u16* counters, u32 value) {
  const u16 c = counters[value];
  counters[value] = u16(c + (c != FIRST_MARKER - 1));
}

// The rename pass's verdict for one edge: false to drop it, else true with its name. Names
// from `base` on, `named` of them given so far; `record(name)` stores a new name's entry.
template <class Record>
inline bool name_of(u16* counters, u32 value, u32 base, u32& named, u32& name, Record record) {
  const u16 c = counters[value];
  if (c == 0) return false;
  if (c < FIRST_MARKER) {
    name = base + named;
    counters[value] = u16(FIRST_MARKER + named);
    record(name);
    named++;
  } else {
    name = base + (c - FIRST_MARKER);
  }
  return true;
}

void print_progress(const char* member, u32 id, u32 round, u32 count, u64 ticks, u32 maxnnid) {
  std::printf("%s id %d round %2d size %u rdtsc: %lu maxnnid %d\n", member, id, round, count, ticks, maxnnid);
}

template <bool TRIMONV>
constexpr const char* LINE_KIND = TRIMONV ? "column" : "row";

// First-level name word after round 14, 5 bytes: bits 0-21 the U node's yz, bits 22-36 the
// V node's first-level name.
inline u64 named_v_word(u32 uyz, u32 vname) { return uyz | (u64(vname) << YZ_LOG); }

// Round 15's thread word: bits 0-14 the U node's z, 15-29 the V node's first-level name,
// 30-36 the V node's x.
inline u64 row_thread_word(u64 named_v, u32 vx) {
  const u64 uz = named_v & Z_MASK, vname = (named_v >> YZ_LOG) & (NYZ1 - 1);
  return uz | vname << Z_LOG | u64(vx) << (Z_LOG + YZ1_LOG);
}
inline u32 row_thread_word_vname(u64 t) { return u32(t >> Z_LOG) & (NYZ1 - 1); }
inline u32 row_thread_word_vx(u64 t) { return u32(t >> (Z_LOG + YZ1_LOG)) & (X_COUNT - 1); }

}  // namespace

template <u32 SRCSIZE, u32 DSTSIZE, bool TRIMONV>
void edgetrimmer::trimrename(u32 id, u32 round) {
  static_assert(SRCSIZE == 5 && (TRIMONV ? DSTSIZE == 5 : DSTSIZE == 4), "rounds 14 and 15 only");
  const u64 start = rdtsc();
  thread_row& by_y = thread_buckets[id];
  u16* const counters = reinterpret_cast<u16*>(degrees_of(id));
  constexpr u32 TABLE_AT = TRIMONV ? V_RENAME15_AT : U_RENAME15_AT;
  u32 bytes = 0, maxnnid = 0, busiest = 0;  // busiest: the line that gave maxnnid names
  const work_span lines = work(id);
  for (u32 line = lines.first; line < lines.last; line++) {
    if constexpr (TRIMONV) {
      split_line<true, false>(*this, id, line, by_y);
    } else {
      // Words of round 14 into thread zbuckets by U node y; each carries its column's x.
      write_cursors<TBUCKETSIZE, 5> split;
      for (u32 y = 0; y < Y_COUNT; y++) split.point(y, by_y[y]);
      for (u32 vx = 0; vx < X_COUNT; vx++) {
        const zbucket<BUCKETSIZE>& source = bucket_matrix[line][vx];
        for (u32 at = 0; at < source.size; at += SRCSIZE) {
          const u64 w = load5(source.bytes + at);
          split.put(u32(w >> Z_LOG) & (Y_COUNT - 1), row_thread_word(w, vx));
        }
      }
      split.close();
    }

    write_cursors<BUCKETSIZE, DSTSIZE> back;
    for (u32 x = 0; x < X_COUNT; x++) back.point(x, in_line<TRIMONV>(line, x));
    u32 base = 0;
    for (u32 cy = 0; cy < Y_COUNT; cy++) {
      const zbucket<TBUCKETSIZE>& words = by_y[cy];
      std::memset(counters, 0xff, 2 * Z_COUNT);
      for (u32 at = 0; at < words.size; at += SRCSIZE) count(counters, load4(words.bytes + at) & Z_MASK);
      u32 named = 0, X = 0;
      run_writer to(back);
      for (u32 at = 0; at < words.size; at += SRCSIZE) {
        const u64 t = load5(words.bytes + at);
        const u32 z = thread_word_counted_z(t);
        if constexpr (TRIMONV) X = restore(X, thread_word_other_x_bits(t));
        u32 name;
        const bool kept = name_of(counters, z, base, named, name, [&](u32 k) {
          if (k < NYZ1) in_line<TRIMONV>(line, k >> Z1_LOG).table(TABLE_AT)[k & ((1 << Z1_LOG) - 1)] = cy << Z_LOG | z;
        });
        if (!kept) continue;
        if constexpr (TRIMONV)
          to.put(X & (X_COUNT - 1), named_v_word(thread_word_other_yz(t), name));
        else
          to.put(row_thread_word_vx(t), row_thread_word_vname(t) | name << YZ1_LOG);
      }
      if (TRIMONV && X / 8 != (X_COUNT - 1) / 8) {
        stop_run("OOPS6: id %d vx %d vy %d ux %x vs %x\n", id, line, cy, X, X_COUNT - 1);
      }
      base += named;
    }
    if (base > maxnnid) maxnnid = base, busiest = line;
    bytes += back.close();
  }
  const u64 ticks = rdtsc() - start;
  if (id == 0 || print_all) print_progress("trimrename", id, round, bytes / DSTSIZE, ticks, maxnnid);
  // The rounds before this one are always the same, so no -m helps.
  ENSURE_SAYING(maxnnid < NYZ1,
                "round %u: %s %u needed %u first-level names, at most %u fit; no -m changes the rounds "
                "before it, so this nonce cannot be solved: start after it (-n)",
                round, LINE_KIND<TRIMONV>, busiest, maxnnid, NYZ1 - 1);
}

// Second level: the counted values of a line are distinct 15-bit values, so one count covers
// the line and each zbucket is compacted in place. The column round writes
// (U value) + (V name) << 15, the row round the final word (V name) + (U name) << 11.
//
// The line's table lies in its own zbuckets, above the words. Its entries wait in the
// worker's thread buckets, idle in these rounds, until the line is compacted: after too few
// rounds a line's words can still reach under the table, and no entry may land on a word
// not yet read. A line whose words stay there after compaction gets no table, and the round
// ends the run once its progress line and the name limit are done.
template <bool TRIMONV>
void edgetrimmer::trimrename1(u32 id, u32 round) {
  const u64 start = rdtsc();
  u16* const counters = reinterpret_cast<u16*>(degrees_of(id));
  u32* const entries = reinterpret_cast<u32*>(thread_buckets[id][0].bytes);
  static_assert(NYZ2 * sizeof(u32) <= TBUCKETSIZE);
  constexpr u32 TABLE_AT = TRIMONV ? V_RENAME11_AT : U_RENAME11_AT;
  constexpr u32 NAME_SHIFT = TRIMONV ? 15 : YZ2_LOG;
  u32 bytes = 0, maxnnid = 0, busiest = 0;  // busiest: the line that gave maxnnid names
  bool words_clear_of_tables = true;
  u32 crowded_line = 0;
  const work_span lines = work(id);
  for (u32 line = lines.first; line < lines.last; line++) {
    std::memset(counters, 0xff, 2 * Z_COUNT);
    for (u32 p = 0; p < X_COUNT; p++) {
      const zbucket<BUCKETSIZE>& z = in_line<TRIMONV>(line, p);
      for (u32 at = 0; at + 4 <= z.size; at += 4) count(counters, load4(z.bytes + at) & Z_MASK);
    }
    u32 named = 0;
    bool clear = true;
    for (u32 p = 0; p < X_COUNT; p++) {
      zbucket<BUCKETSIZE>& z = in_line<TRIMONV>(line, p);
      u8* out = z.bytes;
      for (u32 at = 0; at + 4 <= z.size; at += 4) {
        const u32 w = load4(z.bytes + at), value = w & Z_MASK;
        u32 name;
        const bool kept = name_of(counters, value, 0, named, name, [&](u32 k) {
          if (k < NYZ2) entries[k] = value;
        });
        if (!kept) continue;
        store4(out, w >> 15 | name << NAME_SHIFT);
        out += 4;
      }
      bytes += z.setsize(out);
      clear = clear && z.size <= TABLE_AT;
    }
    if (clear) {
      for (u32 k = 0; k < std::min(named, NYZ2); k++)
        in_line<TRIMONV>(line, k >> Z2_LOG).table(TABLE_AT)[k & (Z2_COUNT - 1)] = entries[k];
    }
    if (words_clear_of_tables && !clear) crowded_line = line;
    words_clear_of_tables = words_clear_of_tables && clear;
    if (named > maxnnid) maxnnid = named, busiest = line;
  }
  const u64 ticks = rdtsc() - start;
  if (id == 0 || print_all) print_progress("trimrename1", id, round, bytes / 4, ticks, maxnnid);
  // The fewer rounds before the renaming, the more nodes are left to name.
  ENSURE_SAYING(maxnnid < NYZ2,
                "round %u: %s %u needed %u second-level names, at most %u fit; more trimming rounds (-m) "
                "are needed than this run's %u",
                round, LINE_KIND<TRIMONV>, busiest, maxnnid, NYZ2 - 1, trim_rounds);
  ENSURE_SAYING(words_clear_of_tables,
                "round %u: %s %u kept more edges than fit below its rename table; more trimming rounds "
                "(-m) are needed than this run's %u",
                round, LINE_KIND<TRIMONV>, crowded_line, trim_rounds);
}

#if X_LOG > 0
template void edgetrimmer::trimrename<5, 5, true>(u32, u32);
template void edgetrimmer::trimrename<5, 4, false>(u32, u32);
#endif
template void edgetrimmer::trimrename1<true>(u32, u32);
template void edgetrimmer::trimrename1<false>(u32, u32);
