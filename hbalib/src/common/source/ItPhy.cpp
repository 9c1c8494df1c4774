// The adapter's PHYs, lanes and connectors as the tool's SAS and PCIe views
// take them (the records the RAID firmware fills itself), built from the
// manufacturing, IO unit, PHY and device pages; the PHY loop-back test and
// the PHY resets go through IO UNIT CONTROL.
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/common/source/ItPhy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjPhyRecords.h"
#include "hbalib/src/core/QjThread.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxDiag.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

constexpr U32 kMaxEntries = 24;  // entries of the PHY and lane records
// Marks a status that came from the adapter's IOC status: busy (0x0008) is reported as 0x4008. The
// transport's own failures are returned without it.
constexpr U32 kIocFailed = 0x4000;

// Page offsets (MPI 2.6).
constexpr U32 kMan5NumPhys = 4;
// The receptacle byte of phy n lies at 36 + 28 * n + 21, so that of phy 2 is byte 113 of the page.
constexpr U32 kMan7NumPhys = 32, kMan7Entries = 36, kMan7EntrySize = 28;
constexpr U32 kMan7Receptacle = 21;
// Used for page 0 of both the SAS and the PCIe IO unit, whose phy arrays are read at the same
// offsets. A change made for one page also moves the reads of the other.
constexpr U32 kUnitNumPhys = 12, kUnit0Entries = 16, kUnit0EntrySize = 20;
constexpr U32 kUnit0PhyFlags = 2, kUnit0Rate = 3, kUnit0Attached = 8;
constexpr U32 kPcieUnit1NumPhys = 16, kPcieUnit1Entries = 20, kPcieUnit1EntrySize = 12;
constexpr U32 kPcieUnit1LinkFlags = 1, kPcieUnit1MaxMinRate = 3;
constexpr U32 kPhy1InvalidDword = 12, kPhy1Disparity = 16, kPhy1LossSync = 20, kPhy1ResetProblem = 24;
constexpr U32 kDevAddress = 12, kDevInfo = 28;
constexpr U8 kNoPortFlag = 0x08;   // PhyFlags bit 3
constexpr U8 kPhyDisabled = 0x08;  // SAS IO unit page 0 PhyFlags of a disabled phy
constexpr U8 kRate12G = 0x0B;

// IO UNIT CONTROL operations.
constexpr U8 kOpClearErrorLog = 0x08, kOpPhyLoopback = 0x83;
constexpr U16 kIocBusy = 0x0008;
constexpr U32 kBusyPauseMs = 10000;

// Codes 1, 2, 4 and 6 go into the status of a single phy; 5 goes into the status of the whole
// record when at least one phy was found failed.
constexpr U8 kLoopbackDisabled = 1, kLoopbackNot12G = 2, kLoopbackErrors = 4, kLoopbackClearFailed = 6,
             kLoopbackPhyFailed = 5;
constexpr U32 kMinLoopbackSeconds = 2, kMaxLoopbackSeconds = 180;

// A page buffer of at least the page's nominal length, so that the fixed
// fields read below lie inside it whatever the adapter sent.
struct Page {
    // Owned by this object. The page getters are handed the address of this pointer, so whatever
    // they leave in it must be memory that std::free can release.
    U8* p = nullptr;
    // Stays 0 until a getter stores the length it read. entriesHeld then finds no entries in a
    // page that was never read, even though its buffer exists.
    U32 length = 0;
    explicit Page(U32 nominal) : p(static_cast<U8*>(qjcore::QJZeroAlloc(nominal))) {}
    ~Page() { std::free(p); }
    // A copy would free the same buffer twice.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
};

// Entries of a per-phy array that the page as read holds, of those it counts.
U32 entriesHeld(const Page& page, U32 countAt, U32 first, U32 size) {
    // The count byte itself must lie inside what was read before it can be used.
    if (page.p == nullptr || page.length <= countAt)
        return 0;
    // The count byte is limited by what fits in the page. A SAS IO unit page of 176 bytes holds
    // (176 - 16) / 20 = 8 entries, so a count of 16 is cut to 8. The test avoids an unsigned wrap
    // for a page that ends before its array.
    const U32 room = page.length > first ? (page.length - first) / size : 0;
    return std::min<U32>(page.p[countAt], room);
}

