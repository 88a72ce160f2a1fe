// lean29-avx2: memory-lean solver, 2^29 edges, eight edges per AVX2 hash call.
#pragma once

#define EDGE_LOG 29
#define HASH_LANES 8
