// Test helper: runs a program and keeps what it printed, or starts one so that a test can
// read its output while it runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct program_run {
  std::string out, err;
  int status;        // exit status, or -1 when the program did not exit normally
  int signal;        // the signal that ended it, or 0
};

// Where the program's standard output goes, and how it is started: the ways its users run it.
struct run_options {
  enum { PIPE, FILE, CLOSED } out = PIPE;
  std::string out_file;         // for FILE: opened for writing, truncated
  bool ignore_sigpipe = false;  // as many supervisors and language runtimes start children
};

program_run run_program(const std::string& path, const std::vector<std::string>& args,
                        const run_options& options = {});

// A program still running: the read ends of its output pipes (-1 where not a pipe).
struct started_program {
  pid_t pid;
  int out, err;
};

started_program start_program(const std::string& path, const std::vector<std::string>& args,
                              const run_options& options = {});
// Reads what is left on the pipes to their end, then waits for the program.
program_run finish_program(started_program& program);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
