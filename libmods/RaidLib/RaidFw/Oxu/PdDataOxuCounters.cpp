// The drive's error counters (its own PHY counters, the controller's drive
// and slot counters, an expander PHY's error log), its temperature page and
// the controller's performance records of it. Counters are never kept: every
// call asks again.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/DcmdOxuDpParams.h"
#include "libmods/DataPro/DPParams/OxuDPPrm/SMPOxuDpParams.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxuAccess.h"

namespace {

constexpr U8 kIntfSata = 3;
constexpr U8 kIntfNvme = 5;
constexpr U32 kPhyCounterBytes = 512;
constexpr U32 kSmpRequestBytes = 12;
constexpr U32 kSmpResponseBytes = 1032;
constexpr U8 kSmpReportPhyErrorLog = 0x11;
constexpr U8 kSmpRequestFrame = 0x40;
constexpr U8 kStatsDrive = 1;
constexpr U8 kStatsSlot = 2;

// ATA PASS-THROUGH(16), PIO data-in, READ LOG EXT of the SATA PHY event
// counters log; `reset` sets the feature that clears them after the read.
void phyEventCdb(U8 (&cdb)[16], bool reset) {
    const U8 bytes[16] = {0x85, 0x08, 0x0E, 0x00, static_cast<U8>(reset ? 0x01 : 0x00),
                          0x00, 0x01, 0x00, 0x11, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x2F,
                          0x00};
    std::memcpy(cdb, bytes, sizeof(cdb));
}

}  // namespace

int PdDataOxu::getDrvErrCounters(U8** Data) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getDrvErrCounters");
    int status = getKxPdInfo();
    if (status != 0)
        return status;
    std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[kPhyCounterBytes]());
    if (!buffer)
        return -1;
    const U8 intf = static_cast<U8>(kxPdInfoPtr_->state.intf);
    if (intf == kIntfNvme) {
        status = -1;
    } else if (intf == kIntfSata) {
        U8 cdb[16];
        phyEventCdb(cdb, false);
        status = sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), buffer.get(), kPhyCounterBytes,
                               OXU_DIR_READ);
        if (status != 0)
            status = -1;
    } else {
        // Protocol-specific port page, cumulative values.
        const U8 cdb[10] = {0x4D, 0x00, 0x58, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
        status = sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), buffer.get(), kPhyCounterBytes,
                               OXU_DIR_READ);
    }
    if (status == 0)
        *Data = buffer.release();
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getDrvErrCounters retCode = %d", status);
    return status;
}

int PdDataOxu::resetDrvErrCounters() {
    DEBUG_LOG(INFO, "Entering PdDataOxu::resetDrvErrCounters");
    int status = getKxPdInfo();
    if (status != 0)
        return status;
    const U8 intf = static_cast<U8>(kxPdInfoPtr_->state.intf);
    U8 data[kPhyCounterBytes] = {};
    if (intf == kIntfNvme) {
        status = -1;
    } else if (intf == kIntfSata) {
        U8 cdb[16];
        phyEventCdb(cdb, true);
        status =
            sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), data, sizeof(data), OXU_DIR_READ);
    } else {
        // LOG SELECT, parameter code reset of the cumulative values.
        const U8 cdb[10] = {0x4C, 0x02, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        status =
            sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), data, sizeof(data), OXU_DIR_WRITE);
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::resetDrvErrCounters retCode = %d", status);
    return status;
}

int PdDataOxu::errorStats(bool reset, bool slot, KX_PD_ERROR_STATS* stats) {
    const KX_PD_INFO& info = *kxPdInfoPtr_;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.b[0] = reset ? 1 : 0;
    mbox.b[1] = slot ? kStatsSlot : kStatsDrive;
    const U16 which = slot ? info.slotNumber : info.ref.deviceId;
    mbox.b[2] = static_cast<U8>(which);
    mbox.b[3] = static_cast<U8>(which >> 8);
    if (slot) {
        mbox.b[4] = static_cast<U8>(info.enclDeviceId);
        mbox.b[5] = static_cast<U8>(info.enclDeviceId >> 8);
    }
    const U32 len = stats ? sizeof(*stats) : 0;
    DcmdOxuDpParams request(KX_DCMD_PD_ERROR_STATS, mbox, reinterpret_cast<U8*>(stats), len, 0, 0,
                            len);
    return controllerPtr_->execute(&request);
}

int PdDataOxu::getCableDrvErrCounters(int* driveErrorCounters, int* slotErrorCounters) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getCableDrvErrCounters");
    int status = getKxPdInfo();
    if (status != 0)
        return status;
    KX_PD_ERROR_STATS stats;
    std::memset(&stats, 0, sizeof(stats));
    status = errorStats(false, false, &stats);
    if (status == 0) {
        const U16 deviceId = kxPdInfoPtr_->ref.deviceId;
        if (deviceId >= KX_PD_ERROR_COUNTERS) {
            status = -1;
        } else {
            *driveErrorCounters = stats.errorCounter[deviceId];
            std::memset(&stats, 0, sizeof(stats));
            status = errorStats(false, true, &stats);
            if (status == 0)
                *slotErrorCounters = stats.errorCounter[kxPdInfoPtr_->slotNumber];
        }
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getCableDrvErrCounters retCode = %d", status);
    return status;
}

