// The event mapping: the firmware log's entries and the driver's MPI event
// notifications become the RAID firmware's event records, with the
// catalogue's code, class, locale and text and the caller's filter applied.
// Topology events refresh the controller's device cache on the way, which is
// what the library's own registration keeps it current by. Command 7.1
// lists the firmware log.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hbalib/src/common/source/ItEventMap.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjEventText.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;

namespace {

// Event codes the mapping produces.
constexpr U32 kEvtPdInserted = 91, kEvtPdPredictive = 96, kEvtPdRemoved = 112,
              kEvtEnclDiscoveredSes = 164, kEvtEnclCommunicationLost = 166, kEvtSasSataMixing = 189,
              kEvtPdInsertedExt = 247, kEvtPdRemovedExt = 248, kEvtPdReset = 268,
              kEvtPdFwDownloadStart = 299, kEvtPdFwDownloadComplete = 300,
              kEvtCertSlotUpdated = 622, kEvtCertSlotInvalidated = 623, kEvtCertSlotSealed = 624,
              kEvtCertImportFailed = 625, kEvtCertBad = 626, kEvtKeyPairBad = 627;

// MPI event codes of the driver's log.
constexpr U32 kMpiSasDeviceStatus = 0x0F, kMpiSasDiscovery = 0x16, kMpiSasTopology = 0x1C,
              kMpiSasEnclosureStatus = 0x1D, kMpiPcieDeviceStatus = 0x30,
              kMpiPcieEnumeration = 0x31, kMpiPcieTopology = 0x32;

// The entries of a PCIe topology list that fit the 192 data bytes.
constexpr U32 kPcieListMax = 22, kListEntries = 12, kPcieEntry = 8;

// Stands for "no known device id". deviceAdded keeps looking while a drive still has this id, and
// records of removed devices carry it.
constexpr U16 kNoDevice = 0xFFFF;
// Size of every text buffer in this file. rowPrint receives a bare pointer and assumes this size,
// so a smaller buffer must not be passed to it.
constexpr U32 kTextSize = 512;

using qjcore::QJUnknownPd;

// Indexes the catalogue directly, so the code must be below KX_EVT_COUNT; the callers pass codes
// from the constants above. eventRow is the variant for codes of unknown origin.
const char* rowText(U32 code) {
    return EventDescription[code].description;
}

// The catalogue text of a row whose conversions take the given arguments.
template <typename... Args>
void rowPrint(char* text, U32 code, Args... args) {
    qjcore::QJRowPrint(text, kTextSize, code, args...);
}

// Reads an atomic flag, so it can be polled between events without a lock.
bool exitRequested() {
    return ItContext().exited.load();
}

// A rebuild of the controller's cache; one that reports itself aborted is
// waited for at the cache's gate, which opens when that rebuild has put
// its cache in place or the library stops.
void refreshCache(QJ_CTRL* ctrl) {
    UpdateCtrlCache(ctrl);
    if (IsUpdateCtrlCacheAborted()) {
        DebugLog(2, "%s: Waiting for UpdateCtrlCache to complete", "refreshCache");
        // Access is taken only for the wait. Nothing is read here, so it is given back at once.
        if (WaitAndGetReadAccess(0))
            StopAccess();
    }
}

// Gives null for a code past the end of the catalogue; the mapping and EventPassesFilter both look
// rows up through it.
const QJ_EVENT_DESCRIPTION* eventRow(U32 code) {
    return code < KX_EVT_COUNT ? &EventDescription[code] : nullptr;
}

// The records of one mapping.
struct Output : qjcore::QJMapOutput {
    U32 ctrlId = 0;
    QJ_CTRL* ctrl = nullptr;
    U32 retries = 0;  // device-id retries of the topology list being mapped

