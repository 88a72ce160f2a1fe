// End-to-end: runs this configuration's program (PROGRAM) and reads what it prints.
#include <blake2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/solver_output.h"

namespace {

typedef std::vector<std::string> args;

program_run run(const args& a) { return run_program(PROGRAM, a); }

const std::string kCuckoo = "cuckoo" + std::to_string(EDGE_LOG + 1);
const std::string kBucketMemory = EDGE_LOG == 29 ? "3168MB" : "176KB";
const std::string kThreadMemory = EDGE_LOG == 29 ? "21MB" : "330KB";
const std::string kBuckets = EDGE_LOG == 29 ? "128" : "1";
// The fewest rounds whose schedule is defined: the renaming rounds come last.
const u32 kMinRounds = EDGE_LOG == 29 ? 18 : 2;

const std::string kNoThreadsCondition =
    "(u64)CUCKOO_SIZE * sizeof(u32) <= trimmer->nthreads * sizeof(yzbucket<TBUCKETSIZE>)";
const std::string kColumnRenameFunction =
    "void edgetrimmer::trimrename1(u32, u32) [with bool TRIMONV = true; u32 = unsigned int]";

// `shown` is the header as the banner prints it, `nonces` the first nonce or the range.
std::string banner(const std::string& shown, const std::string& nonces) {
  return "Looking for 42-cycle on " + kCuckoo + "(\"" + shown + "\"," + nonces + ") with 50% edges";
}

// "<head><hexadecimal address>,"
bool is_address_line(const std::string& line, const std::string& head) {
  if (line.size() < head.size() + 2 || line.compare(0, head.size(), head) != 0 || line.back() != ',') return false;
  const std::string address = line.substr(head.size(), line.size() - head.size() - 1);
  return address.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Lines 1 to 3 of a run with this many threads.
void expect_memory_lines(const std::vector<std::string>& lines, const std::string& threads) {
  ASSERT_GE(lines.size(), 4u);
  EXPECT_TRUE(is_address_line(lines[1], "Using " + kBucketMemory + " bucket memory at ")) << lines[1];
  EXPECT_TRUE(is_address_line(lines[2], threads + "x" + kThreadMemory + " thread memory at ")) << lines[2];
  EXPECT_EQ(lines[3], "1-way siphash, and " + kBuckets + " buckets.");
}

// The nonce line of a nonce under a header: its keys decide the whole graph.
std::string nonce_line(u64 nonce, const std::string& header = "") {
  const siphash_keys k = keys_of(nonce, header);
  char line[128];
  std::snprintf(line, sizeof line, "nonce %" PRIu64 " k0 k1 k2 k3 %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64,
                nonce, k.k0, k.k1, k.k2, k.k3);
  return line;
}

[[maybe_unused]] std::string cycle_line(int length) {
  char line[32];
  std::snprintf(line, sizeof line, "%4d-cycle found", length);
  return line;
}

// BLAKE2b-256 of the proof's indices as little-endian words, in lower-case hexadecimal.
std::string cycle_hash(const std::vector<u32>& edges) {
  std::vector<u8> bytes;
  for (u32 e : edges)
    for (int b = 0; b < 4; b++) bytes.push_back(u8(e >> (8 * b)));
  u8 hash[32];
  blake2b(hash, bytes.data(), nullptr, sizeof hash, bytes.size(), 0);
  std::string hex;
  for (u8 byte : hash) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

// Every proof verifies, is followed by its own cycle hash, and counts in the total.
void expect_solutions_verified(const std::string& out) {
  const std::vector<std::string> lines = lines_of(out);
  int solutions = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].compare(0, 9, "Solution(") != 0) continue;
    solutions++;
    expect_verified({lines[i]});
    ASSERT_LT(i + 1, lines.size());
    EXPECT_EQ(lines[i + 1], "Verified with cyclehash " + cycle_hash(parse_solution(lines[i]).edges)) << lines[i];
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::to_string(solutions) + " total solutions");
}

