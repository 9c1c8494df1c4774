// The slots of an enclosure and the two enclosure lists: slot counts from
// the adapter's enclosure page, from the enclosure's Additional Element
// Status page or from its configuration; each listed enclosure's type,
// connector, element counts, drives by slot and fault bit.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "hbalib/src/common/source/ItDeviceCache.h"
#include "hbalib/src/common/source/ItEnclPages.h"
#include "hbalib/src/common/source/ItEnclosure.h"
#include "hbalib/src/common/source/ItPages.h"
#include "hbalib/src/common/source/ItPassThru.h"
#include "hbalib/src/common/source/ItPdInfo.h"
#include "hbalib/src/common/source/QjItLib.h"
#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjCtrlRecord.h"
#include "hbalib/src/core/QjSesPages.h"
#include "hbalib/src/core/QjTopologyMap.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;

namespace {

// These offsets index configuration pages held as plain byte buffers, so fields are fetched by
// position rather than through a struct pointer.
constexpr size_t kEnclFlags = offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, Flags);
constexpr size_t kEnclNumSlots = offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, NumSlots);
constexpr size_t kEnclStartSlot = offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, StartSlot);
constexpr size_t kEnclLevel = offsetof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0, EnclosureLevel);
constexpr size_t kDevConnectorName = offsetof(MPI2_CONFIG_PAGE_SAS_DEV_0, ConnectorName);
constexpr U8 kProtocolSas = 6;
constexpr U8 kAdditionalElementStatus = 0x0A;

using Page = qjcore::QJPageBuffer;

// The handle is passed in because the two callers differ: the enclosure page is selected by
// e.enclIndex, the device page by e.devHandle, for the same cached device.
DEVICE_SELECTION selectionOf(U32 ctrlId, const QJ_IT_PD_INFO_T& e, U16 handle) {
    return qjcore::QJSelect(ctrlId, e.targetId, handle, 0, 1);
}

// SAS enclosure page 0 of the enclosure's handle (the cache's enclosure
// index); false when it cannot be read.
bool readEnclosurePage(U32 ctrlId, const QJ_IT_PD_INFO_T& e, Page* page) {
    // The page buffer may not have been allocated. The pointer is tested again after the read
    // because the read receives its address and can change it.
    if (page->p == nullptr)
        return false;
    DEVICE_SELECTION sel = selectionOf(ctrlId, e, e.enclIndex);
    return GetSASEnclosurePage0(&sel, &page->p) == 0 && page->p != nullptr;
}

// An enclosure appears in the drive list as a device that names itself as its enclosure: device 32
// with enclosure id 32 is the enclosure, device 10 with enclosure id 32 is a drive in it.
bool isEnclosure(const KX_PD_ADDRESS& a) { return a.deviceId == a.enclDeviceId; }

// The drive list of the enclosure lists, zeroed first (a controller without
// devices leaves it untouched).
struct DriveList {
    std::vector<U8> bytes;
    U32 count = 0;
    DriveList() : bytes(QJ_ENCL_PD_LIST_SIZE, 0) {}
    // The view points into bytes, so it and the references at() returns last as long as this
    // object. at() does not check its index; callers stay below count.
    const KX_PD_LIST* list() const { return reinterpret_cast<const KX_PD_LIST*>(bytes.data()); }
    const KX_PD_ADDRESS& at(U32 i) const { return list()->addr[i]; }
};
U32 readDriveList(U32 ctrlId, DriveList* d) {
    const U32 rval = GetPDListIT(ctrlId, d->bytes.data(), QJ_ENCL_PD_LIST_SIZE);
    // The count is taken even when the read failed, which works because the buffer started zeroed.
    // Callers look at the returned status before they use it.
    d->count = DriveListCount(d->list(), QJ_ENCL_PD_LIST_SIZE);
    return rval;
}

U8 enclosureType(U32 ctrlId, const QJ_IT_PD_INFO_T& e, const KX_PD_ADDRESS& a, const char* fn) {
    return qjcore::QJEnclosureType(ItEnclAccess(), ctrlId, qjcore::QJSesTargetOf(e), e.enclType, a.scsiDevType, fn);
}

