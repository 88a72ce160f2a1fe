// The renaming rounds: names dense from 0 in each line in the order of the nodes' first
// edges, one table entry per name, the name limits, and final words that lead back through
// the tables to the edges that survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cuckoo/test_keys.h"
#include "mean/test_graph.h"

namespace {

using namespace mean_test;
using testing::ExitedWithCode;

// The names a renaming round gives when it reads `values` (the counted value of each edge in
// turn): one per value with two or more edges, in the order of first edges.
struct naming {
  std::map<u32, u32> count, name;
  std::vector<u32> values;  // by name

  explicit naming(const std::vector<u32>& of_edges) {
    for (u32 v : of_edges) count[v]++;
    for (u32 v : of_edges)
      if (count[v] >= 2 && name.emplace(v, u32(values.size())).second) values.push_back(v);
  }
  bool kept(u32 v) const { return count.at(v) >= 2; }
};

#if EDGE_LOG == 15
// mean15: the second-level rounds rename the nodes themselves, in the single zbucket, whose
// tables hold all 2048 names of a side.

u32 word4(const zbucket<BUCKETSIZE>& z, u32 i) { return load4(z.bytes + 4 * i); }

void set_words(zbucket<BUCKETSIZE>& z, const std::vector<u32>& words) {
  std::memcpy(z.bytes, words.data(), 4 * words.size());
  z.size = u32(4 * words.size());
}

TEST(SecondLevelRenaming, NamesNodesByFirstEdgeAndRecordsWhatEachNameStandsFor) {
  edgetrimmer trimmer(1, 68, false);
  zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[0][0];
  // (V, U) edges. V 500 has a single edge, so U 1 keeps one for the row round; V 9000 has
  // 40 edges and V 32767 257, which a count modulo 256 would take for one.
  std::vector<std::pair<u32, u32>> edges = {{500, 1}, {7, 1}, {7, 2}};
  for (u32 i = 0; i < 257; i++) {
    if (i < 40) edges.push_back({9000, 3 + i % 10});
    edges.push_back({32767, 20 + i / 2});
    if (i < 200) edges.push_back({10 + i / 2, 400 + i % 150});
  }
  std::vector<u32> words, vs;
  for (const auto& [v, u] : edges) {
    words.push_back(v | u << 15);
    vs.push_back(v);
  }
  set_words(z, words);

  const naming vnames(vs);
  ASSERT_EQ(vnames.values[0], 7u);
  trimmer.trimrename1<true>(0, 66);
  std::vector<u32> expected, us;
  for (const auto& [v, u] : edges)
    if (vnames.kept(v)) {
      expected.push_back(u | vnames.name.at(v) << 15);
      us.push_back(u);
    }
  ASSERT_EQ(z.size, 4 * expected.size());
  for (u32 i = 0; i < expected.size(); i++) ASSERT_EQ(word4(z, i), expected[i]) << "word " << i;
  const u32* vtable = z.table(V_RENAME11_AT);
  for (u32 k = 0; k < vnames.values.size(); k++) EXPECT_EQ(vtable[k], vnames.values[k]) << "V name " << k;
  u32 of_9000 = 0;
  for (u32 i = 0; i < z.size / 4; i++) of_9000 += word4(z, i) >> 15 == vnames.name.at(9000);
  EXPECT_EQ(of_9000, 40u);
  EXPECT_EQ(vnames.name.count(500), 0u);

  const naming unames(us);
  ASSERT_EQ(unames.name.count(1), 0u);
  trimmer.trimrename1<false>(0, 67);
  std::vector<u32> final_words;
  for (const auto& [v, u] : edges)
    if (vnames.kept(v) && unames.kept(u)) final_words.push_back(vnames.name.at(v) | unames.name.at(u) << 11);
  ASSERT_EQ(z.size, 4 * final_words.size());
  for (u32 i = 0; i < final_words.size(); i++) ASSERT_EQ(word4(z, i), final_words[i]) << "final word " << i;
  const u32* utable = z.table(U_RENAME11_AT);
  for (u32 k = 0; k < unames.values.size(); k++) EXPECT_EQ(utable[k], unames.values[k]) << "U name " << k;
}

struct limit_case {
  bool columns;
  u32 names;
};
void PrintTo(const limit_case& c, std::ostream* os) { *os << c.names << " names in a " << (c.columns ? "column" : "row"); }

class NameLimitDeathTest : public testing::TestWithParam<limit_case> {};

// A line may give at most 2047 names: with 2048 the round prints its line, then ends the run.
TEST_P(NameLimitDeathTest, EndsTheRunPastTheLastName) {
  const limit_case c = GetParam();
  edgetrimmer trimmer(1, 68, false);
  zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[0][0];
  std::vector<u32> words;
  for (u32 i = 0; i < c.names; i++) {
    const u32 value = Z_MASK - 3 * i;
    words.push_back(value | i << 15);
    words.push_back(value | (i + 1) << 15);
  }
  set_words(z, words);
  auto round = [&] {
    if (c.columns)
      trimmer.trimrename1<true>(0, 66);
    else
      trimmer.trimrename1<false>(0, 67);
  };
  const std::string head = std::string("trimrename1 id 0 round ") + (c.columns ? "66" : "67") + " size " +
                           std::to_string(2 * c.names);
  const std::string tail = " maxnnid " + std::to_string(c.names);
  if (c.names < NYZ2) {
    testing::internal::CaptureStdout();
    round();
    EXPECT_TRUE(has_progress_line(testing::internal::GetCapturedStdout(), head, tail));
    EXPECT_EQ(z.table(c.columns ? V_RENAME11_AT : U_RENAME11_AT)[c.names - 1], Z_MASK - 3 * (c.names - 1));
  } else {
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          round();
        },
        ExitedWithCode(1),
        head + " rdtsc: [0-9]+" + tail + "\nmean: round " + (c.columns ? "66: column" : "67: row") +
            " 0 needed 2048 second-level names, at most 2047 fit; more trimming rounds \\(-m\\) are needed than "
            "this run's 68 \\(condition \"maxnnid < NYZ2\" failed in .*\\)\n$");
  }
}