    // The cache is rebuilt once for a driver event, however many records
    // it gives.
    void refreshOnce(U32 context) {
        // The last topology context is kept per controller through these two functions, outside
        // this object, so it outlives a single mapping call.
        if (qjcore::QJNewContext(GetLastTopologyContext, SetLastTopologyContext, ctrlId, context))
            refreshCache(ctrl);
    }
};

// ---- the firmware log --------------------------------------------------------------------------

void mapLogEntry(Output& out, const MPI2_LOG_0_ENTRY& entry) {
    const char* fn = "MapFirmwareLog";
    const U8* data = entry.LogData;
    // The log code fills the first four data bytes; the arguments the two helpers below use start
    // at byte 8.
    const U32 logCode = GetField<U32>(data, 0);
    KX_EVT_DETAIL record{};
    char text[kTextSize] = {};
    record.seqNum = entry.LogSequence;
    // The entry's own time is converted, whereas driver events are stamped with the current time
    // when they are mapped.
    record.timeStamp = GetFwEventTime(entry.TimeStamp);

    // Both helpers read record.code through the captured reference, so a case must set the code
    // before it calls one. Here bytes 8 and 9 are written in hexadecimal: 10 and 1 give "Slot a
    // Group 1", which is kept in the record and also put into the catalogue text.
    auto slotText = [&] {
        std::snprintf(record.args.str, sizeof record.args.str, "Slot %x Group %x", data[8],
                      data[9]);
        rowPrint(text, record.code, record.args.str);
    };
    auto driveText = [&] {
        IOPI_LOG_ARG_PD argument{};
        // Copied instead of cast, since the log bytes need not be aligned for the structure.
        std::memcpy(&argument, data + 8, sizeof argument);
        FillDeviceAddress(out.ctrlId, &argument, &record);
        GenerateDescStr(text, kTextSize, KX_EVT_ARGS_PD, rowText(record.code), 1,
                        U32(record.args.pd.w));
    };
    // The shared mapping goes first; the switch sees only the codes it does not handle.
    if (!qjcore::QJMapControllerLogEntry(logCode, data, record, text, kTextSize)) {
        switch (logCode) {
            case 27:
                record.code = kEvtSasSataMixing;
                driveText();
                break;
            case 93:
                record.code = kEvtPdFwDownloadStart;
                driveText();
                break;
            case 94:
                record.code = kEvtPdFwDownloadComplete;
                driveText();
                break;
            case 96:
                record.code = kEvtCertBad;
                slotText();
                break;
            // No argument is read for this code, nor for 99 below, so the text is handed to accept
            // as it stands.
            case 97:
                record.code = kEvtKeyPairBad;
                break;
            case 98:
                record.code = kEvtCertSlotSealed;
                slotText();
                break;
            case 99:
                record.code = kEvtCertImportFailed;
                break;
            case 100:
                record.code = kEvtCertSlotUpdated;
                slotText();
                break;
            case 101:
                record.code = kEvtCertSlotInvalidated;
                slotText();
                break;
            // Returns before accept, so an unknown code adds no record to the output.
            default:
                DebugLog(2, "%s: MapFirmwareLog : Event not mapped; pLogDetail->EventCode = 0x%x", fn,
                         logCode);
                return;
        }
    }
    out.accept(record, text);
}

// ---- the driver's events -----------------------------------------------------------------------

KX_EVT_ARG_PD pdOf(const QJ_IT_PD_INFO_T& e) { return qjcore::QJPdOf(e); }

// The entry that sees a zoned enclosure's SEP under this second handle.
bool zonedSepEntry(U32 ctrlId, U16 handle, QJ_IT_PD_INFO_T* out) {
    // The search runs over a private copy, so no access to the cache is held while it goes on.
    std::vector<QJ_IT_PD_INFO_T> entries;
    GetPdSnapshot(ctrlId, &entries);
    for (const QJ_IT_PD_INFO_T& e : entries) {
        // The handle alone is not enough: when both enclosure indexes are equal, the entry does
        // not count as one seen through a second enclosure.
        if (e.zonedSepDevHandle == handle && e.zonedEnclIndex != e.enclIndex) {
            *out = e;
            return true;
        }
    }
    return false;
}

// The list's enclosure handle names the drive's enclosure, unless it is
// none or a zoned enclosure's second handle.
void enclosureRule(Output& out, U16 enclHandle, KX_EVT_ARG_PD* pd) {
    // Only the low byte is tested and stored: 0x0102 gives enclosure 2, while 0x0100 counts as
    // none and leaves pd unchanged. A zoned second handle is left out too, so the index found in
    // the cache stays.
    if ((enclHandle & 0xFF) != 0 && !isZonedEnclosureHandle(out.ctrlId, enclHandle))
        pd->enclIndex = U8(enclHandle & 0xFF);
}

// Whether the output has no room left, which ends a topology list.
bool bufferFull(const Output& out) {
    // Logs when the output is full, so a caller may also call it for the message alone, as
    // mapSasTopology does.
    if (out.room())
        return false;
    DebugLog(2, "%s: Event detail buffer full", "MapDriverEvents");
    return true;
}

// The two records of a topology entry, the drive's and its address's,
// numbered with the list's context and the next one. find(pd, address,
// second word) fills in what the cache knows, or returns false when the
// entry gives no record. False when the output is full (the list ends).
template <class Find>
bool topologyRecords(Output& out, U32 context, U16 enclHandle, bool gone, Find find) {
    KX_EVT_DETAIL record{};
    char text[kTextSize] = {};
    record.seqNum = context;
    record.timeStamp = GetCurrentTimeStamp();
    record.code = gone ? kEvtPdRemoved : kEvtPdInserted;
    // Starts from an unknown drive, so a device the cache does not know still gives a record, only
    // without its identity.
    record.args.pd = QJUnknownPd();
    KX_PD_ADDRESS address{};
    address.deviceId = kNoDevice;
    // 0x1F is the SCSI peripheral device type for an unknown or absent device.
    address.scsiDevType = 0x1F;
    KX_EVT_ARG_PD second = QJUnknownPd();
    // An entry without records is no reason to stop: true lets the list go on with its next entry.
    if (!find(&record.args.pd, &address, &second))
        return true;
    GenerateDescStr(text, kTextSize, KX_EVT_ARGS_PD, rowText(record.code), 1,
                    U32(record.args.pd.w));
    out.accept(record, text);

    // The first record may have taken the last place. The address record is then dropped and the
    // list ends, so a removal or insertion can appear without its second half.
    if (bufferFull(out))
        return false;
    KX_EVT_DETAIL ext{};
    char extText[kTextSize] = {};
    // A list with context 40 gives its records the numbers 40 and 41; further entries of the same
    // list use the same two numbers.
    ext.seqNum = context + 1;
    ext.timeStamp = GetCurrentTimeStamp();
    ext.code = gone ? kEvtPdRemovedExt : kEvtPdInsertedExt;
    if (gone) {
        // The device is gone: its old id is not reported.
        address.deviceId = kNoDevice;
        second.deviceId = kNoDevice;
    }
    ext.args.pdAddr = address;
    // find applies this rule to the first record's drive only, so the second one gets it here.
    enclosureRule(out, enclHandle, &second);
    GenerateDescStr(extText, kTextSize, KX_EVT_ARGS_PD_ADDRESS, rowText(ext.code), 2, U32(second.w),
                    static_cast<const KX_PD_ADDRESS*>(&address));
    out.accept(ext, extText);
    return true;
}

// A device added; false when the output is full.
bool deviceAdded(Output& out, U32 context, U16 handle, U16 enclHandle, bool pcie) {
    const char* fn = "MapDriverEvents";
    // Tested before the refresh below, so a full output does not cost a cache rebuild.
    if (bufferFull(out))
        return false;
    // Only the first entry of a new context gets here. If a change is already pending the rebuild
    // is skipped, and a device still missing is then fetched by the retry loop below. The flag
    // stays set until a discovery event clears it, which may rebuild the cache once more.
    if (qjcore::QJNewContext(GetLastTopologyContext, SetLastTopologyContext, out.ctrlId, context)) {
        if (!out.ctrl->topologyChangePending) {
            refreshCache(out.ctrl);
            SetSASAddresses(out.ctrl);
        }
        out.ctrl->topologyChangePending = 1;
    }
    return topologyRecords(
        out, context, enclHandle, false,
        [&](KX_EVT_ARG_PD* pd, KX_PD_ADDRESS* address, KX_EVT_ARG_PD* second) {
            // Looks the device up, and while it has no id, rebuilds the cache and tries again.
            // Each round starts with an empty entry, so nothing is carried over from a failed
            // lookup.
            for (;;) {
                QJ_IT_PD_INFO_T entry{};
                // The handle means different things per transport: PCIe devices are found by
                // device handle or its alternate, SAS devices by target id or the partner's.
                bool found = pcie ? GetPdInfoByDeviceHandle(out.ctrlId, handle, &entry) ||
                                        GetPdInfoByAltDeviceHandle(out.ctrlId, handle, &entry)
                                  : GetPdInfoByTargetId(out.ctrlId, handle, &entry) ||
                                        GetPdInfoByPartnerTargetId(out.ctrlId, handle, &entry);
                // A SAS handle that is only the second view of a zoned enclosure's SEP gives no
                // record. For PCIe the same entry is accepted as the device.
                if (!found && zonedSepEntry(out.ctrlId, handle, &entry)) {
                    if (!pcie) {
                        DebugLog(2,
                                 "%s: target = %d is zoned device handle; don't log event "
                                 "(KX_EVT_PD_INSERTED)",
                                 fn, handle);
                        return false;
                    }
                    found = true;
                }
                if (found) {
                    *pd = pdOf(entry);
                    FillMrPdAddressArgs(address, out.ctrlId, entry, second);
                }
                // Must follow pdOf, which replaces the whole argument and would undo the enclosure
                // index set here.
                enclosureRule(out, enclHandle, pd);
                // The counter belongs to the event, not to the device: counts 0, 1 and 2 each
                // allow a rebuild, so an event causes at most three here. After that, devices
                // without an id are reported as unknown without further delay.
                if (pd->deviceId != kNoDevice || out.retries > 2)
                    return true;
                ++out.retries;
                DebugLog(8, "%s: Invalid device id!!! Retry count = %d", fn, int(out.retries));
                refreshCache(out.ctrl);
            }
        });
}

// A device that stopped responding; false when the output is full.
bool deviceGone(Output& out, U32 context, U16 handle, U16 enclHandle, bool pcie) {
    const char* fn = "MapDriverEvents";
    if (bufferFull(out))
        return false;
    // Unlike deviceAdded, this rebuilds on a new context even if a change is pending, and does not
    // set the SAS addresses. The pending flag is left for the discovery event to settle.
    if (qjcore::QJNewContext(GetLastTopologyContext, SetLastTopologyContext, out.ctrlId, context)) {
        refreshCache(out.ctrl);
        out.ctrl->topologyChangePending = 1;
    }
    return topologyRecords(
        out, context, enclHandle, true,
        [&](KX_EVT_ARG_PD* pd, KX_PD_ADDRESS* address, KX_EVT_ARG_PD* second) {
            QJ_IT_PD_INFO_T entry{};
            // These lookups are the ones meant for events, not those deviceAdded uses. When none
            // of them finds the device, the record still goes out with an unknown drive, apart
            // from a zoned second handle on SAS.
            if (GetPdInfoForEventByTargetId(out.ctrlId, handle, &entry) ||
                GetPdInfoForEventByPartnerTargetId(out.ctrlId, handle, &entry)) {
                // The device is gone: its old id is not reported.
                pd->enclIndex = U8(entry.enclIndex);
                pd->slotNumber = entry.slotNumber;
                FillMrPdAddressArgs(address, out.ctrlId, entry, second);
            } else if (!pcie && zonedSepEntry(out.ctrlId, handle, &entry)) {
                DebugLog(
                    2,
                    "%s: target = %d is zoned device handle; don't log event (KX_EVT_PD_REMOVED)",
                    fn, handle);
                return false;
            }
            // Runs whether or not an entry was found, so a device missing from the cache can still
            // be placed in its enclosure.
            enclosureRule(out, enclHandle, pd);
            DebugLog(2, "%s: KX_EVT_PD_REMOVED-> devId = 0x%x, enclIndex = 0x%x, slot = 0x%x", fn,
                     pd->deviceId, pd->enclIndex, pd->slotNumber);
            return true;
        });
}

void mapSasTopology(Output& out, const MPI_EVENTS_QUEUE& event) {
    // The shared walker goes through the list and calls back for its entries. Reason 1 is an added
    // device; whatever other reason it passes on is treated as a removal. A false result means the
    // output is full.
    qjcore::QJMapSasTopology(
        out, event.data, event.context, GetCurrentTimeStamp,
        [&](U16 handle, U8 reason, U16 enclHandle) {
            return reason == 1 ? deviceAdded(out, event.context, handle, enclHandle, false)
                               : deviceGone(out, event.context, handle, enclHandle, false);
        },
        [&] { bufferFull(out); });
    // Set even if no entry led to a rebuild, so the controller's last context is this event's in
    // either case.
    SetLastTopologyContext(out.ctrlId, event.context);
}

void mapPcieTopology(Output& out, const MPI_EVENTS_QUEUE& event) {
    const char* fn = "MapDriverEvents";
    // Nothing could be stored, so the list is skipped whole, with its rebuilds.
    if (!out.room()) {
        DebugLog(2, "%s: Event detail buffer full, skipping PCIe topology event", fn);
        return;
    }
    const U8* d = event.data;
    const U16 enclHandle = GetField<U16>(d, 0);
    // The count comes from the event and is capped to what the data can hold: 12 + 22 * 8 = 188
    // fits in 192 bytes, while a 23rd entry would end at 196.
    const U32 entries = std::min<U32>(d[8], kPcieListMax);
    const U8 startPort = d[9];
    for (U32 i = 0; i < entries; ++i) {
        // Entries follow a 12-byte head at 8 bytes each, so entry 2 starts at byte 28.
        const U8* e = d + kListEntries + kPcieEntry * i;
        const U16 handle = GetField<U16>(e, 0);
        const U8 status = e[2];
        // A break inside the switch leaves only the switch, so this flag carries the "output full"
        // result out to the loop.
        bool more = true;
        switch (status) {
            case 1:
                DebugLog(2, "%s:  MPI26_EVENT_PCIE_TOPO_PS_DEV_ADDED", fn);
                DebugLog(2, "TOPOLOGY ADDED:  devHandle 0x%x", handle);
                more = deviceAdded(out, event.context, handle, enclHandle, true);
                break;
            case 2:
                DebugLog(2, "%s:  MPI26_EVENT_PCIE_TOPO_PS_NOT_RESPONDING", fn);
                more = deviceGone(out, event.context, handle, enclHandle, true);
                break;
            // This status and the next two are only logged; they give no record and do not touch
            // the cache.
            case 3:
                DebugLog(2, "%s: curr_lr=%x, prev_lr=%x ", fn, e[4] & 0x0F, e[6] & 0x0F);
                break;
            case 4:
                DebugLog(2, "%s: Skipping port offset 0x%x as it has no CHANGE ", fn,
                         unsigned(startPort + i));
                break;
            case 5:
                DebugLog(2, "%s: port %02x devH %04x pending removal event", fn,
                         unsigned(startPort + i), handle);
                break;
            default:
                break;
        }
        if (!more)
            break;
    }
}

// Turns an enclosure's arrival or loss into at most one record. An arrival is looked up among the
// present devices, a loss in the cache's list of removed ones.
void mapEnclosureStatus(Output& out, const MPI_EVENTS_QUEUE& event) {
    const char* fn = "MapDriverEvents";
    const U8* d = event.data;
    const U16 handle = GetField<U16>(d, 0);
    const U8 reason = d[2];
    // Handle 0 names no enclosure; leaving here also spares the rebuild.
    if (handle == 0)
        return;
    // Both branches below read the cache, so the rebuild has to come first.
    out.refreshOnce(event.context);
    KX_EVT_DETAIL record{};
    char text[kTextSize] = {};
    record.seqNum = event.context;
    record.timeStamp = GetCurrentTimeStamp();
    record.args.pd = QJUnknownPd();
    if (reason == 1) {
        std::vector<QJ_IT_PD_INFO_T> entries;
        GetPdSnapshot(out.ctrlId, &entries);
        bool ses = false;
        for (const QJ_IT_PD_INFO_T& e : entries) {
            // An entry whose device id equals its enclosure's device id is the enclosure itself
            // and not a drive in it.
            if (e.deviceId != e.enclDeviceId || e.enclIndex != handle)
                continue;
            record.args.pd = pdOf(e);
            DebugLog(2,
                     "%s: MPI2_EVENT_SAS_ENCL_RC_ADDED : deviceId = %d, enclIndex = %d, slotNumber "
                     "= %d, "
                     "enclType = %d",
                     fn, e.deviceId, e.enclIndex, e.slotNumber, e.enclType);
            // Only type 1 ends the search. Another match leaves its identity in the record, but
            // without a type 1 entry the function returns before that is used.
            if (e.enclType == 1) {
                ses = true;
                break;
            }
        }
        if (!ses)
            return;
        // The same enclosure seen through its second handle is dropped, so that it is not
        // announced twice.
        if (isZonedEnclosureHandle(out.ctrlId, handle)) {
            DebugLog(
                2,
                "%s: pDeviceStat->EnclosureHandle = %d is zoned device handle; don't log event "
                "(KX_EVT_ENCL_DISCOVERED_SES)",
                fn, handle);
            return;
        }
        record.code = kEvtEnclDiscoveredSes;
    } else if (reason == 2) {
        CQJITPDInfo* cache = GetCtrlCache(out.ctrlId);
        // The null test stands first so that access is not taken for a missing cache. Once access
        // is granted, the path to StopAccess must contain no return, which is why the loop uses
        // only break and continue.
        if (cache == nullptr || !WaitAndGetReadAccess(0))
            return;
        bool matched = false, ses = false;
        // Bounded by the count and by the array's size, so a count beyond the array cannot lead
        // past its end.
        for (U32 i = 0; i < cache->removedCount && i < QJ_IT_MAX_PD; ++i) {
            const QJ_IT_PD_INFO_T& r = cache->removed[i];
            if (r.deviceId != r.enclDeviceId)
                continue;
            if (r.enclIndex == handle) {
                record.args.pd.deviceId = r.deviceId;
                record.args.pd.enclIndex = U8(r.enclIndex);
            } else if (r.partnerEnclIndex == handle) {
                // The lost handle is the partner's, so the record carries the partner's target id
                // and enclosure index, not those of the entry's own side.
                record.args.pd.deviceId = r.partnerTargetId;
                record.args.pd.enclIndex = U8(r.partnerEnclIndex);
            } else {
                continue;
            }
            record.args.pd.slotNumber = r.slotNumber;
            matched = true;
            // Unlike the arrival, a loss is reported for other enclosure types too; type 1 matters
            // only for the zoned check below.
            ses = r.enclType == 1;
            break;
        }
        // What is needed has been copied out, so access ends before the early returns that follow.
        StopAccess();
        if (!matched)
            return;
        if (ses && isZonedEnclosureHandle(out.ctrlId, handle)) {
            DebugLog(
                2,
                "%s: pDeviceStat->EnclosureHandle = %d is zoned device handle; don't log event "
                "(KX_EVT_ENCL_COMMUNICATION_LOST)",
                fn, handle);
            return;
        }
        record.code = kEvtEnclCommunicationLost;
    } else {
        DebugLog(2, "%s: IOPI_EVENT_SAS_DEVICE_STATUS_CHANGE -> Unknown reasonCode %d", fn, reason);
        return;
    }
    GenerateDescStr(text, kTextSize, KX_EVT_ARGS_PD, rowText(record.code), 1,
                    U32(record.args.pd.w));
    out.accept(record, text);
}

// The SAS discovery's first error bit names the topology error.
U32 discoveryCode(U32 status) { return qjcore::QJDiscoveryEventCode(status); }

// Cases that fill the one record break out to the accept at the end. The topology and enclosure
// cases build their own records and return, as do events that give none.
void mapDriverEvent(Output& out, const MPI_EVENTS_QUEUE& event) {
    const char* fn = "MapDriverEvents";
    const U8* d = event.data;
    KX_EVT_DETAIL record{};
    char text[kTextSize] = {};
    record.seqNum = event.context;
    record.timeStamp = GetCurrentTimeStamp();
    DebugLog(8, "%s: seqNum 0x%x", fn, event.context);
    DebugHexDump(16, "Trigger Data Dump", &event, sizeof event);
    // Each event gets a fresh allowance of device-id retries for deviceAdded.
    out.retries = 0;
    switch (event.event) {
        case kMpiSasDeviceStatus: {
            const U8 reason = d[2];
            if (reason != 5) {
                DebugLog(2, "%s: IOPI_EVENT_SAS_DEVICE_STATUS_CHANGE -> Unknown reasonCode %d", fn,
                         reason);
                return;
            }
            // The drive is looked up in the cache below, so the rebuild comes before it.
            out.refreshOnce(event.context);
            const U16 handle = GetField<U16>(d, 6);
            record.code = kEvtPdPredictive;
            record.args.pd = QJUnknownPd();
            QJ_IT_PD_INFO_T entry{};
            // If neither lookup finds the handle, the record still goes out with the unknown drive
            // set above.
            if (GetPdInfoByTargetId(out.ctrlId, handle, &entry) ||
                GetPdInfoByPartnerTargetId(out.ctrlId, handle, &entry))
                record.args.pd = pdOf(entry);
            GenerateDescStr(text, kTextSize, KX_EVT_ARGS_PD, rowText(record.code), 1,
                            U32(record.args.pd.w));
            break;
        }
        case kMpiSasDiscovery: {
            const U8 reason = d[1];
            // Bit 0 is tested first, so with both bits set the pending flag is cleared and no
            // rebuild takes place. Bit 1 alone rebuilds only when topology events left a change
            // pending, and clears the flag afterwards.
            if (reason & 0x1) {
                out.ctrl->topologyChangePending = 0;
            } else if ((reason & 0x2) && out.ctrl->topologyChangePending) {
                refreshCache(out.ctrl);
                SetSASAddresses(out.ctrl);
                out.ctrl->topologyChangePending = 0;
            }
            record.code = discoveryCode(GetField<U32>(d, 4));
            // A discovery without an error gives no record, but by now the pending change has been
            // dealt with.
            if (record.code == 0)
                return;
            break;
        }
        case kMpiSasTopology:
            mapSasTopology(out, event);
            return;
        case kMpiSasEnclosureStatus:
            mapEnclosureStatus(out, event);
            return;
        case kMpiPcieDeviceStatus: {
            // The context is noted without a rebuild, so the lookups below use the cache as it
            // stands.
            SetLastTopologyContext(out.ctrlId, event.context);
            const U8 reason = d[2];
            if (reason == 5) {
                record.code = kEvtPdPredictive;
            } else if (reason == 0x08 || reason == 0x0E) {
                // Two reasons share this code; the text below shows which one it was, 8 or 14.
                record.code = kEvtPdReset;
            } else {
                DebugLog(2, "%s: MPI2_EVENT_PCIE_DEVICE_STATUS_CHANGE -> Unknown reasonCode %d", fn,
                         reason);
                return;
            }
            const U16 handle = GetField<U16>(d, 6);
            record.args.pd = QJUnknownPd();
            QJ_IT_PD_INFO_T entry{};
            if (GetPdInfoByDeviceHandle(out.ctrlId, handle, &entry) ||
                GetPdInfoByAltDeviceHandle(out.ctrlId, handle, &entry))
                record.args.pd = pdOf(entry);
            if (record.code == kEvtPdReset) {
                // The reset's type is the event's reason code.
                char pd[32];
                StrArgPd(record.args.pd.w, pd);
                // Printed through rowPrint because this row takes two arguments, the drive's text
                // and the reason, where the other rows take the drive alone.
                rowPrint(text, record.code, static_cast<const char*>(pd), unsigned(reason));
            } else {
                GenerateDescStr(text, kTextSize, KX_EVT_ARGS_PD, rowText(record.code), 1,
                                U32(record.args.pd.w));
            }
            break;
        }
        case kMpiPcieEnumeration:
            DebugLog(2, "%s: on PhysicalPort %d, reason code %d , Enumeration Status 0x%x", fn,
                     d[2], d[1], GetField<U32>(d, 4));
            return;
        case kMpiPcieTopology:
            mapPcieTopology(out, event);
            return;
        default:
            DebugLog(2, "%s: MapDriverEvents : Event not mapped; pInfo->EventType = 0x%x", fn,
                     event.event);
            return;
    }
    // Only the cases that left the switch by break arrive here. A discovery error comes with an
    // empty text, as nothing was printed for it.
    out.accept(record, text);
}

// Runs body through the shared locking helper with the controller's mutex. unknownText is a format
// that must take the function name and then the controller id.
template <typename Map>
U32 withControllerMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, const char* fn, const char* unknownText,
                        Map body) {
    // An unknown controller is logged here, and the helper is still called, with a null mutex, so
    // the result comes from one place.
    QJ_CTRL* ctrl = GetCtrl(ctrlId);
    if (ctrl == nullptr)
        DebugLog(8, unknownText, fn, ctrlId);
    return qjcore::QJMapLocked(map, ctrl ? GetCtrlMutex(ctrl) : nullptr, true, body, [&](U32 rc) {
        DebugLog(8, "%s: QJAcquireMutex Failed %d", fn, int(rc));
    });
}

}  // namespace

