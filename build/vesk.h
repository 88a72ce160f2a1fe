// vesk: console launcher; the runtime without its shell.
#pragma once

#define READS_PLENN_DIR true
#define RUNTIME_FIRST false
#define WITH_SHELL false
#define WINDOWED false
#define MISSING_CODE 1
