/*
 * Writes the nonce into the header as base64 text, then derives new keys from the whole header.
 */
#include "cuckoo/nonce.h"

void base64_encode_nonce(u64 nonce, char* out) {
  static const char encoding_table[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  u8 bytes[9];
  for (int i = 0; i < 8; i++) bytes[i] = u8(nonce >> (8 * i));
  bytes[8] = 0;
  for (int group = 0; group < 3; group++) {
    const u8* b = bytes + 3 * group;
    u32 d = u32(b[0]) << 16 | u32(b[1]) << 8 | b[2];
    out[4 * group + 0] = encoding_table[d >> 18];
    out[4 * group + 1] = encoding_table[(d >> 12) & 63];
    out[4 * group + 2] = encoding_table[(d >> 6) & 63];
    out[4 * group + 3] = encoding_table[d & 63];
  }
  out[11] = '=';
}

void setnonce(char* header, u64 nonce, siphash_keys* keys) {
  base64_encode_nonce(nonce, header + NONCE_OFFSET);
  setheader(header, HEADER_BYTES, keys);
}
