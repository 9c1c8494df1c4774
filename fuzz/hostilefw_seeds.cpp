// hostilefw_seeds DIR: writes the answers of the built-in host to the
// reports the hostile-firmware target runs, as one seed in DIR.
#include <cstdio>
#include <fstream>

#include "fuzz/HostileFirmware.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hostilefw_seeds DIR\n");
        return 2;
    }
    if (!hostile::setUp()) {
        std::fprintf(stderr, "hostilefw_seeds: no controller on the simulated host\n");
        return 1;
    }
    const std::string seed = hostile::recordReports();
    std::ofstream(std::string(argv[1]) + "/builtin_host_answers", std::ios::binary) << seed;
    return seed.empty() ? 1 : 0;
}
