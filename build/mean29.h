// mean29: bucket-sorting solver, 2^29 edges sorted into a matrix of 128 x 128 zbuckets.
#pragma once

#include <cstdint>

#define EDGE_LOG 29
#define HASH_LANES 1

// Bits of a node's x: the matrix has 2^X_LOG rows (U) and columns (V).
#define X_LOG 7
// Bytes of edge words and tables a matrix zbucket holds, and a thread zbucket.
constexpr uint32_t BUCKETSIZE = 202752;
constexpr uint32_t TBUCKETSIZE = 171520;
// Nodes per path walk of the cycle search.
constexpr uint32_t PATH_LIMIT = 8192;

// The banner's memory figures: the bucket matrix, and the scratch memory per thread.
constexpr int BUCKET_MEMORY = 3168;
constexpr char BUCKET_MEMORY_UNIT = 'M';
constexpr int THREAD_MEMORY = 21;
constexpr char THREAD_MEMORY_UNIT = 'M';
