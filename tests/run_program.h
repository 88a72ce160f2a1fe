// Test helper: runs a program to its end and keeps what it printed.
#pragma once

#include <string>
#include <vector>

struct program_run {
  std::string out, err;
  int status;        // exit status, or -1 when the program did not exit normally
  int signal;        // the signal that ended it, or 0
};

program_run run_program(const std::string& path, const std::vector<std::string>& args);

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
