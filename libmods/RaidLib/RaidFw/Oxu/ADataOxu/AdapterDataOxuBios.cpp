// The controller's option-ROM settings (boot device, boot mode on errors,
// device exposure, automatic boot-drive choice), changed in the held record
// and sent by endBIOSDataUpdate, and the manufacturing defaults that a new
// virtual drive starts from, which the tool only reads.
#include <new>

#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/UnConfiguredVd.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/OxuIds.h"

namespace {

constexpr U16 kNoBootDevice = 0xFFFF;
// BIOS boot modes on errors (continueOnError).
constexpr U8 kStopOnError = 0;
constexpr U8 kPauseOnError = 1;
constexpr U8 kIgnoreErrors = 2;
constexpr U8 kSafeModeOnError = 3;

// OEMs whose new virtual drives switch the drives' own caches off.
constexpr bool disablesDiskCache(int oem) {
    return oem == 6 || oem == 7 || oem == 9;
}

}  // namespace

int AdapterDataOxu::biosRead(const char* name, U8* out,
                             const std::function<U8(const KX_BIOS_DATA&)>& field) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    const int status = getBIOSData();
    if (status != 0)
        return status;
    const U8 value = field(*kxBiosDataPtr_);
    if (out)
        *out = value;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = 0 value = %u", name, value);
    return 0;
}

int AdapterDataOxu::biosChange(const char* name, const std::function<void(KX_BIOS_DATA&)>& change) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    const int status = getBIOSData();
    if (status != 0)
        return status;
    change(*kxBiosDataPtr_);
    kxBIOSDataChanged_ = true;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = 0", name);
    return 0;
}

int AdapterDataOxu::mfcRead(const char* name, const std::function<int(const KX_MFC_DEFAULTS&)>& read) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::%s", name);
    int status = getMFCdata();
    if (status != 0)
        return status;
    status = read(*kxMFCDefPtr_);
    if (status != 0)
        DEBUG_LOG(WARNING, "AdapterDataOxu::%s - manufacturing code out of range", name);
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::%s retCode = %d", name, status);
    return status;
}

// BIOS settings.

int AdapterDataOxu::getbiosStatus(U8* biosStatus) {
    return biosRead("getbiosStatus", biosStatus,
                    [](const KX_BIOS_DATA& b) { return b.doNotExpose == 0 ? 1 : 0; });
}

int AdapterDataOxu::setbiosStatus(U8 biosStatus) {
    return biosChange("setbiosStatus",
                      [=](KX_BIOS_DATA& b) { b.doNotExpose = biosStatus == 0 ? 1 : 0; });
}

int AdapterDataOxu::getbiosABS(U8* abs) {
    return biosRead("getbiosABS", abs,
                    [](const KX_BIOS_DATA& b) { return b.autoSelectBootLd != 0 ? 1 : 0; });
}

// The controller property command passes 0 to switch the automatic choice on.
int AdapterDataOxu::setbiosABS(U8 abs) {
    return biosChange("setbiosABS",
                      [=](KX_BIOS_DATA& b) { b.autoSelectBootLd = abs == 0 ? 1 : 0; });
}

int AdapterDataOxu::getbiosDeviceExposure(U8* expDevCnt) {
    return biosRead("getbiosDeviceExposure", expDevCnt,
                    [](const KX_BIOS_DATA& b) { return b.exposeAllDrives; });
}

int AdapterDataOxu::setbiosDeviceExposure(U8 expDevCnt) {
    return biosChange("setbiosDeviceExposure",
                      [=](KX_BIOS_DATA& b) { b.exposeAllDrives = expDevCnt; });
}

int AdapterDataOxu::getBIOSBootMode(U8* bootMode) {
    return biosRead("getBIOSBootMode", bootMode,
                    [](const KX_BIOS_DATA& b) { return b.continueOnError; });
}

int AdapterDataOxu::setBIOSBootMode(U8 bootMode) {
    return biosChange("setBIOSBootMode", [=](KX_BIOS_DATA& b) { b.continueOnError = bootMode; });
}

int AdapterDataOxu::getbiosSOEStatus(U8* biosSOEStatus) {
    return biosRead("getbiosSOEStatus", biosSOEStatus, [](const KX_BIOS_DATA& b) {
        return b.continueOnError == kPauseOnError ? 1 : 0;
    });
}

