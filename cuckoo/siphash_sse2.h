// The SSE2 members of the lane family: 64-bit lanes in 128-bit vectors. Arrays must be
// 16-byte aligned.
#pragma once

#include <emmintrin.h>

#include "cuckoo/siphash.h"

typedef u64 u64x2 __attribute__((vector_size(16), __may_alias__));

// The four 16-bit words of each lane move up one place, the top word to the bottom.
template <>
inline u64x2 rotl<16, u64x2>(u64x2 x) {
  __m128i v = _mm_shufflelo_epi16((__m128i)x, _MM_SHUFFLE(2, 1, 0, 3));
  return (u64x2)_mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 1, 0, 3));
}

// Swaps the two 32-bit halves of each lane.
template <>
inline u64x2 rotl<32, u64x2>(u64x2 x) {
  return (u64x2)_mm_shuffle_epi32((__m128i)x, _MM_SHUFFLE(2, 3, 0, 1));
}

inline void siphash24x2(const siphash_keys* keys, const u64* in, u64* out) {
  siphash_lanes<u64x2, 1>(keys, in, out);
}

inline void siphash24x4(const siphash_keys* keys, const u64* in, u64* out) {
  siphash_lanes<u64x2, 2>(keys, in, out);
}
