// Writes the seed corpus of hba_bootrom_fuzz into a folder: new boot images
// and boot-ROM regions made with the test ROM builder, good and damaged, in
// the target's input layout (flash type, the new image's length, the image,
// the region).
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RomImageBuilder.h"

namespace {

std::vector<U8> input(U8 flashType, const std::vector<U8>& image, const std::vector<U8>& region) {
    std::vector<U8> b = {flashType, U8(image.size()), U8(image.size() >> 8)};
    b.insert(b.end(), image.begin(), image.end());
    b.insert(b.end(), region.begin(), region.end());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    using namespace rombuild;
    const std::vector<U8> flash = chain({x86Rom(), efiRom(), containerRom(kX86), containerRom(kEfi)});
    Rom zero = efiRom();
    zero.imageLength = 0;
    Rom far = x86Rom();
    far.pcirOffset = 0xFFF0;
    std::vector<U8> headers = componentBootImage(rom(x86Rom()));
    const std::vector<U8> efi = componentBootImage(rom(efiRom(0x00E6, true)));
    headers.insert(headers.end(), efi.begin(), efi.end());
    const std::vector<std::vector<U8>> seeds = {
        input(1, rom(fcodeRom()), flash),
        input(2, rom(efiRom(0x1234, true)), flash),
        input(0, chain({x86Rom(), efiRom(), fcodeRom()}), rom(fcodeRom())),
        input(0, chain({x86Rom(), zero}), chain({x86Rom(), zero, fcodeRom()})),
        input(2, rom(far), headers),
        input(4, componentBootImage(rom(x86Rom(0x00E6, true))), {}),
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(std::string(argv[1]) + "/bootrom_seed" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
        if (!out)
            return 1;
    }
    return 0;
}
