// The rounds that trim: rounds 0 and 1 against the graph computed from the endpoint hash,
// the trimming rounds on hand-made words, and the survivors of whole graphs round by round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cuckoo/test_keys.h"
#include "mean/split.h"
#include "mean/test_graph.h"

namespace {

using namespace mean_test;
using testing::ExitedWithCode;

TEST(XRestoration, TakesTheSmallestValueNotBelowThePreviousWithTheLowBits) {
  struct restore_case {
    u32 previous, bits, restored;
  };
  const restore_case cases[] = {{5, 2, 10}, {5, 5, 5}, {5, 4, 12}, {0, 0, 0}, {0, 7, 7}, {125, 3, 131}, {127, 7, 127}};
  for (const restore_case& c : cases)
    EXPECT_EQ(restore(c.previous, c.bits), c.restored) << "from " << c.previous << ", low bits " << c.bits;
}

// Counted nodes with 1, 2, 256, 257 and 258 edges: an 8-bit counter takes 257 edges for one.
struct degree_case {
  u32 edges;
  bool kept;
};
constexpr degree_case DEGREES[] = {{1, false}, {2, true}, {256, true}, {257, false}, {258, true}};
constexpr u32 DEGREE_COUNT = sizeof DEGREES / sizeof DEGREES[0];

// The edges of the nodes of DEGREES dealt out in turns: the index in DEGREES of each edge's node.
std::vector<u32> dealt_edges() {
  std::vector<u32> of, left;
  for (const degree_case& d : DEGREES) left.push_back(d.edges);
  for (bool more = true; more;) {
    more = false;
    for (u32 n = 0; n < DEGREE_COUNT; n++)
      if (left[n] > 0) left[n]--, of.push_back(n), more = true;
  }
  return of;
}

#if EDGE_LOG == 15
// mean15: the matrix is the single zbucket (0, 0), of 4-byte words.

u32 word4(const zbucket<BUCKETSIZE>& z, u32 i) { return load4(z.bytes + 4 * i); }

void set_words(zbucket<BUCKETSIZE>& z, const std::vector<u32>& words) {
  std::memcpy(z.bytes, words.data(), 4 * words.size());
  z.size = u32(4 * words.size());
}

struct graph_case {
  u64 nonce;
  u32 threads;
};
void PrintTo(const graph_case& c, std::ostream* os) { *os << "nonce " << c.nonce << ", " << c.threads << " threads"; }

std::string graph_case_name(const testing::TestParamInfo<graph_case>& info) {
  return "nonce" + std::to_string(info.param.nonce) + "_threads" + std::to_string(info.param.threads);
}

class FirstRounds : public testing::TestWithParam<graph_case> {};

// Round 0 lays every edge down in index order as its U node and index; round 1 keeps the
// edges whose U node has another edge, in index order, as their V and U nodes, and saves
// their indices.
TEST_P(FirstRounds, HoldTheGraphThenTheEdgesWhoseUNodeHasAnother) {
  const graph_case c = GetParam();
  edgetrimmer trimmer(c.threads, 68, false);
  trimmer.keys = keys_for_nonce(c.nonce);
  std::vector<u32> u(EDGE_COUNT), v(EDGE_COUNT), degree(EDGE_COUNT);
  for (u32 e = 0; e < EDGE_COUNT; e++) {
    u[e] = sipnode(&trimmer.keys, e, 0);
    v[e] = sipnode(&trimmer.keys, e, 1);
    degree[u[e]]++;
  }
  const zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[0][0];

  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.genUnodes(id, 0); });
  ASSERT_EQ(z.size, 4 * EDGE_COUNT);
  for (u32 e = 0; e < EDGE_COUNT; e++) ASSERT_EQ(word4(z, e), u[e] | e << 15) << "edge " << e;

  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.genVnodes(id, 1); });
  std::vector<u32> kept;
  for (u32 e = 0; e < EDGE_COUNT; e++)
    if (degree[u[e]] % 256 != 1) kept.push_back(e);
  ASSERT_EQ(z.size, 4 * kept.size());
  const u32* edges = trimmer.edges_of(0, 0);
  for (u32 i = 0; i < kept.size(); i++) {
    ASSERT_EQ(edges[i], kept[i]) << "slot " << i;
    ASSERT_EQ(word4(z, i), v[kept[i]] | u[kept[i]] << 15) << "word " << i;
  }
}

