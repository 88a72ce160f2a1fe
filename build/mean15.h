// mean15: bucket-sorting solver, 2^15 edges, one edge per hash call.
#pragma once

#define EDGE_LOG 15
#define HASH_LANES 1
