// The program's variant, from the configuration header its build names in LAUNCHER_CONFIG.
#include "flow.h"

#include LAUNCHER_CONFIG

const launcher::variant launcher::this_variant = {
    .reads_plenn_dir = READS_PLENN_DIR,
    .runtime_first = RUNTIME_FIRST,
    .shell = WITH_SHELL,
    .windowed = WINDOWED,
    .missing_code = MISSING_CODE,
};
