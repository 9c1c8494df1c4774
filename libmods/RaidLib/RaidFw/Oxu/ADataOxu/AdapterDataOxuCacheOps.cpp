// The controller's caches and automatic behaviour: pinned (preserved) cache,
// the SSD-cache virtual drives, its forced flush and counters, the automatic
// configuration and its drive-cache option, drive performance monitoring and
// the memory-scrub patterns. Each request hands its answer straight back;
// nothing is kept in the object.
#include <cstring>
#include <memory>
#include <new>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/json/elements.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCacheOps.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

int AdapterDataOxu::sscForceFlush(bool flushall, U16 mBoxValue) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::sscForceFlush");
    DCMD_MBOX mbox = mailbox(flushall ? KX_CACHE_FLUSH_ALL : KX_CACHE_FLUSH_SSC);
    mbox.b[1] = static_cast<U8>(mBoxValue & 0xFF);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::sscForceFlush");
    return sendDcmd(KX_DCMD_CTRL_CACHE_FLUSH, mbox, nullptr, 0, 0);
}

int AdapterDataOxu::clearPreservedCacheData(U8 vdTargetID) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::clearPreservedCacheData");
    DCMD_MBOX mbox = mailbox(vdTargetID);
    mbox.b[1] = 1;
    const int status = sendDcmd(KX_DCMD_LD_DISCARD_PINNED, mbox, nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::clearPreservedCacheData retCode = %d", status);
    return status;
}

int AdapterDataOxu::setDPMState(U8 dPMState, U8 type) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setDPMState dPMState = %d, type = %d ", dPMState,
              type);
    DCMD_MBOX mbox = mailbox();
    mbox.w[0] = dPMState;
    // The type names what is cleared, so it goes only with a clear.
    if (dPMState == KX_DPM_DATA_CTRL_CLEAR)
        mbox.w[1] = type;
    mbox.b[8] = 1;
    const int status = sendDcmd(KX_DCMD_DPM_CTRL, mbox, nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setDPMState retCode = %d", status);
    return status;
}

int AdapterDataOxu::setMemScrubPattern(U32 pattern, bool force) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setMemScrubPattern");
    // One bit of the mailbox word per pattern: an index past the word names
    // no pattern and cannot be sent.
    if (pattern >= 32) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::setMemScrubPattern - no pattern %u", pattern);
        return -1;
    }
    DCMD_MBOX mbox = mailbox(force ? 1 : 0);
    mbox.w[1] = 1u << pattern;
    const int status = sendDcmd(KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERN_SET, mbox, nullptr, 0, 0);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setMemScrubPattern retCode = %d", status);
    return status;
}

int AdapterDataOxu::getPreservedCacheVDBits(U64* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPreservedCacheVDBits");
    return sendDcmd(KX_DCMD_LD_GET_PINNED_LIST, mailbox(), value, 0, sizeof(U64));
}

int AdapterDataOxu::getPreservedCacheVDBitsExt(KX_LD_BITMAP& preserveCacheVD) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getPreservedCacheVDBitsExt");
    const int status = sendDcmd(KX_DCMD_LD_GET_PINNED_LIST, mailbox(), &preserveCacheVD,
                                sizeof(KX_LD_BITMAP), sizeof(KX_LD_BITMAP));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getPreservedCacheVDBitsExt retCode = %d", status);
    return status;
}

int AdapterDataOxu::getAutoPDCache(U8* autoPDcache) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getAutoPDCache");
    KX_AUTO_CFG_PARAMETER param;
    std::memset(&param, 0, sizeof(param));
    const int status = sendDcmd(KX_DCMD_CFG_AUTOCFG, mailbox(), &param, 0, sizeof(param));
    if (status != 0)
        return status;
    *autoPDcache = static_cast<U8>(param.autoCfgOption & 0xFF);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getAutoPDCache retCode = %d", status);
    return status;
}

int AdapterDataOxu::setAutoPDCache(U8* autoPDcache, bool immediate) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setAutoPDCache");
    KX_AUTO_CFG_PARAMETER param;
    std::memset(&param, 0, sizeof(param));
    int status = sendDcmd(KX_DCMD_CFG_AUTOCFG, mailbox(), &param, 0, sizeof(param));
    if (status != 0)
        return status;
    param.autoCfgOption = *autoPDcache;
    DCMD_MBOX mbox = mailbox();
    mbox.w[0] = immediate ? KX_AUTO_CFG_SET_IMMEDIATE : KX_AUTO_CFG_SET;
    status = sendDcmd(KX_DCMD_CFG_AUTOCFG, mbox, &param, 0, sizeof(param));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setAutoPDCache = %d", status);
    return status;
}

int AdapterDataOxu::getAutoConfigParam(KX_AUTO_CFG_PARAMETER* autoCfg_, bool support,
                                       U8 autoCfgValue, bool dfltParams) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getAutoConfigParam support=%d target=%d",
              support ? 1 : 0, autoCfgValue);
    if (autoCfg_)
        std::memset(autoCfg_, 0, sizeof(*autoCfg_));
    DCMD_MBOX mbox = mailbox();
    mbox.w[0] = support ? KX_AUTO_CFG_GET_SUPPORT : KX_AUTO_CFG_GET;
    mbox.b[4] = autoCfgValue;
    mbox.b[5] = dfltParams ? 1 : 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getAutoConfigParam");
    return sendDcmd(KX_DCMD_CFG_AUTOCFG, mbox, autoCfg_, 0, sizeof(KX_AUTO_CFG_PARAMETER));
}