// Lets callers make one null test for both a missing command and missing command data. The data
// pointer inside the returned structure still needs its own test.
QJ_DCMD_INPUT_T* dcmdOf(QJ_LIB_CMD_PARAM_T* plcp) {
    return plcp ? static_cast<QJ_DCMD_INPUT_T*>(plcp->pData) : nullptr;
}

// The whole byte is matched, with the maximum rate in the high nibble and a low nibble of 0: 0x40
// is 8 GT/s. Any other byte gives 0.
U8 laneSpeedControl(U8 maxMinRate) {
    switch (maxMinRate) {
        case 0x20: return KX_PCIE_LANE_SPEED_2_5GT;
        case 0x30: return KX_PCIE_LANE_SPEED_5GT;
        case 0x40: return KX_PCIE_LANE_SPEED_8GT;
        case 0x50: return KX_PCIE_LANE_SPEED_16GT;
        default: return 0;
    }
}

// The stop of the loop-back test's waits; replaced when the library starts
// again after an exit.
std::mutex gWaitMutex;
std::shared_ptr<qjcore::QJStopToken> gWaitStop;
// Returns a shared copy of the token. The mutex is held only to fetch it and not during the wait,
// so a stop can get in, and a waiter keeps its token alive when a restart replaces the global one.
std::shared_ptr<qjcore::QJStopToken> waitToken() {
    std::lock_guard<std::mutex> lock(gWaitMutex);
    // Made on first use by whoever comes first. A stop that is requested before any wait therefore
    // marks the token that later waits will pick up.
    if (!gWaitStop)
        gWaitStop = std::make_shared<qjcore::QJStopToken>();
    return gWaitStop;
}

// A wait of the loop-back test on the platform's clock; true when the
// library stops meanwhile. The controller's lock stays held: the adapter is
// testing its phys and nothing else may be sent to it.
bool loopbackWait(U32 ms) {
    qjcore::QJCheckNoSleepHeld("a phy loop-back wait");
    return waitToken()->pauseFor(ms);
}

// A record shorter than it must be, logged in the caller's words.
bool tooShort(const char* fn, const QJ_DCMD_INPUT_T* dcmd, size_t size, const char* name) {
    // True means the buffer must not be written. A longer buffer is accepted.
    if (dcmd->dataTransferLength >= size)
        return false;
    DebugLog(8, "%s: dataTransferLength (0x%x) < %s (0x%lx)", fn, dcmd->dataTransferLength, name,
             static_cast<unsigned long>(size));
    return true;
}

// PCIe device page 0 of a device handle (the handle form).
U32 readPcieDevice(U32 ctrlId, U16 handle, Page& dev) {
    DEVICE_SELECTION sel = qjcore::QJSelect(ctrlId, 0, handle, 0, 2);
    return GetPCIEDevicePage0(&sel, &dev.p);
}

// A request has two results: the transport's status, and this one from the adapter's reply. A
// transport status of 0 says only that a reply came, so callers have to test both.
U16 maskedIocStatus(const KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG& reply) {
    return qjcore::QJReplyIocStatus(&reply) & KX_MPI2_IOCSTATUS_MASK;
}

// The plain page read with a hex dump added on success, in the form that the phy walk takes as a
// hook.
U32 readPhyPage0(U32 ctrlId, U8 phy, U8** page) {
    U32 rval = GetSASPhyPage0(ctrlId, phy, page);
    if (rval == 0)
        DebugHexDump(16, "SASPhyPage0: ", *page, sizeof(MPI2_CONFIG_PAGE_SAS_PHY_0));
    return rval;
}

