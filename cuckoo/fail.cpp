#include "cuckoo/fail.h"

#include <cstdio>
#include <unistd.h>

void fail_condition(const char* condition, const char* source, const char* function) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s: condition \"%s\" failed\n", source, function, condition);
  // Other threads may still run: leave without running destructors under their feet.
  _exit(1);
}