int AdapterDataOxu::setAutoConfigParam(KX_AUTO_CFG_PARAMETER* autoCfg_, bool immediate) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setAutoConfigParam");
    DCMD_MBOX mbox = mailbox();
    mbox.w[0] = immediate ? KX_AUTO_CFG_SET_IMMEDIATE : KX_AUTO_CFG_SET;
    return sendDcmd(KX_DCMD_CFG_AUTOCFG, mbox, autoCfg_, 0, sizeof(KX_AUTO_CFG_PARAMETER));
}

int AdapterDataOxu::getDPMCfg(U8* dPMState, KX_DPM_CFG_EXT* dpmCFGExt) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getDPMCfg");
    std::unique_ptr<KX_DPM_CFG_EXT> cfg(new (std::nothrow) KX_DPM_CFG_EXT());
    if (!cfg)
        return -1;
    DCMD_MBOX mbox = mailbox();
    mbox.b[8] = 1;
    const int status = sendDcmd(KX_DCMD_DPM_GET_CFG, mbox, cfg.get(), 0, sizeof(KX_DPM_CFG_EXT));
    // The state is reported whatever the answer: 0 when nothing came back.
    *dPMState = cfg->started;
    DEBUG_LOG(INFO, "AdapterDataOxu::getDPMCfg retCode= %d, dPMState = %d", status, *dPMState);
    if (status != 0)
        return status;
    if (dpmCFGExt)
        std::memcpy(dpmCFGExt, cfg.get(), sizeof(KX_DPM_CFG_EXT));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getDPMCfg retCode = %d", status);
    return 0;
}

int AdapterDataOxu::showSSCDFlush(json::Array& arrShow) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::showSSCDFlush");
    json::Object obj;
    KX_CTRL_SSC_FLUSH_STATUS flush;
    std::memset(&flush, 0, sizeof(flush));
    const int status =
        sendDcmd(KX_DCMD_CTRL_SSC_FLUSH_STATUS, mailbox(), &flush, 0, sizeof(flush));
    if (status != 0)
        return status;
    obj["ForceFlushCount"] = json::Number(static_cast<long>(flush.forceFlushCount));
    obj["CurrentDirtyWindows"] = json::Number(static_cast<long>(flush.totalDirtyWindows));
    arrShow.Insert(obj);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::showSSCDFlush");
    return 0;
}

int AdapterDataOxu::readListAgain(U32 opcode, const DCMD_MBOX& mbox, const void* head,
                                  size_t headSize, U32 count, U64 length, U8** out) {
    // An empty list is the first answer itself.
    if (count == 0) {
        *out = new U8[headSize];
        std::memcpy(*out, head, headSize);
        return 0;
    }
    // The transfer length is 32 bits: a longer list cannot be asked for.
    if (length > 0xFFFFFFFFu)
        return -1;
    std::unique_ptr<U8[]> list(new (std::nothrow) U8[length]());
    if (!list)
        return -1;
    const int status =
        sendDcmd(opcode, mbox, list.get(), static_cast<U32>(length), static_cast<U32>(length));
    if (status == 0)
        *out = list.release();
    return status;
}

int AdapterDataOxu::getSscdTargetIds(KX_LD_TARGETID_LIST** kxLdTargetList, U8 targetId) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getSscdTargetIds");
    KX_LD_TARGETID_LIST head;
    std::memset(&head, 0, sizeof(head));
    const DCMD_MBOX mbox = mailbox(targetId);
    int status = sendDcmd(KX_DCMD_LD_SSCD_GET_LDS, mbox, &head, 0, sizeof(head));
    if (status != 0)
        return status;
    U8* list = nullptr;
    status = readListAgain(KX_DCMD_LD_SSCD_GET_LDS, mbox, &head, sizeof(head), head.count,
                           U64(head.count) * sizeof(head), &list);
    if (status != 0)
        return status;
    *kxLdTargetList = reinterpret_cast<KX_LD_TARGETID_LIST*>(list);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getSscdTargetIds retCode = 0");
    return 0;
}

int AdapterDataOxu::setSscdTargetIds(KX_LD_TARGETID_LIST* kxLdTargetList) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setSscdTargetIds");
    if (!kxLdTargetList)
        return -1;
    DCMD_MBOX mbox = mailbox();
    mbox.w[0] = 255;
    const int status = sendDcmd(KX_DCMD_LD_SSCD_SET_LDS, mbox, kxLdTargetList,
                                kxLdTargetList->size, kxLdTargetList->size);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::setSscdTargetIds retCode = %d", status);
    return status;
}

int AdapterDataOxu::getMemScrubPatterns(KX_PATTERN_LIST** kxPatternList) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getMemScrubPatterns");
    KX_PATTERN_LIST head;
    std::memset(&head, 0, sizeof(head));
    int status =
        sendDcmd(KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERNS_GET, mailbox(), &head, 0, sizeof(head));
    if (status != 0)
        return status;
    U8* list = nullptr;
    status = readListAgain(KX_DCMD_CTRL_DIAG_MEM_SCRUB_PATTERNS_GET, mailbox(), &head, sizeof(head),
                           head.count, kxPatternListSize(head.count), &list);
    if (status != 0)
        return status;
    *kxPatternList = reinterpret_cast<KX_PATTERN_LIST*>(list);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getMemScrubPatterns retCode = 0");
    return 0;
}
