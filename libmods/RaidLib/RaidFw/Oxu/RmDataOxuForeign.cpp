// Foreign configurations (found on drives moved from another controller),
// the foreign drives no foreign array claims, and the two destructive changes
// of the controller's own configuration: clearing it and deleting one virtual
// drive. Each operation asks the firmware anew.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "libmods/CtrlMgmt/ExpLd.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/RaidLib/RaidElem/Adapter.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/CfgLookup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidFw/Oxu/StatusByte.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuData.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxuDcmd.h"

using rmdataoxu::mailbox;
using rmdataoxu::sendDcmd;

namespace {

constexpr U8 kAllForeign = 255;
constexpr int kExposeAll = 0;
constexpr int kExposeOne = 1;
constexpr int kExposeCleared = 3;

}  // namespace

int RmDataOxu::exposeToHost(U16 target, int mode) {
    ControllerId* id = controllerPtr_->getControllerId();
    ExpLd* exp = ExpLd::GetInstance(id ? id->getDisplayId() : 0);
    return exp ? exp->ExposeLdsToOs(controllerPtr_, target, mode) : -1;
}

int RmDataOxu::getFrnCfgCount(U8* retCode) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getFrnCfgCount");
    KX_FOREIGN_CFG_GUIDS guids;
    std::memset(&guids, 0, sizeof(guids));
    const int status = sendDcmd(controllerPtr_, KX_DCMD_SCAN_FOR_FOREIGN_CONFIGS, mailbox(), &guids,
                                0, sizeof(guids));
    if (retCode)
        *retCode = statusByte(status);
    // A status whose low byte is zero must still count as a failed scan.
    const int count = status != 0 ? -1 : static_cast<int>(guids.count);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getFrnCfgCount status=%d count=%d", status, count);
    return count;
}

int RmDataOxu::getFrnRmCfg(RmCfg** rmCfgPtrP, U8 index, U8 flag) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getFrnRmCfg index=%u flag=%u", index, flag);
    CfgLookup* rm = CfgLookup::of(controllerPtr_);
    Adapter* adapter = nullptr;
    if (!rmCfgPtrP || !rm || rm->cfgAdapter(&adapter) != 0 || !adapter)
        return -1;
    const U32 opcode = flag ? KX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT : KX_DCMD_CFG_FOREIGN_READ;
    const DCMD_MBOX mbox = mailbox(index);
    KX_CONFIG_DATA probe;
    std::memset(&probe, 0, sizeof(probe));
    int status = sendDcmd(controllerPtr_, opcode, mbox, &probe, 0, sizeof(probe));
    if (status != 0)
        return status;
    const U64 full = kxConfigDataSize(probe);
    if (full > KX_CONFIG_MAX_READ)
        return -1;
    // Never smaller than the declared record, whose members readers may use.
    const size_t capacity = std::max<size_t>(size_t(full), sizeof(KX_CONFIG_DATA));
    std::unique_ptr<U8[]> record(new (std::nothrow) U8[capacity]());
    if (!record)
        return -1;
    status = sendDcmd(controllerPtr_, opcode, mbox, record.get(), static_cast<U32>(full),
                      static_cast<U32>(capacity));
    if (status != 0)
        return status;
    // The second answer must not claim sections beyond what was read.
    KX_CONFIG_DATA* cfg = reinterpret_cast<KX_CONFIG_DATA*>(record.get());
    if (kxConfigDataSize(*cfg) > full)
        return -1;
    RmCfg* tree = nullptr;
    status = createRmCfg(cfg, &tree, true);
    if (status != 0 || !tree) {
        delete tree;
        return status != 0 ? status : -1;
    }
    tree->setFrnCfgFlag(true);
    tree->setFrnCfg(reinterpret_cast<KX_CONFIG_DATA*>(record.release()));
    *rmCfgPtrP = tree;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getFrnRmCfg retCode=0");
    return 0;
}

int RmDataOxu::importFrnCfg(U8 index) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::importFrnCfg index=%u", index);
    int status =
        sendDcmd(controllerPtr_, KX_DCMD_CFG_FOREIGN_IMPORT, mailbox(index), nullptr, 0, 0);
    if (status == 0 && exposeToHost(0, kExposeAll) != 0)
        status = -2;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::importFrnCfg retCode=%d", status);
    return status;
}

