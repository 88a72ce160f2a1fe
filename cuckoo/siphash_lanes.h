// The lane family of the endpoint hash, and siphash24xN: the member of this build's width.
#pragma once

#include "cuckoo/params.h"

#if HASH_LANES == 8
#include "cuckoo/siphash_avx2.h"

inline void siphash24xN(const siphash_keys* keys, const u64* in, u64* out) {
  siphash24x8(keys, in, out);
}
#elif HASH_LANES == 1
#include "cuckoo/siphash_sse2.h"

inline void siphash24xN(const siphash_keys* keys, const u64* in, u64* out) {
  out[0] = siphash24(keys, in[0]);
}
#else
#error "HASH_LANES must be 1 or 8"
#endif
