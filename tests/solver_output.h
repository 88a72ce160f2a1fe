// For the solvers' end-to-end tests: reading what a solver program printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cuckoo/nonce.h"
#include "cuckoo/verify.h"
#include "tests/run_program.h"

// The lines of a text that begin with a prefix.
inline std::vector<std::string> matching(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines_of(text))
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  return found;
}

inline std::vector<std::string> nonce_lines(const std::string& text) { return matching(text, "nonce "); }
inline std::vector<std::string> solution_lines(const std::string& text) { return matching(text, "Solution("); }

// "Time: <decimal> ms", after what else the line holds before it.
inline bool is_time_line(const std::string& line, const std::string& before = "") {
  const std::string head = before + "Time: ", tail = " ms";
  if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string digits = line.substr(head.size(), line.size() - head.size() - tail.size());
  return digits.find_first_not_of("0123456789") == std::string::npos;
}

// A stop on a failed condition: one line on standard error naming the solver, the function
// and the condition, a non-zero exit, no crash. `out` is what standard output holds by then.
inline void expect_failed_condition(const program_run& r, const std::string& source,
                                    const std::string& condition, const std::string& function,
                                    const std::string& out = "") {
  EXPECT_EQ(r.signal, 0);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, source + ": " + function + ": condition \"" + condition + "\" failed\n");
}

// The keys of a nonce under a header that starts with header_text and is otherwise zero.
inline siphash_keys keys_of(u64 nonce, const std::string& header_text = "") {
  char header[HEADER_BYTES] = {};
  header_text.copy(header, sizeof header);
  siphash_keys keys;
  setnonce(header, nonce, &keys);
  return keys;
}

struct proof {
  u64 nonce;
  std::vector<u32> edges;
};

// "Solution(<nonce>) <edge> <edge> ...", all hexadecimal.
inline proof parse_solution(const std::string& line) {
  proof p{};
  const char* at = line.c_str() + std::strlen("Solution(");
  char* end;
  p.nonce = std::strtoull(at, &end, 16);
  for (at = end + 1; *at == ' ';) {
    p.edges.push_back(u32(std::strtoul(at, &end, 16)));
    at = end;
  }
  return p;
}

// Every proof printed is 42 ascending edges that verify under its nonce's keys.
inline void expect_verified(const std::vector<std::string>& solutions, const std::string& header_text = "") {
  for (const std::string& line : solutions) {
    const proof p = parse_solution(line);
    ASSERT_EQ(p.edges.size(), PROOFSIZE) << line;
    const siphash_keys keys = keys_of(p.nonce, header_text);
    EXPECT_EQ(verify(p.edges.data(), &keys), VERIFY_OK) << line;
  }
}
