// The AVX2 program checks its processor before anything else runs, so a processor without
// AVX2 gets one line instead of an illegal instruction. This file is compiled without AVX2.
#include <cerrno>
#include <cstdio>
#include <unistd.h>

__attribute__((constructor(101))) static void require_avx2() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2")) {
    std::fprintf(stderr, "%s: this processor has no AVX2; run the build without -avx2 instead\n",
                 program_invocation_short_name);
    _exit(1);
  }
}