// A code outside the catalogue is passed on as a null row.
bool EventPassesFilter(U32 code, KX_EVT_CLASS_LOCALE filter) {
    return qjcore::QJRowPassesFilter(eventRow(code), filter);
}

// map must not be null, as its controller id is read before anything else. The callback returns
// true for every entry, so an unmapped one does not end the run.
U32 MapFirmwareLog(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records) {
    const char* fn = "MapFirmwareLog";
    const U32 rc = qjcore::QJMapNewRecords<Output, MPI2_LOG_0_ENTRY>(
        map, records, GetCtrl(map->ctrlId), eventRow, QueueCountPolicy(),
        [](Output& out, const MPI2_LOG_0_ENTRY& entry) {
            mapLogEntry(out, entry);
            return true;
        });
    // Returns before the closing message, which reports the count of a mapping that took place.
    if (rc == QJ_STATUS_INVALID_CTRL) {
        DebugLog(8, "%s: Invalid Ctrl Id %d", fn, map->ctrlId);
        return rc;
    }
    DebugLog(2, "%s: MapFirmwareLog : Exit : numEntries = %d", fn, int(map->count));
    return rc;
}

U32 MapDriverEvents(QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records) {
    const char* fn = "MapDriverEvents";
    const U32 rc = qjcore::QJMapNewRecords<Output, MPI_EVENTS_QUEUE>(
        map, records, GetCtrl(map->ctrlId), eventRow, QueueCountPolicy(),
        [&](Output& out, const MPI_EVENTS_QUEUE& event) {
            // Tested before each event, since a single one can cause several cache rebuilds; false
            // ends the mapping and leaves the remaining events unmapped.
            if (exitRequested()) {
                DebugLog(2, "%s: Library Exit is called", fn);
                return false;
            }
            // An event the driver delivered: the controller may have changed.
            qjcore::QJDropReads(ItChannel(), out.ctrlId);
            // Comes after the earlier reads were dropped, because the mapping may rebuild the
            // cache and should not do so from old answers.
            mapDriverEvent(out, event);
            return true;
        });
    if (rc == QJ_STATUS_INVALID_CTRL)
        DebugLog(8, "%s: Invalid Ctrl Id 0x%x", fn, map->ctrlId);
    return rc;
}

