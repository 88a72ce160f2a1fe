// A failed condition of a solver: one line on standard error, then a non-zero exit.
#pragma once

// Names the condition, the solver ("lean" or "mean") and the function, then ends the process
// with status 1 (standard output flushed, no core dump).
[[noreturn]] void fail_condition(const char* condition, const char* source, const char* function);

// SOLVER_SOURCE is the solver's name, set by its build.
#define ENSURE(condition) \
  ((condition) ? (void)0 : fail_condition(#condition, SOLVER_SOURCE, __PRETTY_FUNCTION__))
