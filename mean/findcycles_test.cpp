// The cycle search on hand-made final words in mean15's single zbucket: where a walk ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mean/solver_ctx.h"

namespace {

#if X_LOG == 0

// A final word: the V node's name in bits 0-10, the U node's in bits 11-21.
u32 final_word(u32 uname, u32 vname) { return vname | uname << YZ2_LOG; }

struct CycleSearch : testing::Test {
  solver_ctx ctx{1, 68, false, true};

  void set_words(const std::vector<u32>& words) {
    zbucket<BUCKETSIZE>& z = ctx.trimmer->bucket_matrix[0][0];
    for (size_t i = 0; i < words.size(); i++) store4(z.bytes + 4 * i, words[i]);
    z.size = u32(4 * words.size());
    ctx.cuckoo_table = static_cast<u32*>(ctx.trimmer->lend_thread_buckets(CUCKOO_SIZE * sizeof(u32)));
    std::memset(ctx.cuckoo_table, 0xff, CUCKOO_SIZE * sizeof(u32));
  }
  std::string findcycles() {
    testing::internal::CaptureStdout();
    ctx.findcycles();
    return testing::internal::GetCapturedStdout();
  }
};

// A path of n edges u0-v0-u1-v1-..., inserted in order: each new edge's walk from the node it
// shares with the path crosses the whole path, one node more each time.
std::vector<u32> path_of(u32 n) {
  std::vector<u32> words;
  for (u32 i = 0; i < n; i++) words.push_back(final_word((i + 1) / 2, i / 2));
  return words;
}

TEST_F(CycleSearch, AWalkOfPathLimitNodesIsWalked) {
  set_words(path_of(PATH_LIMIT));
  const std::string out = findcycles();
  EXPECT_EQ(out.rfind("findcycles rdtsc: ", 0), 0u) << out;
  EXPECT_TRUE(ctx.sols.empty());
}

TEST_F(CycleSearch, ALongerWalkEndsTheSearchOfTheNonce) {
  set_words(path_of(PATH_LIMIT + 1));
  EXPECT_EQ(findcycles(), "maximum path length exceeded\n");
  EXPECT_TRUE(ctx.sols.empty());
}

TEST_F(CycleSearch, AWalkThatLoopsNamesTheLoop) {
  // Links no insertion makes: U node 2 and V node 3 lead to each other.
  set_words({final_word(1, 5)});
  ctx.cuckoo_table[2] = 3;
  ctx.cuckoo_table[3] = 2;
  EXPECT_EQ(findcycles(), "illegal    2-cycle from node 2\n");
}

TEST_F(CycleSearch, EachClosingEdgeReportsItsCycleAndIsNotInserted) {
  // A 4-cycle u0-v0-u1-v1-u0, then the same closing edge again, then a 2-cycle.
  set_words({final_word(0, 0), final_word(1, 0), final_word(1, 1), final_word(0, 1), final_word(0, 1),
             final_word(7, 7), final_word(7, 7)});
  const std::string out = findcycles();
  EXPECT_EQ(out.substr(0, out.find("findcycles")), "   4-cycle found\n   4-cycle found\n   2-cycle found\n");
}

TEST_F(CycleSearch, NoWordsNoCycles) {
  set_words({});
  const std::string out = findcycles();
  EXPECT_EQ(out.rfind("findcycles rdtsc: ", 0), 0u) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

#endif

}  // namespace
