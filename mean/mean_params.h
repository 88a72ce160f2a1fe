// The mean solver's constants, derived from the configuration header (build/mean*.h).
//
// A node within its side is read from its high bits down as x (X_LOG bits), y (Y_LOG bits)
// and z (Z_LOG bits); yz is y and z together. The matrix row of an edge is its U node's x,
// its column its V node's x. mean15 has neither x nor y: one zbucket, z the whole node.
#pragma once

#include "cuckoo/params.h"

typedef uint16_t u16;

constexpr u32 X_COUNT = u32(1) << X_LOG;
constexpr u32 Z_LOG = 15;
constexpr u32 Z_COUNT = u32(1) << Z_LOG;
constexpr u32 Z_MASK = Z_COUNT - 1;
constexpr u32 YZ_LOG = EDGE_LOG - X_LOG;
constexpr u32 Y_LOG = YZ_LOG - Z_LOG;
constexpr u32 Y_COUNT = u32(1) << Y_LOG;
static_assert(Y_LOG == X_LOG, "a thread zbucket per y, as many as zbuckets in a line");

// Names: after renaming, a node is its line's x and a name dense within that line.
constexpr u32 YZ1_LOG = 15, NYZ1 = u32(1) << YZ1_LOG;  // first level, mean29 only
constexpr u32 YZ2_LOG = 11, NYZ2 = u32(1) << YZ2_LOG;  // second level
constexpr bool FIRST_LEVEL_RENAMING = X_LOG > 0;
// Rounds 14 and 15 rename to first-level names.
constexpr u32 RENAME_ROUND = 14;
// Each line's rename table is spread over its zbuckets, Zn_COUNT = 2^Zn_LOG entries in each:
// name k lies in the zbucket at position k >> Zn_LOG of the line, slot k & (Zn_COUNT - 1).
constexpr u32 Z1_LOG = YZ1_LOG - X_LOG, Z2_LOG = YZ2_LOG - X_LOG;
constexpr u32 Z1_COUNT = FIRST_LEVEL_RENAMING ? u32(1) << Z1_LOG : 0;
constexpr u32 Z2_COUNT = u32(1) << Z2_LOG;

// Bytes of an edge word in rounds 0 and 1 (and, in mean29, up to round 14).
constexpr u32 EDGE_BYTES = FIRST_LEVEL_RENAMING ? 5 : 4;
// Round 1 keeps this many low bits of an edge index in an index word.
constexpr u32 NONDEGBITS = FIRST_LEVEL_RENAMING ? 8 * EDGE_BYTES - Z_LOG : EDGE_LOG;
constexpr u32 NONDEGMASK = (u32(1) << NONDEGBITS) - 1;
// Slots of a matrix zbucket's saved edge indices (edges).
constexpr u32 NTRIMMEDZ = 22528;

// The tables at the top of a matrix zbucket's bytes, packed downward from its end: where
// each begins. Edge words grow from byte 0 and must stay below the tables in use.
constexpr u32 EDGES_AT = BUCKETSIZE - NTRIMMEDZ * 4;
constexpr u32 V_RENAME15_AT = EDGES_AT - Z1_COUNT * 4;
constexpr u32 U_RENAME15_AT = V_RENAME15_AT - Z1_COUNT * 4;
constexpr u32 V_RENAME11_AT = U_RENAME15_AT - Z2_COUNT * 4;
constexpr u32 U_RENAME11_AT = V_RENAME11_AT - Z2_COUNT * 4;

// Entries of the cycle search's table: one per renamed node of either side.
constexpr u32 CUCKOO_SIZE = u32(2) << (X_LOG + YZ2_LOG);

// The fewest rounds whose schedule is defined: the renaming rounds come last.
constexpr u32 MIN_TRIM_ROUNDS = FIRST_LEVEL_RENAMING ? RENAME_ROUND + 4 : 2;
