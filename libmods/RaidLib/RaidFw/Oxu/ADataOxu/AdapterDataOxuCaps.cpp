// Capability answers read from the controller information and the
// manufacturing defaults. A query that returns its answer directly says no
// when the record cannot be read.
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/ADataOxu/AdapterDataOxu.h"

int AdapterDataOxu::isEnclPartnerDevIdSupported(bool* value) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isEnclPartnerDevIdSupported");
    const int status = getCtlrInfo();
    if (status == 0 && value)
        *value = kxCtrlInfoPtr_->adapterOperations.supportMultipath != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isEnclPartnerDevIdSupported retCode = %d", status);
    return status;
}

bool AdapterDataOxu::isSupportEnclExt() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isSupportEnclExt");
    return getCtlrInfo() == 0 && kxCtrlInfoPtr_->adapterOperations2.supportExtEnclDrvCount != 0;
}

bool AdapterDataOxu::isSupportKxArrayExt() {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isSupportKxArrayExt");
    // Without the record the standard layout is the one that can be read.
    if (getCtlrInfo() != 0)
        return false;
    return kxCtrlInfoPtr_->adapterOperations4.ctrlInfoExtSupported != 0 &&
           kxCtrlInfoPtr_->adapterOperationExt.adapterOperations5.kxConfigExt2Supported != 0;
}

int AdapterDataOxu::isTreatR1EAsR10(bool* TreatR1EAsR10) {
    DEBUG_LOG(INFO, "Entering AdapterDataOxu::isTreatR1EAsR10");
    const int status = getMFCdata();
    if (status == 0 && TreatR1EAsR10)
        *TreatR1EAsR10 = kxMFCDefPtr_->treatR1EAsR10 != 0;
    DEBUG_LOG(INFO, "Exiting AdapterDataOxu::isTreatR1EAsR10 retCode = %d", status);
    return status;
}