INSTANTIATE_TEST_SUITE_P(Mean15, NameLimitDeathTest,
                         testing::Values(limit_case{true, NYZ2 - 1}, limit_case{true, NYZ2},
                                         limit_case{false, NYZ2 - 1}, limit_case{false, NYZ2}),
                         [](const testing::TestParamInfo<limit_case>& info) {
                           return std::string(info.param.columns ? "columns_" : "rows_") +
                                  std::to_string(info.param.names) + "_names";
                         });

struct graph_case {
  u64 nonce;
  u32 threads;
};
void PrintTo(const graph_case& c, std::ostream* os) { *os << "nonce " << c.nonce << ", " << c.threads << " threads"; }

class RenamedGraph : public testing::TestWithParam<graph_case> {};

// Every round of a nonce; the final words, read through the rename tables, are the edges
// that the direct trimming keeps.
TEST_P(RenamedGraph, FinalWordsLeadBackToTheSurvivors) {
  constexpr u32 R = 68;
  const graph_case c = GetParam();
  edgetrimmer trimmer(c.threads, R, false);
  trimmer.keys = keys_for_nonce(c.nonce);
  direct_trim direct(trimmer.keys, 2);
  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.genUnodes(id, 0); });
  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.genVnodes(id, 1); });
  direct.round(1);
  for (u32 r = 2; r < R - 2; r++) {
    run_round(trimmer, [r](edgetrimmer& t, u32 id) {
      if (r % 2 == 0)
        t.trimedges1<true>(id, r);
      else
        t.trimedges1<false>(id, r);
    });
    direct.round(r);
  }
  testing::internal::CaptureStdout();
  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.trimrename1<true>(id, R - 2); });
  direct.round(R - 2);
  std::set<u32> vnodes;
  for (u32 e = 0; e < EDGE_COUNT; e++)
    if (direct.alive(e)) vnodes.insert(sipnode(&trimmer.keys, e, 1));
  run_round(trimmer, [](edgetrimmer& t, u32 id) { t.trimrename1<false>(id, R - 1); });
  const std::string out = testing::internal::GetCapturedStdout();
  direct.round(R - 1);
  std::set<u32> unodes;
  std::vector<std::pair<u32, u32>> expected, found;
  for (u32 e = 0; e < EDGE_COUNT; e++)
    if (direct.alive(e)) {
      expected.push_back({sipnode(&trimmer.keys, e, 0), sipnode(&trimmer.keys, e, 1)});
      unodes.insert(expected.back().first);
    }
  ASSERT_FALSE(expected.empty());

  const zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[0][0];
  for (u32 i = 0; i < z.size / 4; i++) {
    const u32 w = word4(z, i), vname = w & (NYZ2 - 1), uname = w >> YZ2_LOG;
    ASSERT_LT(vname, vnodes.size()) << "word " << i;
    ASSERT_LT(uname, unodes.size()) << "word " << i;
    found.push_back({z.table(U_RENAME11_AT)[uname], z.table(V_RENAME11_AT)[vname]});
  }
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
  // A thread without a line prints its renaming lines all the same, with nothing counted.
  if (c.threads > 1) {
    EXPECT_TRUE(has_progress_line(out, "trimrename1 id 0 round 66 size 0", " maxnnid 0")) << out;
    EXPECT_TRUE(has_progress_line(out, "trimrename1 id 0 round 67 size 0", " maxnnid 0")) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Mean15, RenamedGraph, testing::Values(graph_case{0, 1}, graph_case{81, 2}),
                         [](const testing::TestParamInfo<graph_case>& info) {
                           return "nonce" + std::to_string(info.param.nonce) + "_threads" +
                                  std::to_string(info.param.threads);
                         });