// "Nodes (u,v) (u,v) ...": the hashed endpoints of a 42-cycle's edges, in the order the
// search walked them; they must be the endpoints of the proof's edges.
void expect_nodes_of_proof(const std::string& nodes, const proof& p) {
  ASSERT_EQ(nodes.compare(0, 5, "Nodes"), 0) << nodes;
  std::vector<std::pair<u32, u32>> printed, expected;
  unsigned u, v;
  int used;
  for (const char* at = nodes.c_str() + 5; std::sscanf(at, " (%x,%x)%n", &u, &v, &used) == 2; at += used)
    printed.emplace_back(u, v);
  const siphash_keys keys = keys_of(p.nonce);
  for (u32 e : p.edges) expected.emplace_back(sipnode_(&keys, e, 0), sipnode_(&keys, e, 1));
  std::sort(printed.begin(), printed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(printed, expected) << nodes;
}

struct progress {
  std::string member;
  int id;  // -1 for rounds 0 and 1, whose lines name no thread
  int round;
  long size;
  int maxnnid;  // -1 but in renaming rounds
};

// "<member> round <r> size <n> rdtsc: <t>" for rounds 0 and 1, else
// "<member> id <i> round <r> size <n> rdtsc: <t>" and, in renaming rounds, " maxnnid <m>".
bool parse_progress(const std::string& line, progress& p) {
  const char* text = line.c_str();
  const int length = int(line.size());
  char member[16];
  unsigned long ticks;
  int used = 0;
  p.id = p.maxnnid = -1;
  if (std::sscanf(text, "%15s round %d size %ld rdtsc: %lu%n", member, &p.round, &p.size, &ticks, &used) == 4) {
    p.member = member;
    return used == length && (p.member == "genUnodes" || p.member == "genVnodes");
  }
  if (std::sscanf(text, "%15s id %d round %d size %ld rdtsc: %lu%n", member, &p.id, &p.round, &p.size, &ticks,
                  &used) != 5)
    return false;
  p.member = member;
  if (p.member == "trimedges" || p.member == "trimedges1") return used == length;
  int more = 0;
  return (p.member == "trimrename" || p.member == "trimrename1") &&
         std::sscanf(text + used, " maxnnid %d%n", &p.maxnnid, &more) == 1 && used + more == length;
}

// The progress lines of the rounds, in the order printed.
std::vector<progress> progress_of(const std::string& out) {
  std::vector<progress> found;
  progress p;
  for (const std::string& line : lines_of(out))
    if (parse_progress(line, p)) found.push_back(p);
  return found;
}

// Member, thread and round of each progress line.
std::vector<std::string> rounds_of(const std::vector<progress>& lines) {
  std::vector<std::string> found;
  for (const progress& p : lines)
    found.push_back(p.member + " " + std::to_string(p.id) + " " + std::to_string(p.round));
  return found;
}

// With -a: rounds 0 and 1 once, then every worker once in each round from 2 to R - 1, round
// after round. Returns each round's lines by thread.
std::map<int, std::map<int, progress>> expect_every_thread_every_round(const std::vector<progress>& lines,
                                                                       int threads, int rounds,
                                                                       const std::string& context) {
  std::map<int, std::map<int, progress>> by_round;
  EXPECT_GE(lines.size(), 2u) << context;
  if (lines.size() < 2) return by_round;
  EXPECT_EQ(lines[0].member + " " + std::to_string(lines[0].round), "genUnodes 0") << context;
  EXPECT_EQ(lines[1].member + " " + std::to_string(lines[1].round), "genVnodes 1") << context;
  int last_round = 1;
  for (size_t i = 2; i < lines.size(); i++) {
    const progress& p = lines[i];
    EXPECT_GE(p.round, last_round) << context << ": round " << p.round << " after " << last_round;
    last_round = p.round;
    EXPECT_TRUE(by_round[p.round].emplace(p.id, p).second) << context << ": thread " << p.id << " round " << p.round;
  }
  EXPECT_EQ(by_round.size(), size_t(rounds - 2)) << context;
  for (const auto& [round, threads_seen] : by_round) {
    EXPECT_EQ(threads_seen.size(), size_t(threads)) << context << ": round " << round;
    EXPECT_EQ(threads_seen.rbegin()->first, threads - 1) << context << ": round " << round;
  }
  return by_round;
}

// The part of a run that the thread count must not change: all but the memory lines, the
// progress lines and the times.
[[maybe_unused]] std::vector<std::string> results_of(const std::string& out) {
  std::vector<std::string> kept;
  for (const std::string& line : lines_of(out)) {
    if (line.find("rdtsc: ") != std::string::npos || is_time_line(line) || line.compare(0, 6, "Using ") == 0 ||
        line.find(" thread memory at ") != std::string::npos || line.find("-way siphash") != std::string::npos)
      continue;
    kept.push_back(line);
  }
  return kept;
}

// A stop on a failed condition after output whose lines the caller checks.
void expect_stop(const program_run& r, const std::string& condition, const std::string& function) {
  EXPECT_EQ(r.status, 1);
  expect_failed_condition(r, "mean", condition, function, r.out);
}

// What the second-level name limit says when a column runs out of names.
struct name_limit_stop {
  int round = -1, line = -1, needed = -1, rounds = -1;
};

// Reads "mean: round <r>: column <c> needed <n> second-level names, at most 2047 fit; more
// trimming rounds (-m) are needed than this run's <m> (condition ... failed in ...)",
// which must name the condition and the column round's function.
[[maybe_unused]] name_limit_stop parse_name_limit_stop(const std::string& line) {
  name_limit_stop s;
  int used = 0;
  const int read = std::sscanf(line.c_str(),
                               "mean: round %d: column %d needed %d second-level names, at most 2047 fit; more "
                               "trimming rounds (-m) are needed than this run's %d%n",
                               &s.round, &s.line, &s.needed, &s.rounds, &used);
  EXPECT_EQ(read, 4) << line;
  EXPECT_EQ(line.substr(size_t(used)), " (condition \"maxnnid < NYZ2\" failed in " + kColumnRenameFunction + ")")
      << line;
  return s;
}

TEST(Banner, DefaultsAndMemoryLines) {
  const program_run r = run({"-r", "0"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], banner("", "0"));
  expect_memory_lines(lines, "1");
  EXPECT_EQ(lines[4], "0 total solutions");
}

TEST(RoundOption, CountsOutsideTheScheduleAreRejectedBeforeTheBanner) {
  // After the lowest bit is cleared: below the renaming rounds, or 2^31 and above, where
  // the workers' barrier count would overflow. Unreadable text and 2^32 read as 0.
  const args rejected = {std::to_string(kMinRounds - 1), std::to_string(kMinRounds - 2), "1", "-1", "-2",
                         "2147483648", "4294967295", "4294967296", "x"};
  for (const std::string& m : rejected) {
    const program_run r = run({"-m", m, "-r", "0"});
    EXPECT_EQ(r.signal, 0) << m;
    EXPECT_EQ(r.status, 1) << m;
    EXPECT_EQ(r.out, "") << m;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("-m " + m), std::string::npos) << r.err;
  }
}

