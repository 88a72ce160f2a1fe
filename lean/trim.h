// The trimming rounds, run by every worker over its own blocks.
#pragma once

#include "lean/cuckoo_ctx.h"

// Records the endpoint on `side` of every alive edge of worker id's blocks in the degree set.
void count_endpoints(cuckoo_ctx& ctx, u32 id, u32 side);
// Trims every alive edge of worker id's blocks whose endpoint on `side` was seen only once.
void kill_leaves(cuckoo_ctx& ctx, u32 id, u32 side);

// Worker 0, while the others wait: empties the degree set and deals the blocks afresh.
void begin_round(cuckoo_ctx& ctx);

// All of a nonce's rounds on worker id, in step with the other workers. False when the
// barrier tells the worker to end.
bool trim(cuckoo_ctx& ctx, u32 id);
