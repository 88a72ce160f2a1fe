// The endpoint hash, written once over a lane type: u64 for one edge, or a GCC vector of
// u64 lanes for several edges per instruction. It is SipHash-2-4's round function with
// the key words as the initial state (no initialisation constants), the input absorbed
// as one word with no length block, and the result rotated left by 17.
#pragma once

#include <cstdint>

struct siphash_keys {
  uint64_t k0, k1, k2, k3;
};

// Rotation left. The vector lane files specialise the amounts a shuffle does in one step.
template <int B, class V>
inline V rotl(V x) {
  return (x << B) | (x >> (64 - B));
}

// One SipRound on G independent groups; stepping all groups through each line lets their
// instructions interleave.
template <class V, int G>
inline void sip_round(V (&s0)[G], V (&s1)[G], V (&s2)[G], V (&s3)[G]) {
  for (int g = 0; g < G; g++) { s0[g] += s1[g]; s2[g] += s3[g]; }
  for (int g = 0; g < G; g++) { s1[g] = rotl<13>(s1[g]); s3[g] = rotl<16>(s3[g]); }
  for (int g = 0; g < G; g++) { s1[g] ^= s0[g]; s3[g] ^= s2[g]; }
  for (int g = 0; g < G; g++) { s0[g] = rotl<32>(s0[g]); }
  for (int g = 0; g < G; g++) { s2[g] += s1[g]; s0[g] += s3[g]; }
  for (int g = 0; g < G; g++) { s1[g] = rotl<17>(s1[g]); s3[g] = rotl<21>(s3[g]); }
  for (int g = 0; g < G; g++) { s1[g] ^= s2[g]; s3[g] ^= s0[g]; }
  for (int g = 0; g < G; g++) { s2[g] = rotl<32>(s2[g]); }
}

// Replaces each lane of x by its endpoint hash.
template <class V, int G>
inline void sip_hash_groups(const siphash_keys& keys, V (&x)[G]) {
  V s0[G], s1[G], s2[G], s3[G];
  for (int g = 0; g < G; g++) {
    // Adding a scalar to a zero vector broadcasts it into every lane.
    s0[g] = V{} + keys.k0;
    s1[g] = V{} + keys.k1;
    s2[g] = V{} + keys.k2;
    s3[g] = (V{} + keys.k3) ^ x[g];
  }
  sip_round<V, G>(s0, s1, s2, s3);
  sip_round<V, G>(s0, s1, s2, s3);
  for (int g = 0; g < G; g++) {
    s0[g] ^= x[g];
    s2[g] ^= 0xff;
  }
  for (int r = 0; r < 4; r++) sip_round<V, G>(s0, s1, s2, s3);
  for (int g = 0; g < G; g++) x[g] = rotl<17>((s0[g] ^ s1[g]) ^ (s2[g] ^ s3[g]));
}
