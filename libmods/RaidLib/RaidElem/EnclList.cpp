#include "libmods/RaidLib/RaidElem/EnclList.h"

#include <cstring>
#include <new>
#include <vector>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

constexpr U16 kNoDevice = 0xFFFF;
constexpr U32 kExtEntryFixedSize = sizeof(KX_ENCL_INFO_EXT);
constexpr U32 kExtListHeadSize = 8;

std::unique_ptr<CLI_ENCL_INFO[]> zeroedRecords(U8 count) {
    return std::unique_ptr<CLI_ENCL_INFO[]>(new CLI_ENCL_INFO[count ? count : 1]());
}

// The extended record and the entries of it that can be read: at most 32, the
// walk ending at an entry shorter than its fixed part or one that would run
// past the record.
struct ExtEntries {
    std::unique_ptr<U8[]> record;
    U32 count = 0;  // as reported, cut to 32
    std::vector<const KX_ENCL_INFO_EXT*> entries;
    bool nullRecord = false;  // the read succeeded and handed out nothing
};

int readExtEntries(RaidManager* rm, ExtEntries& out) {
    KX_ENCL_LIST_EXT* list = nullptr;
    const int status = rm->getKxExtEnclList(&list);
    if (status != 0)
        return status;
    if (!list) {
        out.nullRecord = true;
        return -1;
    }
    out.record.reset(reinterpret_cast<U8*>(list));
    if (list->count > ExtEnclList::kMaxEnclosures)
        list->count = ExtEnclList::kMaxEnclosures;
    out.count = list->count;
    const U64 end = U64(list->totalSize) + kExtListHeadSize;
    U64 offset = kExtListHeadSize;
    for (U32 i = 0; i < out.count; ++i) {
        if (offset + kExtEntryFixedSize > end)
            break;
        const KX_ENCL_INFO_EXT* entry =
            reinterpret_cast<const KX_ENCL_INFO_EXT*>(out.record.get() + offset);
        if (entry->sizeOfThisEnclInfo < kExtEntryFixedSize)
            break;
        out.entries.push_back(entry);
        offset += entry->sizeOfThisEnclInfo;
    }
    return 0;
}

// Folds the partner entries of a dual-path enclosure: of two entries that name
// each other, the one on the lower connector (then the lower device id) stays.
// Removed entries get device id 0xFFFF in `ids`. Every entry's own device
// record is read, folding or not.
int foldPartners(RaidManager* rm, std::vector<U16>& ids, const std::vector<U8>& connectors,
                 bool fold) {
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == kNoDevice) {
            DEBUG_LOG(INFO, "Continuing.. ");
            continue;
        }
        KX_PD_INFO info;
        const int status = rm->getEnclPDInfo(ids[i], &info);
        if (status != 0)
            return status;
        if (!fold || info.enclPartnerDeviceId == kNoDevice)
            continue;
        for (size_t k = i + 1; k < ids.size(); ++k) {
            if (ids[k] != info.enclPartnerDeviceId)
                continue;
            bool keepFirst = connectors[i] < connectors[k];
            if (connectors[i] == connectors[k])
                keepFirst = ids[i] < ids[k];
            ids[keepFirst ? k : i] = kNoDevice;
            break;
        }
    }
    return 0;
}

// The fields the plain and the extended enclosure entries share.
template <typename Entry>
void copySharedFields(CLI_ENCL_INFO& to, const Entry& from) {
    to.deviceId = from.deviceId;
    to.slotCount = from.slotCount;
    to.psCount = from.psCount;
    to.fanCount = from.fanCount;
    to.tempSensorCount = from.tempSensorCount;
    to.alarmCount = from.alarmCount;
    to.SIMCount = from.SIMCount;
    to.type = from.type;
    to.pdCount = from.pdCount;
    to.enclConnectorIndex = from.enclConnectorIndex;
    to.isFault = from.isFault;
    to.pdCountSpinup60 = from.pdCountSpinup60;
    to.enclPosition = from.enclPosition;
}

U8 keptCount(const std::vector<U16>& ids) {
    U8 n = 0;
    for (U16 id : ids) {
        if (id != kNoDevice)
            ++n;
    }
    return n;
}

}  // namespace

ExtEnclList::ExtEnclList(Controller* controllerPtr) : controllerPtr_(controllerPtr) {}