int RmDataOxu::clearFrnCfg(U8 index) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::clearFrnCfg index=%u", index);
    const int count = getFrnCfgCount(nullptr);
    if (index != kAllForeign && static_cast<int>(index) >= count)
        return -1;
    const int status =
        sendDcmd(controllerPtr_, KX_DCMD_CFG_FOREIGN_CLEAR, mailbox(index), nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting RmDataOxu::clearFrnCfg retCode=%d", status);
    return status;
}

int RmDataOxu::getOrphanPdList(PdList* pdListPtr) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getOrphanPdList");
    if (!pdListPtr)
        return -1;
    if (!pdListPtr_ && (getPdList(&pdListPtr_) != 0 || !pdListPtr_))
        return -1;
    if (pdListPtr_->getCount() == 0)
        return -1;
    RmCfg* foreign = nullptr;
    const int status = getFrnRmCfg(&foreign, kAllForeign, 1);
    if (status != 0)
        return status;
    std::unique_ptr<RmCfg> owned(foreign);
    ReArrayList* arrays = foreign->getArrayList();
    for (U16 i = 0; i < pdListPtr_->getCount(); ++i) {
        PhysicalDevice* pd = pdListPtr_->get(i);
        if (!pd || !pd->isForeign() || !pd->isForeignSupported())
            continue;
        U16 id = 0;
        pd->getDeviceId(&id);
        bool claimed = false;
        for (U16 a = 0; arrays && a < arrays->getCount() && !claimed; ++a) {
            PdList* members = nullptr;
            if (!arrays->get(a) || arrays->get(a)->getPdList(&members) != 0 || !members)
                continue;
            for (U16 m = 0; m < members->getCount() && !claimed; ++m) {
                U16 other = 0;
                claimed =
                    members->get(m) && members->get(m)->getDeviceId(&other) == 0 && other == id;
            }
        }
        if (!claimed)
            pdListPtr->add(pd);
    }
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getOrphanPdList retCode=0");
    return 0;
}

int RmDataOxu::clearConfiguration(bool force) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::clearConfiguration force=%d", force);
    KX_LD_TARGETID_LIST* sscd = nullptr;
    const bool noCacheDrive = getSscdTargetIdsList(&sscd, 0) != 0 || !sscd || sscd->count == 0;
    std::free(sscd);
    const bool expose = noCacheDrive || force;
    const int exposed = expose ? exposeToHost(0, kExposeCleared) : 0;
    int status = sendDcmd(controllerPtr_, KX_DCMD_CFG_CLEAR, mailbox(force ? 1 : 0), nullptr, 0, 0);
    if (status == 0 && exposed != 0)
        status = -2;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::clearConfiguration retCode=%d", status);
    return status;
}

int RmDataOxu::deleteVd(VdId* vdIdPtr, U8 isSSCDld, U8 clearFlag, U8 discardcache) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::deleteVd");
    if (!vdIdPtr || !oxuDataPtr_)
        return -1;
    const U16 targetId = vdIdPtr->getTargetId();
    KX_LD_LIST* list = nullptr;
    int status = oxuDataPtr_->getKxLdList(&list);
    if (status != 0)
        return status;
    const KX_LD_REF* ref = nullptr;
    for (U32 i = 0; i < list->ldCount && !ref; ++i) {
        if (list->ldList[i].ref.targetId == (targetId & 0xFF))
            ref = &list->ldList[i].ref;
    }
    if (!ref)
        return -1;
    DCMD_MBOX mbox = mailbox();
    std::memcpy(mbox.b, &ref->ref, sizeof(ref->ref));
    mbox.b[4] = clearFlag;
    mbox.b[6] = discardcache;
    DEBUG_LOG(EVERYTHING, "RmDataOxu::deleteVd targetId=%u seqNum=%u", ref->targetId, ref->seqNum);
    const int exposed =
        isSSCDld ? 0 : exposeToHost(static_cast<U16>(ref->ref & 0xFFFF), kExposeOne);
    status = sendDcmd(controllerPtr_, KX_DCMD_LD_DELETE, mbox, nullptr, 0, 0);
    if (status == 0 && exposed != 0)
        status = -2;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::deleteVd retCode=%d", status);
    return status;
}
