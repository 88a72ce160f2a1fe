// The per-nonce keys and the endpoint hash that turns an edge into its two nodes.
#pragma once

#include "cuckoo/params.h"
#include "cuckoo/sip_round.h"

// Derives the keys from the first `length` bytes of the header (BLAKE2b-256, unkeyed).
void setheader(const char* header, u32 length, siphash_keys* keys);

// Reads 32 digest bytes as four little-endian key words.
void setkeys(siphash_keys* keys, const char* digest);

// SipHash-2-4's round keyed by the four key words as they are, one input word.
inline u64 siphash24(const siphash_keys* keys, u64 input) {
  u64 lanes[1] = {input};
  sip_hash_groups<u64, 1>(*keys, lanes);
  return lanes[0];
}

// Hashes G groups of lanes of type V from in to out; all of in is read before out is written.
template <class V, int G>
inline void siphash_lanes(const siphash_keys* keys, const u64* in, u64* out) {
  V x[G];
  for (int g = 0; g < G; g++) x[g] = reinterpret_cast<const V*>(in)[g];
  sip_hash_groups<V, G>(*keys, x);
  for (int g = 0; g < G; g++) reinterpret_cast<V*>(out)[g] = x[g];
}

// Node of an edge within its side. The input 2·edge + side is formed in 32 bits.
inline u32 sipnode(const siphash_keys* keys, u32 edge, u32 side) {
  return u32(siphash24(keys, u32(2 * edge + side))) & EDGE_MASK;
}

// Graph-wide node: U nodes even, V nodes odd.
inline u32 sipnode_(const siphash_keys* keys, u32 edge, u32 side) {
  return 2 * sipnode(keys, edge, side) + side;
}