int AdapterDataOxu::setbiosSOEStatus(U8 biosSOEStatus) {
    return biosChange("setbiosSOEStatus", [=](KX_BIOS_DATA& b) {
        b.continueOnError = biosSOEStatus == 1 ? kStopOnError : kPauseOnError;
    });
}

int AdapterDataOxu::getbiosBEStatus(U8* biosBEStatus) {
    return biosRead("getbiosBEStatus", biosBEStatus, [](const KX_BIOS_DATA& b) {
        return b.continueOnError != kStopOnError ? 1 : 0;
    });
}

int AdapterDataOxu::setbiosBEStatus(U8 biosBEStatus) {
    return biosChange("setbiosBEStatus", [=](KX_BIOS_DATA& b) {
        b.continueOnError = biosBEStatus != 0 ? kPauseOnError : kStopOnError;
    });
}

int AdapterDataOxu::getbiosHCOEStatus(U8* biosHCOEStatus) {
    return biosRead("getbiosHCOEStatus", biosHCOEStatus, [](const KX_BIOS_DATA& b) {
        return b.continueOnError == kIgnoreErrors ? kIgnoreErrors : 0;
    });
}

int AdapterDataOxu::setbiosHCOEStatus(U8 biosHCOEStatus) {
    return biosChange("setbiosHCOEStatus", [=](KX_BIOS_DATA& b) {
        b.continueOnError = biosHCOEStatus == kIgnoreErrors ? kIgnoreErrors : kStopOnError;
    });
}

int AdapterDataOxu::getbiosHSMStatus(U8* biosHSMStatus) {
    return biosRead("getbiosHSMStatus", biosHSMStatus, [](const KX_BIOS_DATA& b) {
        return b.continueOnError == kSafeModeOnError ? kSafeModeOnError : 0;
    });
}

int AdapterDataOxu::setbiosHSMStatus(U8 biosHSMStatus) {
    return biosChange("setbiosHSMStatus", [=](KX_BIOS_DATA& b) {
        b.continueOnError = biosHSMStatus == kSafeModeOnError ? kSafeModeOnError : kStopOnError;
    });
}

// Boot device: one target field serves a boot virtual drive and a boot
// drive; bootDeviceIsPD tells which, so the two are never held at once.

int AdapterDataOxu::setBootVd(VirtualDisk* vdPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setBootVd");
    const VdId* id = vdPtr ? dynamic_cast<const VdId*>(vdPtr->getId()) : nullptr;
    if (!id) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::setBootVd - no virtual-drive id");
        return -1;
    }
    const U16 targetId = id->getTargetId();
    return biosChange("setBootVd", [=](KX_BIOS_DATA& b) {
        b.bootTargetId = targetId;
        b.bootDeviceIsPD = 0;
    });
}

int AdapterDataOxu::setBootVd(PhysicalDevice* pdPtr) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::setBootVd");
    if (!pdPtr)
        return -1;
    U16 deviceId = 0;
    const int status = pdPtr->getDeviceId(&deviceId);
    if (status != 0) {
        DEBUG_LOG(WARNING, "AdapterDataOxu::setBootVd - device id not read, status %d", status);
        return status;
    }
    return biosChange("setBootVd", [=](KX_BIOS_DATA& b) {
        b.bootTargetId = deviceId;
        b.bootDeviceIsPD = 1;
    });
}

int AdapterDataOxu::unsetBootVd() {
    return biosChange("unsetBootVd", [](KX_BIOS_DATA& b) {
        b.bootTargetId = kNoBootDevice;
        b.bootDeviceIsPD = 0;
    });
}

int AdapterDataOxu::getBootVdId(VdId** vdIdPtrP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getBootVdId");
    const int status = getBIOSData();
    if (vdIdPtrP)
        *vdIdPtrP = nullptr;
    if (status != 0)
        return status;
    const KX_BIOS_DATA& b = *kxBiosDataPtr_;
    if (vdIdPtrP && b.bootDeviceIsPD == 0 && b.bootTargetId != kNoBootDevice) {
        *vdIdPtrP = new (std::nothrow) VdIdOxu(255, b.bootTargetId, 0xFFFF);
        if (!*vdIdPtrP)
            return -1;
    }
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getBootVdId retCode = 0");
    return 0;
}