// With two or three threads only the last one has the single block and row.
INSTANTIATE_TEST_SUITE_P(Mean15, FirstRounds,
                         testing::Values(graph_case{0, 1}, graph_case{0, 2}, graph_case{1, 3}, graph_case{81, 1},
                                         graph_case{0xffffffffffffffff, 2}),
                         graph_case_name);

TEST(RoundOne, KeepsTheEdgesOfUNodesCountedOtherThanOnceModulo256) {
  edgetrimmer trimmer(1, 68, false);
  trimmer.keys = keys_for_nonce(7);
  const u32 node[DEGREE_COUNT] = {100, 7, 32767, 0, 12345};
  const std::vector<u32> of = dealt_edges();
  std::vector<u32> words, expected_words, expected_edges;
  for (u32 i = 0; i < of.size(); i++) {
    const u32 edge = 3 * i + 2;
    words.push_back(node[of[i]] | edge << 15);
    if (DEGREES[of[i]].kept) {
      expected_edges.push_back(edge);
      expected_words.push_back(sipnode(&trimmer.keys, edge, 1) | node[of[i]] << 15);
    }
  }
  set_words(trimmer.bucket_matrix[0][0], words);

  trimmer.genVnodes(0, 1);
  const zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[0][0];
  ASSERT_EQ(z.size, 4 * expected_words.size());
  const u32* edges = trimmer.edges_of(0, 0);
  for (u32 i = 0; i < expected_words.size(); i++) {
    ASSERT_EQ(edges[i], expected_edges[i]) << "slot " << i;
    ASSERT_EQ(word4(z, i), expected_words[i]) << "word " << i;
  }
}

// A name word holds the counted value in bits 0-14 and the other in bits 15-29; a survivor
// comes back with the halves swapped, in its old order, packed from the zbucket's start.
TEST(NameRounds, KeepValuesCountedOtherThanOnceModulo256AndSwapHalves) {
  edgetrimmer trimmer(1, 68, false);
  const u32 node[DEGREE_COUNT] = {100, 7, 32767, 0, 12345};
  const std::vector<u32> of = dealt_edges();
  for (bool columns : {true, false}) {
    // Counted 0x1234, other 0x2abc first; the value 0x1234 has a second edge last.
    std::vector<u32> words = {0x1234 | 0x2abc << 15};
    std::vector<u32> expected = {0x2abc | 0x1234 << 15};
    for (u32 i = 0; i < of.size(); i++) {
      words.push_back(node[of[i]] | (i + 1) << 15);
      if (DEGREES[of[i]].kept) expected.push_back((i + 1) | node[of[i]] << 15);
    }
    words.push_back(0x1234 | 0x42 << 15);
    expected.push_back(0x42 | 0x1234 << 15);
    zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[0][0];
    set_words(z, words);
    const u8 stored[] = {0x34, 0x12, 0x5e, 0x15};
    ASSERT_EQ(std::memcmp(z.bytes, stored, 4), 0);

    if (columns)
      trimmer.trimedges1<true>(0, 2);
    else
      trimmer.trimedges1<false>(0, 3);
    const u8 written[] = {0xbc, 0x2a, 0x1a, 0x09};
    EXPECT_EQ(std::memcmp(z.bytes, written, 4), 0) << (columns ? "columns" : "rows");
    ASSERT_EQ(z.size, 4 * expected.size()) << (columns ? "columns" : "rows");
    for (u32 i = 0; i < expected.size(); i++) ASSERT_EQ(word4(z, i), expected[i]) << "word " << i;
  }
}

