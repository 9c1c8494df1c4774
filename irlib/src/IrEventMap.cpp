// The integrated-RAID event mapping: the firmware log's volume, rebuild,
// hot-spare and drive-state entries and the driver's MPI events become the
// RAID firmware's event records, with this library's catalogue and the
// caller's filter. Topology entries refresh the controller's device cache on
// the way. Command 7.1 lists the firmware log.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hbalib/src/core/QjAlloc.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjEventText.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrEvents.h"
#include "irlib/src/IrLib.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrRaidPages.h"

namespace qjir {

using qjcore::GetField;

namespace {

// MPI event codes of the driver's log.
constexpr U32 kMpiSasDeviceStatus = 0x0F, kMpiRaidOperation = 0x14, kMpiSasDiscovery = 0x16,
              kMpiSasTopology = 0x1C, kMpiSasEnclosureStatus = 0x1D, kMpiDiagTrigger = 0x6E;
constexpr U16 kNoDevice = 0xFFFF;
constexpr U32 kTextSize = QJ_IR_DESC_MAX + 1;
// RAID configuration pages read for a rebuild's drive.
constexpr U8 kPageTypeRaidVolume = 0x08, kPageTypeRaidPhysDisk = 0x0A;
constexpr U32 kFormHandle = 0x10000000, kFormPhysDiskNum = 0x10000000;
constexpr U32 kVolumePage0Bytes = 44, kPhysDiskPage0Bytes = 120;
constexpr U8 kPhysDiskRebuilding = 6;
constexpr U8 kFirmwareStateMissing = 1;

// An unknown code gives an empty string, so the text generator is never handed a null format.
const char* rowText(U32 code) {
    const QJ_EVENT_DESCRIPTION* row = IrEventRow(code);
    return row ? row->description : "";
}

using qjcore::QJUnknownPd;

KX_EVT_ARG_PD pdOf(const QJ_IR_PD_INFO_T& e) { return qjcore::QJPdOf(e); }

// The target id of a volume's handle; 0xFFFF when unknown.
KX_EVT_ARG_LD ldOfHandle(U32 ctrlId, U16 handle) {
    // The whole word is cleared first because callers pass ld.w to the text generator, not just
    // the target id.
    KX_EVT_ARG_LD ld;
    ld.w = 0;
    S32 bus = 0, target = 0;
    // The last argument is 1 for volumes, while the drive lookups pass 0. A negative target counts
    // as unknown even when the call succeeds.
    const bool known = mapDevHandleToBusTarget(ctrlId, &bus, &target, handle, 1) == 0 && target >= 0;
    ld.targetId = known ? U16(target) : U16(0xFFFF);
    return ld;
}

// The cache entry of a drive's handle (its target id), or of the second
// path's; a drive that has gone is found among the removed records.
bool entryOfHandle(U32 ctrlId, U16 handle, QJ_IR_PD_INFO_T* out) {
    S32 bus = 0, target = 0;
    // A handle without a mapping is itself taken as the target id for the lookups below.
    if (mapDevHandleToBusTarget(ctrlId, &bus, &target, handle, 0) != 0 || target < 0)
        target = handle;
    const U16 t = U16(target);
    // The first hit wins: present drives by first path, then by second path, then removed drives
    // in the same order. A drive that is there is thus preferred over a removed record with the
    // same id.
    return GetPdInfoByTargetId(ctrlId, t, out) || GetPdInfoByPartnerTargetId(ctrlId, t, out) ||
           GetPdInfoForEventByTargetId(ctrlId, t, out) || GetPdInfoForEventByPartnerTargetId(ctrlId, t, out);
}

bool exitRequested() { return IrContext().exited.load(); }

// A rebuild of the controller's cache. A rebuild that did not complete (an
// aborted one) is waited for at the cache's gate, which opens when the
// rebuild holding it has put its cache in place or the library stops: a
// wait that never sleeps under the controller's mutex.
void refreshCache(U32 ctrlId) {
    UpdateCtrlCache(ctrlId);
    if (!IsUpdateCtrlCacheCompleted()) {
        DebugLog("refreshCache: waiting for UpdateCtrlCache to complete\n");
        // Read access is wanted only for the wait, so it is given back at once, and only if it was
        // granted.
        if (WaitAndGetReadAccess(0))
            StopAccess();
    }
}

// The records of one mapping.
struct Output : qjcore::QJMapOutput {
    // Adds the controller to the shared output so that the mapping functions can look up devices
    // and rebuild the cache. The controller pointer is borrowed.
    U32 ctrlId = 0;
    CQJCtrl* ctrl = nullptr;

    // The cache is rebuilt once for a driver event context.
    void refreshOnceForContext(U32 context) {
        // The last context is kept per controller, outside this object. An event with eight
        // topology entries carries one context, so its first entry rebuilds the cache and the
        // other seven do not.
        if (qjcore::QJNewContext(GetLastTopologyContext, SetLastTopologyContext, ctrlId, context))
            refreshCache(ctrlId);
    }

