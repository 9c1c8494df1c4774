// Records the controller data object reads again on every use: the
// patrol-read and consistency-check schedules and the flash component lists.
#include <climits>
#include <cstring>
#include <new>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"

namespace {

// A present list holds 1 to this many components.
constexpr U32 kMaxFlashComponents = 64;

constexpr U8 kImageActive = 0;
constexpr U8 kImagePending = 1;
constexpr U8 kImageBackup = 2;

}  // namespace

bool AdapterDataOxu::usesExtendedLdRecords() const {
    return kxCtrlInfoPtr_ && kxCtrlInfoPtr_->adapterOperations3.supportMaxExtLDs;
}

int AdapterDataOxu::getPrProperties() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPrProperties");
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    kxPrProp_.reset();
    kxPrPropExt_.reset();
    if (usesExtendedLdRecords()) {
        kxPrPropExt_ = std::make_unique<KX_PR_PROPERTIES_EXT>();
        status = sendDcmd(KX_DCMD_CTRL_PR_GET_PROPERTIES, mailbox(1), kxPrPropExt_.get(),
                          sizeof(KX_PR_PROPERTIES_EXT), sizeof(KX_PR_PROPERTIES_EXT));
        if (status != 0)
            kxPrPropExt_.reset();
    } else {
        kxPrProp_ = std::make_unique<KX_PR_PROPERTIES>();
        status = sendDcmd(KX_DCMD_CTRL_PR_GET_PROPERTIES, mailbox(), kxPrProp_.get(),
                          sizeof(KX_PR_PROPERTIES), sizeof(KX_PR_PROPERTIES));
        if (status != 0)
            kxPrProp_.reset();
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPrProperties retCode = %d", status);
    return status;
}

int AdapterDataOxu::getCcScProperties() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getCcScProperties");
    if (kxCcScProp_)
        return 0;
    int status = getCtlrInfo();
    if (status != 0)
        return status;
    kxCcScPropExt_.reset();
    if (usesExtendedLdRecords()) {
        kxCcScPropExt_ = std::make_unique<KX_CC_SCHEDULE_PROPERTIES_EXT>();
        status =
            sendDcmd(KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES, mailbox(1), kxCcScPropExt_.get(),
                     sizeof(KX_CC_SCHEDULE_PROPERTIES_EXT), sizeof(KX_CC_SCHEDULE_PROPERTIES_EXT));
        if (status != 0)
            kxCcScPropExt_.reset();
    } else {
        kxCcScProp_ = std::make_unique<KX_CC_SCHEDULE_PROPERTIES>();
        status = sendDcmd(KX_DCMD_CTRL_CC_SCHEDULE_GET_PROPERTIES, mailbox(), kxCcScProp_.get(),
                          sizeof(KX_CC_SCHEDULE_PROPERTIES), sizeof(KX_CC_SCHEDULE_PROPERTIES));
        if (status != 0)
            kxCcScProp_.reset();
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getCcScProperties retCode = %d", status);
    return status;
}

int AdapterDataOxu::readFlashHead(U8 image, KX_FLASH_COMP_INFO_LIST& head) {
    std::memset(&head, 0, sizeof(head));
    return sendDcmd(KX_DCMD_CTRL_FLASH_COMP_INFO_GET, mailbox(image), &head, 0, sizeof(head));
}

int AdapterDataOxu::readFlashList(U8 image, U32 count, U32 presetSize, FlashList& list) {
    const U32 size = kxFlashCompInfoListSize(count);
    U8* bytes = new (std::nothrow) U8[size]();
    if (!bytes)
        return -1;
    list.reset(reinterpret_cast<KX_FLASH_COMP_INFO_LIST*>(bytes));
    list->size = presetSize;
    list->count = count;
    const int status =
        sendDcmd(KX_DCMD_CTRL_FLASH_COMP_INFO_GET, mailbox(image), bytes, size, size);
    if (status != 0) {
        list.reset();
        return status;
    }
    // Entries beyond the first reply's count would lie outside the buffer.
    if (list->count > count)
        list->count = count;
    return 0;
}

int AdapterDataOxu::getFwCompData() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getFwCompData");
    getActiveFlashInfo_.reset();
    getBackupFlashInfo_.reset();
    getPendingFlashInfo_.reset();
    PendingCount = 0;

    // The first reply's count decides; a failed first read leaves it 0.
    KX_FLASH_COMP_INFO_LIST head;
    readFlashHead(kImageActive, head);
    U32 count = head.count;
    if (count == 0 || count > kMaxFlashComponents)
        return -1;
    int status = readFlashList(kImageActive, count, head.size, getActiveFlashInfo_);
    if (status != 0)
        return status;

    status = getCtlrInfo();
    if (status != 0)
        return status;
    if (kxCtrlInfoPtr_->adapterOperations4.supportDualFWUpdate) {
        readFlashHead(kImageBackup, head);
        count = head.count;
        if (count == 0 || count > kMaxFlashComponents)
            return -1;
        status =
            readFlashList(kImageBackup, count, kxFlashCompInfoListSize(count), getBackupFlashInfo_);
        if (status != 0)
            return status;
    }

    status = readFlashHead(kImagePending, head);
    count = head.count;
    PendingCount = static_cast<int>(count > INT_MAX ? INT_MAX : count);
    if (count == 0)
        return status;
    if (count > kMaxFlashComponents)
        return -1;
    status =
        readFlashList(kImagePending, count, kxFlashCompInfoListSize(count), getPendingFlashInfo_);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getFwCompData retCode = %d", status);
    return status;
}