TEST(RoundOption, TheScheduleBoundsAreAccepted) {
  // Each accepted count builds a context; in mean29 that is 3 GB, so one case there.
  args accepted = {std::to_string(kMinRounds + 1)};
  if (EDGE_LOG == 15) accepted.insert(accepted.end(), {std::to_string(kMinRounds), "2147483647", "4294967298"});
  for (const std::string& m : accepted) {
    const program_run r = run({"-m", m, "-r", "0"});
    EXPECT_EQ(r.status, 0) << m << ": " << r.err;
    EXPECT_EQ(r.err, "") << m;
    EXPECT_EQ(lines_of(r.out).back(), "0 total solutions") << m;
  }
}

TEST(ThreadOption, NoThreadsStopsAtTheFirstNonce) {
  const program_run r = run({"-t", "0"});
  expect_stop(r, kNoThreadsCondition, "int solver_ctx::solve()");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], banner("", "0"));
  expect_memory_lines(lines, "0");
  EXPECT_EQ(lines[2], "0x" + kThreadMemory + " thread memory at 0,");
  EXPECT_EQ(lines[4], nonce_line(0));

  // Without a nonce there is nothing to stop.
  const program_run idle = run({"-t", "0", "-r", "0"});
  EXPECT_EQ(idle.status, 0);
  EXPECT_EQ(idle.err, "");
  EXPECT_EQ(lines_of(idle.out).size(), 5u) << idle.out;
  EXPECT_EQ(lines_of(idle.out).back(), "0 total solutions");
}

