#include "cuckoo/verify.h"

const char* const errstr[8] = {
    "OK",
    "wrong header length",
    "edge too big",
    "edges not ascending",
    "endpoints don't match up",
    "branch in cycle",
    "cycle dead ends",
    "cycle too short",
};

int verify(const u32* proof, const siphash_keys* keys) {
  // ends[2n] and ends[2n + 1] are the U and V nodes of edge n, so a partner on the same
  // side is two entries away and the other end of an entry's edge is entry ^ 1.
  u32 ends[2 * PROOFSIZE];
  u32 xor_u = 0, xor_v = 0;
  for (u32 n = 0; n < PROOFSIZE; n++) {
    if (proof[n] > EDGE_MASK) return VERIFY_EDGE_TOO_BIG;
    if (n > 0 && proof[n] <= proof[n - 1]) return VERIFY_NOT_ASCENDING;
    xor_u ^= ends[2 * n] = sipnode(keys, proof[n], 0);
    xor_v ^= ends[2 * n + 1] = sipnode(keys, proof[n], 1);
  }
  if (xor_u | xor_v) return VERIFY_ENDPOINTS_MISMATCH;

  u32 steps = 0;
  u32 i = 0;
  do {
    u32 partner = i;
    for (u32 k = (i + 2) % (2 * PROOFSIZE); k != i; k = (k + 2) % (2 * PROOFSIZE)) {
      if (ends[k] == ends[i]) {
        if (partner != i) return VERIFY_BRANCH;
        partner = k;
      }
    }
    if (partner == i) return VERIFY_DEAD_END;
    i = partner ^ 1;
    steps++;
  } while (i != 0);
  return steps == PROOFSIZE ? VERIFY_OK : VERIFY_TOO_SHORT;
}
