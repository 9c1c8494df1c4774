// SES pages of an integrated-RAID adapter's enclosures and the records built
// from them. Page 1 is kept as received behind the configuration record's
// header; every count taken from it is bounded by the bytes that arrived.
// The walks over received pages are the core's, shared with the HBA library.
#include "irlib/src/IrEnclosure.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjEnclAccess.h"
#include "hbalib/src/core/QjSesPages.h"
#include "hbalib/src/core/QjThread.h"
#include "irlib/src/IrDeviceCache.h"
#include "irlib/src/IrPages.h"
#include "irlib/src/IrPassThru.h"
#include "irlib/src/IrPdInfo.h"
#include "irlib/src/IrTopology.h"
#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjir {

namespace {

// The 8-byte page header, the 4-byte descriptor header and the 36 fixed descriptor bytes add up to
// 48. The same 36 is subtracted from the descriptor length in FireEnclConfig, so the two numbers
// must agree.
constexpr U32 kPrimaryTypeHeadersAt = 48;  // page offset of the first header, + vendor bytes
// The form value lies above bit 15, so a 16-bit handle can be ORed in without disturbing it.
constexpr U32 kEnclosurePage0Handle = 0x10000000;
constexpr U32 kDevicePage0Handle = 0x20000000;
constexpr U32 kReread = 5000;  // ms before an enclosure page 0 is read again
// Enclosures past the 32nd are left out of the standard list without an error.
constexpr U32 kMaxListed = 32;
// Slots 0 to 63 have a place in a standard entry's pdId. A drive at slot 64 or above is still
// counted.
constexpr U32 kStdPdIds = 64;
// An extended entry is this head followed by one U16 per slot, so 24 slots take kExtEntryHead + 48
// bytes.
constexpr U32 kExtEntryHead = offsetof(KX_ENCL_INFO_EXT, pdIdList);
constexpr U32 kExtEmpty = 40;
// Extended entries start here and follow each other without gaps, each carrying its own size.
constexpr U32 kExtListHead = offsetof(KX_ENCL_LIST_EXT, encl);

using SesRecord = qjcore::QJSesRequest;

// The enclosure as a device of its own, not a volume member.
DEVICE_SELECTION selectionOf(U32 ctrlId, const qjcore::QJSesTarget& e) {
    return qjcore::QJSelect(ctrlId, e.targetId, e.devHandle, 0xFF);
}
// The shared SES code gets this function through kEncl. The core fills the request record; the
// addressing and the executor are this library's.
U32 sendSes(U32 ctrlId, const qjcore::QJSesTarget& e, SesRecord& r) {
    const DEVICE_SELECTION sel = selectionOf(ctrlId, e);
    return FireScsiCmd(&sel, r.head(), 0);
}
// Also handed to the core through kEncl. It addresses the enclosure exactly as sendSes does, so
// inquiry and SES requests reach the same device.
U32 inquiry(U32 ctrlId, const qjcore::QJSesTarget& e, U16 length, U8* buffer) {
    const DEVICE_SELECTION sel = selectionOf(ctrlId, e);
    return FireSCSIInquiry(&sel, length, buffer, 0);
}

// Page 1 is kept as received, and no refused page is asked again.
const qjcore::QJEnclAccess kEncl{
    &gQJDebugIR, IrLevelLog, "\n", qjcore::QJKnownCtrl<GetCtrl>,
    qjcore::QJSesLookup<QJ_IR_PD_INFO_T, GetPdInfoByDeviceId>, sendSes, inquiry, false, nullptr, nullptr,
    FireEnclConfig, false, QJ_IR_SES_PAGE_BUFFER, QJ_IR_ENCL_STATUS_EX_PAGE_BYTES, nullptr,
    "%s: Unknown SES element type %d\n",
    "%s: Both Array Device and Device Elements were found!! One will override the other depending "
    "upon occurrence in config struct\n",
    false, "ShutdownEncl", QJ_STATUS_INVALID_PARAMETER, false, true};

// SAS enclosure page 0 by enclosure handle; false when it cannot be read.
bool enclosurePage0(U32 ctrlId, U16 handle, MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0* out) {
    // The buffer comes back through this pointer and is freed here. Starting from null keeps the
    // free harmless when no buffer was handed back.
    U8* page = nullptr;
    const U32 rval = GetSasEnclosurePage0(ctrlId, kEnclosurePage0Handle | handle, &page);
    if (rval == 0 && page != nullptr)
        std::memcpy(out, page, sizeof *out);
    std::free(page);
    return rval == 0;
}

// SAS device page 0 by device handle; false when it cannot be read.
bool devicePage0(U32 ctrlId, U16 handle, MPI2_CONFIG_PAGE_SAS_DEV_0* out) {
    U8* page = nullptr;
    const U32 rval = GetSasDevicePage0(ctrlId, kDevicePage0Handle | handle, &page);
    // A zero status without a buffer counts as a failure here, so connectorIndex does not follow
    // the zero parent handle of an empty page.
    if (rval == 0 && page != nullptr)
        std::memcpy(out, page, sizeof *out);
    std::free(page);
    return rval == 0 && page != nullptr;
}

// The receptacle of the connector the enclosure hangs off: the connector
// name of its parent's device page among manufacturing page 7's, looked up
// for each enclosure by itself.
U8 connectorIndex(U32 ctrlId, U16 devHandle) {
    // Two reads in a row: the enclosure's own page gives the parent handle, and the parent's page
    // gives the connector name. If either fails, the index is unknown and manufacturing page 7 is
    // not read at all.
    MPI2_CONFIG_PAGE_SAS_DEV_0 dev{}, parent{};
    if (!devicePage0(ctrlId, devHandle, &dev) || !devicePage0(ctrlId, dev.ParentDevHandle, &parent))
        return QJ_ENCL_CONNECTOR_UNKNOWN;
    U8* man7 = nullptr;
    U32 length = 0;
    const U32 rval =
        GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &man7, &length);
    // The received length goes along with the page so that the search for the name has a bound.
    // The page is freed only after the index has been taken from it.
    const U8 index = rval == 0
                         ? qjcore::QJConnectorReceptacle(&gQJDebugIR, man7, length,
                                                         parent.ConnectorName, "GetEnclListFunc")
                         : QJ_ENCL_CONNECTOR_UNKNOWN;
    std::free(man7);
    return index;
}