TEST(ThreadOption, ThreadMemoryThatCannotBeAllocatedEndsTheRun) {
  // -t -1 asks for 2^32 - 1 workers' scratch memory.
  const program_run r = run({"-t", "-1"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, banner("", "0") + "\n");
  EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find("thread buckets"), std::string::npos) << r.err;
}

#if EDGE_LOG == 15

struct known_nonce {
  args options;
  u64 nonce;
  std::vector<int> cycles;  // lengths, in the order reported
  std::string solution;     // empty: none
  std::string hash;
};

// Whole runs on nonces whose cycles are known: nothing printed that should not be.
TEST(Mean15, KnownNoncesAndTheirCycles) {
  const known_nonce cases[] = {
      {{"-n", "81"}, 81, {2, 42, 22},
       "Solution(51) 436 ab7 e21 1065 12bb 1346 13be 15be 16de 17af 1afb 1c75 1efb 239b 27a8 2961 2bd8 2e86 "
       "32a4 3318 3345 3b3b 419b 45b7 46cb 47d1 4a2e 4eb3 5197 51a6 5628 5826 61a4 66ac 6778 67ec 68a2 68ab "
       "6963 6d63 70e8 7bdf",
       "3a5962172c56ab4e3eb7ff3e141d639c065d940094d16e2f18b7561c07cb0bb1"},
      {{"-n", "91"}, 91, {6, 4, 42},
       "Solution(5b) 431 4c3 626 803 b6b e51 19a6 1eb8 2293 2304 261e 2ae6 2c01 2c03 2d45 2d99 3024 3223 33da "
       "34a3 3c80 3ce5 4069 4ad4 4ed8 507a 5082 578f 5f2f 6285 64c4 6950 6b24 6c26 6f8b 70cc 723b 7391 73de "
       "7965 7d77 7e8a",
       "1a912ea360c79eec659b93486a2cfa4157b9e8857d71633222269729cc6d9d4c"},
      {{}, 0, {6}, "", ""},
  };
  for (const known_nonce& c : cases) {
    const std::string context = "nonce " + std::to_string(c.nonce);
    const program_run r = run(c.options);
    EXPECT_EQ(r.status, 0) << context;
    EXPECT_EQ(r.err, "") << context;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_GT(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], banner("", std::to_string(c.nonce)));
    expect_memory_lines(lines, "1");
    EXPECT_EQ(lines[4], nonce_line(c.nonce)) << context;

    // The rounds' lines, then the search's, the time and the solution.
    size_t at = 5 + progress_of(r.out).size();
    for (int length : c.cycles) {
      ASSERT_LT(at, lines.size()) << r.out;
      EXPECT_EQ(lines[at++], cycle_line(length)) << context;
      if (length != 42) continue;
      ASSERT_LT(at, lines.size()) << r.out;
      ASSERT_FALSE(c.solution.empty()) << context;
      expect_nodes_of_proof(lines[at++], parse_solution(c.solution));
    }
    ASSERT_LT(at + 2, lines.size()) << r.out;
    EXPECT_EQ(lines[at].compare(0, 17, "findcycles rdtsc:"), 0) << lines[at];
    EXPECT_TRUE(is_time_line(lines[at + 1])) << lines[at + 1];
    at += 2;
    if (!c.solution.empty()) {
      ASSERT_LT(at + 1, lines.size()) << r.out;
      EXPECT_EQ(lines[at++], c.solution);
      EXPECT_EQ(lines[at++], "Verified with cyclehash " + c.hash);
    }
    ASSERT_LT(at, lines.size()) << r.out;
    EXPECT_EQ(lines[at++], c.solution.empty() ? "0 total solutions" : "1 total solutions");
    EXPECT_EQ(at, lines.size()) << r.out;
  }
}

