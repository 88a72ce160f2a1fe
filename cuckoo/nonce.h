// The nonce's text in the header.
#pragma once

#include "cuckoo/siphash.h"

// Writes exactly 12 bytes: base64 of the nonce's eight little-endian bytes, ending in "=".
void base64_encode_nonce(u64 nonce, char* out);

// The nonce's text at its place in the 80-byte header, then the keys of the whole header.
void setnonce(char* header, u64 nonce, siphash_keys* keys);