// The mutex is chosen by ctrlId but the mapping works on map->ctrlId, so both must name the same
// controller.
U32 MapFirmwareLogWithMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records) {
    return withControllerMutex(ctrlId, map, "MapFirmwareLogWithMutex",
                               "%s: pCtrl for ctrlId %d is NULL",
                               [&] { return MapFirmwareLog(map, records); });
}

// The mutex is held over the whole mapping, including the cache rebuilds it may cause. As above,
// ctrlId and map->ctrlId must agree.
U32 MapDriverEventsWithMutex(U32 ctrlId, QJ_IR_MAP_EVENT_T* map, KX_EVT_DETAIL* records) {
    return withControllerMutex(ctrlId, map, "MapDriverEventsWithMutex",
                               "%s: pCtrl for ctrlId 0x%x is NULL",
                               [&] { return MapDriverEvents(map, records); });
}

// This library logs every failure of the list at level 8, and a log
// snapshot it cannot allocate fails the list.
const qjcore::QJ_EVENT_LIST_PROFILE kEventList{GetLogPage0, MapFirmwareLog,
                                                [](const char* line) { DebugLog(8, "%s", line); }, true, true};

// The list is built through the profile, which names MapFirmwareLog itself and not the variant
// that takes the mutex.
U32 GetEventDetailsFunc(U32 ctrlId, U32 seqNum, U32 dataSize, KX_EVT_CLASS_LOCALE classLocale,
                        KX_EVT_LIST* list) {
    return qjcore::QJGetEventDetails(ctrlId, seqNum, dataSize, classLocale, list, kEventList);
}

// Uses the same profile as the direct call above, so both log and fail alike.
U32 GetEventDetails(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetEventDetailsCommand(p, kEventList); }

}  // namespace qjit
