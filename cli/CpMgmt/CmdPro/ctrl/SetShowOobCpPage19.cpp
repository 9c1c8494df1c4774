// The IT path of the out-of-band management processor: manufacturing page 19
// through the HBA library's configuration-page pass-through, read as the
// controller's current or default values, changed in its non-volatile copy,
// and the controller reset so that the change takes effect.
//
// The page length comes from the controller's header answer; every request
// is sized by it and says so in its head, and a length too short for the
// page's fields is refused, so no step reads or writes past the buffer.
#include <cstring>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/SetShowOobCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxMfgPage19.h"
#include "libmods/DataPro/KxMpiPages.h"

namespace {

constexpr U8 kQjResetController = 26;  // QJ_CTRL_CMD_TYPE: reset the controller
constexpr U8 kActionReadDefault = 5;
// The length in words the header request asks with.
constexpr U8 kHeaderRequestWords = 4;
constexpr size_t kPageBytes = sizeof(TVCL_MPI2_CONFIG_PAGE_MAN_19);

const char kRebootText[] = "Please reboot the system for the changes to take effect";

U32 flagsOf(const U8* page) {
    U32 flags = 0;
    std::memcpy(&flags, page + offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, Flags), sizeof(flags));
    return flags;
}

template <typename T>
void putAt(U8* page, size_t at, T value) {
    std::memcpy(page + at, &value, sizeof(value));
}

}  // namespace

U32 oobPage19Flags(U32 flags, bool pcie, bool spdmGiven, bool spdm, bool pldmGiven, bool pldm) {
    const bool wasPcie = (flags & KX_MAN19_TRANSPORT_PCIE) != 0;
    if (pcie != wasPcie)
        flags &= ~(KX_MAN19_SPDM | KX_MAN19_PLDM);
    if (!pcie)
        return flags & ~KX_MAN19_TRANSPORT_PCIE;
    flags |= KX_MAN19_TRANSPORT_PCIE;
    if (spdmGiven)
        flags = spdm ? flags | KX_MAN19_SPDM : flags & ~KX_MAN19_SPDM;
    if (pldmGiven)
        flags = pldm ? flags | KX_MAN19_PLDM : flags & ~KX_MAN19_PLDM;
    return flags;
}

std::string oobPage19Problem(U32 flags) {
    if ((flags & KX_MAN19_OOB_ENABLED) == 0)
        return "OOB management interface not enabled.";
    if ((flags & KX_MAN19_TRANSPORT_MASK) > KX_MAN19_TRANSPORT_PCIE)
        return "Invalid OOB mode settings. ";
    return "";
}

int SetShowOobCp::sendPage19(CpController* cpControllerPtr, U8 action, U8 pageWords,
                             std::vector<U8>& request) {
    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    auto* id = controller ? dynamic_cast<QjItCtrlId*>(controller->getControllerId()) : nullptr;
    CorbelixItDp* provider = id ? CorbelixItDp::getInstance(id->getControllerType()) : nullptr;
    if (!provider || request.size() < KX_SAS_CONFIG_PAGE_HEAD)
        return -1;
    KX_SAS_CONFIG_PAGE head;
    std::memset(&head, 0, sizeof(head));
    head.action = action;
    head.mpiGenVersion = 1;
    head.pageLength = pageWords;
    head.pageNumber = KX_MFG_PAGE_OOB;
    head.pageType = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
    std::memcpy(request.data(), &head, KX_SAS_CONFIG_PAGE_HEAD);

    QJ_DCMD_INPUT_T dcmd;
    std::memset(&dcmd, 0, sizeof(dcmd));
    dcmd.dataTransferLength = static_cast<U32>(request.size());
    dcmd.opCode = KX_DCMD_SAS_CONFIG_PAGE_PASSTHROUGH;
    dcmd.flags = QJ_DIR_BOTH;
    dcmd.pData = request.data();
    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_PASSTHRU_CMD_TYPE, QJ_DCMD_PASSTHRU, id->getCtrlId(), &dcmd, sizeof(dcmd));
    param.cmdParam_1b[0] = 1;
    const int status = static_cast<int>(provider->processLibCommand(&param));
    DEBUG_LOG(4, "SetShowOobCp page 19 action %d, %d words: status %d", action, pageWords, status);
    return status;
}

int SetShowOobCp::page19Words(CpController* cpControllerPtr, U8* words) {
    std::vector<U8> request(KX_SAS_CONFIG_PAGE_HEAD + kPageBytes, 0);
    const int status = sendPage19(cpControllerPtr, KX_MPI2_CONFIG_ACTION_PAGE_HEADER,
                                  kHeaderRequestWords, request);
    if (status != 0)
        return status;
    *words = request[KX_SAS_CONFIG_PAGE_HEAD + offsetof(MPI2_CONFIG_PAGE_HEADER, PageLength)];
    // A page too short for its fields cannot be read or changed whole.
    if (*words * KX_MPI2_PAGE_WORD < kPageBytes) {
        DEBUG_LOG(2, "SetShowOobCp page 19 reports %d words, fewer than its fields", *words);
        return -1;
    }
    return 0;
}

