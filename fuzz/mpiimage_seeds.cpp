// Writes the seed corpus of mpiimage_fuzz into a folder: MPI images the
// test image builder makes, good and damaged.
#include <string>
#include <vector>

#include "tests/support/FwImageBuilder.h"
#include "tests/support/MpiImageBuilder.h"

// Builds seven images in memory and then writes each to its own file, mpi_seed0 to mpi_seed6, in
// the folder named by the one argument. Most variants start from a fresh sample with one field
// changed, so each differs from the good image in one known way. The exit code is 2 for a wrong
// argument count and 1 for a failed write.
int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    std::vector<std::vector<U8>> seeds;
    seeds.push_back(mpibuild::firmwareImage(mpibuild::sampleFirmware(true)));
    seeds.push_back(mpibuild::firmwareImage(mpibuild::sampleFirmware(false)));
    mpibuild::FirmwareImage mpi2 = mpibuild::sampleFirmware(true);
    mpi2.mpi2 = true;
    seeds.push_back(mpibuild::firmwareImage(mpi2));
    mpibuild::FirmwareImage looping = mpibuild::sampleFirmware(true);
    looping.loopingChain = true;
    seeds.push_back(mpibuild::firmwareImage(looping));
    seeds.push_back(mpibuild::signedImage(mpibuild::sampleSigned()));
    mpibuild::SignedImage appFirst = mpibuild::sampleSigned();
    appFirst.firstName = "APP ";
    seeds.push_back(mpibuild::signedImage(appFirst));
    const std::vector<U8> flash = mpibuild::flashImage(mpibuild::sampleFlash(false));
    seeds.push_back(flash);
    // The number in a file name is the push order, so a seed added in the middle renumbers those
    // after it.
    for (size_t i = 0; i < seeds.size(); ++i) {
        if (!fwimage::write(dir + "/mpi_seed" + std::to_string(i), seeds[i]))
            return 1;
    }
    return 0;
}