ExtEnclList::~ExtEnclList() {}

ExtEnclList* ExtEnclList::getInstance(Controller* controllerPtr) {
    static ExtEnclList instance(controllerPtr);
    return &instance;
}

ExtEnclList* ExtEnclList::create(Controller* controllerPtr) {
    return new ExtEnclList(controllerPtr);
}

void ExtEnclList::copyEntry(CLI_ENCL_INFO& to, const KX_ENCL_INFO& from) {
    copySharedFields(to, from);
    if (from.isFault)
        isAllEnclOK = false;
}

void ExtEnclList::copyEntry(CLI_ENCL_INFO& to, const KX_ENCL_INFO_EXT& from) {
    copySharedFields(to, from);
    to.subtype = from.subtype;
    if (from.isFault)
        isAllEnclOK = false;
}

int ExtEnclList::EnclosureCompleteList(Controller* controllerPtr) {
    RaidManager* rm = RaidManager::getInstance(controllerPtr);
    if (!rm)
        return -1;
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter)
        return -1;
    extEnclosureSupport = adapter->isSupportEnclExt();
    if (extEnclosureSupport)
        return ExtEnclosureCompleteList(rm);

    std::unique_ptr<KX_ENCL_LIST> list(new KX_ENCL_LIST());
    const int status = rm->getEnclListInfo(list.get());
    if (status != 0) {
        // The list was cleared before the read: nothing is reported.
        allenclCount = 0;
        comListEnclPtr_ = zeroedRecords(0);
        return status;
    }
    const U8 count = static_cast<U8>(list->count < kMaxEnclosures ? list->count : kMaxEnclosures);
    allenclCount = count;
    comListEnclPtr_ = zeroedRecords(count);
    for (U8 i = 0; i < count; ++i)
        copyEntry(comListEnclPtr_[i], list->encl[i]);
    return 0;
}

int ExtEnclList::ExtEnclosureCompleteList(RaidManager* rm) {
    ExtEntries ext;
    const int status = readExtEntries(rm, ext);
    DEBUG_LOG(INFO, "ExtEnclList::ExtEnclosureCompleteList getKxExtEnclList retCode:%d", status);
    if (status != 0)
        return status;
    allenclCount = static_cast<U8>(ext.count);
    comListEnclPtr_ = zeroedRecords(allenclCount);
    // Entries past a malformed one stay zeroed and still count.
    for (size_t i = 0; i < ext.entries.size(); ++i)
        copyEntry(comListEnclPtr_[i], *ext.entries[i]);
    return 0;
}

int ExtEnclList::extractEnclosureList(Controller* controllerPtr, bool phyErrorCounters) {
    DEBUG_LOG(INFO, "Entering ExtEnclList::extractEnclosureList");
    RaidManager* rm = RaidManager::getInstance(controllerPtr);
    if (!rm) {
        DEBUG_LOG(INFO, "Exiting ExtEnclList::extractEnclosureList as rmPtr is NULL");
        return -1;
    }
    Adapter* adapter = nullptr;
    if (rm->getAdapter(&adapter) != 0 || !adapter) {
        DEBUG_LOG(INFO,
                  "Exiting ExtEnclList::extractEnclosureList as getAdapter is not successful");
        return -1;
    }
    bool partnerIds = false;
    if (adapter->isEnclPartnerDevIdSupported(&partnerIds) != 0) {
        DEBUG_LOG(INFO,
                  "Exiting ExtEnclList::extractEnclosureList as "
                  "isEnclPartnerDevIdSupported is not successful");
        return -1;
    }
    const bool fold = !phyErrorCounters && partnerIds;
    extEnclosureSupport = adapter->isSupportEnclExt();
    if (extEnclosureSupport) {
        const int status = extractExtEnclosureList(rm, fold);
        if (status != 0)
            DEBUG_LOG(INFO,
                      "Exiting ExtEnclList::extractEnclosureList as "
                      "extractExtEnclosureList is not successful");
        return status;
    }

    std::unique_ptr<KX_ENCL_LIST> list(new KX_ENCL_LIST());
    int status = rm->getEnclListInfo(list.get());
    if (status != 0) {
        DEBUG_LOG(INFO, "Exiting ExtEnclList::extractEnclosureList retCode=%d", status);
        return status;
    }
    const U8 count = static_cast<U8>(list->count < kMaxEnclosures ? list->count : kMaxEnclosures);
    std::vector<U16> ids;
    std::vector<U8> connectors;
    for (U8 i = 0; i < count; ++i) {
        ids.push_back(list->encl[i].deviceId);
        connectors.push_back(list->encl[i].enclConnectorIndex);
    }
    status = foldPartners(rm, ids, connectors, fold);
    if (status != 0) {
        DEBUG_LOG(INFO,
                  "Exiting ExtEnclList::extractEnclosureList as getEnclPDInfo is not successful");
        return status;
    }
    enclCount = keptCount(ids);
    enclPtr_ = zeroedRecords(enclCount);
    U8 at = 0;
    for (U8 i = 0; i < count; ++i) {
        if (ids[i] != kNoDevice)
            copyEntry(enclPtr_[at++], list->encl[i]);
    }
    return 0;
}