int SetShowOobCp::GetTransportMode(CpController* cpControllerPtr, bool isCurrent) {
    DEBUG_LOG(3, "Entering SetShowOobCp::GetTransportMode current=%d", isCurrent ? 1 : 0);
    oobMode = 0;
    maxPayloadSize = maxPacketSize = 0;
    U8 words = 0;
    int status = page19Words(cpControllerPtr, &words);
    if (status != 0)
        return status;
    std::vector<U8> request(KX_SAS_CONFIG_PAGE_HEAD + words * KX_MPI2_PAGE_WORD, 0);
    const U8 action =
        isCurrent ? static_cast<U8>(KX_MPI2_CONFIG_ACTION_READ_CURRENT) : kActionReadDefault;
    status = sendPage19(cpControllerPtr, action, words, request);
    if (status != 0)
        return status;
    TVCL_MPI2_CONFIG_PAGE_MAN_19 page;
    std::memcpy(&page, request.data() + KX_SAS_CONFIG_PAGE_HEAD, sizeof(page));
    const std::string problem = oobPage19Problem(page.Flags);
    if (!problem.empty()) {
        opStat = problem;
        return -1;
    }
    oobMode = (page.Flags & KX_MAN19_TRANSPORT_PCIE) ? 1 : 0;
    maxPayloadSize = page.maxPayloadSize;
    maxPacketSize = page.maxPacketSize;
    if (page.Flags & KX_MAN19_SPDM)
        spdmVal = true;
    if (page.Flags & KX_MAN19_PLDM)
        pldmVal = true;
    DEBUG_LOG(3, "Exiting SetShowOobCp::GetTransportMode flags 0x%08X", page.Flags);
    return 0;
}

int SetShowOobCp::SetTransportMode(CpController* cpControllerPtr, std::string mode) {
    DEBUG_LOG(3, "Entering SetShowOobCp::SetTransportMode %s", mode.c_str());
    U8 words = 0;
    if (page19Words(cpControllerPtr, &words) != 0)
        return -1;
    const size_t size = KX_SAS_CONFIG_PAGE_HEAD + words * KX_MPI2_PAGE_WORD;
    std::vector<U8> request(size, 0);
    int status = sendPage19(cpControllerPtr, KX_MPI2_CONFIG_ACTION_READ_NVRAM, words, request);
    if (status != 0)
        return status;
    // The whole page as the controller holds it, its bytes past the known
    // fields included, goes back.
    std::vector<U8> page(request.begin() + KX_SAS_CONFIG_PAGE_HEAD, request.end());
    const U32 flags = flagsOf(page.data());
    const std::string problem = oobPage19Problem(flags);
    if (!problem.empty()) {
        opStat = problem;
        return -1;
    }
    putAt(page.data(), offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, Flags),
          oobPage19Flags(flags, mode == "PCIE", isSpdmReq, spdmVal, isPldmReq, pldmVal));
    putAt(page.data(), offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, maxPayloadSize), maxPayloadSize);
    putAt(page.data(), offsetof(TVCL_MPI2_CONFIG_PAGE_MAN_19, maxPacketSize), maxPacketSize);

    std::vector<U8> write(size, 0);
    std::memcpy(write.data() + KX_SAS_CONFIG_PAGE_HEAD, page.data(), page.size());
    status = sendPage19(cpControllerPtr, KX_MPI2_CONFIG_ACTION_WRITE_NVRAM, words, write);
    if (status != 0) {
        opStat = "Unable to set OOB mode.";
        return status;
    }

    Controller* controller = cpControllerPtr ? cpControllerPtr->getController() : nullptr;
    auto* id = controller ? dynamic_cast<QjItCtrlId*>(controller->getControllerId()) : nullptr;
    CorbelixItDp* provider = id ? CorbelixItDp::getInstance(id->getControllerType()) : nullptr;
    QJ_LIB_CMD_PARAM_T reset =
        qjLibRequest(QJ_CTRL_CMD_TYPE, kQjResetController, id ? id->getCtrlId() : 0, nullptr, 0);
    if (!provider || provider->processLibCommand(&reset) != 0) {
        opStat = "Reset Controller failed. ";
        return -1;
    }
    DEBUG_LOG(3, "Exiting SetShowOobCp::SetTransportMode");
    return 0;
}

int SetShowOobCp::handleItOOBInfo(CpController* cpControllerPtr, bool isSet, std::string mode) {
    DEBUG_LOG(3, "Entering SetShowOobCp::handleItOOBInfo");
    if (isSet) {
        const int status = SetTransportMode(cpControllerPtr, mode);
        if (status != 0) {
            addFailure("OOB mode", status, "Failed to program OOB mode to " + mode);
        } else {
            opStat = kRebootText;
            addProperty("Mode", mode);
            addProperty("MaxPayloadSize", std::to_string(maxPayloadSize));
            addProperty("MaxPacketSize", std::to_string(maxPacketSize));
            if (isSpdmReq)
                addProperty("SPDM", spdmVal ? "On" : "Off");
            if (isPldmReq)
                addProperty("PLDM", pldmVal ? "On" : "Off");
        }
    } else {
        int status = GetTransportMode(cpControllerPtr, true);
        if (status != 0)
            addFailure("OOB mode", status, "Failed to read Current OOB Info");
        else
            addSettings("Current OOB Info", true);
        spdmVal = pldmVal = false;
        status = GetTransportMode(cpControllerPtr, false);
        if (status != 0)
            addFailure("OOB mode", status, "Failed to read Default OOB Info");
        else
            addSettings("Default OOB Info", true);
    }
    DEBUG_LOG(3, "Exiting SetShowOobCp::handleItOOBInfo failed=%d", failed_ ? 1 : 0);
    return failed_ ? 1 : 0;
}
