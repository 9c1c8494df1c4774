// What an event record says besides its code: its time, its description
// built from the catalogue text with typed arguments, and the drive address
// it names in the tool's ids.
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "hbalib/src/common/source/ItEventMap.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjCtrlRecord.h"
#include "hbalib/src/core/QjEventText.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"
#include "platform/hvk/HvkPlatform.h"

namespace qjit {

using qjcore::GetField;

namespace {

// Pages are held as raw byte buffers, so each field is found by its offset in the MPI structure; a
// member moved in those structures moves these with it.
constexpr size_t kMan5Phys = offsetof(MPI2_CONFIG_PAGE_MAN_5, NumPhys);
constexpr size_t kMan7Phys = offsetof(MPI2_CONFIG_PAGE_MAN_7, NumPhys);
constexpr size_t kMan7Entries = offsetof(MPI2_CONFIG_PAGE_MAN_7, ConnectorInfo);
constexpr size_t kMan7Entry = sizeof(MPI2_MANPAGE7_CONNECTOR_INFO);
constexpr size_t kMan7Name = offsetof(MPI2_MANPAGE7_CONNECTOR_INFO, Connector);
constexpr size_t kMan7Receptacle = offsetof(MPI2_MANPAGE7_CONNECTOR_INFO, ReceptacleID);
constexpr size_t kDevPort = offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, PhysicalPort);
constexpr size_t kDevConnector = offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, ConnectorName);
// Bytes allocated for a SAS device page 0 before it is read; physicalPort and FillMrPdAddressArgs
// both start from this size.
constexpr U32 kDevPageLength = 56;
constexpr U8 kMaxReceptacle = 8;

using Page = qjcore::QJPageBuffer;

// The PhysicalPort of a device handle's SAS device page 0.
bool physicalPort(U32 ctrlId, U16 handle, U8* port) {
    // The getter is given the address of the buffer pointer and may change it, so the pointer is
    // tested again after the read. *port is written only on success, and callers must not use it
    // after false.
    Page dev(kDevPageLength);
    if (dev.p == nullptr || ReadSASDevicePage0ByHandle(ctrlId, handle, &dev.p) != 0 ||
        dev.p == nullptr)
        return false;
    *port = dev.p[kDevPort];
    return true;
}

// The device page's connector name against a page-7 name: four equal
// characters, or equal ones up to a blank in the device's name or the end
// of the page-7 name.
bool connectorMatches(const U8* deviceName, const U8* man7Name) {
    // An empty name on either side matches nothing. Without this test a device name starting with
    // a blank would match every connector at the first differing character below.
    if (deviceName[0] == ' ' || deviceName[0] == 0 || man7Name[0] == 0)
        return false;
    for (U32 k = 0; k < 4; ++k) {
        if (deviceName[k] == man7Name[k])
            continue;
        // The first difference decides. Device name "C0 " against "C0A" differs at the blank and
        // matches; "C0A" against a page-7 "C0" ends on the page-7 side and matches; "C1" against
        // "C0" does not.
        return deviceName[k] == ' ' || man7Name[k] == 0;
    }
    return true;
}

}  // namespace

// ---- time ------------------------------------------------------------------------------------

// Apart from the integrated-RAID library's getLocalTime, which takes the
// standard offset and a fixed hour of daylight saving.
U64 GetLocalTime(U64 seconds) {
    const char* fn = "GetLocalTime";
    DebugLog(1, "%s: Entry seconds 0x%llx", fn, static_cast<unsigned long long>(seconds));
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // localtime_r fills the caller's structure rather than a shared one, so threads can convert
    // times at once. A null result means the time has no calendar form, and the input goes back
    // unshifted.
    if (localtime_r(&t, &local) == nullptr) {
        DebugLog(2, "%s: localtime failed; the time is taken as it is", fn);
        return seconds;
    }
    // The zone's offset at that instant, summer time included, so that the
    // time reads as the wall clock did then.
    const U64 out = seconds + static_cast<U64>(static_cast<S64>(local.tm_gmtoff));
    DebugLog(2, "%s: offset %ld s, daylight saving %d, local 0x%llx", fn,
             static_cast<long>(local.tm_gmtoff), local.tm_isdst,
             static_cast<unsigned long long>(out));
    // West of Greenwich the offset is negative, and the unsigned addition wraps to the right
    // result: 10000 seconds at an offset of -3600 gives 6400.
    return out;
}

// The core does the epoch arithmetic and calls GetLocalTime back for the zone shift.
// GetFwEventTime passes the same function, so both kinds of stamp are on one local clock and can
// be compared.
U32 GetCurrentTimeStamp() { return qjcore::QJCurrentTimeStamp(GetLocalTime); }

