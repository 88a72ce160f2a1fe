/*
 * Checks each lane-family member of this build against the one-lane siphash24. The tests cover
 * lane-by-lane agreement on 32 varied and 16 small inputs, that one call writes only its own lanes
 * and may hash in place, and that changing one lane changes no other.
 */
#include <gtest/gtest.h>

#include "cuckoo/siphash_lanes.h"

namespace {

const siphash_keys kKeys = {0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull,
                            0x1716151413121110ull, 0x1f1e1d1c1b1a1918ull};

typedef void lane_fn(const siphash_keys*, const u64*, u64*);

// lanes is how many words one call hashes, and the tests step through their arrays in strides of
// it. In the one-lane build siphash24xN is listed with 1.
struct member {
  const char* name;
  lane_fn* fn;
  int lanes;
};

// Every member of this build's lane family, against the one-lane reference.
const member kMembers[] = {
#if HASH_LANES == 8
    {"siphash24x4", siphash24x4, 4},
    {"siphash24x8", siphash24x8, 8},
    {"siphash24x16", siphash24x16, 16},
    {"siphash24xN", siphash24xN, 8},
#else
    {"siphash24x2", siphash24x2, 2},
    {"siphash24x4", siphash24x4, 4},
    {"siphash24xN", siphash24xN, 1},
#endif
};

// Inputs that exercise every byte of the word, so a wrong rotation shows.
u64 input_word(int i) { return 0x9e3779b97f4a7c15ull * u64(i + 1) ^ u64(i); }

TEST(Lanes, EveryMemberMatchesTheReferenceLaneByLane) {
  for (const member& m : kMembers) {
    alignas(32) u64 in[32], out[32];
    // Strides of 1, 2, 4, 8 or 16 each divide 32 exactly, so the calls together cover out[0..31]
    // with no gap or overrun.
    for (int start = 0; start < 32; start += m.lanes) {
      for (int i = 0; i < 32; i++) in[i] = input_word(i);
      m.fn(&kKeys, in + start, out + start);
    }
    for (int i = 0; i < 32; i++) EXPECT_EQ(out[i], siphash24(&kKeys, in[i])) << m.name << " lane " << i;
  }
}

TEST(Lanes, SixteenSmallInputsAgreeAcrossMembers) {
  for (const member& m : kMembers) {
    alignas(32) u64 in[16], out[16];
    for (int i = 0; i < 16; i++) in[i] = u64(i);
    for (int start = 0; start < 16; start += m.lanes) m.fn(&kKeys, in + start, out + start);
    for (int i = 0; i < 16; i++) EXPECT_EQ(out[i], siphash24(&kKeys, u64(i))) << m.name;
  }
}

TEST(Lanes, TouchesExactlyItsLanesAndMayHashInPlace) {
  for (const member& m : kMembers) {
    alignas(32) u64 buf[48];
    for (int i = 0; i < 48; i++) buf[i] = input_word(i);
    // The same pointer is passed as input and output, so a member must read all its lanes before
    // writing any. buf+16 is 128 bytes in, which keeps 32-byte alignment. For siphash24x16, words
    // 16 to 31 are hashed and words 32 to 47 must stay as filled.
    m.fn(&kKeys, buf + 16, buf + 16);
    for (int i = 0; i < 48; i++) {
      bool hashed = i >= 16 && i < 16 + m.lanes;
      EXPECT_EQ(buf[i], hashed ? siphash24(&kKeys, input_word(i)) : input_word(i))
          << m.name << " word " << i;
    }
  }
}

TEST(Lanes, OnlyTheChangedLaneChanges) {
  for (const member& m : kMembers) {
    alignas(32) u64 in[16], before[16], after[16];
    for (int i = 0; i < 16; i++) in[i] = 42;
    m.fn(&kKeys, in, before);
    // The last lane is the one changed. With one lane that is lane 0, and the test only checks
    // that the hashes of 42 and 43 differ.
    int changed = m.lanes - 1;
    in[changed] = 43;
    m.fn(&kKeys, in, after);
    for (int i = 0; i < m.lanes; i++) {
      if (i == changed)
        EXPECT_NE(after[i], before[i]) << m.name;
      else
        EXPECT_EQ(after[i], before[i]) << m.name;
    }
  }
}

}  // namespace
