// How a solver run ends early: one line that says why, then a non-zero exit.
#pragma once

#include <cstddef>

// Prints one line on standard output (printf's format and arguments) and ends the process at
// once with status 1, standard output flushed, whatever other threads are doing and without
// running destructors under their feet. For a run that stops on corrupted data.
[[noreturn]] void stop_run(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Names the condition, the solver ("lean" or "mean") and the function on standard error, then
// ends the process with status 1 as stop_run does.
[[noreturn]] void fail_condition(const char* condition, const char* source, const char* function);

// As fail_condition, with the line going on to say what happened and what the user can do
// about it (printf's format and arguments): for conditions that ordinary options can meet.
[[noreturn]] void fail_condition_saying(const char* condition, const char* source, const char* function,
                                        const char* format, ...) __attribute__((format(printf, 4, 5)));

// Names how many bytes of what could not be allocated, on standard error, then the same.
[[noreturn]] void fail_allocation(size_t bytes, const char* what, const char* source);

// Says that standard output could not be written and why (errno's text; error may be 0 when
// the system gave no reason), on standard error, then ends the process with status 1.
[[noreturn]] void fail_output(int error, const char* source);

// SOLVER_SOURCE is the solver's name, set by its build.
#define ENSURE(condition) \
  ((condition) ? (void)0 : fail_condition(#condition, SOLVER_SOURCE, __PRETTY_FUNCTION__))
#define ENSURE_SAYING(condition, ...) \
  ((condition) ? (void)0 : fail_condition_saying(#condition, SOLVER_SOURCE, __PRETTY_FUNCTION__, __VA_ARGS__))