// Own-enclosure entries of the drive list, with their cache entries.
struct Enclosure {
    // Both parts are held by value. The address gives the ids and the SCSI device type, the cache
    // entry gives the device handle, the enclosure index and the cached type.
    KX_PD_ADDRESS address;
    QJ_IR_PD_INFO_T cache;
};

// On return *list points into *bytes, so the vector must outlive the list and must not be resized
// while the list is in use.
U32 readList(U32 ctrlId, std::vector<U8>* bytes, const KX_PD_LIST** list, U32* count) {
    bytes->assign(QJ_IR_TOPOLOGY_PD_LIST_SIZE, 0);
    // The count the list reports is cut to the entries that fit in the buffer behind its 8 header
    // bytes. After a failed read it is 0, so a walk over the list does nothing.
    const U32 rval = GetPDListIR(ctrlId, bytes->data(), QJ_IR_TOPOLOGY_PD_LIST_SIZE);
    *list = reinterpret_cast<const KX_PD_LIST*>(bytes->data());
    *count = rval == 0 ? std::min<U32>((*list)->count,
                                       (QJ_IR_TOPOLOGY_PD_LIST_SIZE - 8) / sizeof(KX_PD_ADDRESS))
                       : 0;
    return rval;
}

std::vector<Enclosure> enclosuresOf(U32 ctrlId, const KX_PD_LIST* list, U32 count) {
    std::vector<Enclosure> out;
    for (U32 i = 0; i < count; ++i) {
        const KX_PD_ADDRESS& a = *kxPdListEntry(list, i);
        // An enclosure names itself as its enclosure. Device 32 with enclDeviceId 32 is kept,
        // while drive 9 with enclDeviceId 32 is passed over.
        if (a.deviceId != a.enclDeviceId)
            continue;
        Enclosure e{a, {}};
        // Without a cache entry there is no device handle to address the enclosure by, so it is
        // left out of both lists.
        if (!GetPdInfoByDeviceId(ctrlId, a.deviceId, &e.cache))
            continue;
        out.push_back(e);
    }
    return out;
}

