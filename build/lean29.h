// lean29: memory-lean solver, 2^29 edges, one edge per hash call.
#pragma once

#define EDGE_LOG 29
#define HASH_LANES 1
