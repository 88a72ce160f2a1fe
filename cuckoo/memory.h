// Memory for a solver's large tables, allocated once before the first nonce.
#pragma once

#include <cstddef>

// Zero-filled, on huge pages where the system allows (the solvers' accesses are spread over
// the whole table), and faulted in now so that page faults stay out of the first nonce's time.
// When the memory is not there the run ends with one line naming `what`, before any nonce.
// Zero bytes give a null pointer.
void* alloc_table(size_t bytes, const char* what);
// Releases what alloc_table gave for the same number of bytes.
void free_table(void* table, size_t bytes);
