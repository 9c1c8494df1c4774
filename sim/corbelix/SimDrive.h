// The simulated drives behind a controller as pass-through reaches them: the
// SCSI device (SAS drives, and SATA and NVMe drives through the controller's
// translation), the ATA device of a SATA drive (STP, and ATA PASS-THROUGH)
// and the NVMe admin commands. Every answer is built from the drive's
// scenario entry and the firmware's own record of the drive, so a drive tells
// the same story on every road.
#pragma once

#include <string>
#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "sim/corbelix/SimSession.h"

namespace corbelixsim {

using Bytes = std::vector<U8>;

// One drive being talked to: its live scenario entry and the firmware record
// of it. A command that changes the drive writes through
// session.host.writable(doc), so one that only reads leaves the host as it was.
struct DriveContext {
    Session& session;
    const Json& doc;
    KX_PD_INFO info;
};

// The live scenario entry of a drive behind `ctrl` and the firmware's record
// of it; null when there is no such drive.
const Json* liveDrive(const Json& ctrl, U16 deviceId, KX_PD_INFO& info);

struct ScsiAnswer {
    U8 status = 0;  // SCSI status byte
    U8 sense[32] = {};
    Bytes data;
};
void checkCondition(ScsiAnswer& a, U8 key, U8 asc, U8 ascq);

// A SCSI command to the drive; `dataOut` is what the initiator sent.
ScsiAnswer scsiDriveAnswer(DriveContext& d, const U8* cdb, size_t cdbLen, const U8* dataOut,
                           size_t outLen);

// An ATA command (the registers of a host-to-device FIS) to a SATA drive.
struct AtaCommand {
    U8 command = 0;
    U16 features = 0;
    U16 count = 0;
    U64 lba = 0;
    U8 device = 0;
};
struct AtaAnswer {
    bool aborted = false;
    Bytes data;
};
AtaAnswer ataDriveAnswer(DriveContext& d, const AtaCommand& cmd, const U8* dataOut, size_t outLen);

// An NVMe admin command (the 64-byte submission-queue entry); false when the
// drive rejects it.
bool nvmeDriveAnswer(DriveContext& d, const U8* entry, Bytes& data);

// The drive's power-on hours and temperature as its logs report them.
U32 drivePowerOnHours(const DriveContext& d);
U8 driveTemperature(const DriveContext& d);

// The self-test (short, code 1, or extended, code 2) as a background
// operation: starts it (false when one runs), tells whether one is still
// running (progress in units of 1/65535) and stops it. A run that has ended
// is logged when the controller's operations are settled.
bool startSelfTest(DriveContext& d, U8 code);
bool selfTestRunning(DriveContext& d, U16* progress = nullptr);
void abortSelfTest(DriveContext& d);

// The ATA IDENTIFY DEVICE block of a SATA drive.
Bytes ataIdentify(const DriveContext& d);

// Checks a device's "phyErrors" member: the PHY's invalid dwords, running
// disparity errors, losses of dword synchronisation, reset problems and CRC
// errors.
void checkPhyErrors(const Json& parent, const std::string& at);
// Checks the pass-through members of a drive's scenario entry.
void checkDrivePassThruMembers(const Json& d, const std::string& at);

// ---- Firmware download (SimDriveFirmware.cpp) ----
// A SCSI command to device `deviceId` that the download engine serves: every
// command to an enclosure, and the firmware transfers (WRITE BUFFER in a
// microcode mode, ATA DOWNLOAD MICROCODE in ATA PASS-THROUGH) to a drive.
// False when it is neither; *a is then untouched.
bool firmwareRoad(Session& s, const Json& ctrl, U16 deviceId, const U8* cdb, size_t cdbLen,
                  const U8* data, size_t len, ScsiAnswer& a);
// DOWNLOAD MICROCODE reaching a SATA drive through STP; false when the drive
// aborts it.
bool ataDownloadMicrocode(DriveContext& d, const AtaCommand& cmd, const U8* data, size_t len);
// Checks the download members of a drive's or an enclosure's scenario entry.
void checkFirmwareMembers(const Json& device, const std::string& at);

}  // namespace corbelixsim
