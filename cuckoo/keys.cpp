/*
 * Turns a header into the four hash keys: the BLAKE2b-256 digest of its first `length` bytes, read
 * as four little-endian 64-bit words.
 */
#include <blake2.h>

#include <cstring>

#include "cuckoo/siphash.h"

void setkeys(siphash_keys* keys, const char* digest) {
  u64 words[4];
  std::memcpy(words, digest, sizeof words);  // x86-64 is little-endian
  keys->k0 = words[0];
  keys->k1 = words[1];
  keys->k2 = words[2];
  keys->k3 = words[3];
}

void setheader(const char* header, u32 length, siphash_keys* keys) {
  char digest[32];
  blake2b(reinterpret_cast<uint8_t*>(digest), header, nullptr, sizeof digest, length, 0);
  setkeys(keys, digest);
}
