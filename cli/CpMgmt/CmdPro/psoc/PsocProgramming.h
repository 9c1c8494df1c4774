// Programming a board's PSoC microcontroller through the HBA access
// library's PSoC operation, over the bootloader protocol.
#pragma once

#include <string>

namespace psoc {

// `ctrlId` is the library's controller index; `image` a PSoC image (header
// "PSOC" or "PBLP") of `size` bytes. 0 on success, -1 or a bootloader
// status on failure; kBootloaderNotLeft when the bootloader was entered and
// could not be seen to have been left, whatever the rows took.
constexpr int kBootloaderNotLeft = -2;
// `taken`, when given, receives on a failure what the bootloader took of
// the run (the rows written, which application was set active), empty when
// it took nothing.
int PSOCProgramming(unsigned ctrlId, unsigned char* image, unsigned long long size,
                    std::string* taken = nullptr);

}  // namespace psoc
