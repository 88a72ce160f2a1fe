// veskv: windowed launcher that opens no window; no input relay, both of the child's streams
// on standard output.
#pragma once

#define READS_PLENN_DIR true
#define RUNTIME_FIRST false
#define WITH_SHELL false
#define WINDOWED true
#define MISSING_CODE 2
