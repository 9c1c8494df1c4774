// hostilefw_seeds DIR: writes the answers of the built-in host to each
// command the hostile-firmware target runs, one seed per command in DIR, and
// checks that each seed, replayed, takes its command down the same requests
// and uses every byte of its script.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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
    std::vector<size_t> requests;
    const std::vector<std::string> seeds = hostile::recordSeeds(&requests);
    int status = 0;
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string& seed = seeds[i];
        if (seed.size() <= 1) {
            std::fprintf(stderr, "hostilefw_seeds: command %zu: no answers recorded\n", i);
            status = 1;
            continue;
        }
        const hostile::Use use =
            hostile::runInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
        if (use.requests != requests[i] || use.left != 0) {
            std::fprintf(stderr,
                         "hostilefw_seeds: command %zu: the replay sent %zu requests (%zu "
                         "recorded) and left %zu bytes\n",
                         i, use.requests, requests[i], use.left);
            status = 1;
        }
        std::ofstream(std::string(argv[1]) + "/builtin_host_" + std::to_string(i),
                      std::ios::binary)
            << seed;
    }
    return status;
}
