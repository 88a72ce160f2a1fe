// The nonce's text in the header.
#pragma once

#include "cuckoo/params.h"

// Writes exactly 12 bytes: base64 of the nonce's eight little-endian bytes, ending in "=".
void base64_encode_nonce(u64 nonce, char* out);