#endif

#if EDGE_LOG == 29
// mean29: hand-made lines of 5-byte words (test_graph.h) into the first-level rounds.

// The words of a column in the order the first-level column round reads them: thread
// zbucket by thread zbucket (V node y), each from position 0 to 127.
std::vector<line_edge> reading_order(const std::vector<std::vector<line_edge>>& at) {
  std::vector<line_edge> order;
  for (u32 vy = 0; vy < Y_COUNT; vy++)
    for (u32 p = 0; p < X_COUNT; p++)
      for (const line_edge& e : at[p])
        if (e.cy == vy) order.push_back(e);
  return order;
}

u32 vyz(const line_edge& e) { return e.cy << Z_LOG | e.cz; }

// A column whose V nodes take `names` names: a single-edge node and a node of 40 edges in
// V y 0, then nodes of two edges, 256 to each V y, over positions and U nodes of all kinds.
std::vector<line_edge> named_column(u32 names) {
  std::vector<line_edge> edges = {{0, 0, 5, 0, 1}};
  for (u32 i = 0; i < 40; i++) edges.push_back({3 * i, 0, 6, i % 8, i});
  for (u32 j = 0; j + 1 < names; j++) {
    const u32 vy = (j + 1) / 256, vz = 1000 + j % 256;
    edges.push_back({(j * 7 + 1) % 128, vy, vz, j % 97, j & Z_MASK});
    edges.push_back({(j * 13 + 5) % 128, vy, vz, j % 89, (3 * j) & Z_MASK});
  }
  return edges;
}