void logPhyEntry(U32 n, const KX_SAS_PHY_CONNECTION& e) {
    DebugLog(2, "%s: count: 0x%x, connectorIndex: 0x%x, sasPortNumber: 0x%x, sasPortNumberValid: 0x%x",
             "GetSASPhyConnection", n, e.connectorIndex, unsigned(e.attached.sasPortNumber),
             unsigned(e.attached.sasPortNumberValid));
}

// What QJFillSasPhyEntries calls back for: reading a phy page, reading a device page by handle,
// and logging a finished entry. The hooks are given by position, so their order must follow
// QJPhyWalkHooks.
const qjcore::QJPhyWalkHooks kPhyHooks{readPhyPage0, ReadSASDevicePage0ByHandle, logPhyEntry};

void logInvalidReceptacle(U8 receptacle, U32 phy) {
    DebugLog(8, "%s: Error Invalid ReceptacleID 0x%x for Ph 0x%x in Man Page 7 must be between (1..%x)",
             "GetControllerConnectorInfo", receptacle, phy, qjcore::QJ_MAX_CONNECTORS);
}

// The precision in %.16s stops the print after 16 characters, so a connector name that fills its
// field needs no terminating zero.
void logConnectorSlot(U32 slot, const KX_SAS_CONNECTOR_INFO& c) {
    DebugLog(2, "%s: receptacleID:quadPhyMap[0]:quadPhyMap[1]:connectorName %d:%d:%d:%.16s",
             "GetControllerConnectorInfo", int(slot), c.quadPhyMap[0], c.quadPhyMap[1], c.name);
}

}  // namespace

// Ends a loop-back wait that is in progress. The stop stays on the token, so later tests also end
// with QJ_STATUS_LIB_NOT_INITIALIZED until PhyWaitRestart puts a new token in place.
void PhyWaitStop() { waitToken()->requestStop(); }

void PhyWaitRestart() {
    std::lock_guard<std::mutex> lock(gWaitMutex);
    // A new token is set instead of clearing the old one, so a wait that still holds the old token
    // stays stopped and does not come back to life.
    gWaitStop = std::make_shared<qjcore::QJStopToken>();
}

U8 ConvertPCIeNegotiatedLinkRateFromMPIToMR(U8 rate) {
    // Only the low nibble is the negotiated rate, so 0x24 and 0x04 both give 8 GT/s. Codes outside
    // 2 to 5 give the UNKNOWN value.
    switch (rate & 0x0F) {
        case 0x2: return KX_PCIE_LANE_SPEED_2_5GT;
        case 0x3: return KX_PCIE_LANE_SPEED_5GT;
        case 0x4: return KX_PCIE_LANE_SPEED_8GT;
        case 0x5: return KX_PCIE_LANE_SPEED_16GT;
        default: return KX_PCIE_LANE_SPEED_UNKNOWN;
    }
}

U8 ConvertPCIeClkModeFromMPIToMR(U8 linkFlags) {
    // Indexed by the low two bits: 0, 1 and 2 become 1, 2 and 3, and 3 becomes 0. The mask keeps
    // the index inside the four entries.
    static const U8 kModes[4] = {1, 2, 3, 0};
    return kModes[linkFlags & 0x3];
}