U32 GetFwEventTime(U64 milliseconds) { return qjcore::QJFwEventTime(milliseconds, GetLocalTime); }

// ---- descriptions ------------------------------------------------------------------------------

void StrArgPdState(U32 state, char* out) {
    // Just these two states get a name from this library; how another value is worded is left to
    // QJStateText.
    static const qjcore::QJ_STATE_NAME kNames[] = {{0, "UNCONFIGURED_GOOD"},
                                                   {1, "UNCONFIGURED_BAD"}};
    qjcore::QJStateText(state, out, kNames);
}

// The variable arguments carry no type information, so the caller must pass exactly the types
// listed for argType. An LBA passed as 32 bits where 64 are read would spoil it and the arguments
// after it.
void GenerateDescStr(char* buffer, size_t size, U8 argType, const char* format, U32 argCount, ...) {
    const char* fn = "GenerateDescStr";
    DebugLog(1, "%s: GenerateDescStr : Entry argType = %d", fn, int(argType));
    va_list args;
    va_start(args, argCount);
    // StrArgPdState goes in as a callback, which lets the shared formatter print drive states with
    // this library's names.
    const bool built =
        qjcore::QJGenerateDescStr(buffer, size, argType, format, argCount, args, {StrArgPdState});
    va_end(args);
    // The precision limits the log to size characters, so it cannot read past the buffer. Nothing
    // is logged as built when the formatter refused the type or the count.
    if (built)
        DebugLog(1, "%s : Exit str:[%.*s]", fn, int(size), buffer);
}

// ---- drive addresses ----------------------------------------------------------------------------

bool isZonedEnclosureHandle(U32 ctrlId, U16 handle) {
    // Works on a snapshot of the drive cache. An entry whose device id equals its enclosure's
    // device id is the enclosure itself; it counts when its zoned index differs from its plain one
    // and equals the handle. With enclIndex 2 and zonedEnclIndex 0x1A, handle 0x1A gives true.
    std::vector<QJ_IT_PD_INFO_T> entries;
    GetPdSnapshot(ctrlId, &entries);
    for (const QJ_IT_PD_INFO_T& e : entries)
        if (e.deviceId == e.enclDeviceId && e.zonedEnclIndex != e.enclIndex &&
            e.zonedEnclIndex == handle)
            return true;
    return false;
}

