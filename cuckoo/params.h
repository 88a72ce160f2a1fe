// The constants every solver program shares, derived from its configuration header
// (build/<program>.h, chosen by the build through BUILD_CONFIG).
#pragma once

#include <cstdint>

#include BUILD_CONFIG

#ifndef EDGE_LOG
#error "the configuration header must define EDGE_LOG"
#endif
#ifndef HASH_LANES
#error "the configuration header must define HASH_LANES"
#endif

typedef uint8_t u8;
typedef uint32_t u32;
typedef uint64_t u64;

constexpr u32 EDGE_COUNT = u32(1) << EDGE_LOG;
// Masks an edge index, and a node within its side.
constexpr u32 EDGE_MASK = EDGE_COUNT - 1;
constexpr u32 PROOFSIZE = 42;
// Where the nonce text goes in the 80-byte header.
constexpr u32 NONCE_OFFSET = 44;
constexpr u32 HEADER_BYTES = 80;