// The survivors as sorted (U node, V node) pairs: after a round that counted U (odd rounds)
// the low half of a word is the V node, after one that counted V the U node.
std::vector<u64> matrix_pairs(const edgetrimmer& trimmer, u32 round) {
  const zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[0][0];
  std::vector<u64> pairs;
  for (u32 i = 0; i < z.size / 4; i++) {
    const u32 w = word4(z, i), low = w & Z_MASK, high = w >> 15;
    EXPECT_EQ(high >> 15, 0u) << "word " << i << " after round " << round;
    pairs.push_back(round % 2 == 1 ? u64(high) << 32 | low : u64(low) << 32 | high);
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::vector<u64> direct_pairs(const direct_trim& direct, const siphash_keys& keys) {
  std::vector<u64> pairs;
  for (u32 e = 0; e < EDGE_COUNT; e++)
    if (direct.alive(e)) pairs.push_back(u64(sipnode(&keys, e, 0)) << 32 | sipnode(&keys, e, 1));
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

class WholeGraph : public testing::TestWithParam<graph_case> {};

TEST_P(WholeGraph, EachRoundKeepsTheEdgesTheDirectTrimmingKeeps) {
  const graph_case c = GetParam();
  edgetrimmer trimmer(c.threads, 68, false);
  trimmer.keys = keys_for_nonce(c.nonce);
  direct_trim direct(trimmer.keys, 2);
  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.genUnodes(id, 0); });
  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.genVnodes(id, 1); });
  direct.round(1);
  ASSERT_EQ(matrix_pairs(trimmer, 1), direct_pairs(direct, trimmer.keys));
  for (u32 r = 2; r <= 65; r++) {
    testing::internal::CaptureStdout();
    run_round(trimmer, [r](edgetrimmer& t, u32 id) {
      if (r % 2 == 0)
        t.trimedges1<true>(id, r);
      else
        t.trimedges1<false>(id, r);
    });
    const std::string out = testing::internal::GetCapturedStdout();
    const u64 alive = direct.round(r);
    ASSERT_EQ(matrix_pairs(trimmer, r), direct_pairs(direct, trimmer.keys)) << "round " << r;

    // Thread 0 alone prints, when round + 1 is a power of two, what its lines kept: with
    // more threads the single line is the last thread's, and thread 0 has nothing.
    if ((r & (r + 1)) == 0) {
      char head[64];
      std::snprintf(head, sizeof head, "trimedges1 id 0 round %2u size %lu", r, c.threads == 1 ? alive : 0);
      EXPECT_TRUE(has_progress_line(out, head, "")) << out;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    } else {
      EXPECT_EQ(out, "") << "round " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Mean15, WholeGraph,
                         testing::Values(graph_case{0, 1}, graph_case{3, 2}, graph_case{81, 3}), graph_case_name);
#endif

#if EDGE_LOG == 29
// mean29: hand-made lines of 5-byte words (test_graph.h), one context per test.

// The word that a round writes back for a surviving edge: its other node's y and z, then the
// counted z and the counted y modulo 8, for the next round counts the other side.
u64 next_word(const line_edge& e) { return (e.oy << 15 | e.oz) | u64(e.cz) << 22 | u64(e.cy & 7) << 37; }

// What the zbuckets of a line hold after a round that counts its side: each survivor back at
// its position, the words of a position ordered by counted y, then as they were.
std::vector<std::vector<u64>> after_trimming(const std::vector<std::vector<line_edge>>& at) {
  std::map<std::pair<u32, u32>, u32> count;
  for (const std::vector<line_edge>& words : at)
    for (const line_edge& e : words) count[{e.cy, e.cz}]++;
  std::vector<std::vector<u64>> out(X_COUNT);
  for (u32 p = 0; p < X_COUNT; p++)
    for (u32 cy = 0; cy < Y_COUNT; cy++)
      for (const line_edge& e : at[p])
        if (e.cy == cy && count[{e.cy, e.cz}] % 256 != 1) out[p].push_back(next_word(e));
  return out;
}

void expect_line(const edgetrimmer& trimmer, u32 column, const std::vector<std::vector<u64>>& expected) {
  for (u32 p = 0; p < X_COUNT; p++) {
    const zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[p][column];
    ASSERT_EQ(z.size, 5 * expected[p].size()) << "zbucket (" << p << ", " << column << ")";
    for (u32 i = 0; i < expected[p].size(); i++)
      ASSERT_EQ(word5(z, i), expected[p][i]) << "word " << i << " of zbucket (" << p << ", " << column << ")";
  }
}

TEST(HandMadeColumn, RoundTwoTakesEachWordThroughItsThreadZbucketAndBack) {
  edgetrimmer trimmer(1, 68, false);
  write_empty_lines(trimmer, true);
  constexpr u32 COLUMN = 5;
  std::vector<line_edge> edges = {
      {10, 0x45, 0x1234, 3, 0x2abc},  // the first word of zbucket (10, 5)
      {12, 0x45, 0x1234, 6, 0x0777},  // its V node's other edge
  };
  // The nodes of DEGREES in thread zbucket 0x50, their edges all over the column.
  const std::vector<u32> of = dealt_edges();
  for (u32 i = 0; i < of.size(); i++) edges.push_back({i * 37 % 128, 0x50, 100 + of[i], 3 + i % 120, i});
  const std::vector<std::vector<line_edge>> at = lay_out_line(edges);
  write_line(trimmer, true, COLUMN, at);
  const u8 stored[] = {0x34, 0x92, 0x22, 0xaf, 0x6a};
  ASSERT_EQ(std::memcmp(trimmer.bucket_matrix[10][COLUMN].bytes, stored, 5), 0);

  // The split alone: the word lands in thread zbucket 0x45 behind those of lower positions.
  thread_row& by_y = trimmer.thread_buckets[0];
  split_line<true, true>(trimmer, 0, COLUMN, by_y);
  u32 before = 0;
  for (u32 p = 0; p < 10; p++)
    for (const line_edge& e : at[p]) before += e.cy == 0x45;
  const u8 thread_word[] = {0x34, 0x12, 0x5e, 0xd5, 0x40};
  EXPECT_EQ(std::memcmp(by_y[0x45].bytes + 5 * before, thread_word, 5), 0);
  for (u32 cy = 0; cy < Y_COUNT; cy++) {
    u32 words = 0;
    for (const std::vector<line_edge>& z : at)
      for (const line_edge& e : z) words += e.cy == cy;
    ASSERT_EQ(by_y[cy].size, 5 * words) << "thread zbucket " << cy;
  }

  testing::internal::CaptureStdout();
  trimmer.trimedges<5, 5, true>(0, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("OOPS"), std::string::npos);
  const u8 written[] = {0xbc, 0xaa, 0x01, 0x8d, 0xa4};
  EXPECT_EQ(std::memcmp(trimmer.bucket_matrix[10][COLUMN].bytes, written, 5), 0);
  expect_line(trimmer, COLUMN, after_trimming(at));
  for (u32 n = 0; n < DEGREE_COUNT; n++) {
    u32 words = 0;
    for (u32 p = 0; p < X_COUNT; p++)
      for (u32 i = 0; i < trimmer.bucket_matrix[p][COLUMN].size / 5; i++)
        words += (word5(trimmer.bucket_matrix[p][COLUMN], i) >> 22 & Z_MASK) == 100 + n;
    EXPECT_EQ(words, DEGREES[n].kept ? DEGREES[n].edges : 0) << "node of " << DEGREES[n].edges << " edges";
  }
  // Every other line held only the extra single edges.
  for (u32 c = 0; c < X_COUNT; c++)
    for (u32 p = 0; c != COLUMN && p < X_COUNT; p++)
      ASSERT_EQ(trimmer.bucket_matrix[p][c].size, 0u) << "zbucket (" << p << ", " << c << ")";
}

TEST(FullThreadZbucketDeathTest, TakesItsLastWordAndStopsTheRunAtOneMore) {
  edgetrimmer trimmer(1, 68, false);
  write_empty_lines(trimmer, true);
  constexpr u32 ROOM = TBUCKETSIZE / 5;  // 34304 words
  u32 extra = 0;
  for (const std::vector<line_edge>& z : lay_out_line({}))
    for (const line_edge& e : z) extra += e.cy == 0;
  // Column 0 with `words` words of counted y 0, two to a node.
  auto fill = [&](u32 words) {
    std::vector<line_edge> edges;
    for (u32 i = 0; i + extra < words; i++) edges.push_back({i % 128, 0, i / 2, 0, i & Z_MASK});
    const std::vector<std::vector<line_edge>> at = lay_out_line(edges);
    write_line(trimmer, true, 0, at);
    return at;
  };

  const std::vector<std::vector<line_edge>> at = fill(ROOM);
  split_line<true, true>(trimmer, 0, 0, trimmer.thread_buckets[0]);
  EXPECT_EQ(trimmer.thread_buckets[0][0].size, TBUCKETSIZE);
  trimmer.trimedges<5, 5, true>(0, 2);
  expect_line(trimmer, 0, after_trimming(at));

  fill(ROOM + 1);
  EXPECT_EXIT((trimmer.trimedges<5, 5, true>(0, 2)), ExitedWithCode(1),
              "zbucket<BUCKETSIZE>::setsize.*BUCKETSIZE = 171520;.*condition \"size <= BUCKETSIZE\" failed");
}

// The checks of the order that x restoration relies on: an empty thread zbucket is reported
// and passed over in a trimming round, but ends the first renaming round; a restored y that
// passes 127 ends the run.
TEST(OrderChecksDeathTest, ReportAnEmptyThreadZbucketOrAYPast127) {
  edgetrimmer trimmer(1, 68, false);
  // Column 0 without words of counted y 9; column 1 with a node of two edges.
  auto write_lines = [&] {
    write_empty_lines(trimmer, true);
    std::vector<std::vector<line_edge>> at = lay_out_line({});
    for (std::vector<line_edge>& z : at) std::erase_if(z, [](const line_edge& e) { return e.cy == 9; });
    write_line(trimmer, true, 0, at);
    write_line(trimmer, true, 1, lay_out_line({{3, 4, 5, 0, 6}, {5, 4, 5, 0, 7}}));
  };

  write_lines();
  testing::internal::CaptureStdout();
  trimmer.trimedges<5, 5, true>(0, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "OOPS4: id 0 vx 0 ux 0 vs 7f\n");
  EXPECT_EQ(trimmer.bucket_matrix[3][1].size + trimmer.bucket_matrix[5][1].size, 10u);

  write_lines();
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        (trimmer.trimrename<5, 5, true>(0, 14));
      },
      ExitedWithCode(1), "OOPS6: id 0 vx 0 vy 9 ux 0 vs 7f");

  // In zbucket (4, 0) a word of other y 125 is followed by one whose y has the low bits 3:
  // restored as 131, it carries into the position.
  write_empty_lines(trimmer, true);
  write_line(trimmer, true, 0, lay_out_line({{4, 2, 1, 125, 0}}));
  zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[4][0];
  const u64 w = matrix_word({4, 2, 2, 3, 0});
  std::memcpy(z.bytes + z.size, &w, 5);
  z.size += 5;
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        (trimmer.trimedges<5, 5, true>(0, 2));
      },
      ExitedWithCode(1), "OOPS3: id 0 vx 0 ux 4 UXY 1418000");
}