int PdDataOxu::resetCableDrvErrCounters(int type) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::resetCableDrvErrCounters");
    int status = getKxPdInfo();
    if (status != 0)
        return status;
    if (type == kStatsDrive || type == kStatsSlot)
        status = errorStats(true, type == kStatsSlot, nullptr);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::resetCableDrvErrCounters type %d retCode = %d", type,
              status);
    return status;
}

int PdDataOxu::getPhyEnclErrorCounters(U64 sasAddr, U8 phyNum, U8** Data, U8 portNumber,
                                       U8 isPortValid) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getPhyEnclErrorCounters");
    int status = getKxPdInfo();
    if (status != 0)
        return status;
    U8* request = static_cast<U8*>(std::calloc(kSmpRequestBytes, 1));
    U8* response = static_cast<U8*>(std::calloc(kSmpResponseBytes, 1));
    if (!request || !response) {
        std::free(request);
        std::free(response);
        return -1;
    }
    request[0] = kSmpRequestFrame;
    request[1] = kSmpReportPhyErrorLog;
    request[9] = phyNum;
    SMPOxuDpParams smp(OXU_CMD_OP_SMP, sasAddr, OXU_DIR_BOTH, request, response, kSmpRequestBytes,
                       kSmpResponseBytes, kSmpReportPhyErrorLog, kSmpRequestFrame, 0, 0, 0,
                       portNumber, isPortValid);
    status = controllerPtr_->execute(&smp);
    std::free(request);
    *Data = response;
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getPhyEnclErrorCounters phy %u retCode = %d",
              static_cast<unsigned>(phyNum), status);
    return status;
}

int PdDataOxu::getPdTemparatureData(U8* pPdDataBuff) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getPdTemparatureData");
    int status = getKxPdInfo();
    if (status == 0) {
        const U8 cdb[10] = {0x4D, 0x00, 0x4D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00};
        status = sendDriveScsi(passThruTarget(), cdb, sizeof(cdb), pPdDataBuff, 32, OXU_DIR_READ);
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getPdTemparatureData retCode = %d", status);
    return status;
}

int PdDataOxu::readDpm(U32 dataType, U8* data, U32 len) {
    const int loaded = getKxPdInfo();
    if (loaded != 0)
        return loaded;
    DCMD_MBOX mbox;
    std::memset(&mbox, 0, sizeof(mbox));
    mbox.w[0] = kxPdInfoPtr_->ref.ref;
    mbox.w[1] = dataType;
    mbox.b[8] = 1;
    DcmdOxuDpParams request(KX_DCMD_DPM_GET_DATA, mbox, data, len, 0, 0, len);
    const int status = controllerPtr_->execute(&request);
    DEBUG_LOG(EVERYTHING, "PdDataOxu DPM data type %u length %u returned %d",
              static_cast<unsigned>(dataType), static_cast<unsigned>(len), status);
    return status;
}

int PdDataOxu::getDpmDataSum(int dataType, KX_DPM_SUMMARY_EXT* dpmSumExt) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getDpmDataSum");
    KX_DPM_SUMMARY_EXT summary;
    std::memset(&summary, 0, sizeof(summary));
    const int status =
        readDpm(static_cast<U32>(dataType), reinterpret_cast<U8*>(&summary), sizeof(summary));
    if (status == 0)
        std::memcpy(dpmSumExt, &summary, sizeof(summary));
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getDpmDataSum retCode = %d", status);
    return status;
}

int PdDataOxu::getDpmDataLCT(KX_DPM_DATA_EX_EXT* dpmEx, U16 cmdCount) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getDpmDataLCT");
    // No records asked for: a length of 0 would make the firmware's default
    // length land in a buffer of nothing.
    if (cmdCount == 0 || !dpmEx) {
        DEBUG_LOG(INFO, "Exiting PdDataOxu::getDpmDataLCT retCode = -1 (no records asked for)");
        return -1;
    }
    const U32 len = static_cast<U32>(cmdCount) * sizeof(KX_DPM_DATA_EX_EXT);
    std::memset(dpmEx, 0, len);
    const int status = readDpm(KX_DPM_DATA_TYPE_LONGCMDS, reinterpret_cast<U8*>(dpmEx), len);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getDpmDataLCT retCode = %d", status);
    return status;
}

int PdDataOxu::getDpmHistDataSum(U64* dpmHistData) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getDpmHistDataSum");
    const U32 len = KX_DPM_HISTOGRAM_BINS * sizeof(U64);
    std::memset(dpmHistData, 0, len);
    const int status = readDpm(KX_DPM_DATA_TYPE_HISTOGRAM, reinterpret_cast<U8*>(dpmHistData), len);
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getDpmHistDataSum retCode = %d", status);
    return status;
}

int PdDataOxu::getEnclExpanderData(U8* pEnclDataBuff, U8 enclId) {
    DEBUG_LOG(INFO, "Entering PdDataOxu::getEnclExpanderData");
    int status = getKxPdInfo();
    if (status == 0) {
        // RECEIVE DIAGNOSTIC RESULTS, additional element status page.
        const U8 cdb[6] = {0x1C, 0x01, 0x0A, 0x00, 0xF2, 0x00};
        status = sendDriveScsi(enclId, cdb, sizeof(cdb), pEnclDataBuff, 255, OXU_DIR_READ);
    }
    DEBUG_LOG(INFO, "Exiting PdDataOxu::getEnclExpanderData retCode = %d", status);
    return status;
}

int PdDataOxu::getPdTemperatureValue(U8* temperature) {
    return withRecord([&](const KX_PD_INFO& info) { *temperature = info.temperature; });
}
