/*
 * Allocates the mean solver's tables once for the run and, under AddressSanitizer, poisons each
 * zbucket's padding and slack so that stray accesses are reported. lend_thread_buckets unpoisons
 * the thread buckets for use as plain memory, and guard_thread_buckets poisons them again.
 */
#include "mean/edgetrimmer.h"

#include <cstddef>

#include "cuckoo/memory.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under AddressSanitizer every access that strays from a zbucket's bytes into the padding
// in front of them or past the 3 bytes of slack that an 8-byte access may touch is reported.
template <u32 BUCKETSIZE>
void guard_zbuckets([[maybe_unused]] zbucket<BUCKETSIZE>* first, [[maybe_unused]] size_t count) {
#ifdef __SANITIZE_ADDRESS__
  for (size_t i = 0; i < count; i++) {
    zbucket<BUCKETSIZE>& z = first[i];
    const u8* after_size = reinterpret_cast<const u8*>(&z.size + 1);
    // Poisons from just past the size field up to the first data byte, the padding in front of
    // bytes.
    ASAN_POISON_MEMORY_REGION(after_size, size_t(z.bytes - after_size));
    // The first 3 slack bytes stay addressable for 8-byte reads that start near the end of bytes.
    ASAN_POISON_MEMORY_REGION(z.slack + 3, sizeof z.slack - 3);
  }
#endif
}

}  // namespace

edgetrimmer::edgetrimmer(u32 threads, u32 rounds, bool all)
    : trim_rounds(rounds), nthreads(threads), print_all(all) {
  barrier.init(threads);
  bucket_matrix = static_cast<matrix_row*>(alloc_table(X_COUNT * sizeof(matrix_row), "the bucket matrix"));
  thread_buckets = static_cast<thread_row*>(
      alloc_table(u64(nthreads) * sizeof(thread_row), "the thread buckets"));
  // Two bytes per z value per worker, the same stride degrees_of uses.
  thread_degrees = static_cast<u8*>(alloc_table(u64(nthreads) * 2 * Z_COUNT, "the degree counters"));
  thread_zs = static_cast<u16*>(alloc_table(u64(nthreads) * NTRIMMEDZ * sizeof(u16), "the kept z parts"));
  guard_zbuckets(&bucket_matrix[0][0], size_t(X_COUNT) * X_COUNT);
  guard_thread_buckets();
}

void* edgetrimmer::lend_thread_buckets([[maybe_unused]] size_t bytes) {
#ifdef __SANITIZE_ADDRESS__
  ASAN_UNPOISON_MEMORY_REGION(thread_buckets, bytes);
#endif
  return thread_buckets;
}

void edgetrimmer::guard_thread_buckets() {
  // With no workers there is no row, so taking thread_buckets[0][0] is skipped.
  if (nthreads > 0) guard_zbuckets(&thread_buckets[0][0], size_t(nthreads) * X_COUNT);
}

edgetrimmer::~edgetrimmer() {
  free_table(bucket_matrix, X_COUNT * sizeof(matrix_row));
  free_table(thread_buckets, u64(nthreads) * sizeof(thread_row));
  free_table(thread_degrees, u64(nthreads) * 2 * Z_COUNT);
  free_table(thread_zs, u64(nthreads) * NTRIMMEDZ * sizeof(u16));
  barrier.destroy();
}