// Every drive of the enclosure placed by `place` at its slot number when
// that is below `slots`, and counted whether placed or not.
template <typename Place>
U16 placeDrives(const KX_PD_LIST* pds, U32 count, U16 enclDeviceId, U32 slots, const char* fn,
                Place place) {
    U16 placed = 0;
    for (U32 i = 0; i < count; ++i) {
        const KX_PD_ADDRESS& d = *kxPdListEntry(pds, i);
        // The enclosure's own entry carries the wanted enclDeviceId too, hence the first test.
        if (d.deviceId == d.enclDeviceId || d.enclDeviceId != enclDeviceId)
            continue;
        // The bound keeps `place` inside the caller's id array. With 24 slots, slot 23 is placed
        // while slot 24 is logged and counted, so the returned count can exceed the ids placed. Of
        // two drives reporting the same slot, the later one in the list stays, and both are
        // counted.
        if (d.slotNumber < slots)
            place(d.slotNumber, d.deviceId);
        else
            DebugLog("%s: Enclosure slot count is outside the pdIn[0-%d] range\n", fn,
                     slots == 0 ? 0 : slots - 1);
        ++placed;
    }
    return placed;
}

using Counts = qjcore::QJ_SES_ELEMENT_COUNTS;

// The lists log their enclosures' type and fault as the standard list's.
U8 enclosureType(U32 ctrlId, const Enclosure& e) {
    return qjcore::QJEnclosureType(kEncl, ctrlId, qjcore::QJSesTargetOf(e.cache), e.cache.enclType,
                                   e.address.scsiDevType, "GetEnclListFunc");
}
U32 faultOf(U32 ctrlId, U16 id, U8* isFault) {
    return qjcore::QJEnclFault(kEncl, ctrlId, id, "GetEnclListFunc", isFault);
}

}  // namespace

U32 GetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U8 pageCode, U32 length, U8* buffer,
                      U32* received) {
    return qjcore::QJGetEnclosurePages(kEncl, ctrlId, enclDeviceId, pageCode, length, buffer,
                                       received);
}

U32 SetEnclosurePages(U32 ctrlId, U16 enclDeviceId, U32 length, const U8* buffer) {
    return qjcore::QJSetEnclosurePages(kEncl, ctrlId, enclDeviceId, length, buffer);
}