    // The cache is rebuilt once for a firmware-log entry.
    void refreshOnceForLog(U32 seq) {
        // Only one sequence number is remembered per controller. Asking again for the same entry
        // does nothing, while another entry, even an older one, rebuilds the cache.
        if (GetLastLogRefreshSeq(ctrlId) != seq) {
            SetLastLogRefreshSeq(ctrlId, seq);
            refreshCache(ctrlId);
        }
    }
};

// ---- the firmware log --------------------------------------------------------------------------

// The LogData arguments (offsets within LogData).
struct LogArgs {
    // Points into the log entry and does not own it. Offset 0 holds the log code, so the arguments
    // lie behind it, and their offsets differ from code to code.
    const U8* d;
    U16 h(size_t at) const { return GetField<U16>(d, at); }
    U64 l(size_t at) const { return GetField<U64>(d, at); }
    IOPI_LOG_ARG_PD pdArg(size_t at) const {
        IOPI_LOG_ARG_PD a{};
        // Copied out because the argument may lie at an address that does not suit the struct.
        std::memcpy(&a, d + at, sizeof a);
        return a;
    }
};

// A member state as the firmware logs it, mapped as a physical disk page's.
U32 mappedPdState(U32 firmwareState) {
    // A cleared page with nothing but the state set lets MapPdState serve log entries too, so a
    // state from the log and one from a configuration page map alike. Any other field it looks at
    // reads as zero.
    KX_MPI2_CONFIG_PAGE_RD_PDISK_0 page;
    std::memset(&page, 0, sizeof page);
    page.PhysDiskState = U8(firmwareState);
    U8 state = 0;
    MapPdState(&page, &state);
    return state;
}

U32 mappedLdState(U8 volumeState) {
    U8 state = 0;
    MapLdState(volumeState, &state);
    return state;
}

// Pairs a firmware log code with the catalogue's event code: {13, 92} turns log code 13 into event
// 92.
struct LogRow {
    U32 logCode;
    U32 event;
};
// The entries naming one drive by H1 (text type 10).
constexpr LogRow kPdRows[] = {{13, 92},  {14, 96},  {15, 100}, {17, 102}, {19, 105}, {24, 137}, {27, 189},
                              {28, 196}, {32, 193}, {33, 245}, {59, 236}, {93, 299}, {94, 300}};
// The entries naming one volume (text type 2), by H1 and by H16.
constexpr LogRow kLdH1Rows[] = {{8, 68}, {9, 70}, {10, 72}, {48, 48}, {50, 58}, {53, 58}, {61, 80}, {62, 74}};
constexpr LogRow kLdH16Rows[] = {{47, 53}, {49, 66}, {52, 66}, {55, 56}, {57, 61}};

template <size_t N>
U32 lookup(const LogRow (&rows)[N], U32 logCode) {
    for (const LogRow& r : rows)
        if (r.logCode == logCode)
            return r.event;
    // 0xFFFFFFFF means that the table has no such log code. None of the tables holds it as an
    // event.
    return 0xFFFFFFFF;
}

// Turns one log entry into at most one record. The three tables are tried first, then the
// controller entries shared with the other library, then the switch for entries with a layout of
// their own. Each branch fills the code, the arguments and the text, and the single accept at the
// end hands them over. A branch that returns early drops the entry.
void mapLogEntry(Output& out, const MPI2_LOG_0_ENTRY& entry) {
    const LogArgs a{entry.LogData};
    const U32 logCode = GetField<U32>(entry.LogData, 0);
    const U32 seq = entry.LogSequence;
    KX_EVT_DETAIL record{};
    char text[kTextSize] = {};
    record.seqNum = seq;
    record.timeStamp = GetFwEventTime(entry.TimeStamp);
    const U32 ctrlId = out.ctrlId;

    // FillDeviceAddress writes into the arguments of a whole record. The scratch record keeps it
    // from touching arguments that this entry has already filled in.
    auto pdOfArg = [&](size_t at) {
        const IOPI_LOG_ARG_PD arg = a.pdArg(at);
        KX_EVT_DETAIL tmp{};
        FillDeviceAddress(ctrlId, &arg, &tmp);
        return tmp.args.pd;
    };
    // The caller must have set args.ld before the call, because the text is made from it. pdText
    // below differs: it fetches its drive itself, from offset 8.
    auto ldText = [&](U32 code) {
        record.code = code;
        GenerateDescStr(text, KX_EVT_ARGS_LD, rowText(code), 1, U32(record.args.ld.w));
    };
    auto pdText = [&](U32 code) {
        record.code = code;
        record.args.pd = pdOfArg(8);
        GenerateDescStr(text, KX_EVT_ARGS_PD, rowText(code), 1, U32(record.args.pd.w));
    };

    if (U32 code = lookup(kPdRows, logCode); code != 0xFFFFFFFF) {
        pdText(code);
    } else if (U32 code1 = lookup(kLdH1Rows, logCode); code1 != 0xFFFFFFFF) {
        // This table's entries carry the volume handle at offset 8, those of the next one at
        // offset 16.
        record.args.ld = ldOfHandle(ctrlId, a.h(8));
        ldText(code1);
    } else if (U32 code16 = lookup(kLdH16Rows, logCode); code16 != 0xFFFFFFFF) {
        record.args.ld = ldOfHandle(ctrlId, a.h(16));
        ldText(code16);
    } else if (qjcore::QJMapControllerLogEntry(logCode, a.d, record, text, sizeof text)) {
        // The boot entry is where the cache was last rebuilt for the log.
        if (logCode == 1)
            SetLastLogRefreshSeq(ctrlId, seq);
    } else {
        switch (logCode) {
            case 5: {
                record.code = 47;
                record.args.ldLbaPdLba.ld = ldOfHandle(ctrlId, a.h(24));
                record.args.ldLbaPdLba.ldLba = a.l(8);
                record.args.ldLbaPdLba.pdLba = 0;
                // The entry names the drive by enclosure and slot, so the device id is looked up
                // by that position. If the cache has no drive there, the id stays kNoDevice and
                // the position is still reported.
                KX_EVT_ARG_PD pd;
                pd.deviceId = kNoDevice;
                pd.enclIndex = a.d[26];
                pd.slotNumber = a.d[27];
                QJ_IR_PD_INFO_T e{};
                if (GetPdInfoByEnclIndexSlot(ctrlId, a.d[26], a.d[27], &e))
                    pd.deviceId = e.deviceId;
                record.args.ldLbaPdLba.pd = pd;
                GenerateDescStr(text, KX_EVT_ARGS_LD_LBA_PD_LBA, rowText(47), 4, U32(record.args.ldLbaPdLba.ld.w),
                                U32(pd.w), record.args.ldLbaPdLba.ldLba, record.args.ldLbaPdLba.pdLba);
                break;
            }
            case 7: {
                record.code = 50;
                record.args.pdLbaLd.ld = ldOfHandle(ctrlId, a.h(20));
                record.args.pdLbaLd.lba = a.l(8);
                record.args.pdLbaLd.pd.deviceId = a.h(16);
                record.args.pdLbaLd.pd.enclIndex = a.d[18];
                record.args.pdLbaLd.pd.slotNumber = a.d[19];
                GenerateDescStr(text, KX_EVT_ARGS_PD_LBA_LD, rowText(50), 3, U32(record.args.pdLbaLd.ld.w),
                                U32(record.args.pdLbaLd.pd.w), record.args.pdLbaLd.lba);
                break;
            }
            case 11: {
                record.code = 73;
                record.args.ldProp.ld = ldOfHandle(ctrlId, a.h(8));
                // The property records hold the target id in 8 bits, so an unknown volume's 0xFFFF
                // becomes 0xFF there. Besides the target id and the cache policy, the fields of
                // both stay zero.
                record.args.ldProp.prevProp.ldRef.targetId = U8(record.args.ldProp.ld.targetId);
                record.args.ldProp.newProp.ldRef.targetId = U8(record.args.ldProp.ld.targetId);
                record.args.ldProp.prevProp.diskCachePolicy = a.d[12];
                record.args.ldProp.newProp.diskCachePolicy = a.d[13];
                GenerateDescStr(text, KX_EVT_ARGS_LD_PROP, rowText(73), 3, U32(record.args.ldProp.ld.w),
                                static_cast<const KX_LD_PROPERTIES*>(&record.args.ldProp.prevProp),
                                static_cast<const KX_LD_PROPERTIES*>(&record.args.ldProp.newProp));
                break;
            }
            case 12:
                record.code = 81;
                record.args.ldState.ld = ldOfHandle(ctrlId, a.h(8));
                record.args.ldState.prevState = mappedLdState(a.d[12]);
                record.args.ldState.newState = mappedLdState(a.d[16]);
                GenerateDescStr(text, KX_EVT_ARGS_LD_STATE, rowText(81), 3, U32(record.args.ldState.ld.w),
                                record.args.ldState.prevState, record.args.ldState.newState);
                break;
            case 21: {
                const U32 newFirmware = GetField<U32>(a.d, 16);
                // Tested before the refresh below, so an entry that is dropped does not cost a
                // cache rebuild.
                if (newFirmware == kFirmwareStateMissing) {
                    DebugLog("IOPI_LOG_CODE_PD_STATE_CHANGE: Pd state change from FAILED to MISSING, skipping "
                             "this event seqNum %d since we cannot map MISSING state\n",
                             int(seq));
                    return;
                }
                // The rebuild comes first so that the drive is then looked up in the new cache.
                out.refreshOnceForLog(seq);
                record.code = 114;
                record.args.pdState.pd = pdOfArg(8);
                record.args.pdState.prevState = mappedPdState(GetField<U32>(a.d, 12));
                record.args.pdState.newState = mappedPdState(newFirmware);
                GenerateDescStr(text, KX_EVT_ARGS_PD_STATE, rowText(114), 3, U32(record.args.pdState.pd.w),
                                record.args.pdState.prevState, record.args.pdState.newState);
                break;
            }
            case 22:
            case 23: {
                record.code = logCode == 22 ? 135 : 136;
                record.args.pdSpare.pd = pdOfArg(8);
                record.args.pdSpare.spare.spareType.isDedicated = 0;
                GenerateDescStr(text, KX_EVT_ARGS_PD_SPARE, rowText(record.code), 2,
                                U32(record.args.pdSpare.pd.w), U32(0));
                // The drive has already been resolved here, so the record describes it from the
                // cache as it was before this rebuild.
                refreshCache(ctrlId);
                break;
            }
            case 25:
                // The cache is rebuilt before the volume's handle is resolved. Code 26 below does
                // it the other way round, resolving the handle first and rebuilding afterwards.
                out.refreshOnceForLog(seq);
                record.args.ld = ldOfHandle(ctrlId, a.h(8));
                ldText(138);
                break;
            case 26:
                record.args.ld = ldOfHandle(ctrlId, a.h(8));
                ldText(139);
                out.refreshOnceForLog(seq);
                break;
            case 31:
                record.code = 226;
                // The two 8-byte block addresses fill offsets 8 to 23, which puts the drive
                // argument at 24.
                record.args.pdLbaLba.pdLba1 = a.l(8);
                record.args.pdLbaLba.pdLba2 = a.l(16);
                record.args.pdLbaLba.pd = pdOfArg(24);
                GenerateDescStr(text, KX_EVT_ARGS_PD_LBA_LBA, rowText(226), 3, U32(record.args.pdLbaLba.pd.w),
                                record.args.pdLbaLba.pdLba1, record.args.pdLbaLba.pdLba2);
                break;
            case 34: {
                record.code = 113;
                // The log keeps just four bytes of the failed command, and a CDB and sense buffer
                // are rebuilt from them. The bytes not set here stay zero, although the lengths
                // say 16 and 64.
                auto& cs = record.args.cdbSense;
                cs.pd = pdOfArg(8);
                cs.cdbLength = 16;
                cs.cdb[0] = a.d[12];
                cs.senseLength = 64;
                // 0x70 marks current errors in fixed-format sense data, where the sense key is in
                // byte 2, the additional code in byte 12 and its qualifier in byte 13. Log bytes
                // 13 to 15 of 03 11 00 thus become key 3 with code 11h/00h.
                cs.sense[0] = 0x70;
                cs.sense[2] = a.d[13] & 0x0F;
                cs.sense[12] = a.d[14];
                cs.sense[13] = a.d[15];
                GenerateDescStr(text, KX_EVT_ARGS_CDB_SENSE, rowText(113), 2, U32(cs.pd.w),
                                reinterpret_cast<const U8*>(&record.args.cdbSense));
                break;
            }
            case 35:
                record.code = 197;
                record.args.pdLba.lba = a.l(8);
                record.args.pdLba.pd = pdOfArg(24);
                GenerateDescStr(text, KX_EVT_ARGS_PD_LBA, rowText(197), 2, U32(record.args.pdLba.pd.w),
                                record.args.pdLba.lba);
                break;
            case 36:
            case 37:
                // The text is made before the refresh, so the drive is looked up in the cache as
                // it stood when this entry was reached.
                pdText(logCode == 36 ? 91 : 112);
                out.refreshOnceForLog(seq);
                break;
            case 39: {
                record.code = 109;
                record.args.pdLba.lba = a.l(8);
                S32 bus = 0, target = 0;
                // As in entryOfHandle, the handle stands in for a target id that cannot be mapped.
                if (mapDevHandleToBusTarget(ctrlId, &bus, &target, a.h(16), 0) != 0 || target < 0)
                    target = a.h(16);
                const S32 dev = GetDeviceIdByTargetId(ctrlId, U16(target));
                record.args.pdLba.pd.deviceId = dev < 0 ? kNoDevice : U16(dev);
                // The firmware's enclosure index is translated here, whereas FillDeviceAddress
                // reports it as logged.
                record.args.pdLba.pd.enclIndex = U8(GetPDEnclIndexByFWEnclIndex(ctrlId, a.d[18]));
                record.args.pdLba.pd.slotNumber = a.d[19];
                GenerateDescStr(text, KX_EVT_ARGS_PD_LBA, rowText(109), 2, U32(record.args.pdLba.pd.w),
                                record.args.pdLba.lba);
                break;
            }
            case 41:
            case 42:
                record.code = logCode == 41 ? 219 : 220;
                // These two events take no arguments and no text; the rebuild is all that is left
                // to do.
                refreshCache(ctrlId);
                break;
            case 43:
            case 44: {
                record.code = logCode == 43 ? 289 : 288;
                const U16 handle = a.h(8);
                std::vector<QJ_IR_PD_INFO_T> entries;
                // The search runs over a copy of the cache's entries.
                GetPdSnapshot(ctrlId, &entries);
                record.args.pdErr.pd = QJUnknownPd();
                for (const QJ_IR_PD_INFO_T& e : entries) {
                    // A match on the drive's first target id means path 0, a match on the
                    // partner's means path 1, and the SAS address is taken for the same path. If
                    // no entry matches, the path and the address stay zero.
                    const bool first = e.targetId == handle;
                    if (!first && e.partnerTargetId != handle)
                        continue;
                    record.args.pdErr.pd.deviceId = e.deviceId;
                    record.args.pdErr.path = first ? 0 : 1;
                    record.args.pdErr.sasAddr = e.sasAddr[first ? 0 : 1];
                    break;
                }
                // Written after the search, so the logged position is reported even when the drive
                // was not found.
                record.args.pdErr.pd.enclIndex = U8(GetPDEnclIndexByFWEnclIndex(ctrlId, a.d[10]));
                record.args.pdErr.pd.slotNumber = a.d[11];
                GenerateDescStr(text, KX_EVT_ARGS_PD_PATHINFO, rowText(record.code), 3,
                                U32(record.args.pdErr.pd.w), U32(record.args.pdErr.path), record.args.pdErr.sasAddr);
                refreshCache(ctrlId);
                break;
            }
            case 51:
            case 54:
                record.code = 60;
                record.args.pdLbaLd.ld = ldOfHandle(ctrlId, a.h(16));
                record.args.pdLbaLd.lba = a.l(8);
                // No drive is looked up for these two codes, so the record carries the unknown
                // drive beside the volume and the block address.
                record.args.pdLbaLd.pd = QJUnknownPd();
                GenerateDescStr(text, KX_EVT_ARGS_PD_LBA_LD, rowText(60), 3, U32(record.args.pdLbaLd.ld.w),
                                U32(record.args.pdLbaLd.pd.w), record.args.pdLbaLd.lba);
                break;
            default:
                DebugLog("MapFirmwareLog : Event not mapped; pLogDetail->EventCode = 0x%x\n", logCode);
                // Returns before the accept, so an entry with an unknown code leaves no record.
                return;
        }
    }
    out.accept(record, text);
}

// ---- the driver's events -----------------------------------------------------------------------

void mapRaidOperation(Output& out, const MPI_EVENTS_QUEUE& event, KX_EVT_DETAIL& record, char* text) {
    const U8* d = event.data;
    const U16 volume = GetField<U16>(d, 0);
    const U8 operation = d[4];
    const U32 percent = d[5];
    // Cut to what the 16-bit seconds field can hold. The total below receives the same cut value,
    // so it stops at 65535 seconds too.
    const U32 elapsed = std::min<U32>(GetField<U32>(d, 8), 0xFFFF);
    KX_PROGRESS prog{};
    // Scales percent to the range 0 to 65535: 50 gives 32767 and 100 gives 65535. A percentage
    // above 100 is held at 65535. The product cannot overflow, as percent comes from one byte.
    prog.progress = U16(std::min<U32>(percent * 65535 / 100, 0xFFFF));
    prog.elapsedSecs = U16(elapsed);
    // Progress goes into the low half and seconds into the high half. 50 percent after 120 seconds
    // is 0x00787FFF.
    const U32 progWord = U32(prog.progress) | U32(prog.elapsedSecs) << 16;
    // Operation 0 is a rebuild. The event names the volume but the record must name a drive, so
    // the rebuilding member is searched for. Without one nothing is reported.
    if (operation == 0) {
        U16 deviceId = 0;
        if (!GetPhysDiskNumOfRbldDrive(out.ctrlId, volume, &deviceId))
            return;
        QJ_IR_PD_INFO_T e{};
        record.code = 103;
        record.args.pdProg.pd = GetPdInfoByDeviceId(out.ctrlId, deviceId, &e) ? pdOf(e) : QJUnknownPd();
        // Set again because the unknown drive does not carry the id that the search found.
        record.args.pdProg.pd.deviceId = deviceId;
        record.args.pdProg.prog = prog;
        record.args.pdProg.totalElapsedSecs = elapsed;
        GenerateDescStr(text, KX_EVT_ARGS_PD_PROG, rowText(103), 2, U32(record.args.pdProg.pd.w), progWord);
        out.accept(record, text);
        return;
    }
    // Indexed by the operation. Entry 0 is not reached, as that operation has returned above, and
    // operations 2 and 4 share event 65. The range test below must stay ahead of the lookup.
    static const U32 kCodes[] = {0, 77, 65, 52, 65};
    if (operation > 4)
        return;
    record.code = kCodes[operation];
    record.args.ldProg.ld = ldOfHandle(out.ctrlId, volume);
    record.args.ldProg.prog = prog;
    record.args.ldProg.totalElapsedSecs = elapsed;
    GenerateDescStr(text, KX_EVT_ARGS_LD_PROG, rowText(record.code), 2, U32(record.args.ldProg.ld.w), progWord);
    out.accept(record, text);
}

// One topology entry added or gone; false when the output is full.
bool topologyEntry(Output& out, U32 context, U16 handle, U16 enclHandle, U8 reason, bool* addressesRebuilt) {
    // Asked before any work is done, so a full output does not cost a cache rebuild. False ends
    // the walk over the event's entries.
    if (!out.room())
        return false;
    KX_EVT_DETAIL record{};
    char text[kTextSize] = {};
    record.seqNum = context;
    record.timeStamp = GetCurrentTimeStamp();
    record.args.pd = QJUnknownPd();
    if (reason == 1) {
        out.refreshOnceForContext(context);
        // The flag belongs to the caller and covers one whole event, so the addresses are set once
        // however many drives the event adds.
        if (!*addressesRebuilt) {
            SetSASAddresses(out.ctrl);
            *addressesRebuilt = true;
        }
        record.code = 91;
        // A new drive may not be in the cache yet. There are at most four lookups with a rebuild
        // after each of the first three. If the last one fails too, the record goes out with the
        // unknown drive.
        for (U32 retry = 0;; ++retry) {
            QJ_IR_PD_INFO_T e{};
            if (entryOfHandle(out.ctrlId, handle, &e))
                record.args.pd = pdOf(e);
            if (record.args.pd.deviceId != kNoDevice || retry >= 3)
                break;
            DebugLog("MapDriverEvents: Invalid device id!!! Retry count = %d\n", int(retry + 1));
            refreshCache(out.ctrlId);
        }
    } else {
        out.refreshOnceForContext(context);
        record.code = 112;
        // The drive is gone from the entries: its removed record tells
        // where it was.
        QJ_IR_PD_INFO_T e{};
        if (entryOfHandle(out.ctrlId, handle, &e))
            record.args.pd = pdOf(e);
        DebugLog("IOPI_EVENT_SAS_DEVICE_STATUS_CHANGE: KX_EVT_PD_REMOVED-> devId = 0x%x, enclIndex = 0x%x, slot = "
                 "0x%x\n",
                 unsigned(record.args.pd.deviceId), unsigned(record.args.pd.enclIndex),
                 unsigned(record.args.pd.slotNumber));
    }
    // A low byte above 1 replaces the cached enclosure index: handle 0x0002 gives index 2. Low
    // bytes 0 and 1 leave the index as the cache had it.
    if ((enclHandle & 0xFF) > 1)
        record.args.pd.enclIndex = U8(enclHandle & 0xFF);
    GenerateDescStr(text, KX_EVT_ARGS_PD, rowText(record.code), 1, U32(record.args.pd.w));
    out.accept(record, text);
    return true;
}

void mapSasTopology(Output& out, const MPI_EVENTS_QUEUE& event) {
    // Lives as long as this one event. The shared walk calls the function below for its entries,
    // and that function takes the enclosure handle before the reason, unlike the walk.
    bool addressesRebuilt = false;
    qjcore::QJMapSasTopology(
        out, event.data, event.context, GetCurrentTimeStamp,
        [&](U16 handle, U8 reason, U16 enclHandle) {
            return topologyEntry(out, event.context, handle, enclHandle, reason, &addressesRebuilt);
        },
        [] {});
}

void mapEnclosureStatus(Output& out, const MPI_EVENTS_QUEUE& event, KX_EVT_DETAIL& record, char* text) {
    const U8* d = event.data;
    const U16 handle = GetField<U16>(d, 0);
    const U8 reason = d[2];
    // Handles 0 and 1 produce no enclosure event, in line with the limit used for topology
    // entries.
    if (handle < 2)
        return;
    std::vector<QJ_IR_PD_INFO_T> entries;
    GetPdSnapshot(out.ctrlId, &entries);
    if (reason == 1) {
        bool found = false;
        for (const QJ_IR_PD_INFO_T& e : entries) {
            // An enclosure's own entry is the one whose device id equals its enclosure's device
            // id. Its index is compared with the handle in the event.
            if (e.deviceId != e.enclDeviceId || e.enclIndex != handle)
                continue;
            // The first enclosure's own entry: managed through SES or not.
            if (e.enclType != 1)
                return;
            record.args.pd = pdOf(e);
            found = true;
            break;
        }
        if (!found)
            return;
        record.code = 164;
    } else if (reason == 2) {
        // Its entry is among the removed records once it is gone; the
        // lookup of its position still names it.
        bool found = false;
        for (const QJ_IR_PD_INFO_T& e : entries) {
            // Unlike the arrival case above, an enclosure known by its second path's index matches
            // as well.
            if (e.deviceId != e.enclDeviceId || (e.enclIndex != handle && e.partnerEnclIndex != handle))
                continue;
            record.args.pd.deviceId = e.deviceId;
            // The index comes from the event and not from the entry, because the match may have
            // been made on the partner's index.
            record.args.pd.enclIndex = U8(handle);
            record.args.pd.slotNumber = e.slotNumber;
            found = true;
            break;
        }
        if (!found)
            return;
        record.code = 166;
    } else {
        return;
    }
    GenerateDescStr(text, KX_EVT_ARGS_PD, rowText(record.code), 1, U32(record.args.pd.w));
    out.accept(record, text);
}

void mapDriverEvent(Output& out, const MPI_EVENTS_QUEUE& event) {
    const U8* d = event.data;
    KX_EVT_DETAIL record{};
    char text[kTextSize] = {};
    record.seqNum = event.context;
    record.timeStamp = GetCurrentTimeStamp();
    // A case that ends in break is accepted at the bottom. A case that returns has either dropped
    // the event or passed it to a function that accepts by itself, so no event is accepted twice.
    switch (event.event) {
        case kMpiSasDeviceStatus: {
            const U8 reason = d[2];
            // Reason 5 is the one status change mapped here, to event 96. Arrivals and removals
            // are mapped from the topology events instead.
            if (reason != 5) {
                DebugLog("MapDriverEvents: IOPI_EVENT_SAS_DEVICE_STATUS_CHANGE -> Unknown reasonCode %d\n", reason);
                return;
            }
            record.code = 96;
            record.args.pd = QJUnknownPd();
            // The record starts with the unknown drive and is overwritten only when the handle at
            // bytes 6-7 is found, so the event is reported either way.
            QJ_IR_PD_INFO_T e{};
            if (entryOfHandle(out.ctrlId, GetField<U16>(d, 6), &e))
                record.args.pd = pdOf(e);
            GenerateDescStr(text, KX_EVT_ARGS_PD, rowText(96), 1, U32(record.args.pd.w));
            break;
        }
        case kMpiRaidOperation:
            mapRaidOperation(out, event, record, text);
            return;
        case kMpiSasDiscovery:
            record.code = qjcore::QJDiscoveryEventCode(GetField<U32>(d, 4));
            // Code 0 means that this discovery status has no event of its own. For the others the
            // text stays empty.
            if (record.code == 0)
                return;
            break;
        case kMpiSasTopology:
            mapSasTopology(out, event);
            return;
        case kMpiSasEnclosureStatus:
            mapEnclosureStatus(out, event, record, text);
            return;
        case kMpiDiagTrigger: {
            const QJ_EVENT_DESCRIPTION& row = qjir3_DiagEvtDescription[0];
            DebugLog("MapDriverEvents : pEvtDesc : code %x locale %d eventclass %d argtype %d \n", row.code,
                     int(row.locale), int(row.eventClass), int(row.argType));
            record.code = row.code;
            // The first 12 bytes of the event data go into the record as they are, and no text is
            // made.
            std::memcpy(record.args.str, d, 12);
            break;
        }
        default:
            DebugLog("MapDriverEvents : Event not mapped; pInfo->EventType = 0x%x\n", event.event);
            return;
    }
    out.accept(record, text);
}

// Apart from the HBA library's: nothing logged, and the mapping's status
// returned rather than the release's.
template <typename Map>
U32 withControllerMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, Map body) {
    // An unknown controller gives the core a null mutex instead of an address inside a null
    // object.
    CQJCtrl* ctrl = GetCtrl(ctrlId);
    return qjcore::QJMapLocked(map, ctrl ? &ctrl->ctrlMutex : nullptr, false, body, [](U32) {});
}

}  // namespace

