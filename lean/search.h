// The cycle search over the trimmed graph.
#pragma once

#include "lean/cuckoo_ctx.h"

// Inserts worker id's alive edges into ctx.cuckoo, reporting the cycles they close and
// recording 42-cycles as proofs.
void search_cycles(cuckoo_ctx& ctx, u32 id);