struct banner_case {
  args options;
  std::string shown;   // the header as the banner prints it
  std::string header;  // its 80 bytes, as far as they are not zero
  std::string nonces;  // as the banner prints them
  std::vector<u64> processed;
};

// The banner echoes the header and the range; each nonce line's keys come from that header
// with the nonce's text in it.
TEST(Mean15, HeaderAndRangeOptions) {
  const std::string eighty(80, 'h'), a80(80, 'A'), hex_a80 = [] {
    std::string s;
    for (int i = 0; i < 80; i++) s += "41";
    return s;
  }();
  std::string zero_inside = "AB";
  zero_inside += '\0';
  zero_inside += std::string(77, 'C');
  std::string hex_zero_inside = "414200";
  for (int i = 0; i < 77; i++) hex_zero_inside += "43";
  const u64 top = 18446744073709551615ull;
  const banner_case cases[] = {
      {{}, "", "", "0", {0}},
      {{"-n", "5", "-r", "2"}, "", "", "5-6", {5, 6}},
      {{"-n", "5", "-r", "1"}, "", "", "5", {5}},
      {{"-r", "4294967298"}, "", "", "0-1", {0, 1}},  // the count's low 32 bits
      {{"-n", "18446744073709551615", "-r", "3"}, "", "", "18446744073709551615-1", {top, 0, 1}},
      {{"-n", "x"}, "", "", "0", {0}},
      {{"-h", eighty}, eighty, eighty, "0", {0}},
      {{"-h", "abc", "-h", ""}, "abc", "abc", "0", {0}},
      {{"-x", hex_a80}, a80, a80, "0", {0}},
      {{"-x", hex_a80 + "7"}, a80, a80, "0", {0}},  // a 161st digit is ignored
      {{"-x", hex_a80, "-h", "hello"}, "hello" + a80.substr(5), "hello" + a80.substr(5), "0", {0}},
      {{"-h", "hello", "-x", "zz" + hex_a80.substr(2)}, "h" + a80.substr(1), "h" + a80.substr(1), "0", {0}},
      {{"-x", hex_zero_inside}, "AB", zero_inside, "0", {0}},
  };
  for (const banner_case& c : cases) {
    const program_run r = run(c.options);
    const std::string context = testing::PrintToString(c.options);
    EXPECT_EQ(r.status, 0) << context;
    EXPECT_EQ(r.err, "") << context;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty()) << context;
    EXPECT_EQ(lines[0], banner(c.shown, c.nonces)) << context;
    std::vector<std::string> expected;
    for (u64 nonce : c.processed) expected.push_back(nonce_line(nonce, c.header));
    EXPECT_EQ(nonce_lines(r.out), expected) << context;
    EXPECT_EQ(matching(r.out, "Time: ").size(), c.processed.size()) << context;
  }
}

TEST(Mean15, HeaderOverflowStopsBeforeTheBanner) {
  const std::string digits(160, '4');
  expect_failed_condition(run({"-h", std::string(81, 'h')}), "mean", "len <= sizeof(header)", "int main(int, char**)");
  expect_failed_condition(run({"-x", digits.substr(1)}), "mean", "len == sizeof(header)", "int main(int, char**)");
  expect_failed_condition(run({"-x", digits + "44"}), "mean", "len == sizeof(header)", "int main(int, char**)");
  expect_failed_condition(run({"-x", ""}), "mean", "len == sizeof(header)", "int main(int, char**)");
}

TEST(Mean15, CountsWithoutNonces) {
  // 2^32 keeps no bit of the 32-bit count.
  for (const char* count : {"0", "4294967296"}) {
    const program_run r = run({"-r", count, "-n", "7"});
    EXPECT_EQ(r.status, 0) << count;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], banner("", "7"));
    EXPECT_EQ(lines[4], "0 total solutions");
  }
}

