#include "cuckoo/output.h"

#include <cerrno>
#include <cstdio>

#include "cuckoo/fail.h"

void flush_output() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  // A write that failed inside an earlier printf keeps its lines in the buffer, so this
  // flush tries them again and sets errno anew.
  fail_output(errno, SOLVER_SOURCE);
}
