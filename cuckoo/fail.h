// How a solver run ends early: one line on standard error for a failed condition or missing
// memory, then a non-zero exit.
#pragma once

#include <cstddef>

// Flushes standard output and ends the process at once with status 1, whatever other threads
// are doing, without running destructors under their feet. For a run that stops on corrupted
// data after saying so on standard output.
[[noreturn]] void stop_run();

// Names the condition, the solver ("lean" or "mean") and the function, then stop_run().
[[noreturn]] void fail_condition(const char* condition, const char* source, const char* function);

// Names how many bytes of what could not be allocated, then stop_run().
[[noreturn]] void fail_allocation(size_t bytes, const char* what, const char* source);

// SOLVER_SOURCE is the solver's name, set by its build.
#define ENSURE(condition) \
  ((condition) ? (void)0 : fail_condition(#condition, SOLVER_SOURCE, __PRETTY_FUNCTION__))
