// Writes the seed corpus of psoc_image_fuzz into a folder: single and dual
// PSoC images the test builder makes, good and damaged.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/PsocImageBuilder.h"

// Collects four images, two default and two altered, and writes them as psoc_seed0 to psoc_seed3
// in the folder given as the only argument. A wrong argument count ends with 2, and a file that
// cannot be opened or fully written ends with 1.
int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    using namespace psocbuild;
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(defaultSingleImage());
    seeds.push_back(defaultDualImage());
    DualImage backwards;
    backwards.app0 = application(kApp0First, kApp0First + 1, 1).text();
    backwards.app1 = application(kApp1First, kApp1First + 1, 2).text();
    backwards.secondOffset = 256;
    seeds.push_back(dualImage(backwards));
    SingleImage past;
    past.data = application(kApp0First, kApp0First + 2, 3).text();
    // 16 short of 2^32: in 32-bit arithmetic, adding an offset of 16 or more wraps to a small
    // number.
    past.dataSize = 0xFFFFFFF0u;
    seeds.push_back(singleImage(past));
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string name = std::string(argv[1]) + "/psoc_seed" + std::to_string(i);
        FILE* f = std::fopen(name.c_str(), "wb");
        if (!f || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size())
            return 1;
        std::fclose(f);
    }
    return 0;
}
