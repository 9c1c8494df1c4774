// One library session (QJ_INIT_LIB to QJ_EXIT_LIB) and one request on its way
// through the simulated RAID access library.
#pragma once

#include <array>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <utility>
#include <optional>
#include <string>

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/System/KxDrvDriverVersion.h"
#include "sim/corbelix/SimFaults.h"
#include "sim/corbelix/SimHost.h"
#include "sim/corbelix/SimJson.h"
#include "sim/corbelix/SimStatus.h"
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
    bool dirty = false;  // the request being answered changed the host
    // The host changed since state.json was last written. The state is
    // written once, as the session ends (QJ_EXIT_LIB, or the end of the
    // process that holds it), not after every change.
    bool unsaved = false;
    long owner = 0;  // the process that opened the session
    // Drawn afresh for each session: the digests of data sent that the
    // transcript names tell requests of one session apart and say nothing
    // about a key or pass phrase among the data.
    std::array<U8, 16> digestSalt{};

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // A process that ends without QJ_EXIT_LIB still leaves its changes in
    // the state, before the lock is given up.
    ~Session();
};

struct Call {
    QJ_LIB_CMD_PARAM_T* param = nullptr;
    TranscriptLine line;  // the transcript line being built
    std::optional<FaultAction> fault;
    bool endSession = false;  // release the session once the line is written

    // Copies an answer into the caller's area, never more than `capacity`
    // bytes and, under a short-data fault, never more than it allows.
    size_t deliver(void* dst, size_t capacity, const void* src, size_t n) const;
};

// kOk when the caller's area is there and holds `need` bytes, else the
// library's refusal of the record.
U32 areaRefusal(const QJ_LIB_CMD_PARAM_T& p, size_t need);

// Copies a record's fixed head out of the caller's area once the area is
// known to hold it; kOk, or the refusal (head left untouched).
template <typename Head>
U32 readHead(const QJ_LIB_CMD_PARAM_T& p, Head& head) {
    const U32 refusal = areaRefusal(p, sizeof(Head));
    if (refusal == status::kOk)
        std::memcpy(&head, p.pData, sizeof(Head));
    return refusal;
}

// The controller whose library index the request's ctrlId names, or null.
const Json* addressedController(const Session& s, Call& c);

// What a fault rule matches of a request that is not a DCMD.
RequestKey requestKey(const QJ_LIB_CMD_PARAM_T& p);

// Matches the fault list; a status or busy fault ends the request with its
// status (true and *status set), other faults ride along on `c.fault`.
bool faultAnswers(Session& s, Call& c, const RequestKey& key, U32* status);

// The addressed controller, once the fault list has had its say: null when
// the request ends here, *status then holding kLibInvalidController or the
// fault's status.
const Json* servingController(Session& s, Call& c, const RequestKey& key, U32* status);

// Pass-through data directions: the transcript's name, and whether an answer
// travels back to the caller or data to the firmware.
const char* dirName(U8 dir);
bool readsData(U8 dir);
bool sendsData(U8 dir);

// The transcript's name for `n` bytes handed to the firmware: 16 hex digits of
// a digest salted with the session's salt, the same for the same bytes within
// one session.
std::string dataDigest(const Session& s, const void* data, size_t n);

// Command handlers; each returns the status the entry answers.
U32 handleDcmd(Session& s, Call& c);
U32 handleScsi(Session& s, Call& c);
U32 handleStp(Session& s, Call& c);
U32 handleNvme(Session& s, Call& c);
U32 handleSmp(Session& s, Call& c);

// Answers to DCMD opcodes beyond the identity reads. A handler gets the
// addressed controller and the request once it has been judged valid, writes
// its answer with c.deliver (when the direction reads) and returns the
// status; changes to the host go through s.host.doc() (or s.host.writable()
// on what was read) and set s.dirty. Reads go through the const view only,
// so that what the session derived from the host stays (SimHost.h).
using DcmdHandler = U32 (*)(Session& s, Call& c, const Json& ctrl, const QJ_DCMD_INPUT_T& in,
                            U8* data, bool reads);
// Registers `handler` for `opcode`; a later registration of the same opcode
// replaces the earlier one. Files register from a static DcmdRegistration.
void registerDcmdHandler(U32 opcode, DcmdHandler handler);
// The handler registered for `opcode`, or null: for a write that the firmware
// judges against what the matching read answers.
DcmdHandler dcmdHandler(U32 opcode);
struct DcmdRegistration {
    DcmdRegistration(std::initializer_list<std::pair<U32, DcmdHandler>> handlers) {
        for (const auto& h : handlers)
            registerDcmdHandler(h.first, h.second);
    }
};

// Firmware answers built from the host.
void fillCtrlInfo(const Json& host, const Json& ctrl, KX_CTRL_INFO& out);
// The fields of the controller information that an area keeps in members of
// its own, filled after the built-in ones; registered from a static
// CtrlInfoFiller in the area's file.
using CtrlInfoFill = void (*)(const Json& ctrl, KX_CTRL_INFO& info);
struct CtrlInfoFiller {
    explicit CtrlInfoFiller(CtrlInfoFill fill);
};
// Firmware time: seconds from 1 January 2000, 00:00 local standard time (0
// before), the epoch the tool converts with.
U32 firmwareTime(std::time_t t);
// One firmware image component ({ "name", "version", "date", "time" }).
void fillComponent(const Json& comp, KX_FLASH_COMP_INFO& out);
// The 24-byte OEM and readiness record (opcode 0x010E8481).
constexpr size_t kOemInfoSize = 24;
void fillOemInfo(const Json& ctrl, U8 (&out)[kOemInfoSize]);
void fillPciInfo(const Json& ctrl, KX_DRV_PCI_INFORMATION& out);
void fillDriverVersion(const Json& host, KX_DRV_DRIVER_VERSION& out);

}  // namespace corbelixsim
