/*
 * Pins the endpoint hash and key derivation to known values. The tests cover raw hashes under
 * nonce zero, the nodes of known edges for both edge sizes, the last edge's input, the parity and
 * range of graph-wide nodes, and which header bytes setheader and setkeys read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cuckoo/test_keys.h"
#include "cuckoo/siphash.h"

namespace {


TEST(Siphash, HashOfTheFirstInputsUnderNonceZero) {
  siphash_keys keys = keys_for_nonce(0);
  EXPECT_EQ(siphash24(&keys, 0), 0x4a4a023d20d92fffull);
  EXPECT_EQ(siphash24(&keys, 1), 0x0718a53388f9ac19ull);
}

// The expected nodes are given for both edge sizes: u29/v29 for EDGE_LOG 29 and u15/v15 otherwise,
// picked below.
struct endpoint_case {
  u64 nonce;
  u32 edge;
  u32 u29, v29, u15, v15;
};

TEST(Siphash, EndpointsOfKnownEdges) {
  const endpoint_case cases[] = {
      {0, 0, 14233599, 150580249, 12287, 11289},
      {0, 1, 249874635, 474043021, 18635, 21133},
      {1, 0, 212397292, 338811589, 27884, 23237},
  };
  for (const endpoint_case& c : cases) {
    siphash_keys keys = keys_for_nonce(c.nonce);
    u32 u = EDGE_LOG == 29 ? c.u29 : c.u15;
    u32 v = EDGE_LOG == 29 ? c.v29 : c.v15;
    EXPECT_EQ(sipnode(&keys, c.edge, 0), u) << "nonce " << c.nonce << " edge " << c.edge;
    EXPECT_EQ(sipnode(&keys, c.edge, 1), v) << "nonce " << c.nonce << " edge " << c.edge;
    // Graph-wide nodes are 2·node + side. For nonce 0, edge 0 at 2^15 edges: u 12287 gives 24574
    // and v 11289 gives 22579.
    EXPECT_EQ(sipnode_(&keys, c.edge, 0), 2 * u);
    EXPECT_EQ(sipnode_(&keys, c.edge, 1), 2 * v + 1);
  }
}

TEST(Siphash, LastEdgeHashesItsInputWithoutWrapping) {
  siphash_keys keys = keys_for_nonce(0);
  u32 last_input = 2 * EDGE_MASK + 1;  // 0x3fffffff or 0xffff
  // The largest input, 2·EDGE_MASK + 1, still fits in 32 bits for both sizes, so sipnode's u32
  // product hashes the same word as a direct call.
  EXPECT_EQ(sipnode(&keys, EDGE_MASK, 1), u32(siphash24(&keys, last_input)) & EDGE_MASK);
  EXPECT_EQ(last_input, EDGE_LOG == 29 ? 0x3fffffffu : 0xffffu);
}

TEST(Siphash, GraphWideNodesKeepTheirSideAndRange) {
  siphash_keys keys = keys_for_nonce(7);
  for (u32 edge = 0; edge < 4096; edge++) {
    u32 u = sipnode_(&keys, edge, 0), v = sipnode_(&keys, edge, 1);
    ASSERT_EQ(u % 2, 0u);
    ASSERT_EQ(v % 2, 1u);
    // With 2^15 edges, graph-wide nodes lie below 65536.
    ASSERT_LT(u, 2 * EDGE_COUNT);
    ASSERT_LT(v, 2 * EDGE_COUNT);
  }
}

TEST(Siphash, SetheaderHashesOnlyThePrefix) {
  char header[HEADER_BYTES] = {};
  siphash_keys whole, prefix, changed_tail;
  setheader(header, HEADER_BYTES, &whole);
  // Only the first 40 bytes are hashed, so a change at byte 50 leaves the keys as they were.
  // Hashing all 80 bytes gives different keys.
  setheader(header, 40, &prefix);
  header[50] = 1;
  setheader(header, 40, &changed_tail);
  EXPECT_NE(whole.k0, prefix.k0);
  EXPECT_EQ(std::memcmp(&prefix, &changed_tail, sizeof prefix), 0);
}

TEST(Siphash, SetkeysReadsLittleEndianWords) {
  char digest[32];
  for (int i = 0; i < 32; i++) digest[i] = char(i);
  siphash_keys keys;
  setkeys(&keys, digest);
  // Digest bytes 0 to 7 form k0 with byte 0 lowest. The next three groups of eight bytes form k1
  // to k3 the same way.
  EXPECT_EQ(keys.k0, 0x0706050403020100ull);
  EXPECT_EQ(keys.k1, 0x0f0e0d0c0b0a0908ull);
  EXPECT_EQ(keys.k2, 0x1716151413121110ull);
  EXPECT_EQ(keys.k3, 0x1f1e1d1c1b1a1918ull);
}

}  // namespace
