// Writes the seed corpus of hba_flashimage_fuzz into a folder: IT firmware
// images and packages the test image builder makes, good and damaged, each
// behind the byte that tells the target how to take it.
#include <string>
#include <vector>

#include "tests/support/FwImageBuilder.h"
#include "tests/support/MpiImageBuilder.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    struct Seed {
        U8 how;
        std::vector<U8> bytes;
    };
    std::vector<Seed> seeds;
    mpibuild::ItFirmware good;
    seeds.push_back({1, mpibuild::itFirmware(good)});
    seeds.push_back({1 | 4, mpibuild::itFirmware(good)});
    mpibuild::ItFirmware older;
    older.component = false;
    seeds.push_back({0, mpibuild::itFirmware(older)});
    seeds.push_back({4, mpibuild::itFirmware(older)});
    mpibuild::ItFirmware looping;
    looping.withDevices = false;
    looping.loopingChain = true;
    seeds.push_back({1 | 4, mpibuild::itFirmware(looping)});
    mpibuild::ItFirmware damaged;
    damaged.deviceCount = 250;
    damaged.nvdata[0].identityUnits = 0x3F;
    damaged.hw.length = 0x7000;
    seeds.push_back({1, mpibuild::itFirmware(damaged)});
    mpibuild::FmpPackage package;
    package.entries = {{1, mpibuild::itFirmware(good), {}, {}}, {2, std::vector<U8>(1024, 0x55), {}, {}}};
    seeds.push_back({2, mpibuild::fmpPackage(package)});
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::vector<U8> bytes(1, seeds[i].how);
        bytes.insert(bytes.end(), seeds[i].bytes.begin(), seeds[i].bytes.end());
        if (!fwimage::write(dir + "/flash_seed" + std::to_string(i), bytes))
            return 1;
    }
    return 0;
}
