// The wall-clock time of one nonce, as a solver's "Time: %d ms" line prints it.
#pragma once

#include <sys/time.h>

#include "cuckoo/params.h"

struct nonce_clock {
  timeval start;

  nonce_clock() { gettimeofday(&start, nullptr); }
  // Whole milliseconds since the start: the product in 32 bits, the quotient toward zero.
  int elapsed_ms() const {
    timeval end;
    gettimeofday(&end, nullptr);
    return int(u32((end.tv_sec - start.tv_sec) * 1000 + (end.tv_usec - start.tv_usec) / 1000));
  }
};
