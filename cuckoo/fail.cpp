#include "cuckoo/fail.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Workers often meet the same failed condition in the same round: the first to get here says
// why and ends the process; any other waits for that end in silence.
void claim_the_last_word() {
  static std::atomic_flag taken;
  if (taken.test_and_set()) {
    for (;;) pause();
  }
}

[[noreturn]] void end_run() {
  std::fflush(stdout);
  _exit(1);
}

}  // namespace

void stop_run(const char* format, ...) {
  claim_the_last_word();
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  end_run();
}

void fail_condition(const char* condition, const char* source, const char* function) {
  claim_the_last_word();
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s: condition \"%s\" failed\n", source, function, condition);
  end_run();
}

void fail_condition_saying(const char* condition, const char* source, const char* function, const char* format,
                           ...) {
  claim_the_last_word();
  std::fflush(stdout);
  char why[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(why, sizeof why, format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s (condition \"%s\" failed in %s)\n", source, why, condition, function);
  end_run();
}

void fail_allocation(size_t bytes, const char* what, const char* source) {
  claim_the_last_word();
  std::fflush(stdout);
  std::fprintf(stderr, "%s: cannot allocate %zu bytes for %s\n", source, bytes, what);
  end_run();
}

void fail_output(int error, const char* source) {
  claim_the_last_word();
  if (error != 0)
    std::fprintf(stderr, "%s: standard output could not be written: %s\n", source, std::strerror(error));
  else
    std::fprintf(stderr, "%s: standard output could not be written\n", source);
  // What is still buffered could not be written either.
  _exit(1);
}
