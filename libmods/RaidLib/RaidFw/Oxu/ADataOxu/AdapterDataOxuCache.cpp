// The record cache of the controller data object: construction, the loaders
// of the held records and the begin/end pairs of the deferred updates.
#include <cstring>

#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxuWrite.h"

namespace {

// The value that makes all 64 bytes of the record add up to 0 modulo 256.
U8 biosChecksum(const KX_BIOS_DATA& bios) {
    const U8* bytes = reinterpret_cast<const U8*>(&bios);
    U8 sum = 0;
    for (size_t i = 0; i < offsetof(KX_BIOS_DATA, checkSum); ++i)
        sum = static_cast<U8>(sum + bytes[i]);
    return static_cast<U8>(0x100 - sum);
}

}  // namespace

AdapterDataOxu::AdapterDataOxu(Controller* controllerPtr, RaidElementId* idPtr)
    : AdapterData(controllerPtr, idPtr),
      kxCfgAllowedOps_(),
      kxAdpPropertiesChanged_(false),
      kxMuxPropertiesChanged_(false),
      kxCtrlPropertiesExtChanged_(false),
      kxBIOSDataChanged_(false),
      PendingCount(0),
      msgbuf() {}

AdapterDataOxu::~AdapterDataOxu() {}

DCMD_MBOX AdapterDataOxu::mailbox(U8 byte0) {
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = byte0;
    return mbox;
}

int AdapterDataOxu::sendDcmd(U32 opcode, const DCMD_MBOX& mbox, void* buffer, U32 length,
                             U32 bufferSize) {
    DCMD_MBOX sent = mbox;
    return sendDcmdKeepMailbox(opcode, sent, buffer, length, bufferSize);
}

int AdapterDataOxu::sendDcmdKeepMailbox(U32 opcode, DCMD_MBOX& mbox, void* buffer, U32 length,
                                        U32 bufferSize) {
    if (!controllerPtr_)
        return -1;
    DcmdOxuDpParams request(opcode, mbox, static_cast<U8*>(buffer), length, 0, 0, bufferSize);
    const int status = controllerPtr_->execute(&request);
    mbox.w[0] = request.getmboxW0();
    mbox.w[1] = request.getmboxW1();
    mbox.w[2] = request.getmboxW2();
    return status;
}

template <typename Record>
int AdapterDataOxu::loadHeld(std::unique_ptr<Record>& member, U32 opcode, const char* name) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    if (member)
        return 0;
    member = std::make_unique<Record>();
    const int status = sendDcmd(opcode, mailbox(), member.get(), 0, sizeof(Record));
    if (status != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::%s - read failed, status %d", name, status);
        member.reset();
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return status;
}

int AdapterDataOxu::getCtlrInfo() {
    return loadHeld(kxCtrlInfoPtr_, KX_DCMD_CTRL_GET_INFO, "getCtlrInfo");
}

int AdapterDataOxu::getBIOSData() {
    return loadHeld(kxBiosDataPtr_, KX_DCMD_CTRL_BIOS_DATA_GET, "getBIOSData");
}

int AdapterDataOxu::getMFCdata() {
    return loadHeld(kxMFCDefPtr_, KX_DCMD_CTRL_MFC_DEFAULTS_GET, "getMFCdata");
}

int AdapterDataOxu::getBatteryInfo() {
    return loadHeld(kxBatteryInfoPtr_, KX_DCMD_BBU_GET_STATUS, "getBatteryInfo");
}

int AdapterDataOxu::getBatteryCapacityInfo() {
    return loadHeld(kxBattCapacityInfoPtr_, KX_DCMD_BBU_GET_CAPACITY_INFO,
                    "getBatteryCapacityInfo");
}

int AdapterDataOxu::getBatteryDesignInfo() {
    return loadHeld(kxBattDesignInfoPtr_, KX_DCMD_BBU_GET_DESIGN_INFO, "getBatteryDesignInfo");
}

int AdapterDataOxu::getBBUProperties() {
    return loadHeld(kxBBUPropPtr_, KX_DCMD_BBU_PROPERTIES_GET, "getBBUProperties");
}

int AdapterDataOxu::getAllPhyConnections() {
    return loadHeld(kxPhy_, KX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, "getAllPhyConnections");
}

int AdapterDataOxu::getConnectors() {
    return loadHeld(kxConnectorsPtr_, KX_DCMD_SAS_CONFIG_GET_CONNECTORS, "getConnectors");
}

int AdapterDataOxu::getMuxInfo() {
    return loadHeld(kxMuxListPtr_, KX_DCMD_SAS_CONFIG_MUX_MODE_GET_LIST, "getMuxInfo");
}

