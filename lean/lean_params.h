// The lean solver's constants, derived from the configuration's EDGE_LOG and HASH_LANES.
#pragma once

#include "cuckoo/params.h"

typedef u32 word_t;

// Edges per block: one word of the alive bitmap.
constexpr u32 EDGE_BLOCK = 64;
constexpr u32 BLOCK_COUNT = EDGE_COUNT / EDGE_BLOCK;
// Blocks handed to a worker at a time: 4096 edges, eight cache lines of the bitmap.
constexpr u32 DEALT_BLOCKS = 64;
static_assert(BLOCK_COUNT % DEALT_BLOCKS == 0);

// The degree set's words double as the cycle-search table: EDGE_COUNT / 4 bytes either way.
constexpr u32 TWICE_WORDS = EDGE_COUNT / 16;
constexpr u32 CUCKOO_SLOTS_LOG = EDGE_LOG - 5;
constexpr u32 CUCKOO_SLOTS = u32(1) << CUCKOO_SLOTS_LOG;
static_assert(u64(CUCKOO_SLOTS) * sizeof(u64) == u64(TWICE_WORDS) * sizeof(u32));

// A table entry is (key << KEY_SHIFT) | value, both graph-wide nodes of EDGE_LOG + 1 bits.
constexpr u32 KEY_SHIFT = EDGE_LOG + 1;
// A node's home slot is node >> HOME_SHIFT, inside the table since nodes are below 64 slots' worth.
constexpr u32 HOME_SHIFT = 6;
static_assert((u64(2) << EDGE_LOG) >> HOME_SHIFT == CUCKOO_SLOTS);

constexpr u32 PATH_LIMIT = EDGE_LOG >= 29 ? 8192 : 256;
constexpr u32 SOLUTION_SLOTS = 8;
// A trimming phase takes a worker's alive edges this many at a time: hashes them all, then
// touches their degree-set words in one tight loop that prefetches PREFETCH_AHEAD words ahead.
constexpr u32 EDGE_BATCH = 256;
// A miss here takes about 200 ns; 64 ahead measured 10-25% faster than 16 in round 0 on one
// thread and on eight (an 8-core AMD VM).
constexpr u32 PREFETCH_AHEAD = 64;
static_assert(EDGE_BATCH % HASH_LANES == 0 && PREFETCH_AHEAD < EDGE_BATCH);
// The cycle search's lead: an edge's walks take several dependent misses.
constexpr u32 SEARCH_AHEAD = 4;
constexpr u32 OVERLOAD_PERCENT = 90;
