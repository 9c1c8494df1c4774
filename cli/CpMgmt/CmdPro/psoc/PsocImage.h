// The two PSoC image layouts: the single image ("PSOC" at byte 16) and the
// dual image ("PBLP" component header and two extended headers), and the
// bootloader data file each application carries.
#pragma once

#include <cstdint>

#include "cli/CpMgmt/CmdPro/psoc/PsocCyacd.h"

namespace psoc {

// One application's data file inside the image.
struct PsocApplication {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The applications of an image: one (single) or two. False for an image of
// neither layout or one whose headers point outside it or backwards; then
// *count is 0.
bool findPsocApplications(const uint8_t* image, uint64_t size, PsocApplication app[2], int* count);

// Whether every line of the data file fits `lineBuffer` (kMaxLineLength
// bytes) and its header line names a silicon and a known checksum type.
DataResult checkDataFile(const PsocApplication& app, char* lineBuffer, DataHeader* header);

}  // namespace psoc
