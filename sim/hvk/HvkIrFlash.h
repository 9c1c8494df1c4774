// The flash of an integrated-RAID adapter: its firmware region is one MPI 2
// firmware image (the header at offset 0, the supported devices and the
// NVDATA image chained from it), and its firmware judges a downloaded image
// as such (sim/README.md, "Integrated-RAID flash").
#pragma once

#include <cstdint>
#include <vector>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

// The firmware image an IR adapter keeps, laid out from `fw` (the scenario's
// images.firmware, may be null) and the adapter's identity.
std::vector<uint8_t> irFirmwareImage(const Json& adapter, const Json& fw);

// The versions of an IR image (0 when it has none).
uint32_t irImageFwVersion(const std::vector<uint8_t>& image);
uint32_t irImageNvdataVersion(const std::vector<uint8_t>& image);

// The firmware's judgement of a whole downloaded firmware image: 0, or the
// IOCStatus that refuses it (0x0007: words not adding up to 0, another
// product, no supported-devices entry or NVDATA for this adapter).
uint16_t irJudgeFirmware(const Json& adapter, const std::vector<uint8_t>& image);

}  // namespace hvksim