// Fills two views of one drive: the full address and the short drive word. An unknown controller
// leaves both as the caller passed them.
void FillMrPdAddressArgs(KX_PD_ADDRESS* address, U32 ctrlId, const QJ_IT_PD_INFO_T& entry,
                         KX_EVT_ARG_PD* pdWord) {
    const char* fn = "FillMrPdAddressArgs";
    if (GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: ERROR: Invalid ctrlId 0x%x", fn, ctrlId);
        return;
    }
    // Stays false when page 5 cannot be read, so the port nibbles are then still filled in. An
    // adapter with 16 phys is not wide, one with 24 is.
    bool wide = false;
    {
        Page man5(32);  // the nominal length; the read may enlarge it
        const U32 rval =
            man5.p ? GetManufacturingPage5(ctrlId, &man5.p) : U32(QJ_STATUS_MEMORY_ALLOC_FAILED);
        if (rval != 0 || man5.p == nullptr)
            DebugLog(8, "%s: GetManufacturingPage5 failed rval 0x%x", fn, rval);
        else
            wide = man5.p[kMan5Phys] > 16;
    }
    // Declared outside an inner block because its connector table is walked twice: here to see
    // whether it is usable, and below to match the enclosure's connector.
    Page man7(64);
    bool connectors = false;
    if (man7.p != nullptr &&
        GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &man7.p) == 0 &&
        man7.p != nullptr) {
        // The getter keeps NumPhys within the entries the page holds.
        for (U32 i = 0; i < man7.p[kMan7Phys]; ++i) {
            // One receptacle id from 1 to 8 is enough to choose the connector form of the address;
            // a bad id is logged and does not undo that. With no phys listed the loop is skipped
            // and the index and slot form is used.
            const U8 id = man7.p[kMan7Entries + kMan7Entry * i + kMan7Receptacle];
            if (id >= 1 && id <= kMaxReceptacle)
                connectors = true;
            else
                DebugLog(8,
                         "%s:  Error Invalid ReceptacleID 0x%x for Ph 0x%x in Man Page 7 must be "
                         "between (1..%x)",
                         fn, id, i, kMaxReceptacle);
        }
    }

    address->deviceId = entry.deviceId;
    QJ_IT_PD_INFO_T encl{};
    // The cache's enclosure record is preferred, and the entry's own enclosure id serves when the
    // index finds none.
    address->enclDeviceId =
        GetEnclByEnclIndex(ctrlId, U8(entry.enclIndex), &encl) ? encl.deviceId : entry.enclDeviceId;
    // The drive word is filled before the branches below, so it is complete even when the
    // connector form returns early.
    pdWord->deviceId = entry.deviceId;
    pdWord->enclIndex = U8(entry.enclIndex);
    pdWord->slotNumber = entry.slotNumber;

    if (connectors) {
        address->enclPosition = entry.enclPosition;
        // Preset to mean no connector, so a failed page read, an unmatched name or an id out of
        // range leaves 0xFF in place.
        address->enclConnectorIndex = 0xFF;
        QJ_IT_PD_INFO_T own{};
        // The connector name is read from the enclosure's device page, not the drive's, so the
        // enclosure's own entry is needed for its handle. Without it the function ends here, and
        // the SAS addresses, device type and port bitmap stay as they were.
        if (!GetPdInfoByDeviceId(ctrlId, entry.enclDeviceId, &own)) {
            DebugLog(8, "%s: Encl not present", fn);
            return;
        }
        Page dev(kDevPageLength);
        if (dev.p != nullptr && ReadSASDevicePage0ByHandle(ctrlId, own.devHandle, &dev.p) == 0 &&
            dev.p != nullptr) {
            for (U32 i = 0; i < man7.p[kMan7Phys]; ++i) {
                const U8* info = man7.p + kMan7Entries + kMan7Entry * i;
                if (!connectorMatches(dev.p + kDevConnector, info + kMan7Name))
                    continue;
                const U8 id = info[kMan7Receptacle];
                // Receptacles count from 1 and the index from 0: receptacle 3 becomes index 2. The
                // first test keeps receptacle 0 from becoming -1.
                if (id >= 1 && id - 1 <= 6)
                    address->enclConnectorIndex = U8(id - 1);
                // The first name that matches settles the search, whether or not its id was
                // usable.
                break;
            }
        }
    } else {
        address->enclIndex = U8(entry.enclIndex);
        address->slotNumber = entry.slotNumber;
    }
    address->sasAddr[0] = entry.sasAddr[0];
    address->sasAddr[1] = entry.sasAddr[1];
    address->scsiDevType = entry.scsiDevType;

    if (!wide) {
        // Two ports share one byte, the drive's first path low and its second path high: ports 2
        // and 3 give 0x32. The low part is assigned and the high part ORed in, so the order
        // matters.
        U8 port = 0;
        if (physicalPort(ctrlId, entry.devHandle, &port)) {
            address->connectedPortBitmap = port;
            DebugLog(2, "%s: set lower nibble using PhysicalPort 0x%x", fn, port);
        }
        // The invalid handle means the drive has no partner enclosure, and so no second path to
        // read.
        if (entry.partnerEnclDeviceId != QJ_INVALID_HANDLE &&
            physicalPort(ctrlId, entry.altDevHandle, &port)) {
            address->connectedPortBitmap = U8(address->connectedPortBitmap | (port << 4));
            DebugLog(2, "%s: set upper nibble using PhysicalPort 0x%x after oring with 0xF", fn,
                     port);
        }
    }
}

// Apart from the integrated-RAID library's: the device id through the
// target of the handle, the enclosure index the cache's for the logged one.
void FillDeviceAddress(U32 ctrlId, const IOPI_LOG_ARG_PD* argument, KX_EVT_DETAIL* record) {
    const char* fn = "FillDeviceAddress";
    if (GetCtrl(ctrlId) == nullptr)
        return;
    S32 target = 0;
    mapDevHandleToTarget(&target, argument->devHandle);
    const S32 deviceId = GetDeviceIdByTargetId(ctrlId, U16(target));
    // Every negative lookup result becomes the one value 0xFFFF; a plain cast would turn -2 into
    // 0xFFFE, which reads like a device id.
    record->args.pd.deviceId = deviceId < 0 ? U16(0xFFFF) : U16(deviceId);
    record->args.pd.enclIndex = U8(GetPDEnclIndexByFWEnclIndex(ctrlId, argument->enclIndex));
    record->args.pd.slotNumber = argument->slot;
    DebugLog(2,
             "%s: FWDeviceID = 0x%x FWEnclIndex = 0x%x, Slot = 0x%x, AppDeviceID = 0x%x, "
             "AppEnclIndex = 0x%x",
             fn, argument->devHandle, argument->enclIndex, argument->slot, record->args.pd.deviceId,
             record->args.pd.enclIndex);
}

}  // namespace qjit
