// What reaches the reader of a solver's output, for one program of each solver: every nonce's
// lines as soon as the nonce is done (through a pipe, into a file, when the run is
// interrupted), and a run that ends with status 1 and says why when its output cannot be
// written.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/solver_output.h"

namespace {

struct program {
  const char* path;
  const char* source;  // how its stops name it
};
const program kPrograms[] = {{LEAN15, "lean"}, {MEAN15, "mean"}};

// Far more nonces than a test waits for (seconds of work): a run that is cut short, or that
// would run on after its reader is gone.
const std::vector<std::string> kLongRun = {"-n", "81", "-r", "20000"};

// Whether a line can be the last a solver hands over at once: the end of its start-up lines
// or of a nonce. A nonce ends with its time line or with its last proof (and the mean
// solver's verdict on it). An overloaded lean nonce puts its time line after a message
// without a line end.
bool ends_a_flush(const std::string& line) {
  const char* ends[] = {"Looking for ", "Using ", "Solution(", "Verified with cyclehash ", "FAILED due to "};
  for (const char* head : ends)
    if (line.rfind(head, 0) == 0) return true;
  if (line.find("-way siphash, and ") != std::string::npos) return true;
  const size_t time = line.find("Time: ");
  return time != std::string::npos && is_time_line(line, line.substr(0, time));
}

// Text handed over so far must end with a whole line that ends a flush.
void expect_whole_nonces(const std::string& text, const std::string& context) {
  ASSERT_FALSE(text.empty()) << context;
  ASSERT_EQ(text.back(), '\n') << context << ": the output stops inside a line:\n" << text;
  const std::string last = lines_of(text).back();
  EXPECT_TRUE(ends_a_flush(last)) << context << ": the output stops after \"" << last << "\"";
}

size_t time_lines(const std::string& text) {
  size_t n = 0;
  for (const std::string& line : lines_of(text)) n += line.find("Time: ") != std::string::npos;
  return n;
}

bool still_running(pid_t pid) {
  int status;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// Reads the program's standard output until it holds `nonces` time lines, checking after
// every read that only whole nonces arrived. False when the output ends first.
bool read_nonces(started_program& p, size_t nonces, std::string& text, const std::string& context) {
  while (time_lines(text) < nonces) {
    char buffer[65536];
    const ssize_t n = read(p.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    text.append(buffer, size_t(n));
    expect_whole_nonces(text, context);
    if (testing::Test::HasFailure()) return false;
  }
  return true;
}

TEST(Output, EachNonceReachesAPipeWhileTheRunGoesOn) {
  for (const program& prog : kPrograms) {
    started_program p = start_program(prog.path, kLongRun);
    std::string text;
    const bool read = read_nonces(p, 3, text, prog.path);
    EXPECT_TRUE(read) << prog.path << ": the output ended early:\n" << text;
    EXPECT_TRUE(still_running(p.pid)) << prog.path;
    EXPECT_EQ(lines_of(text)[0].rfind("Looking for 42-cycle on cuckoo16(\"\",81-20080)", 0), 0u) << text;
    EXPECT_EQ(matching(text, "Solution(51) ").size(), 1u) << "nonce 81's proof\n" << text;
    kill(p.pid, SIGKILL);
    finish_program(p);
  }
}

// As `timeout -s INT` or Ctrl-C leave it: every nonce that ended is in the file.
TEST(Output, AnInterruptedRunKeepsEveryFinishedNonceInItsFile) {
  for (const program& prog : kPrograms) {
    const std::string file = testing::TempDir() + "interrupted-" + prog.source + ".out";
    run_options to_file;
    to_file.out = run_options::FILE;
    to_file.out_file = file;
    started_program p = start_program(prog.path, kLongRun, to_file);
    auto contents = [&] {
      std::ifstream in(file);
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (time_lines(contents()) < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(p.pid, SIGINT);
    const program_run r = finish_program(p);
    EXPECT_EQ(r.signal, SIGINT) << prog.path;
    const std::string text = contents();
    EXPECT_GE(time_lines(text), 2u) << prog.path;
    expect_whole_nonces(text, prog.path);
    EXPECT_EQ(matching(text, "Solution(51) ").size(), 1u) << "nonce 81's proof\n" << text;
    std::remove(file.c_str());
  }
}

struct failed_write_case {
  const char* name;
  run_options options;
  bool reader_leaves;  // after the first nonce, closing the pipe
  const char* reason;  // the system's text
};

// A run whose output goes nowhere stops at the latest when the nonce's lines are flushed,
// with one line on standard error and status 1, instead of reporting success.
TEST(Output, AFailedWriteEndsTheRunWithStatusOne) {
  run_options full, closed, ignoring_sigpipe;
  full.out = run_options::FILE;
  full.out_file = "/dev/full";
  closed.out = run_options::CLOSED;
  ignoring_sigpipe.ignore_sigpipe = true;
  const failed_write_case cases[] = {
      {"a full device", full, false, "No space left on device"},
      {"a closed standard output", closed, false, "Bad file descriptor"},
      {"a pipe whose reader left, SIGPIPE ignored", ignoring_sigpipe, true, "Broken pipe"},
  };
  for (const program& prog : kPrograms) {
    for (const failed_write_case& c : cases) {
      const std::string context = std::string(prog.path) + ", " + c.name;
      started_program p = start_program(prog.path, kLongRun, c.options);
      if (c.reader_leaves) {
        std::string text;
        EXPECT_TRUE(read_nonces(p, 1, text, context));
        close(p.out);
        p.out = -1;
      }
      const program_run r = finish_program(p);
      EXPECT_EQ(r.signal, 0) << context;
      EXPECT_EQ(r.status, 1) << context;
      EXPECT_EQ(r.err, std::string(prog.source) + ": standard output could not be written: " + c.reason + "\n")
          << context;
    }
  }
}

// With SIGPIPE as it comes, a reader that leaves ends the run by the signal, as it ends any
// filter.
TEST(Output, AReaderThatLeavesEndsTheRunBySigpipe) {
  for (const program& prog : kPrograms) {
    started_program p = start_program(prog.path, kLongRun);
    close(p.out);
    p.out = -1;
    const program_run r = finish_program(p);
    EXPECT_EQ(r.signal, SIGPIPE) << prog.path;
    EXPECT_EQ(r.err, "") << prog.path;
  }
}

}  // namespace
