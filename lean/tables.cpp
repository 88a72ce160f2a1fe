#include "lean/tables.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "cuckoo/fail.h"

void* alloc_table(size_t bytes) {
  constexpr size_t HUGE_PAGE = size_t(2) << 20;
  const size_t align = bytes < HUGE_PAGE ? 64 : HUGE_PAGE;
  const size_t rounded = (bytes + align - 1) / align * align;
  void* table = std::aligned_alloc(align, rounded);
  ENSURE(table != nullptr);
  if (align == HUGE_PAGE) madvise(table, rounded, MADV_HUGEPAGE);  // a hint only
  // Fault the pages in now rather than inside the first nonce's time.
  std::memset(table, 0, rounded);
  return table;
}

alive_edges::alive_edges(u32 n) : nthreads(n) {
  trimmed = static_cast<u64*>(alloc_table(BLOCK_COUNT * sizeof(u64)));
  alive_counts = static_cast<counter*>(alloc_table(counters() * sizeof(counter)));
}

alive_edges::~alive_edges() {
  std::free(trimmed);
  std::free(alive_counts);
}

void alive_edges::clear() {
  std::memset(trimmed, 0, BLOCK_COUNT * sizeof(u64));
  for (u32 i = 0; i < counters(); i++) alive_counts[i].n = 0;
  alive_counts[0].n = EDGE_COUNT;
}

u64 alive_edges::count() const {
  u64 sum = 0;
  for (u32 i = 0; i < counters(); i++) sum += alive_counts[i].n;
  return sum;
}

twice_set::twice_set() { bits = static_cast<u32*>(alloc_table(TWICE_WORDS * sizeof(u32))); }

twice_set::~twice_set() { std::free(bits); }

void twice_set::clear() {
  ENSURE(bits);
  // The other workers sleep in the barrier meanwhile, so plain stores are race-free.
  std::memset(bits, 0, TWICE_WORDS * sizeof(u32));
}
