// The SES page decoders. Every read is bounded by the bytes the page buffer
// holds: a page is outside input, and a count it gives is never trusted to
// fit the buffer it came in.
#include "cli/CpMgmt/CmdPro/encl/EnclSes.h"

#include <algorithm>
#include <cstring>

namespace enclses {

namespace {

// Where the type headers start if the enclosure descriptor has no vendor-specific bytes;
// headersStart adds those.
constexpr size_t kHeadersAt = kEnclDescriptorAt + kEnclDescriptorFixed;  // 48
constexpr size_t kTypeCountAt = 10;
constexpr size_t kDescriptorLenAt = 11;
constexpr U8 kConfigPageCode = SES_DPO_CONFIG_DP;

const U8* pageOf(const ENCL_CONFIG_T& config) {
    return config.configPageBuffer;
}

// Relies on vendorSpecificLen, so deriveConfig must have run on the page before headers or offsets
// are looked up.
size_t headersStart(const ENCL_CONFIG_T& config) {
    return kHeadersAt + config.vendorSpecificLen;
}

U8* entryPlace(void* record, size_t headSize, size_t index) {
    return static_cast<U8*>(record) + headSize + index * sizeof(ENCL_STATUS_ENTRY);
}

// The entry is built locally and copied in by bytes, so its place in the record needs no
// alignment. The status code is the low four bits of the first byte: 0x21 gives 1. The record must
// have room for the index.
void putEntry(void* record, size_t headSize, size_t index, const U8* element) {
    ENCL_STATUS_ENTRY e;
    std::memcpy(&e.statusBytes, element, 4);
    e.statusCode = element[0] & 0x0F;
    std::memcpy(entryPlace(record, headSize, index), &e, sizeof(e));
}

// Copies up to `count` elements of `type` into the entries from `first`.
// 1: the group is done (all placed, or an element could not be placed, then
// *unplaced is its number); 0: an element lies past the page.
int copyGroup(const ENCL_CONFIG_T& config, U8 type, size_t count, void* record, size_t headSize,
              size_t first, const U8* page, size_t pageLen, size_t* unplaced) {
    // Another type's elements are never read as this one's.
    const size_t bound = std::min<size_t>(count, possibleOf(config, type));
    // With 24 slots counted but 12 elements of this type in the configuration, entries 0 to 11 are
    // copied and k = 12 stops the group as unplaced.
    for (size_t k = 0; k < count; ++k) {
        const size_t offset = k < bound ? elementOffset(config, type, k) : 0;
        if (offset == 0) {
            if (unplaced)
                *unplaced = k;
            return 1;
        }
        // All four bytes must lie in the page: an element at offset 72 needs a page of at least 76
        // bytes. Entries copied before this point stay in the record.
        if (offset + 4 > pageLen)
            return 0;
        putEntry(record, headSize, first + k, page + offset);
    }
    return 1;
}

}  // namespace

// The length field is big-endian and leaves out the four bytes up to its own end: 0x01 0x2C gives
// 304. The result can exceed have, so it is no bound for reading; 0 means that no header was
// there.
size_t declaredLength(const U8* page, size_t have) {
    if (!page || have < 4)
        return 0;
    return 4 + (size_t(page[2]) << 8 | page[3]);
}

// Must run after the configuration page is in the buffer and before the other lookups, which
// depend on the lengths set here.
bool deriveConfig(ENCL_CONFIG_T& config) {
    const U8* page = pageOf(config);
    const size_t descriptorLen = page[kDescriptorLenAt];
    const U32 vendorSpecific =
        descriptorLen < kEnclDescriptorFixed ? 0 : static_cast<U32>(descriptorLen - kEnclDescriptorFixed);
    const size_t types = page[kTypeCountAt];
    const size_t start = kHeadersAt + vendorSpecific;
    // Cleared before the bound is checked, so a page that is refused does not keep the lengths of
    // an earlier one.
    config.vendorSpecificLen = 0;
    config.typeDsrptHdrLen = 0;
    config.typeDsrptTxtLen = 0;
    // Five types without vendor bytes need 48 + 20 = 68 bytes. Headers that would run past the
    // buffer refuse the page, which keeps the loop below inside it.
    if (start + 4 * types > sizeof(config.configPageBuffer))
        return false;
    config.vendorSpecificLen = vendorSpecific;
    config.typeDsrptHdrLen = static_cast<U32>(4 * types);
    U32 text = 0;
    for (size_t p = 0; p < types; ++p)
        text += page[start + 4 * p + 3];
    config.typeDsrptTxtLen = text;
    return true;
}

U8 typeCount(const ENCL_CONFIG_T& config) {
    return pageOf(config)[kTypeCountAt];
}

// False both past the last type and past the buffer, so the loops over p end here and need no
// bound of their own. out is then left as it was.
bool typeHeader(const ENCL_CONFIG_T& config, size_t p, TypeHeader& out) {
    const size_t at = headersStart(config) + 4 * p;
    if (p >= typeCount(config) || at + 4 > sizeof(config.configPageBuffer))
        return false;
    const U8* h = pageOf(config) + at;
    out = TypeHeader{h[0], h[1], h[2], h[3]};
    return true;
}

// Gives the byte offset of an element in a status page laid out by this configuration, or 0 if
// there is none. Real offsets start at 12, so 0 cannot be mistaken for one. elemNum is not checked
// against the type's count; copyGroup does that.
size_t elementOffset(const ENCL_CONFIG_T& config, U8 elemType, size_t elemNum) {
    if (pageOf(config)[0] != kConfigPageCode)
        return 0;
    size_t before = 0;
    TypeHeader h;
    for (size_t p = 0; typeHeader(config, p, h); ++p) {
        // The 3 stands for the two words of page header and the first type's overall element; p
        // adds one overall element per earlier type. For the second type after 12 elements,
        // element 2 lies at 4 * (3 + 1 + 12 + 2) = 72.
        if (h.elmtType == elemType)
            return 4 * (3 + p + before + elemNum);
        before += h.possibleElmtCnt;
    }
    return 0;
}

// Takes the first header of the type, as elementOffset does, so count and offset describe the same
// group.
U8 possibleOf(const ENCL_CONFIG_T& config, U8 elemType) {
    TypeHeader h;
    for (size_t p = 0; typeHeader(config, p, h); ++p)
        if (h.elmtType == elemType)
            return h.possibleElmtCnt;
    return 0;
}

// Counts of types absent from the page are not touched, so status must come in zeroed. Device and
// array-device share slotCount, where the later header wins; true tells the caller that both are
// present.
bool countPlain(const ENCL_CONFIG_T& config, ENCL_STATUS_T& status) {
    bool device = false;
    bool arrayDevice = false;
    TypeHeader h;
    for (size_t p = 0; typeHeader(config, p, h); ++p) {
        switch (h.elmtType) {
            case SES_ELMT_DEVICE:
                device = true;
                status.slotCount = h.possibleElmtCnt;
                break;
            case SES_ELMT_ARRAY_DEVICE:
                arrayDevice = true;
                status.slotCount = h.possibleElmtCnt;
                break;
            case SES_ELMT_POWER_SUPPLY: status.psCount = h.possibleElmtCnt; break;
            case SES_ELMT_COOLING: status.fanCount = h.possibleElmtCnt; break;
            case SES_ELMT_TEMPERATURE_SENSOR: status.tsCount = h.possibleElmtCnt; break;
            case SES_ELMT_AUDIBLE_ALARM: status.alarmCount = h.possibleElmtCnt; break;
            case SES_ELMT_SES_CONTROLLER_ELECTRONICS: status.simCount = h.possibleElmtCnt; break;
            default: break;
        }
    }
    // Eight bytes per entry: 12 slots, 2 supplies and 4 fans add 144 to the header size. The
    // record needs this size before fillPlain writes to it.
    status.size = ENCL_STATUS_HDR_SIZE +
                  8 * (status.slotCount + status.psCount + status.fanCount + status.tsCount +
                       status.alarmCount + status.simCount);
    return device && arrayDevice;
}

// The counts are single bytes in type order, with type 1 at byte 6 of the record. The range test
// keeps other types from reading outside them.
U8 exCount(const ENCL_STATUS_EX_T& status, U8 elemType) {
    if (elemType == 0 || elemType > kLastExType)
        return 0;
    return reinterpret_cast<const U8*>(&status)[5 + elemType];
}

// As in countPlain, counts of absent types are left alone and must be zero beforehand, since the
// total takes them in.
void countEx(const ENCL_CONFIG_T& config, ENCL_STATUS_EX_T& status) {
    U8* counts = reinterpret_cast<U8*>(&status);
    TypeHeader h;
    for (size_t p = 0; typeHeader(config, p, h); ++p)
        if (h.elmtType >= 1 && h.elmtType <= kLastExType)
            counts[5 + h.elmtType] = h.possibleElmtCnt;
    U32 total = 0;
    for (U8 t = 1; t <= kLastExType; ++t)
        total += exCount(status, t);
    status.size = ENCL_STATUS_EX_HDR_SIZE + 8 * total;
}

ENCL_STATUS_ENTRY entryAt(const void* record, size_t headSize, size_t index) {
    ENCL_STATUS_ENTRY e;
    std::memcpy(&e, static_cast<const U8*>(record) + headSize + index * sizeof(e), sizeof(e));
    return e;
}

// Entries lie in the order slots, supplies, fans, sensors, alarms, controllers. With 12 slots and
// 2 supplies the fans start at entry 14, so the order of groups is part of the record's layout.
bool fillPlain(const ENCL_CONFIG_T& config, ENCL_STATUS_T& status, const U8* page,
               size_t pageLen) {
    struct Group {
        U8 type;
        U32 count;
    };
    const Group groups[] = {{SES_ELMT_POWER_SUPPLY, status.psCount},
                            {SES_ELMT_COOLING, status.fanCount},
                            {SES_ELMT_TEMPERATURE_SENSOR, status.tsCount},
                            {SES_ELMT_AUDIBLE_ALARM, status.alarmCount},
                            {SES_ELMT_SES_CONTROLLER_ELECTRONICS, status.simCount}};
    size_t first = status.slotCount;
    for (const Group& g : groups) {
        if (copyGroup(config, g.type, g.count, &status, ENCL_STATUS_HDR_SIZE, first, page, pageLen,
                      nullptr) == 0)
            return false;
        first += g.count;
    }
    // Device elements come last, so they win over array-device elements of
    // the same slot numbers.
    for (U8 type : {SES_ELMT_ARRAY_DEVICE, SES_ELMT_DEVICE})
        if (copyGroup(config, type, status.slotCount, &status, ENCL_STATUS_HDR_SIZE, 0, page,
                      pageLen, nullptr) == 0)
            return false;
    return true;
}

// True can still come with an element that was not placed: the first such supply, fan, temperature
// sensor or door lock is returned through the two outputs. An unplaced type of 0 means there was
// none to report.
bool fillEx(const ENCL_CONFIG_T& config, ENCL_STATUS_EX_T& status, const U8* page, size_t pageLen,
            U8* unplacedType, size_t* unplacedNum) {
    *unplacedType = 0;
    *unplacedNum = 0;
    const U8 order[] = {SES_ELMT_POWER_SUPPLY,     SES_ELMT_COOLING,
                        SES_ELMT_TEMPERATURE_SENSOR, SES_ELMT_VOLTAGE_SENSOR,
                        SES_ELMT_ENCLOSURE,        SES_ELMT_DOOR_LOCK,
                        SES_ELMT_AUDIBLE_ALARM,    SES_ELMT_SES_CONTROLLER_ELECTRONICS,
                        SES_ELMT_SCC_CONTROLLER_ELECTRONICS, SES_ELMT_SAS_CONNECTOR};
    // Places follow the type number, not this list: with 24 of type 1 and 2 of type 2, type 3
    // starts at entry 26. The list order decides which unplaced element is reported first.
    for (U8 type : order) {
        size_t first = 0;
        for (U8 t = 1; t < type; ++t)
            first += exCount(status, t);
        const size_t count = exCount(status, type);
        // Starts at count, which copyGroup leaves alone when the group is complete, so a smaller
        // value below means an element was missed.
        size_t unplaced = count;
        if (copyGroup(config, type, count, &status, ENCL_STATUS_EX_HDR_SIZE, first, page, pageLen,
                      &unplaced) == 0)
            return false;
        const bool reported = type == SES_ELMT_POWER_SUPPLY || type == SES_ELMT_COOLING ||
                              type == SES_ELMT_TEMPERATURE_SENSOR || type == SES_ELMT_DOOR_LOCK;
        if (unplaced < count && reported && *unplacedType == 0) {
            *unplacedType = type;
            *unplacedNum = unplaced;
        }
    }
    return true;
}

}  // namespace enclses