int AdapterDataOxu::getKxCtlrProp() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getKxCtlrProp");
    if (kxCtrlPropPtr_)
        return 0;
    kxCtrlPropPtr_ = std::make_unique<KX_CTRL_PROP>();
    const int status = sendDcmd(KX_DCMD_CTRL_PROPERTIES_GET, mailbox(), kxCtrlPropPtr_.get(), 0,
                                sizeof(KX_CTRL_PROP));
    if (status != 0) {
        DEBUG_LOG(WARNING,
                  "Entering AdapterDataOxu::getKxCtlrProp - Get controller property failed");
        kxCtrlPropPtr_.reset();
    }
    // The extended record travels with the basic one; its own failure leaves
    // it absent without failing the basic read, and its readers test for it.
    if (getCtlrInfo() == 0 &&
        kxCtrlInfoPtr_->adapterOperationExt.adapterOperations6.supportCtrlPropExt) {
        kxCtrlPropExtPtr_ = std::make_unique<KX_CTRL_PROP_EXT>();
        const int extStatus =
            sendDcmd(KX_DCMD_CTRL_PROPERTIES_GET, mailbox(1), kxCtrlPropExtPtr_.get(),
                     sizeof(KX_CTRL_PROP_EXT), sizeof(KX_CTRL_PROP_EXT));
        if (extStatus != 0) {
            DEBUG_LOG(WARNING,
                      "Entering AdapterDataOxu::getKxCtlrProp - Get controller property failed");
            kxCtrlPropExtPtr_.reset();
        }
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getKxCtlrProp retCode = %d", status);
    return status;
}

int AdapterDataOxu::getConfigAllowedOps() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getConfigAllowedOps");
    std::memset(&kxCfgAllowedOps_, 0, sizeof(kxCfgAllowedOps_));
    const int status = sendDcmd(KX_DCMD_CFG_GET_ALLOWED_OPS, mailbox(), &kxCfgAllowedOps_, 0,
                                sizeof(kxCfgAllowedOps_));
    if (status != 0)
        std::memset(&kxCfgAllowedOps_, 0, sizeof(kxCfgAllowedOps_));
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getConfigAllowedOps  retCode = %d", status);
    return status;
}

int AdapterDataOxu::beginCtlrPropUpdate() {
    return getKxCtlrProp();
}

int AdapterDataOxu::beginBIOSDataUpdate() {
    return getBIOSData();
}

int AdapterDataOxu::beginMuxModeUpdate() {
    return getMuxInfo();
}

template <typename Record>
int AdapterDataOxu::writeBack(bool& dirty, std::unique_ptr<Record>& record, U32 setOpcode,
                              U32 getOpcode, const DCMD_MBOX& mbox, U32 length, const char* name) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    if (!dirty)
        return 0;
    dirty = false;
    if (!record)
        return -1;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s", name);
    return writeThrough(record, setOpcode, getOpcode, mbox, length, name);
}

int AdapterDataOxu::endCtlrPropUpdate() {
    return writeBack(kxAdpPropertiesChanged_, kxCtrlPropPtr_, KX_DCMD_CTRL_PROPERTIES_SET,
                     KX_DCMD_CTRL_PROPERTIES_GET, mailbox(), 0, "endCtlrPropUpdate");
}

int AdapterDataOxu::endCtlrPropExtUpdate() {
    return writeBack(kxCtrlPropertiesExtChanged_, kxCtrlPropExtPtr_, KX_DCMD_CTRL_PROPERTIES_SET,
                     KX_DCMD_CTRL_PROPERTIES_GET, mailbox(1), sizeof(KX_CTRL_PROP_EXT),
                     "endCtlrPropExtUpdate");
}

int AdapterDataOxu::endBIOSDataUpdate() {
    if (kxBIOSDataChanged_ && kxBiosDataPtr_)
        kxBiosDataPtr_->checkSum = biosChecksum(*kxBiosDataPtr_);
    return writeBack(kxBIOSDataChanged_, kxBiosDataPtr_, KX_DCMD_CTRL_BIOS_DATA_SET,
                     KX_DCMD_CTRL_BIOS_DATA_GET, mailbox(), 0, "endBIOSDataUpdate");
}

int AdapterDataOxu::endMuxModeUpdate() {
    // Unlike the other records, the mux list must be held even when unchanged.
    if (!kxMuxListPtr_)
        return -1;
    return writeBack(kxMuxPropertiesChanged_, kxMuxListPtr_, KX_DCMD_SAS_CONFIG_MUX_MODE_SET_LIST,
                     KX_DCMD_SAS_CONFIG_MUX_MODE_GET_LIST, mailbox(), 0, "endMuxModeUpdate");
}
