/*
 * Checks the nonce text against known encodings, and that encoding writes exactly its twelve
 * bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "cuckoo/nonce.h"

namespace {

TEST(NonceText, KnownNonces) {
  const struct {
    u64 nonce;
    const char* text;
  } cases[] = {
      {0, "AAAAAAAAAAA="},
      {1, "AQAAAAAAAAA="},
      {2, "AgAAAAAAAAA="},
      {255, "/wAAAAAAAAA="},
      {256, "AAEAAAAAAAA="},
      {1000000, "QEIPAAAAAAA="},
      {0x0123456789abcdefull, "782riWdFIwE="},
      {~u64(0), "//////////8="},
  };
  for (const auto& c : cases) {
    char out[12];
    base64_encode_nonce(c.nonce, out);
    EXPECT_EQ(std::string(out, 12), c.text) << c.nonce;
  }
}

TEST(NonceText, WritesExactlyTwelveBytes) {
  char header[80];
  for (int i = 0; i < 80; i++) header[i] = char(0xa5);
  // Offset 44 is where the nonce text goes in the header. The 0xa5 fill on either side shows any
  // byte written before or after the twelve.
  base64_encode_nonce(~u64(0), header + 44);
  EXPECT_EQ(header[43], char(0xa5));
  EXPECT_EQ(header[56], char(0xa5));
  EXPECT_EQ(std::string(header + 44, 12), "//////////8=");
}

}  // namespace
