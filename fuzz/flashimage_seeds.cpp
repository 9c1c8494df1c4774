// Writes the seed corpus of flashimage_fuzz into a folder: images the test
// image builder makes, good and damaged.
#include <string>
#include <vector>

#include "tests/support/FwImageBuilder.h"

// The exit code is 2 for a wrong argument count and 1 when a seed can't be written.
int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    const U32 word = 0x6B3E9D12;
    std::vector<fwimage::Image> images;
    images.push_back({word, {fwimage::app("5.310.00-4200", "52.31.0-5300"),
                             fwimage::component("BIOS", "7.31.00.0")}, 0});
    images.push_back({word, {fwimage::gasGauge("6635-03A", {0x82, 0x10, 0, 'K', 'X'})}, 0});
    fwimage::Component psoc = fwimage::component("PBLP", "26");
    // These are two of the keys the fuzz target looks up in a component's environment block.
    psoc.env = {{"BASE_PART_NUMBER", "3088"}, {"FW", "27"}};
    images.push_back({word, {fwimage::app("5.310.00-4200", ""), psoc}, 0});
    fwimage::Component zero = fwimage::component("BIOS", "7.31");
    // A scan that stepped by this size alone would never move on.
    zero.flashSize = 0;
    images.push_back({word, {zero}, 0});
    fwimage::Component env = fwimage::app("5.310.00-4200", "52.31.0-5300");
    // Adding 0x100 or more to this offset wraps round in 32 bits, so a plain sum could look in
    // range.
    env.environmentOffset = 0xFFFFFF00;
    images.push_back({word, {env}, 0});
    fwimage::Component vpd = fwimage::gasGauge("6635-03A", {1, 2, 3});
    // Far larger than the 4 MiB the target accepts as input.
    vpd.vpdSize = 0x7FFFFFFF;
    images.push_back({word, {vpd}, 0});
    // Position in the list gives the name, seed0 to seed5; the first failed write stops the run
    // and leaves earlier seeds in place.
    for (size_t i = 0; i < images.size(); ++i) {
        if (!fwimage::write(dir + "/seed" + std::to_string(i), fwimage::build(images[i])))
            return 1;
    }
    return 0;
}