TEST(FirstLevelRenamingDeathTest, ColumnNamesRunFromZeroAcrossItsThreadZbuckets) {
  edgetrimmer trimmer(1, 68, false);
  constexpr u32 COLUMN = 77;
  write_empty_lines(trimmer, true);
  const std::vector<std::vector<line_edge>> at = lay_out_line(named_column(NYZ1 - 1));
  write_line(trimmer, true, COLUMN, at);
  const std::vector<line_edge> order = reading_order(at);
  std::vector<u32> values;
  for (const line_edge& e : order) values.push_back(vyz(e));
  const naming names(values);
  ASSERT_EQ(names.values.size(), NYZ1 - 1);

  testing::internal::CaptureStdout();
  trimmer.trimrename<5, 5, true>(0, 14);
  const std::string out = testing::internal::GetCapturedStdout();

  // Each survivor goes back to its position as its U node's y and z and its V node's name.
  std::vector<std::vector<u64>> expected(X_COUNT);
  for (const line_edge& e : order)
    if (names.kept(vyz(e))) expected[e.pos].push_back((e.oy << Z_LOG | e.oz) | u64(names.name.at(vyz(e))) << 22);
  u64 survivors = 0;
  for (u32 p = 0; p < X_COUNT; p++) {
    const zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[p][COLUMN];
    ASSERT_EQ(z.size, 5 * expected[p].size()) << "zbucket (" << p << ", " << COLUMN << ")";
    for (u32 i = 0; i < expected[p].size(); i++)
      ASSERT_EQ(word5(z, i), expected[p][i]) << "word " << i << " of zbucket (" << p << ", " << COLUMN << ")";
    survivors += expected[p].size();
  }
  EXPECT_TRUE(has_progress_line(out, "trimrename id 0 round 14 size " + std::to_string(survivors), " maxnnid 32767"))
      << out;

  // Name k of the column lies in zbucket (k / 256, 77), slot k % 256, as the node's y and z:
  // 256 names for the nodes of V y 0, the next 256 for V y 1, and so on.
  for (u32 k = 0; k < NYZ1 - 1; k++) {
    const u32 entry = trimmer.bucket_matrix[k / Z1_COUNT][COLUMN].table(V_RENAME15_AT)[k % Z1_COUNT];
    ASSERT_EQ(entry, names.values[k]) << "name " << k;
    ASSERT_EQ(entry >> Z_LOG, k / 256) << "name " << k;
  }
  EXPECT_EQ(trimmer.bucket_matrix[1][COLUMN].table(V_RENAME15_AT)[0], names.values[256]);
  EXPECT_EQ(names.name.count(5), 0u) << "a single edge takes no name";
  u32 of_40 = 0;
  for (u32 p = 0; p < X_COUNT; p++)
    for (u32 i = 0; i < trimmer.bucket_matrix[p][COLUMN].size / 5; i++)
      of_40 += word5(trimmer.bucket_matrix[p][COLUMN], i) >> 22 == names.name.at(6);
  EXPECT_EQ(of_40, 40u);

  write_empty_lines(trimmer, true);
  write_line(trimmer, true, COLUMN, lay_out_line(named_column(NYZ1)));
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        (trimmer.trimrename<5, 5, true>(0, 14));
      },
      ExitedWithCode(1),
      "maxnnid 32768\nmean: round 14: column 77 needed 32768 first-level names, at most 32767 fit; no -m "
      "changes the rounds before it, so this nonce cannot be solved: start after it \\(-n\\) \\(condition "
      "\"maxnnid < NYZ1\" failed in .*\\)\n$");
}

struct node {
  u32 x, yz;
  auto operator<=>(const node&) const = default;
};
struct hand_edge {
  node u, v;
};

// Trims an explicit edge list the way one round does: by the side's counts, two or more.
std::vector<hand_edge> trim_side(const std::vector<hand_edge>& edges, bool v_side) {
  std::map<node, u32> count;
  for (const hand_edge& e : edges) count[v_side ? e.v : e.u]++;
  std::vector<hand_edge> kept;
  for (const hand_edge& e : edges)
    if (count[v_side ? e.v : e.u] >= 2) kept.push_back(e);
  return kept;
}