// Apart from the HBA library's: the device id also by the second path, the
// enclosure index as the firmware logged it.
void FillDeviceAddress(U32 ctrlId, const IOPI_LOG_ARG_PD* argument, KX_EVT_DETAIL* record) {
    QJ_IR_PD_INFO_T e{};
    record->args.pd.deviceId = entryOfHandle(ctrlId, argument->devHandle, &e) ? e.deviceId : kNoDevice;
    // The position comes from the log argument whether or not the drive was found, so a record
    // without a device id still tells where the drive was.
    record->args.pd.enclIndex = argument->enclIndex;
    record->args.pd.slotNumber = argument->slot;
    DebugLog("FillDeviceAddress : FWDeviceID = %d FWEnclIndex = %d, Slot = %d, AppDeviceID = %d AppEnclIndex = "
             "%d\n",
             int(argument->devHandle), int(argument->enclIndex), int(argument->slot),
             int(record->args.pd.deviceId), int(record->args.pd.enclIndex));
}

bool GetPhysDiskNumOfRbldDrive(U32 ctrlId, U16 volumeHandle, U16* deviceId) {
    // What comes back is a device id, not a physical disk number. The cache is asked first; if it
    // knows no rebuilding drive for the volume, the RAID configuration pages are read. *deviceId
    // is written only when true is returned.
    const KX_EVT_ARG_LD ld = ldOfHandle(ctrlId, volumeHandle);
    QJ_IR_PD_INFO_T e{};
    if (ld.targetId != 0xFFFF && GetRebuildPdInfoByVolTargetId(ctrlId, ld.targetId, &e)) {
        *deviceId = e.deviceId;
        return true;
    }
    // The reads take the buffer pointer by address and may change it. It is therefore tested again
    // after the read, and the pointer freed is the one that came back.
    U8* volume = static_cast<U8*>(qjcore::QJZeroAlloc(kVolumePage0Bytes));
    U32 real = 0;
    U32 rc = volume ? ReadPage(ctrlId, kPageTypeRaidVolume, 0, 0, kFormHandle | volumeHandle, kVolumePage0Bytes,
                               KX_MPI2_CONFIG_ACTION_READ_CURRENT, &volume, &real)
                    : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
    bool found = false;
    if (rc == 0 && volume) {
        // Only the members the page read holds (the read hands back a
        // buffer of the page's length).
        const size_t fixed = offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, PhysDisk);
        // The comparison keeps the unsigned subtraction from wrapping when the page ends before
        // the member array. If the page counts 4 members but only 2 lie within its length, 2 are
        // looked at.
        const size_t held = real > fixed ? (real - fixed) / sizeof(KX_MPI2_RAIDVOL0_PHYS_DISK) : 0;
        const size_t members =
            std::min<size_t>(volume[offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, NumPhysDisks)], held);
        for (size_t i = 0; i < members && !found; ++i) {
            KX_MPI2_RAIDVOL0_PHYS_DISK member;
            std::memcpy(&member, volume + fixed + i * sizeof member, sizeof member);
            U8* pd = static_cast<U8*>(qjcore::QJZeroAlloc(kPhysDiskPage0Bytes));
            // Leaves the loop and does not return, so the volume page is still freed below.
            if (!pd)
                break;
            U32 pdReal = 0;
            // The returned length must reach past the state byte before that byte is read.
            if (ReadPage(ctrlId, kPageTypeRaidPhysDisk, 0, 0, kFormPhysDiskNum | member.PhysDiskNum,
                         kPhysDiskPage0Bytes, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &pd, &pdReal) == 0 &&
                pd && pdReal > offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, PhysDiskState) &&
                pd[offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_0, PhysDiskState)] == kPhysDiskRebuilding) {
                DebugLog("GetPhysDiskNumOfRbldDrive: pd with physdisknum %d is rebuilding", int(member.PhysDiskNum));
                // A rebuilding disk without a cache entry does not end the search; the remaining
                // members are still tried.
                if (GetPdInfoByOnlyPhysDiskNum(ctrlId, member.PhysDiskNum, &e)) {
                    *deviceId = e.deviceId;
                    found = true;
                }
            }
            std::free(pd);
        }
    }
    std::free(volume);
    return found;
}

