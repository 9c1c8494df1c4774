#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/CorbelixDp/WholeRecord.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/System/System.h"

OxuData* OxuData::oxuDataList_[OxuData::MAX_INSTANCES] = {};
U8 OxuData::noOfOxuData_ = 0;

namespace {

constexpr int kNoMemory = -1;

DCMD_MBOX mailbox(U8 byte0 = 0) {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = byte0;
    return mbox;
}

// A zero-filled buffer of at least `floor` bytes, so that a record shorter than
// its declared form can still be read through the declared members; null when
// the length cannot travel in a request or memory runs out.
std::unique_ptr<U8[]> zeroedBuffer(U64 length, size_t floor) {
    if (length > std::numeric_limits<U32>::max())
        return nullptr;
    const size_t n = std::max<size_t>(static_cast<size_t>(length), floor);
    return std::unique_ptr<U8[]>(new (std::nothrow) U8[n]());
}

size_t capacityOf(U64 length, size_t floor) {
    return std::max<size_t>(static_cast<size_t>(length), floor);
}

}  // namespace

OxuData::OxuData(Controller* controller) : controllerPtr_(controller) {}

OxuData::~OxuData() {}

OxuData* OxuData::getInstance(Controller* controller) {
    for (U8 i = 0; i < noOfOxuData_; ++i) {
        if (oxuDataList_[i] && oxuDataList_[i]->controllerPtr_ == controller)
            return oxuDataList_[i];
    }
    // A freed entry is taken again, so that controllers that come and go never
    // push the table past its end.
    U8 slot = noOfOxuData_;
    for (U8 i = 0; i < noOfOxuData_; ++i) {
        if (!oxuDataList_[i]) {
            slot = i;
            break;
        }
    }
    if (slot == MAX_INSTANCES) {
        DEBUG_LOG(INFO, "OxuData::getInstance - no room for another controller");
        return nullptr;
    }
    OxuData* made = new (std::nothrow) OxuData(controller);
    if (!made)
        return nullptr;
    oxuDataList_[slot] = made;
    if (slot == noOfOxuData_)
        ++noOfOxuData_;
    return made;
}

int OxuData::freeInstance(Controller* controller) {
    for (U8 i = 0; i < noOfOxuData_; ++i) {
        if (oxuDataList_[i] && oxuDataList_[i]->controllerPtr_ == controller) {
            delete oxuDataList_[i];
            oxuDataList_[i] = nullptr;
            return 0;
        }
    }
    return -1;
}

int OxuData::initialize() {
    DEBUG_LOG(INFO, "Entering OxuData::initialize");
    kxPdListPtr_.reset();
    kxPdSysListPtr_.reset();
    kxLdListPtr_.reset();
    kxCfgDataPtr_.reset();
    kxLdTargetListPtr_.reset();
    heldHaNodes_ = -1;
    return 0;
}

int OxuData::send(U32 opcode, const DCMD_MBOX& mbox, void* buffer, U32 length, U32 capacity) {
    DcmdOxuDpParams request(opcode, mbox, static_cast<U8*>(buffer), length, 0, 0, capacity);
    const int status = controllerPtr_->execute(&request);
    DEBUG_LOG(EVERYTHING, "OxuData: DCMD 0x%08X length %u returned %d", opcode, length, status);
    return status;
}

int OxuData::notBelieved() {
    // Whatever kept the answer would hand the same bytes to a retry.
    controllerPtr_->forgetReads();
    return kNoMemory;
}

int OxuData::readPdList(U32 opcode, U8 mboxByte0, std::unique_ptr<U8[]>& slot, KX_PD_LIST** out) {
    if (slot) {
        *out = reinterpret_cast<KX_PD_LIST*>(slot.get());
        return 0;
    }
    const DCMD_MBOX mbox = mailbox(mboxByte0);
    KX_PD_LIST probe;
    std::memset(&probe, 0, sizeof(probe));
    int status = send(opcode, mbox, &probe, 0, sizeof(probe));
    if (status != 0)
        return status;

    // Device ids are 16 bits: a longer list is not believed (and no read of
    // gigabytes is tried on its word).
    if (probe.count > 0xFFFF)
        return notBelieved();
    const U64 full = kxPdListSize(probe.count);
    std::unique_ptr<U8[]> buffer = zeroedBuffer(full, sizeof(KX_PD_LIST));
    if (!buffer)
        return kNoMemory;
    status = send(opcode, mbox, buffer.get(), static_cast<U32>(full),
                  static_cast<U32>(capacityOf(full, sizeof(KX_PD_LIST))));
    if (status != 0)
        return status;
    // A device that arrived between the two reads must not make the list claim
    // more entries than its buffer holds.
    KX_PD_LIST* list = reinterpret_cast<KX_PD_LIST*>(buffer.get());
    if (list->count > probe.count)
        list->count = probe.count;
    slot = std::move(buffer);
    *out = list;
    return 0;
}