// A small random graph on two rows and three columns through rounds 14 and 15 and the last
// two rounds: each round keeps what the direct trimming keeps, and each final word, read
// through the second-level and then the first-level tables of its row and column, is the
// U and V node of a surviving edge.
TEST(RenamingRounds, FinalWordsLeadBackThroughAllFourTables) {
  std::mt19937 random(2024);
  std::set<node> taken;
  auto new_node = [&](u32 x) {
    for (;;) {
      const node n{x, u32(random() % Y_COUNT) << Z_LOG | u32(random() % EXTRA_Z)};
      if (taken.insert(n).second) return n;
    }
  };
  // Sparse enough that each of the four rounds drops edges.
  const u32 rows[] = {3, 100}, columns[] = {5, 6, 120};
  std::vector<node> us, vs;
  for (u32 i = 0; i < 80; i++) us.push_back(new_node(rows[i < 60 ? 0 : 1]));
  for (u32 i = 0; i < 60; i++) vs.push_back(new_node(columns[i % 3]));
  std::vector<hand_edge> edges;
  for (const node& u : us)
    for (u32 k = 0; k < 1 + random() % 3; k++) edges.push_back({u, vs[random() % vs.size()]});
  for (u32 i = 0; i < 10; i++) edges.push_back({us[random() % us.size()], new_node(columns[i % 3])});

  edgetrimmer trimmer(1, 68, false);
  write_empty_lines(trimmer, true);
  for (u32 vx : columns) {
    std::vector<line_edge> line;
    for (const hand_edge& e : edges)
      if (e.v.x == vx) line.push_back({e.u.x, e.v.yz >> Z_LOG, e.v.yz & Z_MASK, e.u.yz >> Z_LOG, e.u.yz & Z_MASK});
    write_line(trimmer, true, vx, lay_out_line(line));
  }

  std::vector<hand_edge> alive = trim_side(edges, true);
  trimmer.trimrename<5, 5, true>(0, 14);
  ASSERT_EQ(matrix_words(trimmer, 5), alive.size()) << "round 14";
  alive = trim_side(alive, false);
  trimmer.trimrename<5, 4, false>(0, 15);
  ASSERT_EQ(matrix_words(trimmer, 4), alive.size()) << "round 15";
  alive = trim_side(alive, true);
  trimmer.trimrename1<true>(0, 66);
  ASSERT_EQ(matrix_words(trimmer, 4), alive.size()) << "round 66";
  alive = trim_side(alive, false);
  trimmer.trimrename1<false>(0, 67);
  ASSERT_EQ(matrix_words(trimmer, 4), alive.size()) << "round 67";
  std::set<node> named_in_row_3;
  for (const hand_edge& e : alive)
    if (e.u.x == 3) named_in_row_3.insert(e.u);
  ASSERT_GT(named_in_row_3.size(), Z2_COUNT) << "row 3 must reach the table of its second zbucket";

  std::vector<std::tuple<u32, u32, u32, u32>> expected, found;
  for (const hand_edge& e : alive) expected.push_back({e.u.x, e.u.yz, e.v.x, e.v.yz});
  for (u32 ux = 0; ux < X_COUNT; ux++)
    for (u32 vx = 0; vx < X_COUNT; vx++) {
      const zbucket<BUCKETSIZE>& z = trimmer.bucket_matrix[ux][vx];
      for (u32 i = 0; i < z.size / 4; i++) {
        const u32 w = load4(z.bytes + 4 * i);
        ASSERT_EQ(w >> 22, 0u) << "word " << i << " of zbucket (" << ux << ", " << vx << ")";
        const u32 v2 = w & (NYZ2 - 1), u2 = w >> YZ2_LOG;
        const u32 v1 = trimmer.bucket_matrix[v2 / Z2_COUNT][vx].table(V_RENAME11_AT)[v2 % Z2_COUNT];
        const u32 u1 = trimmer.bucket_matrix[ux][u2 / Z2_COUNT].table(U_RENAME11_AT)[u2 % Z2_COUNT];
        ASSERT_LT(v1, NYZ1);
        ASSERT_LT(u1, NYZ1);
        const u32 v = trimmer.bucket_matrix[v1 / Z1_COUNT][vx].table(V_RENAME15_AT)[v1 % Z1_COUNT];
        const u32 u = trimmer.bucket_matrix[ux][u1 / Z1_COUNT].table(U_RENAME15_AT)[u1 % Z1_COUNT];
        found.push_back({ux, u, vx, v});
      }
    }
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}
#endif

}  // namespace
