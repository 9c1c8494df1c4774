#include "hbalib/src/core/QjLibChannel.h"

#include <cstring>

#include "hbalib/src/core/QjLifecycle.h"
#include "hbalib/src/core/QjReadCache.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

using ChannelFn = QJDriverChannel& (*)();

// Written only by the bindings' static initialisation, read afterwards: the
// table is zero-filled before any binding runs, whatever the order of
// initialisation across the archives.
ChannelFn gBound[256];

}  // namespace

QJChannelBinding::QJChannelBinding(U8 libType, QJDriverChannel& (*channel)()) {
    gBound[libType] = channel;
}

QJDriverChannel& QJChannelOf(U32 ctrlId) {
    if (ChannelFn fn = gBound[ctrlId >> 24])
        return fn();
    if (QJDriverChannel* current = QJCurrentChannel())
        return *current;
    for (ChannelFn fn : gBound)
        if (fn != nullptr)
            return fn();
    // No library at all: a channel of no controllers, whose log is closed.
    static QJDriverChannel* none = [] {
        auto* ch = new QJDriverChannel();
        ch->system = new CQJSystem();
        ch->debug = new CQJDebug();
        return ch;
    }();
    return *none;
}

U32 ResetControllerFunc(U32 ctrlId) {
    return ResetControllerFunc(QJChannelOf(ctrlId), ctrlId);
}

U32 GetConfigPageSize(QJ_IR_CMD_PARAM_T* p) {
    return GetConfigPageSize(QJChannelOf(p ? p->ctrlId : 0), p);
}

U32 GetConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action) {
    QJDriverChannel& ch = QJChannelOf(p ? p->ctrlId : 0);
    return ch.readRules != nullptr ? GetConfigPage(ch, p, action, *ch.readRules)
                                   : GetConfigPage(ch, p, action);
}

U32 WriteConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action) {
    QJDriverChannel& ch = QJChannelOf(p ? p->ctrlId : 0);
    if (p == nullptr || ch.readRules == nullptr || !ch.readRules->headerFirstWrite)
        return WriteConfigPage(ch, p, action);
    const U32 callerLen = p->dataLen;
    // The header is the adapter's, and so is the length written.
    U32 rval = GetConfigPageSize(ch, p);
    if (rval == 0 && (p->dataLen > callerLen || p->pData == nullptr)) {
        // The caller's buffer must hold the whole page: nothing past it
        // is ever sent.
        rval = QJ_STATUS_INVALID_DATA_SIZE;
    }
    if (rval != 0) {
        CQJDebug_Log(ch.debug, QJ_DBG_DETAIL,
                     "WriteConfigPage: Failed to get configuration page: pageType %d, pageNumber "
                     "%d, dataLen %d, "
                     "rval 0x%X\n",
                     p->request.config.Header.PageType, p->request.config.Header.PageNumber,
                     p->dataLen, rval);
        p->dataLen = callerLen;
        return rval;
    }
    return WriteConfigPage(ch, p, action);
}

U32 ReadPage(U32 ctrlId, U8 pageType, U8 pageNumber, U8 extPageType, U32 pageAddress, U32 nominal,
             U8 action, U8** page, U32* realLength) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    return QJReadPage(ch, ctrlId, pageType, pageNumber, extPageType, pageAddress, nominal, action,
                      page, realLength, ch.readRules);
}

U32 QJGetPCIInfo(QJ_LIB_CMD_PARAM_T* p, bool linkWordsAndDomain) {
    if (U32 rc = QJCheckCallerRecord(p, sizeof(KX_DRV_PCI_INFORMATION)))
        return rc;
    QJDriverChannel& ch = QJChannelOf(p->ctrlId);
    const CQJCtrlBase* ctrl = CQJSystem_GetCtrl(ch.system, p->ctrlId);
    if (!ctrl)
        return QJ_STATUS_INVALID_CTRL;
    U8 config[QJ_PCI_CONFIG_SPACE] = {};
    U32 rc = GetPCIInfoFunc(ch, p->ctrlId, config, sizeof config);
    if (rc != 0)
        return rc;
    KX_DRV_PCI_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.pciHeaderInfo, config, sizeof info.pciHeaderInfo);
    if (linkWordsAndDomain) {
        // The PCI Express capability's link words; without one, the same
        // offsets of the configuration space itself. A capability near the
        // end of the space leaves words past it at 0.
        const U32 cap = QJFindPciExpressCapability(config, sizeof config);
        auto word = [&](U32 offset) {
            U32 w = 0;
            if (offset + sizeof w <= sizeof config)
                std::memcpy(&w, config + offset, sizeof w);
            return w;
        };
        info.capability.linkCapability = word(cap + 0x0C);
        info.capability.linkStatusCapability = word(cap + 0x12);
    }
    info.busNumber = ctrl->bus;
    info.deviceNumber = ctrl->dev;
    info.functionNumber = ctrl->func;
    if (linkWordsAndDomain) {
        info.domainID = ctrl->segment;
        CQJDebug_Log(ch.debug, QJ_DBG_ENTRY_EXIT, "%s: pPciInfo->domainID 0x%x", "GetPCIInfo",
                     info.domainID);
    }
    info.interruptVector = config[0x3C];
    std::memcpy(p->pData, &info, sizeof info);
    return 0;
}

}  // namespace qjcore
