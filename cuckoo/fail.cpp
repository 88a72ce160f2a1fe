#include "cuckoo/fail.h"

#include <cstdio>
#include <unistd.h>

void stop_run() {
  std::fflush(stdout);
  _exit(1);
}

void fail_condition(const char* condition, const char* source, const char* function) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s: condition \"%s\" failed\n", source, function, condition);
  stop_run();
}

void fail_allocation(size_t bytes, const char* what, const char* source) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: cannot allocate %zu bytes for %s\n", source, bytes, what);
  stop_run();
}
