// The adapters' firmware: MPI 2.6 request messages and their replies (IOC
// FACTS, PORT FACTS, CONFIG, IO UNIT CONTROL, the SCSI, SATA, SMP and NVMe
// pass-through requests and SEP requests), judged as the firmware would.
// Every reply carries IOCStatus at bytes 14-15 and IOCLogInfo at 16-19; a
// refused request changes nothing.
#include <errno.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiRaid.h"
#include "libmods/DataPro/QjEventRecords.h"
#include "sim/hvk/HvkDiag.h"
#include "sim/hvk/HvkEvents.h"
#include "sim/hvk/HvkFlash.h"
#include "sim/hvk/HvkFwDownload.h"
#include "sim/hvk/HvkIr.h"
#include "sim/hvk/HvkIrOps.h"
#include "sim/hvk/HvkToolbox.h"
#include "sim/hvk/HvkSes.h"
#include "sim/hvk/HvkSim.h"

namespace hvksim {

namespace {

constexpr uint16_t kStatusInvalidFunction = 0x0001;
constexpr uint16_t kStatusInvalidField = 0x0007;
constexpr uint16_t kStatusInvalidAction = 0x0020;
constexpr uint16_t kStatusInvalidPage = 0x0022;
constexpr uint16_t kStatusInvalidData = 0x0023;
constexpr uint16_t kStatusDeviceNotThere = 0x0043;
constexpr uint16_t kStatusDataUnderrun = 0x0045;
// The code of an entry a fault rule logs (the timeline's logEntry default).
constexpr uint32_t kLogEntryByRule = 4;
constexpr uint32_t kScsiIoRequestSize = 96;
constexpr uint32_t kScsiIoReplySize = 52;
constexpr uint32_t kSataRequestSize = 44, kSataReplySize = 48;
constexpr uint32_t kSmpRequestHead = 32, kSmpReplyHead = 24;
constexpr uint32_t kNvmeRequestHead = 32, kNvmeReplySize = 24;
constexpr uint32_t kSepMessageSize = 32;
constexpr uint16_t kStatusSmpDataOverrun = 0x0091;
// SAS statuses of the SMP and SATA replies.
constexpr uint8_t kSasBadDestination = 0x03;
// Expander page 1 by handle and phy: 0x10000000 + phy << 16 + handle.
constexpr uint32_t kExpanderPhyForm = 0x10000000;
// What a CONFIG request of an adapter that is not ready yet is answered.
constexpr uint32_t kLogInfoNotReady = 0x000F0001;

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

std::string hex8(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

// A reply as it is built before it is copied out, never past the caller's
// reply buffer.
struct Reply {
    uint8_t bytes[128] = {0};
    uint32_t length = 0;
    void status(uint16_t iocStatus, uint32_t logInfo) {
        put16(bytes + KX_MPI2_REPLY_IOCSTATUS_OFFSET,
              iocStatus | (logInfo != 0 ? KX_MPI2_IOCSTATUS_FLAG_LOG_INFO_AVAILABLE : 0));
        put32(bytes + KX_MPI2_REPLY_IOCLOGINFO_OFFSET, logInfo);
    }
};

// Where the per-phy count sits in the pages that have one.
int numPhysOffset(const PageId& id) {
    if (!id.extended() && id.type == KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING)
        return id.number == 5 ? 4 : id.number == 7 ? 32 : -1;
    if (id.extended() && (id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT ||
                          id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT))
        return id.number == 0 ? 12 : id.number == 1 ? 16 : -1;
    return -1;
}

// A page as a list-count fault answers it: its count of entries says what
// the rule says, the entries and the page's length stay as they are.
void applyListCount(std::vector<uint8_t>& page, const PageId& id, const ListCount& c) {
    const EntryCountField f = entryCountField(id);
    if (f.width == 0 || page.size() < f.offset + f.width)
        return;
    uint8_t* at = page.data() + f.offset;
    const uint64_t written = f.width == 1 ? at[0] : get16(at);
    const uint64_t field = f.width == 1 ? 0xFF : 0xFFFF;
    const uint64_t n = c.of(written, field, field);
    if (f.width == 1)
        at[0] = static_cast<uint8_t>(n);
    else
        put16(at, static_cast<uint32_t>(n));
}

// The instance of a page that a page address names, or "" when there is
// none (a get-next walk past its last device, an unknown handle or phy).
std::string instanceFor(const Json& instances, const PageId& id, uint32_t address) {
    const uint32_t form = address & KX_MPI2_PAGE_ADDRESS_FORM_MASK;
    auto exact = [&](uint32_t key) {
        const std::string k = hex32(key);
        return simcommon::findMember(instances, k) ? k : std::string();
    };
    if (id.extended()) {
        switch (id.extType) {
            case KX_MPI2_CONFIG_EXTPAGETYPE_SAS_DEVICE:
            case KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_DEVICE:
            case KX_MPI2_CONFIG_EXTPAGETYPE_ENCLOSURE:
            case KX_MPI2_CONFIG_EXTPAGETYPE_SAS_EXPANDER: {
                const uint32_t handle = address & KX_MPI2_PAGE_ADDRESS_HANDLE_MASK;
                if (form == KX_MPI2_PAGE_ADDRESS_GET_NEXT_HANDLE) {
                    // The handle after the one named; 0xFFFF starts the walk
                    // (expander phys: phy 0 of the next expander).
                    return simcommon::nextNumberedKey(instances, handle, handle == 0xFFFF, 0xFFFF);
                }
                const uint32_t handleForm = id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_ENCLOSURE
                                                ? KX_MPI2_ENCLOSURE_PAGE_ADDRESS_HANDLE
                                                : KX_MPI2_DEVICE_PAGE_ADDRESS_HANDLE;
                // An expander's phy: the handle with the phy above it.
                if (id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_SAS_EXPANDER &&
                    form == kExpanderPhyForm)
                    return exact(address & 0x00FFFFFF);
                if (id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_SAS_EXPANDER && form == handleForm)
                    return exact(handle);  // page 1 by handle alone: its phy 0
                return form == handleForm ? exact(handle) : std::string();
            }
            case KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY:
                // Phy number, or the phy table form with the phy in the low bits.
                if (form == 0)
                    return exact(address & 0xFF);
                return form == 0x10000000 ? exact(address & 0xFFFF) : std::string();
            default:
                break;
        }
    }
    return exact(address);
}

struct PageRef {
    Json* page = nullptr;    // the page's entry
    Json* holder = nullptr;  // the object holding its images
};

PageRef findPage(Json& adapter, const PageId& id, uint32_t address) {
    PageRef ref;
    auto pages = adapter.find("pages");
    if (pages == adapter.end())
        return ref;
    auto page = pages->find(id.key());
    if (page == pages->end())
        return ref;
    ref.page = &*page;
    if (page->contains("instances")) {
        Json& all = (*page)["instances"];
        const std::string k = instanceFor(all, id, address);
        if (k.empty())
            return PageRef();
        ref.holder = simcommon::findMember(all, k);
    } else {
        ref.holder = &*page;
    }
    return ref;
}

std::vector<uint8_t> image(const Json& holder, const char* which) {
    std::vector<uint8_t> bytes;
    const char* order[] = {which, "nvram", "current"};
    for (const char* w : order) {
        if (holder.contains(w) && imageBytes(holder[w], bytes))
            return bytes;
    }
    return bytes;
}

U8 attributeOf(const Json& page) {
    const std::string a = text(page, "attribute", "readOnly");
    return a == "persistent"   ? KX_MPI2_CONFIG_PAGEATTR_PERSISTENT
           : a == "changeable" ? KX_MPI2_CONFIG_PAGEATTR_CHANGEABLE
                               : KX_MPI2_CONFIG_PAGEATTR_READ_ONLY;
}

// A hostile adapter's copy of a page: 30 phys where the page counts them,
// and a header that claims far more than the page holds.
void makeHostile(std::vector<uint8_t>& page, const PageId& id) {
    const int at = numPhysOffset(id);
    if (at >= 0 && static_cast<size_t>(at) < page.size())
        page[static_cast<size_t>(at)] = 30;
    if (id.extended() && page.size() >= 8)
        put16(page.data() + 4, 0xFFFF);
    else if (page.size() >= 4)
        page[1] = 0xFF;
}

bool headerMatches(const uint8_t* given, const std::vector<uint8_t>& kept, const PageId& id) {
    if (given[2] != kept[2] || (given[3] & 0x0F) != (kept[3] & 0x0F))
        return false;
    if (id.extended())
        return get16(given + 4) == get16(kept.data() + 4) && given[6] == kept[6];
    return given[1] == kept[1];
}

void answerConfig(Session& s, Json& adapter, const MpiExchange& x, TranscriptLine& line,
                  const std::optional<FaultEffect>& fault, Reply& r, uint32_t* transferred) {
    const uint8_t* m = x.message;
    const uint8_t action = m[0];
    const uint16_t extLength = get16(m + 4);
    PageId id;
    id.type = m[23] & KX_MPI2_CONFIG_PAGETYPE_MASK;
    id.number = m[22];
    id.extType = id.extended() ? m[6] : 0;
    const uint32_t address = get32(m + 24);
    r.length = sizeof(KX_MPI2_CONFIG_REPLY_MSG);
    r.bytes[0] = action;
    r.bytes[2] = static_cast<uint8_t>(r.length / 4);
    r.bytes[3] = KX_MPI2_FUNCTION_CONFIG;
    r.bytes[6] = m[6];
    std::memcpy(r.bytes + 20, m + 20, 4);
    if (fault && fault->iocStatus) {
        r.status(*fault->iocStatus, fault->logInfo);
        return;
    }
    if (!flag(adapter, "ready", true)) {
        r.status(kStatusInvalidAction, kLogInfoNotReady);
        return;
    }
    if (action > KX_MPI2_CONFIG_ACTION_READ_NVRAM) {
        r.status(kStatusInvalidAction, 0);
        return;
    }
    if (isIrPage(adapter, id)) {
        // Worked out from the RAID configuration (HvkIr.cpp): read-only.
        std::vector<uint8_t> built;
        if (action != KX_MPI2_CONFIG_ACTION_PAGE_HEADER && action != KX_MPI2_CONFIG_ACTION_READ_CURRENT &&
            action != KX_MPI2_CONFIG_ACTION_READ_DEFAULT && action != KX_MPI2_CONFIG_ACTION_READ_NVRAM) {
            r.status(kStatusInvalidAction, 0);
            return;
        }
        if (const uint16_t refused = irPageImage(adapter, id, address, built)) {
            r.status(refused, 0);
            return;
        }
        if (fault && fault->hostile)
            makeHostile(built, id);
        if (fault && fault->listCount)
            applyListCount(built, id, *fault->listCount);
        std::memcpy(r.bytes + 20, built.data(), 4);
        if (id.extended()) {
            put16(r.bytes + 4, get16(built.data() + 4));
            r.bytes[6] = built[6];
        }
        if (action != KX_MPI2_CONFIG_ACTION_PAGE_HEADER) {
            uint32_t n = std::min<uint32_t>(x.dataInSize, static_cast<uint32_t>(built.size()));
            if (fault && fault->shortData)
                n = std::min(n, *fault->shortData);
            if (x.dataIn && n)
                std::memcpy(x.dataIn, built.data(), n);
            *transferred = x.dataIn ? n : 0;
        }
        return;
    }
    PageRef ref = findPage(adapter, id, address);
    if (!ref.holder) {
        r.status(kStatusInvalidPage, 0);
        return;
    }
    const U8 attribute = attributeOf(*ref.page);
    std::vector<uint8_t> kept = image(*ref.holder, "current");
    const bool hostile = fault && fault->hostile;
    auto answerHeader = [&](std::vector<uint8_t> page) {
        if (hostile)
            makeHostile(page, id);
        std::memcpy(r.bytes + 20, page.data(), 4);
        if (id.extended()) {
            put16(r.bytes + 4, get16(page.data() + 4));
            r.bytes[6] = page[6];
        }
    };
    auto deliver = [&](std::vector<uint8_t> page) {
        if (hostile)
            makeHostile(page, id);
        if (fault && fault->listCount)
            applyListCount(page, id, *fault->listCount);
        uint32_t n = std::min<uint32_t>(x.dataInSize, static_cast<uint32_t>(page.size()));
        if (fault && fault->shortData)
            n = std::min(n, *fault->shortData);
        if (x.dataIn && n)
            std::memcpy(x.dataIn, page.data(), n);
        *transferred = x.dataIn ? n : 0;
    };
    switch (action) {
        case KX_MPI2_CONFIG_ACTION_PAGE_HEADER:
            answerHeader(kept);
            break;
        case KX_MPI2_CONFIG_ACTION_READ_CURRENT:
        case KX_MPI2_CONFIG_ACTION_READ_DEFAULT:
        case KX_MPI2_CONFIG_ACTION_READ_NVRAM: {
            const char* which = action == KX_MPI2_CONFIG_ACTION_READ_CURRENT ? "current"
                                : action == KX_MPI2_CONFIG_ACTION_READ_DEFAULT ? "default"
                                                                                 : "nvram";
            const std::vector<uint8_t> page = image(*ref.holder, which);
            // An empty certificate slot (HvkToolbox.cpp).
            if (const uint16_t refused = securityPageRefusal(id, page)) {
                r.status(refused, 0);
                return;
            }
            answerHeader(page);
            deliver(page);
            break;
        }
        case KX_MPI2_CONFIG_ACTION_DEFAULT: {
            // Back to the defaults, in the current values and in NVRAM; the
            // defaults are answered as a read would answer them.
            if (attribute == KX_MPI2_CONFIG_PAGEATTR_READ_ONLY) {
                r.status(kStatusInvalidAction, 0);
                return;
            }
            const std::vector<uint8_t> page = image(*ref.holder, "default");
            const std::string hexed = simcommon::hex(page.data(), page.size());
            if (text(*ref.holder, "current") != hexed ||
                (ref.holder->contains("nvram") && text(*ref.holder, "nvram") != hexed)) {
                (*ref.holder)["current"] = hexed;
                if (attribute == KX_MPI2_CONFIG_PAGEATTR_PERSISTENT)
                    (*ref.holder)["nvram"] = hexed;
                s.unsaved = true;
            }
            answerHeader(page);
            deliver(page);
            break;
        }
        case KX_MPI2_CONFIG_ACTION_WRITE_CURRENT:
        case KX_MPI2_CONFIG_ACTION_WRITE_NVRAM: {
            const bool nvram = action == KX_MPI2_CONFIG_ACTION_WRITE_NVRAM;
            if (attribute == KX_MPI2_CONFIG_PAGEATTR_READ_ONLY ||
                (nvram && attribute != KX_MPI2_CONFIG_PAGEATTR_PERSISTENT)) {
                r.status(kStatusInvalidAction, 0);
                return;
            }
            // The request and the page written both carry the page's header.
            uint8_t asked[8] = {0};
            std::memcpy(asked, m + 20, 4);
            if (id.extended()) {
                put16(asked + 4, extLength);
                asked[6] = m[6];
            }
            if (!nvram && isLiveLogPage(adapter, id)) {
                // The firmware log (HvkEvents.cpp) takes only an empty page,
                // which clears it, whatever the page's length.
                if (!x.dataOut || x.dataOutSize < 8 || !headerMatches(asked, kept, id) ||
                    !headerMatches(x.dataOut, kept, id)) {
                    r.status(kStatusInvalidData, 0);
                    return;
                }
                if (const uint16_t refused = logPageWrite(s, adapter, x.dataOut, x.dataOutSize)) {
                    r.status(refused, 0);
                    return;
                }
                answerHeader(kept);
                *transferred = x.dataOutSize;
                break;
            }
            if (!x.dataOut || x.dataOutSize < kept.size() || !headerMatches(asked, kept, id) ||
                !headerMatches(x.dataOut, kept, id)) {
                r.status(kStatusInvalidData, 0);
                return;
            }
            std::vector<uint8_t> page(x.dataOut, x.dataOut + kept.size());
            // The attribute bits of the header are the firmware's, not the writer's.
            std::memcpy(page.data(), kept.data(), id.extended() ? 8 : 4);
            const std::string hexed = simcommon::hex(page.data(), page.size());
            const char* which = nvram ? "nvram" : "current";
            if (text(*ref.holder, which) != hexed || (nvram && !ref.holder->contains("nvram"))) {
                (*ref.holder)[which] = hexed;
                s.unsaved = true;
            }
            if (!nvram && id.extended() && id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT &&
                id.number == 1)
                s.unsaved |= phyStateFromIoUnit1(adapter);  // HvkPhys.cpp
            answerHeader(kept);
            *transferred = static_cast<uint32_t>(page.size());
            break;
        }
        default:
            r.status(kStatusInvalidAction, 0);
            return;
    }
    (void)line;
}

// The IOC FACTS fields a host may give, where they sit, and what an IT and
// an integrated-RAID adapter answer without them (bit 12 of the
// capabilities: integrated-RAID firmware).
struct FactField {
    const char* name;
    size_t offset;
    size_t width;
    uint64_t it;
    uint64_t ir;
};

#define KX_FACT(member, name, it, ir) \
    { name, offsetof(KX_MPI2_IOC_FACTS_REPLY_MSG, member), \
      sizeof(KX_MPI2_IOC_FACTS_REPLY_MSG::member), it, ir }
const FactField kFactFields[] = {
    KX_FACT(MsgVersion, "msgVersion", 0x0206, 0x0206),
    KX_FACT(HeaderVersion, "headerVersion", 0x3A00, 0x3A00),
    KX_FACT(IOCExceptions, "iocExceptions", 0, 0),
    KX_FACT(MaxChainDepth, "maxChainDepth", 128, 128),
    KX_FACT(WhoInit, "whoInit", 4, 4),
    KX_FACT(NumberOfPorts, "numberOfPorts", 1, 1),
    KX_FACT(MaxMSIxVectors, "maxMSIxVectors", 96, 96),
    KX_FACT(RequestCredit, "requestCredit", 9856, 9856),
    KX_FACT(ProductID, "productId", 0x2221, 0x2223),
    KX_FACT(IOCCapabilities, "iocCapabilities", 0x0000285C, 0x0000385C),
    KX_FACT(FWVersion, "fwVersion", 0x18000100, 0x18000100),
    KX_FACT(IOCRequestFrameSize, "iocRequestFrameSize", 32, 32),
    KX_FACT(IOCMaxChainSegmentSize, "iocMaxChainSegmentSize", 8, 8),
    KX_FACT(MaxInitiators, "maxInitiators", 32, 32),
    KX_FACT(MaxTargets, "maxTargets", 1024, 1024),
    KX_FACT(MaxSasExpanders, "maxSasExpanders", 64, 64),
    KX_FACT(MaxEnclosures, "maxEnclosures", 65, 65),
    KX_FACT(ProtocolFlags, "protocolFlags", 0x0003, 0x0003),
    KX_FACT(HighPriorityCredit, "highPriorityCredit", 104, 104),
    KX_FACT(MaxReplyDescriptorPostQueueDepth, "maxReplyDescriptorPostQueueDepth", 65504, 65504),
    KX_FACT(ReplyFrameSize, "replyFrameSize", 32, 32),
    KX_FACT(MaxVolumes, "maxVolumes", 0, 2),
    KX_FACT(MaxDevHandle, "maxDevHandle", 1106, 1106),
    KX_FACT(MaxPersistentEntries, "maxPersistentEntries", 128, 128),
    KX_FACT(MinDevHandle, "minDevHandle", 9, 9),
    KX_FACT(CurrentHostPageSize, "currentHostPageSize", 0, 0),
};
#undef KX_FACT

void answerIocFacts(const Json& adapter, const std::optional<FaultEffect>& fault, Reply& r) {
    const Json& f = member(adapter, "iocFacts");
    const bool ir = text(adapter, "family", "it") == "ir";
    KX_MPI2_IOC_FACTS_REPLY_MSG facts;
    std::memset(&facts, 0, sizeof facts);
    auto* bytes = reinterpret_cast<uint8_t*>(&facts);
    for (const FactField& field : kFactFields) {
        const uint64_t v = num(f, field.name, ir ? field.ir : field.it);
        for (size_t i = 0; i < field.width; ++i)
            bytes[field.offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    facts.MsgLength = sizeof facts / 4;
    facts.Function = KX_MPI2_FUNCTION_IOC_FACTS;
    facts.IOCNumber = static_cast<U8>(num(f, "iocNumber", num(adapter, "iocNumber")));
    std::memcpy(r.bytes, &facts, sizeof facts);
    r.length = sizeof facts;
    rawRecord(adapter, "iocFacts", r.bytes, sizeof facts);
    if (fault && fault->iocStatus)
        r.status(*fault->iocStatus, fault->logInfo);
}

void answerPortFacts(const Json& adapter, const uint8_t* m,
                     const std::optional<FaultEffect>& fault, Reply& r) {
    KX_MPI2_PORT_FACTS_REPLY_MSG facts;
    std::memset(&facts, 0, sizeof facts);
    const Json& f = member(adapter, "portFacts");
    facts.MsgLength = sizeof facts / 4;
    facts.Function = KX_MPI2_FUNCTION_PORT_FACTS;
    facts.PortNumber = m[6];
    facts.PortType = static_cast<U8>(num(f, "portType", 0x30));
    facts.MaxPostedCmdBuffers = static_cast<U16>(num(f, "maxPostedCmdBuffers", 128));
    std::memcpy(r.bytes, &facts, sizeof facts);
    r.length = sizeof facts;
    rawRecord(adapter, "portFacts", r.bytes, sizeof facts);
    if (fault && fault->iocStatus)
        r.status(*fault->iocStatus, fault->logInfo);
    else if (m[6] != 0)
        r.status(kStatusInvalidField, 0);
}

// SCSI IO: the target at the request's device handle answers its CDB; data
// in as far as the request's DataLength and the buffer go, a shorter answer
// reported as an underrun with its TransferCount, sense into the driver's
// sense buffer after CHECK CONDITION. A fault may answer for the drive
// (sense, another SCSI status, sense lost) or for the adapter (an IOCStatus,
// with the data moved before it when it names a TransferCount).
void answerScsiIo(Session& s, Json& adapter, const MpiExchange& x,
                  const std::optional<FaultEffect>& fault, Reply& r, uint32_t* transferred) {
    const uint8_t* m = x.message;
    r.length = kScsiIoReplySize;
    r.bytes[0] = m[0];
    r.bytes[1] = m[1];
    r.bytes[2] = kScsiIoReplySize / 4;
    r.bytes[3] = KX_MPI2_FUNCTION_SCSI_IO_REQUEST;
    if (fault && fault->iocStatus && !fault->transferCount) {
        r.status(*fault->iocStatus, fault->logInfo);
        return;
    }
    const uint32_t cdbLength = std::min<uint32_t>(get16(m + 36) & 0x3F, 32);
    const uint32_t dataLength = get32(m + 28);
    ScsiAnswer a;
    // An enclosure's SES processor first (HvkSes.cpp): it takes data out.
    // A fault that answers for the device leaves it as it was.
    const bool writes = (get32(m + 60) & 0x03000000) == 0x01000000;
    const uint32_t outLength = writes && x.dataOut ? std::min(dataLength, x.dataOutSize) : 0;
    const bool deviceFault = fault && (fault->sense || fault->scsiStatus || fault->noAutosense);
    bool changed = false;
    if (!deviceFault && sesAnswers(adapter, get16(m), m[53], m + 64, cdbLength,
                                   outLength ? x.dataOut : nullptr, outLength, a, &changed)) {
        s.unsaved |= changed;
    } else if (!targetAnswers(adapter, get16(m), m[53], m + 64, cdbLength, a)) {
        r.status(kStatusDeviceNotThere, 0);
        return;
    }
    if (fault && fault->sense) {
        a.scsiStatus = 0x02;
        a.data.clear();
        a.sense = senseData(*targetAt(adapter, get16(m)), (*fault->sense)[0], (*fault->sense)[1],
                            (*fault->sense)[2]);
        if (fault->senseCode)
            a.sense[0] = *fault->senseCode;
    } else if (fault && fault->scsiStatus) {
        a.scsiStatus = *fault->scsiStatus;
        a.data.clear();
        a.sense.clear();
    } else if (fault && fault->noAutosense) {
        a.scsiStatus = 0x02;
        a.data.clear();
    }
    r.bytes[12] = a.scsiStatus;
    uint32_t n = 0;
    if (x.dataIn && (get32(m + 60) & 0x03000000) == 0x02000000) {
        n = static_cast<uint32_t>(std::min<size_t>({a.data.size(), dataLength, x.dataInSize}));
        if (fault && fault->shortData)
            n = std::min(n, *fault->shortData);
        if (fault && fault->transferCount)
            n = std::min(n, *fault->transferCount);
        if (n)
            std::memcpy(x.dataIn, a.data.data(), n);
    }
    *transferred = n;
    put32(r.bytes + 20, n);
    if (fault && fault->noAutosense) {
        r.bytes[13] = 0x02;  // autosense failed
    } else if (!a.sense.empty()) {
        const uint32_t senseCount = std::min<uint32_t>(static_cast<uint32_t>(a.sense.size()),
                                                       x.senseSize);
        if (senseCount) {
            std::memcpy(x.sense, a.sense.data(), senseCount);
            r.bytes[13] = 0x01;  // autosense valid
        } else {
            r.bytes[13] = 0x02;  // autosense failed: nowhere to put it
        }
        put32(r.bytes + 24, senseCount);
    }
    // The sense reaches the diagnostic triggers (HvkDiag.cpp).
    if (a.scsiStatus == 0x02 && !a.sense.empty())
        diagOnSense(s, adapter, a.sense);
    if (fault && fault->iocStatus) {
        r.status(*fault->iocStatus, fault->logInfo);
        return;
    }
    r.status(a.scsiStatus == 0 && n < dataLength && !a.data.empty() ? kStatusDataUnderrun : 0, 0);
}

// The head of a SATA or NVMe reply (DevHandle, MsgLength, Function and the
// request's word at 4); false when a fault's IOCStatus answers instead.
bool deviceReplyHead(Reply& r, const uint8_t* m, uint32_t size, uint8_t function,
                     const std::optional<FaultEffect>& fault) {
    r.length = size;
    std::memcpy(r.bytes, m, 2);
    r.bytes[2] = static_cast<uint8_t>(size / 4);
    r.bytes[3] = function;
    std::memcpy(r.bytes + 4, m + 4, 2);
    if (fault && fault->iocStatus) {
        r.status(*fault->iocStatus, fault->logInfo);
        return false;
    }
    return true;
}

// Data in as far as the answer, the request's length and the buffer go.
uint32_t deliverIn(const MpiExchange& x, const std::vector<uint8_t>& data, uint32_t dataLength,
                   const std::optional<FaultEffect>& fault) {
    if (!x.dataIn)
        return 0;
    uint32_t n = static_cast<uint32_t>(std::min<size_t>({data.size(), dataLength, x.dataInSize}));
    if (fault && fault->shortData)
        n = std::min(n, *fault->shortData);
    if (n)
        std::memcpy(x.dataIn, data.data(), n);
    return n;
}

// SATA pass-through: the command FIS to the SATA drive at DevHandle, the
// device's status FIS in the reply; data in when PassthroughFlags say read.
void answerSata(const Json& adapter, const MpiExchange& x, const std::optional<FaultEffect>& fault,
                Reply& r, uint32_t* transferred) {
    const uint8_t* m = x.message;
    if (!deviceReplyHead(r, m, kSataReplySize, KX_MPI2_FUNCTION_SATA_PASSTHROUGH, fault))
        return;
    AtaAnswer a;
    if (!ataAnswers(adapter, get16(m), m + 24, a)) {
        r.status(kStatusDeviceNotThere, 0);
        return;
    }
    const uint16_t flags = get16(m + 4);
    const uint32_t dataLength = get32(m + 20);
    const uint32_t n = (flags & 0x0004) ? deliverIn(x, a.data, dataLength, fault) : 0;
    *transferred = n;
    r.bytes[13] = fault && fault->sasStatus ? *fault->sasStatus : 0;
    std::memcpy(r.bytes + 20, a.statusFis, sizeof a.statusFis);
    put32(r.bytes + 44, n);
}

// SMP pass-through: the request frame follows the 32-byte message (request
// data immediate); the response goes in the reply from byte 24, as far as
// the reply buffer goes (0x0091 when it holds less than the response).
void answerSmp(const Json& adapter, const MpiExchange& x, const std::optional<FaultEffect>& fault,
               Reply& r, uint8_t* bigReply, uint32_t* replyLength) {
    const uint8_t* m = x.message;
    r.length = kSmpReplyHead;
    r.bytes[0] = m[0];
    r.bytes[1] = m[1];
    r.bytes[2] = kSmpReplyHead / 4;
    r.bytes[3] = KX_MPI2_FUNCTION_SMP_PASSTHROUGH;
    if (fault && fault->iocStatus) {
        r.status(*fault->iocStatus, fault->logInfo);
        return;
    }
    const uint32_t requestLength = get16(m + 4);
    if (!(m[0] & 0x80) || kSmpRequestHead + requestLength > x.messageSize) {
        r.status(kStatusInvalidField, 0);  // only immediate request data is taken
        return;
    }
    uint64_t address = 0;
    for (int i = 7; i >= 0; --i)
        address = address << 8 | m[16 + i];
    std::vector<uint8_t> response;
    if (fault && fault->sasStatus) {
        r.bytes[13] = *fault->sasStatus;
        return;
    }
    if (!smpAnswers(adapter, address, m + kSmpRequestHead, requestLength, response)) {
        r.bytes[13] = kSasBadDestination;
        return;
    }
    if (fault && fault->shortData && response.size() > *fault->shortData)
        response.resize(*fault->shortData);
    put16(r.bytes + 4, static_cast<uint32_t>(response.size()));
    const uint32_t room = x.replySize > kSmpReplyHead ? x.replySize - kSmpReplyHead : 0;
    const uint32_t n = std::min<uint32_t>(room, static_cast<uint32_t>(response.size()));
    std::memcpy(bigReply, r.bytes, kSmpReplyHead);
    std::memcpy(bigReply + kSmpReplyHead, response.data(), n);
    *replyLength = kSmpReplyHead + n;
    if (n < response.size())
        r.status(kStatusSmpDataOverrun, 0);
}

// NVMe encapsulated: the submission-queue entry after the 32-byte message to
// the NVMe drive at DevHandle; the completion entry goes to the error
// response buffer when the command fails or the request asks for it.
void answerNvme(const Json& adapter, const MpiExchange& x, const std::optional<FaultEffect>& fault,
                Reply& r, uint32_t* transferred) {
    const uint8_t* m = x.message;
    if (!deviceReplyHead(r, m, kNvmeReplySize, KX_MPI2_FUNCTION_NVME_ENCAPSULATED, fault))
        return;
    const uint32_t commandLength = get16(m + 4);
    if (commandLength > 128 || kNvmeRequestHead + commandLength > x.messageSize) {
        r.status(kStatusInvalidField, 0);
        return;
    }
    NvmeAnswer a;
    if (!nvmeAnswers(adapter, get16(m), m + kNvmeRequestHead, commandLength, a)) {
        r.status(kStatusDeviceNotThere, 0);
        return;
    }
    const uint16_t flags = get16(m + 26);
    const uint32_t dataLength = get32(m + 28);
    *transferred = (flags & 0x0002) && a.status == 0 ? deliverIn(x, a.data, dataLength, fault) : 0;
    // The completion entry: command id, phase bit and status in dword 3.
    uint8_t completion[16] = {0};
    std::memcpy(completion + 12, m + kNvmeRequestHead + 2, 2);
    put16(completion + 14, static_cast<uint32_t>(a.status) << 1 | 0x0001);
    const bool wanted = a.status != 0 || (flags & 0x0020);
    if (wanted && x.sense && x.senseSize) {
        std::memcpy(x.sense, completion, std::min<uint32_t>(x.senseSize, sizeof completion));
        put16(r.bytes + 20, 1);  // ErrorResponseCount
    }
}

// SEP request: the slot status of an enclosure processor's slot.
void answerSep(Session& s, Json& adapter, const uint8_t* m, const std::optional<FaultEffect>& fault,
               Reply& r) {
    r.length = kSepMessageSize;
    std::memcpy(r.bytes, m, 2);
    r.bytes[2] = kSepMessageSize / 4;
    r.bytes[3] = KX_MPI2_FUNCTION_SCSI_ENCLOSURE_PROCESSOR;
    r.bytes[4] = m[4];
    r.bytes[5] = m[5];
    std::memcpy(r.bytes + 28, m + 28, 4);
    if (fault && fault->iocStatus) {
        r.status(*fault->iocStatus, fault->logInfo);
        return;
    }
    uint32_t status = 0;
    bool changed = false;
    const uint16_t refused = sepRequest(adapter, m, &status, &changed);
    if (refused) {
        r.status(refused, 0);
        return;
    }
    if (changed)
        s.unsaved = true;
    put32(r.bytes + 20, status);
}

void answerIoUnitControl(Session& s, Json& adapter, const uint8_t* m,
                         const std::optional<FaultEffect>& fault, Reply& r) {
    KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG reply;
    std::memset(&reply, 0, sizeof reply);
    reply.Operation = m[0];
    reply.MsgLength = sizeof reply / 4;
    reply.Function = KX_MPI2_FUNCTION_IO_UNIT_CONTROL;
    reply.DevHandle = get16(m + 4);
    std::memcpy(r.bytes, &reply, sizeof reply);
    r.length = sizeof reply;
    if (fault && fault->iocStatus) {
        r.status(*fault->iocStatus, fault->logInfo);
        return;
    }
    // The phy operations (HvkPhys.cpp).
    const uint16_t refused = phyControl(s, adapter, m[0], m[14]);
    if (refused)
        r.status(refused, 0);
}

// The transcript's view of the requests that are not CONFIG: what names the
// device, the command and the data, never the data itself.
void describeRequest(uint8_t function, const MpiExchange& x, TranscriptLine& line, CallKey* key) {
    const uint8_t* m = x.message;
    const uint32_t n = x.messageSize;
    switch (function) {
        case KX_MPI2_FUNCTION_SCSI_IO_REQUEST:
        case KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH:
            if (n >= 96) {
                const uint32_t cdbLength = std::min<uint32_t>(get16(m + 36) & 0x3F, 32);
                line["devHandle"] = hex16(get16(m));
                line["lun"] = m[53];
                line["cdb"] = simcommon::hex(m + 64, cdbLength ? cdbLength : 16);
                line["opcode"] = hex8(m[64]);
                line["dataLength"] = get32(m + 28);
                key->opcode = m[64];
                key->devHandle = get16(m);
            }
            break;
        case KX_MPI2_FUNCTION_SATA_PASSTHROUGH:
            // The command FIS from byte 24; its byte 2 is the ATA command.
            if (n >= 44) {
                line["devHandle"] = hex16(get16(m));
                line["cdb"] = simcommon::hex(m + 24, 20);
                line["opcode"] = hex8(m[26]);
                line["dataLength"] = get32(m + 20);
                key->opcode = m[26];
                key->devHandle = get16(m);
            }
            break;
        case KX_MPI2_FUNCTION_NVME_ENCAPSULATED:
            // The NVMe command from byte 32; its byte 0 is the opcode.
            if (n >= 36) {
                line["devHandle"] = hex16(get16(m));
                line["nvmeOpcode"] = hex8(m[32]);
                line["dataLength"] = get32(m + 28);
                key->opcode = m[32];
                key->devHandle = get16(m);
            }
            break;
        case KX_MPI2_FUNCTION_SMP_PASSTHROUGH:
            if (n >= 24) {
                line["sasAddress"] = simcommon::hex(m + 16, 8);
                line["port"] = m[1];
                // The frame follows the message (request data immediate).
                if (n >= 34)
                    line["smpFunction"] = hex8(m[33]);
                // The functions of one phy name it in byte 9 of the frame.
                if (n >= 42 && ((m[33] >= 0x10 && m[33] <= 0x14) || (m[33] >= 0x90 && m[33] <= 0x92)))
                    line["phy"] = m[41];
            }
            break;
        case KX_MPI2_FUNCTION_IO_UNIT_CONTROL:
            if (n >= 44) {
                line["operation"] = hex8(m[0]);
                line["phy"] = m[14];
            }
            break;
        case KX_MPI2_FUNCTION_TOOLBOX:  // HvkToolbox.cpp
            describeToolbox(x, line, key);
            break;
        case KX_MPI2_FUNCTION_SCSI_ENCLOSURE_PROCESSOR:
            if (n >= 32) {
                line["sepAction"] = hex8(m[4]);
                line["devHandle"] = hex16(get16(m));
                line["enclosureHandle"] = hex16(get16(m + 30));
                line["slot"] = get16(m + 28);
                key->devHandle = get16(m);
            }
            break;
        case KX_MPI2_FUNCTION_FW_UPLOAD:
        case KX_MPI2_FUNCTION_FW_DOWNLOAD:
            if (n >= 32) {
                line["imageType"] = hex8(m[0]);
                line["offset"] = get32(m + 24);
                line["imageSize"] = get32(m + 28);
            }
            break;
        case KX_MPI2_FUNCTION_RAID_ACTION:
            if (n >= 8) {
                line["raidAction"] = hex8(m[0]);
                line["volDevHandle"] = hex16(get16(m + 4));
                line["physDiskNum"] = m[6];
            }
            if (n >= 20)
                line["actionDataWord"] = hex32(get32(m + 16));
            break;
        default:
            break;
    }
}

}  // namespace

EntryCountField entryCountField(const PageId& id) {
    if (const int phys = numPhysOffset(id); phys >= 0)
        return {static_cast<uint32_t>(phys), 1};
    if (!id.extended() && id.type == KX_MPI2_CONFIG_PAGETYPE_RAID_VOLUME && id.number == 0)
        return {offsetof(KX_MPI2_CONFIG_PAGE_RAID_VOL_0, NumPhysDisks), 1};
    if (!id.extended() && id.type == KX_MPI2_CONFIG_PAGETYPE_RAID_PHYSDISK && id.number == 1)
        return {offsetof(KX_MPI2_CONFIG_PAGE_RD_PDISK_1, NumPhysDiskPaths), 1};
    if (id.extended() && id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_RAID_CONFIG && id.number == 0)
        return {offsetof(KX_MPI2_CONFIG_PAGE_RAID_CONFIGURATION_0, NumElements), 1};
    if (id.extended() && id.extType == KX_MPI2_CONFIG_EXTPAGETYPE_LOG && id.number == 0)
        return {offsetof(MPI2_CONFIG_PAGE_LOG_0, NumLogEntries), 2};
    return {0, 0};
}

uint32_t iocCapabilitiesOf(const Json& adapter) {
    Reply r;
    answerIocFacts(adapter, std::nullopt, r);
    KX_MPI2_IOC_FACTS_REPLY_MSG facts;
    std::memcpy(&facts, r.bytes, sizeof facts);
    return facts.IOCCapabilities;
}

int answerMpi(Session& s, int adapterPos, const MpiExchange& x, TranscriptLine& line, int* err) {
    *err = 0;
    Json* adapter = adapterAt(s, adapterPos);
    if (!adapter || !x.message || x.messageSize < 4 || x.messageSize > 1024 || !x.reply ||
        x.replySize == 0 || (x.dataInSize && !x.dataIn) || (x.dataOutSize && !x.dataOut)) {
        *err = EINVAL;
        return -1;
    }
    // What the IR firmware's background operations did since is done first.
    if (isIrAdapter(*adapter)) {
        irSettleOperations(s, *adapter);
        adapter = adapterAt(s, adapterPos);
    }
    const uint8_t* m = x.message;
    const uint8_t function = m[3];
    line["function"] = hex8(function);
    line["msgSize"] = x.messageSize;
    line["dataOut"] = x.dataOutSize;
    line["dataIn"] = x.dataInSize;
    line["replySize"] = x.replySize;
    line["senseSize"] = x.senseSize;
    line["timeout"] = x.timeout;
    CallKey key;
    key.kind = "mpi";
    key.adapter = adapterPos;
    key.function = function;
    key.callback = x.callback;
    key.ioctl = x.ioctl;
    const bool isConfig = function == KX_MPI2_FUNCTION_CONFIG && x.messageSize >= 28;
    if (isConfig) {
        PageId id;
        id.type = m[23] & KX_MPI2_CONFIG_PAGETYPE_MASK;
        id.number = m[22];
        id.extType = id.extended() ? m[6] : 0;
        key.pageKey = id.key();
        key.action = m[0];
        line["action"] = m[0];
        line["pageType"] = m[23];
        line["pageNumber"] = m[22];
        line["extPageType"] = m[6];
        line["pageAddress"] = hex32(get32(m + 24));
        line["pageLength"] = m[21];
        line["extPageLength"] = get16(m + 4);
    } else {
        describeRequest(function, x, line, &key);
    }
    // What the request hands the firmware beyond the fields named: the data
    // out, and an SMP request's frame.
    if (x.dataOutSize)
        line["dataDigest"] = dataDigest(s, x.dataOut, x.dataOutSize);
    if (function == KX_MPI2_FUNCTION_SMP_PASSTHROUGH && x.messageSize > kSmpRequestHead)
        line["requestDigest"] = dataDigest(s, m + kSmpRequestHead, x.messageSize - kSmpRequestHead);
    std::optional<FaultEffect> fault = s.faults.match(key);
    if (fault)
        line["fault"] = fault->name;
    if (fault && fault->err) {
        *err = fault->err;
        return -1;
    }
    if (fault && fault->noReply)
        return 0;  // the reply's IOCStatus keeps what the caller preset
    if (fault && fault->logEntries) {
        for (uint32_t i = 0; i < fault->logEntries; ++i)
            addLogEntry(s, adapterPos, kLogEntryByRule, {}, 1);
        adapter = adapterAt(s, adapterPos);
    }
    if (fault && fault->otherReply) {
        // A reply that belongs to another request: the adapter's IOC FACTS
        // reply (its PORT FACTS reply for an IOC FACTS request), successful.
        // The request itself is not carried out and no data moves.
        Reply other;
        if (function == KX_MPI2_FUNCTION_IOC_FACTS) {
            const uint8_t portZero[12] = {};
            answerPortFacts(*adapter, portZero, std::nullopt, other);
        } else {
            answerIocFacts(*adapter, std::nullopt, other);
        }
        std::memcpy(x.reply, other.bytes, std::min(x.replySize, other.length));
        line["iocStatus"] = hex16(get16(other.bytes + KX_MPI2_REPLY_IOCSTATUS_OFFSET) & KX_MPI2_IOCSTATUS_MASK);
        line["logInfo"] = hex32(get32(other.bytes + KX_MPI2_REPLY_IOCLOGINFO_OFFSET));
        line["transferCount"] = 0;
        return 0;
    }
    Reply r;
    uint32_t transferred = 0;
    // An SMP response may be longer than the reply kept here.
    std::vector<uint8_t> smpReply;
    uint32_t smpReplyLength = 0;
    // Not taught yet: the firmware knows no such function.
    auto notTaught = [&]() {
        r.length = 20;
        r.bytes[2] = 5;
        r.bytes[3] = function;
        r.status(fault && fault->iocStatus ? *fault->iocStatus : kStatusInvalidFunction,
                 fault && fault->iocStatus ? fault->logInfo : 0);
    };
    auto tooShort = [&](uint32_t replyLength) {
        r.length = replyLength;
        r.bytes[3] = function;
        r.status(kStatusInvalidField, 0);
    };
    switch (function) {
        case KX_MPI2_FUNCTION_IOC_FACTS:
            answerIocFacts(*adapter, fault, r);
            break;
        case KX_MPI2_FUNCTION_PORT_FACTS:
            answerPortFacts(*adapter, m, fault, r);
            break;
        case KX_MPI2_FUNCTION_CONFIG:
            if (!isConfig) {
                r.length = sizeof(KX_MPI2_CONFIG_REPLY_MSG);
                r.bytes[3] = function;
                r.status(kStatusInvalidField, 0);
                break;
            }
            answerConfig(s, *adapter, x, line, fault, r, &transferred);
            break;
        case KX_MPI2_FUNCTION_SCSI_IO_REQUEST:
            if (x.messageSize < kScsiIoRequestSize) {
                r.length = kScsiIoReplySize;
                r.bytes[3] = function;
                r.status(kStatusInvalidField, 0);
                break;
            }
            if (irPhysDiskNumber(*adapter, get16(m)) >= 0) {
                // A RAID member or spare is reached through RAID SCSI IO only.
                r.length = kScsiIoReplySize;
                r.bytes[2] = kScsiIoReplySize / 4;
                r.bytes[3] = function;
                r.status(kStatusDeviceNotThere, 0);
                break;
            }
            answerScsiIo(s, *adapter, x, fault, r, &transferred);
            break;
        case KX_MPI2_FUNCTION_RAID_SCSI_IO_PASSTHROUGH:
            // Integrated-RAID firmware: the SCSI IO layout, to its physical
            // disks only (HvkIr.cpp).
            if (!isIrAdapter(*adapter)) {
                notTaught();
                break;
            }
            if (x.messageSize < kScsiIoRequestSize || irPhysDiskNumber(*adapter, get16(m)) < 0) {
                r.length = kScsiIoReplySize;
                r.bytes[2] = kScsiIoReplySize / 4;
                r.bytes[3] = function;
                r.status(x.messageSize < kScsiIoRequestSize ? kStatusInvalidField
                                                            : kStatusDeviceNotThere,
                         0);
                break;
            }
            answerScsiIo(s, *adapter, x, fault, r, &transferred);
            r.bytes[3] = function;
            break;
        case KX_MPI2_FUNCTION_RAID_ACTION:
            if (!isIrAdapter(*adapter)) {
                notTaught();
                break;
            }
            answerRaidAction(s, *adapter, x, fault, r.bytes, sizeof r.bytes, &r.length, &transferred);
            break;
        case KX_MPI2_FUNCTION_IO_UNIT_CONTROL:
            if (x.messageSize < 44) {
                r.length = sizeof(KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG);
                r.bytes[3] = function;
                r.status(kStatusInvalidField, 0);
                break;
            }
            answerIoUnitControl(s, *adapter, m, fault, r);
            break;
        case KX_MPI2_FUNCTION_SATA_PASSTHROUGH:
            if (x.messageSize < kSataRequestSize)
                tooShort(kSataReplySize);
            else
                answerSata(*adapter, x, fault, r, &transferred);
            break;
        case KX_MPI2_FUNCTION_SMP_PASSTHROUGH:
            if (x.messageSize < kSmpRequestHead) {
                tooShort(kSmpReplyHead);
            } else {
                smpReply.assign(std::max<uint32_t>(x.replySize, kSmpReplyHead), 0);
                answerSmp(*adapter, x, fault, r, smpReply.data(), &smpReplyLength);
            }
            break;
        case KX_MPI2_FUNCTION_NVME_ENCAPSULATED:
            if (x.messageSize < kNvmeRequestHead)
                tooShort(kNvmeReplySize);
            else
                answerNvme(*adapter, x, fault, r, &transferred);
            break;
        case KX_MPI2_FUNCTION_SCSI_ENCLOSURE_PROCESSOR:
            if (x.messageSize < kSepMessageSize)
                tooShort(kSepMessageSize);
            else
                answerSep(s, *adapter, m, fault, r);
            break;
        case KX_MPI2_FUNCTION_FW_DOWNLOAD:  // HvkFwDownload.cpp
            answerFwDownload(s, *adapter, adapterPos, x, fault, r.bytes, sizeof r.bytes, &r.length, &transferred);
            break;
        case KX_MPI2_FUNCTION_FW_UPLOAD:  // the flash regions (HvkFlash.cpp)
            answerFwUpload(*adapter, x, fault, r.bytes, sizeof r.bytes, &r.length, &transferred);
            break;
        case KX_MPI2_FUNCTION_TOOLBOX:  // the certificate slots (HvkToolbox.cpp)
            answerToolbox(s, *adapter, x, fault, r.bytes, sizeof r.bytes, &r.length, &transferred);
            break;
        default:
            notTaught();
            break;
    }
    if (smpReplyLength) {
        // The reply's status words as the head holds them, then the response.
        std::memcpy(smpReply.data(), r.bytes, kSmpReplyHead);
        std::memcpy(x.reply, smpReply.data(), std::min(x.replySize, smpReplyLength));
        r.length = 0;
    }
    line["iocStatus"] = hex16(get16(r.bytes + KX_MPI2_REPLY_IOCSTATUS_OFFSET) & KX_MPI2_IOCSTATUS_MASK);
    if (fault && fault->lostReply)
        return 0;  // acted on; the reply's IOCStatus keeps what the caller preset
    const uint32_t n = std::min(x.replySize, r.length);
    if (fault && fault->shortData && !isConfig && function != KX_MPI2_FUNCTION_SMP_PASSTHROUGH &&
        function != KX_MPI2_FUNCTION_SATA_PASSTHROUGH &&
        function != KX_MPI2_FUNCTION_NVME_ENCAPSULATED) {
        std::memcpy(x.reply, r.bytes, std::min(n, *fault->shortData));
    } else {
        std::memcpy(x.reply, r.bytes, n);
    }
    line["iocStatus"] = hex16(get16(r.bytes + KX_MPI2_REPLY_IOCSTATUS_OFFSET) & KX_MPI2_IOCSTATUS_MASK);
    line["logInfo"] = hex32(get32(r.bytes + KX_MPI2_REPLY_IOCLOGINFO_OFFSET));
    line["transferCount"] = transferred;
    // The reply's status reaches the diagnostic triggers (HvkDiag.cpp).
    diagOnReply(s, *adapter, get16(r.bytes + KX_MPI2_REPLY_IOCSTATUS_OFFSET) & KX_MPI2_IOCSTATUS_MASK,
                get32(r.bytes + KX_MPI2_REPLY_IOCLOGINFO_OFFSET));
    return 0;
}

}  // namespace hvksim
