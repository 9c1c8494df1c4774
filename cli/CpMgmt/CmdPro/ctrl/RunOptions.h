// The options a command may end with that set how the run prints and logs
// (logfile, nolog, kxonly) and not what the command does: a processor that
// judges its properties passes over them.
#pragma once

#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/TknZer/TokenIds.h"

inline bool isRunOption(int key) {
    return key == TOKEN_LOG_FILE || key == TOKEN_NOLOG || key == TOKEN_KXONLY;
}

// How many of the run options the command carries (each counted once).
inline int runOptionCount(const KeyValueAdapter& attributes) {
    int n = 0;
    for (int option : {TOKEN_LOG_FILE, TOKEN_NOLOG, TOKEN_KXONLY})
        n += attributes.count(option) > 0 ? 1 : 0;
    return n;
}