TEST(Mean15, TheLargestCountShowsInTheBanner) {
  // 2^32 - 1 nonces: without workers the run stops at the first, after the banner.
  struct {
    const char* first;
    std::string nonces;
  } cases[] = {{"0", "0-4294967294"}, {"18446744073709551615", "18446744073709551615-4294967293"}};
  for (const auto& c : cases) {
    const program_run r = run({"-n", c.first, "-r", "-1", "-t", "0"});
    expect_stop(r, kNoThreadsCondition, "int solver_ctx::solve()");
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], banner("", c.nonces));
    EXPECT_EQ(lines[4], nonce_line(std::strtoull(c.first, nullptr, 10)));
  }
}

TEST(Mean15, OptionsWithoutArgumentsAndStrays) {
  // -s and -a take no argument, so -r 0 is read; -q is unknown and -t lacks its argument:
  // both are reported and ignored, as is the stray word.
  const program_run r = run({"-q", "-s", "-a", "-r", "0", "stray", "-t"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines_of(r.err).size(), 2u) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], banner("", "0"));
  expect_memory_lines(lines, "1");

  // -s changes nothing in a run.
  const program_run plain = run({"-n", "81", "-r", "2"}), with_s = run({"-n", "81", "-r", "2", "-s"});
  EXPECT_EQ(results_of(with_s.out), results_of(plain.out));
}

TEST(Mean15, ResultsDoNotDependOnTheThreadCount) {
  // Nonces 75 to 99 include the solved 81 and 91. mean15 has a single line of work, so any
  // count above one leaves workers without work in every round.
  const args range = {"-n", "75", "-r", "25"};
  const program_run one = run(range);
  ASSERT_EQ(one.status, 0);
  const std::vector<std::string> expected = results_of(one.out);
  ASSERT_EQ(nonce_lines(one.out).size(), 25u);
  ASSERT_GE(solution_lines(one.out).size(), 2u);
  expect_solutions_verified(one.out);
  for (const char* t : {"2", "3", "8", "40"}) {
    args options = range;
    options.insert(options.end(), {"-t", t});
    const program_run many = run(options);
    EXPECT_EQ(many.status, 0) << t << " threads: " << many.err;
    EXPECT_EQ(many.err, "") << t;
    EXPECT_EQ(results_of(many.out), expected) << t << " threads";
    expect_memory_lines(lines_of(many.out), t);
  }
}

TEST(Mean15, ProgressLinesWithoutAll) {
  // Thread 0 alone, in rounds 0 and 1, the trimming rounds that precede a power of two, and
  // the renaming rounds; with more threads too, although it then has no work.
  const std::vector<std::string> expected = {
      "genUnodes -1 0",   "genVnodes -1 1",   "trimedges1 0 3",   "trimedges1 0 7",   "trimedges1 0 15",
      "trimedges1 0 31",  "trimedges1 0 63",  "trimrename1 0 66", "trimrename1 0 67"};
  for (const char* t : {"1", "3"}) {
    const program_run r = run({"-n", "81", "-t", t});
    EXPECT_EQ(r.status, 0) << t;
    EXPECT_EQ(rounds_of(progress_of(r.out)), expected) << t << " threads";
  }
}

TEST(Mean15, ProgressLinesWithAll) {
  const program_run one = run({"-a", "-n", "81"}), three = run({"-a", "-n", "81", "-t", "3"});
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(three.status, 0);
  const std::vector<progress> one_lines = progress_of(one.out), three_lines = progress_of(three.out);
  const auto one_rounds = expect_every_thread_every_round(one_lines, 1, 68, "1 thread");
  const auto three_rounds = expect_every_thread_every_round(three_lines, 3, 68, "3 threads");
  for (const auto& [round, threads] : three_rounds) {
    // The workers share each round's edges between them: their sizes add up to one worker's.
    long size = 0;
    for (const auto& [id, p] : threads) {
      EXPECT_EQ(p.member, round < 66 ? "trimedges1" : "trimrename1") << "round " << round;
      // The single line of mean15 falls to the last worker.
      if (id < 2) {
        EXPECT_EQ(p.size, 0) << "round " << round << " thread " << id;
      }
      size += p.size;
    }
    ASSERT_EQ(one_rounds.count(round), 1u) << round;
    EXPECT_EQ(size, one_rounds.at(round).at(0).size) << "round " << round;
  }
  // The search sees the same edges either way.
  EXPECT_EQ(results_of(three.out), results_of(one.out));
}

