/*
 * Keeps at most one provider per library kind and passes the caller's command records to the
 * linked entry function. getInstance picks the kind's slot and builds the provider, whose
 * constructor binds the entry and sends the library its init request. The outcome lands in static
 * flags and statuses, which outlive a provider discarded after a failed start. From then on
 * execute checks a record and hands it to processLibCommand, the one place where the entry is
 * called.
 */
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"

#include "libmods/DataPro/DPParams/QJITDPPrm/CorbelixItDpParams.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelUtil/RunFlags.h"

namespace {

constexpr U32 kLibKindIt = 15;
constexpr U32 kLibKindIr3 = 16;
const char kItLibrary[] = "corbelixit";
const char kIr3Library[] = "corbelixir-3";

}  // namespace

bool CorbelixItDp::qjIt35InitStatus_ = false;
bool CorbelixItDp::qjIt3InitStatus_ = false;
std::unique_ptr<CorbelixItDp> CorbelixItDp::instanceIT_;
std::unique_ptr<CorbelixItDp> CorbelixItDp::instanceIR3_;
U32 CorbelixItDp::itStartFailure_ = 0;
U32 CorbelixItDp::ir3StartFailure_ = 0;

U32 CorbelixItDp::startFailure(U32 ctrlType) {
    if (ctrlType == kLibKindIt)
        return qjIt35InitStatus_ ? 0 : itStartFailure_;
    if (ctrlType == kLibKindIr3)
        return qjIt3InitStatus_ ? 0 : ir3StartFailure_;
    return 0;
}

CorbelixItDp* CorbelixItDp::getInstance(U32 ctrlType) {
    if (isKXOnly)
        return nullptr;
    std::unique_ptr<CorbelixItDp>* instance = nullptr;
    const char* library = nullptr;
    const char* entry = nullptr;
    bool* initialised = nullptr;
    if (ctrlType == kLibKindIr3) {
        instance = &instanceIR3_;
        library = kIr3Library;
        entry = "ProcessLibCommandIR3";
        initialised = &qjIt3InitStatus_;
    } else if (ctrlType == kLibKindIt) {
        instance = &instanceIT_;
        library = kItLibrary;
        entry = "ProcessLibCommandIT";
        initialised = &qjIt35InitStatus_;
    } else {
        return nullptr;
    }
    // The constructor sets the flag that initialised points to, so the flag is read only after
    // construction. If kind 15 fails to start, the slot is emptied and null returned; the next
    // call finds it empty and sends the init request again.
    if (!*instance)
        instance->reset(new CorbelixItDp(library, entry));
    if (!*initialised)
        instance->reset();
    return instance->get();
}

CorbelixItDp::CorbelixItDp(const std::string& libraryName, const std::string& entryName) {
    (void)entryName;
    if (libraryName == kIr3Library)
        pLibCmdPtr_ = &ProcessLibCommandIR3;
    else if (libraryName == kItLibrary)
        pLibCmdPtr_ = &ProcessLibCommandIT;
    DEBUG_LOG(CRITICAL, "CorbelixItDp::CorbelixItDp calling QJ_INIT_LIB %s", libraryName.c_str());

    QJ_CTRL_LIST_T ctrlList;
    QJ_LIB_CMD_PARAM_T param = qjInitLibRequest(ctrlList);
    U32 status = processLibCommand(&param);
    // Stored in a static because getInstance destroys this object after a failed start, while
    // startFailure must still be able to report the status.
    if (libraryName == kItLibrary)
        itStartFailure_ = status;
    else if (libraryName == kIr3Library)
        ir3StartFailure_ = status;
    if (status != QJ_STATUS_SUCCESS) {
        qjInitStatus_ = false;
    } else if (libraryName == kItLibrary) {
        qjIt35InitStatus_ = true;
    } else if (libraryName == kIr3Library) {
        qjIt3InitStatus_ = true;
    }
    DEBUG_LOG(CRITICAL,
              "CorbelixItDp::CorbelixItDp calling QJ_INIT_LIB qjIt35InitStatus_=%d "
              "qjCtrlList.count=%d",
              qjIt35InitStatus_, ctrlList.count);
}

CorbelixItDp::~CorbelixItDp() {}

U32 CorbelixItDp::processLibCommand(QJ_LIB_CMD_PARAM_T* param) {
    if (!pLibCmdPtr_ || !param)
        return QJ_STATUS_NOT_SENT;
    DEBUG_LOG(CRITICAL, "CorbelixItDp::processLibCommand QJ request sent");
    U32 status = pLibCmdPtr_(param);
    DEBUG_LOG(CRITICAL, "CorbelixItDp::processLibCommand QJ responded with retcode=%d", status);
    return status;
}

int CorbelixItDp::execute(DpParams* params) {
    if (!pLibCmdPtr_ || !qjInitStatus_)
        return -1;
    // The cast yields null for null params as well as for another record type, so both end in -1
    // before the library is reached.
    CorbelixItDpParams* record = dynamic_cast<CorbelixItDpParams*>(params);
    if (!record || !record->getLibCmdParam())
        return -1;
    QJ_LIB_CMD_PARAM_T* param = record->getLibCmdParam();
    // Overwrites the controller id in the caller's own record; other command types keep the id the
    // caller set.
    if (param->cmdType == QJ_DREL_CMD_TYPE)
        param->ctrlId = drelCtrlId_;
    return static_cast<int>(processLibCommand(param));
}

bool CorbelixItDp::isSupported(int prmType) {
    return prmType == QJITPRMTYPE;
}
