// Rounds 0 and 1: the graph of the nonce enters the matrix.
#include <cstdio>
#include <cstring>

#include "mean/rdtsc.h"
#include "mean/edgetrimmer.h"

namespace {

constexpr u32 WORD_BITS = 8 * EDGE_BYTES;
constexpr u32 YZ_MASK = (u32(1) << YZ_LOG) - 1;

// U word, written by round 0 and read by round 1 (5 bytes in mean29, 4 in mean15):
//   bits 0 .. YZ_LOG-1     the U node's yz (mean15: the whole U node)
//   bits YZ_LOG and up     the edge index, its low INDEX_BITS bits (18 in mean29, 17 in mean15)
// The rest of the index comes back from the order of the words (restore).
constexpr u32 INDEX_BITS = WORD_BITS - YZ_LOG;
constexpr u32 INDEX_MASK = u32((u64(1) << INDEX_BITS) - 1);
inline u64 u_word(u64 hash, u32 edge) { return (hash & YZ_MASK) | (u64(edge & INDEX_MASK) << YZ_LOG); }
inline u32 u_word_y(u64 w) { return u32(w >> Z_LOG) & (Y_COUNT - 1); }
inline u32 u_word_index_bits(u64 w) { return u32(w >> YZ_LOG) & INDEX_MASK; }

// Index word, round 1's own: the U node's z in bits 0-14 and the edge index's low NONDEGBITS
// bits above it (25 in mean29, all 15 in mean15).
inline u64 index_word(u32 z, u32 edge) { return z | (u64(edge & NONDEGMASK) << Z_LOG); }
inline u32 index_word_z(u64 w) { return u32(w) & Z_MASK; }
inline u32 index_word_index_bits(u64 w) { return u32(w >> Z_LOG) & NONDEGMASK; }

// Matrix word after round 1, the first trimming round's input:
//   bits 0 .. YZ_LOG-1     the V node's yz
//   next 15 bits           the U node's z
//   next 3 bits            the U node's y modulo 8 (mean15: zero)
inline u64 v_word(u64 hash, u32 uz, u32 uy) {
  return (hash & YZ_MASK) | (u64(uz) << YZ_LOG) | (u64(uy & 7) << (YZ_LOG + Z_LOG));
}

inline u32 x_of(u64 hash) { return u32(hash >> YZ_LOG) & (X_COUNT - 1); }

inline u64 hash_of(const siphash_keys& keys, u32 edge, u32 side) { return siphash24(&keys, u32(2 * edge + side)); }

}  // namespace

void edgetrimmer::genUnodes(u32 id, u32 side) {
  const u64 start = rdtsc();
  u32 bytes = 0;
  const work_span blocks = work(id);
  for (u32 b = blocks.first; b < blocks.last; b++) {
    // Block b of edge indices goes to column b, each edge to the row of its U node's x.
    write_cursors<BUCKETSIZE, EDGE_BYTES> rows;
    for (u32 x = 0; x < X_COUNT; x++) rows.point(x, bucket_matrix[x][b]);
    const u32 end = (b + 1) << YZ_LOG;
    for (u32 edge = b << YZ_LOG; edge != end; edge++) {
      const u64 hash = hash_of(keys, edge, side);
      rows.put(x_of(hash), u_word(hash, edge));
    }
    bytes += rows.close();
  }
  if (id == 0) std::printf("genUnodes round %2d size %u rdtsc: %lu\n", side, bytes / EDGE_BYTES, rdtsc() - start);
}

void edgetrimmer::genVnodes(u32 id, u32 side) {
  const u64 start = rdtsc();
  thread_row& by_y = thread_buckets[id];
  u8* const degrees = degrees_of(id);
  u16* const zs = thread_zs + size_t(id) * NTRIMMEDZ;
  u32 bytes = 0;
  const work_span rows = work(id);
  for (u32 ux = rows.first; ux < rows.last; ux++) {
    // Split: the row's words, as index words, into the worker's thread zbuckets by U node y.
    // Reading column by column keeps each thread zbucket in ascending order of index.
    write_cursors<TBUCKETSIZE, EDGE_BYTES> split;
    for (u32 y = 0; y < Y_COUNT; y++) split.point(y, by_y[y]);
    for (u32 b = 0; b < X_COUNT; b++) {
      const zbucket<BUCKETSIZE>& source = bucket_matrix[ux][b];
      u32 edge = b << YZ_LOG;
      for (u32 at = 0; at < source.size; at += EDGE_BYTES) {
        const u64 w = load_word<EDGE_BYTES>(source.bytes + at);
        edge = restore(edge, u_word_index_bits(w), INDEX_MASK);
        split.put(u_word_y(w), index_word(u32(w) & Z_MASK, edge));
      }
      const u32 last = (b << YZ_LOG) + (u32(1) << YZ_LOG) - 1;
      if (edge >> INDEX_BITS != last >> INDEX_BITS) {
        stop_run("OOPS1: id %d ux %d y %d edge %x vs %x\n", id, ux, b, edge, last);
      }
    }
    split.close();

    // The row has been read whole: its zbuckets now take the survivors, by V node x.
    write_cursors<BUCKETSIZE, EDGE_BYTES> columns;
    for (u32 x = 0; x < X_COUNT; x++) columns.point(x, bucket_matrix[ux][x]);
    for (u32 y = 0; y < Y_COUNT; y++) {
      const zbucket<TBUCKETSIZE>& words = by_y[y];
      // A node's counter ends at its number of edges minus one, modulo 256.
      std::memset(degrees, 0xff, Z_COUNT);
      for (u32 at = 0; at < words.size; at += EDGE_BYTES) degrees[load4(words.bytes + at) & Z_MASK]++;

      // Keep: every word's index and z go to the end of the lists, which grows by one only
      // for an edge whose U node has another edge.
      u32* const edges0 = edges_of(ux, y);
      u32* edges = edges0;
      u32 edge = 0;
      for (u32 at = 0; at < words.size; at += EDGE_BYTES) {
        const u64 w = load_word<EDGE_BYTES>(words.bytes + at);
        edge = restore(edge, index_word_index_bits(w), NONDEGMASK);
        ENSURE(edges - edges0 < NTRIMMEDZ);
        const u32 z = index_word_z(w);
        *edges = edge;
        zs[edges - edges0] = u16(z);
        edges += degrees[z] != 0;
      }
      if (edge >> NONDEGBITS != EDGE_MASK >> NONDEGBITS) {
        stop_run("OOPS2: id %d ux %d uy %d edge %x vs %x\n", id, ux, y, edge, EDGE_MASK);
      }
      ENSURE(edges - edges0 < NTRIMMEDZ);

      const u32 kept = u32(edges - edges0);
      for (u32 i = 0; i < kept; i++) {
        const u64 hash = hash_of(keys, edges0[i], side);
        columns.put(x_of(hash), v_word(hash, zs[i], y));
      }
    }
    bytes += columns.close();
  }
  if (id == 0) std::printf("genVnodes round %2d size %u rdtsc: %lu\n", side, bytes / EDGE_BYTES, rdtsc() - start);
}