struct rounding_case {
  const char* m;
  int rounds;  // after the lowest bit is cleared
};

TEST(Mean15, RoundCountsAreRoundedDownToEven) {
  // The last two rounds rename, whatever their number; 4294967305 keeps the low bits 9.
  const rounding_case cases[] = {{"69", 68}, {"9", 8}, {"7", 6}, {"4294967305", 8}};
  for (const rounding_case& c : cases) {
    const program_run r = run({"-n", "81", "-m", c.m});
    EXPECT_EQ(r.status, 0) << c.m << ": " << r.err;
    const std::vector<std::string> rounds = rounds_of(progress_of(r.out));
    ASSERT_GE(rounds.size(), 2u) << r.out;
    EXPECT_EQ(rounds[rounds.size() - 2], "trimrename1 0 " + std::to_string(c.rounds - 2)) << c.m;
    EXPECT_EQ(rounds.back(), "trimrename1 0 " + std::to_string(c.rounds - 1)) << c.m;
  }
}

TEST(Mean15, TooFewRoundsRunOutOfNames) {
  // Fewer than six rounds rename round 1's survivors, more than 2048 nodes in the line: the
  // run stops after the first renaming round's line, which shows the count.
  for (const char* m : {"2", "3", "4", "5"}) {
    const program_run r = run({"-m", m});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> errors = lines_of(r.err);
    ASSERT_EQ(errors.size(), 1u) << r.err;
    const name_limit_stop stop = parse_name_limit_stop(errors[0]);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 8u) << m << ": " << r.out;
    EXPECT_EQ(lines[4], nonce_line(0));
    const std::vector<progress> rounds = progress_of(r.out);
    const int renaming_round = (std::atoi(m) & ~1) - 2;
    EXPECT_EQ(rounds_of(rounds), (std::vector<std::string>{"genUnodes -1 0", "genVnodes -1 1",
                                                           "trimrename1 0 " + std::to_string(renaming_round)}))
        << m;
    EXPECT_GE(rounds.back().maxnnid, 2048) << m;
    // The line says which round, how many names the bucket needed, and that -m is too small.
    EXPECT_EQ(stop.round, renaming_round) << m;
    EXPECT_EQ(stop.line, 0) << m;
    EXPECT_EQ(stop.needed, rounds.back().maxnnid) << m;
    EXPECT_EQ(stop.rounds, renaming_round + 2) << m;
  }
  // Six rounds are the fewest that stay below the limit. The search then meets many more
  // edges, among them the same 42-cycles as after the default rounds.
  const program_run six = run({"-m", "6", "-n", "81", "-r", "11"});
  EXPECT_EQ(six.status, 0) << six.err;
  int renaming_lines = 0;
  for (const progress& p : progress_of(six.out)) {
    if (p.member != "trimrename1") continue;
    renaming_lines++;
    EXPECT_TRUE(p.round == 4 || p.round == 5) << p.round;
    EXPECT_GT(p.maxnnid, 1000);
    EXPECT_LT(p.maxnnid, 2048);
  }
  EXPECT_EQ(renaming_lines, 22);
  expect_solutions_verified(six.out);
  EXPECT_EQ(solution_lines(six.out), solution_lines(run({"-n", "81", "-r", "11"}).out));
  EXPECT_EQ(solution_lines(six.out).size(), 2u);
}

#endif  // EDGE_LOG == 15

#if EDGE_LOG == 29