// Per (U node x, y) of round 1's survivors: how many, and sums of their indices.
struct index_sums {
  u64 count = 0, sum = 0, squares = 0;
  void add(u64 edge, bool kept = true) {
    count += kept;
    sum += edge * kept;
    squares += edge * edge * kept;
  }
};

// The whole graph of a nonce, on three workers (an uneven split), against the same trimming
// rule computed straight from the hash.
TEST(WholeGraphCounts, EdgesAliveAfterEachRoundMatchTheDirectCount) {
  const siphash_keys keys = keys_for_nonce(5);
  const u32 threads = std::max(2u, std::thread::hardware_concurrency());
  // The direct trimming's tables first: of all, they need huge pages most.
  direct_trim direct(keys, threads);
  edgetrimmer trimmer(3, 68, false);
  trimmer.keys = keys;

  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.genUnodes(id, 0); });
  ASSERT_EQ(matrix_words(trimmer, 5), EDGE_COUNT);
  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.genVnodes(id, 1); });
  std::vector<std::vector<index_sums>> groups(threads, std::vector<index_sums>(X_COUNT * Y_COUNT));
  const u64 alive =
      direct.round(1, [&](u32 t, u32 edge, u32 node, bool kept) { groups[t][node >> Z_LOG].add(edge, kept); });
  ASSERT_EQ(matrix_words(trimmer, 5), alive) << "round 1";

  // Zbucket (ux, uy) saved the indices of its survivors, ascending.
  for (u32 g = 0; g < X_COUNT * Y_COUNT; g++) {
    index_sums expected, saved;
    for (u32 t = 0; t < threads; t++) {
      expected.count += groups[t][g].count;
      expected.sum += groups[t][g].sum;
      expected.squares += groups[t][g].squares;
    }
    const u32* edges = trimmer.edges_of(g / Y_COUNT, g % Y_COUNT);
    for (u32 i = 0; i < expected.count; i++) {
      ASSERT_TRUE(i == 0 || edges[i] > edges[i - 1]) << "slot " << i << " of zbucket " << g;
      saved.add(edges[i]);
    }
    ASSERT_EQ(saved.sum, expected.sum) << "zbucket " << g;
    ASSERT_EQ(saved.squares, expected.squares) << "zbucket " << g;
  }

  // Up to the round that leaves about one edge in twenty; the later ones run the same code.
  for (u32 r = 2; r <= 7; r++) {
    run_round(trimmer, [r](edgetrimmer& t, u32 id) {
      if (r % 2 == 0)
        t.trimedges<5, 5, true>(id, r);
      else
        t.trimedges<5, 5, false>(id, r);
    });
    ASSERT_EQ(matrix_words(trimmer, 5), direct.round(r)) << "round " << r;
  }
}
#endif

}  // namespace