// Apart from the HBA library's: page 1 is kept as received behind the record's header.
U32 FireEnclConfig(U32 ctrlId, U16 enclDeviceId, QJ_ENCL_CONFIG_T* config) {
    // Cleared before the read, so the lengths that an early return does not reach stay zero.
    std::memset(config, 0, sizeof *config);
    U8* record = reinterpret_cast<U8*>(config);
    // The page is received straight into the record behind its header, with no second copy. The
    // length given to the read keeps it inside the record.
    U8* page = record + QJ_ENCL_CONFIG_HDR_LEN;
    U32 received = 0;
    const U32 rval =
        GetEnclosurePages(ctrlId, enclDeviceId, 1, QJ_IR_ENCL_CONFIG_PAGE_BYTES, page, &received);
    if (rval != 0) {
        DebugLog(
            "GetEnclConfig: Receive Diagnostic for page code %d failed!!! Encl Dev Id %d, rval "
            "0x%X\n",
            1, enclDeviceId, rval);
        return rval;
    }
    // The checks below are made against this number and not against what the page claims about
    // itself.
    const U32 valid = qjcore::QJSesValidBytes(page, received);
    // The primary descriptor's header (bytes 8-11) must have arrived.
    if (valid < 12) {
        DebugLog("FireEnclConfig: configuration page too short: 0x%x bytes\n", valid);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    // The page length at bytes 2-3 is big-endian: a value of 500 gives a size of 520.
    config->size = 20 + qjcore::GetBigEndian<U16>(page, 2);
    // The descriptor length counts 36 fixed bytes before the vendor's. A length of 40 leaves 4
    // vendor bytes and moves the first type header to offset 52; a length below 36 gives 0 instead
    // of wrapping around.
    config->vendorSpecificLen = page[11] >= 36 ? page[11] - 36u : 0u;
    const U32 headers = page[10];
    // With no vendor bytes and 5 headers, 48 + 20 = 68 bytes must have arrived. Both counts are
    // single bytes in the page, so the sum cannot overflow.
    const U32 first = kPrimaryTypeHeadersAt + config->vendorSpecificLen;
    // The headers the page counts must lie within what arrived.
    if (first + 4 * headers > valid) {
        DebugLog("FireEnclConfig: Type descriptor headers lie past the page (0x%x bytes)\n", valid);
        return QJ_STATUS_INVALID_PARAMETER;
    }
    config->typeDsrptHdrLen = 4 * headers;
    // Byte 3 of each 4-byte type header is the length of its text. Three headers with 10, 0 and 16
    // give a total of 26.
    U32 text = 0;
    for (U32 k = 0; k < headers; ++k)
        text += page[first + 4 * k + 3];
    config->typeDsrptTxtLen = text;
    return 0;
}

U32 getEnclSlotCount(U32 ctrlId, U16 enclDeviceId) {
    // The record holds a whole page of about 2 KB, so it is kept off the stack.
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    if (FireEnclConfig(ctrlId, enclDeviceId, config.get()) != 0)
        return 0;
    const qjcore::QJ_SES_TYPE_HEADERS t = qjcore::QJSesTypeHeaders(config.get());
    U32 slots = 0;
    for (U32 k = 0; k < t.count; ++k) {
        // Each header takes 4 bytes, with the element type in byte 0 and the number of possible
        // elements in byte 1.
        const U8 type = t.first[4 * k];
        if (type == QJ_SES_DEVICE_SLOT || type == QJ_SES_ARRAY_DEVICE_SLOT)
            slots = t.first[4 * k + 1];
        else
            DebugLog("GetEnclListFuncExt: default case pTypeDscrptHdr->elmtType = %d\n", type);
    }
    // A page without a slot header also gives 0, so callers cannot tell that apart from a failed
    // read.
    return slots;
}

U32 SESEnclGetElemOffset(const QJ_ENCL_CONFIG_T* config, U8 elementType, U32 index) {
    return qjcore::QJSesElemOffset(&gQJDebugIR, config, elementType, index);
}
void FillEnclElemHealth(U8 statusCode, QJ_ENCL_ELEM_HEALTH_T* health) {
    qjcore::QJFillEnclElemHealth(statusCode, health);
}

U32 GetEnclStatusFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_T* status) {
    return qjcore::QJEnclStatusFunc(kEncl, ctrlId, enclDeviceId, length, status);
}

U32 GetEnclStatusExFunc(U32 ctrlId, U16 enclDeviceId, U32 length, QJ_ENCL_STATUS_EX_T* statusEx) {
    return qjcore::QJEnclStatusExFunc(kEncl, ctrlId, enclDeviceId, length, statusEx);
}