// Apart from the IR library's: manufacturing pages 5 and 7 bound the phys and give the connectors.
U32 GetSASPhyConnection(U32 ctrlId, KX_SAS_PHY_CONNECTIONS* record, bool phyCountFromIoUnit) {
    const char* fn = "GetSASPhyConnection";
    Page unit(sizeof(MPI2_CONFIG_PAGE_SASIOUNIT_0));
    U32 rval = GetSasIOUnitPage0(ctrlId, &unit.p, &unit.length);
    if (rval != 0) {
        DebugLog(8, "%s: GetSasIOUnitPage0 failed rval 0x%x", fn, rval);
        return rval;
    }
    DebugHexDump(16, "SasIOUnitPage0: ", unit.p, unit.length);
    // Needed even when the phy count comes from manufacturing page 5, because the walk below reads
    // an IO unit entry for each phy.
    const U32 unitPhys = entriesHeld(unit, kUnitNumPhys, kUnit0Entries, kUnit0EntrySize);
    U32 phyCount = unitPhys;
    // With phyCountFromIoUnit set, page 5 is not read at all, so a failure to read it cannot fail
    // the call.
    if (!phyCountFromIoUnit) {
        Page man5(sizeof(MPI2_CONFIG_PAGE_MAN_5));
        rval = GetManufacturingPage5(ctrlId, &man5.p, &man5.length);
        if (rval != 0) {
            DebugLog(8, "%s: GetManufacturingPage5 failed rval 0x%x", fn, rval);
            return rval;
        }
        phyCount = man5.p[kMan5NumPhys];
    }
    Page man7(sizeof(MPI2_CONFIG_PAGE_MAN_7));
    rval = GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &man7.p, &man7.length);
    if (rval != 0)
        return rval;
    // Only phys that every page describes, and no more than the record holds.
    const U32 man7Phys = entriesHeld(man7, kMan7NumPhys, kMan7Entries, kMan7EntrySize);
    // If page 7 holds 16 entries and the other two give 8 phys, the count is 8. The record is
    // written from here on only, so each error return above leaves it as the caller passed it.
    record->count = std::min({man7Phys, phyCount, unitPhys, kMaxEntries});
    qjcore::QJFillSasPhyEntries(ctrlId, record->phy, record->count, unit.p, man7.p, kPhyHooks);
    return rval;
}

