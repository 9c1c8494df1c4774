#include "hbalib/src/core/QjCtrlRecord.h"

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/core/QjLibChannel.h"
#include "hbalib/src/core/QjPhyRecords.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjcore {

U32 QJReadPciIdentity(KX_CTRL_INFO* info, U32 ctrlId, U32 (*chipName)(U16 deviceId, U8 revision, char* text),
                      QJLogFn log, const char* fn, const char* allocLine, const char* failLine, const char* chipLine) {
    QJPageBuffer page(sizeof(MPI2_CONFIG_PAGE_IOC_0));
    const QJPageStep step =
        QJReadStep(log, fn, page, allocLine, failLine, true, [&](U8** p) { return GetIOCPage0(ctrlId, p); });
    if (!step.ok)
        return step.stop;
    const U8* ioc0 = page.p;
    info->pci.vendorId = GetField<U16>(ioc0, offsetof(MPI2_CONFIG_PAGE_IOC_0, VendorID));
    info->pci.devId = GetField<U16>(ioc0, offsetof(MPI2_CONFIG_PAGE_IOC_0, DeviceID));
    info->pci.subVendorId = GetField<U16>(ioc0, offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemVendorID));
    info->pci.subDevId = GetField<U16>(ioc0, offsetof(MPI2_CONFIG_PAGE_IOC_0, SubsystemID));
    char chip[3] = {};
    chipName(info->pci.devId, ioc0[offsetof(MPI2_CONFIG_PAGE_IOC_0, RevisionID)], chip);
    std::memcpy(info->pci.chipRevision, chip, sizeof info->pci.chipRevision);
    log(2, chipLine, fn, info->pci.chipRevision);
    return 0;
}

void QJFillPorts(KX_CTRL_INFO* info, const CQJCtrlBase& ctrl) {
    info->deviceInterface.portCount = ctrl.portCount;
    const U32 ports = std::min<U32>(ctrl.portCount, QJ_MAX_SAS_ADDR);
    for (U32 i = 0; i < ports; ++i) {
        if (i < 8)
            info->deviceInterface.portAddr[i] = ctrl.sasAddr[i];
        else
            info->deviceInterfacePortAddr2[i - 8] = ctrl.sasAddr[i];
    }
}

void QJFillIocLimits(KX_CTRL_INFO* info, const KX_MPI2_IOC_FACTS_REPLY_MSG& facts) {
    info->hwPresent.flash = 1;
    info->maxConcurrentCmds = facts.RequestCredit;
    info->maxSGECount = facts.MaxChainDepth;
    info->maxRequestSize = facts.IOCRequestFrameSize;
    info->maxPds = 256;
}

void QJFillTemperatures(KX_CTRL_INFO* info, const U8* io7) {
    info->temperatureROC = 0xFF;
    info->temperatureCtrl = 0xFF;
    if (io7 == nullptr)
        return;
    const U8 iocUnits = io7[offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, IOCTemperatureUnits)];
    const U8 boardUnits = io7[offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, BoardTemperatureUnits)];
    if (iocUnits != 0) {
        info->hwPresent.tempSensorROC = 1;
        info->temperatureROC = QJCelsius(GetField<U16>(io7, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, IOCTemperature)),
                                         iocUnits);
    }
    if (boardUnits != 0) {
        info->hwPresent.tempSensorCtrl = 1;
        info->temperatureCtrl =
            QJCelsius(GetField<U16>(io7, offsetof(MPI2_CONFIG_PAGE_IO_UNIT_7, BoardTemperature)), boardUnits);
    }
}

void QJFillDriveKinds(KX_CTRL_INFO* info, const U8* sasIo1) {
    const U16 control = GetField<U16>(sasIo1, offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_1, ControlFlags));
    const bool sasOnly = control & (1u << 9), sataOnly = control & (1u << 10);
    info->pdMixSupport.ctrlSupportsSAS = sasOnly || !sataOnly;
    info->pdMixSupport.ctrlSupportsSATA = !sasOnly;
}

void QJFillFlashSize(KX_CTRL_INFO* info, U32 ctrlId, QJUploadFn upload, QJLogFn log, const char* fn, const char* line) {
    constexpr U8 kWholeFlash = 0x0A;  // image type
    U32 flashBytes = 0;
    const U32 uploaded = upload(ctrlId, kWholeFlash, nullptr, 0, 0, &flashBytes);
    log(2, line, fn, uploaded, flashBytes);
    if (uploaded == 0)
        info->flashSize = static_cast<U16>(flashBytes >> 20);
}

U32 QJReadFirmwareHead(QJUploadFn upload, QJLogFn log, const char* fn, const char* failLine, U32 ctrlId, U8* head,
                       U32 length, U32 offset) {
    constexpr U8 kFirmware = 0x01;  // image type
    U32 read = 0;
    const U32 rval = upload(ctrlId, kFirmware, head, length, offset, &read);
    if (rval != 0)
        log(8, failLine, fn, rval, read);
    return rval;
}

void QJFillCommonInterfaces(KX_CTRL_INFO* info) {
    info->hostInterface.portCount = 1;
    info->adapterOperations2.supportExtEnclDrvCount = 1;
    info->deviceInterface.SPI = 0;
    info->deviceInterface.SAS_3G = 1;
    info->deviceInterface.SATA_3G = 1;
    info->deviceInterface.SAS_6G = 1;
    info->deviceInterface.SAS_12G = 1;
}

void QJFillPlainProperties(KX_CTRL_PROP* prop, bool jbod) {
    prop->disableAutoRebuild = 1;
    prop->disableBatteryWarning = 1;
    prop->loadBalanceMode = 1;
    prop->OnOffProperties.copyBackDisabled = 1;
    prop->OnOffProperties.enableJBOD = jbod ? 1 : 0;
}

void QJFillEnclEnumeration(KX_CTRL_INFO* info, const U8* man7, U32 length, QJLogFn log, const char* fn,
                           const char* invalidLine) {
    const U32 count = length > QJ_MAN7_NUM_PHYS ? man7[QJ_MAN7_NUM_PHYS] : 0;
    for (U32 i = 0; i < count && QJ_MAN7_ENTRIES + QJ_MAN7_ENTRY_SIZE * (i + 1) <= length; ++i) {
        const U8 id = man7[QJ_MAN7_ENTRIES + QJ_MAN7_ENTRY_SIZE * i + 21];
        if (id >= 1 && id <= QJ_MAX_CONNECTORS)
            info->adapterOperations.supportEnclEnumeration = 1;
        else if (invalidLine != nullptr)
            log(8, invalidLine, fn, unsigned(id), i, QJ_MAX_CONNECTORS);
    }
}

U32 QJChipName(const QJChipFamily* families, size_t count, U16 deviceId, U8 revision, char* text) {
    if (text == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    const char* name = nullptr;
    for (size_t i = 0; i < count; ++i)
        if (deviceId >= families[i].first && deviceId <= families[i].last) {
            name = revision < 4 ? families[i].names[revision] : nullptr;
            break;
        }
    QJChipNameText(name, revision, text);
    return 0;
}

}  // namespace qjcore