// The receptacle of the enclosure's connector: manufacturing page 7's
// entry whose name the device page's 4-character connector name begins.
U8 connectorIndex(U32 ctrlId, const QJ_IT_PD_INFO_T& e, const char* fn) {
    Page dev(sizeof(MPI2_CONFIG_PAGE_SAS_DEV_0));
    if (dev.p == nullptr)
        return QJ_ENCL_CONNECTOR_UNKNOWN;
    DEVICE_SELECTION sel = selectionOf(ctrlId, e, e.devHandle);
    if (GetSASDevicePage0(&sel, &dev.p) != 0 || dev.p == nullptr)
        return QJ_ENCL_CONNECTOR_UNKNOWN;
    // The name points into dev's buffer, so dev has to outlive the lookup at the end. A leading
    // blank means the page names no connector.
    const U8* name = dev.p + kDevConnectorName;
    if (name[0] == ' ')
        return QJ_ENCL_CONNECTOR_UNKNOWN;
    Page man7(64);
    if (man7.p == nullptr)
        return QJ_ENCL_CONNECTOR_UNKNOWN;
    U32 length = 0;
    // The buffer goes in by address and the length comes back with it, so the search below is
    // bounded by the returned length and not by the initial 64 bytes.
    if (GetManufacturingPage7(ctrlId, KX_MPI2_CONFIG_ACTION_READ_CURRENT, &man7.p, &length) != 0)
        return QJ_ENCL_CONNECTOR_UNKNOWN;
    return qjcore::QJConnectorReceptacle(&gQJDebugIT, man7.p, length, name, fn);
}

// The first type-23 header's number of possible elements; false without.
bool arraySlotsOf(const QJ_ENCL_CONFIG_T* config, U32* slots) {
    // The type headers follow the vendor-specific bytes, whose length comes from the enclosure.
    // The sum is made in 64 bits so that a huge length cannot wrap round and pass the range test.
    const U64 start = U64(QJ_ENCL_CONFIG_TYPE_HDR_BASE) + config->vendorSpecificLen;
    if (start >= QJ_ENCL_CONFIG_SIZE)
        return false;
    const U8* h = reinterpret_cast<const U8*>(config) + start;
    // Each header takes 4 bytes, with the element type first and the number of possible elements
    // second. The count is the smaller of what the header length claims and what fits in the
    // record: a length of 12 gives 3 headers if the record has room for them.
    const U32 n = static_cast<U32>(std::min<U64>(config->typeDsrptHdrLen / 4, (QJ_ENCL_CONFIG_SIZE - start) / 4));
    for (U32 k = 0; k < n; ++k)
        if (h[4 * k] == QJ_SES_ARRAY_DEVICE_SLOT) {
            *slots = h[4 * k + 1];
            return true;
        }
    return false;
}

