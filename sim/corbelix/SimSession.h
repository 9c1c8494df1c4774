// One library session (QJ_INIT_LIB to QJ_EXIT_LIB) and one request on its way
// through the simulated RAID access library.
#pragma once

#include <optional>
#include <string>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/System/KxDrvDriverVersion.h"
#include "sim/corbelix/SimFaults.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimJson.h"
#include "sim/corbelix/SimStore.h"
#include "sim/corbelix/SimTranscript.h"

namespace corbelixsim {

struct Session {
    bool initialised = false;
    std::string dir;  // empty: no state folder, the host lives in memory only
    FolderLock lock;
    Host host;
    Faults faults;
    Transcript transcript;
    bool dirty = false;  // the host changed since it was last written
};

struct Call {
    QJ_LIB_CMD_PARAM_T* param = nullptr;
    Json line;  // the transcript line being built
    std::optional<FaultAction> fault;
    bool endSession = false;  // release the session once the line is written

    // Copies an answer into the caller's area, never more than `capacity`
    // bytes and, under a short-data fault, never more than it allows.
    size_t deliver(void* dst, size_t capacity, const void* src, size_t n) const;
};

// The controller whose library index the request's ctrlId names, or null.
const Json* addressedController(const Session& s, Call& c);

// Matches the fault list; a status or busy fault ends the request with its
// status (true and *status set), other faults ride along on `c.fault`.
bool faultAnswers(Session& s, Call& c, const RequestKey& key, U32* status);

// Command handlers; each returns the status the entry answers.
U32 handleDcmd(Session& s, Call& c);
U32 handleScsi(Session& s, Call& c);
U32 handleStp(Session& s, Call& c);
U32 handleNvme(Session& s, Call& c);
U32 handleSmp(Session& s, Call& c);

// Firmware answers built from the host.
void fillCtrlInfo(const Json& host, const Json& ctrl, KX_CTRL_INFO& out);
// The 24-byte OEM and readiness record (opcode 0x010E8481).
constexpr size_t kOemInfoSize = 24;
void fillOemInfo(const Json& ctrl, U8 (&out)[kOemInfoSize]);
void fillPciInfo(const Json& ctrl, KX_DRV_PCI_INFORMATION& out);
void fillDriverVersion(const Json& host, KX_DRV_DRIVER_VERSION& out);

}  // namespace corbelixsim
