// The time-stamp counter, whose ticks the progress lines print.
#pragma once

#include <x86intrin.h>

#include "cuckoo/params.h"

inline u64 rdtsc() { return __rdtsc(); }
