// veskh: console launcher; the runtime with its interactive shell, the package home always
// under the local application-data directory, the runtime tested first.
#pragma once

#define READS_PLENN_DIR false
#define RUNTIME_FIRST true
#define WITH_SHELL true
#define WINDOWED false
#define MISSING_CODE 1