// SES carries SAS addresses with the high byte first, so the bytes are shifted in from the left
// and the result does not depend on the host's byte order.
U64 sasAddressAt(const U8* p) {
    U64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

U32 DriveListCount(const KX_PD_LIST* list, U32 length) { return qjcore::QJTopologyPdCount(list, length); }

// Walks the descriptors once, counting slots and, if both lists are given, collecting drive ids.
// The ids are packed in the order found, not indexed by slot: if slot 4 is empty and slot 5 holds
// device 20, pdIdList[0] becomes 20.
QJ_AES_SLOTS WalkAdditionalElementStatus(const U8* page, U32 valid, U16 enclDeviceId, const KX_PD_LIST* driveList,
                                        U32 driveCount, U16* pdIdList, U32 maxEntries) {
    const char* fn = "GetEnclSlotCount";
    QJ_AES_SLOTS r;
    const bool wantList = pdIdList != nullptr && driveList != nullptr;
    U32 filled = 0;
    // Keeps ids unique and stops storing at maxEntries, while the slot count goes on rising. It
    // dereferences pdIdList, so it may be called only after wantList has been checked.
    auto add = [&](U16 deviceId) {
        for (U32 k = 0; k < filled; ++k)
            if (pdIdList[k] == deviceId) {
                DebugLog(2, "%s: pd id %d already added to the list at %d, skip!", fn, deviceId, k);
                return;
            }
        if (filled < maxEntries)
            pdIdList[filled++] = deviceId;
    };
    // Descriptors start after the 8-byte page header. The condition guarantees the two bytes read
    // next, the flags and the length.
    for (U32 at = 8; at + 2 <= valid;) {
        const U8* d = page + at;
        // The length byte does not count itself or the byte before it. With d[1] = 34 the
        // descriptor takes 36 bytes, so one at 8 is followed by the next at 44.
        const U32 length = 2 + U32(d[1]);
        if (at + length > valid)
            break;  // a descriptor past the page is absent
        // The position moves on before any test, so each continue below lands on the next
        // descriptor and the loop cannot stall.
        at += length;
        const bool invalid = (d[0] & 0x80) != 0, eip = (d[0] & 0x10) != 0;
        if (invalid || (d[0] & 0x0F) != kProtocolSas || d[1] == 0)
            continue;
        // With this bit set the descriptor carries two more bytes, among them an element index,
        // before the SAS part. The same fields therefore lie 2 or 4 bytes later than in the other
        // branch, and the slot number is present.
        if (eip) {
            if (length < 8 || (d[5] >> 6) != 0)
                continue;
            ++r.count;
            const U8 slot = d[7];
            // slotOffset starts at 0xFFFF, above any 8-bit slot number, so the first slot replaces
            // it and later ones can only lower it. Slots 5, 4, 6 leave 4.
            if (slot < r.slotOffset) {
                r.slotOffset = slot;
                r.offsetValid = 1;
            }
            // The first phy's SAS address fills bytes 20-27, hence the 28. A zero address means
            // nothing is attached: the slot has been counted already but adds no drive. The drive
            // itself is then matched by slot number, not by this address.
            if (!wantList || length < 28 || sasAddressAt(d + 20) == 0)
                continue;
            for (U32 i = 0; i < driveCount; ++i) {
                const KX_PD_ADDRESS& a = driveList->addr[i];
                if (!isEnclosure(a) && a.enclDeviceId == enclDeviceId && a.slotNumber == slot) {
                    add(a.deviceId);
                    break;
                }
            }
        } else {
            if (length < 4 || (d[3] >> 6) != 0)
                continue;
            // This form has no slot number, so slotOffset is left as it was, while offsetValid
            // still tells the caller that this page supplied the slots.
            ++r.count;
            r.offsetValid = 1;
            // The phy's own SAS address (bytes 16-23) is the drive's.
            if (!wantList || length < 24)
                continue;
            const U64 address = sasAddressAt(d + 16);
            if (address == 0)
                continue;
            for (U32 i = 0; i < driveCount; ++i) {
                const KX_PD_ADDRESS& a = driveList->addr[i];
                // A drive can be listed with two SAS addresses, and the enclosure may report the
                // phy of either port, so both are compared.
                if (!isEnclosure(a) && a.enclDeviceId == enclDeviceId &&
                    (a.sasAddr[0] == address || a.sasAddr[1] == address)) {
                    add(a.deviceId);
                    break;
                }
            }
        }
    }
    return r;
}

// Tries its sources in order: the adapter's enclosure page, then page 0x0A for management kind 1,
// then the configuration's array device slots. Once the enclosure page has been read, a failure in
// a later step falls back to its slot count. A null config is fetched here, and null lists ask for
// the count alone.
U32 GetEnclSlotCount(U32 ctrlId, U16 enclDeviceId, const QJ_ENCL_CONFIG_T* config, U8* offsetValid,
                     U16* slotOffset, U16* pdIdList, U32 maxEntries, const KX_PD_LIST* driveList) {
    const char* fn = "GetEnclSlotCount";
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    *offsetValid = 0;
    *slotOffset = 0xFFFF;
    QJ_IT_PD_INFO_T e{};
    if (!GetPdInfoByDeviceId(ctrlId, enclDeviceId, &e))
        return 0;
    Page encl(sizeof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0));
    if (!readEnclosurePage(ctrlId, e, &encl))
        return 0;
    const U32 numSlots = GetField<U16>(encl.p, kEnclNumSlots);
    const U16 startSlot = GetField<U16>(encl.p, kEnclStartSlot);
    // The low four bits of the flags hold the management kind. For the four kinds tested next the
    // adapter's own count is final and no SES page is requested.
    const U8 management = GetField<U16>(encl.p, kEnclFlags) & 0x000F;
    if (management == 0 || management == 2 || management == 3 || management == 5)
        return numSlots;

    if (management == 1) {
        std::vector<U8> supported(QJ_SES_PAGE_BUFFER, 0);
        U32 received = 0;
        if (GetEnclosurePages(ctrlId, enclDeviceId, 0, QJ_SES_PAGE_BUFFER, supported.data(), &received) != 0)
            return numSlots;
        const U32 valid = SesValidBytes(supported.data(), received);
        bool offered = false;
        // Page 0 lists the supported page codes from byte 4 on. Looking there first avoids
        // requesting 0x0A from an enclosure that does not offer it.
        for (U32 i = 4; i < valid && !offered; ++i)
            offered = supported[i] == kAdditionalElementStatus;
        if (offered) {
            std::vector<U8> page;
            U32 pageValid = 0;
            if (ReadSesPage(ctrlId, enclDeviceId, kAdditionalElementStatus, &page, &pageValid) != 0)
                return numSlots;
            // The answer must carry the requested page code, otherwise its bytes would be walked
            // as descriptors of a different page.
            if (pageValid < 1 || page[0] != kAdditionalElementStatus) {
                DebugLog(8, "%s: Invalid page code 0x%x", fn, pageValid ? page[0] : 0);
                return numSlots;
            }
            // The list is measured against the full QJ_ENCL_PD_LIST_SIZE, so a caller that passes
            // driveList must back it with a buffer of at least that size.
            const U32 drives = driveList ? DriveListCount(driveList, QJ_ENCL_PD_LIST_SIZE) : 0;
            const QJ_AES_SLOTS r = WalkAdditionalElementStatus(page.data(), pageValid, enclDeviceId, driveList,
                                                               drives, pdIdList, maxEntries);
            *offsetValid = r.offsetValid;
            *slotOffset = r.slotOffset;
            return r.count;
        }
    }

    // Declared outside the branch because config may point to it until the headers have been
    // searched.
    auto own = std::make_unique<QJ_ENCL_CONFIG_T>();
    if (config == nullptr) {
        if (FireEnclConfig(ctrlId, enclDeviceId, own.get()) != 0)
            return numSlots;
        config = own.get();
    }
    U32 slots = 0;
    if (!arraySlotsOf(config, &slots))
        return numSlots;
    *slotOffset = startSlot;
    // offsetValid stays 0 on this path although slotOffset is set. GetEnclListFuncExt takes that
    // as the sign to place drives by slot number itself.
    return slots;
}

