// The reusable barrier at which a nonce's workers meet between phases.
#pragma once

#include <pthread.h>

#include <cstdint>

struct round_barrier {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  uint32_t parties;
  uint32_t arrived;
  // Completed waits since the last reset. It turns negative only after 2^31 waits; from then
  // on every wait tells its caller to end its work for the nonce.
  int32_t generation;

  void init(uint32_t parties);
  void destroy();
  // Only while no thread uses the barrier.
  void reset();
  // Returns once every party has arrived; false when the caller must end instead.
  bool wait();
};
