// The AVX2 members of the lane family: four 64-bit lanes in each 256-bit vector. Arrays
// must be 32-byte aligned. Only the AVX2 configuration compiles this file.
#pragma once

#ifndef __AVX2__
#error "siphash_avx2.h needs a build with -mavx2"
#endif

#include <immintrin.h>

#include "cuckoo/siphash.h"

typedef u64 u64x4 __attribute__((vector_size(32), __may_alias__));

// Bytes 6 and 7 of each lane go to positions 0 and 1, bytes 0 to 5 to positions 2 to 7.
template <>
inline u64x4 rotl<16, u64x4>(u64x4 x) {
  const __m256i order = _mm256_set_epi8(13, 12, 11, 10, 9, 8, 15, 14, 5, 4, 3, 2, 1, 0, 7, 6,
                                        13, 12, 11, 10, 9, 8, 15, 14, 5, 4, 3, 2, 1, 0, 7, 6);
  return (u64x4)_mm256_shuffle_epi8((__m256i)x, order);
}

// Swaps the two 32-bit halves of each lane.
template <>
inline u64x4 rotl<32, u64x4>(u64x4 x) {
  return (u64x4)_mm256_shuffle_epi32((__m256i)x, _MM_SHUFFLE(2, 3, 0, 1));
}

inline void siphash24x4(const siphash_keys* keys, const u64* in, u64* out) {
  siphash_lanes<u64x4, 1>(keys, in, out);
}

inline void siphash24x8(const siphash_keys* keys, const u64* in, u64* out) {
  siphash_lanes<u64x4, 2>(keys, in, out);
}

inline void siphash24x16(const siphash_keys* keys, const u64* in, u64* out) {
  siphash_lanes<u64x4, 4>(keys, in, out);
}