U32 GetPhyConnections(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "GetPhyConnections";
    QJ_DCMD_INPUT_T* dcmd = dcmdOf(plcp);
    if (dcmd == nullptr || dcmd->pData == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // The full record is required, not just the entries in use, because the number of phys is
    // known only after the pages are read.
    if (dcmd->dataTransferLength < sizeof(KX_SAS_PHY_CONNECTIONS))
        return QJ_STATUS_INVALID_DATA_SIZE;
    const U32 rval =
        GetSASPhyConnection(plcp->ctrlId, static_cast<KX_SAS_PHY_CONNECTIONS*>(dcmd->pData), false);
    if (rval == 0)
        DebugLog(2, "%s: Successfully retrieved phyconnections", fn);
    return rval;
}

U32 GetControllerConnectorInfo(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "GetControllerConnectorInfo";
    QJ_DCMD_INPUT_T* dcmd = dcmdOf(plcp);
    if (dcmd == nullptr) {
        DebugLog(8, "%s: Either [plcp] or [pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (tooShort(fn, dcmd, sizeof(KX_SAS_CONNECTORS), "KX_SAS_CONNECTORS"))
        return QJ_STATUS_INVALID_DATA_SIZE;
    auto* record = static_cast<KX_SAS_CONNECTORS*>(dcmd->pData);
    if (record == nullptr) {
        DebugLog(8, "%s: [pSASConnectors] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    // Cleared after the size and null tests and before the page read. A failed read thus returns
    // its status with a zeroed record and not with the caller's old bytes.
    std::memset(record, 0, sizeof *record);
    Page man7(sizeof(MPI2_CONFIG_PAGE_MAN_7));
    const U32 rval =
        GetManufacturingPage7(plcp->ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &man7.p, &man7.length);
    if (rval != 0) {
        DebugLog(8, "%s: GetManufacturingPage7 failed 0x%x", fn, rval);
        return rval;
    }
    // Bounds the walk in QJBuildSasConnectors to entries that really arrived; the count byte in
    // the page alone would not.
    const U32 entries = entriesHeld(man7, kMan7NumPhys, kMan7Entries, kMan7EntrySize);
    qjcore::QJBuildSasConnectors(man7.p, entries, record, logInvalidReceptacle, logConnectorSlot);
    return 0;
}

U32 GetCtrlPcieConfigLaneConnectionInfo(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "GetCtrlPcieConfigLaneConnectionInfo";
    if (plcp == nullptr || plcp->pData == nullptr) {
        DebugLog(8, "%s: [plcp->pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    QJ_DCMD_INPUT_T* dcmd = dcmdOf(plcp);
    if (dcmd->pData == nullptr) {
        DebugLog(8, "%s: [pDcmdInput->pData] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    if (tooShort(fn, dcmd, sizeof(KX_PCIE_LANE_CONNECTIONS), "KX_PCIE_LANE_CONNECTIONS"))
        return QJ_STATUS_INVALID_DATA_SIZE;
    const U32 ctrlId = plcp->ctrlId;
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: Error: Invalid ctrlId 0x%x", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    auto* record = static_cast<KX_PCIE_LANE_CONNECTIONS*>(dcmd->pData);
    std::memset(record, 0, sizeof *record);
    Page unit0(sizeof(MPI26_CONFIG_PAGE_PIOUNIT_0));
    U32 rval = GetPcieIOUnitPage0(ctrlId, &unit0.p, &unit0.length);
    if (rval != 0) {
        DebugLog(8, "%s: GetPcieIOUnitPage0 failed 0x%x", fn, rval);
        return rval;
    }
    Page unit1(sizeof(MPI26_CONFIG_PAGE_PIOUNIT_1));
    rval = GetPcieIOUnitPage1(ctrlId, &unit1.p, &unit1.length);
    if (rval != 0) {
        DebugLog(8, "%s: GetPcieIOUnitPage1 failed 0x%x", fn, rval);
        return rval;
    }
    Page man7(sizeof(MPI2_CONFIG_PAGE_MAN_7));
    // A failure is kept and not returned at once. It makes the count 0, which skips the loop and
    // its reads of man7, and the status is returned at the end with an otherwise zeroed record.
    const U32 man7Status =
        GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &man7.p, &man7.length);
    // Only lanes that every page describes, and no more than the record holds.
    record->count = std::min({entriesHeld(unit0, kUnitNumPhys, kUnit0Entries, kUnit0EntrySize),
                              entriesHeld(unit1, kPcieUnit1NumPhys, kPcieUnit1Entries, kPcieUnit1EntrySize),
                              man7Status == 0 ? entriesHeld(man7, kMan7NumPhys, kMan7Entries, kMan7EntrySize)
                                              : 0u,
                              kMaxEntries});
    for (U32 b = 0; b < record->count; ++b) {
        const U8* lane0 = unit0.p + kUnit0Entries + kUnit0EntrySize * b;
        const U8* lane1 = unit1.p + kPcieUnit1Entries + kPcieUnit1EntrySize * b;
        // A new zeroed buffer for each lane. One buffer shared by all lanes could show the address
        // and type of the previous lane's device on a lane whose read failed.
        Page dev(sizeof(MPI26_CONFIG_PAGE_PCIEDEV_0));
        // A lane without a device keeps the zeroes of the page buffer.
        (void)readPcieDevice(ctrlId, GetField<U16>(lane0, kUnit0Attached), dev);
        KX_PCIE_LANE_CONNECTION& e = record->lane[b];
        e.wwid = dev.p ? GetField<U64>(dev.p, kDevAddress) : 0;
        e.deviceType = dev.p ? GetField<U32>(dev.p, kDevInfo) & 0x0F : 0;
        e.currentClkMode = ConvertPCIeClkModeFromMPIToMR(lane1[kPcieUnit1LinkFlags]);
        e.currentSpeed = ConvertPCIeNegotiatedLinkRateFromMPIToMR(lane0[kUnit0Rate]);
        e.pcieLinkNumber = lane0[0] & 0x3F;
        e.disabled = 0;
        // The flag has the opposite sense to the field: bit 3 set means there is no valid link
        // number.
        e.linkNumberValid = (lane0[kUnit0PhyFlags] & kNoPortFlag) == 0;
        e.supportedLaneSpeed = 0x0F;
        e.laneSpeedControl = laneSpeedControl(lane1[kPcieUnit1MaxMinRate]);
        // Receptacles are numbered from 1 and connector indexes from 0, so 1 becomes 0. A
        // receptacle of 0 wraps to 0xFF in the 8-bit field.
        e.connectorIndex = U8(man7.p[kMan7Entries + kMan7EntrySize * b + kMan7Receptacle] - 1);
        e.laneIdentifier = 0xFFFF;
        DebugLog(2, "%s: laneIndex: 0x%x, lane->connectorIndex: 0x%x", fn, b, e.connectorIndex);
    }
    return man7Status;
}

// Takes less from the adapter than the command above: no PCIe IO unit page 1, hence no clock mode
// or speeds. The record is not cleared here, so the caller must pass a zeroed one if skipped lanes
// are to read as empty.
U32 GetPCIeLaneConnection(U32 ctrlId, KX_PCIE_LANE_CONNECTIONS* record) {
    const char* fn = "GetPCIeLaneConnection";
    Page unit0(sizeof(MPI26_CONFIG_PAGE_PIOUNIT_0));
    U32 rval = GetPcieIOUnitPage0(ctrlId, &unit0.p, &unit0.length);
    if (rval != 0)
        return rval;
    Page man7(sizeof(MPI2_CONFIG_PAGE_MAN_7));
    rval = GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &man7.p, &man7.length);
    if (rval != 0)
        return rval;
    record->count = std::min({entriesHeld(unit0, kUnitNumPhys, kUnit0Entries, kUnit0EntrySize),
                              entriesHeld(man7, kMan7NumPhys, kMan7Entries, kMan7EntrySize), kMaxEntries});
    for (U32 n = 0; n < record->count; ++n) {
        const U8* lane0 = unit0.p + kUnit0Entries + kUnit0EntrySize * n;
        const U16 handle = GetField<U16>(lane0, kUnit0Attached);
        // Handle 0 means nothing is attached, and the lane costs no device page read. A failed
        // read or another device type also skips just that lane, not the call.
        if (handle == 0)
            continue;
        Page dev(sizeof(MPI26_CONFIG_PAGE_PCIEDEV_0));
        if (readPcieDevice(ctrlId, handle, dev) != 0 || dev.p == nullptr)
            continue;
        const U8 type = GetField<U32>(dev.p, kDevInfo) & 0x0F;
        if (type != KX_PCIE_DEVICE_SWITCH && type != KX_PCIE_DEVICE_NVME)
            continue;
        // Entries keep their lane number and are not packed: with devices on lanes 0 and 4 only,
        // lanes 1 to 3 stay untouched and the count still covers them.
        KX_PCIE_LANE_CONNECTION& e = record->lane[n];
        e.deviceType = type;
        e.wwid = GetField<U64>(dev.p, kDevAddress);
        e.laneIdentifier = 0xFFFF;
        e.linkNumberValid = (lane0[kUnit0PhyFlags] & kNoPortFlag) == 0;
        e.connectorIndex = U8(man7.p[kMan7Entries + kMan7EntrySize * n + kMan7Receptacle] - 1);
        DebugLog(2, "%s: count: 0x%x, lane->connectorIndex: 0x%x", fn, n, e.connectorIndex);
    }
    return rval;
}

// Runs in a fixed order: clear the error log of each phy, start the test, wait out its time, then
// read link rates and error counters. It blocks the caller for that time. The return value tells
// whether the test could be run; the result is in the record.
U32 StartPhyLoopbackTest(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "StartPhyLoopbackTest";
    QJ_DCMD_INPUT_T* dcmd = dcmdOf(plcp);
    if (dcmd == nullptr || dcmd->pData == nullptr) {
        DebugLog(8, "%s: Error: pData is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    const U32 ctrlId = plcp->ctrlId;
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: Error: Invalid ctrlId 0x%x", fn, ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    U32 seconds = dcmd->mbox.b[0];
    // Too short a time is raised and too long a time is refused: 0 or 1 becomes 2 seconds, while
    // 200 is rejected.
    if (seconds < kMinLoopbackSeconds)
        seconds = kMinLoopbackSeconds;
    if (seconds > kMaxLoopbackSeconds) {
        DebugLog(8, "%s: Error: invalid time is provided for phy loop back - 0x%x", fn, seconds);
        return QJ_STATUS_INVALID_OPCODE;
    }
    Page man5(sizeof(MPI2_CONFIG_PAGE_MAN_5));
    U32 rval = GetManufacturingPage5(ctrlId, &man5.p, &man5.length);
    if (rval != 0)
        return rval;
    const U32 phys = man5.p[kMan5NumPhys];
    // The record ends in one detail entry per phy, so the size needed depends on the adapter. This
    // test must come before the loop below, which writes an entry for each phy.
    if (dcmd->dataTransferLength < kxDiagPhyLoopbackSize(phys)) {
        DebugLog(8, "%s: Error: Invalid Input Size 0x%x", fn, dcmd->dataTransferLength);
        return QJ_STATUS_INVALID_DATA_SIZE;
    }
    auto* record = static_cast<KX_DIAG_PHY_LOOPBACK*>(dcmd->pData);
    KX_DIAG_PHY_LOOPBACK_DETAILS* details = record->diagPhyLoopbackDetails;

    // Done before the test starts, so that the counters read afterwards show errors of the test
    // and not older ones.
    for (U32 phy = 0; phy < phys; ++phy) {
        KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG reply{};
        rval = DoIoUnitControlRequestResponse(U8(phy), ctrlId, kOpClearErrorLog, &reply);
        const U16 ioc = maskedIocStatus(reply);
        if (rval != 0) {
            DebugLog(8,
                     "%s: DoIoUnitControlRequestResponse failed for clear error log, phy 0x%x rval 0x%x "
                     "maskedIOCStatus 0x%x",
                     fn, phy, rval, ioc);
            return rval;
        }
        details[phy].status = 0;
        if (ioc != 0) {
            DebugLog(8, "%s: maskedIOCStatus Failed for clear error log maskedIOCStatus 0x%x phy 0x%x", fn,
                     ioc, phy);
            // Only a refusal by the adapter is noted here; a transport failure has ended the test
            // above. The code also keeps the later check from judging the phy, as its counters may
            // hold old errors.
            details[phy].status = kLoopbackClearFailed;
        }
    }

    U32 diagStatus = 0;
    KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG reply{};
    // One request starts the test; it is not sent once per phy.
    rval = DoIoUnitControlRequestResponse(0, ctrlId, kOpPhyLoopback, &reply);
    if (rval != 0)
        return rval;
    U16 ioc = maskedIocStatus(reply);
    // A busy adapter gets one more try after 10 seconds. If it is still busy, the second status is
    // treated like any other failure.
    if (ioc == kIocBusy) {
        DebugLog(8, "%s: phy loop back busy, trying again in %u ms", fn, kBusyPauseMs);
        if (loopbackWait(kBusyPauseMs))
            return QJ_STATUS_LIB_NOT_INITIALIZED;
        // The first reply is wiped so that its busy status cannot be taken for the answer to the
        // second request.
        reply = KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG{};
        rval = DoIoUnitControlRequestResponse(0, ctrlId, kOpPhyLoopback, &reply);
        if (rval != 0)
            return rval;
        ioc = maskedIocStatus(reply);
    }
    if (ioc != 0) {
        // Not a return: the wait and the phy examination still run, so the record carries the phy
        // details along with this status.
        diagStatus = kIocFailed | ioc;
        DebugLog(8, "%s: phy loop back failed, status 0x%x", fn, diagStatus);
    }

    // At most 180 * 1000 = 180000 ms, which fits easily in 32 bits. The pages below must not be
    // read before this wait ends, or they would show a test still running.
    if (loopbackWait(seconds * 1000))
        return QJ_STATUS_LIB_NOT_INITIALIZED;

    Page unit(sizeof(MPI2_CONFIG_PAGE_SASIOUNIT_0));
    rval = GetSasIOUnitPage0(ctrlId, &unit.p, &unit.length);
    if (rval != 0)
        return rval;
    // The details were sized by manufacturing page 5 and the rates come from the IO unit page; the
    // smaller count keeps both arrays within bounds.
    const U32 examined = std::min(phys, entriesHeld(unit, kUnitNumPhys, kUnit0Entries, kUnit0EntrySize));
    bool failed = false;
    for (U32 i = 0; i < examined; ++i) {
        const U8* unitPhy = unit.p + kUnit0Entries + kUnit0EntrySize * i;
        KX_DIAG_PHY_LOOPBACK_DETAILS& d = details[i];
        // A disabled phy has no counters worth reading, so its phy page is skipped. It still marks
        // the whole test as failed.
        if (unitPhy[kUnit0PhyFlags] == kPhyDisabled) {
            d.flags.disabled = 1;
            d.status = kLoopbackDisabled;
            failed = true;
            continue;
        }
        Page phy1(sizeof(MPI2_CONFIG_PAGE_SAS_PHY_1));
        rval = GetSASPhyPage1(ctrlId, U8(i), &phy1.p);
        if (rval != 0)
            return rval;
        d.flags.disabled = 0;
        const U8 rate = unitPhy[kUnit0Rate] & 0x0F;
        d.negotiatedLinkRate = rate;
        d.invalidDwordCount = GetField<U32>(phy1.p, kPhy1InvalidDword);
        d.runningDisparityErrorCount = GetField<U32>(phy1.p, kPhy1Disparity);
        d.lossDwordSyncCount = GetField<U32>(phy1.p, kPhy1LossSync);
        d.phyResetProblemCount = GetField<U32>(phy1.p, kPhy1ResetProblem);
        // The counts of lost synchronisation and phy reset problems are reported but do not fail a
        // phy. A status set earlier is kept.
        if (d.status == 0 && (d.invalidDwordCount != 0 || d.runningDisparityErrorCount != 0 || rate != kRate12G)) {
            // The rate comes first: a phy at 0xA that also has errors gets kLoopbackNot12G, and
            // kLoopbackErrors is given only at 12 Gb/s.
            d.status = rate == kRate12G ? kLoopbackErrors : kLoopbackNot12G;
            failed = true;
        }
    }
    // A refused test outranks failed phys. Only the low byte fits the field, so 0x4008 is stored
    // as 8; without a refusal the value is 5 if a phy failed, else 0.
    record->status = diagStatus != 0 ? U8(diagStatus & 0xFF) : failed ? kLoopbackPhyFailed : 0;
    record->phyCount = U8(examined);
    return 0;
}

U32 ResetPhyLink(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "ResetPhyLink";
    if (plcp == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    const U8 operation = plcp->cmdParam_1b[0], phy = plcp->cmdParam_1b[1];
    DebugLog(1, "%s: Entry operation 0x%x, PhyNum 0x%x", fn, operation, phy);
    // The caller's operation counts from 1: 1 sends 0x06, 3 sends 0x08 and 5 sends 0x86. The
    // elements are single bytes, so sizeof below is also their number; with a wider type the range
    // test would let bad indexes through.
    static const U8 kOperations[] = {0x06, 0x07, 0x08, 0x85, 0x86};
    // An unknown operation would reach the adapter as operation 0 and its
    // refusal go unread: it is refused here.
    if (operation < 1 || operation > sizeof kOperations) {
        DebugLog(8, "%s: invalid operation 0x%x", fn, operation);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG reply{};
    const U32 rval = DoIoUnitControlRequestResponse(phy, plcp->ctrlId, kOperations[operation - 1], &reply);
    if (rval != 0) {
        DebugLog(8, "%s: DoIoUnitControlRequestResponse failed, retVal 0x%x", fn, rval);
        return rval;
    }
    const U16 ioc = maskedIocStatus(reply);
    if (ioc != 0) {
        DebugLog(8, "%s: maskedIOCStatus 0x%x", fn, ioc);
        // The adapter took the request but refused it. The added 0x4000 lets the caller tell this
        // from a transport status.
        return kIocFailed | ioc;
    }
    return 0;
}

}  // namespace qjit
