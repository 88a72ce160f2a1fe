// mean15: bucket-sorting solver, 2^15 edges in a single zbucket.
#pragma once

#include <cstdint>

#define EDGE_LOG 15
#define HASH_LANES 1

// Bits of a node's x: no x, so the matrix is one zbucket.
#define X_LOG 0
// Bytes of edge words and tables a matrix zbucket holds, and a thread zbucket.
constexpr uint32_t BUCKETSIZE = 180224;
constexpr uint32_t TBUCKETSIZE = 137216;
// Nodes per path walk of the cycle search.
constexpr uint32_t PATH_LIMIT = 512;

// The banner's memory figures: the bucket matrix, and the scratch memory per thread.
constexpr int BUCKET_MEMORY = 176;
constexpr char BUCKET_MEMORY_UNIT = 'K';
constexpr int THREAD_MEMORY = 330;
constexpr char THREAD_MEMORY_UNIT = 'K';
