// The flash erase of an IT adapter: an erase option becomes the clean flags
// of one TOOLBOX clean request, and only the adapter's success counts as an
// erase done; any other IOCStatus comes back as 0x4000 + that status, so a
// refused clean is never reported as done.
#include "hbalib/src/common/source/ItClearFlash.h"


#include "hbalib/src/common/source/ItTransport.h"
#include "hbalib/src/core/QjFwTransfer.h"
#include "libmods/DataPro/KxMpiPages.h"
#include "libmods/DataPro/KxMpiToolboxClean.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

namespace {

constexpr U32 kCleanTimeoutSeconds = 180;

// The clean flags of erase options 1 to 10.
constexpr U32 kEraseMasks[] = {
    0x00000001, 0x08000000, 0x20000000, 0x40000000, 0x80000000,
    0x00000004, 0xC0000004, 0x02000000, 0x00000010, 0x00000008,
};
constexpr U32 kEraseOptions = sizeof kEraseMasks / sizeof kEraseMasks[0];

}  // namespace

U32 UseToolBoxToClean(U32 ctrlId, U32 flags) {
    const bool persistent =
        flags == KX_MPI2_TOOLBOX_CLEAN_ALL_PERSIST_PAGES || flags == KX_MPI2_TOOLBOX_CLEAN_OTHER_PERSIST_PAGES;
    if (persistent && GetCtrl(ctrlId) == nullptr) {
        DebugLog(8, "%s: invalid ctrl id = 0x%x", "UseToolBoxToClean", ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    return qjcore::QJToolboxClean(ItChannel(), DebugLog, ctrlId, flags, kCleanTimeoutSeconds);
}

U32 ClearCtrlFlash(QJ_LIB_CMD_PARAM_T* plcp) {
    const char* fn = "ClearCtrlFlash";
    if (plcp == nullptr)
        return QJ_STATUS_INVALID_DATA_PTR;
    if (GetCtrl(plcp->ctrlId) == nullptr) {
        DebugLog(8, "%s: invalid ctrl id = 0x%x", fn, plcp->ctrlId);
        return QJ_STATUS_INVALID_CTRL;
    }
    const U32 option = plcp->cmdParam_1b[0];
    if (option == 0 || option > kEraseOptions) {
        DebugLog(8, "%s: Invalid Erase Option!", fn);
        DebugLog(8, "%s: Invalid erase flag 0x%x", fn, option);
        return QJ_STATUS_INVALID_ERASE_OPTION;
    }
    DebugLog(2, "%s: Erase option 0x%x", fn, option);
    const U32 rval = UseToolBoxToClean(plcp->ctrlId, kEraseMasks[option - 1]);
    if (rval == 0)
        DebugLog(2, "%s: Clear Flash Successful", fn);
    else
        DebugLog(8, "%s: Clear Flash Failed 0x%x", fn, rval);
    return rval;
}

}  // namespace qjit
