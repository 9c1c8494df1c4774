// The enclosure reads behind the RAID object model's enclosure list.
#include <cstring>
#include <limits>
#include <new>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuDcmd.h"

namespace {

constexpr U8 kExtendedEnclList = 1;

}  // namespace

using rmdataoxu::sendDcmd;

int RmDataOxu::getEnclListInfo(KX_ENCL_LIST* enclList) {
    if (!enclList)
        return -1;
    std::memset(enclList, 0, sizeof(*enclList));
    return sendDcmd(controllerPtr_, KX_DCMD_ENCL_GET_LIST, rmdataoxu::mailbox(), enclList, 0,
                    sizeof(*enclList));
}

int RmDataOxu::getKxExtEnclList(KX_ENCL_LIST_EXT** listPtrP) {
    if (!listPtrP)
        return -1;
    DCMD_MBOX mbox = rmdataoxu::mailbox();
    mbox.b[0] = kExtendedEnclList;
    KX_ENCL_LIST_EXT head;
    std::memset(&head, 0, sizeof(head));
    int status =
        sendDcmd(controllerPtr_, KX_DCMD_ENCL_GET_LIST, mbox, &head, sizeof(head), sizeof(head));
    if (status != 0)
        return status;

    // The whole list is 8 bytes more than its entries; the length travels in
    // 32 bits, so a list the head sizes beyond that is refused rather than cut.
    if (head.totalSize > std::numeric_limits<U32>::max() - sizeof(KX_ENCL_LIST_EXT))
        return -1;
    // Nor is a list of more than any controller's enclosures believed: no
    // read of gigabytes is tried on the head's word.
    constexpr U32 kMostListBytes = U32(16) << 20;
    if (head.totalSize > kMostListBytes)
        return -1;
    const U32 length = head.totalSize + 8;
    // Never smaller than the declared record, so its head can always be read.
    const U32 capacity = length < sizeof(KX_ENCL_LIST_EXT) ? U32(sizeof(KX_ENCL_LIST_EXT)) : length;
    U8* buffer = new (std::nothrow) U8[capacity]();
    if (!buffer)
        return -1;
    status = sendDcmd(controllerPtr_, KX_DCMD_ENCL_GET_LIST, mbox, buffer, length, capacity);
    if (status != 0) {
        delete[] buffer;
        return status;
    }
    KX_ENCL_LIST_EXT* list = reinterpret_cast<KX_ENCL_LIST_EXT*>(buffer);
    // Readers walk the entries up to totalSize + 8: keep that inside the buffer
    // even when the second answer claims more than the first.
    if (list->totalSize > capacity - 8)
        list->totalSize = capacity - 8;
    *listPtrP = list;
    return 0;
}

int RmDataOxu::getEnclPDInfo(U16 deviceId, KX_PD_INFO* info) {
    if (!info)
        return -1;
    std::memset(info, 0, sizeof(*info));
    DCMD_MBOX mbox = rmdataoxu::mailbox();
    mbox.s[0] = deviceId;
    return sendDcmd(controllerPtr_, KX_DCMD_PD_GET_INFO, mbox, info, 0, sizeof(*info));
}