U32 MapFirmwareLog(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records) {
    // The shared loop walks the new records and calls the function below for each. It gets the
    // controller, this library's catalogue and the count policy, so the function has to map just
    // one entry.
    const U32 rc = qjcore::QJMapNewRecords<Output, MPI2_LOG_0_ENTRY>(
        map, records, GetCtrl(map->ctrlId), IrEventRow, QueueCountPolicy(),
        [](Output& out, const MPI2_LOG_0_ENTRY& entry) {
            // Asked before every entry, so a long log does not hold up the library's exit. False
            // stops the loop, and records accepted before that remain.
            if (exitRequested())
                return false;
            mapLogEntry(out, entry);
            return true;
        });
    DebugLog("MapFirmwareLog : Exit : numEntries = %d\n", int(map->count));
    return rc;
}

U32 MapDriverEvents(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records) {
    // The same loop as for the firmware log, but over the driver's queue of events.
    return qjcore::QJMapNewRecords<Output, MPI_EVENTS_QUEUE>(
        map, records, GetCtrl(map->ctrlId), IrEventRow, QueueCountPolicy(),
        [](Output& out, const MPI_EVENTS_QUEUE& event) {
            if (exitRequested())
                return false;
            // An event the driver delivered: the controller may have changed.
            qjcore::QJDropReads(IrChannel(), out.ctrlId);
            mapDriverEvent(out, event);
            return true;
        });
}

