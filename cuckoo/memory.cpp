#include "cuckoo/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "cuckoo/fail.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under a sanitizer the heap is checked at the edges of each table; its allocator zero-fills
// nothing, so the memory is cleared here.
#include <cstring>

void* alloc_table(size_t bytes, const char* what) {
  if (bytes == 0) return nullptr;
  // The sanitizers' allocators end the process on a request this large instead of failing it.
  constexpr size_t LARGEST = size_t(1) << 40;
  void* table = bytes > LARGEST ? nullptr : std::aligned_alloc(64, (bytes + 63) / 64 * 64);
  if (table == nullptr) fail_allocation(bytes, what, SOLVER_SOURCE);
  std::memset(table, 0, bytes);
  return table;
}

void free_table(void* table, size_t) { std::free(table); }

#else

namespace {

constexpr size_t PAGE = 4096, HUGE_PAGE = size_t(2) << 20;

size_t pages_of(size_t bytes) { return (bytes + PAGE - 1) / PAGE * PAGE; }

}  // namespace

void* alloc_table(size_t bytes, const char* what) {
  // Fresh anonymous pages read as zero. Mapped with a huge page to spare, so that the table
  // can start on a huge-page boundary; the spare ends go back at once.
  if (bytes == 0) return nullptr;
  // No address space is that large; this also keeps the sums below from wrapping.
  if (bytes > SIZE_MAX / 2) fail_allocation(bytes, what, SOLVER_SOURCE);
  const size_t span = pages_of(bytes) + HUGE_PAGE;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) fail_allocation(bytes, what, SOLVER_SOURCE);
  char* raw = static_cast<char*>(mapped);
  char* table = raw + (HUGE_PAGE - reinterpret_cast<uintptr_t>(raw) % HUGE_PAGE) % HUGE_PAGE;
  if (table > raw) munmap(raw, size_t(table - raw));
  char* end = table + pages_of(bytes);
  if (raw + span > end) munmap(end, size_t(raw + span - end));
  madvise(table, pages_of(bytes), MADV_HUGEPAGE);  // a hint only
  // Writing one word per page faults it in.
  volatile char* page = table;
  for (size_t at = 0; at < bytes; at += PAGE) page[at] = 0;
  return table;
}

void free_table(void* table, size_t bytes) {
  if (table != nullptr) munmap(table, pages_of(bytes));
}

#endif
