#include "lean/sighting_mail.h"

#include <bit>

#include "cuckoo/memory.h"

namespace {

// All the rings together: small next to the 192 MiB of tables, and within what the solver
// allows itself.
constexpr size_t MAIL_BYTES = size_t(1) << 20;
// More per box buys nothing: a worker takes its mail every few batches of its own edges.
constexpr u32 MOST_PER_BOX = 4096;

}  // namespace

sighting_mail::sighting_mail(u32 nworkers) : nworkers_(nworkers) {
  if (nworkers < 2 || nworkers > MAX_WORKERS) return;
  const u32 boxes = nworkers * nworkers;
  capacity_ = std::min(MOST_PER_BOX, u32(std::bit_floor(MAIL_BYTES / sizeof(u32) / boxes)));
  rings_ = static_cast<u32*>(alloc_table(size_t(boxes) * capacity_ * sizeof(u32), "the count phase's mail"));
  posted_ = static_cast<count*>(alloc_table(boxes * sizeof(count), "the count phase's mail counts"));
  taken_ = static_cast<count*>(alloc_table(boxes * sizeof(count), "the count phase's mail counts"));
}

sighting_mail::~sighting_mail() {
  if (!in_use()) return;
  const u32 boxes = nworkers_ * nworkers_;
  free_table(rings_, size_t(boxes) * capacity_ * sizeof(u32));
  free_table(posted_, boxes * sizeof(count));
  free_table(taken_, boxes * sizeof(count));
}