int ExtEnclList::extractExtEnclosureList(RaidManager* rm, bool fold) {
    DEBUG_LOG(INFO, "Entering ExtEnclList::extractExtEnclosureList");
    ExtEntries ext;
    int status = readExtEntries(rm, ext);
    if (status != 0) {
        if (ext.nullRecord)
            DEBUG_LOG(
                INFO,
                "Exiting ExtEnclList::extractExtEnclosureList primList is NULL and retCode=%d",
                status);
        else
            DEBUG_LOG(INFO, "Exiting ExtEnclList::extractExtEnclosureList retCode=%d", status);
        return status;
    }
    std::vector<U16> ids;
    std::vector<U8> connectors;
    for (const KX_ENCL_INFO_EXT* entry : ext.entries) {
        DEBUG_LOG(INFO, "extractExtEnclosureList processing eDevID=%d connIdx=%d pos=%d",
                  entry->deviceId, entry->enclConnectorIndex, entry->enclPosition);
        ids.push_back(entry->deviceId);
        connectors.push_back(entry->enclConnectorIndex);
    }
    status = foldPartners(rm, ids, connectors, fold);
    if (status != 0)
        return status;
    enclCount = keptCount(ids);
    enclPtr_ = zeroedRecords(enclCount);
    U8 at = 0;
    for (size_t i = 0; i < ext.entries.size(); ++i) {
        if (ids[i] != kNoDevice)
            copyEntry(enclPtr_[at++], *ext.entries[i]);
    }
    return 0;
}

const CLI_ENCL_INFO* ExtEnclList::enclAt(U8 index) const {
    return index < enclCount && enclPtr_ ? &enclPtr_[index] : nullptr;
}

int ExtEnclList::getEnclDeviceId(U8 index, U16* deviceId) {
    const CLI_ENCL_INFO* info = enclAt(index);
    if (!info || !deviceId)
        return -1;
    *deviceId = info->deviceId;
    return 0;
}

int ExtEnclList::getEnclConnId(U8 index, U16* connectorIndex) {
    const CLI_ENCL_INFO* info = enclAt(index);
    if (!info || !connectorIndex)
        return -1;
    *connectorIndex = info->enclConnectorIndex;
    return 0;
}

int ExtEnclList::getEnclType(U8 index, U16* type) {
    const CLI_ENCL_INFO* info = enclAt(index);
    if (!info || !type)
        return -1;
    *type = info->type;
    return 0;
}

bool ExtEnclList::isEnclFaulty(U8 index) {
    const CLI_ENCL_INFO* info = enclAt(index);
    return info && info->isFault != 0;
}

int ExtEnclList::getEnclExtInfo(U8 index, CLI_ENCL_INFO** info) {
    if (!info || index >= enclCount || !enclPtr_)
        return -1;
    *info = &enclPtr_[index];
    return 0;
}

int ExtEnclList::getCompEnclDeviceId(U8 index, U16* deviceId) {
    if (!deviceId || index >= allenclCount || !comListEnclPtr_)
        return -1;
    *deviceId = comListEnclPtr_[index].deviceId;
    return 0;
}

int ExtEnclList::getCompEnclExtInfo(U8 index, CLI_ENCL_INFO** info) {
    if (!info || index >= allenclCount || !comListEnclPtr_)
        return -1;
    *info = &comListEnclPtr_[index];
    return 0;
}