int OxuData::getKxPdList(KX_PD_LIST** out) {
    return readPdList(KX_DCMD_PD_GET_LIST, 0, kxPdListPtr_, out);
}

int OxuData::getKxSystemPdList(KX_PD_LIST** out) {
    return readPdList(KX_DCMD_PD_LIST_QUERY, KX_PD_QUERY_TYPE_ALL, kxPdSysListPtr_, out);
}

int OxuData::getKxLdList(KX_LD_LIST** out) {
    if (kxLdListPtr_) {
        *out = kxLdListPtr_.get();
        return 0;
    }
    std::unique_ptr<KX_LD_LIST> list(new (std::nothrow) KX_LD_LIST());
    if (!list)
        return kNoMemory;
    const int status = send(KX_DCMD_LD_GET_LIST, mailbox(), list.get(), 0, sizeof(KX_LD_LIST));
    if (status != 0)
        return status;
    const U32 entries = sizeof(list->ldList) / sizeof(list->ldList[0]);
    if (list->ldCount > entries)
        list->ldCount = entries;
    kxLdListPtr_ = std::move(list);
    *out = kxLdListPtr_.get();
    return 0;
}

int OxuData::getKxCfgData(KX_CONFIG_DATA** out, bool update) {
    if (kxCfgDataPtr_ && !update) {
        *out = reinterpret_cast<KX_CONFIG_DATA*>(kxCfgDataPtr_.get());
        return 0;
    }
    kxCfgDataPtr_.reset();
    *out = nullptr;

    KX_CONFIG_DATA probe;
    int status = readConfigRecord(controllerPtr_, mailbox(), &probe, 0, sizeof(probe));
    // A read that failed or came back short tells nothing about the
    // configuration; reading it as empty would offer configured drives as
    // free ones.
    if (status != 0)
        return status;

    const U64 whole = kxConfigDataSize(probe);
    if (whole > KX_CONFIG_MAX_READ)
        return notBelieved();
    U64 full = whole;
    if (probe.logDrvCount == 0) {
        if (probe.sparesCount <= 1 && whole <= sizeof(KX_CONFIG_DATA)) {
            // The first read holds all of it.
            std::unique_ptr<U8[]> record = zeroedBuffer(sizeof(probe), sizeof(probe));
            if (!record)
                return kNoMemory;
            std::memcpy(record.get(), &probe, sizeof(probe));
            kxCfgDataPtr_ = std::move(record);
            *out = reinterpret_cast<KX_CONFIG_DATA*>(kxCfgDataPtr_.get());
            return 0;
        }
        // Room for one array and one LD whatever the counts say, and never less
        // than the arrays the header counts.
        if (probe.sparesCount > 1) {
            const U64 roomy = KX_CONFIG_HEADER_SIZE + U64(probe.arraySize) + probe.logDrvSize +
                              U64(probe.sparesCount) * probe.sparesSize;
            full = std::min(std::max(roomy, whole), KX_CONFIG_MAX_READ);
        }
    }

    const size_t floor = sizeof(KX_CONFIG_DATA);
    std::unique_ptr<U8[]> buffer = zeroedBuffer(full, floor);
    if (!buffer)
        return kNoMemory;
    status = readConfigRecord(controllerPtr_, mailbox(), buffer.get(), static_cast<U32>(full),
                              static_cast<U32>(capacityOf(full, floor)));
    if (status != 0)
        return status;

    // The sections the second header declares must fit what was read.
    const KX_CONFIG_DATA* cfg = reinterpret_cast<const KX_CONFIG_DATA*>(buffer.get());
    const U64 body = full - KX_CONFIG_HEADER_SIZE;
    const U64 arrays = U64(cfg->arrayCount) * cfg->arraySize;
    const U64 lds = U64(cfg->logDrvCount) * cfg->logDrvSize;
    const U64 spares = U64(cfg->sparesCount) * cfg->sparesSize;
    if (body < arrays || body - arrays < lds || body - arrays - lds < spares) {
        DEBUG_LOG(EVERYTHING, "OxuData::getKxCfgData - sections do not fit %llu bytes",
                  static_cast<unsigned long long>(full));
        return notBelieved();
    }
    kxCfgDataPtr_ = std::move(buffer);
    *out = reinterpret_cast<KX_CONFIG_DATA*>(kxCfgDataPtr_.get());
    return 0;
}

int OxuData::readConfigRecord(Controller* controller, const DCMD_MBOX& mbox, void* buffer,
                              U32 length, U32 capacity) {
    if (!controller || !buffer || capacity < KX_CONFIG_HEADER_SIZE)
        return kNoMemory;
    U8* bytes = static_cast<U8*>(buffer);
    // The provider judges the record whole against what its header declares;
    // the bytes past it read as zeros.
    std::memset(bytes, 0, capacity);
    DcmdOxuDpParams request(KX_DCMD_CFG_READ, mbox, bytes, length, 0, 0, capacity);
    const int status = controller->execute(&request);
    DEBUG_LOG(EVERYTHING, "OxuData: DCMD 0x%08X length %u returned %d", KX_DCMD_CFG_READ, length,
              status);
    if (status == static_cast<int>(wholerecord::kIncompleteRecord))
        return kNoMemory;
    return status;
}