// Apart from the IR library's: slots by the enclosure's management kind, drives placed from the slot offset.
U32 GetEnclListFunc(U32 ctrlId, KX_ENCL_LIST* list) {
    const char* fn = "GetEnclListFunc";
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    if (list == nullptr) {
        DebugLog(8, "%s: No Enclosure List provided", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    std::memset(list, 0, sizeof *list);
    DriveList drives;
    U32 rval = readDriveList(ctrlId, &drives);
    if (rval != 0)
        return rval;
    // One record serves all enclosures in turn, so its contents belong to the current one and are
    // used only after a successful FireEnclConfig.
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    for (U32 i = 0; i < drives.count; ++i) {
        const KX_PD_ADDRESS& a = drives.at(i);
        if (!isEnclosure(a))
            continue;
        QJ_IT_PD_INFO_T e{};
        if (!GetPdInfoByDeviceId(ctrlId, a.deviceId, &e)) {
            DebugLog(8, "%s: DeviceId 0x%x not found, continue", fn, a.deviceId);
            continue;
        }
        // Tested before the entry is addressed, since the index equal to the maximum would lie
        // past the array.
        if (list->count == QJ_MAX_ENCL_LIST) {
            DebugLog(8, "%s: More than %u enclosures, enclosure 0x%x and the rest are not listed", fn,
                     QJ_MAX_ENCL_LIST, a.deviceId);
            break;
        }
        KX_ENCL_INFO& out = list->encl[list->count];
        out.deviceId = a.deviceId;
        out.enclConnectorIndex = QJ_ENCL_CONNECTOR_UNKNOWN;
        out.type = enclosureType(ctrlId, e, a, fn);
        Page encl(sizeof(MPI2_CONFIG_PAGE_SAS_ENCLOSURE_0));
        if (readEnclosurePage(ctrlId, e, &encl))
            out.enclPosition = encl.p[kEnclLevel];
        if (e.enclSubtype != KX_ENCL_SUBTYPE_VSES)
            out.enclConnectorIndex = connectorIndex(ctrlId, e, fn);
        if (FireEnclConfig(ctrlId, a.deviceId, config.get()) == 0) {
            // The element counts are left at zero unless this check returns 0.
            if (IsEnclHavingMultipleScdnrySubEncl(ctrlId, a.deviceId) == 0)
                qjcore::QJPutElementCounts(qjcore::QJSesElementCounts(config.get()), &out);
            U8 offsetValid = 0;
            U16 slotOffset = 0xFFFF;
            const U32 slots =
                GetEnclSlotCount(ctrlId, a.deviceId, config.get(), &offsetValid, &slotOffset, nullptr, 0, nullptr);
            out.slotCount = static_cast<U8>(slots);
            out.slotOffset = static_cast<U8>(slotOffset);
            std::fill(std::begin(out.pdId), std::end(out.pdId), U16(0xFFFF));
            // At most 64 positions are filled, even if the enclosure reports more slots.
            const S32 room = S32(std::min<U32>(out.slotCount, 64));
            for (U32 j = 0; j < drives.count; ++j) {
                const KX_PD_ADDRESS& d = drives.at(j);
                if (isEnclosure(d) || d.enclDeviceId != a.deviceId)
                    continue;
                // Signed arithmetic makes a slot below the offset negative, so the range test
                // rejects it instead of seeing a huge index. Slot 7 with offset 4 goes to position
                // 3.
                const S32 at = S32(d.slotNumber) - S32(slotOffset);
                if (at >= 0 && at < room) {
                    out.pdId[at] = d.deviceId;
                    ++out.pdCount;
                } else {
                    DebugLog(8, "%s: Enclosure slot count is outside the pdIn[0-0x%x] range", fn, room - 1);
                }
            }
        }
        if ((rval = qjcore::QJEnclFault(ItEnclAccess(), ctrlId, a.deviceId, fn, &out.isFault)) != 0)
            return rval;
        // The entry counts only from here on. An enclosure whose fault query fails ends the call
        // with the entries before it in the list.
        ++list->count;
    }
    return 0;
}

// Apart from the IR library's: position and subtype from the cache, the slots' drives from page 0x0A.
U32 GetEnclListFuncExt(U32 ctrlId, QJ_LIB_CMD_PARAM_T* param) {
    const char* fn = "GetEnclListFuncExt";
    if (GetCtrl(ctrlId) == nullptr)
        return QJ_STATUS_INVALID_CTRL;
    if (param == nullptr || param->pData == nullptr) {
        DebugLog(8, "%s: [pEnclList] is NULL", fn);
        return QJ_STATUS_INVALID_DATA_PTR;
    }
    DriveList drives;
    U32 rval = readDriveList(ctrlId, &drives);
    if (rval != 0)
        return rval;

    // Sizing: each enclosure's slots now, kept for the filling pass.
    struct Sized {
        // Index into the drive list, which is not read again between the passes and so still names
        // the same enclosure.
        U32 at;
        U32 slots;
    };
    std::vector<Sized> found;
    U32 size = 0;
    for (U32 i = 0; i < drives.count; ++i) {
        const KX_PD_ADDRESS& a = drives.at(i);
        QJ_IT_PD_INFO_T e{};
        if (!isEnclosure(a) || !GetPdInfoByDeviceId(ctrlId, a.deviceId, &e))
            continue;
        U8 offsetValid = 0;
        U16 slotOffset = 0xFFFF;
        const U32 slots = GetEnclSlotCount(ctrlId, a.deviceId, nullptr, &offsetValid, &slotOffset, nullptr, 0, nullptr);
        // A single enclosure without a known slot count fails the whole list, because its entry
        // could not be sized.
        if (slots == 0) {
            DebugLog(8, "%s: Failed to get the slotCount value for Enclosure", fn);
            return QJ_STATUS_ENCL_SLOT_COUNT_UNKNOWN;
        }
        // The cap matches the 16-bit slotCount of the entry. Each entry takes 30 fixed bytes and 2
        // per slot: 24 slots make 78 bytes and, with the 8-byte list header, a total of 86.
        found.push_back({i, std::min<U32>(slots, 0xFFFF)});
        size += 30 + 2 * found.back().slots;
    }
    if (found.empty()) {
        KX_ENCL_LIST_EXT empty{};
        empty.totalSize = QJ_ENCL_LIST_EXT_MIN;
        std::memcpy(param->pData, &empty, std::min<U32>(param->dataSize, QJ_ENCL_LIST_EXT_MIN));
        return 0;
    }

    const U32 totalSize = 8 + size;
    std::vector<U8> bytes(totalSize, 0);
    auto* list = reinterpret_cast<KX_ENCL_LIST_EXT*>(bytes.data());
    list->totalSize = totalSize;
    auto config = std::make_unique<QJ_ENCL_CONFIG_T>();
    U32 next = 8;
    for (const Sized& s : found) {
        const KX_PD_ADDRESS& a = drives.at(s.at);
        QJ_IT_PD_INFO_T e{};
        if (!GetPdInfoByDeviceId(ctrlId, a.deviceId, &e))
            continue;
        KX_ENCL_INFO_EXT out{};
        out.deviceId = a.deviceId;
        out.enclConnectorIndex = QJ_ENCL_CONNECTOR_UNKNOWN;
        out.type = enclosureType(ctrlId, e, a, fn);
        out.enclPosition = e.enclPosition;
        out.subtype = e.enclSubtype;
        if (e.enclSubtype != KX_ENCL_SUBTYPE_VSES)
            out.enclConnectorIndex = connectorIndex(ctrlId, e, fn);
        const bool haveConfig = FireEnclConfig(ctrlId, a.deviceId, config.get()) == 0;
        if (haveConfig && IsEnclHavingMultipleScdnrySubEncl(ctrlId, a.deviceId) == 0) {
            qjcore::QJPutElementCounts(qjcore::QJSesElementCounts(config.get()), &out);
        }
        // 0xFFFF marks a slot without a drive. The vector has the sized number of entries, which
        // is also the limit given to GetEnclSlotCount.
        std::vector<U16> pdIds(s.slots, 0xFFFF);
        U8 offsetValid = 0;
        U16 slotOffset = 0xFFFF;
        U32 slots = GetEnclSlotCount(ctrlId, a.deviceId, haveConfig ? config.get() : nullptr, &offsetValid,
                                     &slotOffset, pdIds.data(), s.slots, drives.list());
        // The enclosure is asked a second time and may answer differently. Extra slots are cut,
        // since the output buffer and pdIds were allocated for the first answer.
        if (slots > s.slots) {
            DebugLog(8, "%s: Enclosure 0x%x reports %u slots, %u were sized", fn, a.deviceId, slots, s.slots);
            slots = s.slots;
        }
        out.slotCount = static_cast<U16>(slots);
        out.slotOffset = slotOffset;
        // An entry has room for one id even with no slots, hence 32 for zero. That still fits,
        // because the first pass reserved at least one slot for each enclosure.
        out.sizeOfThisEnclInfo = slots ? 30 + 2 * slots : 32;
        for (U32 j = 0; j < drives.count; ++j) {
            const KX_PD_ADDRESS& d = drives.at(j);
            if (isEnclosure(d) || d.enclDeviceId != a.deviceId)
                continue;
            // The ids already came from page 0x0A, so drives are only counted here, and one that
            // the page did not yield is left out of pdCount. Placing by slot number would
            // overwrite the packed list.
            if (offsetValid) {
                if (std::find(pdIds.begin(), pdIds.begin() + slots, d.deviceId) != pdIds.begin() + slots)
                    ++out.pdCount;
                continue;
            }
            const S32 at = S32(d.slotNumber) - S32(slotOffset);
            if (at >= 0 && at < S32(slots)) {
                pdIds[at] = d.deviceId;
                ++out.pdCount;
            } else {
                DebugLog(8, "%s: pd id - 0x%x slot number %d is outside the pdIn[0-0x%x] range", fn, d.deviceId,
                         d.slotNumber, slots ? slots - 1 : 0);
            }
        }
        if ((rval = qjcore::QJEnclFault(ItEnclAccess(), ctrlId, a.deviceId, fn, &out.isFault)) != 0)
            return rval;
        // The fixed part, then the slots' device ids (one entry at least).
        U8* at = bytes.data() + next;
        // Entries are packed and may start at offsets such as 86 that are not multiples of 4, so
        // the entry is built in a local and copied in. The 30 used for sizing has to equal the
        // offset of pdIdList.
        std::memcpy(at, &out, offsetof(KX_ENCL_INFO_EXT, pdIdList));
        const U32 ids = std::max<U32>(slots, 1);
        for (U32 k = 0; k < ids; ++k) {
            const U16 id = k < pdIds.size() ? pdIds[k] : U16(0xFFFF);
            std::memcpy(at + offsetof(KX_ENCL_INFO_EXT, pdIdList) + 2 * k, &id, 2);
        }
        next += out.sizeOfThisEnclInfo;
        ++list->count;
    }
    // A smaller caller buffer receives the leading bytes and the status is still 0. The totalSize
    // at the front tells the caller how much a complete answer needs.
    std::memcpy(param->pData, bytes.data(), std::min(param->dataSize, totalSize));
    return 0;
}

U32 GetEnclList(QJ_LIB_CMD_PARAM_T* p) {
    // The two builders differ in contract: the first fills a whole KX_ENCL_LIST and knows no
    // buffer size, the second limits its copy to the dataSize of the parameter block.
    return qjcore::QJGetEnclList(ItEnclAccess(), p, GetEnclListFunc, GetEnclListFuncExt);
}

}  // namespace qjit