U32 MapFirmwareLogWithMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records) {
    // The mutex is chosen by ctrlId while the mapping works on map->ctrlId, so both must name the
    // same controller.
    return withControllerMutex(ctrlId, map, [&] { return MapFirmwareLog(map, records); });
}

U32 MapDriverEventsWithMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records) {
    // Locks just as the firmware log variant does, so both kinds of mapping for one controller use
    // the same mutex.
    return withControllerMutex(ctrlId, map, [&] { return MapDriverEvents(map, records); });
}

// This library logs only a list too small, and takes a log snapshot it
// cannot allocate as an empty log.
const qjcore::QJ_EVENT_LIST_PROFILE kEventList{GetLogPage0, MapFirmwareLog,
                                                [](const char* line) { DebugLog("%s\n", line); }, false, false};

U32 GetEventDetailsFunc(U32 ctrlId, U32 seqNum, U32 dataSize, KX_EVT_CLASS_LOCALE classLocale, KX_EVT_LIST* list) {
    // The profile ties the shared listing to this library: it reads the log through GetLogPage0
    // and maps it with MapFirmwareLog, the variant that does not take the controller mutex.
    return qjcore::QJGetEventDetails(ctrlId, seqNum, dataSize, classLocale, list, kEventList);
}

U32 GetEventDetails(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetEventDetailsCommand(p, kEventList); }

}  // namespace qjir
