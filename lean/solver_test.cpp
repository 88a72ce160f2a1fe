// End-to-end: runs this configuration's program (PROGRAM) and reads what it prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lean/lean_params.h"
#include "tests/solver_output.h"

namespace {

typedef std::vector<std::string> args;

program_run run(const args& a) { return run_program(PROGRAM, a); }

// Expected banner memory: 2^29 / 8 = 64 MB of edges and 2^29 / 4 = 128 MB of nodes for EDGE_LOG
// 29, or 4 KB and 8 KB with one lane for EDGE_LOG 15.
const std::string kBannerMemory =
    EDGE_LOG == 29 ? "Using 64MB edge and 128MB node memory, " + std::to_string(HASH_LANES) +
                         "-way siphash, and 4-byte counters"
                   : "Using 4KB edge and 8KB node memory, 1-way siphash, and 4-byte counters";
const std::string kCuckoo = "cuckoo" + std::to_string(EDGE_LOG + 1);

TEST(Banner, DefaultsAndMemory) {
  // With -r 0 no nonce runs, so only the two banner lines and the total are printed.
  const program_run r = run({"-r", "0"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Looking for 42-cycle on " + kCuckoo + "(\"\",0) with 50% edges, 14 trims, 1 threads\n" +
                       kBannerMemory + "\n0 total solutions\n");
}

TEST(Banner, WithoutTrimmingEveryNonceIsOverloaded) {
  // Every edge alive: 100 * EDGE_COUNT / CUCKOO_SLOTS = 3200 percent, in every build.
  const program_run r = run({"-m", "0", "-t", "2"});
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> lines = lines_of(r.out);
  // The five lines are the two banner lines, the nonce line, the time line that opens with the
  // overload notice, and the total.
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[1], kBannerMemory);
  EXPECT_EQ(lines[2], "nonce 0: 0 trims completed  final load 3200%");
  EXPECT_TRUE(is_time_line(lines[3], "overloaded! exiting...")) << lines[3];
  EXPECT_EQ(lines[4], "0 total solutions");
}

#if EDGE_LOG == 15

TEST(Lean15, DefaultNonceLine) {
  const program_run r = run({});
  EXPECT_EQ(r.status, 0);
  // After 14 rounds the default nonce's remaining edges fill 54% of the table's slots.
  EXPECT_EQ(nonce_lines(r.out), args{"nonce 0: 14 trims completed  final load 54%"});
  EXPECT_TRUE(solution_lines(r.out).empty());
  const std::vector<std::string> lines = lines_of(r.out);
  EXPECT_TRUE(is_time_line(lines[lines.size() - 2]));
  EXPECT_EQ(lines.back(), "0 total solutions");
}

struct banner_case {
  args options;
  std::string range_and_rest;  // the first banner line after the header text
  std::string header_text;
};

// The banner echoes what the options set.
TEST(Options, BannerShowsWhatTheOptionsSet) {
  const std::string eighty(80, 'h');
  // "-x" with 161 fours yields 80 bytes of 0x44 ('D'), dropping the odd last digit. "6a" turns
  // hello's 'h' into 'j'. "-t -0" reads 0. "4294967297" keeps its low 32 bits, which is 1. "x"
  // reads 0, and "12abc" reads 12.
  const banner_case cases[] = {
      {{"-n", "5", "-r", "3", "-m", "0"}, ",5-7) with 50% edges, 0 trims, 1 threads", ""},
      {{"-h", eighty}, ",0) with 50% edges, 14 trims, 1 threads", eighty},
      {{"-x", std::string(160, '4') + "1"}, ",0) with 50% edges, 14 trims, 1 threads", std::string(80, 'D')},
      {{"-h", "hello", "-x", "6a"}, ",0) with 50% edges, 14 trims, 1 threads", "jello"},
      {{"-h", "QQ", "-x", "zz41"}, ",0) with 50% edges, 14 trims, 1 threads", "QA"},
      {{"-x", "414"}, ",0) with 50% edges, 14 trims, 1 threads", "A"},
      {{"-h", "abc", "-h", ""}, ",0) with 50% edges, 14 trims, 1 threads", "abc"},
      {{"-t", "-0", "-m", "-3"}, ",0) with 50% edges, -3 trims, 0 threads", ""},
      {{"-m", "4294967297", "-t", "x"}, ",0) with 50% edges, 1 trims, 0 threads", ""},
      {{"-n", "18446744073709551615", "-r", "1"}, ",18446744073709551615) with 50% edges, 14 trims, 1 threads", ""},
      {{"-n", "x", "-m", "12abc"}, ",0) with 50% edges, 12 trims, 1 threads", ""},
  };
  for (const banner_case& c : cases) {
    const program_run r = run(c.options);
    const std::string context = testing::PrintToString(c.options);
    EXPECT_EQ(r.status, 0) << context;
    EXPECT_EQ(r.err, "") << context;
    ASSERT_FALSE(lines_of(r.out).empty()) << context;
    EXPECT_EQ(lines_of(r.out)[0],
              "Looking for 42-cycle on cuckoo16(\"" + c.header_text + "\"" + c.range_and_rest)
        << context;
  }
}

TEST(Options, HeaderOverflowStopsBeforeTheBanner) {
  // 81 text bytes, or 162 digits making 81 bytes, overflow the header, so ENSURE fails before
  // anything is printed. Its message names the condition and main.
  expect_failed_condition(run({"-h", std::string(81, 'h')}), "lean", "len <= sizeof(header)", "int main(int, char**)");
  expect_failed_condition(run({"-x", std::string(162, '0')}), "lean", "len <= sizeof(header)", "int main(int, char**)");
}

TEST(Options, NegativeThreadCountIsRejected) {
  // A negative count gives one stderr line naming the value and a failing exit status, not a
  // signal, and nothing on stdout.
  const program_run r = run({"-t", "-2"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find("-2"), std::string::npos) << r.err;
}

TEST(Options, UnknownOptionsAreReportedAndIgnored) {
  // One complaint comes for -q and one for the trailing -t without a value. The stray word is
  // skipped, and -r 0 still takes effect.
  const program_run r = run({"-q", "stray", "-r", "0", "-t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines_of(r.err).size(), 2u) << r.err;
  EXPECT_EQ(lines_of(r.out).back(), "0 total solutions");
}

struct range_case {
  args options;
  std::vector<std::string> nonces;  // the nonce lines' nonces, in order
  int time_lines;
};

TEST(Options, NonceRanges) {
  // The largest nonce with -r 2 wraps to 0. Negative or unreadable ranges run nothing. With -t 0
  // three nonces each print a time but no nonce line.
  const range_case cases[] = {
      {{"-n", "18446744073709551615", "-r", "2"}, {"18446744073709551615", "0"}, 2},
      {{"-n", "9223372036854775808"}, {"9223372036854775808"}, 1},
      {{"-r", "0"}, {}, 0},
      {{"-r", "-5"}, {}, 0},
      {{"-r", "nothing"}, {}, 0},
      {{"-t", "0", "-r", "3"}, {}, 3},  // no worker, so no nonce line
      {{"-n", "7", "-r", "3"}, {"7", "8", "9"}, 3},
  };
  for (const range_case& c : cases) {
    const program_run r = run(c.options);
    const std::string context = testing::PrintToString(c.options);
    EXPECT_EQ(r.status, 0) << context;
    std::vector<std::string> nonces;
    for (const std::string& line : nonce_lines(r.out))
      nonces.push_back(line.substr(6, line.find(':') - 6));
    EXPECT_EQ(nonces, c.nonces) << context;
    EXPECT_EQ(matching(r.out, "Time: ").size(), size_t(c.time_lines)) << context;
  }
}

TEST(Threads, NonceLinesDoNotDependOnTheThreadCount) {
  // The single-worker run's 25 nonce lines are the reference that each larger thread count must
  // match.
  auto with_threads = [&](const char* t, const char* nonces) { return run({"-n", "40", "-r", nonces, "-t", t}); };
  const std::vector<std::string> expected = nonce_lines(with_threads("1", "25").out);
  ASSERT_EQ(expected.size(), 25u);
  for (const char* t : {"2", "3", "8"}) {
    const program_run many = with_threads(t, "25");
    EXPECT_EQ(many.status, 0) << t;
    EXPECT_EQ(nonce_lines(many.out), expected) << t << " threads";
    expect_verified(solution_lines(many.out));
  }
  // 600 workers: those numbered 512 and up own no block, yet take part in every round.
  const program_run crowd = with_threads("600", "2");
  EXPECT_EQ(crowd.status, 0);
  EXPECT_EQ(nonce_lines(crowd.out), std::vector<std::string>(expected.begin(), expected.begin() + 2));
}

TEST(Threads, OverloadedNoncesEndEveryWorkerAndTheRunGoesOn) {
  // A single round leaves every nonce overloaded. Each still ends with its time on the same line,
  // and the run goes on to the next.
  const program_run r = run({"-m", "1", "-t", "4", "-r", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(matching(r.out, "overloaded! exiting...Time: ").size(), 3u) << r.out;
  EXPECT_EQ(lines_of(r.out).back(), "0 total solutions");
}

TEST(Solutions, ProofsVerifyAndTheKnownCycleIsFound) {
  const program_run r = run({"-r", "100"});
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> solutions = solution_lines(r.out);
  // The total counts exactly the proofs printed.
  EXPECT_EQ(lines_of(r.out).back(), std::to_string(solutions.size()) + " total solutions");
  expect_verified(solutions);
  // The 42-cycle of nonce 81 under the all-zero header.
  EXPECT_NE(std::find(solutions.begin(), solutions.end(),
                      "Solution(51) 436 ab7 e21 1065 12bb 1346 13be 15be 16de 17af 1afb 1c75 1efb "
                      "239b 27a8 2961 2bd8 2e86 32a4 3318 3345 3b3b 419b 45b7 46cb 47d1 4a2e 4eb3 "
                      "5197 51a6 5628 5826 61a4 66ac 6778 67ec 68a2 68ab 6963 6d63 70e8 7bdf"),
            solutions.end())
      << r.out;
  // A found line precedes each proof, for a cycle of PROOFSIZE edges.
  EXPECT_GE(matching(r.out, "  42-cycle found at 0:").size(), solutions.size());
}

TEST(Solutions, SeveralWorkersPrintOnlyProofsThatVerify) {
  for (const char* t : {"2", "5"}) {
    // Walks of several workers may report cycles that don't exist, so every printed proof must
    // still verify.
    const program_run r = run({"-r", "100", "-t", t});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> solutions = solution_lines(r.out);
    EXPECT_FALSE(solutions.empty());
    expect_verified(solutions);
  }
}

#endif  // EDGE_LOG == 15

#ifdef OTHER_PROGRAM

// Several workers share the search's table without locks, so a search now and then misses
// a cycle (the program prints "illegal" for the walk it lost): a run without the proof is
// tried again, a few times.
program_run run_until_solved(const std::string& program, const args& a) {
  // At most three reruns, only while the run succeeds yet prints no proof. A failing run is
  // returned as it is.
  program_run r = run_program(program, a);
  for (int retry = 0; retry < 3 && r.status == 0 && solution_lines(r.out).empty(); retry++)
    r = run_program(program, a);
  return r;
}

// The eight-lane program trims exactly as the one-lane one, so both print the same nonce
// line and, for a nonce whose 42-cycle the search meets, the same proof.
TEST(Lanes, EightLanesAndOneLaneAgree) {
  // SOLVED_NONCE comes from the build and names a nonce with a known 42-cycle. Eight workers run
  // it in both programs.
  const args a = {"-n", SOLVED_NONCE, "-t", "8"};
  const program_run one_lane = run_until_solved(PROGRAM, a);
  const program_run eight_lanes = run_until_solved(OTHER_PROGRAM, a);
  EXPECT_EQ(one_lane.status, 0);
  EXPECT_EQ(eight_lanes.status, 0);
  ASSERT_EQ(nonce_lines(one_lane.out).size(), 1u) << one_lane.out;
  EXPECT_EQ(nonce_lines(eight_lanes.out), nonce_lines(one_lane.out));
  EXPECT_FALSE(solution_lines(one_lane.out).empty()) << one_lane.out;
  EXPECT_EQ(solution_lines(eight_lanes.out), solution_lines(one_lane.out));
  expect_verified(solution_lines(one_lane.out));
}

#endif

}  // namespace
