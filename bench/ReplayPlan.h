// The request plan of a replay: the read requests of one command's run, taken
// from the simulator's transcript, in a form read back without parsing JSON.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libmods/PelUtil/TvTypes.h"

namespace bench {

// Library: a request to the RAID access library; HvkOpen, HvkInvoke, HvkMpi:
// a call of the HBA platform (its transcript, hvk-transcript.jsonl).
enum class Kind : U8 {
    Library = 0,
    Dcmd = 1,
    Scsi = 2,
    Stp = 3,
    Nvme = 4,
    Smp = 5,
    HvkOpen = 6,    // a management channel opened (and begun): ctrlId the minor, opcode the version
    HvkInvoke = 7,  // a driver callback but an MPI request: opcode, dataSize its record, target a handle
    HvkMpi = 8,     // one MPI request on the native channel (callback 27), below
};

struct PlannedRequest {
    Kind kind = Kind::Library;
    U8 cmdType = 0;
    U8 cmd = 0;
    U8 extConfig = 0;  // AppsSupportEXTConfig of an init
    U32 ctrlId = 0;
    U32 dataSize = 0;  // of the library record
    U8 dir = 0;
    U32 opcode = 0;
    U32 target = 0;
    U8 device = 0;  // SCSI: 1 a drive, 0 a virtual drive
    U8 lun = 0;     // SCSI lun; SMP port
    U32 length = 0;          // the data (DCMD transfer, SCSI/STP/NVMe data, SMP response)
    U32 responseLength = 0;  // STP FIS response; SMP request
    U32 flags = 0;           // STP flags; NVMe flags
    U64 sasAddress = 0;
    U8 headLength = 0;  // SCSI: the CDB length
    // DCMD mailbox (12), SCSI CDB (16), STP FIS (20), NVMe opcode and command
    // dword 10 (5), SMP function (1).
    U8 head[20] = {};
    // NVMe: the whole submission entry when the transcript names it ("command"),
    // else zero and the entry is built from the opcode and dword 10 of head.
    U8 nvmeCommand[64] = {};
    bool hasNvmeCommand = false;
    // HvkMpi: ctrlId the minor, cmd the MPI function, dataSize the message
    // size, length the data read, responseLength the data written, flags the
    // timeout, target the device handle, lun the LUN (SMP the port, IO UNIT
    // CONTROL the phy), headLength the CDB's; head the CDB, the SATA command
    // FIS, the NVMe opcode, the SMP function, the IO unit operation; for
    // CONFIG: action, page type, number, extended type, address (4, little-
    // endian), page length, extended page length (2); for FW UPLOAD: the
    // image type, then at 4 the offset (opcode the size asked); for the
    // enclosure processor: the action, enclosure handle (2), slot (2); for
    // SMP at 1 the phy; for RAID ACTION the action, the volume's handle (2),
    // the physical disk number, then at 4 the action data word.
    // HvkMpi: the reply and sense room the tool gave, when the transcript
    // names them (0: not named, the client's own defaults).
    U32 replySize = 0;
    U32 senseSize = 0;
};

struct PlanSummary {
    size_t requests = 0;     // every library call of the run
    size_t replayed = 0;     // in the plan
    size_t notReplayed = 0;  // changed the host, or carried data to the firmware
    size_t repeats = 0;      // reads of a request already read since the last change
    // Replayed with a zeroed data area where the tool handed the firmware
    // input (direction both): the transcript keeps sizes, never data, so the
    // firmware may answer these otherwise than it answered the tool.
    size_t withoutData = 0;
    std::map<std::string, size_t> repeated;  // request → times it was read again
};

// Plans the replay of the run of the process that opened the transcript's
// first session (its init line; all lines when there is none). False with
// the reason when a line cannot be planned.
bool planFromTranscript(const std::vector<nlohmann::json>& lines, std::vector<PlannedRequest>& plan,
                        PlanSummary& summary, std::string& error);

// Adds the platform calls of the same run from the HBA platform's
// transcript (the process that opened its first session; all lines when no
// session line names one): channel opens, driver callbacks and MPI requests.
// Host calls (files, programs, the clock's polls) are not replayed, nor
// requests that change the adapter or carry data to it.
bool planFromHvkTranscript(const std::vector<nlohmann::json>& lines, std::vector<PlannedRequest>& plan,
                           PlanSummary& summary, std::string& error);

nlohmann::json summaryJson(const PlanSummary& summary);

bool writePlan(const std::string& file, const std::vector<PlannedRequest>& plan, std::string& error);
bool readPlan(const std::string& file, std::vector<PlannedRequest>& plan, std::string& error);

}  // namespace bench
