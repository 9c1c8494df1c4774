// Firmware download into the devices behind an HBA adapter (sim/README.md,
// "Drive and expander firmware"): SCSI WRITE BUFFER (10-byte 0x3B and the
// 16-byte 0x96) in modes 05h, 07h, 0Eh and 0Fh to SAS and NVMe drives and to
// enclosure devices, ATA DOWNLOAD MICROCODE through ATA PASS-THROUGH (12) and
// (16) to SATA drives. The device reassembles the pieces in its download
// buffer, refuses what a drive refuses, and runs the image's revision once it
// is activated.
#pragma once

#include <cstdint>
#include <string>

#include "sim/hvk/HvkSim.h"

namespace hvksim {

// The target at `handle` answers a firmware download command; false when the
// CDB is none (or the target is not there), so that the target's other
// answers take it. `dataOut` holds the bytes the host delivered. *changed is
// set when the device's kept state changed. Call with the session lock held.
bool firmwareAnswers(Json& adapter, uint16_t handle, uint8_t lun, const uint8_t* cdb,
                     uint32_t cdbLength, const uint8_t* dataOut, uint32_t dataOutLength,
                     ScsiAnswer& a, bool* changed);

// Checks a target's firmware members; throws ScenarioError.
void checkFirmwareMembers(const Json& target, const std::string& at);

}  // namespace hvksim
