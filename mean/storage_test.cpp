// The storage of the mean solver: the work split of a round, the cursors that fill
// zbuckets, and where the tables lie in a matrix zbucket.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "mean/edgetrimmer.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace {

using testing::ExitedWithCode;

struct split_case {
  u32 nthreads, id, first, last;
};

TEST(WorkSplit, GivesEachWorkerItsShareOfTheItems) {
#if EDGE_LOG == 29
  const split_case cases[] = {
      {1, 0, 0, 128},   {3, 0, 0, 42},   {3, 1, 42, 85},  {3, 2, 85, 128},
      {200, 0, 0, 0},   {200, 1, 0, 1},  {200, 2, 1, 1},  {200, 3, 1, 2}, {200, 199, 127, 128},
  };
#else
  // The single item goes to the last worker.
  const split_case cases[] = {{1, 0, 0, 1}, {2, 0, 0, 0}, {2, 1, 0, 1}, {3, 1, 0, 0}, {3, 2, 0, 1}};
#endif
  for (const split_case& c : cases) {
    const work_span s = work_split(c.id, c.nthreads);
    EXPECT_EQ(s.first, c.first) << "thread " << c.id << " of " << c.nthreads;
    EXPECT_EQ(s.last, c.last) << "thread " << c.id << " of " << c.nthreads;
  }
}

TEST(WorkSplit, SharesFollowOneAnotherAndCoverEveryItemOnce) {
  for (u32 n : {1u, 2u, 3u, 5u, 7u, 64u, 127u, 128u, 129u, 200u, 1000u, 100000u}) {
    u32 next = 0;
    for (u32 id = 0; id < n; id++) {
      const work_span s = work_split(id, n);
      ASSERT_EQ(s.first, next) << "thread " << id << " of " << n;
      ASSERT_LE(s.first, s.last) << "thread " << id << " of " << n;
      next = s.last;
    }
    EXPECT_EQ(next, X_COUNT) << n << " threads";
  }
}

// Zbuckets of 40 bytes: 8 words of 5 bytes or 10 of 4.
constexpr u32 CAP = 40;

template <class Word>
class WriteCursorsDeathTest : public testing::Test {
 protected:
  static constexpr u32 WORD = Word::value;
  static constexpr u64 word(u32 i) { return (u64(0xa5) << (8 * WORD - 8)) + i; }

  // As with the solver's own zbuckets, AddressSanitizer reports any access past the 3 bytes
  // of slack that the 8-byte store of a last 5-byte word reaches.
  WriteCursorsDeathTest() : z(X_COUNT) {
    for (u32 x = 0; x < X_COUNT; x++) {
      cursors.point(x, z[x]);
#ifdef __SANITIZE_ADDRESS__
      ASAN_POISON_MEMORY_REGION(z[x].slack + 3, sizeof z[x].slack - 3);
#endif
    }
  }
  ~WriteCursorsDeathTest() override {
#ifdef __SANITIZE_ADDRESS__
    for (zbucket<CAP>& b : z) ASAN_UNPOISON_MEMORY_REGION(b.slack, sizeof b.slack);
#endif
  }
  u64 read(u32 x, u32 i) const {
    u64 w = 0;
    std::memcpy(&w, z[x].bytes + WORD * i, WORD);
    return w;
  }

  std::vector<zbucket<CAP>> z;
  write_cursors<CAP, WORD> cursors;
};

using word_sizes = testing::Types<std::integral_constant<u32, 5>, std::integral_constant<u32, 4>>;
TYPED_TEST_SUITE(WriteCursorsDeathTest, word_sizes);

// Dropped words in between are overwritten; a zbucket takes words up to its very end, a
// word dropped there writes nothing past it, and one more kept word ends the run.
TYPED_TEST(WriteCursorsDeathTest, KeepSurvivorsInOrderUpToTheCapacity) {
  constexpr u32 WORD = TestFixture::WORD, LAST = X_COUNT - 1;
  auto& cursors = this->cursors;
  std::vector<u64> kept, kept_first;  // in the last zbucket, and in zbucket 0 (mean29)
  for (u32 i = 0; kept.size() < CAP / WORD; i++) {
    const bool survives = i % 3 != 1;
    cursors.put(LAST, this->word(i), survives);
    if (survives) kept.push_back(this->word(i));
    if (LAST > 0) {
      cursors.put(0, this->word(i), i % 2 == 0);
      if (i % 2 == 0) kept_first.push_back(this->word(i));
    }
  }
  std::memset(this->z[LAST].slack, 0xee, 3);
  cursors.put(LAST, this->word(999), false);
  for (u32 i = 0; i < 3; i++) ASSERT_EQ(this->z[LAST].slack[i], 0xee);

  EXPECT_EQ(cursors.close(), WORD * (kept.size() + kept_first.size()));
  EXPECT_EQ(this->z[LAST].size, CAP);
  for (u32 i = 0; i < kept.size(); i++) EXPECT_EQ(this->read(LAST, i), kept[i]) << "word " << i;
  if (LAST > 0) {
    EXPECT_EQ(this->z[0].size, WORD * kept_first.size());
    for (u32 i = 0; i < kept_first.size(); i++) EXPECT_EQ(this->read(0, i), kept_first[i]) << "word " << i;
  }

  EXPECT_EXIT(cursors.put(LAST, this->word(1000)), ExitedWithCode(1),
              "mean: u32 zbucket<BUCKETSIZE>::setsize.*BUCKETSIZE = 40;.*condition \"size <= BUCKETSIZE\" failed");
}

TEST(MatrixZbucket, TablesLieBackToBackUpToTheEndOfTheBytes) {
#if EDGE_LOG == 29
  EXPECT_EQ(U_RENAME11_AT, 110464u);
  EXPECT_EQ(V_RENAME11_AT, 110528u);
  EXPECT_EQ(U_RENAME15_AT, 110592u);
  EXPECT_EQ(V_RENAME15_AT, 111616u);
  EXPECT_EQ(EDGES_AT, 112640u);
#else
  // No first-level tables.
  EXPECT_EQ(U_RENAME11_AT, 73728u);
  EXPECT_EQ(V_RENAME11_AT, 81920u);
  EXPECT_EQ(U_RENAME15_AT, EDGES_AT);
  EXPECT_EQ(EDGES_AT, 90112u);
#endif
  EXPECT_EQ(EDGES_AT + 4 * NTRIMMEDZ, BUCKETSIZE);
}

}  // namespace
