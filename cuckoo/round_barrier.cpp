/*
 * A pthread barrier whose generation counter releases the waiters of each round and, once
 * negative, makes every caller return false.
 */
#include "cuckoo/round_barrier.h"

void round_barrier::init(uint32_t n) {
  pthread_mutex_init(&mutex, nullptr);
  pthread_cond_init(&cond, nullptr);
  parties = n;
  arrived = 0;
  generation = 0;
}

void round_barrier::destroy() {
  pthread_mutex_destroy(&mutex);
  pthread_cond_destroy(&cond);
}

void round_barrier::reset() {
  arrived = 0;
  generation = 0;
}

bool round_barrier::wait() {
  pthread_mutex_lock(&mutex);
  const int32_t g = generation;
  // With a negative generation no caller sleeps, and the last arrival neither clears arrived nor
  // advances the generation.
  bool pass = g >= 0;
  if (++arrived < parties) {
    // A wake-up counts only once the generation has moved on, so spurious ones are harmless.
    while (pass && generation == g) pthread_cond_wait(&cond, &mutex);
  } else {
    if (pass) {
      arrived = 0;
      // The increment is unsigned, so INT32_MAX + 1 wraps to INT32_MIN with no signed overflow.
      generation = int32_t(uint32_t(g) + 1);
    }
    pthread_cond_broadcast(&cond);
  }
  pthread_mutex_unlock(&mutex);
  return pass;
}