// Apart from the HBA library's: the parent's connector, slots from page 1 alone, no slot offset.
U32 GetEnclListFunc(U32 ctrlId, KX_ENCL_LIST* list) {
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    if (list == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    // Clearing the list starts the count at 0 and lets every field whose source cannot be read
    // below stay zero.
    std::memset(list, 0, sizeof *list);
    std::vector<U8> bytes;
    const KX_PD_LIST* pds = nullptr;
    U32 count = 0;
    U32 rval = readList(ctrlId, &bytes, &pds, &count);
    if (rval != 0)
        return rval;
    for (const Enclosure& e : enclosuresOf(ctrlId, pds, count)) {
        if (list->count >= kMaxListed)
            break;
        // The entry is filled in place and belongs to the list only once the count is raised at
        // the end of the loop body.
        KX_ENCL_INFO& info = list->encl[list->count];
        info.deviceId = e.address.deviceId;
        info.type = enclosureType(ctrlId, e);
        info.enclConnectorIndex = connectorIndex(ctrlId, e.cache.devHandle);
        MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0 p0{};
        if (enclosurePage0(ctrlId, e.cache.enclIndex, &p0))
            info.enclPosition = p0.EnclosureLevel;
        auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
        // An unreadable page 1 is not an error for this list. The element counts stay 0, and the
        // drives are still placed because their bound is kStdPdIds and not slotCount.
        if (FireEnclConfig(ctrlId, e.address.deviceId, config.get()) == 0) {
            const Counts c = qjcore::QJSesElementCounts(config.get());
            info.slotCount = static_cast<U8>(c.slots);
            qjcore::QJPutElementCounts(c, &info);
        }
        // 0xFFFF marks an empty slot, since 0 could be a device id. The fill must come before the
        // drives are placed.
        std::fill(std::begin(info.pdId), std::end(info.pdId), U16(0xFFFF));
        info.pdCount = static_cast<U8>(
            placeDrives(pds, count, e.address.deviceId, kStdPdIds, "GetEnclListFunc",
                        [&info](U8 slot, U16 id) { info.pdId[slot] = id; }));
        // A failed fault lookup ends the whole call. Entries finished earlier remain counted in
        // the list; this one does not.
        if ((rval = faultOf(ctrlId, e.address.deviceId, &info.isFault)) != 0)
            return rval;
        ++list->count;
    }
    return 0;
}

// Apart from the HBA library's: position and subtype from enclosure page 0, slots from page 1.
U32 GetEnclListFuncExt(U32 ctrlId, QJ_LIB_CMD_PARAM_T* param) {
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    std::vector<U8> bytes;
    const KX_PD_LIST* pds = nullptr;
    U32 count = 0;
    U32 rval = readList(ctrlId, &bytes, &pds, &count);
    if (rval != 0)
        return rval;
    const std::vector<Enclosure> enclosures = enclosuresOf(ctrlId, pds, count);
    // Kept in step with `enclosures`: slots[k] is the room planned for enclosures[k] in the first
    // of two passes. The second pass fills the entries.
    std::vector<U32> slots;
    U32 size = 0;
    for (const Enclosure& e : enclosures) {
        const U32 n = getEnclSlotCount(ctrlId, e.address.deviceId);
        // One enclosure without a slot count fails the whole command, before anything is written
        // to the caller's buffer.
        if (n == 0) {
            DebugLog("GetEnclListFuncExt : Failed to get the slotCount value for Enclosure\n");
            return QJ_STATUS_ENCL_SLOT_COUNT_UNKNOWN;
        }
        slots.push_back(n);
        // Two enclosures with 24 and 12 slots need two entry heads and 72 bytes of ids.
        size += kExtEntryHead + 2 * n;
    }
    if (enclosures.empty()) {
        // With no enclosures the count stays 0 and only the total size is set.
        U8 empty[kExtEmpty] = {};
        qjcore::PutField<U32>(empty, offsetof(KX_ENCL_LIST_EXT, totalSize), kExtEmpty);
        std::memcpy(param->pData, empty, std::min<U32>(param->dataSize, kExtEmpty));
        return 0;
    }
    const U32 totalSize = kExtListHead + size;
    std::vector<U8> out(totalSize, 0);
    U32 at = kExtListHead, written = 0;
    for (size_t k = 0; k < enclosures.size(); ++k) {
        const Enclosure& e = enclosures[k];
        // The second look at page 1 may find more slots than the sizing
        // did: the entry keeps the size it was given room for.
        auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
        const bool haveConfig = FireEnclConfig(ctrlId, e.address.deviceId, config.get()) == 0;
        const Counts c = haveConfig ? qjcore::QJSesElementCounts(config.get()) : Counts{};
        const U32 slotCount = std::min<U32>(haveConfig ? c.slots : 0, slots[k]);
        // An entry with no slots still has room for one id. That fits, because the sizing pass
        // refused a count of 0 and so planned at least one id per enclosure.
        const U32 entrySize = slotCount == 0 ? kExtEntryHead + 2 : kExtEntryHead + 2 * slotCount;
        if (at + entrySize > totalSize)
            break;
        U8* entry = out.data() + at;
        // Entry sizes vary by 2 bytes per slot, so an entry may start at an address unsuited to
        // its U32 fields. The fields are therefore put by offset and not through a struct pointer.
        auto put8 = [entry](size_t field, U8 v) { entry[field] = v; };
        qjcore::PutField<U32>(entry, offsetof(KX_ENCL_INFO_EXT, sizeOfThisEnclInfo), entrySize);
        qjcore::PutField<U16>(entry, offsetof(KX_ENCL_INFO_EXT, offsetOfPdList), kExtEntryHead);
        qjcore::PutField<U16>(entry, offsetof(KX_ENCL_INFO_EXT, deviceId), e.address.deviceId);
        qjcore::PutField<U16>(entry, offsetof(KX_ENCL_INFO_EXT, slotCount),
                              static_cast<U16>(slotCount));
        put8(offsetof(KX_ENCL_INFO_EXT, enclConnectorIndex),
             connectorIndex(ctrlId, e.cache.devHandle));
        put8(offsetof(KX_ENCL_INFO_EXT, type), enclosureType(ctrlId, e));
        MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0 p0{};
        if (enclosurePage0(ctrlId, e.cache.enclIndex, &p0)) {
            U8 position = p0.EnclosureLevel, subtype = 0;
            const U8* raw = reinterpret_cast<const U8*>(&p0);
            // The order of the tests matters: 0x20 wins over 0x80, and the low four bits count
            // only when both are clear. Flags 0xA1 take ChassisSlot and subtype 2; flags 0x01 keep
            // EnclosureLevel and get subtype 5.
            if (p0.Flags & 0x20) {
                position = p0.ChassisSlot;
                subtype = 2;
            } else if (p0.Flags & 0x80) {
                // Replaces the type written above, so it must come after that write.
                put8(offsetof(KX_ENCL_INFO_EXT, type), 2);
                position = raw[32];
                if (p0.Flags & 0x40) {
                    // Holds the caller for 5 seconds for each such enclosure. The second read
                    // decides the position by its own 0x40 flag; if that read fails, byte 32 of
                    // the first page stands.
                    qjcore::Sleep(kReread);
                    MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0 again{};
                    if (enclosurePage0(ctrlId, e.cache.enclIndex, &again))
                        position = (again.Flags & 0x40) ? again.EnclosureLevel
                                                        : reinterpret_cast<const U8*>(&again)[32];
                }
            } else if ((p0.Flags & 0x0F) == 1) {
                subtype = 5;
            }
            put8(offsetof(KX_ENCL_INFO_EXT, enclPosition), position);
            put8(offsetof(KX_ENCL_INFO_EXT, subtype), subtype);
        }
        put8(offsetof(KX_ENCL_INFO_EXT, psCount), static_cast<U8>(c.ps));
        put8(offsetof(KX_ENCL_INFO_EXT, fanCount), static_cast<U8>(c.fans));
        put8(offsetof(KX_ENCL_INFO_EXT, tempSensorCount), static_cast<U8>(c.temps));
        put8(offsetof(KX_ENCL_INFO_EXT, alarmCount), static_cast<U8>(c.alarms));
        put8(offsetof(KX_ENCL_INFO_EXT, SIMCount), static_cast<U8>(c.sims));
        // At least one id is written, which fills the spare place of an entry without slots with
        // 0xFFFF and not 0.
        const U32 listed = std::max<U32>(slotCount, 1);
        for (U32 s = 0; s < listed; ++s)
            qjcore::PutField<U16>(entry, kExtEntryHead + 2 * s, 0xFFFF);
        const U16 pdCount =
            placeDrives(pds, count, e.address.deviceId, slotCount, "GetEnclListFuncExt",
                        [entry](U8 slot, U16 id) {
                            qjcore::PutField<U16>(entry, kExtEntryHead + 2 * slot, id);
                        });
        qjcore::PutField<U16>(entry, offsetof(KX_ENCL_INFO_EXT, pdCount), pdCount);
        U8 fault = 0;
        // The caller's buffer has not been touched yet, so a failure here leaves it as it was.
        if ((rval = faultOf(ctrlId, e.address.deviceId, &fault)) != 0)
            return rval;
        put8(offsetof(KX_ENCL_INFO_EXT, isFault), fault);
        // Advances by the size used, which can be below the size planned. Later entries then close
        // up and the end of the buffer stays zero, so a reader must step by sizeOfThisEnclInfo.
        at += entrySize;
        ++written;
    }
    // This is the planned size, also when the copy below is cut to a smaller dataSize. A caller
    // can read it from a short buffer and ask again with enough room.
    qjcore::PutField<U32>(out.data(), offsetof(KX_ENCL_LIST_EXT, totalSize), totalSize);
    qjcore::PutField<U32>(out.data(), offsetof(KX_ENCL_LIST_EXT, count), written);
    std::memcpy(param->pData, out.data(), std::min<U32>(param->dataSize, totalSize));
    return 0;
}

U32 ShutdownEncl(U32 ctrlId, U16 enclDeviceId) {
    return qjcore::QJShutdownEncl(kEncl, ctrlId, enclDeviceId);
}

// ---- the command handlers ---------------------------------------------------------------------

U32 GetEnclList(QJ_LIB_CMD_PARAM_T* p) {
    return qjcore::QJGetEnclList(kEncl, p, GetEnclListFunc, GetEnclListFuncExt);
}

U32 GetEnclConfig(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetEnclConfig(kEncl, p); }
U32 GetEnclStatus(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetEnclStatus(kEncl, p); }
U32 GetEnclStatusEx(QJ_LIB_CMD_PARAM_T* p) { return qjcore::QJGetEnclStatusEx(kEncl, p); }

U32 SetEnclElement(QJ_LIB_CMD_PARAM_T* p) {
    if (p->pData == nullptr) {
        DebugLog("SetEnclElement: [plcp] was NULL\n");
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    // Must come before the limits are read, so that both warning values lie inside the caller's
    // data.
    if (p->dataSize < QJ_ENCL_SET_ELEM_DATA_S)
        return QJ_STATUS_INVALID_DATA_SIZE;
    // Temperature sensors are the one element type this command sets; others are refused before
    // anything is sent.
    if (p->cmdParam_1b[0] != QJ_SES_TEMP_SENSOR)
        return QJ_STATUS_INVALID_PARAMETER;
    const auto* data = static_cast<const QJ_ENCL_SET_ELEM_DATA_T*>(p->pData);
    return qjcore::QJSetTempWarnings(kEncl, p->ctrlId, p->pdRef.deviceId, data->highWarning,
                                     data->lowWarning);
}

// Takes the ids out of the command and calls the two-argument overload; pData is not used.
U32 ShutdownEncl(QJ_LIB_CMD_PARAM_T* p) {
    return ShutdownEncl(p->ctrlId, p->pdRef.deviceId);
}

}  // namespace qjir
