#include "hbalib/src/core/QjLibChannel.h"

#include "hbalib/src/core/QjReadCache.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

namespace {

using ChannelFn = QJDriverChannel& (*)();

// Written only by the bindings' static initialisation, read afterwards: the
// table is zero-filled before any binding runs, whatever the order of
// initialisation across the archives.
ChannelFn gBound[256];

constexpr U8 kTypeIoUnit = KX_MPI2_CONFIG_PAGETYPE_IO_UNIT;
constexpr U8 kTypeManufacturing = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
constexpr U8 kTypeExtended = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
constexpr U8 kExtSasIoUnit = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT;
constexpr U8 kExtSasPhy = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY;
constexpr U8 kReadCurrent = KX_MPI2_CONFIG_ACTION_READ_CURRENT;

}  // namespace

QJChannelBinding::QJChannelBinding(U8 libType, QJDriverChannel& (*channel)()) { gBound[libType] = channel; }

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

U32 SendMpiIoctl(QJ_MPI_IOCTL_T* mpi) { return SendMpiIoctl(QJChannelOf(mpi ? mpi->ctrlId : 0), mpi); }

U32 DriverPassThru(U32 ctrlId, QJ_DRV_OPERATION operation, void* buffer, U32 length, U32* out) {
    return DriverPassThru(QJChannelOf(ctrlId), ctrlId, operation, buffer, length, out);
}

U32 ResetControllerFunc(U32 ctrlId) { return ResetControllerFunc(QJChannelOf(ctrlId), ctrlId); }

U32 GetPCIInfoFunc(U32 ctrlId, void* destination, U32 length) {
    return GetPCIInfoFunc(QJChannelOf(ctrlId), ctrlId, destination, length);
}

U32 GetIOCFacts(U32 ctrlId, KX_MPI2_IOC_FACTS_REPLY_MSG* reply) {
    return GetIOCFacts(QJChannelOf(ctrlId), ctrlId, reply);
}

U32 GetPortFacts(U32 ctrlId, KX_MPI2_PORT_FACTS_REPLY_MSG* reply) {
    return GetPortFacts(QJChannelOf(ctrlId), ctrlId, reply);
}

U32 DoIoUnitControlRequestResponse(U8 phy, U32 ctrlId, U8 operation, KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG* reply) {
    return DoIoUnitControlRequestResponse(QJChannelOf(ctrlId), phy, ctrlId, operation, reply);
}

U32 GetConfigPageSize(QJ_IR_CMD_PARAM_T* p) { return GetConfigPageSize(QJChannelOf(p ? p->ctrlId : 0), p); }

U32 GetConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action) {
    QJDriverChannel& ch = QJChannelOf(p ? p->ctrlId : 0);
    return ch.readRules != nullptr ? GetConfigPage(ch, p, action, *ch.readRules) : GetConfigPage(ch, p, action);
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
                     "WriteConfigPage: Failed to get configuration page: pageType %d, pageNumber %d, dataLen %d, "
                     "rval 0x%X\n",
                     p->request.config.Header.PageType, p->request.config.Header.PageNumber, p->dataLen, rval);
        p->dataLen = callerLen;
        return rval;
    }
    return WriteConfigPage(ch, p, action);
}

U32 GetSASConfigPageFunc(QJ_LIB_CMD_PARAM_T* plcp) {
    return GetSASConfigPageFunc(QJChannelOf(plcp ? plcp->ctrlId : 0), plcp);
}

U32 ReadPage(U32 ctrlId, U8 pageType, U8 pageNumber, U8 extPageType, U32 pageAddress, U32 nominal, U8 action,
             U8** page, U32* realLength) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    return QJReadPage(ch, ctrlId, pageType, pageNumber, extPageType, pageAddress, nominal, action, page, realLength,
                      ch.readRules);
}

U32 GetIOCPage0(U32 ctrlId, U8** page) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    return QJGetIOCPage0(ch, ctrlId, page, ch.readRules);
}

U32 GetManufacturingPage0(U32 ctrlId, U8** page) {
    return ReadPage(ctrlId, kTypeManufacturing, 0, 0, 0, 76, kReadCurrent, page);
}

U32 GetManufacturingPage5(U32 ctrlId, U8** page, U32* length) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    return QJGetManufacturingPage5(ch, ctrlId, page, length, ch.readRules);
}

U32 GetManufacturingPage7(U32 ctrlId, U8 action, U8** page, U32* length) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    return QJGetManufacturingPage7(ch, ctrlId, action, page, length, ch.readRules);
}

U32 GetIoUnitPage0(U32 ctrlId, U8** page) { return ReadPage(ctrlId, kTypeIoUnit, 0, 0, 0, 20, kReadCurrent, page); }

U32 GetIoUnitPage7(U32 ctrlId, U8** page) { return ReadPage(ctrlId, kTypeIoUnit, 7, 0, 0, 40, kReadCurrent, page); }

U32 GetSasIOUnitPage0(U32 ctrlId, U8** page, U32* length) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    return QJGetSasIOUnitPage0(ch, ctrlId, page, length, ch.readRules);
}

U32 GetSasIOUnitPage1(U32 ctrlId, U8** page, U32* length) {
    return ReadPage(ctrlId, kTypeExtended, 1, kExtSasIoUnit, 0, 32, kReadCurrent, page, length);
}

U32 GetSASPhyPage0(U32 ctrlId, U8 phy, U8** page) {
    return ReadPage(ctrlId, kTypeExtended, 0, kExtSasPhy, phy, 32, kReadCurrent, page);
}

U32 GetSASPhyPage1(U32 ctrlId, U8 phy, U8** page) {
    return ReadPage(ctrlId, kTypeExtended, 1, kExtSasPhy, phy, 28, kReadCurrent, page);
}

U32 SetIOUnitPage1(U32 ctrlId, U8* page, U32 length) {
    QJDriverChannel& ch = QJChannelOf(ctrlId);
    if (page != nullptr && length >= 20 && ch.readRules != nullptr && ch.readRules->defaultMissingDelays) {
        if (page[18] == 0)
            page[18] = 60;
        if (page[19] == 0)
            page[19] = 25;
        CQJDebug_Log(ch.debug, QJ_DBG_DETAIL, "SetIOUnitPage1: ReportDeviceMissingDelay: %d IODeviceMissingDelay: %d\n",
                     page[18], page[19]);
    }
    return SetIOUnitPage1(ch, ctrlId, page, length);
}

}  // namespace qjcore
