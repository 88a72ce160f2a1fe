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

int verify_endpoints(const u32* ends) {
  u32 xor_u = 0, xor_v = 0;
  for (u32 n = 0; n < PROOFSIZE; n++) {
    xor_u ^= ends[2 * n];
    xor_v ^= ends[2 * n + 1];
  }
  if (xor_u | xor_v) return VERIFY_ENDPOINTS_MISMATCH;

  // Walk from edge 0's U end: find the one other entry on the same side with the same node,
  // cross that entry's edge, and repeat until the walk is back at entry 0.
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

int verify(const u32* proof, const siphash_keys* keys) {
  u32 ends[2 * PROOFSIZE];
  for (u32 n = 0; n < PROOFSIZE; n++) {
    if (proof[n] > EDGE_MASK) return VERIFY_EDGE_TOO_BIG;
    if (n > 0 && proof[n] <= proof[n - 1]) return VERIFY_NOT_ASCENDING;
    ends[2 * n] = sipnode(keys, proof[n], 0);
    ends[2 * n + 1] = sipnode(keys, proof[n], 1);
  }
  return verify_endpoints(ends);
}