// The all-zero header's nonce 62 holds a 42-cycle that lean29 finds too.
TEST(Mean29, Nonce62HasTheSolutionLeanFinds) {
  const std::string solution =
      "Solution(3e) 1620864 203333b 25d19f5 262fe81 2847dd2 2aaff2f 2de75e4 3cedc2e 463b558 471c5f1 4aef1c9 "
      "6280d17 6456091 655027a 6c4619f 8275477 a0680ba b0c0187 b466702 b64385f d3a2f8f f6b43ab f849ba4 "
      "109df410 1107570e 1150cd46 11a71d57 11ae36b1 11f4d329 140aaf5e 15919c22 16121179 169567c8 16acd55d "
      "17d41391 191d2d0b 193cbe25 1983580a 1a7d4211 1cdf4530 1d90dc52 1ef2d69c";
  const program_run r = run({"-n", "62", "-t", "8"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_GT(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], banner("", "62"));
  expect_memory_lines(lines, "8");
  EXPECT_EQ(lines[4], nonce_line(62));
  EXPECT_EQ(rounds_of(progress_of(r.out)),
            (std::vector<std::string>{"genUnodes -1 0", "genVnodes -1 1", "trimedges 0 3", "trimedges 0 7",
                                      "trimrename 0 14", "trimrename 0 15", "trimedges1 0 31", "trimedges1 0 63",
                                      "trimrename1 0 66", "trimrename1 0 67"}));

  EXPECT_EQ(solution_lines(r.out), std::vector<std::string>{solution});
  expect_solutions_verified(r.out);
  EXPECT_EQ(matching(r.out, "Verified with cyclehash "),
            std::vector<std::string>{
                "Verified with cyclehash 1d9ee7ecc5e23919a219ce27fd274f8575a67e9ec3b42c9df035f9d90f947aff"});
  // One 42-cycle reported, its nodes right after it.
  const std::vector<std::string> found = matching(r.out, "  42-cycle found");
  ASSERT_EQ(found.size(), 1u);
  const auto at = std::find(lines.begin(), lines.end(), found[0]);
  ASSERT_TRUE(at + 1 < lines.end());
  expect_nodes_of_proof(*(at + 1), parse_solution(solution));
}

// With 18 rounds the second-level renaming follows the first at once, and each column holds
// far more than 2048 nodes to name. Every worker reports every round before that one.
TEST(Mean29, SecondLevelNamesRunOutAfterEighteenRounds) {
  const program_run r = run({"-a", "-n", "62", "-t", "8", "-m", "18"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> errors = lines_of(r.err);
  ASSERT_EQ(errors.size(), 1u) << r.err;
  const name_limit_stop stop = parse_name_limit_stop(errors[0]);
  EXPECT_EQ(stop.round, 16);
  EXPECT_EQ(stop.rounds, 18);

  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_GT(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], banner("", "62"));
  EXPECT_EQ(lines[4], nonce_line(62));
  std::vector<progress> rounds = progress_of(r.out);
  EXPECT_EQ(lines.size(), 5 + rounds.size()) << r.out;
  // The workers that print round 16 before the stop show why it stops; the one that stops
  // owns the column it names (16 columns a thread) and printed its count.
  bool stopper_printed = false;
  while (!rounds.empty() && rounds.back().round == 16) {
    const progress& p = rounds.back();
    EXPECT_EQ(p.member, "trimrename1");
    EXPECT_GE(p.maxnnid, 2048);
    stopper_printed = stopper_printed || (p.id == stop.line / 16 && p.maxnnid == stop.needed);
    rounds.pop_back();
  }
  EXPECT_TRUE(stopper_printed) << errors[0] << "\n" << r.out;
  const auto by_round = expect_every_thread_every_round(rounds, 8, 16, "-m 18");
  for (const auto& [round, threads] : by_round)
    for (const auto& [id, p] : threads) {
      EXPECT_EQ(p.member, round < 14 ? "trimedges" : "trimrename") << "round " << round;
      if (round >= 14) {
        EXPECT_LT(p.maxnnid, 32768) << "round " << round;
      }
    }
}

// Several workers meet the limit in the same round; only the first may say so.
TEST(Mean29, ConcurrentStopsPrintOneLine) {
  for (int i = 0; i < 3; i++) {
    const program_run r = run({"-n", "62", "-t", "8", "-m", "18"});
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
  }
}

#endif  // EDGE_LOG == 29

}  // namespace
