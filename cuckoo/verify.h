// Checks a claimed proof: 42 ascending edge indices that form one cycle.
#pragma once

#include "cuckoo/siphash.h"

enum verify_code {
  VERIFY_OK,
  VERIFY_HEADER_LENGTH,
  VERIFY_EDGE_TOO_BIG,
  VERIFY_NOT_ASCENDING,
  VERIFY_ENDPOINTS_MISMATCH,
  VERIFY_BRANCH,
  VERIFY_DEAD_END,
  VERIFY_TOO_SHORT,
};

// The text of each status, indexed by it.
extern const char* const errstr[8];

int verify(const u32* proof, const siphash_keys* keys);

// The cycle checks of verify on the proof's endpoints: ends[2n] and ends[2n + 1] are the U
// and V nodes of edge n, so a partner on the same side is an even number of entries away and
// the other end of an entry's edge is entry ^ 1.
int verify_endpoints(const u32* ends);
