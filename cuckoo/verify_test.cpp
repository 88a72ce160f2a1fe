#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>

#include "cuckoo/test_keys.h"
#include "cuckoo/verify.h"

namespace {

typedef std::array<u32, PROOFSIZE> proof_t;
typedef std::array<u32, 2 * PROOFSIZE> ends_t;


// Solutions of the 15-bit graphs of an all-zero header.
const proof_t kProof81 = {
    0x436,  0xab7,  0xe21,  0x1065, 0x12bb, 0x1346, 0x13be, 0x15be, 0x16de, 0x17af, 0x1afb,
    0x1c75, 0x1efb, 0x239b, 0x27a8, 0x2961, 0x2bd8, 0x2e86, 0x32a4, 0x3318, 0x3345, 0x3b3b,
    0x419b, 0x45b7, 0x46cb, 0x47d1, 0x4a2e, 0x4eb3, 0x5197, 0x51a6, 0x5628, 0x5826, 0x61a4,
    0x66ac, 0x6778, 0x67ec, 0x68a2, 0x68ab, 0x6963, 0x6d63, 0x70e8, 0x7bdf};
const proof_t kProof91 = {
    0x431,  0x4c3,  0x626,  0x803,  0xb6b,  0xe51,  0x19a6, 0x1eb8, 0x2293, 0x2304, 0x261e,
    0x2ae6, 0x2c01, 0x2c03, 0x2d45, 0x2d99, 0x3024, 0x3223, 0x33da, 0x34a3, 0x3c80, 0x3ce5,
    0x4069, 0x4ad4, 0x4ed8, 0x507a, 0x5082, 0x578f, 0x5f2f, 0x6285, 0x64c4, 0x6950, 0x6b24,
    0x6c26, 0x6f8b, 0x70cc, 0x723b, 0x7391, 0x73de, 0x7965, 0x7d77, 0x7e8a};

TEST(Verify, StatusTexts) {
  const char* texts[] = {"OK", "wrong header length", "edge too big", "edges not ascending",
                         "endpoints don't match up", "branch in cycle", "cycle dead ends",
                         "cycle too short"};
  for (int i = 0; i < 8; i++) EXPECT_STREQ(errstr[i], texts[i]);
}

#if EDGE_LOG == 15
TEST(Verify, KnownSolutionsAreAccepted) {
  siphash_keys keys81 = keys_for_nonce(81), keys91 = keys_for_nonce(91);
  EXPECT_EQ(verify(kProof81.data(), &keys81), VERIFY_OK);
  EXPECT_EQ(verify(kProof91.data(), &keys91), VERIFY_OK);
  // Under another nonce's keys the same edges are no cycle.
  EXPECT_EQ(verify(kProof81.data(), &keys91), VERIFY_ENDPOINTS_MISMATCH);
}

TEST(Verify, SmallChangesToASolutionAreRejected) {
  siphash_keys keys = keys_for_nonce(81);
  proof_t swapped = kProof81;
  std::swap(swapped[10], swapped[11]);
  EXPECT_EQ(verify(swapped.data(), &keys), VERIFY_NOT_ASCENDING);

  proof_t repeated = kProof81;
  repeated[11] = repeated[10];
  EXPECT_EQ(verify(repeated.data(), &keys), VERIFY_NOT_ASCENDING);

  proof_t moved = kProof81;
  moved[20] += 1;  // still between its neighbours
  EXPECT_EQ(verify(moved.data(), &keys), VERIFY_ENDPOINTS_MISMATCH);

  proof_t too_big = kProof81;
  too_big[41] = EDGE_MASK + 1;
  EXPECT_EQ(verify(too_big.data(), &keys), VERIFY_EDGE_TOO_BIG);
}
#endif

// The lowest failing index decides, the range test before the order test at each index.
TEST(Verify, FirstFailingIndexDecides) {
  siphash_keys keys = keys_for_nonce(0);
  proof_t ascending;
  for (u32 i = 0; i < PROOFSIZE; i++) ascending[i] = EDGE_MASK - (PROOFSIZE - 1) + i;

  proof_t order_first = ascending;
  order_first[3] = order_first[2];
  order_first[20] = EDGE_MASK + 1;
  EXPECT_EQ(verify(order_first.data(), &keys), VERIFY_NOT_ASCENDING);

  proof_t range_first = ascending;
  range_first[30] = EDGE_MASK + 1;
  range_first[31] = 0;
  EXPECT_EQ(verify(range_first.data(), &keys), VERIFY_EDGE_TOO_BIG);

  // EDGE_MASK itself is a valid index: the proof fails later, on its endpoints.
  EXPECT_EQ(ascending[41], EDGE_MASK);
  EXPECT_EQ(verify(ascending.data(), &keys), VERIFY_ENDPOINTS_MISMATCH);
  EXPECT_EQ(EDGE_MASK + 1, EDGE_LOG == 29 ? 0x20000000u : 0x8000u);
}

TEST(Verify, RandomAscendingIndicesDoNotMatchUp) {
  std::mt19937 random(1);
  siphash_keys keys = keys_for_nonce(3);
  for (int trial = 0; trial < 50; trial++) {
    proof_t proof;
    for (u32& edge : proof) edge = random() & EDGE_MASK;
    std::sort(proof.begin(), proof.end());
    if (std::adjacent_find(proof.begin(), proof.end()) != proof.end()) continue;
    EXPECT_EQ(verify(proof.data(), &keys), VERIFY_ENDPOINTS_MISMATCH);
  }
}

// Lays a cycle of `length` edges from edge `first` on, over U and V nodes from `base`:
// edge j joins U node base + ceil(j/2) (mod length/2) and V node base + floor(j/2).
void lay_cycle(ends_t& ends, u32 first, u32 length, u32 base) {
  for (u32 j = 0; j < length; j++) {
    ends[2 * (first + j)] = base + ((j + 1) / 2) % (length / 2);
    ends[2 * (first + j) + 1] = base + j / 2;
  }
}

TEST(Verify, CycleChecksOnEndpoints) {
  ends_t one_cycle;
  lay_cycle(one_cycle, 0, 42, 1000);

  ends_t two_cycles;
  lay_cycle(two_cycles, 0, 20, 1000);
  lay_cycle(two_cycles, 20, 22, 2000);

  ends_t parallel_pairs;
  for (u32 n = 0; n < PROOFSIZE; n++) {
    parallel_pairs[2 * n] = 1000 + n / 2;
    parallel_pairs[2 * n + 1] = 3000 + n / 2;
  }

  // Two cycles joined at one U node: four proof edges meet there.
  ends_t figure_eight = two_cycles;
  for (u32 k = 0; k < 2 * PROOFSIZE; k += 2)
    if (figure_eight[k] == 2000) figure_eight[k] = 1000;

  // The branching node lies on two cycles that the walk from edge 0 never meets.
  ends_t distant_branch;
  lay_cycle(distant_branch, 0, 14, 1000);
  lay_cycle(distant_branch, 14, 14, 2000);
  lay_cycle(distant_branch, 28, 14, 3000);
  for (u32 k = 0; k < 2 * PROOFSIZE; k += 2)
    if (distant_branch[k] == 3000) distant_branch[k] = 2000;

  // XORs still vanish, but three U nodes lose their partner.
  ends_t dead_end = one_cycle;
  const u32 p = 1u << 20, q = 1u << 21;
  dead_end[2 * 9] = p;
  dead_end[2 * 10] = q;
  dead_end[2 * 11] = p ^ q ^ dead_end[2 * 11];

  ends_t mismatch = one_cycle;
  mismatch[2 * 5 + 1] ^= 1;

  const struct {
    const char* name;
    const ends_t& ends;
    int status;
  } cases[] = {
      {"one 42-cycle", one_cycle, VERIFY_OK},
      {"cycles of 20 and 22", two_cycles, VERIFY_TOO_SHORT},
      {"21 parallel pairs", parallel_pairs, VERIFY_TOO_SHORT},
      {"figure eight", figure_eight, VERIFY_BRANCH},
      {"branch off the walk", distant_branch, VERIFY_TOO_SHORT},
      {"dead end", dead_end, VERIFY_DEAD_END},
      {"endpoints off by one", mismatch, VERIFY_ENDPOINTS_MISMATCH},
  };
  for (const auto& c : cases) EXPECT_EQ(verify_endpoints(c.ends.data()), c.status) << c.name;
}

}  // namespace