int AdapterDataOxu::getBootPdDevId(U16* PDDevId) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getBootPdDevId");
    const int status = getBIOSData();
    if (status != 0)
        return status;
    const KX_BIOS_DATA& b = *kxBiosDataPtr_;
    if (PDDevId)
        *PDDevId = b.bootDeviceIsPD ? b.bootTargetId : kNoBootDevice;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getBootPdDevId retCode = 0");
    return 0;
}

// Manufacturing defaults: codes outside those the tool knows are -1.

int AdapterDataOxu::getDefaultWrPolicy(U8* defWrPolicy) {
    return mfcRead("getDefaultWrPolicy", [&](const KX_MFC_DEFAULTS& m) {
        switch (m.writeBack) {
            case 0:
                *defWrPolicy = WR_POLICY_WT;
                return 0;
            case 1:
                *defWrPolicy = WR_POLICY_WB;
                return 0;
            case 2:
                *defWrPolicy = WR_POLICY_AD;
                return 0;
            default:
                return -1;
        }
    });
}

int AdapterDataOxu::getDefaultWriteCacheBadBBU(U8* defCacheBadBBU) {
    return mfcRead("getDefaultWriteCacheBadBBU", [&](const KX_MFC_DEFAULTS& m) {
        if (m.cacheWhenBBUBad > WC_BADBBU_YES)
            return -1;
        *defCacheBadBBU = m.cacheWhenBBUBad;
        return 0;
    });
}

int AdapterDataOxu::getDefaultRdPolicy(U8* defRdPolicy) {
    return mfcRead("getDefaultRdPolicy", [&](const KX_MFC_DEFAULTS& m) {
        if (m.readAhead == 0) {
            *defRdPolicy = RD_POLICY_RAN;
            return 0;
        }
        if (m.readAhead <= 2) {
            *defRdPolicy = RD_POLICY_RA;
            return 0;
        }
        // The caller is left the raw code to report.
        *defRdPolicy = m.readAhead;
        return -1;
    });
}

int AdapterDataOxu::getDefaultCachePolicy(U8* defCachePolicy) {
    return mfcRead("getDefaultCachePolicy", [&](const KX_MFC_DEFAULTS& m) {
        *defCachePolicy = m.cachedIo == 1 ? IO_POLICY_CIO : IO_POLICY_DIO;
        return 0;
    });
}

int AdapterDataOxu::getDefaultStrpSz(U8* defStrpSz) {
    return mfcRead("getDefaultStrpSz", [&](const KX_MFC_DEFAULTS& m) {
        *defStrpSz = m.stripeSize;
        return 0;
    });
}

int AdapterDataOxu::getDiskCertificationPolicy(U8* allowUnCertifiedHDDs) {
    return mfcRead("getDiskCertificationPolicy", [&](const KX_MFC_DEFAULTS& m) {
        *allowUnCertifiedHDDs = m.allowUnCertifiedHDDs;
        return 0;
    });
}

int AdapterDataOxu::isJoinMirrorSupported(U8* JoinMirrorSupported) {
    return mfcRead("isJoinMirrorSupported", [&](const KX_MFC_DEFAULTS& m) {
        *JoinMirrorSupported = m.mfcOnOff.disableJoinMirror ? 0 : 1;
        return 0;
    });
}

int AdapterDataOxu::is512EmulMFCSupported(U8* EmulMFCSupported) {
    return mfcRead("is512EmulMFCSupported", [&](const KX_MFC_DEFAULTS& m) {
        *EmulMFCSupported = m.mfcOnOff.enable512eSupport ? 0 : 1;
        return 0;
    });
}

// The caller tests the restriction bits itself.
int AdapterDataOxu::isPowerSavingsSupported(U8* PowerSavingsSupported) {
    return mfcRead("isPowerSavingsSupported", [&](const KX_MFC_DEFAULTS& m) {
        *PowerSavingsSupported = m.disablePowerSavings;
        return 0;
    });
}

int AdapterDataOxu::getDefaultDiskCachePolicy(U8* defDiskCacheP) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::getDefaultDiskCachePolicy");
    int oem = 0;
    const int status = getOem(&oem);
    if (status != 0)
        return status;
    *defDiskCacheP = disablesDiskCache(oem) ? DISKCACHE_POLICY_DISABLE : DISKCACHE_POLICY_UNCHANGED;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::getDefaultDiskCachePolicy retCode = 0");
    return 0;
}
