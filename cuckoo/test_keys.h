// For tests: the keys a solver derives for a nonce under an otherwise all-zero header.
#pragma once

#include "cuckoo/nonce.h"
#include "cuckoo/siphash.h"

inline siphash_keys keys_for_nonce(u64 nonce) {
  char header[HEADER_BYTES] = {};
  siphash_keys keys;
  setnonce(header, nonce, &keys);
  return keys;
}
