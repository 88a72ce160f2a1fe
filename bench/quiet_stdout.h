// For the benchmarks: while alive, standard output goes to /dev/null, and with it whatever
// the solver's code prints while it is timed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class quiet_stdout {
 public:
  explicit quiet_stdout(bool quiet = true) {
    if (!quiet) return;
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ < 0 || null < 0 || dup2(null, 1) < 0) std::perror("silencing standard output");
    if (null >= 0) close(null);
  }
  ~quiet_stdout() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }
  quiet_stdout(const quiet_stdout&) = delete;
  quiet_stdout& operator=(const quiet_stdout&) = delete;

 private:
  int saved_ = -1;
};