int OxuData::getKxEnclList(KX_ENCL_LIST** out) {
    std::unique_ptr<KX_ENCL_LIST> list(new (std::nothrow) KX_ENCL_LIST());
    if (!list)
        return kNoMemory;
    const int status = send(KX_DCMD_ENCL_GET_LIST, mailbox(), list.get(), 0, sizeof(KX_ENCL_LIST));
    if (status != 0)
        return status;
    *out = list.release();
    return 0;
}

int OxuData::SpinUpPds(U32 pdCount, U8* deviceIds, U32* DrvSpunUpCnt) {
    return SpinUpPds(std::vector<U16>(deviceIds, deviceIds + (deviceIds ? pdCount : 0)),
                     DrvSpunUpCnt);
}

int OxuData::SpinUpPds(const std::vector<U16>& deviceIds, U32* DrvSpunUpCnt) {
    const U32 pdCount = static_cast<U32>(deviceIds.size());
    if (pdCount == 0)
        return 0;
    const U64 length = kxPdDeviceIdListSize(pdCount);
    const size_t floor = sizeof(KX_PD_DEVICEID_LIST);
    std::unique_ptr<U8[]> buffer = zeroedBuffer(length, floor);
    if (!buffer)
        return kNoMemory;
    KX_PD_DEVICEID_LIST* list = reinterpret_cast<KX_PD_DEVICEID_LIST*>(buffer.get());
    list->size = static_cast<U32>(length);
    list->count = pdCount;
    U8* ids = buffer.get() + offsetof(KX_PD_DEVICEID_LIST, deviceId);
    for (U32 i = 0; i < pdCount; ++i) {
        const U16 id = deviceIds[i];
        std::memcpy(ids + 2 * size_t(i), &id, sizeof(id));
    }
    const int status =
        send(KX_DCMD_PD_POWER_STATE_SET, mailbox(KX_PD_POWER_STATE_ACTIVE), buffer.get(),
             static_cast<U32>(length), static_cast<U32>(capacityOf(length, floor)));
    // The drives take their time to come up whether or not the firmware said so.
    System::getInstance()->sysSleep(5);
    if (status != 0)
        return status;
    *DrvSpunUpCnt = list->count;
    return 0;
}

int OxuData::isTargetIdAlreadyUsedOnAnotherNode(U8 targetId) {
    // The count of nodes is the controller's own: read once, not again
    // before each id or after each add of the command.
    if (heldHaNodes_ < 0) {
        KX_CTRL_INFO info;
        std::memset(&info, 0, sizeof(info));
        if (send(KX_DCMD_CTRL_GET_INFO, mailbox(), &info, 0, sizeof(info)) != 0)
            return 0;
        heldHaNodes_ = info.maxHANodes;
    }
    if (heldHaNodes_ < 2)
        return 0;

    if (!kxLdTargetListPtr_) {
        const DCMD_MBOX mbox = mailbox(KX_LD_QUERY_TYPE_USED_TGT_IDS);
        KX_LD_TARGETID_LIST probe;
        std::memset(&probe, 0, sizeof(probe));
        if (send(KX_DCMD_LD_LIST_QUERY, mbox, &probe, 0, sizeof(probe)) != 0 || probe.count == 0)
            return 0;
        // Room for every id the first answer counts, whatever its size says.
        const size_t floor =
            std::max<size_t>(sizeof(KX_LD_TARGETID_LIST),
                             offsetof(KX_LD_TARGETID_LIST, targetId) + size_t(probe.count));
        std::unique_ptr<U8[]> buffer = zeroedBuffer(probe.size, floor);
        if (!buffer)
            return 0;
        KX_LD_TARGETID_LIST* list = reinterpret_cast<KX_LD_TARGETID_LIST*>(buffer.get());
        const int status = send(KX_DCMD_LD_LIST_QUERY, mbox, list, probe.size,
                                static_cast<U32>(capacityOf(probe.size, floor)));
        if (list->count > probe.count)
            list->count = probe.count;
        // A failed second read keeps the list as it came back: the next calls
        // scan it without asking again.
        kxLdTargetListPtr_ = std::move(buffer);
        if (status != 0)
            return 0;
    }
    const KX_LD_TARGETID_LIST* list =
        reinterpret_cast<const KX_LD_TARGETID_LIST*>(kxLdTargetListPtr_.get());
    for (U32 i = 0; i < list->count; ++i) {
        if (kxTargetIdAt(list, i) == targetId)
            return 1;
    }
    return 0;
}
